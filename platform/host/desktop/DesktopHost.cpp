// The desktop host: the loop, time, signals, the program's activation and
// its own windows.
#include "platform/host/desktop/DesktopHost.h"

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QInputEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QSocketNotifier>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/framework/Application.h"
#include "platform/host/desktop/DesktopHostImpl.h"
#include "platform/host/desktop/DesktopWindow.h"
#include "platform/host/desktop/rules/HostRules.h"

namespace qb {

namespace {

// SIGTERM, SIGINT and SIGHUP end the loop through this pair, so finalization
// runs; each writes its number.
int gSignalFds[2] = {-1, -1};

void OnTerminationSignal(int sig) {
  const char byte = static_cast<char>(sig);
  [[maybe_unused]] ssize_t n = write(gSignalFds[0], &byte, 1);
}

// When the X server goes away Qt reports it and calls exit(); static
// destruction would then tear down objects that needed the display. The
// program ends at once instead, with one line, touching nothing of Qt's.
DesktopHost* gLiveHost = nullptr;
xcb_connection_t* gQtConnection = nullptr;
QtMessageHandler gQtMessages = nullptr;

[[noreturn]] void EndForLostDisplay() {
  static const char line[] = "Quillbar: the connection to the display was lost; quitting.\n";
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, line, sizeof line - 1);
  if (gLiveHost) gLiveHost->RemoveSoundFiles();
  std::fflush(nullptr);
  _exit(1);
}

void WatchQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (gQtConnection && xcb_connection_has_error(gQtConnection)) EndForLostDisplay();
  gQtMessages(type, context, message);
}

// Qt sends its requests to the X server when its own events wake it; what a
// timer tick changed (an opacity step, a move) would wait for the next input.
// Qt's connection is the one found at start-up: looking it up costs more than
// the flush, which runs after every delivery.
void FlushQtRequests() {
  if (gQtConnection) xcb_flush(gQtConnection);
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  // A second signal while the first is being handled takes the default road.
  sa.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // A program started with hangups ignored (nohup) keeps ignoring them.
  struct sigaction hup {};
  sigaction(SIGHUP, nullptr, &hup);
  if (hup.sa_handler != SIG_IGN) sigaction(SIGHUP, &sa, nullptr);
}

// The bundle's own picture, the program's icon wherever one is shown (window
// icons, the tray before the program sets its picture, its palette entry).
// Like every bundle picture its transparency is a separate mask: white hides,
// black shows.
QImage BundleIcon(const QString& resources) {
  QImage icon(resources + QStringLiteral("MainIcon.png"));
  if (icon.isNull()) return {};
  icon = icon.convertToFormat(QImage::Format_ARGB32);
  const QImage mask = QImage(resources + QStringLiteral("MainIconMask.png"))
                          .convertToFormat(QImage::Format_Grayscale8);
  if (mask.size() != icon.size()) return icon;
  for (int y = 0; y < icon.height(); ++y) {
    auto* px = reinterpret_cast<QRgb*>(icon.scanLine(y));
    const uchar* m = mask.constScanLine(y);
    for (int x = 0; x < icon.width(); ++x) {
      px[x] = qRgba(qRed(px[x]), qGreen(px[x]), qBlue(px[x]), 255 - m[x]);
    }
  }
  return icon;
}

// Tells the host about every window of the program that shows or that the
// pointer enters, before the window manager or Qt can give it the focus.
class UserFocusNoter : public QObject {
 public:
  explicit UserFocusNoter(DesktopHost& host, QObject* parent) : QObject(parent), host_(host) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        // On X11 an input event's time stamp is the X server's time.
        if (e->spontaneous())
          host_.NoteInput(static_cast<uint32_t>(static_cast<QInputEvent*>(e)->timestamp()));
        break;
      default:
        break;
    }
    if ((e->type() == QEvent::Show || e->type() == QEvent::Enter) && o->isWindowType()) {
      // A pop-up takes no focus as it shows: the focus is asked for once the
      // window is on its way to the screen.
      if (e->type() == QEvent::Show &&
          (static_cast<QWindow*>(o)->flags() & Qt::X11BypassWindowManagerHint))
        host_.NoteUserFocusSoon();
      else
        host_.NoteUserFocus();
    }
    return false;
  }

 private:
  DesktopHost& host_;
};

