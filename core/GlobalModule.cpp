/*
 * Holds the routines over the program-wide state. Pref reads the preferences record lazily, and
 * ReadPref replaces it. The process routines walk every process from first to next and act on the
 * one whose ID equals MyProcessID. GetMyProcessIDMethod must run before them, or they compare
 * against the initial 0.
 */
#include "core/GlobalModule.h"

#include "core/App.h"
#include "core/PrefClass.h"
#include "platform/framework/System.h"
#include "platform/kit/ProcessMBS.h"

namespace qb::GlobalModule {

PrefClass& ReadPref() {
  MyPref = New<PrefClass>();
  MyPref->ReadPrefMethod();
  return *MyPref;
}

// The file is read only while MyPref is empty; later calls return the same record until ReadPref
// or Reset replaces it.
PrefClass& Pref() { return MyPref ? *MyPref : ReadPref(); }

void GetMyProcessIDMethod() {
  ProcessMBS p;
  p.GetCurrentProcess();
  MyProcessID = p.ProcessID();
}

void HideMyProcessMethod() {
  ProcessMBS p;
  if (!p.GetFirstProcess()) return;
  bool more = true;
  while (more) {
    if (p.ProcessID() == MyProcessID) p.SetVisible(false);
    more = p.GetNextProcess();
    BackgroundTask();
  }
}

void FrontMostMethod() {
  ProcessMBS p;
  if (!p.GetFirstProcess()) return;
  bool more = true;
  while (more) {
    if (p.ProcessID() == MyProcessID) {
      // The executable's MacOS folder, the Contents folder, the bundle.
      Ref<FolderItem> bundle = App().ExecutableFile()->Parent()->Parent()->Parent();
      // A bundle that does not resolve skips the launch, but the process is still made visible.
      if (bundle) bundle->Launch(true);
      p.SetVisible(true);
    }
    more = p.GetNextProcess();
    BackgroundTask();
  }
}

void Reset() {
  ActivateValue = false;
  FirstOpenValue = false;
  MyPref.reset();
  ShowWithKey = false;
  ShowValue = false;
  e.reset();
  MyProcessID = 0;
}

}  // namespace qb::GlobalModule
