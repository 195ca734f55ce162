#include "activation/CheckVisibleTimerWin.h"

#include "core/GlobalModule.h"
#include "core/PrefClass.h"
#include "palette/ProcessWin.h"
#include "palette/ToolTipWin.h"
#include "platform/framework/System.h"
#include "platform/framework/Text.h"

namespace qb {

namespace {
// ms between two looks at the modifier keys, for both timers.
constexpr int kPollPeriod = 100;
}  // namespace

CheckVisibleTimerWin::CheckVisibleTimerWin() : Window("CheckVisibleTimerWin") {}

void CheckVisibleTimerWin::Layout() {
  // The rest of the design is the framework's default.
  Placement = WindowPlacement::MainScreen;
  SetDesignSize(0, 0);
  Frame = WindowFrame::GlobalFloating;
  Title = "Untitled";
  DesignVisible = false;
  CloseButton = false;
}

void CheckVisibleTimerWin::CreateControls() { _CreateControls0(); }

void CheckVisibleTimerWin::_CreateControls0() {
  EventCheckTimer = AddTimer("EventCheckTimer", TimerMode::Multiple, kPollPeriod);
  EventCheckTimer->Action = [this](Timer&) { EventCheckTimer_Action(); };
  EventOutCheckTimer = AddTimer("EventOutCheckTimer", TimerMode::Off, kPollPeriod);
  EventOutCheckTimer->Action = [this](Timer&) { EventOutCheckTimer_Action(); };
}

bool CheckVisibleTimerWin::KeystrokCheckMethod() {
  const PrefClass& pref = *GlobalModule::MyPref;
  // With no key chosen the palette is never shown by keys.
  if (!pref.CommandKeyValue && !pref.OptionKeyValue && !pref.ControlKeyValue &&
      !pref.ShiftKeyValue)
    return false;
  if (Keyboard::CommandKey() != pref.CommandKeyValue) return false;
  if (Keyboard::OptionKey() != pref.OptionKeyValue) return false;
  if (Keyboard::ControlKey() != pref.ControlKeyValue) return false;
  return Keyboard::ShiftKey() == pref.ShiftKeyValue;
}

void CheckVisibleTimerWin::EventCheckTimer_Action() {
  if (!KeystrokCheckMethod()) return;
  // Set before the palette opens, so that a strip built now leaves out the
  // icons that would take the keys away.
  GlobalModule::ShowWithKey = true;
  OpenShowLauncherWinMethod("show");
}

void CheckVisibleTimerWin::EventOutCheckTimer_Action() {
  if (KeystrokCheckMethod()) return;
  OpenShowLauncherWinMethod("hide");
}

void CheckVisibleTimerWin::OpenShowLauncherWinMethod(const std::string& mode) {
  const bool hide = TextEquals(mode, "hide");
  const bool show = TextEquals(mode, "show");
  // Each step goes through the implicit instances: a palette that closed while
  // the keys were held is built anew here and fades out at once.
  if (hide) {
    Instance<ProcessWin>().CloseMethod();
    if (Instance<ProcessWin>().CurrIndex != -1)
      Instance<ProcessWin>().ShowAppMethod(Instance<ProcessWin>().CurrIndex);
    Instance<ProcessWin>().MouseClickValue = "";
    CloseToolTip();
  } else if (show) {
    Instance<ProcessWin>().Show();
  }
  if (!GlobalModule::ShowWithKey) return;
  if (show) {
    EventCheckTimer->SetMode(TimerMode::Off);
    EventOutCheckTimer->SetMode(TimerMode::Multiple);
  } else if (hide) {
    GlobalModule::ShowWithKey = false;
    EventCheckTimer->SetMode(TimerMode::Multiple);
    EventOutCheckTimer->SetMode(TimerMode::Off);
  }
}

}  // namespace qb