// A window Qt made for the program (its X id).
bool IsQtWindow(xcb_window_t w) {
  for (QWindow* q : QGuiApplication::allWindows()) {
    if (q->handle() && static_cast<xcb_window_t>(q->winId()) == w) return true;
  }
  return false;
}

// How long a later start waits for the running Quillbar to answer: a live
// event loop answers at once; one that has not within this is hung.
constexpr int kClaimAnswerMs = 3000;

bool IsQuillbarOfThisUser(int pid) {
  return rules::OwnerOf(pid) == static_cast<long>(getuid()) &&
         rules::BaseName(rules::ExecutableOf(pid)) == rules::BaseName(rules::ExecutableOf(getpid()));
}

std::string UnansweredClaimText(int ownerPid, bool takenOver) {
  if (takenOver) {
    return "Process " + std::to_string(ownerPid) +
           " held Quillbar's place on this display and did not answer; this Quillbar takes it over.";
  }
  const std::string who = ownerPid > 0 ? "The Quillbar already running (process " +
                                             std::to_string(ownerPid) + ")"
                                       : "The program that holds Quillbar's place on this display";
  return who + " does not answer; this start ends.";
}

}  // namespace

// The X events of Qt's own connection that the host reads as well: the focus
// coming to or leaving the program's windows, and their maps.
class XEventWatch : public QAbstractNativeEventFilter {
 public:
  explicit XEventWatch(DesktopHost& host) : host_(host) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    switch (e->response_type & 0x7f) {
      case XCB_FOCUS_IN:
      case XCB_FOCUS_OUT: {
        const auto* f = reinterpret_cast<const xcb_focus_in_event_t*>(e);
        host_.OnFocusEvent(f->event, (e->response_type & 0x7f) == XCB_FOCUS_IN, f->mode,
                           f->detail);
        break;
      }
      case XCB_MAP_NOTIFY:
        host_.OnMapped(reinterpret_cast<const xcb_map_notify_event_t*>(e)->window);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  DesktopHost& host_;
};

// Watches the stacking of the root's children on a connection of its own (so
// Qt sees none of these events, nor what others send to the root) and tells
// the host when a window that is not the program's moves in the stack or
// appears, and when a program (a pager, a task bar) asks the window manager
// to activate a window not the program's.
class StackWatch {
 public:
  StackWatch(std::function<void()> changed, std::function<void()> activationAsked)
      : changed_(std::move(changed)), activationAsked_(std::move(activationAsked)) {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    if (!screen) return;
    root_ = screen->root;
    static const char name[] = "_NET_ACTIVE_WINDOW";
    if (auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr)) {
      activeWindow_ = r->atom;
      free(r);
    }
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c_),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { Read(); });
  }
  ~StackWatch() {
    notifier_.reset();
    xcb_disconnect(c_);
  }
  StackWatch(const StackWatch&) = delete;
  StackWatch& operator=(const StackWatch&) = delete;

  // Reads what has arrived, now.
  void Read() {
    if (!notifier_) return;
    bool changed = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      const uint8_t kind = e->response_type & 0x7f;
      if (kind == XCB_CLIENT_MESSAGE) {
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
        if (m->type == activeWindow_ && activeWindow_ != XCB_ATOM_NONE && !IsQtWindow(m->window))
          activationAsked_();
      }
      // These share their first fields: the window told, then the one concerned.
      const auto* n = reinterpret_cast<const xcb_map_notify_event_t*>(e);
      if ((kind == XCB_CONFIGURE_NOTIFY || kind == XCB_MAP_NOTIFY ||
           kind == XCB_CIRCULATE_NOTIFY) &&
          n->event == root_ && !IsQtWindow(n->window)) {
        changed = true;
      }
      free(e);
    }
    // A broken connection: the display is gone, which Qt's connection reports.
    if (xcb_connection_has_error(c_)) notifier_->setEnabled(false);
    if (changed) changed_();
  }


 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t activeWindow_ = XCB_ATOM_NONE;
  std::function<void()> changed_;
  std::function<void()> activationAsked_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

