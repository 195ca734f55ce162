#pragma once
// Program-wide state and the routines on the program's own process.
#include <cstdint>

#include "platform/framework/Ref.h"

namespace qb {

class PrefClass;
class MyCocoaStatusItemMBS;

namespace GlobalModule {

// True while the program is the active application.
inline bool ActivateValue = false;
// True from start-up until the splash window closes; activation leaves the palette alone meanwhile.
inline bool FirstOpenValue = false;
// The one preferences record.
inline Ref<PrefClass> MyPref;
// MyPref, read from the file (or the defaults) when there is none yet.
PrefClass& Pref();
// A new MyPref read from the file (or the defaults), in place of any other.
PrefClass& ReadPref();
// True while the activation combination is held; written only by the watcher.
inline bool ShowWithKey = false;
// A palette window is open.
inline bool ShowValue = false;
// The status-bar item, kept alive for the whole run.
inline Ref<MyCocoaStatusItemMBS> e;
inline int32_t MyProcessID = 0;

void GetMyProcessIDMethod();
// Creates the status-bar item `e` (defined with the item, in palette/).
void CreateMenubarMethodNew();
void HideMyProcessMethod();
void FrontMostMethod();

// Back to the start-up state (finalization, and tests).
void Reset();

}  // namespace GlobalModule
}  // namespace qb
