#pragma once
// Windows. Each window class is reached through one implicit instance:
// Instance<W>() builds it (design, controls, then Open) when none is live;
// Close releases it and the next reference builds a new one.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/framework/Color.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Picture.h"
#include "platform/framework/Ref.h"
#include "platform/framework/Timer.h"

namespace qb {

class HostWindow;
class PressListener;

// Carbon modifier flags and buttons, as a press listener receives them.
enum ModifierFlags { cmdKey = 256, shiftKey = 512, optionKey = 2048, controlKey = 4096 };
enum MouseButton { kPrimaryButton = 1, kSecondaryButton = 2 };
// The keys the framework itself answers in a window: Return and Enter press
// its default button, Escape its cancel button.
enum class Key { Return, Enter, Escape };
// The window kinds the designs use. Document is the framework's default;
// GlobalFloating is frameless and floats above every application's windows.
enum class WindowFrame { Document = 0, GlobalFloating = 7 };
// Where a new window goes: where the program puts it, or centred on the main screen.
enum class WindowPlacement { Default = 0, MainScreen = 2 };

class Window : public std::enable_shared_from_this<Window> {
 public:
  explicit Window(std::string className);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& ClassName() const { return className_; }

  // Design, applied by Layout before the window exists on screen. The
  // defaults here are the design every window starts from.
  std::string Title;
  WindowFrame Frame = WindowFrame::Document;
  WindowPlacement Placement = WindowPlacement::Default;
  bool HasBackColor = false;
  Color BackColor{255, 255, 255};
  bool DesignVisible = true, CloseButton = true;
  // What the user may do to the window (the host tells the window manager):
  // a window that is not resizeable keeps its size and cannot be maximized.
  bool Resizeable = false, MaximizeButton = false, MinimizeButton = true;
  int MinWidth = 64, MinHeight = 64, MaxWidth = 32000, MaxHeight = 32000;
  Ref<qb::MenuBar> MenuBar;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  // Design size, before the window is built.
  void SetDesignSize(int w, int h) { width_ = w; height_ = h; }

  bool Visible() const { return shown_; }
  // Shows the window (bringing it forward); Show() on a closed window's object
  // does nothing: reach the class through Instance<W>() to build a new one.
  void Show();
  void Hide();
  void Close();
  // Takes the window away without its close handler (finalization: quitting
  // must not carry on what a close would start).
  void Release();
  bool IsClosed() const { return closed_; }
  // Raised whenever the window was last brought forward; larger is nearer the front.
  uint64_t FrontSerial() const { return frontSerial_; }
  void Refresh(bool eraseBackground = true);

  // Menu handlers bound by item name for this window.
  void _AddMenuHandler(const std::string& itemName, std::function<bool()> handler);
  bool HandleMenu(const std::string& itemName);

  // A control by name, and every control.
  Control* FindControl(const std::string& name) const;
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

  // Events. The framework calls them; windows override what they handle.
  virtual void Event_Open() {}
  virtual void Event_Close() {}
  virtual void Event_Paint(Graphics& /*g*/) {}
  virtual bool Event_MouseDown(int /*x*/, int /*y*/) { return false; }
  virtual void Event_MouseDrag(int /*x*/, int /*y*/) {}
  virtual void Event_MouseUp(int /*x*/, int /*y*/) {}
  virtual void Event_MouseMove(int /*x*/, int /*y*/) {}
  virtual void Event_MouseEnter() {}
  virtual void Event_MouseExit() {}
  virtual void Event_Moved() {}
  virtual bool Event_ConstructContextualMenu(MenuItem& /*base*/, int /*x*/, int /*y*/) {
    return false;
  }
  virtual bool Event_ContextualMenuAction(MenuItem& /*hit*/) { return false; }
  virtual void Event_EnableMenuItems() {}

  // Framework side -------------------------------------------------------
  // Builds the window: Layout, CreateControls, AddMenuHandlers, the host
  // window, placement, Open, and shows it when its design is visible.
  void Build();
  // What the window shows: its background, Paint and its controls.
  Picture& Surface();
  HostWindow* Host() const { return host_.get(); }
  void Present();  // hands the surface to the host
  void RenderIfDirty();
  void SetListener(const std::shared_ptr<PressListener>& listener);
  void ApplyTransparency(int level);
  void MakeTranslucent();

  // Pointer input from the host, in window coordinates.
  void InputMouseDown(int x, int y, int button, int modifiers, bool contextual);
  void InputMouseUp(int x, int y, int button, int modifiers);
  void InputMouseMove(int x, int y);
  void InputMouseLeave();
  void InputCloseRequest();
  // A key pressed while the window has the keyboard focus; Carbon modifier flags.
  void InputKeyDown(Key key, int modifiers);
  void InputMovedTo(int left, int top);

 protected:
  virtual void Layout() {}
  virtual void CreateControls() {}
  virtual void AddMenuHandlers() {}

  template <class C>
  C* AddControl(const std::string& name) {
    auto c = std::make_unique<C>(this, name);
    C* raw = c.get();
    controls_.push_back(std::move(c));
    return raw;
  }
  Timer* AddTimer(const std::string& name, TimerMode mode, int period) {
    return AddTimer(name, static_cast<int>(mode), period);
  }
  // By the mode's number: 0, 1 or 2.
  Timer* AddTimer(const std::string& name, int mode, int period);

 private:
  void Render();
  Control* ControlAt(int x, int y) const;
  void PointerOver(int x, int y);
  void BringForward();
  void PositionChanged(int oldLeft, int oldTop);
  void End(bool runCloseHandler);

  std::string className_;
  int left_ = 0, top_ = 0, width_ = 100, height_ = 100;
  bool shown_ = false, closed_ = false, built_ = false, dirty_ = true;
  bool opened_ = false;
  uint64_t frontSerial_ = 0;
  std::unique_ptr<HostWindow> host_;
  Ref<Picture> surface_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<std::unique_ptr<Timer>> timers_;
  std::map<std::string, std::function<bool()>> menuHandlers_;
  std::weak_ptr<PressListener> listener_;
  // Pointer tracking.
  bool pointerInside_ = false;
  Control* hoverControl_ = nullptr;
  Control* pressControl_ = nullptr;
  bool windowPress_ = false;
};

namespace detail {
std::shared_ptr<Window> FindLive(std::type_index type);
void RegisterLive(std::type_index type, const std::shared_ptr<Window>& w);
}  // namespace detail

// The implicit instance of W, built when none is live.
template <class W>
W& Instance() {
  if (auto w = detail::FindLive(typeid(W))) return static_cast<W&>(*w);
  auto w = std::make_shared<W>();
  detail::RegisterLive(typeid(W), w);
  w->Build();
  return *w;
}

// The live instance of W, or nullptr; never builds one.
template <class W>
W* Existing() {
  auto w = detail::FindLive(typeid(W));
  return w ? static_cast<W*>(w.get()) : nullptr;
}

// Every live window, oldest first.
std::vector<std::shared_ptr<Window>> LiveWindows();

}  // namespace qb