void DesktopHostDeleter::operator()(Host* host) const { delete host; }

DesktopHostPtr MakeDesktopHost(int& argc, char** argv) {
  // One Quillbar per display and user: a later start has asked the running
  // one to come forward, as a launch of its bundle does, and ends here once
  // it has answered.
  auto x = std::make_unique<x11::Session>();
  const std::string selection = "_QUILLBAR_S_UID" + std::to_string(getuid());
  int ownerPid = 0;
  const auto claim = x->ClaimDisplay(selection, kClaimAnswerMs, ownerPid);
  if (claim == x11::Session::Claim::Elsewhere) std::exit(0);
  if (claim != x11::Session::Claim::Unanswered)
    return DesktopHostPtr(new DesktopHost(argc, argv, std::move(x)));

  // An owner that does not answer: a Quillbar of this user that hangs is left
  // to the user; anything else holding the name loses it.
  const bool takeOver = ownerPid > 0 && !IsQuillbarOfThisUser(ownerPid);
  const std::string said = UnansweredClaimText(ownerPid, takeOver);
  std::fprintf(stderr, "Quillbar: %s\n", said.c_str());
  if (takeOver) x->TakeOverDisplay(selection);
  DesktopHostPtr host(new DesktopHost(argc, argv, std::move(x)));
  host->MsgBox(said);
  if (!takeOver) {
    host.reset();
    std::exit(1);
  }
  return host;
}

DesktopHost::DesktopHost(int& argc, char** argv, std::unique_ptr<x11::Session> x)
    : app_(std::make_unique<QApplication>(argc, argv)),
      session_(std::move(x)),
      timing_(!qEnvironmentVariableIsEmpty("QUILLBAR_TIMING")) {
  clock_.start();
  gLiveHost = this;
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    gQtConnection = x11->connection();
  }
  gQtMessages = qInstallMessageHandler(WatchQtMessages);
  x11::Session::OnConnectionLost(EndForLostDisplay);
  QApplication::setApplicationName(QStringLiteral("Quillbar"));
  // Windows come and go (the splash, the palette); the program ends by Quit.
  QApplication::setQuitOnLastWindowClosed(false);

  const QImage icon =
      BundleIcon(QFileInfo(QString::fromStdString(ExecutablePath())).absolutePath() +
                 QStringLiteral("/../Resources/"));
  if (!icon.isNull()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));

  // A program that starts comes forward, as a launched application does.
  focusRequested_ = true;

  // Long enough for the window manager to hand the focus to another of the
  // program's windows, so closing one window does not deactivate the program.
  focusCheck_.setSingleShot(true);
  focusCheck_.setInterval(250);
  QObject::connect(&focusCheck_, &QTimer::timeout, &anchor_, [this] {
    activation_.AwaitEnded();
    ActivationChanged();
  });

  wake_.setSingleShot(true);
  wake_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&wake_, &QTimer::timeout, &anchor_, [this] { OnWake(); });

  // A window of ours that takes the focus comes to the front.
  QObject::connect(app_.get(), &QGuiApplication::focusWindowChanged, &anchor_,
                   [this](QWindow* w) {
                     for (auto* ours : windows_) {
                       if (w && ours->windowHandle() == w && !ours->PopUp()) Fronted(ours);
                     }
                   });

  app_->installEventFilter(new UserFocusNoter(*this, &anchor_));
  // Whether the program is active, the desktop says (rules::Activation).
  xEvents_ = std::make_unique<XEventWatch>(*this);
  app_->installNativeEventFilter(xEvents_.get());
  x_.WatchActiveWindow();
  ReadActiveWindow();

  if (x_.Ok()) {
    xNotifier_ = new QSocketNotifier(x_.ConnectionFd(), QSocketNotifier::Read, &anchor_);
    QObject::connect(xNotifier_, &QSocketNotifier::activated, &anchor_,
                     [this] { HandleXEvents(); });
    // Events read while the host waited for a reply leave nothing on the socket.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &anchor_, [this] {
                       if (x_.EventsQueued()) HandleXEvents();
                     });
  }

  stackWatch_ = std::make_unique<StackWatch>([this] { KeepPopUpsOnTop(); },
                                             [this] { activationAskedAt_ = NowMs(); });

  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalFds) == 0) {
    signalNotifier_ = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, &anchor_);
    QObject::connect(signalNotifier_, &QSocketNotifier::activated, &anchor_,
                     [this] { OnSignal(); });
    InstallSignalHandlers();
  }
}

