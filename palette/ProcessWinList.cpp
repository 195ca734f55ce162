// The palette's list of running applications.
#include "palette/ProcessWin.h"
#include "platform/framework/Text.h"
#include "platform/kit/ProcessMBS.h"

namespace qb {

namespace {

constexpr const char* kFinderPath = "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder";

// An executable in a bundle's "MacOS" folder stands for the bundle three
// levels up (absent when the folder lies at the top of a volume).
Ref<FolderItem> BundleOrSelf(const Ref<FolderItem>& file) {
  Ref<FolderItem> folder = file->Parent();
  if (!folder || !TextEquals(folder->Name(), "MacOS")) return file;
  Ref<FolderItem> contents = folder->Parent();
  return contents ? contents->Parent() : nullptr;
}

}  // namespace

void ProcessWin::LoadCurrProcessMethod() {
  ProcessMBS p;
  bool more = p.GetFirstProcess();
  while (more) {
    // A process whose executable the system does not give is left out.
    if (Ref<FolderItem> exe = p.Path()) {
      const std::string path = UnixpathMBS(exe);
      const bool keep = TextEquals(NthField(path, "/", 2), "System")
                            ? TextEquals(path, kFinderPath)
                            : !CheckRemoveHelperMethod(path);
      if (keep) {
        auto rec = New<ProcessInfoClass>();
        rec->AppFile = BundleOrSelf(exe);
        rec->Icon = GetIconMethod(rec->AppFile, "icon");
        rec->IconMask = GetIconMethod(rec->AppFile, "mask");
        rec->AppName = exe->DisplayName();
        rec->ProcessID = p.ProcessID();
        rec->LaunchTime = p.LaunchTime();
        rec->Path = path;
        ProcessInfoArr.push_back(rec);
      }
    }
    more = p.GetNextProcess();
  }
  MakeImageMethod();
}

bool ProcessWin::CheckRemoveHelperMethod(const std::string& path) {
  if (CountFields(path, "Helper") > 1) return true;
  return CountFields(path, "Daemon") > 1;
}

Ref<Picture> ProcessWin::GetIconMethod(Ref<FolderItem> file, const std::string& kind) {
  if (!file) return nullptr;
  file = BundleOrSelf(file);
  if (!file) return nullptr;
  Ref<IconFamilyMBS> family = IconMBS(file).IconFamily();
  if (!family) return nullptr;
  if (TextEquals(kind, "icon")) return family->Thumbnail32BitData();
  if (TextEquals(kind, "mask")) return family->Thumbnail8BitMask();
  return nullptr;
}

}  // namespace qb
