/*
 * Runs every event as a turn through Runtime::Dispatch, which counts nesting depth and reports
 * exceptions instead of letting them out. At the end of the outermost turn it frees buried
 * windows, renders dirty ones and asks the host to wake at the next due timer. While a modal box
 * is up, events and timer ticks are queued in arrival order and replayed once the box is gone and
 * no turn is running. The Application object keeps the cursor and the menu handlers. The host
 * adapters turn activation, menu opening and menu choice into dispatched turns, and a chosen item
 * goes to the first window, front to back, whose HandleMenu takes it, else to the application.
 */
#include "platform/framework/Application.h"

#include <algorithm>
#include <deque>
#include <cstdio>
#include <filesystem>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/framework/Timer.h"
#include "platform/framework/Window.h"
#include "platform/host/Host.h"

namespace qb {

// ---------------------------------------------------------------- Application

Application::Application() = default;
Application::~Application() = default;

Ref<FolderItem> Application::ExecutableFile() const {
  return New<FolderItem>(std::filesystem::path(Runtime::host().ExecutablePath()));
}

void Application::SetMouseCursor(qb::MouseCursor c) {
  cursor_ = c;
  Runtime::host().SetCursor(c == qb::MouseCursor::FingerPointer);
}

void Application::_AddMenuHandler(const std::string& itemName, std::function<bool()> handler) {
  menuHandlers_[itemName] = std::move(handler);
}

bool Application::HandleMenu(const std::string& itemName) {
  auto it = menuHandlers_.find(itemName);
  return it != menuHandlers_.end() && it->second && it->second();
}

// ---------------------------------------------------------------- Runtime

namespace Runtime {
namespace {

// The runtime's one state; timers holds pointers it does not delete, added by TimerScheduled and
// dropped by TimerRemoved.
struct State {
  Host* host = nullptr;
  std::shared_ptr<Application> app;
  std::vector<Timer*> timers;  // the running ones
  std::vector<std::shared_ptr<Window>> graveyard;
  std::function<void(const std::exception&)> unhandled;
  int unhandledCount = 0;
  int depth = 0;
  int modal = 0;
  std::deque<std::function<void()>> held;  // arrived while a box was up
  // The due ticks wait in `held` too.
  bool ticksHeld = false;
  uint64_t timerSerial = 0;
  bool quit = false;
  int exitStatus = 0;
};

State& S() {
  static State s;
  return s;
}

void EndTurn() {
  State& s = S();
  // Releasing windows may run destructors that touch the runtime; take them out first.
  while (!s.graveyard.empty()) {
    // Repeats until no window is left, since a destructor may bury more into the emptied list.
    auto dead = std::move(s.graveyard);
    s.graveyard.clear();
    dead.clear();
  }
  for (auto& w : LiveWindows()) w->RenderIfDirty();
  if (s.host) s.host->WakeAt(NextDue());
}

// What waited for a box, in arrival order, each in a turn of its own, once no
// box is up and no turn is under way. An empty entry stands for the ticks.
void RunHeld() {
  State& s = S();
  // Checked on every pass because a replayed event can open a box or start a turn.
  while (s.modal == 0 && s.depth == 0 && !s.held.empty()) {
    auto event = std::move(s.held.front());
    s.held.pop_front();
    if (event) {
      Dispatch(event);
    } else {
      // Cleared before the delivery, so ticks that come during a box opened by a tick are held
      // once more.
      s.ticksHeld = false;
      DeliverDueTimers(Now());
    }
  }
}

}  // namespace

void Install(Host* host) { S().host = host; }

Host& host() {
  if (!S().host) throw NilObjectException("no host installed");
  return *S().host;
}

bool Installed() { return S().host != nullptr; }

void Initialize(const std::function<void()>& startup) {
  S().quit = false;
  Dispatch(startup);
}

void RegisterApplication(const std::shared_ptr<Application>& app) { S().app = app; }

Application* CurrentApplication() { return S().app.get(); }

void RunEventLoop() {
  if (auto* app = CurrentApplication()) Dispatch([app] { app->Event_Open(); });
  // A Quit from startup or Event_Open keeps the loop from starting.
  if (!S().quit) host().RunLoop();
}

void Quit() {
  S().quit = true;
  if (S().host) S().host->QuitLoop();
}

bool QuitRequested() { return S().quit; }

void ReleaseWindows() {
  for (auto& w : LiveWindows()) w->Release();
  EndTurn();
}

int Shutdown() {
  State& s = S();
  ReleaseWindows();
  s.app.reset();
  s.timers.clear();
  s.unhandledCount = 0;
  s.held.clear();
  s.ticksHeld = false;
  s.quit = false;
  // Returns the status and resets it to 0, so a second Shutdown returns 0.
  return std::exchange(s.exitStatus, 0);
}

void SetExitStatus(int status) { S().exitStatus = status; }

int64_t Now() { return S().host ? S().host->NowMs() : 0; }

// Depth counts nested dispatches; only the outermost one, back at 0, ends the turn and replays
// what was held. An event dispatched inside another reaches depth 2 and leaves that work to the
// outer one.
void Dispatch(const std::function<void()>& event) {
  State& s = S();
  if (s.modal > 0) {
    s.held.push_back(event);
    return;
  }
  ++s.depth;
  try {
    event();
  } catch (const std::exception& e) {
    ReportUnhandled(e);
  } catch (...) {
    ReportUnhandled(std::runtime_error("unknown error"));
  }
  if (--s.depth == 0) {
    EndTurn();
    RunHeld();
  }
}

void RunModal(const std::function<void()>& box) {
  State& s = S();
  ++s.modal;
  try {
    box();
  } catch (...) {
    // The count is lowered even when the box throws, so later events are not held for good.
    --s.modal;
    throw;
  }
  --s.modal;
  RunHeld();  // a box shown outside any turn
}

bool ModalUp() { return S().modal > 0; }

// While a box is up, only one empty entry is queued, however many ticks come. Otherwise the
// earliest due timer fires, ties going to the lowest serial, each in its own turn, until none is
// due at now. With timers due at 5 (serial 3), 5 (serial 1) and 7, and now at 6, serial 1 fires,
// then serial 3.
void DeliverDueTimers(int64_t now) {
  State& s = S();
  if (s.modal > 0) {
    if (!s.ticksHeld) s.held.emplace_back();
    s.ticksHeld = true;
    return;
  }
  for (;;) {
    Timer* next = nullptr;
    for (Timer* t : s.timers)
      if (t->Due() <= now &&
          (!next || t->Due() < next->Due() || (t->Due() == next->Due() && t->Serial() < next->Serial())))
        next = t;
    if (!next) break;
    // The owner stays alive through the tick even if the tick closes it.
    std::shared_ptr<Window> keep;
    // Needs the owner to be held by a shared_ptr.
    if (next->Owner()) keep = next->Owner()->shared_from_this();
    Dispatch([next] { next->Fire(); });
  }
}

int64_t NextDue() {
  int64_t best = -1;
  for (Timer* t : S().timers)
    if (best < 0 || t->Due() < best) best = t->Due();
  return best;
}

void SetUnhandledExceptionHandler(std::function<void(const std::exception&)> handler) {
  S().unhandled = std::move(handler);
}

void ReportUnhandled(const std::exception& e) {
  State& s = S();
  ++s.unhandledCount;
  if (s.unhandled) {
    s.unhandled(e);
    return;
  }
  const char* kind = dynamic_cast<const NilObjectException*>(&e) ? "NilObjectException" : "error";
  std::fprintf(stderr, "Quillbar: unhandled %s: %s\n", kind, e.what());
}

int UnhandledCount() { return S().unhandledCount; }

void HostActivate() {
  Dispatch([] {
    if (auto* app = CurrentApplication()) {
      app->SetActive(true);
      app->Event_Activate();
    }
  });
}

void HostDeactivate() {
  Dispatch([] {
    if (auto* app = CurrentApplication()) {
      app->SetActive(false);
      app->Event_Deactivate();
    }
  });
}

namespace {
// Live windows, the front-most first.
std::vector<std::shared_ptr<Window>> FrontToBack() {
  auto windows = LiveWindows();
  // Stable, so windows with equal serials keep the LiveWindows order.
  std::stable_sort(windows.begin(), windows.end(),
                   [](const auto& a, const auto& b) { return a->FrontSerial() > b->FrontSerial(); });
  return windows;
}

// Enabling as the framework does before menus show: auto-enabled items on,
// then the front window's and the application's EnableMenuItems.
void EnableMenus() {
  auto* app = CurrentApplication();
  if (!app || !app->MenuBar) return;
  std::function<void(MenuItem&)> walk = [&](MenuItem& m) {
    for (int i = 0; i < m.Count(); ++i) {
      auto c = m.Item(i);
      c->Enabled = c->AutoEnable;
      walk(*c);
    }
  };
  walk(*app->MenuBar);
  auto windows = FrontToBack();
  if (!windows.empty()) windows.front()->Event_EnableMenuItems();
  // The application's pass runs last, so where both set one item its choice stands.
  app->Event_EnableMenuItems();
}
}  // namespace

void HostMenusAboutToShow() { Dispatch(EnableMenus); }

void HostChooseMenu(const std::string& itemName) {
  Dispatch([itemName] {
    auto* app = CurrentApplication();
    if (!app || !app->MenuBar) return;
    auto item = app->MenuBar->Child(itemName);
    if (!item) return;
    // The quit item quits straight away; no handler sees it.
    if (item->ItemKind == MenuItem::Kind::QuitMenuItem) {
      Quit();
      return;
    }
    // The front-most window that binds the item handles it, else the application.
    for (auto& w : FrontToBack())
      if (w->HandleMenu(itemName)) return;
    app->HandleMenu(itemName);
  });
}

void TimerScheduled(Timer* t) {
  auto& v = S().timers;
  if (std::find(v.begin(), v.end(), t) == v.end()) v.push_back(t);
  // Inside a turn the wake is left to EndTurn.
  if (S().depth == 0 && S().host) S().host->WakeAt(NextDue());
}

void TimerRemoved(Timer* t) {
  auto& v = S().timers;
  v.erase(std::remove(v.begin(), v.end(), t), v.end());
}

uint64_t NextTimerSerial() { return ++S().timerSerial; }

// Buried windows are held until the end of the turn frees them.
void Bury(std::shared_ptr<Window> w) { S().graveyard.push_back(std::move(w)); }

void WindowsChanged() {
  // Outside a turn a change is rendered at once; inside one, at the turn's end.
  if (S().depth == 0) EndTurn();
}

}  // namespace Runtime

}  // namespace qb