DesktopHost::~DesktopHost() {
  wake_.stop();
  app_->removeNativeEventFilter(xEvents_.get());
  stackWatch_.reset();
  // Whatever the framework still holds must not outlive the application.
  for (auto& o : owned_) delete o.data();
  owned_.clear();
  while (!windows_.empty()) delete windows_.back();  // unregisters itself
  for (auto& w : sparePopUps_) delete w.data();
  sparePopUps_.clear();
  delete signalNotifier_;
  signalNotifier_ = nullptr;
  delete xNotifier_;
  xNotifier_ = nullptr;
  if (gSignalFds[0] >= 0) {
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    if (signal(SIGHUP, SIG_DFL) == SIG_IGN) signal(SIGHUP, SIG_IGN);
    close(gSignalFds[0]);
    close(gSignalFds[1]);
    gSignalFds[0] = gSignalFds[1] = -1;
  }
  RemoveSoundFiles();
  qInstallMessageHandler(gQtMessages);
  gQtConnection = nullptr;
  gLiveHost = nullptr;
}

// A window going (a palette closing) frees its pictures, but the allocator
// keeps the freed pages, and more of them the more programs the palette
// showed: once the event is over, they go back to the system when they are
// many. A few are kept: the next palette would take them back from the
// system page by page, which costs more than they weigh.
void DesktopHost::ReleaseFreedMemorySoon() {
  AfterEventOnce(trimQueued_, [] {
    constexpr size_t kKeptFreeBytes = size_t{4} << 20;
    if (mallinfo2().fordblks > kKeptFreeBytes) malloc_trim(0);
  });
}

void DesktopHost::RemoveSoundFiles() {
  for (auto& [hash, file] : soundFiles_) unlink(file.c_str());
  soundFiles_.clear();
}

// Time and the loop ---------------------------------------------------------

int64_t DesktopHost::NowMs() { return clock_.elapsed(); }

void DesktopHost::WakeAt(int64_t dueMs) {
  if (dueMs < 0) {
    wake_.stop();
    return;
  }
  // Asked again for the wake already set (twice in every tick): left as it is.
  if (wake_.isActive() && dueMs == wakeDue_) return;
  wakeDue_ = dueMs;
  const int64_t wait = std::clamp<int64_t>(dueMs - NowMs(), 0, std::numeric_limits<int>::max());
  wake_.start(static_cast<int>(wait));
}

void DesktopHost::OnWake() {
  if (tickPosted_) return;
  tickPosted_ = true;
  Post([this] {
    tickPosted_ = false;
    if (timing_) {
      tickStart_ = std::chrono::steady_clock::now();
      inTick_ = true;
    }
    // The framework makes each tick a dispatch of its own.
    Runtime::DeliverDueTimers(NowMs());
    WakeAt(Runtime::NextDue());
  });
}

