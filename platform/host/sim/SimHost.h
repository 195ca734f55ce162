#pragma once
// The simulated host the tests stand on: a virtual clock that moves only when
// the test advances it, a screen of windows kept as pixel buffers, scripted
// keys, pointer and processes, and one ordered record of every side effect
// the program asks for. No real clock, no threads, no chance.
//
// Everything the host delivers (pointer, activation, menus, popups, the
// status item) goes through Runtime::Dispatch, one event per turn, as the
// desktop delivers it.
#include <QColor>
#include <QImage>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/Window.h"
#include "platform/host/CopyChoice.h"
#include "platform/host/Host.h"

namespace qb {

// One side effect, in the order the program asked for it.
//   kind            detail             pid  value
//   transparency    window class            level
//   translucent     window class
//   window.create / window.show / window.hide / window.front / window.destroy
//                   window class
//   popup           window class            item count
//   popup.choose    item text               index
//   popup.dismiss   window class
//   launch          path                    1 with activation
//   visible                            pid  1 shown, 0 hidden
//   quit                               pid
//   kill                               pid  the result (0 or an errno)
//   msgbox          message            (the box comes up)
//   msgbox.ok       message            (the user answers it)
//   url             URL
//   script          source
//   sound                                   byte count
//   clipboard       text
//   cursor                                  1 finger, 0 standard
//   statusitem                              1 placed, 0 no status area
//   quitloop
struct SimEvent {
  std::string kind;
  std::string detail;
  int pid = 0;
  int value = 0;
};

// A window on the simulated screen. The record outlives its window (closed
// turns true), so a test may hold one across a Close.
struct SimWindow {
  std::string className, title;
  int left = 0, top = 0, width = 0, height = 0;
  int frame = 0;
  bool closeButton = true;
  bool visible = false;       // as the framework set it
  bool translucent = false;
  int level = 0;              // the current transparency level
  std::vector<int> levels;    // every level applied to this window, in order
  uint64_t frontCounter = 0;  // larger is nearer the front
  int presents = 0;
  QImage lastSurface;         // what the last Present handed over
  bool closed = false;        // the host window is gone
  Window* owner = nullptr;    // the framework's window; nullptr once closed

  bool Contains(int screenX, int screenY) const {
    return screenX >= left && screenX < left + width && screenY >= top && screenY < top + height;
  }
};

// A contextual menu on screen, waiting for the test to choose or dismiss it.
struct SimPopup {
  std::string className;           // the window that asked for it
  std::vector<std::string> items;  // the items' texts, separators ("-") included
  int x = 0, y = 0;                // screen point
  std::function<void(int)> chosen;
};

struct SimStatusItem {
  bool live = true;
  std::vector<QImage> images;           // every image set, in order
  std::vector<QImage> alternateImages;  // likewise
  bool highlight = false;
  StatusItemHandlers handlers;
};

struct SimProcess {
  int pid = 0;
  std::string path;  // the executable
  std::string name;
  bool visible = true;
  uint64_t start = 0;        // a stamp of its own: a later process of that pid gets another
  bool quitIgnored = false;  // QuitProcess leaves it running
  int killError = 0;         // what KillProcess fails with; 0 kills it
};

class SimHost : public Host {
 public:
  explicit SimHost(int screenWidth = 1440, int screenHeight = 900);
  // Releases the framework's windows and application if this host is the
  // installed one, uninstalls it, and removes the temporary bundles it made.
  ~SimHost() override;
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  // ---------------------------------------------------------------- set-up
  void Install();  // Runtime::Install(this)
  // The main screen, at the desktop's origin or where another monitor puts it.
  void SetScreen(int width, int height);
  void SetScreen(int left, int top, int width, int height);
  void SetExecutablePath(std::string path);
  // A fresh <temp>/.../Quillbar.app/Contents/{MacOS,Resources} with an empty
  // executable file; it becomes ExecutablePath() and goes with the host.
  // With `withResources`, the bundle's generated resources are copied in
  // (from QB_TEST_RESOURCES, when the build defines it).
  std::string MakeTempBundle(bool withResources = true);

