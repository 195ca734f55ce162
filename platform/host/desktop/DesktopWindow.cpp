#include "platform/host/desktop/DesktopWindow.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QPainter>
#include <QShowEvent>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/framework/Window.h"
#include "platform/host/desktop/DesktopHostImpl.h"

namespace qb {

namespace {

// Without a compositor the translucent windows stand over this grey, a
// neutral desktop: their colours are as they would be over one.
constexpr QRgb kBackdrop = qRgb(128, 128, 128);

// Where a surface shows at all: its pixels with alpha above 0.
QRegion ShownRegion(const QImage& surface) {
  const QImage argb = surface.format() == QImage::Format_ARGB32 ||
                              surface.format() == QImage::Format_ARGB32_Premultiplied
                          ? surface
                          : surface.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage bits(argb.size(), QImage::Format_MonoLSB);
  bits.setColorCount(2);
  bits.setColor(0, qRgb(255, 255, 255));
  bits.setColor(1, qRgb(0, 0, 0));
  bits.fill(0);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    uchar* out = bits.scanLine(y);
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(row[x])) out[x >> 3] |= static_cast<uchar>(1u << (x & 7));
  }
  return QRegion(QBitmap::fromImage(bits));
}

// The palette's kind of window, floating over every application.
constexpr int kFloatingFrame = static_cast<int>(WindowFrame::GlobalFloating);

// The transient pop-ups: the palette, its strip and the name tip. Like X11
// switchers and menus they bypass the window manager (override-redirect): it
// neither places them nor takes their clicks (Alt + button 1 moves managed
// windows), and a click on them moves no focus. The program places and
// stacks them itself.
bool IsPopUp(const HostWindowSpec& spec) {
  return spec.frame == kFloatingFrame &&
         (spec.className == "ProcessWin" || spec.className == "OptionFunctionWin" ||
          spec.className == "ToolTipWin");
}

Qt::WindowFlags FlagsFor(const HostWindowSpec& spec) {
  if (IsPopUp(spec)) {
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
           Qt::X11BypassWindowManagerHint;
  }
  if (spec.frame == kFloatingFrame) {
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  }
  Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
  if (spec.closeButton) f |= Qt::WindowCloseButtonHint;
  return f;
}

int CarbonFlags(Qt::KeyboardModifiers m) {
  int flags = 0;
  if (m & Qt::MetaModifier) flags |= cmdKey;  // Super
  if (m & Qt::ShiftModifier) flags |= shiftKey;
  if (m & Qt::AltModifier) flags |= optionKey;
  if (m & Qt::ControlModifier) flags |= controlKey;
  return flags;
}

int ButtonOf(Qt::MouseButton b) {
  if (b == Qt::LeftButton) return kPrimaryButton;
  if (b == Qt::RightButton) return kSecondaryButton;
  return 0;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(reply);
  return atom;
}

// A floating window has no taskbar or pager entry. The state is set on the
// withdrawn window just before it maps: Qt adds its own states to it, and the
// window manager drops it again on every unmap.
void MarkOutOfTaskbar(QWidget* w) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  static const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  static const xcb_atom_t skip[2] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                     Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  if (state == XCB_ATOM_NONE || skip[0] == XCB_ATOM_NONE || skip[1] == XCB_ATOM_NONE) return;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(w->winId()), state,
                      XCB_ATOM_ATOM, 32, 2, skip);
}

