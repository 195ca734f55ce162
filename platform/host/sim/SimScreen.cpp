// The simulated screen: windows, the pointer, contextual menus and the status
// item.
#include <QPainter>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/framework/Application.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Window.h"
#include "platform/host/sim/SimHost.h"

namespace qb {

// ---------------------------------------------------------------- host parts

// The parts may outlive the host (a test that keeps a window past its host);
// they then only keep their records.
class SimHost::WindowImpl : public HostWindow {
 public:
  // The host is reached through a weak pointer to its self_ slot, so a part that outlives its host
  // finds no host and only updates its record. The record is shared with windows_, so it outlives
  // both.
  WindowImpl(std::weak_ptr<SimHost*> host, WindowRef record)
      : host_(std::move(host)), w_(std::move(record)) {}

  // Marking the record closed and dropping owner makes Deliverable reject it and Live, FindWindow
  // and AllWindows skip it. The record stays in windows_ until ForgetClosedWindows erases it.
  ~WindowImpl() override {
    w_->closed = true;
    w_->visible = false;
    w_->owner = nullptr;
    if (SimHost* h = Host()) h->Note("window.destroy", w_->className);
  }

  void SetGeometry(int left, int top, int width, int height) override {
    w_->left = left;
    w_->top = top;
    w_->width = width;
    w_->height = height;
  }

  void SetVisible(bool visible) override {
    // An unchanged value returns before anything is logged: a second SetVisible(true) adds no
    // "window.show" and does not raise the window again.
    if (w_->visible == visible) return;
    w_->visible = visible;
    SimHost* h = Host();
    if (!h) return;
    h->Note(visible ? "window.show" : "window.hide", w_->className);
    // Showing any window raises it and clears programHidden_, so a program that hid its own
    // process comes back on screen with it.
    if (visible) {
      h->Raise(*w_);  // a window manager maps a new window on top
      h->Unhide();
    }
  }

  void BringToFront() override {
    SimHost* h = Host();
    if (!h) return;
    // A hidden window is raised too, so it keeps that place in the stack when it is later shown.
    // Only a visible one unhides the program.
    h->Raise(*w_);
    h->Note("window.front", w_->className);
    if (w_->visible) h->Unhide();
  }

  void SetTransparencyLevel(int level) override {
    w_->level = level;
    // Every level is appended, repeats included, for Levels(). Screenshot reads only the current
    // level.
    w_->levels.push_back(level);
    if (SimHost* h = Host()) h->Note("transparency", w_->className, 0, level);
  }

  void SetTranslucent() override {
    w_->translucent = true;
    if (SimHost* h = Host()) h->Note("translucent", w_->className);
  }

  void Present(const QImage& surface) override {
    // The surface is only stored here. It reaches the screen when Screenshot draws it, and
    // presents counts the calls.
    w_->lastSurface = surface;
    ++w_->presents;
  }

  void SetTitle(const std::string& title) override { w_->title = title; }

 private:
  SimHost* Host() const {
    // The lock fails once the host has been destroyed and its self_ released, giving nullptr.
    auto h = host_.lock();
    return h ? *h : nullptr;
  }

  std::weak_ptr<SimHost*> host_;
  WindowRef w_;
};

class SimHost::StatusItemImpl : public HostStatusItem {
 public:
  explicit StatusItemImpl(std::shared_ptr<SimStatusItem> item) : item_(std::move(item)) {}
  // The record is shared with statusItem_. Clearing live here makes StatusItem() return nullptr
  // and ClickStatusItem return false.
  ~StatusItemImpl() override { item_->live = false; }
  void SetImage(const QImage& argb) override { item_->images.push_back(argb); }
  void SetAlternateImage(const QImage& argb) override { item_->alternateImages.push_back(argb); }
  void SetHighlightMode(bool on) override { item_->highlight = on; }

