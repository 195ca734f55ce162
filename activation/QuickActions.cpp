// The actions behind the strip's icons and menus: the three system
// applications, the Exposé views and screen captures sent as keystrokes
// through "System Events", and Grab.
#include "activation/OptionFunctionWin.h"
#include "core/GlobalModule.h"
#include "core/PrefClass.h"
#include "palette/ProcessWin.h"
#include "palette/ToolTipWin.h"
#include "platform/framework/Text.h"

namespace qb {

namespace {

struct Script {
  const char* choice;
  const char* text;
};

// Key codes 101, 109, 103: F9, F10, F11, the Exposé shortcuts.
constexpr Script kExposeScripts[] = {
    {"All Windows", "tell application \"System Events\" to key code 101"},
    {"Application Window", "tell application \"System Events\" to key code 109"},
    {"See Desktop", "tell application \"System Events\" to key code 103"},
};
constexpr const char* kExposeFallback = "tell application \"System Events\" to key code 103";

// Key codes 20 and 21: the 3 and 4 of Command-Shift-3 and -4; Control sends
// the capture to the clipboard.
constexpr Script kCaptureScripts[] = {
    {"Entire Screen",
     "tell application \"System Events\" to key code 20 using {command down, shift down}"},
    {"Entire Screen to Clipboard",
     "tell application \"System Events\" to key code 20 using {command down, shift down, "
     "control down}"},
    {"Select Screen",
     "tell application \"System Events\" to key code 21 using {command down, shift down}"},
    {"Select Screen to Clipboard",
     "tell application \"System Events\" to key code 21 using {command down, shift down, "
     "control down}"},
    {"Activate Grab", "tell application \"Grab\" to activate"},
};
constexpr const char* kCaptureFallback =
    "tell application \"System Events\" to key code 20 using {command down, shift down, option "
    "up, control up}";

template <size_t N>
std::string ScriptFor(const Script (&table)[N], const char* fallback, const std::string& choice) {
  for (const Script& s : table)
    if (TextEquals(choice, s.choice)) return s.text;
  return fallback;
}

}  // namespace

Ref<FolderItem> SystemApplicationItem(int column) {
  switch (column) {
    case 0: {
      Ref<FolderItem> apps = SpecialFolder::Applications();
      return apps ? apps->Child("Dashboard.app") : nullptr;
    }
    case 1: {
      Ref<FolderItem> apps = SpecialFolder::Applications();
      return apps ? apps->Child("System Preferences.app") : nullptr;
    }
    case 2: {
      // A system folder that cannot be reached counts as a missing application.
      Ref<FolderItem> system = SpecialFolder::System();
      if (!system) return nullptr;
      Ref<FolderItem> library = system->Child("Library");
      Ref<FolderItem> coreServices = library ? library->Child("CoreServices") : nullptr;
      return coreServices ? coreServices->Child("Software Update.app") : nullptr;
    }
    default:
      return nullptr;
  }
}

bool OpenSystemApplication(int column) {
  Ref<FolderItem> item = SystemApplicationItem(column);
  // A missing application does nothing at all: no message, the palette stays.
  if (!item || !item->Exists()) return false;
  return item->Launch(true);
}

void OptionFunctionWin::ExposeViaAppleScriptMethod(std::string choice) {
  a->Compile(ScriptFor(kExposeScripts, kExposeFallback, choice));
  a->Execute();
  // Stored as passed, also a text that matched no script.
  GlobalModule::MyPref->LastExpose = choice;
  GlobalModule::MyPref->SavePrefMethod();
}

void OptionFunctionWin::ScreenCaptureViaAppleScriptMethod(std::string choice) {
  // Nothing of the program may be on the screen when the capture begins.
  Instance<ProcessWin>().Hide();
  if (ToolTipWin* tip = Existing<ToolTipWin>()) tip->Hide();
  Hide();
  a->Compile(ScriptFor(kCaptureScripts, kCaptureFallback, choice));
  a->Execute();
  GlobalModule::MyPref->LastScreenCapture = choice;
  GlobalModule::MyPref->SavePrefMethod();
  // Keys held: the windows stay hidden until the release fades the palette out.
  if (!GlobalModule::ShowWithKey) {
    Instance<ProcessWin>().Close();
    CloseToolTip();
    Close();
  }
}

}  // namespace qb
