/*
 * Windows: building, geometry, painting and input routing for a window and its controls. Build
 * runs Layout, CreateControls and AddMenuHandlers, creates the host window from the settings, then
 * raises Event_Open and shows the window. Setters and Refresh only mark the window dirty.
 * RenderIfDirty later paints a fresh surface and presents it to the host. Pointer input goes first
 * to any press listener, then to the control under the point, then to the window's own events. A
 * press remembers who took it, so drags and the release go to the same place. End removes the
 * window from the registry, detaches its timers and hands it to Runtime::Bury.
 */
#include "platform/framework/Window.h"

#include <algorithm>
#include <vector>

#include "platform/framework/Application.h"
#include "platform/framework/PictureData.h"
#include "platform/framework/PressListener.h"
#include "platform/framework/System.h"
#include "platform/host/Host.h"

namespace qb {

namespace {

// The type lets FindLive return the first live window of a given class.
struct Live {
  std::type_index type;
  std::shared_ptr<Window> window;
};

std::vector<Live>& Registry() {
  static std::vector<Live> r;
  return r;
}

// Grows with each BringForward, so the window with the highest frontSerial_ was brought forward
// last.
uint64_t g_frontSerial = 0;
// True only while InputMouseDown handles a contextual press; IsContextualClick reads it.
bool g_contextualPress = false;

// The background of a window that sets no colour of its own.
constexpr Color kWindowBackground{237, 237, 237};

// A control locked to the right (bottom) edge follows it when the window's
// size changes: it stretches when also locked to the left (top), else moves.
void FollowLocks(const std::vector<std::unique_ptr<Control>>& controls, int dw, int dh) {
  // For example, a control locked right only, at Left 300, moves to 320 when the window grows by
  // 20. Locked left as well, its width of 50 becomes 70. A shrink cannot make a size negative.
  for (const auto& c : controls) {
    if (dw != 0 && c->LockRight) {
      if (c->LockLeft) c->SetWidth(std::max(0, c->Width() + dw));
      else c->SetLeft(c->Left() + dw);
    }
    if (dh != 0 && c->LockBottom) {
      if (c->LockTop) c->SetHeight(std::max(0, c->Height() + dh));
      else c->SetTop(c->Top() + dh);
    }
  }
}

}  // namespace

bool IsContextualClick() { return g_contextualPress; }

namespace detail {

// The first match in registration order, or null when no window of that type is live.
std::shared_ptr<Window> FindLive(std::type_index type) {
  for (auto& l : Registry())
    if (l.type == type) return l.window;
  return nullptr;
}

void RegisterLive(std::type_index type, const std::shared_ptr<Window>& w) {
  Registry().push_back(Live{type, w});
}

}  // namespace detail

std::vector<std::shared_ptr<Window>> LiveWindows() {
  std::vector<std::shared_ptr<Window>> out;
  for (auto& l : Registry()) out.push_back(l.window);
  return out;
}

Window::Window(std::string className) : className_(std::move(className)) {}

Window::~Window() {
  for (auto& t : timers_) t->Detach();
}

void Window::Build() {
  Layout();
  CreateControls();
  AddMenuHandlers();
  if (Placement == WindowPlacement::MainScreen) {
    int sw = 0, sh = 0;
    Runtime::host().ScreenSize(sw, sh);
    // Centres on the screen: 1440x900 with a 400x300 window gives left 520 and top 300.
    left_ = (sw - width_) / 2;
    top_ = (sh - height_) / 2;
  }
  HostWindowSpec spec;
  spec.className = className_;
  spec.title = Title;
  spec.left = left_;
  spec.top = top_;
  spec.width = width_;
  spec.height = height_;
  spec.frame = static_cast<int>(Frame);
  spec.closeButton = CloseButton;
  spec.resizeable = Resizeable;
  spec.maximizeButton = MaximizeButton;
  spec.minimizeButton = MinimizeButton;
  spec.minWidth = MinWidth;
  spec.minHeight = MinHeight;
  spec.maxWidth = MaxWidth;
  spec.maxHeight = MaxHeight;
  host_ = Runtime::host().CreateWindow(*this, spec);
  built_ = true;
  // An exception from Event_Open is reported, and building still completes, so the window counts
  // as opened.
  try {
    Event_Open();
  } catch (const std::exception& e) {
    Runtime::ReportUnhandled(e);
  }
  opened_ = true;
  // Event_Open may have closed the window; closed_ keeps it from being shown.
  if (DesignVisible && !closed_) Show();
}

void Window::SetLeft(int v) {
  const int oldLeft = left_;
  left_ = v;
  PositionChanged(oldLeft, top_);
}

void Window::SetTop(int v) {
  const int oldTop = top_;
  top_ = v;
  PositionChanged(left_, oldTop);
}

void Window::PositionChanged(int oldLeft, int oldTop) {
  if (host_ && !closed_) host_->SetGeometry(left_, top_, width_, height_);
  // Event_Moved is raised only after opening, and only when the position really changed, so
  // setting the same value raises nothing.
  if (opened_ && !closed_ && (left_ != oldLeft || top_ != oldTop)) Event_Moved();
}

void Window::SetWidth(int v) {
  const int old = width_;
  // FollowLocks gets the change after clamping, so controls follow the size the window really
  // takes.
  width_ = std::max(0, v);
  FollowLocks(controls_, width_ - old, 0);
  if (host_ && !closed_) host_->SetGeometry(left_, top_, width_, height_);
  dirty_ = true;
}

void Window::SetHeight(int v) {
  const int old = height_;
  height_ = std::max(0, v);
  FollowLocks(controls_, 0, height_ - old);
  if (host_ && !closed_) host_->SetGeometry(left_, top_, width_, height_);
  dirty_ = true;
}

void Window::BringForward() {
  frontSerial_ = ++g_frontSerial;
  if (host_) host_->BringToFront();
}

void Window::Show() {
  // Before Build there is no host window, so nothing happens. Later calls only bring the window
  // forward.
  if (closed_ || !built_) return;
  if (!shown_) {
    shown_ = true;
    dirty_ = true;
    host_->SetVisible(true);
  }
  BringForward();
  Runtime::WindowsChanged();
}

void Window::Hide() {
  if (closed_ || !shown_) return;
  shown_ = false;
  // A hidden window gets no more pointer input: a press held on it is over.
  pressControl_ = nullptr;
  windowPress_ = false;
  if (host_) host_->SetVisible(false);
}

void Window::Close() { End(true); }

void Window::Release() { End(false); }

void Window::End(bool runCloseHandler) {
  // closed_ is set first, so a Close called from Event_Close, or again later, returns at once.
  if (closed_) return;
  closed_ = true;
  // The registry holds a shared pointer. Erasing it could drop the last reference while this
  // method still runs, so self keeps the window alive until Bury takes it.
  auto self = shared_from_this();
  if (runCloseHandler) {
    try {
      Event_Close();
    } catch (const std::exception& e) {
      Runtime::ReportUnhandled(e);
    }
  }
  for (auto& t : timers_) t->Detach();
  auto& reg = Registry();
  reg.erase(std::remove_if(reg.begin(), reg.end(), [&](const Live& l) { return l.window == self; }),
            reg.end());
  shown_ = false;
  if (host_) host_->SetVisible(false);
  // Released at the end of the turn, so a handler that closed its own window finishes safely.
  Runtime::Bury(self);
  Runtime::WindowsChanged();
}

// The argument is ignored. Painting waits for the next RenderIfDirty.
void Window::Refresh(bool /*eraseBackground*/) { dirty_ = true; }

void Window::_AddMenuHandler(const std::string& itemName, std::function<bool()> handler) {
  menuHandlers_[itemName] = std::move(handler);
}

bool Window::HandleMenu(const std::string& itemName) {
  auto it = menuHandlers_.find(itemName);
  // A missing handler, an empty one, or one returning false counts as not handled.
  return it != menuHandlers_.end() && it->second && it->second();
}

Control* Window::FindControl(const std::string& name) const {
  for (auto& c : controls_)
    if (c->Name() == name) return c.get();
  return nullptr;
}

Timer* Window::AddTimer(const std::string& name, int mode, int period) {
  timers_.push_back(std::make_unique<Timer>(this, name, mode, period));
  return timers_.back().get();
}

Picture& Window::Surface() {
  // The surface is rebuilt whenever the window's size differs, and is at least 1x1 even for zero
  // sizes.
  if (!surface_ || surface_->Width() != width_ || surface_->Height() != height_)
    surface_ = New<Picture>(std::max(1, width_), std::max(1, height_));
  return *surface_;
}

void Window::Render() {
  Picture& surface = Surface();
  QImage& img = surface.Data().image;
  // Shared, not filled: the host may still hold the last frame, and windows
  // that paint a picture clear the background at once.
  const Color back = HasBackColor ? BackColor : kWindowBackground;
  img = BlankImage(img.width(), img.height(), qRgb(back.r, back.g, back.b));
  surface.Touch();
  Graphics g(surface);
  try {
    Event_Paint(g);
  } catch (const std::exception& e) {
    Runtime::ReportUnhandled(e);
  }
  // Group boxes first, so that what they hold is drawn over them.
  for (int pass = 0; pass < 2; ++pass)
    for (auto& c : controls_) {
      // Pass 0 draws only group boxes and pass 1 draws the rest; each control gets its own
      // Graphics.
      if (!c->Visible() || (dynamic_cast<GroupBox*>(c.get()) != nullptr) != (pass == 0)) continue;
      Graphics cg(surface);
      c->Draw(cg);
    }
}

void Window::Present() {
  if (host_ && surface_ && !closed_) host_->Present(surface_->Data().image);
}

void Window::RenderIfDirty() {
  if (!built_ || closed_ || !shown_ || !dirty_) return;
  // Cleared before Render, so a Refresh made while painting schedules another frame.
  dirty_ = false;
  Render();
  Present();
}

void Window::SetListener(const std::shared_ptr<PressListener>& listener) {
  listener_ = listener;
}

void Window::ApplyTransparency(int level) {
  if (host_ && !closed_) host_->SetTransparencyLevel(level);
}

void Window::MakeTranslucent() {
  if (host_ && !closed_) host_->SetTranslucent();
}

// ---------------------------------------------------------------- input

Control* Window::ControlAt(int x, int y) const {
  // The last built is on top; a group box is built before what it holds.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    Control* c = it->get();
    if (c->Visible() && c->Contains(x, y)) return c;
  }
  return nullptr;
}