 private:
  std::shared_ptr<SimStatusItem> item_;
};

std::unique_ptr<HostWindow> SimHost::CreateWindow(Window& owner, const HostWindowSpec& spec) {
  auto w = std::make_shared<SimWindow>();
  w->className = spec.className;
  w->title = spec.title;
  w->left = spec.left;
  w->top = spec.top;
  w->width = spec.width;
  w->height = spec.height;
  w->frame = spec.frame;
  w->closeButton = spec.closeButton;
  w->owner = &owner;
  // Raising before the record is stored makes each new window front-most. Its visible flag starts
  // false, so it is not on screen until the framework shows it.
  Raise(*w);
  windows_.push_back(w);
  Note("window.create", spec.className);
  return std::make_unique<WindowImpl>(self_, w);
}

std::unique_ptr<HostStatusItem> SimHost::CreateStatusItem(StatusItemHandlers handlers) {
  // The request is logged even when there is no status area (value 0). The program then gets
  // nullptr.
  Note("statusitem", "", 0, statusAreaAvailable_ ? 1 : 0);
  if (!statusAreaAvailable_) return nullptr;
  statusItem_ = std::make_shared<SimStatusItem>();
  statusItem_->handlers = std::move(handlers);
  return std::make_unique<StatusItemImpl>(statusItem_);
}

SimStatusItem* SimHost::StatusItem() const {
  return statusItem_ && statusItem_->live ? statusItem_.get() : nullptr;
}

bool SimHost::ClickStatusItem(bool doubleClick) {
  if (!StatusItem()) return false;
  // The handlers may release the item; keep what they are.
  const StatusItemHandlers handlers = statusItem_->handlers;
  if (handlers.action) Deliver(handlers.action);
  // The two clicks are separate Deliver calls, so whatever the action posts is delivered before
  // the double action runs.
  if (doubleClick && handlers.doubleAction) Deliver(handlers.doubleAction);
  return true;
}

// ---------------------------------------------------------------- windows

void SimHost::Raise(SimWindow& w) { w.frontCounter = ++stackCounter_; }

void SimHost::Unhide() {
  // The current process is marked visible only if it is in the process table.
  if (!programHidden_) return;
  programHidden_ = false;
  if (SimProcess* p = Process(currentPid_)) p->visible = true;
}

bool SimHost::Deliverable(const WindowRef& w) const {
  // The framework window must still exist and not report itself closed, not just the host record.
  return w && !w->closed && w->owner && !w->owner->IsClosed();
}

bool SimHost::OnScreen(const WindowRef& w) const {
  // While the program is hidden no window counts as on screen, so Stack, WindowAt and Screenshot
  // see none of them.
  return Deliverable(w) && w->visible && !programHidden_;
}

std::vector<SimHost::WindowRef> SimHost::Stack() const {
  std::vector<WindowRef> out;
  for (const auto& w : windows_)
    if (OnScreen(w)) out.push_back(w);
  // Each Raise takes a new counter value, so the order is strict. For example, A raised at 3 and B
  // at 5 gives B, A.
  std::sort(out.begin(), out.end(),
            [](const WindowRef& a, const WindowRef& b) { return a->frontCounter > b->frontCounter; });
  return out;
}

SimHost::WindowRef SimHost::TopAt(int x, int y) const {
  // The first hit front to back wins. Contains has half-open edges: a window at left 100 and width
  // 50 covers x from 100 to 149.
  for (const auto& w : Stack())
    if (w->Contains(x, y)) return w;
  return nullptr;
}

SimWindow* SimHost::WindowAt(int screenX, int screenY) const {
  return TopAt(screenX, screenY).get();
}

SimHost::WindowRef SimHost::Live(const std::string& className) const {
  // The scan runs newest first, so the most recently created live window of the class is found.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
    if (!(*it)->closed && (*it)->className == className) return *it;
  return nullptr;
}

SimWindow* SimHost::FindWindow(const std::string& className) const {
  return Live(className).get();
}

SimHost::WindowRef SimHost::Require(const std::string& className) const {
  if (WindowRef w = Live(className)) return w;
  throw std::runtime_error("no live window of class " + className);
}

std::vector<SimWindow*> SimHost::AllWindows() const {
  std::vector<SimWindow*> out;
  for (const auto& w : windows_)
    if (!w->closed) out.push_back(w.get());
  return out;
}

void SimHost::ForgetClosedWindows() {
  std::erase_if(windows_, [](const WindowRef& w) { return w->closed; });
}

std::vector<SimWindow*> SimHost::VisibleWindows() const {
  std::vector<SimWindow*> out;
  for (const auto& w : Stack()) out.push_back(w.get());
  return out;
}

QImage SimHost::Screenshot(QColor desktop) const {
  // The desktop from its origin to the main screen's far corner.
  QImage screen(std::max(1, screen_.left + screen_.width), std::max(1, screen_.top + screen_.height),
                QImage::Format_RGB32);
  screen.fill(desktop);
  QPainter p(&screen);
  auto stack = Stack();
  // Painting the front-most-first stack in reverse lets front windows cover the ones behind.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const SimWindow& w = **it;
    // For example, level 100 gives opacity 0.5. Level 200 or more gives 0, and the window is
    // skipped although it still takes input.
    const double opacity = std::max(0.0, 1.0 - w.level / 200.0);
    if (w.lastSurface.isNull() || opacity <= 0.0) continue;
    p.setOpacity(opacity);
    // Converting to RGB32 drops the alpha, so a window that is not translucent paints opaque,
    // apart from its level's opacity.
    p.drawImage(w.left, w.top,
                w.translucent ? w.lastSurface : w.lastSurface.convertToFormat(QImage::Format_RGB32));
  }
  return screen;
}

