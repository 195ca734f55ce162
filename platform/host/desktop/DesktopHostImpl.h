#pragma once
// The desktop host's inside: Qt Widgets for windows, menus and the tray, and
// its own X connection for what Qt does not reach (other programs' windows,
// the modifier state, synthetic keys).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/CopyChoice.h"
#include "platform/host/Host.h"
#include "platform/host/desktop/Monitors.h"
#include "platform/host/desktop/X11Session.h"
#include "platform/host/desktop/rules/Activation.h"
#include "platform/host/desktop/rules/DesktopEntries.h"

class QKeyEvent;
class QMenu;
class QMessageBox;
class QSocketNotifier;
class QSystemTrayIcon;
class QWidget;
class QWindow;

namespace qb {

class DesktopWindowWidget;
class StackWatch;
class XEventWatch;

class DesktopHost final : public Host {
 public:
  // `x` is the host's own X connection, opened (and the display claimed) first.
  DesktopHost(int& argc, char** argv, std::unique_ptr<x11::Session> x);
  ~DesktopHost() override;

  int64_t NowMs() override;
  void WakeAt(int64_t dueMs) override;
  void RunLoop() override;
  void QuitLoop() override;
  void BackgroundTask() override;

  std::unique_ptr<HostWindow> CreateWindow(Window& owner, const HostWindowSpec& spec) override;
  void PopupMenu(Window& owner, const MenuItem& base, int screenX, int screenY,
                 std::function<void(int)> chosen) override;

  HostModifiers HeldModifiers() override;
  void SetCursor(bool finger) override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  HostRect MainScreen() override;
  void PlaySound(const std::vector<uint8_t>& bytes) override;
  std::string LocalAddress() override;
  void MsgBox(const std::string& message) override;
  void ShowURL(const std::string& url) override;
  std::string ExecutablePath() override;

  std::vector<HostProcess> Processes() override;
  int CurrentProcessID() override;
  bool StillRuns(const HostProcess& listed) override;
  void SetProcessVisible(int pid, bool visible) override;
  void QuitProcess(int pid) override;
  int KillProcess(int pid) override;
  bool Launch(const std::string& path, bool activate) override;
  bool FileIcon(const std::string& path, QImage& icon) override;
  bool ProcessIcon(int pid, QImage& icon) override;
  bool HasSystemProgram(SystemProgram which) override;
  bool StartSystemProgram(SystemProgram which) override;

  std::unique_ptr<HostStatusItem> CreateStatusItem(StatusItemHandlers handlers) override;

  void RunScript(const std::string& source, const ScriptCommand& command) override;

  // Inside the host ---------------------------------------------------------
  // Runs `event` inside Runtime::Dispatch: at once when nothing is being
  // delivered, otherwise after the current delivery, in arrival order.
  void Deliver(std::function<void()> event);
  // The same queue for work that makes its own dispatches (timer ticks).
  void Post(std::function<void()> work);
  // Runs `work` after the current event; while it waits, `queued` is set and
  // asking again does nothing.
  void AfterEventOnce(bool& queued, std::function<void()> work);