void DesktopHost::NoteMapped(const DesktopWindowWidget* w) {
  if (!timing_ || !inTick_ || w->objectName() != QLatin1String("ProcessWin")) return;
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - tickStart_;
  std::fprintf(stderr, "quillbar-timing: poll-to-map %.3f ms\n", took.count());
}

void DesktopHost::RunLoop() {
  looping_ = true;
  if (!queue_.empty() || !pendingHides_.empty()) SchedulePump();
  app_->exec();
  looping_ = false;
}

void DesktopHost::QuitLoop() {
  // exit(), not quit(): quit() would first ask every window to close.
  QCoreApplication::exit(0);
}

// Nothing to do between passes: events are delivered one at a time, so a long
// loop must not run others inside itself.
void DesktopHost::BackgroundTask() {}

void DesktopHost::OnSignal() {
  char buf[16];
  const ssize_t n = read(gSignalFds[1], buf, sizeof buf);
  bool hangup = false;
  for (ssize_t i = 0; i < n; ++i) hangup = hangup || buf[i] == SIGHUP;
  if (hangup) {
    // The session is closing: an ending the user did not ask for.
    std::fputs("Quillbar: the session is closing (hangup); quitting.\n", stderr);
    Runtime::SetExitStatus(1);
  }
  Post([this] {
    Runtime::Dispatch([] { Runtime::Quit(); });
    QuitLoop();
  });
  // A message box up holds the queue: it goes, so the program can end.
  CloseBoxes();
}

// Deliveries ----------------------------------------------------------------

void DesktopHost::Deliver(std::function<void()> event) {
  Post([event = std::move(event)] { Runtime::Dispatch(event); });
}

void DesktopHost::Post(std::function<void()> work) {
  queue_.push_back(std::move(work));
  Pump();
}

void DesktopHost::Pump() {
  // While a delivery is under way (Qt sends some events synchronously, for
  // example on hide; a message box runs a loop of its own) the pump that runs
  // it takes what arrives once the delivery has ended.
  if (depth_ > 0) return;
  // Before the loop runs, wait for it.
  if (!looping_) {
    SchedulePump();
    return;
  }
  while (!queue_.empty()) {
    auto work = std::move(queue_.front());
    queue_.pop_front();
    ++works_;
    ++depth_;
    try {
      work();
    } catch (const std::exception& e) {
      Runtime::ReportUnhandled(e);
    }
    --depth_;
    // Shown first: a window going hands the keyboard to one the event showed.
    SettleShows();
    SettleHides();
    inTick_ = false;  // what the tick showed is on its way
  }
  SettleShows();
  SettleHides();
  FlushQtRequests();
}

void DesktopHost::AfterEventOnce(bool& queued, std::function<void()> work) {
  if (queued) return;
  queued = true;
  QMetaObject::invokeMethod(
      &anchor_,
      [&queued, work = std::move(work)] {
        queued = false;
        work();
      },
      Qt::QueuedConnection);
}

void DesktopHost::SchedulePump() {
  if (!looping_) return;  // RunLoop schedules what waits for it
  AfterEventOnce(pumpScheduled_, [this] { Pump(); });
}

// Activation ----------------------------------------------------------------

void DesktopHost::CheckFocusSoon() {
  if (!activeReported_) return;
  activation_.AwaitKeyboard();
  focusCheck_.start();
}

void DesktopHost::ActivationChanged() {
  // Once the events that came together are all read.
  AfterEventOnce(activationQueued_, [this] { ReportActive(activation_.Active()); });
}

void DesktopHost::ReadActiveWindow() {
  x11::WindowId w = 0;
  const bool names = x_.ActiveWindow(w);
  wmNamesActive_ = names;
  activation_.WindowManager(names);
  if (names && w != lastActive_) {
    lastActive_ = w;
    using Owner = rules::Activation::Owner;
    const Owner owner = w == 0 ? Owner::Nobody : IsOwnWindow(w) ? Owner::Own : Owner::Other;
    activation_.ActiveWindow(owner, owner == Owner::Other && DepartureExplains(1));
  }
  if (!names) lastActive_ = ~x11::WindowId{0};
  ActivationChanged();
}