// What the window manager may offer the user on the window: the Motif hints'
// functions and decorations. Qt gives a frameless window every function, so a
// fixed window could still be maximized from the keyboard or a pager.
void SetMotifHints(QWidget* w, const DesktopWindowWidget::UserActions& a) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  static const xcb_atom_t motif = Atom(c, "_MOTIF_WM_HINTS");
  if (motif == XCB_ATOM_NONE) return;
  enum : uint32_t { kFunctions = 1, kDecorations = 2 };
  enum : uint32_t { kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32 };
  enum : uint32_t { kBorder = 2, kResizeHandle = 4, kTitle = 8, kMenu = 16 };
  enum : uint32_t { kMinimizeButton = 32, kMaximizeButton = 64 };
  const bool maximize = a.resizeable && a.maximize;
  uint32_t functions = kMove;
  if (a.resizeable) functions |= kResize;
  if (maximize) functions |= kMaximize;
  if (a.minimize) functions |= kMinimize;
  if (a.close) functions |= kClose;
  uint32_t decorations = 0;
  if (!a.frameless) {
    decorations = kBorder | kTitle | kMenu;
    if (a.resizeable) decorations |= kResizeHandle;
    if (maximize) decorations |= kMaximizeButton;
    if (a.minimize) decorations |= kMinimizeButton;
  }
  const uint32_t hints[5] = {kFunctions | kDecorations, functions, decorations, 0, 0};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(w->winId()), motif,
                      motif, 32, 5, hints);
}

}  // namespace

DesktopWindowWidget::DesktopWindowWidget(DesktopHost& host, Window* owner,
                                         const HostWindowSpec& spec)
    : QWidget(nullptr, FlagsFor(spec)), host_(host), owner_(owner) {
  floating_ = spec.frame == kFloatingFrame;
  popUp_ = IsPopUp(spec);
  actions_ = {spec.resizeable, spec.maximizeButton, spec.minimizeButton, spec.closeButton,
              floating_};
  if (spec.resizeable) {
    setMinimumSize(spec.minWidth, spec.minHeight);
    setMaximumSize(spec.maxWidth, spec.maxHeight);
  }
  setObjectName(QString::fromStdString(spec.className));
  // WM_WINDOW_ROLE names the kind of window (the palette's title is empty),
  // for session managers and for scripts that drive the program.
  setWindowRole(objectName());
  setWindowTitle(QString::fromStdString(spec.title));
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  if (floating_) {
    // Decided before the native window exists: its visual must carry alpha.
    MakeTranslucent();
    // It comes up without taking the focus from the application in front.
    setAttribute(Qt::WA_ShowWithoutActivating);
  } else {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  Place(spec.left, spec.top, spec.width, spec.height);
  if (owner_) host_.Register(this);
}

DesktopWindowWidget::~DesktopWindowWidget() { host_.Unregister(this); }

void DesktopWindowWidget::Reuse(Window& owner, const HostWindowSpec& spec) {
  owner_ = &owner;
  const QString title = QString::fromStdString(spec.title);
  if (windowTitle() != title) setWindowTitle(title);
  Place(spec.left, spec.top, spec.width, spec.height);
  host_.Register(this);
}

void DesktopWindowWidget::ShowOnScreen(bool takeFocus, bool now, uint32_t userTime) {
  if (!HasArea()) return;
  // A pop-up goes on the screen as the event that showed it ends, with what
  // else it showed: the newest first, so a palette is not kept waiting by
  // the strip its opening shows.
  if (popUp_ && !now && !isVisible() && host_.Delivering()) {
    host_.ShowAfterEvent(this, takeFocus);
    return;
  }
  const bool wasVisible = isVisible();
  // Set on the withdrawn window, before the window manager takes it.
  if (!popUp_ && !wasVisible) {
    if (floating_) {
      MarkOutOfTaskbar(this);
      // A floating window comes up without the keyboard unless it is to take it
      // (Qt then gives it no user time, which window managers read as "leave
      // the focus where it is").
      setAttribute(Qt::WA_ShowWithoutActivating, !takeFocus);
      if (QWindow* handle = windowHandle())
        handle->setProperty("_q_showWithoutActivating", QVariant(!takeFocus));
    }
    SetMotifHints(this, actions_);
  }
  show();
  if (!wasVisible) host_.NoteMapped(this);
  raise();
  if (!takeFocus) return;
  if (popUp_) host_.FocusPopUp(this);
  else if (userTime) host_.ActivateForUser(this, userTime);
  else activateWindow();
}

void DesktopWindowWidget::Place(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  requested_.push_back(QPoint(left, top));
  if (requested_.size() > 32) requested_.pop_front();
  // A window the user may not resize tells the window manager its size as
  // both its least and its largest (the pop-ups bypass the window manager).
  if (!popUp_ && !actions_.resizeable) setFixedSize(width, height);
  setGeometry(left, top, width, height);
  // A shown window that was empty until now appears once it has an area.
  if (wantVisible_ && !isVisible() && HasArea() && !host_.AppHidden()) ShowOnScreen(false);
}

void DesktopWindowWidget::SetSurface(const QImage& surface) {
  surface_ = surface;
  UpdateShape();
  update();
}

void DesktopWindowWidget::BackdropChanged() {
  if (!translucent_) return;
  UpdateShape();
  update();
}

void DesktopWindowWidget::UpdateShape() {
  if (translucent_ && !surface_.isNull() && !host_.Compositing()) {
    QRegion shown = ShownRegion(surface_);
    if (shaped_ && shown == shape_) return;
    shape_ = std::move(shown);
    shaped_ = true;
    setMask(shape_);
  } else if (shaped_) {
    shaped_ = false;
    shape_ = QRegion();
    clearMask();
  }
}

void DesktopWindowWidget::MakeTranslucent() {
  if (translucent_) return;
  // An existing native window keeps its visual; Open comes before the first
  // show, so in practice the attribute is always in time.
  if (testAttribute(Qt::WA_WState_Created)) return;
  translucent_ = true;
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAttribute(Qt::WA_TranslucentBackground);
}

void DesktopWindowWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (translucent_ && !host_.Compositing()) {
    // No compositor blends the window with what is under it: the X server
    // would show its colours over black.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), QColor(kBackdrop));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  } else if (translucent_) {
    // The surface's alpha is the window's: replace, don't blend.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
  } else {
    p.fillRect(rect(), Qt::white);
  }
  if (!surface_.isNull()) p.drawImage(0, 0, surface_);
}

