// The scripts the program builds, done the X11 way: keystrokes through XTest,
// "reveal" through the desktop's file manager, "activate" of a named program.
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "platform/host/desktop/DesktopHostImpl.h"
#include "platform/host/desktop/rules/HostRules.h"

#ifdef QB_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif

namespace qb {

namespace {

// Mac virtual key codes the program sends, as X keysym names.
const char* KeysymOfMacKeyCode(int code) {
  switch (code) {
    case 101:
      return "F9";
    case 109:
      return "F10";
    case 103:
      return "F11";
    case 20:
      return "3";
    case 21:
      return "4";
    default:
      return nullptr;
  }
}

// The path's bytes go into the URI as they are: a name need not be UTF-8.
void OpenContainingFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(rules::FileUri(folder))));
}

}  // namespace

// The keys go where the user's focus is, or was before one of the program's
// windows took it.
x11::Session::KeyTarget DesktopHost::ScriptKeyTarget() {
  using Focus = x11::Session::Focus;
  auto describe = [this](const Focus& f) {
    rules::KeyFocus k;
    k.kind = f.kind == Focus::Kind::Window        ? rules::KeyFocus::Kind::Window
             : f.kind == Focus::Kind::FollowsPointer ? rules::KeyFocus::Kind::FollowsPointer
                                                  : rules::KeyFocus::Kind::Nowhere;
    k.own = f.kind == Focus::Kind::Window && IsOwnWindow(f.window);
    k.usable = f.kind == Focus::Kind::Window && x_.Viewable(f.window);
    return k;
  };
  const Focus now = x_.KeyboardFocus();
  const bool overOwn = now.kind == Focus::Kind::FollowsPointer && IsOwnWindow(x_.PointerTopLevel());
  x11::Session::KeyTarget target;
  target.user = userFocus_;
  switch (rules::RouteKeys(describe(now), overOwn, describe(userFocus_))) {
    case rules::KeyRoute::AsItIs:
      // Set again with the keys: a focus change the window manager makes
      // meanwhile (a click's) must not take them.
      if (now.kind == Focus::Kind::Window) {
        target.how = x11::Session::KeyTarget::How::FocusUser;
        target.user = now;
      }
      break;
    case rules::KeyRoute::BackToUser:
      target.how = x11::Session::KeyTarget::How::FocusUser;
      break;
    case rules::KeyRoute::ToDesktop:
      target.how = x11::Session::KeyTarget::How::Desktop;
      target.pointerRootAfter = now.kind == Focus::Kind::FollowsPointer ||
                                userFocus_.kind == Focus::Kind::FollowsPointer;
      break;
  }
  return target;
}

void DesktopHost::RunScript(const std::string& /*source*/, const ScriptCommand& command) {
  // What the program hid before the script (a capture hides its windows) is
  // off the screen before the keys go out.
  SettleHides();
  SettleShows();
  switch (command.kind) {
    case ScriptCommand::Kind::KeyCode: {
      const char* keysym = KeysymOfMacKeyCode(command.keyCode);
      if (!keysym) return;
      x11::Modifiers mods;
      mods.super = command.command;
      mods.shift = command.shift;
      mods.alt = command.option;
      mods.control = command.control;
      x_.SendKey(keysym, mods, ScriptKeyTarget());
      heldAt_.ms = -1;  // the keys went up and down meanwhile
      return;
    }
    case ScriptCommand::Kind::Reveal:
      RevealInFileManager(command.path);
      return;
    case ScriptCommand::Kind::ActivateApp:
      ActivateNamedApp(command.appName);
      return;
  }
}

// The file manager's "show items" request; without one, the folder that holds
// the item opens.
bool DesktopHost::RevealableHere(const std::string& path) {
  // A path too long to open, or gone, is nothing the file manager could show.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  // A sandboxed program's executable names a file of its own mount namespace;
  // the file of that name here (if any) is another.
  bool sandboxed = false;
  for (const auto& e : TakeSnapshot()) {
    if (e.exe != path) continue;
    if (!e.sandboxed) return true;
    sandboxed = true;
  }
  return !sandboxed;
}

void DesktopHost::RevealInFileManager(const std::string& path) {
  std::string item = path;
  while (item.size() > 1 && item.ends_with('/')) item.pop_back();
  if (item.empty() || !RevealableHere(item)) return;
  const std::string encoded = rules::FileUri(item);
  const QString uri = QString::fromLatin1(encoded.data(), static_cast<qsizetype>(encoded.size()));
  const QString service = QStringLiteral("org.freedesktop.FileManager1");
  const QString object = QStringLiteral("/org/freedesktop/FileManager1");

#ifdef QB_HAVE_QTDBUS
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, object, service, QStringLiteral("ShowItems"));
    call << QStringList{uri} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), &anchor_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &anchor_, [watcher, item] {
      if (watcher->isError()) OpenContainingFolder(item);
      watcher->deleteLater();
    });
    return;
  }
#endif
  const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
  if (gdbus.isEmpty() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    OpenContainingFolder(item);
    return;
  }
  auto* proc = new QProcess(&anchor_);
  QObject::connect(proc, &QProcess::finished, &anchor_,
                   [proc, item](int code, QProcess::ExitStatus status) {
                     if (status != QProcess::NormalExit || code != 0) OpenContainingFolder(item);
                     proc->deleteLater();
                   });
  QObject::connect(proc, &QProcess::errorOccurred, &anchor_,
                   [proc, item](QProcess::ProcessError e) {
                     if (e != QProcess::FailedToStart) return;
                     OpenContainingFolder(item);
                     proc->deleteLater();
                   });
  QString quoted = uri;
  quoted.replace(u'\'', QStringLiteral("\\'"));
  proc->start(gdbus, {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                      service, QStringLiteral("--object-path"), object, QStringLiteral("--method"),
                      service + QStringLiteral(".ShowItems"),
                      QStringLiteral("['") + quoted + QStringLiteral("']"), QStringLiteral("")});
}

// A running program of that name comes forward; else one found on PATH
// starts; else nothing happens.
void DesktopHost::ActivateNamedApp(const std::string& name) {
  const QString wanted = QString::fromStdString(name).toLower();
  if (wanted.isEmpty()) return;
  for (const auto& e : TakeSnapshot()) {
    if (e.pid == getpid()) continue;
    bool match = QFileInfo(QString::fromStdString(e.exe)).fileName().toLower() == wanted;
    for (x11::WindowId w : e.windows) {
      match = match || QString::fromStdString(x_.WindowClass(w)).toLower() == wanted;
    }
    if (!match) continue;
    for (x11::WindowId w : e.windows) x_.Activate(w);
    return;
  }
  for (const QString& candidate : {QString::fromStdString(name), wanted}) {
    const QString exe = QStandardPaths::findExecutable(candidate);
    if (!exe.isEmpty()) {
      QProcess::startDetached(exe, {});
      return;
    }
  }
}

}  // namespace qb