DesktopWindowWidget* DesktopHost::WidgetOf(uint32_t window) {
  for (auto* w : windows_) {
    if (w->testAttribute(Qt::WA_WState_Created) && static_cast<uint32_t>(w->winId()) == window)
      return w;
  }
  return nullptr;
}

void DesktopHost::OnFocusEvent(uint32_t window, bool in, int mode, int detail) {
  // Only the program's windows get focus events on Qt's connection; one
  // already gone (a closed pop-up) counts as one the window manager handles.
  // The active window's changes the server sent before this focus change
  // come first, though they arrive on the host's own connection; and a
  // window manager may have gone meanwhile.
  x_.Sync();
  HandleXEvents();
  ReadActiveWindow();
  using A = rules::Activation;
  DesktopWindowWidget* w = WidgetOf(window);
  const bool popUp = w && w->PopUp();
  const auto m = static_cast<A::Mode>(mode & 3);
  const auto d = static_cast<A::Detail>(detail & 7);
  if (in) {
    activation_.FocusIn(popUp, m, d);
  } else {
    // The window manager passing the keyboard on as a window goes (xfwm4
    // does, even from a window it does not handle): given back.
    const bool moved = m == A::Mode::Normal && d != A::Detail::Inferior && d != A::Detail::Pointer;
    // A pop-up that goes itself takes the keyboard with it: no other
    // window's going explains that.
    const bool byDeparture = moved && popUp && w->isVisible() && DepartureExplains(0);
    bool toWindowManager = false;
    if (moved && !byDeparture) {
      const x11::Session::Focus now = x_.KeyboardFocus();
      toWindowManager =
          now.kind == x11::Session::Focus::Kind::Window && x_.WindowManagersMenu(now.window);
    }
    activation_.FocusOut(popUp, m, d, byDeparture, toWindowManager);
    if (byDeparture && w->isVisible()) FocusPopUp(w);
  }
  ActivationChanged();
}

void DesktopHost::NoteDeparture(uint64_t window, int64_t momentMs) {
  constexpr size_t kKept = 16;
  if (departures_.size() >= kKept) departures_.erase(departures_.begin());
  departures_.push_back({window, NowMs(), NowMs() + momentMs});
}

bool DesktopHost::DepartureExplains(int kind) {
  const int64_t now = NowMs();
  std::erase_if(departures_, [&](const Departure& d) { return now > d.untilMs; });
  // Without a window manager nobody passes the keyboard on.
  if (departures_.empty() || !wmNamesActive_) return false;
  // A program that asked for another window since (a pager, a task bar) is
  // the user's doing; the request went out before the window manager acted.
  if (stackWatch_) stackWatch_->Read();
  for (Departure& d : departures_) {
    if (d.explained[kind] || activationAskedAt_ >= d.atMs || x_.Viewable(d.window)) continue;
    d.explained[kind] = true;
    return true;
  }
  return false;
}

void DesktopHost::NoteInput(uint32_t time) {
  inputTime_ = time;
  inputAtMs_ = NowMs();
}

uint32_t DesktopHost::AnsweringInput() {
  // What a key or click leads to comes at once, or after a menu has gone.
  constexpr int64_t kMomentMs = 1000;
  if (inputAtMs_ < 0 || NowMs() - inputAtMs_ > kMomentMs) return 0;
  return inputTime_;
}