template <class F>
void DesktopWindowWidget::ToOwner(F input) {
  QPointer<DesktopWindowWidget> self(this);
  host_.Deliver([self, input] {
    if (self && self->owner_) input(*self->owner_);
  });
}

void DesktopWindowWidget::mousePressEvent(QMouseEvent* e) {
  const int button = ButtonOf(e->button());
  if (!button) return;
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  const int mods = CarbonFlags(e->modifiers());
  ToOwner([=](Window& w) { w.InputMouseDown(x, y, button, mods, button == kSecondaryButton); });
}

void DesktopWindowWidget::mouseReleaseEvent(QMouseEvent* e) {
  const int button = ButtonOf(e->button());
  if (!button) return;
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  const int mods = CarbonFlags(e->modifiers());
  ToOwner([=](Window& w) { w.InputMouseUp(x, y, button, mods); });
}

void DesktopWindowWidget::mouseMoveEvent(QMouseEvent* e) {
  const int x = static_cast<int>(e->position().x()), y = static_cast<int>(e->position().y());
  ToOwner([=](Window& w) { w.InputMouseMove(x, y); });
}

void DesktopWindowWidget::leaveEvent(QEvent*) {
  // A popup menu opening takes the pointer without the pointer leaving: the
  // window keeps its hover, which the menu's choice acts on. Whether the
  // pointer did leave is settled when the menu is gone (PointerCheck).
  if (QApplication::activePopupWidget()) return;
  ToOwner([](Window& w) { w.InputMouseLeave(); });
}

void DesktopWindowWidget::PointerCheck() {
  if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
    ToOwner([](Window& w) { w.InputMouseLeave(); });
  }
}

void DesktopWindowWidget::closeEvent(QCloseEvent* e) {
  if (!e->spontaneous()) {
    e->accept();
    return;
  }
  // The window manager's close: the framework decides and closes it itself.
  e->ignore();
  ToOwner([](Window& w) { w.InputCloseRequest(); });
}