void Window::PointerOver(int x, int y) {
  if (!pointerInside_) {
    pointerInside_ = true;
    Event_MouseEnter();
    // Event_MouseEnter may close the window; nothing more is delivered then.
    if (closed_) return;
  }
  Control* c = ControlAt(x, y);
  // A control that does not track the pointer clears the hover; the hover does not pass to a
  // control beneath it.
  if (c && !c->WantsPointerTracking()) c = nullptr;
  if (c != hoverControl_) {
    Control* old = hoverControl_;
    hoverControl_ = c;
    // The old control hears its exit before the new one hears its enter.
    if (old) old->OnMouseExit();
    if (c) c->OnMouseEnter();
  }
  if (c) c->OnMouseMove(x - c->Left(), y - c->Top());
  if (!closed_) Event_MouseMove(x, y);
}

void Window::InputMouseMove(int x, int y) {
  if (closed_) return;
  // While a control holds the press, every move is its drag wherever the pointer is, and hover
  // state does not change.
  if (pressControl_) {
    pressControl_->OnMouseDrag(x - pressControl_->Left(), y - pressControl_->Top());
    return;
  }
  if (windowPress_) {
    Event_MouseDrag(x, y);
    return;
  }
  PointerOver(x, y);
}

void Window::InputMouseLeave() {
  // Leaving during a press keeps the hover state until the press ends.
  if (closed_ || pressControl_ || windowPress_) return;
  if (hoverControl_) {
    Control* old = hoverControl_;
    hoverControl_ = nullptr;
    old->OnMouseExit();
  }
  if (pointerInside_) {
    pointerInside_ = false;
    Event_MouseExit();
  }
}