  // ---------------------------------------------------------------- time
  int64_t Now() const { return clock_; }
  // Steps the clock to each due timer in turn, delivering its ticks at that
  // instant, then lands on Now() + ms.
  void Advance(int64_t ms);

  // ---------------------------------------------------------------- application
  void Activate();    // the program gets the focus
  void Deactivate();  // another program takes it
  // The user opens the menus and chooses the item of that name.
  void ChooseMenu(const std::string& itemName);
  bool QuitAsked() const { return quitAsked_; }
  int BackgroundTaskCount() const { return backgroundTasks_; }
  // Events the host posted for later (an activation a launch brings) are
  // delivered at the end of every driver action; this delivers them now.
  void DeliverPosted();

  // ---------------------------------------------------------------- keys
  void SetModifiers(HostModifiers held) { modifiers_ = held; }
  void ReleaseModifiers() { modifiers_ = {}; }
  // The Carbon flags of the held modifiers.
  int ModifierFlags() const;

  // ---------------------------------------------------------------- pointer
  // Enter and leave are worked out at each pointer action: a window that
  // appears under a still pointer is entered at the next move or press.
  // A press captures the pointer for the window it lands on until the last
  // button is released; an open contextual menu takes the pointer for itself.
  void MoveTo(int screenX, int screenY, int steps = 1);
  void MoveToWindow(const std::string& className, int x, int y, int steps = 1);
  void Press(int button = 1);
  void Release(int button = 1);
  void Click(int screenX, int screenY, int button = 1);
  void ClickWindow(const std::string& className, int x, int y, int button = 1);
  // Press at the pointer, move to (toX, toY) in `steps` moves, release.
  void Drag(int toX, int toY, int steps = 4, int button = 1);
  int PointerX() const { return px_; }
  int PointerY() const { return py_; }
  // The user asks the window manager to close the window (its frame's close button).
  void RequestClose(const std::string& className);
  // The user moves the window by other means than the program.
  void UserMoveWindow(const std::string& className, int left, int top);

  // ---------------------------------------------------------------- windows
  // The live window of that class (the newest if several), or nullptr. The
  // window-class driver calls above throw std::runtime_error when none is live.
  SimWindow* FindWindow(const std::string& className) const;
  // Live windows, oldest first.
  std::vector<SimWindow*> AllWindows() const;
  // Drops the records of closed windows (a long run would keep them all);
  // pointers to them that a test still holds dangle.
  void ForgetClosedWindows();
  // Windows on screen, front-most first. A window with a level of 200 or
  // more is still on screen (and takes input); the program's hidden windows are not.
  std::vector<SimWindow*> VisibleWindows() const;
  // The front-most window on screen at a screen point, or nullptr.
  SimWindow* WindowAt(int screenX, int screenY) const;
  // Every transparency level applied to windows of the class, across
  // instances, in order.
  std::vector<int> Levels(const std::string& className) const;
  // The screen as the user sees it: the windows' last surfaces back to front,
  // each at the opacity its level gives (max(0, 1 - level/200)); a window that
  // is not translucent shows opaque.
  QImage Screenshot(QColor desktop = QColor(40, 44, 52)) const;

  // ---------------------------------------------------------------- contextual menus
  const SimPopup* Popup() const { return popup_ ? &*popup_ : nullptr; }
  // Chooses the first item with that text; false when no menu is open or it
  // has no such item (the menu then stays open).
  bool ChoosePopupItem(const std::string& text);
  // Closes the open menu without a choice; false when none was open.
  bool DismissPopup();

  // ---------------------------------------------------------------- status area
  void SetStatusAreaAvailable(bool available) { statusAreaAvailable_ = available; }
  SimStatusItem* StatusItem() const;  // the live item, or nullptr
  // A click runs the action; a double click runs the action, then the double
  // action, as the two clicks arrive. False when there is no item.
  bool ClickStatusItem(bool doubleClick = false);