void DesktopHost::WindowLeaving(DesktopWindowWidget* leaving) {
  // The X focus decides: Qt learns late which window is active.
  const x11::Session::Focus f = x_.KeyboardFocus();
  const bool hadKeyboard = f.kind == x11::Session::Focus::Kind::Window &&
                           WidgetOf(static_cast<uint32_t>(f.window)) == leaving;
  if (!hadKeyboard && !leaving->isActiveWindow()) return;
  // The front window of ours: the newest the window manager handles, else
  // the oldest pop-up (the palette before its strip).
  DesktopWindowWidget* front = nullptr;
  DesktopWindowWidget* popUp = nullptr;
  for (auto* w : windows_) {
    if (w == leaving || !w->isVisible()) continue;
    if (!w->PopUp()) front = w;
    else if (!popUp) popUp = w;
  }
  if (front) {
    front->activateWindow();
  } else if (popUp) {
    FocusPopUp(popUp);
  } else {
    focusRequested_ = true;
  }
  CheckFocusSoon();
}

void DesktopHost::HideAfterEvent(DesktopWindowWidget* w) {
  pendingHides_.emplace_back(w);
  // Hidden outside a delivery (before the loop runs): settled by the next pump.
  if (depth_ == 0) SchedulePump();
}

void DesktopHost::SettleHides() {
  auto pending = std::move(pendingHides_);
  pendingHides_.clear();
  for (const auto& w : pending) {
    if (!w || w->WantVisible() || !w->isVisible()) continue;
    WindowLeaving(w);
    w->hide();
  }
}

void DesktopHost::ShowAfterEvent(DesktopWindowWidget* w, bool takeFocus) {
  for (auto& [pending, focus] : pendingShows_) {
    if (pending == w) {
      focus = focus || takeFocus;
      return;
    }
  }
  pendingShows_.emplace_back(w, takeFocus);
}

void DesktopHost::SettleShows() {
  auto pending = std::move(pendingShows_);
  pendingShows_.clear();
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    const auto& [w, focus] = *it;
    if (w && w->WantVisible() && !appHidden_) w->ShowOnScreen(focus, true);
  }
}

void DesktopHost::StackUnder(uint32_t window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  // The child of the root that holds the window: its frame, or itself.
  xcb_window_t top = window;
  for (int level = 0; level < 16; ++level) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
    if (!tree) return;
    const bool onRoot = tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE;
    const xcb_window_t parent = tree->parent;
    free(tree);
    if (onRoot) break;
    top = parent;
  }
  // Oldest first: each goes right under the window, over the one before.
  for (auto* w : windows_) {
    if (!w->PopUp() || !w->isVisible()) continue;
    const uint32_t values[] = {top, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, static_cast<xcb_window_t>(w->winId()),
                         XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
  }
  xcb_flush(c);
}

void DesktopHost::Fronted(DesktopWindowWidget* w) {
  w->SetFrontedAt(++fronts_);
  if (w->PopUp()) popUpsAt_ = fronts_;
  KeepPopUpsOnTop();
}

void DesktopHost::KeepPopUpsOnTop() {
  // Once the window manager has finished its own restacking.
  AfterEventOnce(restackQueued_, [this] {
    // A message box up stays above them, as it waits for the user: they
    // go right under it (a managed window is not raised over them).
    if (!boxes_.empty() && boxes_.back()) {
      StackUnder(static_cast<uint32_t>(boxes_.back()->winId()));
      return;
    }
    // As among windows of one level: one of ours shown or focused after
    // the pop-ups (the preferences opened from the palette) stays above them.
    DesktopWindowWidget* newer = nullptr;
    for (auto* w : windows_) {
      if (!w->PopUp() && w->isVisible() && w->FrontedAt() > popUpsAt_ &&
          (!newer || w->FrontedAt() > newer->FrontedAt())) {
        newer = w;
      }
    }
    if (newer) {
      StackUnder(static_cast<uint32_t>(newer->winId()));
      return;
    }
    // Oldest first: the name tip ends above the palette it belongs to.
    for (auto* w : windows_) {
      if (w->PopUp() && w->isVisible()) w->raise();
    }
    FlushQtRequests();
  });
}