void DesktopWindowWidget::moveEvent(QMoveEvent* e) {
  // Only the window system's reports count; Qt's own echo of a move we made is
  // not news.
  if (!e->spontaneous() || !isVisible()) return;
  const QPoint at = geometry().topLeft();
  auto it = std::find(requested_.begin(), requested_.end(), at);
  if (it != requested_.end()) {
    requested_.erase(requested_.begin(), it + 1);
    return;
  }
  requested_.clear();
  ToOwner([at](Window& w) { w.InputMovedTo(at.x(), at.y()); });
}

void DesktopWindowWidget::keyPressEvent(QKeyEvent* e) {
  if (host_.HandleShortcut(e)) {
    e->accept();
    return;
  }
  Key key;
  switch (e->key()) {
    case Qt::Key_Return: key = Key::Return; break;
    case Qt::Key_Enter: key = Key::Enter; break;
    case Qt::Key_Escape: key = Key::Escape; break;
    default: QWidget::keyPressEvent(e); return;
  }
  e->accept();
  // A held key presses its button once.
  if (e->isAutoRepeat()) return;
  const int mods = CarbonFlags(e->modifiers());
  ToOwner([=](Window& w) { w.InputKeyDown(key, mods); });
}

// With no window manager the program keeps its windows' ICCCM state itself,
// as one would: Normal while shown, Withdrawn once hidden (Qt withdraws a
// window it hides), so that none is left claiming a state it is not in.
void DesktopWindowWidget::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!popUp_ && !e->spontaneous()) {
    host_.X().SetStateUnmanaged(winId(), x11::Session::WmState::Normal);
  }
}

void DesktopWindowWidget::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (!popUp_ && !e->spontaneous()) {
    host_.X().SetStateUnmanaged(winId(), x11::Session::WmState::Withdrawn);
  }
}

// -------------------------------------------------------------------------

DesktopWindow::DesktopWindow(DesktopHost& host, Window& owner, const HostWindowSpec& spec)
    : host_(host) {
  // The pop-ups come and go with every palette: a new one takes a native
  // window made ahead, once the last of its kind had gone.
  if (IsPopUp(spec)) widget_ = host.TakeSparePopUp(spec.className);
  if (widget_) widget_->Reuse(owner, spec);
  else widget_ = new DesktopWindowWidget(host, &owner, spec);
  spec_ = spec;
}

DesktopWindow::~DesktopWindow() {
  if (!widget_) return;
  // We may be inside one of the widget's own event handlers: let the event
  // finish before the widget goes.
  widget_->DetachOwner();
  widget_->SetWantVisible(false);
  // The window manager may pass the keyboard on as the window goes (xfwm4
  // does, even when it had gone to the palette), at once.
  if (!widget_->PopUp() && widget_->testAttribute(Qt::WA_WState_Created))
    host_.NoteDeparture(widget_->winId(), 250);
  if (host_.Delivering()) {
    // Off the screen once what the event showed is on it, so that the
    // keyboard passes to one of those.
    host_.HideAfterEvent(widget_);
  } else {
    host_.WindowLeaving(widget_);
    widget_->hide();
  }
  widget_->deleteLater();
  if (widget_->PopUp()) host_.MakeSparePopUp(spec_);
}

void DesktopWindow::SetGeometry(int left, int top, int width, int height) {
  if (widget_) widget_->Place(left, top, width, height);
}

void DesktopWindow::SetVisible(bool visible) {
  if (!widget_) return;
  widget_->SetWantVisible(visible);
  if (!visible) {
    // Off the screen once the event is over: a window hidden and shown again
    // within one event (the palette after a quit) is never unmapped, so it
    // keeps the keyboard focus and the window manager hands it to no one.
    host_.HideAfterEvent(widget_);
    return;
  }
  // Showing any window brings a hidden program back.
  if (host_.AppHidden()) host_.ShowOwnWindows();
  const bool requested = widget_->HasArea() && host_.TakeFocusRequest();
  // A window the user opens (a key, a click, a menu choice) takes the keyboard.
  const uint32_t userTime = widget_->PopUp() || !widget_->HasArea() ? 0 : host_.AnsweringInput();
  if (!widget_->isVisible()) host_.Fronted(widget_);
  widget_->ShowOnScreen(requested || userTime || !widget_->Floating(), false, userTime);
}

