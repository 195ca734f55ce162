#pragma once
// The one menu bar: File and Edit, shared by the application and the palette.
#include "platform/framework/Menu.h"
#include "platform/framework/Ref.h"

namespace qb {

class MenuBar1 : public MenuBar {
 public:
  void Constructor();
  void Untitled0();
  void Untitled1();
};

// The implicit instance, built on first use (write `class MenuBar1` for the type).
Ref<class MenuBar1> MenuBar1();
void ReleaseMenuBar1();

// Items of the application's menu bar, found by name.
Ref<MenuItem> AboutMenu();
Ref<MenuItem> PrefMenu();
Ref<MenuItem> CloseMenu();

}  // namespace qb
