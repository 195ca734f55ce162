#pragma once
// What the framework and the kit stand on. Two implementations: the desktop
// host (Qt and X11) for real use and the simulated host for tests.
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qb {

class Window;
class MenuItem;

struct HostWindowSpec {
  std::string className;
  std::string title;
  int left = 0, top = 0, width = 0, height = 0;
  int frame = 0;
  bool closeButton = true;
  bool resizeable = false, maximizeButton = false, minimizeButton = true;
  int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

// One window on the host's screen. The host reports input to the framework
// window it was made for (Window::Input...), inside Runtime::Dispatch.
class HostWindow {
 public:
  virtual ~HostWindow() = default;
  virtual void SetGeometry(int left, int top, int width, int height) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void BringToFront() = 0;
  // Level 0 is opaque, larger is more transparent, 200 and above invisible.
  virtual void SetTransparencyLevel(int level) = 0;
  // From now on the window's surface alpha shows through.
  virtual void SetTranslucent() = 0;
  virtual void Present(const QImage& surface) = 0;
  virtual void SetTitle(const std::string& title) = 0;
};

// A rectangle of the desktop, in pixels from its top-left corner, y down.
struct HostRect {
  int left = 0, top = 0, width = 0, height = 0;
};

struct HostModifiers {
  bool command = false, option = false, control = false, shift = false;
};

struct HostProcess {
  int pid = 0;
  std::string path;  // the executable
  std::string name;  // the name the program goes by
  // When it started, in the host's own units; 0 when unknown. Pids are used
  // again: a pid and its start name one process.
  uint64_t start = 0;
};

class HostStatusItem {
 public:
  virtual ~HostStatusItem() = default;
  virtual void SetImage(const QImage& argb) = 0;
  virtual void SetAlternateImage(const QImage& argb) = 0;
  virtual void SetHighlightMode(bool on) = 0;
};

struct StatusItemHandlers {
  std::function<void()> action;
  std::function<void()> doubleAction;
};

// A script the kit has parsed: exactly the forms the program builds.
struct ScriptCommand {
  enum class Kind { KeyCode, Reveal, ActivateApp } kind = Kind::KeyCode;
  int keyCode = 0;
  bool command = false, shift = false, option = false, control = false;
  std::string path;     // Reveal: the item's POSIX path
  bool folder = false;  // Reveal: a folder
  std::string appName;  // ActivateApp
};

// The desktop's own programs that stand for the system's applications.
enum class SystemProgram { Settings, Updates };

class Host {
 public:
  virtual ~Host() = default;

  // Time and the loop.
  virtual int64_t NowMs() = 0;
  virtual void WakeAt(int64_t dueMs) = 0;  // the next timer; -1 for none
  virtual void RunLoop() = 0;
  virtual void QuitLoop() = 0;
  virtual void BackgroundTask() = 0;

  // Windows.
  virtual std::unique_ptr<HostWindow> CreateWindow(Window& owner, const HostWindowSpec& spec) = 0;
  // Shows `base`'s items at a screen point; `chosen` gets the item's index
  // among them, later, as an event of its own.
  virtual void PopupMenu(Window& owner, const MenuItem& base, int screenX, int screenY,
                         std::function<void(int)> chosen) = 0;

  // Input state and services.
  virtual HostModifiers HeldModifiers() = 0;
  virtual void SetCursor(bool finger) = 0;
  virtual std::string ClipboardText() = 0;
  virtual void SetClipboardText(const std::string& text) = 0;
  // The main screen: the primary monitor, where it stands on the desktop.
  virtual HostRect MainScreen() = 0;
  virtual void PlaySound(const std::vector<uint8_t>& bytes) = 0;
  virtual std::string LocalAddress() = 0;
  // A modal message box; returns when the user has answered it with OK.
  virtual void MsgBox(const std::string& message) = 0;
  virtual void ShowURL(const std::string& url) = 0;
  virtual std::string ExecutablePath() = 0;

  // Processes.
  virtual std::vector<HostProcess> Processes() = 0;
  virtual int CurrentProcessID() = 0;
  // Whether the pid still names that process (its start, and its executable
  // where known), read afresh: not ended, not replaced by another.
  virtual bool StillRuns(const HostProcess& listed) = 0;
  virtual void SetProcessVisible(int pid, bool visible) = 0;
  virtual void QuitProcess(int pid) = 0;
  virtual int KillProcess(int pid) = 0;  // 0, or the error number
  virtual bool Launch(const std::string& path, bool activate) = 0;
  // The file's 128-pixel icon with its alpha; false when none.
  virtual bool FileIcon(const std::string& path, QImage& icon) = 0;
  // The icon of the program a listed process runs; false when none.
  virtual bool ProcessIcon(int pid, QImage& icon) = 0;
  // Whether the desktop has that program, and starting it (false when not).
  virtual bool HasSystemProgram(SystemProgram which) = 0;
  virtual bool StartSystemProgram(SystemProgram which) = 0;

  // The status area; nullptr when the display has none.
  virtual std::unique_ptr<HostStatusItem> CreateStatusItem(StatusItemHandlers handlers) = 0;

  virtual void RunScript(const std::string& source, const ScriptCommand& command) = 0;
};

}  // namespace qb