  // ---------------------------------------------------------------- processes
  // Appended in the order the process walk lists them. An empty name is the
  // executable's file name. A pid already in the table is an error; one
  // removed before can be given again, to a process of its own.
  void AddProcess(int pid, std::string path, std::string name = "");
  // The program itself: ExecutablePath(), and the current process ID.
  void AddOwnProcess(int pid, std::string name = "Quillbar");
  void RemoveProcess(int pid);  // it vanished
  void SetCurrentProcessID(int pid) { currentPid_ = pid; }
  SimProcess* Process(int pid);  // nullptr when not running
  // These two throw std::runtime_error for a pid not in the table.
  void SetQuitIgnored(int pid, bool ignored = true);
  void SetKillError(int pid, int error);
  void SetFileIcon(const std::string& path, QImage icon);
  void SetProcessIcon(int pid, QImage icon);
  // The desktop has that program; starting it is noted as "system-program"
  // with the text "settings" or "updates".
  void SetSystemProgram(SystemProgram which, bool installed) { systemPrograms_[which] = installed; }
  // Launching the program's own executable or bundle with activation
  // activates the program (as the desktop does) unless it is already active.
  void SetLaunchActivatesSelf(bool on) { launchActivatesSelf_ = on; }
  // The program hid its own process and has shown no window since.
  bool ProgramHidden() const { return programHidden_; }

  // ---------------------------------------------------------------- keys
  // The user presses a key while the window has the keyboard focus, with the
  // held modifiers.
  void PressKey(const std::string& className, Key key);

  // ---------------------------------------------------------------- message boxes
  // A message box waits for the user. While one is up, `whileUp` runs with its
  // text: the test looks around and may Advance the clock (ticks wait for the
  // box; input to the program's windows is blocked). Its return is the user's
  // OK. Without it, every box is answered at once.
  void WhileMsgBoxUp(std::function<void(const std::string&)> whileUp) {
    whileMsgBoxUp_ = std::move(whileUp);
  }
  bool MsgBoxUp() const { return boxesUp_ > 0; }

  // ---------------------------------------------------------------- services
  // Puts text on the clipboard as another program would (not recorded).
  void PutClipboard(std::string text) { clipboard_ = std::move(text); }
  void SetLocalAddress(std::string address) { localAddress_ = std::move(address); }
  bool FingerCursor() const { return fingerCursor_; }
  // The scripts run, as the kit parsed them.
  const std::vector<ScriptCommand>& Scripts() const { return scripts_; }
  // The bytes of the last sound played.
  const std::vector<uint8_t>& LastSound() const { return lastSound_; }

  // ---------------------------------------------------------------- the record
  const std::vector<SimEvent>& Log() const { return log_; }
  int Count(std::string_view kind) const;
  // The last event of that kind; an empty kind when there was none.
  SimEvent Last(std::string_view kind) const;
  std::vector<std::string> Details(std::string_view kind) const;
  std::vector<int> Values(std::string_view kind) const;
  std::vector<int> Pids(std::string_view kind) const;
  void ClearLog() { log_.clear(); }