  void Register(DesktopWindowWidget* w);
  void Unregister(DesktopWindowWidget* w);
  // Soon, unless there is one: a hidden pop-up of that kind with its native
  // window, for the next of its kind.
  void MakeSparePopUp(const HostWindowSpec& spec);
  // The spare pop-up of that kind, no longer spare; nullptr when none.
  DesktopWindowWidget* TakeSparePopUp(const std::string& className);
  // The program hidden as a whole: its windows are off screen but keep their
  // shown state, and come back together.
  bool AppHidden() const { return appHidden_; }
  void ShowOwnWindows();
  void HideOwnWindows();
  // True once after the program was asked to come forward: the next window it
  // shows takes the focus.
  bool TakeFocusRequest();
  // One of the program's windows is going away. If it has the focus, the
  // focus passes to the program's front window, or to the next one it shows;
  // if none takes it soon, the program is no longer active. (Qt drops a hidden
  // window's focus without telling.)
  void WindowLeaving(DesktopWindowWidget* w);
  // Takes a window the program hid off the screen at the end of the current
  // event, unless the program has shown it again by then.
  void HideAfterEvent(DesktopWindowWidget* w);
  void SettleHides();
  // An event is being delivered.
  bool Delivering() const { return depth_ > 0; }
  // Shows a pop-up the program showed, at the end of the current event.
  void ShowAfterEvent(DesktopWindowWidget* w, bool takeFocus);
  void SettleShows();
  // The pop-ups float over every other program's windows: something else
  // stacked over them (a window manager raising a window it manages) puts
  // them back on top, soon.
  void KeepPopUpsOnTop();
  // Puts the pop-ups right under the program's window `window` (an X id).
  void StackUnder(uint32_t window);
  // A window of ours came to the front: the pop-ups follow the newest.
  void Fronted(DesktopWindowWidget* w);
  void CheckFocusSoon();
  // A focus event on one of the program's windows (X's FocusIn or FocusOut,
  // with its mode and detail).
  void OnFocusEvent(uint32_t window, bool in, int mode, int detail);
  // The window is mapped: a pending activation request goes out.
  void OnMapped(uint32_t window);
  // A key or button of the user's reached the program, at that X time.
  void NoteInput(uint32_t time);
  // The program is showing or raising a window in answer to the user's
  // input (the last input came a moment ago): its X time, else 0.
  uint32_t AnsweringInput();
  // Asks for the keyboard for a window the program shows in answer to the
  // user's input, with that input's time: the window's user time, and once
  // it is mapped, an activation request to the window manager (or, without
  // one, the focus).
  void ActivateForUser(QWidget* w, uint32_t time);
  // Gives the keyboard to a pop-up (the window manager does not handle it).
  void FocusPopUp(DesktopWindowWidget* w);
  // _NET_ACTIVE_WINDOW for the window, from an application (source 1) with
  // the user's time; without a window manager, the focus itself.
  void RequestActivation(uint32_t window, uint32_t time);
  // A window going away, one of the program's own or one it asked to close:
  // for `momentMs` the window manager may pass the keyboard on as it goes.
  void NoteDeparture(uint64_t window, int64_t momentMs);
  // With QUILLBAR_TIMING set, a line on stderr for each palette put on the
  // screen during a timer tick: the time from the tick's start to its map.
  void NoteMapped(const DesktopWindowWidget* w);
  // Control+key for the menu bar's Cmd+key items; true when it chose one.
  bool HandleShortcut(QKeyEvent* e);
  // The menu bar's menus as submenus of `menu`, enabled as the program says.
  void FillMenuBarMenu(QMenu* menu);
  x11::Session& X() { return x_; }
  // A compositing manager blends the translucent windows with what is under
  // them; without one they stand on a backdrop of their own.
  bool Compositing() { return x_.Compositing(); }
  // The user's keyboard focus, noted whenever one of the program's windows
  // shows or the pointer enters one, unless the program has the focus then.
  void NoteUserFocus();
  void NoteUserFocusSoon();
  // Answers the message boxes that are up, so that the handlers waiting on
  // them go on (the program is ending).
  void CloseBoxes();
  // Qt objects handed out (trays, menus) go before the application does.
  void Own(QObject* o);
  QObject* Anchor() { return &anchor_; }
  // The click sound's temporary files go; plain system calls only, so it may
  // run while the program ends without Qt.
  void RemoveSoundFiles();
  // Gives the memory the allocator holds free back to the system, once the
  // current event is over.
  void ReleaseFreedMemorySoon();

 private:
  struct ProcessEntry {
    int pid = 0;
    std::string exe;
    unsigned long long start = 0;
    bool sandboxed = false;  // its exe names a file of its own mount namespace
    std::vector<x11::WindowId> windows;
    // The program it runs: the key its icon is kept under, its name, its entry.
    std::string program, name, entryId;
  };
  // A program's icon. One from its desktop entry is kept for good; one from
  // its windows (or none) only while their icon stamps stay the same, since a
  // program may set its icon late, or over the window manager's stand-in.
  struct CachedIcon {
    bool ok = false;
    QImage image;
    bool fromWindows = false;
    std::vector<x11::IconStamp> stamps;
    uint64_t listing = 0;  // the listing they were last compared in
  };
  struct WindowNames {
    int pid = 0;
    std::string cls, instance;
  };

  void Pump();
  void SchedulePump();
  void OnWake();
  void OnSignal();
  void ReportActive(bool active);
  void ActivationChanged();
  void ReadActiveWindow();
  // A window noted as departing has gone, a moment ago, and has not yet
  // explained a change of `kind` (0: the keyboard, 1: the active window).
  bool DepartureExplains(int kind);
  DesktopWindowWidget* WidgetOf(uint32_t window);
  void ActivateOwnProgram();
  void HandleXEvents();
  bool IsOwnWindow(x11::WindowId w);
  x11::Session::KeyTarget ScriptKeyTarget();

  std::vector<ProcessEntry> TakeSnapshot();
  std::vector<x11::WindowId> WindowsOf(int pid);
  // The program's executable and bundle, resolved.
  struct OwnPaths {
    std::string exe, bundle;
    bool Holds(const std::string& path) const { return path == exe || path == bundle; }
  };
  OwnPaths OwnExecutableAndBundle();
  void RefreshDesktopData();
  void IdentifyPrograms(std::vector<ProcessEntry>& listing);
  bool EntryIcon(const rules::DesktopEntry* entry, QImage& icon);
  bool WindowIconOf(const std::vector<x11::WindowId>& windows, QImage& icon);
  QImage IconFile(const QString& file);
  std::optional<std::vector<std::string>> SystemProgramCommand(SystemProgram which);
  void RevealInFileManager(const std::string& path);
  // A file the file manager can show: there, under that path, for us.
  bool RevealableHere(const std::string& path);
  void ActivateNamedApp(const std::string& name);