void SimHost::RequestClose(const std::string& className) {
  // Going through ToWindow means the request is dropped while a message box is up. The pointer
  // coordinates it computes are ignored.
  ToWindow(Require(className), [](Window& w, int, int) { w.InputCloseRequest(); });
}

void SimHost::UserMoveWindow(const std::string& className, int left, int top) {
  const WindowRef w = Require(className);
  // The record moves before delivery and regardless of it: when a message box blocks the input,
  // the window still moves on screen.
  w->left = left;
  w->top = top;
  ToWindow(w, [&](Window& win, int, int) { win.InputMovedTo(left, top); });
}

// ---------------------------------------------------------------- pointer

namespace {
unsigned ButtonBit(int button) {
  // Buttons 1 to 31 take bits 1 to 31, for example button 2 is 0x4, and bit 0 stays unused. Other
  // numbers are rejected before the shift.
  if (button < 1 || button > 31)
    throw std::invalid_argument("no mouse button " + std::to_string(button));
  return 1u << button;
}
}  // namespace

int SimHost::ModifierFlags() const {
  return (modifiers_.command ? cmdKey : 0) | (modifiers_.shift ? shiftKey : 0) |
         (modifiers_.option ? optionKey : 0) | (modifiers_.control ? controlKey : 0);
}

// `w` by value: the handler may move the pointer state it came from.
void SimHost::ToWindow(WindowRef w, const WindowInput& input) {
  // A message box up blocks input to the program's windows.
  if (!Deliverable(w) || MsgBoxUp()) return;
  // The coordinates are relative to the window's top-left and may be negative when a captured
  // pointer has left it. Deliverable is checked again inside the event, right before the input is
  // handed over.
  const int x = px_ - w->left, y = py_ - w->top;
  Deliver([&] {
    if (Deliverable(w)) input(*w->owner, x, y);
  });
}

void SimHost::MoveTo(int screenX, int screenY, int steps) {
  steps = std::max(1, steps);
  const int fromX = px_, fromY = py_;
  // Integer division spreads the path, and the last step lands exactly. From (0,0) to (10,5) in 3
  // steps the pointer visits (3,1), (6,3) and (10,5).
  for (int i = 1; i <= steps; ++i)
    Step(fromX + (screenX - fromX) * i / steps, fromY + (screenY - fromY) * i / steps);
}

void SimHost::MoveToWindow(const std::string& className, int x, int y, int steps) {
  const WindowRef w = Require(className);
  MoveTo(w->left + x, w->top + y, steps);
}

void SimHost::Step(int x, int y) {
  // A step to the same point sends no move, but enter and leave are still worked out.
  const bool moved = x != px_ || y != py_;
  px_ = x;
  py_ = y;
  if (popup_) return;  // the open menu tracks the pointer
  if (capture_ && !OnScreen(capture_)) capture_.reset();  // the grab ends with its window
  // While captured, moves go only to the capturing window, even outside its bounds, and hover is
  // not tracked.
  if (capture_) {
    if (moved) ToWindow(capture_, [](Window& w, int wx, int wy) { w.InputMouseMove(wx, wy); });
    return;
  }
  Track(moved);
}

// Leaves the window the pointer was over and enters the one it is over now.
void SimHost::Track(bool moved) {
  const WindowRef target = TopAt(px_, py_);
  // The new window gets no separate enter call. Entering shows up as its first mouse-move.
  if (target == hover_) {
    if (moved && target)
      ToWindow(target, [](Window& w, int wx, int wy) { w.InputMouseMove(wx, wy); });
    return;
  }
  // hover_ is changed before the leave is delivered, and ToWindow ignores a null or dead old
  // window.
  const WindowRef old = std::exchange(hover_, target);
  ToWindow(old, [](Window& w, int, int) { w.InputMouseLeave(); });
  hover_ = TopAt(px_, py_);  // leaving may have changed the screen
  if (hover_) ToWindow(hover_, [](Window& w, int wx, int wy) { w.InputMouseMove(wx, wy); });
}

