#include "core/App.h"

#include "core/DonationwareInfoWin.h"
#include "core/GlobalModule.h"
#include "core/MenuBar1.h"
#include "core/PrefClass.h"
#include "core/Resources.h"
#include "core/StartWin.h"
#include "palette/ProcessWin.h"
#include "windows/AboutWin.h"
#include "windows/PrefWin.h"

namespace qb {

class App& App() {
  auto* app = dynamic_cast<class App*>(Runtime::CurrentApplication());
  if (!app) throw NilObjectException("no application object");
  return *app;
}

void App::Event_Open() {
  GlobalModule::ActivateValue = true;
  GlobalModule::FirstOpenValue = true;
  GlobalModule::GetMyProcessIDMethod();
  GlobalModule::CreateMenubarMethodNew();
  // Saves cut short by a crash leave their temporary files; one start clears them.
  PrefFile()->RemoveUnfinishedSaves();
  if (PrefFile()->Exists()) {
    GlobalModule::ReadPref();
    Instance<StartWin>().Show();
  } else {
    Instance<DonationwareInfoWin>().Show();
  }
}

void App::Event_EnableMenuItems() {
  AboutMenu()->Enabled = true;
  PrefMenu()->Enabled = true;
}

void App::Event_Activate() {
  GlobalModule::ActivateValue = true;
  if (!GlobalModule::FirstOpenValue) Instance<ProcessWin>().Show();
}

void App::Event_Deactivate() {
  GlobalModule::ActivateValue = false;
  if (!GlobalModule::FirstOpenValue) {
    // Through the implicit instance: with no palette open this builds one,
    // whose fade-out then takes over from its fade-in.
    Instance<ProcessWin>().CloseMethod();
    GlobalModule::HideMyProcessMethod();
  }
}

bool App::_AboutMenu_Action() {
  Instance<AboutWin>().Show();
  return true;
}

bool App::_PrefMenu_Action() {
  Instance<PrefWin>().Show();
  return true;
}

void _InitFileTypes() { FileTypes::_Initialize(); }

void _NewAppInstance() {
  auto app = std::make_shared<class App>();
  app->MenuBar = MenuBar1();
  Runtime::RegisterApplication(app);
}

void _ApplicationAddMenuHandlers() {
  App()._AddMenuHandler("AboutMenu", [] { return App()._AboutMenu_Action(); });
  App()._AddMenuHandler("PrefMenu", [] { return App()._PrefMenu_Action(); });
}

void _Startup() {
  // The framework's and the kit's classes are linked in and known before this
  // runs; what is left is the program's own start-up.
  _InitFileTypes();
  _NewAppInstance();
  _ApplicationAddMenuHandlers();
}

void _Main() {
  Runtime::Initialize(_Startup);
  Runtime::RunEventLoop();
}

void _Finalize() {
  ReleaseSingleClick();
  Runtime::ReleaseWindows();
  ReleaseMenuBar1();
  GlobalModule::e.reset();
  GlobalModule::MyPref.reset();
  FileTypes::_Release();
}

}  // namespace qb
