#pragma once
// The application object and the program's start-up and finalization.
#include "platform/framework/Application.h"
#include "platform/framework/Menu.h"

namespace qb {

class App : public Application {
 public:
  void Event_Open() override;
  void Event_EnableMenuItems() override;
  void Event_Activate() override;
  void Event_Deactivate() override;
  bool _AboutMenu_Action();
  bool _PrefMenu_Action();
};

// The one application object (the class name is shadowed by this accessor:
// write `class App` for the type).
class App& App();

// The steps of a run: the framework calls _Startup once; _Main runs start-up
// and the event loop; _Finalize releases the program's objects afterwards.
void _Startup();
void _InitFileTypes();
void _NewAppInstance();
void _ApplicationAddMenuHandlers();
void _Main();
void _Finalize();

}  // namespace qb