void DesktopWindow::BringToFront() {
  if (!widget_) return;
  // A shown window the program hid along with itself (its Deactivate hides
  // it): bringing it forward shows the program again, as showing one does.
  if (widget_->WantVisible() && host_.AppHidden()) host_.ShowOwnWindows();
  if (!widget_->isVisible()) return;
  host_.Fronted(widget_);
  widget_->raise();
  const uint32_t userTime = widget_->PopUp() ? 0 : host_.AnsweringInput();
  if (host_.TakeFocusRequest()) widget_->activateWindow();
  else if (userTime) host_.ActivateForUser(widget_, userTime);
}

// The keyboard for the program's windows ------------------------------------

void DesktopHost::FocusPopUp(DesktopWindowWidget* w) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  // The window manager does not handle it: the program sets the focus, now
  // (a pop-up is mapped as soon as asked, on this same connection).
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(w->winId()),
                      XCB_CURRENT_TIME);
  xcb_flush(c);
}

void DesktopHost::ActivateForUser(QWidget* w, uint32_t time) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  const auto window = static_cast<xcb_window_t>(w->winId());
  static const xcb_atom_t userTime = Atom(c, "_NET_WM_USER_TIME");
  static const xcb_atom_t userTimeWindow = Atom(c, "_NET_WM_USER_TIME_WINDOW");
  // Where the window keeps its user time: a window of its own, when it names one.
  xcb_window_t holder = window;
  auto cookie = xcb_get_property(c, 0, window, userTimeWindow, XCB_ATOM_WINDOW, 0, 1);
  if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr)) {
    if (r->format == 32 && r->value_len == 1)
      holder = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
    free(r);
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, holder, userTime, XCB_ATOM_CARDINAL, 32, 1, &time);
  xcb_flush(c);
  if (x_.Viewable(window)) {
    activateOnMap_.erase(window);
    RequestActivation(window, time);
  } else {
    activateOnMap_[window] = time;
  }
}

void DesktopHost::OnMapped(uint32_t window) {
  auto it = activateOnMap_.find(window);
  if (it == activateOnMap_.end()) return;
  const uint32_t time = it->second;
  activateOnMap_.erase(it);
  RequestActivation(window, time);
}

void DesktopHost::RequestActivation(uint32_t window, uint32_t time) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  x11::WindowId active = 0;
  if (!x_.ActiveWindow(active)) {
    // No window manager to ask: the program gives the focus itself.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, time);
    xcb_flush(c);
    return;
  }
  static const xcb_atom_t activeWindow = Atom(c, "_NET_ACTIVE_WINDOW");
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = window;
  e.type = activeWindow;
  e.data.data32[0] = 1;  // from an application, in answer to the user's input
  e.data.data32[1] = time;
  // The requester's own window that is active now, if one is.
  QWindow* focus = QGuiApplication::focusWindow();
  e.data.data32[2] = focus && focus->handle() ? static_cast<uint32_t>(focus->winId()) : 0;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return;
  xcb_send_event(c, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  xcb_flush(c);
}

void DesktopWindow::SetTransparencyLevel(int level) {
  if (!widget_) return;
  widget_->setWindowOpacity(std::clamp(1.0 - level / 200.0, 0.0, 1.0));
}

void DesktopWindow::SetTranslucent() {
  if (widget_) widget_->MakeTranslucent();
}

void DesktopWindow::Present(const QImage& surface) {
  if (widget_) widget_->SetSurface(surface);
}

void DesktopWindow::SetTitle(const std::string& title) {
  if (widget_) widget_->setWindowTitle(QString::fromStdString(title));
}

}  // namespace qb
