#pragma once
// The application object and the framework's runtime: start-up, the one
// event loop, and where errors that leave a handler go.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/framework/FolderItem.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Ref.h"
#include "platform/framework/System.h"

namespace qb {

class Host;
class Timer;
class Window;

class Application {
 public:
  Application();
  virtual ~Application();

  virtual void Event_Open() {}
  virtual void Event_Activate() {}
  virtual void Event_Deactivate() {}
  virtual void Event_EnableMenuItems() {}

  Ref<qb::MenuBar> MenuBar;
  Ref<FolderItem> ExecutableFile() const;
  qb::MouseCursor MouseCursor() const { return cursor_; }
  void SetMouseCursor(qb::MouseCursor c);
  bool Active() const { return active_; }

  void _AddMenuHandler(const std::string& itemName, std::function<bool()> handler);

  // Framework side.
  bool HandleMenu(const std::string& itemName);
  void SetActive(bool a) { active_ = a; }

 private:
  std::map<std::string, std::function<bool()>> menuHandlers_;
  qb::MouseCursor cursor_ = qb::MouseCursor::Standard;
  bool active_ = false;
};

namespace Runtime {

// The host everything stands on; chosen once, before anything else.
void Install(Host* host);
Host& host();
bool Installed();

// Start-up: `startup` is called once, then the application gets Open.
void Initialize(const std::function<void()>& startup);
void RegisterApplication(const std::shared_ptr<Application>& app);
Application* CurrentApplication();
// Runs the event loop until the user quits (the simulated host returns at
// once and is driven by its tests).
void RunEventLoop();
void Quit();
bool QuitRequested();
// Releases every window without running its close handler.
void ReleaseWindows();
// Releases the windows and the application; the host stays installed.
// Returns the process's exit status (see SetExitStatus).
int Shutdown();
// 0 unless the host ends the program for a reason of its own (the session
// closing): then the status the process ends with.
void SetExitStatus(int status);

int64_t Now();

// Delivers one event: errors go to the unhandled-exception handler, and the
// turn ends with closed windows released and dirty windows repainted.
void Dispatch(const std::function<void()>& event);
// Runs `box` (a modal box, up until the user answers it). Meanwhile nothing
// else is delivered: events and ticks that arrive wait until the turn that
// showed the box has ended.
void RunModal(const std::function<void()>& box);
bool ModalUp();
// Ticks every timer due up to `now`, one at a time, in due-time order
// (creation order on ties).
void DeliverDueTimers(int64_t now);
// When the next timer falls due, or -1.
int64_t NextDue();

// Where errors leaving a handler go; the default writes one line to stderr.
void SetUnhandledExceptionHandler(std::function<void(const std::exception&)> handler);
void ReportUnhandled(const std::exception& e);
int UnhandledCount();

// Application events from the host.
void HostActivate();
void HostDeactivate();
void HostChooseMenu(const std::string& itemName);
// Enables the menus (EnableMenuItems) before they are shown.
void HostMenusAboutToShow();

// Timers register here; Window and Timer use it.
void TimerScheduled(Timer* t);
void TimerRemoved(Timer* t);
uint64_t NextTimerSerial();

// Windows released at the end of the current turn.
void Bury(std::shared_ptr<Window> w);
void WindowsChanged();

}  // namespace Runtime

}  // namespace qb