  // ---------------------------------------------------------------- Host
  int64_t NowMs() override { return clock_; }
  void WakeAt(int64_t) override {}
  void RunLoop() override {}
  void QuitLoop() override;
  void BackgroundTask() override { ++backgroundTasks_; }
  std::unique_ptr<HostWindow> CreateWindow(Window& owner, const HostWindowSpec& spec) override;
  void PopupMenu(Window& owner, const MenuItem& base, int screenX, int screenY,
                 std::function<void(int)> chosen) override;
  HostModifiers HeldModifiers() override { return modifiers_; }
  void SetCursor(bool finger) override;
  std::string ClipboardText() override { return clipboard_; }
  void SetClipboardText(const std::string& text) override;
  HostRect MainScreen() override { return screen_; }
  void PlaySound(const std::vector<uint8_t>& bytes) override;
  std::string LocalAddress() override { return localAddress_; }
  void MsgBox(const std::string& message) override;
  void ShowURL(const std::string& url) override;
  std::string ExecutablePath() override { return executablePath_; }
  std::vector<HostProcess> Processes() override;
  int CurrentProcessID() override { return currentPid_; }
  bool StillRuns(const HostProcess& listed) override;
  void SetProcessVisible(int pid, bool visible) override;
  void QuitProcess(int pid) override;
  int KillProcess(int pid) override;
  bool Launch(const std::string& path, bool activate) override;
  bool FileIcon(const std::string& path, QImage& icon) override;
  // A process's own icon where one was set, else its executable's.
  bool ProcessIcon(int pid, QImage& icon) override;
  bool HasSystemProgram(SystemProgram which) override;
  bool StartSystemProgram(SystemProgram which) override;
  std::unique_ptr<HostStatusItem> CreateStatusItem(StatusItemHandlers handlers) override;
  void RunScript(const std::string& source, const ScriptCommand& command) override;

 private:
  class WindowImpl;
  class StatusItemImpl;
  using WindowRef = std::shared_ptr<SimWindow>;
  using WindowInput = std::function<void(Window&, int x, int y)>;

  void Note(std::string kind, std::string detail = "", int pid = 0, int value = 0);
  // One event through the runtime, then whatever it posted.
  void Deliver(const std::function<void()>& event);
  void Post(std::function<void()> event) { posted_.push_back(std::move(event)); }

  // Screen and pointer.
  bool Deliverable(const WindowRef& w) const;
  bool OnScreen(const WindowRef& w) const;
  WindowRef TopAt(int x, int y) const;
  std::vector<WindowRef> Stack() const;  // on screen, front-most first
  WindowRef Live(const std::string& className) const;
  WindowRef Require(const std::string& className) const;  // throws when none is live
  void Raise(SimWindow& w);
  void Unhide();
  // Input to a window at the pointer, in its coordinates.
  void ToWindow(WindowRef w, const WindowInput& input);
  void Step(int x, int y);
  void Track(bool moved);
  SimProcess& RequireProcess(int pid);

  // The windows' parts reach the host through this; it dies with the host.
  std::shared_ptr<SimHost*> self_;

  HostRect screen_;
  int64_t clock_ = 0;
  std::string executablePath_;
  std::vector<std::filesystem::path> tempDirs_;
  bool installed_ = false;
  bool quitAsked_ = false;
  int backgroundTasks_ = 0;
  std::deque<std::function<void()>> posted_;
  bool draining_ = false;

  HostModifiers modifiers_;
  std::vector<WindowRef> windows_;  // every window made, closed ones included
  uint64_t stackCounter_ = 0;
  int px_ = 0, py_ = 0;
  unsigned held_ = 0;  // buttons down, one bit each
  WindowRef hover_, capture_;
  std::optional<SimPopup> popup_;

  bool statusAreaAvailable_ = true;
  std::shared_ptr<SimStatusItem> statusItem_;

  std::vector<SimProcess> processes_;
  int currentPid_ = 0;
  uint64_t started_ = 0;  // processes started so far
  bool programHidden_ = false;
  bool launchActivatesSelf_ = true;
  CopyChoice copyChoice_;  // a launch of a program running in several copies
  std::map<std::string, QImage> fileIcons_;
  std::map<int, QImage> processIcons_;
  std::map<SystemProgram, bool> systemPrograms_;

  std::function<void(const std::string&)> whileMsgBoxUp_;
  int boxesUp_ = 0;

  std::string clipboard_;
  std::string localAddress_ = "192.0.2.10";
  bool fingerCursor_ = false;
  std::vector<ScriptCommand> scripts_;
  std::vector<uint8_t> lastSound_;
  std::vector<SimEvent> log_;
};

}  // namespace qb