void SimHost::Press(int button) {
  const unsigned bit = ButtonBit(button);
  // A second press of a button already held is ignored.
  if (held_ & bit) return;
  held_ |= bit;
  // The button still counts as held, so the matching Release is swallowed too: no capture, and
  // Track is skipped unless the menu is gone.
  if (popup_) {  // pressing away from an open menu closes it
    Note("popup.dismiss", popup_->className);
    popup_.reset();
    return;
  }
  if (capture_ && !OnScreen(capture_)) capture_.reset();
  if (!capture_) {
    // Tracking first delivers the leave and enter for a window that appeared under a still
    // pointer, before the press reaches it.
    Track(false);
    capture_ = TopAt(px_, py_);
    if (!capture_) return;  // the desktop
  }
  const int flags = ModifierFlags();
  ToWindow(capture_, [&](Window& w, int x, int y) {
    // The last argument is true only for kSecondaryButton.
    w.InputMouseDown(x, y, button, flags, button == kSecondaryButton);
  });
  // Dropping capture sends the coming release to no window.
  if (popup_) capture_.reset();  // the press opened a menu, which takes the pointer
}

void SimHost::Release(int button) {
  const unsigned bit = ButtonBit(button);
  // Releasing a button that is not held is ignored.
  if (!(held_ & bit)) return;
  held_ &= ~bit;
  if (capture_ && OnScreen(capture_)) {
    const int flags = ModifierFlags();
    ToWindow(capture_, [&](Window& w, int x, int y) { w.InputMouseUp(x, y, button, flags); });
  }
  // Capture ends only when every button is up. After pressing 1, pressing 2 and releasing 2,
  // window input still goes to the same window.
  if (held_ == 0) {
    capture_.reset();
    if (!popup_) Track(false);
  }
}

void SimHost::Click(int screenX, int screenY, int button) {
  // The pointer jumps in a single step.
  MoveTo(screenX, screenY);
  Press(button);
  Release(button);
}

void SimHost::ClickWindow(const std::string& className, int x, int y, int button) {
  MoveToWindow(className, x, y);
  Press(button);
  Release(button);
}

void SimHost::Drag(int toX, int toY, int steps, int button) {
  // The press happens at the current pointer, so move there first.
  Press(button);
  MoveTo(toX, toY, steps);
  Release(button);
}

void SimHost::PressKey(const std::string& className, Key key) {
  const int flags = ModifierFlags();
  // The key goes to the named window wherever the pointer is, and is dropped while a message box
  // is up.
  ToWindow(Require(className), [&](Window& w, int, int) { w.InputKeyDown(key, flags); });
}

// ---------------------------------------------------------------- contextual menus

void SimHost::PopupMenu(Window& owner, const MenuItem& base, int screenX, int screenY,
                        std::function<void(int)> chosen) {
  SimPopup popup{owner.ClassName(), {}, screenX, screenY, std::move(chosen)};
  for (int i = 0; i < base.Count(); ++i) {
    auto item = base.Item(i);
    // A null item becomes an empty text, so the indices stay aligned with base and the index
    // passed to chosen matches the menu. Opening a menu replaces any open one without a
    // "popup.dismiss".
    popup.items.push_back(item ? item->Text : std::string());
  }
  Note("popup", popup.className, 0, static_cast<int>(popup.items.size()));
  popup_ = std::move(popup);
}

bool SimHost::ChoosePopupItem(const std::string& text) {
  if (!popup_) return false;
  const auto& items = popup_->items;
  // The first match wins, and the index counts separators.
  const auto it = std::find(items.begin(), items.end(), text);
  if (it == items.end()) return false;
  const int index = static_cast<int>(it - items.begin());
  // The callback is moved out before the reset destroys it. The menu is closed and logged before
  // the handler runs, so the handler may open another menu.
  auto chosen = std::move(popup_->chosen);
  popup_.reset();
  Note("popup.choose", text, 0, index);
  if (chosen) Deliver([&] { chosen(index); });
  // With no button held, hover is worked out again at once, as the menu no longer takes the
  // pointer.
  if (held_ == 0) Track(false);
  return true;
}

bool SimHost::DismissPopup() {
  if (!popup_) return false;
  Note("popup.dismiss", popup_->className);
  popup_.reset();
  if (held_ == 0) Track(false);
  return true;
}

}  // namespace qb