void DesktopHost::ReportActive(bool active) {
  if (!active) focusRequested_ = false;  // a later window must not take the focus
  if (active == activeReported_) return;
  activeReported_ = active;
  Deliver([active] { active ? Runtime::HostActivate() : Runtime::HostDeactivate(); });
}

bool DesktopHost::TakeFocusRequest() {
  const bool requested = focusRequested_;
  focusRequested_ = false;
  return requested;
}

void DesktopHost::ActivateOwnProgram() {
  ShowOwnWindows();
  DesktopWindowWidget* front = nullptr;
  for (auto* w : windows_) {
    if (w->isVisible()) front = w;
  }
  if (front) {
    front->raise();
    front->activateWindow();
  } else {
    focusRequested_ = true;  // the next window shown takes the focus
  }
  ReportActive(true);
  CheckFocusSoon();  // and if the program shows none, it is not active after all
}

void DesktopHost::NoteUserFocusSoon() {
  AfterEventOnce(focusNoteQueued_, [this] { NoteUserFocus(); });
}

void DesktopHost::NoteUserFocus() {
  const x11::Session::Focus f = x_.KeyboardFocus();
  if (f.kind == x11::Session::Focus::Kind::Window && IsOwnWindow(f.window)) return;
  userFocus_ = f;
}

bool DesktopHost::IsOwnWindow(x11::WindowId w) {
  if (w == 0) return false;
  return IsQtWindow(static_cast<xcb_window_t>(w)) || x_.WindowPid(w) == getpid();
}

void DesktopHost::HandleXEvents() {
  // Read from within Qt's event handling too (a focus event): the request to
  // come forward is delivered after it.
  x_.HandleEvents(
      [this] {
        QMetaObject::invokeMethod(
            &anchor_, [this] { Post([this] { ActivateOwnProgram(); }); }, Qt::QueuedConnection);
      },
      [this] {
        for (auto* w : windows_) w->BackdropChanged();
      },
      [this] { ReadActiveWindow(); });
}

// Own windows ---------------------------------------------------------------

std::unique_ptr<HostWindow> DesktopHost::CreateWindow(Window& owner, const HostWindowSpec& spec) {
  return std::make_unique<DesktopWindow>(*this, owner, spec);
}

void DesktopHost::Own(QObject* o) {
  owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [](const auto& p) { return !p; }),
               owned_.end());
  owned_.emplace_back(o);
}

void DesktopHost::Register(DesktopWindowWidget* w) { windows_.push_back(w); }

void DesktopHost::Unregister(DesktopWindowWidget* w) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
  ReleaseFreedMemorySoon();
}

void DesktopHost::MakeSparePopUp(const HostWindowSpec& spec) {
  QMetaObject::invokeMethod(
      &anchor_,
      [this, spec] {
        std::erase_if(sparePopUps_, [](const auto& s) { return !s; });
        const QString name = QString::fromStdString(spec.className);
        for (const auto& s : sparePopUps_)
          if (s->objectName() == name) return;
        auto* w = new DesktopWindowWidget(*this, nullptr, spec);
        w->winId();  // the native window, made now
        sparePopUps_.emplace_back(w);
      },
      Qt::QueuedConnection);
}

DesktopWindowWidget* DesktopHost::TakeSparePopUp(const std::string& className) {
  const QString name = QString::fromStdString(className);
  for (auto it = sparePopUps_.begin(); it != sparePopUps_.end(); ++it) {
    if (*it && (*it)->objectName() == name) {
      DesktopWindowWidget* w = *it;
      sparePopUps_.erase(it);
      return w;
    }
  }
  return nullptr;
}

void DesktopHost::ShowOwnWindows() {
  appHidden_ = false;
  for (auto* w : windows_) {
    if (w->WantVisible() && !w->isVisible()) w->ShowOnScreen(false);
  }
}

void DesktopHost::HideOwnWindows() {
  appHidden_ = true;
  for (auto* w : windows_) {
    if (w->isVisible()) w->hide();
  }
  CheckFocusSoon();
}

}  // namespace qb
