// The actions on one listed application: bring forward, quit, kill, hide,
// hide the others, reveal in the Finder.
#include "palette/ProcessWin.h"
#include "platform/framework/System.h"
#include "platform/framework/Text.h"
#include "platform/kit/EventsMBS.h"
#include "platform/kit/ProcessMBS.h"

namespace qb {

namespace {

// A name as an AppleScript string literal, so that no name can end the
// string early and add words to the script.
std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The walk's current process is the one the record was listed for.
bool Is(const ProcessMBS& p, const ProcessInfoClass& rec) {
  return p.ProcessID() == rec.ProcessID && p.LaunchTime() == rec.LaunchTime;
}

}  // namespace

Ref<ProcessInfoClass> ProcessWin::ListedRecord(int32_t pid) const {
  for (const auto& rec : ProcessInfoArr)
    if (rec->ProcessID == pid) return rec;
  return nullptr;
}

bool ProcessWin::StillRuns(const ProcessInfoClass& rec) const {
  ProcessMBS p;
  for (bool more = p.GetFirstProcess(); more; more = p.GetNextProcess())
    if (Is(p, rec)) return true;
  return false;
}

void ProcessWin::ShowAppMethod(int32_t index) {
  if (!ValidIndex(index)) return;
  ProcessMBS p;
  bool more = p.GetFirstProcess();
  while (more) {
    if (ValidIndex(index) && Is(p, *ProcessInfoArr[index])) {
      if (Ref<FolderItem> app = ProcessInfoArr[index]->AppFile) app->Launch(true);
      p.SetVisible(true);
      if (!Keyboard::OptionKey()) CloseMethod();
    }
    more = p.GetNextProcess();
    BackgroundTask();
  }
}

void ProcessWin::ProcessActionMethod(int32_t pid, const std::string& action) {
  // Only a listed process is acted on, and only while it is still the one listed.
  const Ref<ProcessInfoClass> listed = ListedRecord(pid);
  if (!listed) return;
  ProcessMBS p;
  bool more = p.GetFirstProcess();
  while (more) {
    if (Is(p, *listed)) {
      if (TextEquals(action, "Quit Application")) {
        p.QuitProcess();
        for (size_t i = ProcessInfoArr.size(); i-- > 0;) {
          if (ProcessInfoArr[i]->ProcessID == pid) {
            RefreshValue = true;
            MakeImageMethod();
            ProcessInfoArr.erase(ProcessInfoArr.begin() + static_cast<std::ptrdiff_t>(i));
            MakeImageMethod();
            RefreshValue = false;
            break;
          }
          BackgroundTask();
        }
      } else if (TextEquals(action, "Kill Process")) {
        if (p.KillProcess() != 0) MsgBox("Can't kill the process. " + Str(int64_t{p.Lasterror}));
        CloseMethod();
      } else if (TextEquals(action, "Hide Application")) {
        p.SetVisible(false);
        CloseMethod();
      }
    }
    more = p.GetNextProcess();
  }
}

void ProcessWin::HideOthersActionMethod(int32_t pid) {
  // Hiding the others of a program that has ended would leave nothing in front.
  const Ref<ProcessInfoClass> listed = ListedRecord(pid);
  if (listed && !StillRuns(*listed)) return;
  ProcessMBS p;
  bool more = p.GetFirstProcess();
  while (more) {
    if (p.ProcessID() != pid) p.SetVisible(false);
    more = p.GetNextProcess();
    BackgroundTask();
  }
}

std::string ProcessWin::RevealScript(const Ref<FolderItem>& file) {
  const std::string ext = RightB(file->Name(), 3);
  const bool isFolder = file->Directory();
  const std::string path = file->AbsolutePath();
  std::string specifier;
  // From the item outward. An empty field (after a trailing ":") is skipped
  // with its joiner; a name of blanks is a real name and stays.
  for (int n = CountFields(path, ":"); n >= 1; --n) {
    const std::string field = NthField(path, ":", n);
    if (!field.empty()) {
      if (!specifier.empty()) specifier += " of folder ";
      specifier += Quoted(field);
    }
    BackgroundTask();
  }
  const std::string cr = Chr(13);
  std::string phrase = "reveal document file ";
  if (TextEquals(ext, "app"))
    phrase = "reveal application file ";
  else if (isFolder)
    phrase = "reveal folder ";
  return "tell application \"Finder\"" + cr + "activate " + cr + phrase + specifier + cr + "end tell ";
}

void ProcessWin::AppleScriptRevealInFinderMethod(Ref<FolderItem> file) {
  // A record without a file (an executable at the top of a volume) has nothing to reveal.
  if (!file) return;
  AppleScriptMBS script;
  script.Compile(RevealScript(file));
  script.Execute();
}

}  // namespace qb