void Window::InputMouseDown(int x, int y, int button, int modifiers, bool contextual) {
  if (closed_) return;
  // Keeps the window alive if a handler closes it during this press.
  auto self = shared_from_this();
  g_contextualPress = contextual;
  // Clears the contextual flag on every return path.
  struct Reset {
    ~Reset() { g_contextualPress = false; }
  } reset;
  pressControl_ = nullptr;
  windowPress_ = false;
  // A listener that claims the press returns before any control or window event runs.
  if (auto l = listener_.lock()) {
    if (l->MouseDown(static_cast<float>(x), static_cast<float>(y), modifiers, button, 0, 0)) return;
    if (closed_) return;
  }
  // A press on a control is the control's, whether or not it does anything
  // with it: the window never sees it (so a control never drags its window).
  if (Control* c = ControlAt(x, y)) {
    if (c->Enabled() && c->OnMouseDown(x - c->Left(), y - c->Top())) pressControl_ = c;
    return;
  }
  if (Event_MouseDown(x, y)) {
    windowPress_ = true;
    return;
  }
  if (contextual && !closed_) {
    auto base = std::make_shared<MenuItem>();
    if (Event_ConstructContextualMenu(*base, x, y) && base->Count() > 0 && !closed_) {
      std::weak_ptr<Window> weak = self;
      // The menu position is the window origin plus the click point. The choice is dispatched
      // later. The weak pointer lets a window closed meanwhile be skipped, and the captured base
      // keeps the menu items alive.
      Runtime::host().PopupMenu(*this, *base, left_ + x, top_ + y, [weak, base](int index) {
        Runtime::Dispatch([weak, base, index] {
          auto w = weak.lock();
          auto item = base->Item(index);
          if (w && !w->IsClosed() && item && !item->IsSeparator())
            w->Event_ContextualMenuAction(*item);
        });
      });
    }
  }
}