  std::unique_ptr<QApplication> app_;
  QElapsedTimer clock_;
  QObject anchor_;  // context of the host's own connections
  QTimer wake_;
  int64_t wakeDue_ = -1;  // what wake_ runs to, while it runs
  bool trimQueued_ = false;
  QTimer focusCheck_;
  std::unique_ptr<x11::Session> session_;
  x11::Session& x_ = *session_;
  QSocketNotifier* xNotifier_ = nullptr;  // a later start's requests
  x11::Session::Focus userFocus_;

  std::deque<std::function<void()>> queue_;
  int depth_ = 0;
  bool looping_ = false;
  bool pumpScheduled_ = false;
  bool tickPosted_ = false;
  const bool timing_;
  std::chrono::steady_clock::time_point tickStart_{};
  bool inTick_ = false;

  bool focusNoteQueued_ = false;
  uint64_t works_ = 0;  // counts the deliveries run
  // When a value was last read: within which delivery, and at what time.
  struct ReadAt {
    uint64_t work = 0;
    int64_t ms = -1;  // -1: not read, or no longer true
  };
  void NoteRead(ReadAt& at) { at = {works_, NowMs()}; }
  // A value read earlier in the delivery under way, at most `maxAgeMs` ago,
  // still stands: what one handler reads one after another is of one moment.
  bool ReadThisDelivery(const ReadAt& at, int64_t maxAgeMs) {
    return depth_ > 0 && at.ms >= 0 && at.work == works_ && NowMs() - at.ms <= maxAgeMs;
  }
  HostModifiers held_;  // the modifier keys as last read
  ReadAt heldAt_;

  bool activeReported_ = false;
  rules::Activation activation_;
  std::unique_ptr<XEventWatch> xEvents_;
  x11::WindowId lastActive_ = ~x11::WindowId{0};  // as last read; all ones: unread
  bool activationQueued_ = false;
  uint32_t inputTime_ = 0;   // X time of the user's last key or button
  int64_t inputAtMs_ = -1;   // ... and when it came
  std::map<uint32_t, uint32_t> activateOnMap_;  // window: the input's time
  struct Departure {
    uint64_t window;
    int64_t atMs, untilMs;
    bool explained[2] = {false, false};
  };
  std::vector<Departure> departures_;
  int64_t activationAskedAt_ = -1;
  bool wmNamesActive_ = false;  // a window manager names the active window  // when a program last asked for another window
  bool focusRequested_ = false;
  bool appHidden_ = false;
  bool fingerCursor_ = false;
  std::vector<DesktopWindowWidget*> windows_;  // oldest first
  std::vector<QPointer<DesktopWindowWidget>> sparePopUps_;
  std::vector<QPointer<DesktopWindowWidget>> pendingHides_;
  std::vector<std::pair<QPointer<DesktopWindowWidget>, bool>> pendingShows_;  // with the focus
  std::unique_ptr<StackWatch> stackWatch_;
  bool restackQueued_ = false;
  uint64_t fronts_ = 0;     // counts windows coming to the front
  uint64_t popUpsAt_ = 0;   // when a pop-up last did
  std::vector<QPointer<QObject>> owned_;       // trays, menus: gone before the app
  std::vector<QPointer<QMessageBox>> boxes_;   // message boxes up, innermost last

  QSocketNotifier* signalNotifier_ = nullptr;

  std::map<x11::WindowId, int> pidOfWindow_;
  struct ListedProcess {
    long owner = -1;
    std::array<long long, 3> entry{};  // its /proc entry: inode and change time
    unsigned long long start = 0;
    std::string exe;  // empty: ended
    bool sandboxed = false;
  };
  std::map<int, ListedProcess> listedProcesses_;  // by pid, as last listed
  std::vector<ProcessEntry> lastSnapshot_;
  CopyChoice copyChoice_;  // a launch of a program running in several copies
  uint64_t listing_ = 0;  // counts the listings taken
  ReadAt snapshotAt_;  // of lastSnapshot_
  std::map<std::string, CachedIcon> iconCache_;  // by program
  std::map<x11::WindowId, WindowNames> windowNames_;
  std::map<std::string, rules::EntryMatch> matches_;  // by executable and window class
  QImage ownIcon_;
  std::unique_ptr<rules::DesktopEntries> entries_;
  std::unique_ptr<rules::IconThemes> themes_;
  std::vector<std::string> watched_;  // the folders and files they were read from
  std::vector<rules::FolderStamp> watchedStamps_;
  std::string xsettingsTheme_, themeName_;
  ReadAt desktopDataAt_;  // when the folders and settings were last looked at
  std::map<size_t, std::string> soundFiles_;  // file names as the system takes them
  std::unique_ptr<x11::MonitorWatch> monitors_;  // made when first asked
};

// 0xAARRGGBB rows into a 128-pixel square, aspect kept, centred.
QImage FitIcon128(const QImage& source);

}  // namespace qb