void Window::InputMouseUp(int x, int y, int button, int modifiers) {
  if (closed_) return;
  auto self = shared_from_this();
  // The press state is cleared before the listener runs, so a release the listener claims still
  // ends the press.
  Control* pressed = pressControl_;
  const bool windowPressed = windowPress_;
  pressControl_ = nullptr;
  windowPress_ = false;
  if (auto l = listener_.lock()) {
    if (l->MouseUp(static_cast<float>(x), static_cast<float>(y), modifiers, button, 0, 0)) return;
    if (closed_) return;
  }
  if (pressed) {
    pressed->OnMouseUp(x - pressed->Left(), y - pressed->Top());
  } else if (windowPressed) {
    Event_MouseUp(x, y);
  }
}

void Window::InputCloseRequest() {
  // Without a close button, a close request from the host is ignored.
  if (CloseButton) Close();
}

void Window::InputKeyDown(Key key, int modifiers) {
  if (closed_) return;
  // With Command, Option or Control held the key is a shortcut, not the buttons'.
  if (modifiers & (cmdKey | optionKey | controlKey)) return;
  const bool cancel = key == Key::Escape;
  auto self = shared_from_this();
  // Only the first button in build order marked Default (or Cancel, for Escape) is considered.
  for (auto& c : controls_) {
    auto* b = dynamic_cast<PushButton*>(c.get());
    if (!b || !(cancel ? b->Cancel : b->Default)) continue;
    // A disabled or hidden button is not pressed, and no other stands in for it.
    if (b->Visible() && b->Enabled()) b->Push();
    return;
  }
}

// A move reported by the host updates the position without sending the geometry back, unlike
// SetLeft and SetTop.
void Window::InputMovedTo(int left, int top) {
  const int oldLeft = left_, oldTop = top_;
  left_ = left;
  top_ = top;
  if (opened_ && !closed_ && (left_ != oldLeft || top_ != oldTop)) Event_Moved();
}

}  // namespace qb
