// System services: modifier state, cursor, clipboard, screen, sound, the
// local address, message boxes, URLs.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <QClipboard>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/host/desktop/DesktopHostImpl.h"
#include "platform/host/desktop/rules/LocalAddress.h"

namespace qb {

namespace {

// The interface the default route goes through, "" when there is none.
std::string DefaultRouteInterface() {
  std::ifstream route("/proc/net/route");
  std::string line;
  std::getline(route, line);  // the heading
  while (std::getline(route, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags;
    if (!(fields >> iface >> destination >> gateway >> flags)) continue;
    const unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    if (destination == "00000000" && (f & 0x1 /* RTF_UP */)) return iface;
  }
  return {};
}

}  // namespace

HostModifiers DesktopHost::HeldModifiers() {
  if (ReadThisDelivery(heldAt_, 1)) return held_;
  const x11::Modifiers m = x_.HeldModifiers();
  HostModifiers out;
  out.command = m.super;
  out.option = m.alt;
  out.control = m.control;
  out.shift = m.shift;
  held_ = out;
  NoteRead(heldAt_);
  return out;
}

void DesktopHost::SetCursor(bool finger) {
  if (finger == fingerCursor_) return;
  fingerCursor_ = finger;
  if (finger) {
    QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

std::string DesktopHost::ClipboardText() {
  return QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdString();
}

void DesktopHost::SetClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

HostRect DesktopHost::MainScreen() {
  const auto rect = [](const QRect& g) { return HostRect{g.x(), g.y(), g.width(), g.height()}; };
  // RandR decides which monitor it is: Qt keeps its last primary screen when
  // the monitors change and none is marked primary.
  if (!monitors_) monitors_ = std::make_unique<x11::MonitorWatch>();
  const std::optional<rules::Area> main = monitors_->Main();
  if (!main) {  // a server without RandR's monitors
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? rect(s->geometry()) : HostRect{};
  }
  // Where Qt scales a screen, it keeps its corner and scales its size.
  for (QScreen* s : QGuiApplication::screens()) {
    if (s->devicePixelRatio() != 1.0 && s->geometry().topLeft() == QPoint(main->x, main->y))
      return rect(s->geometry());
  }
  return {main->x, main->y, main->width, main->height};
}

void DesktopHost::PlaySound(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  QString player = QStandardPaths::findExecutable(QStringLiteral("aplay"));
  QStringList args{QStringLiteral("-q")};
  if (player.isEmpty()) {
    player = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    args.clear();
  }
  if (player.isEmpty()) return;  // no player: silence

  // One file per distinct sound, kept while the program runs: the player
  // reads it after we have moved on.
  const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<qsizetype>(bytes.size()));
  const size_t hash = qHash(data);
  auto it = soundFiles_.find(hash);
  if (it == soundFiles_.end() || !QFileInfo::exists(QFile::decodeName(it->second.c_str()))) {
    // A fresh name made exclusively: a link planted in the shared temporary
    // folder must not turn the write onto another file.
    QTemporaryFile f(QDir::temp().filePath(QStringLiteral("quillbar-XXXXXX.wav")));
    f.setAutoRemove(false);
    if (!f.open()) return;
    if (f.write(data) != data.size()) {
      f.remove();
      return;
    }
    it = soundFiles_.insert_or_assign(hash, QFile::encodeName(f.fileName()).toStdString()).first;
  }
  // Without an audio device the player complains on its output; the click
  // is then silent, and so is the program.
  QProcess process;
  process.setProgram(player);
  process.setArguments(args << QFile::decodeName(it->second.c_str()));
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.startDetached();
}

std::string DesktopHost::LocalAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "127.0.0.1";
  std::vector<rules::InterfaceAddress> addresses;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || !a->ifa_name) continue;
    rules::InterfaceAddress entry;
    entry.name = a->ifa_name;
    entry.up = (a->ifa_flags & IFF_UP) != 0;
    entry.running = (a->ifa_flags & IFF_RUNNING) != 0;
    entry.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
    if (a->ifa_addr->sa_family == AF_INET) {
      const auto& in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
      std::memcpy(entry.bytes.data(), &in, sizeof in);
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      entry.ipv6 = true;
      const auto& in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr;
      std::memcpy(entry.bytes.data(), &in6, sizeof in6);
    } else {
      continue;
    }
    addresses.push_back(entry);
  }
  freeifaddrs(list);
  return rules::ChooseLocalAddress(addresses, DefaultRouteInterface());
}

// Modal: the box blocks input to the program's other windows, and the call
// returns when the user has answered it. Its nested event loop only draws and
// takes the box's input; the program's own events and timer ticks wait in the
// host's queue until the handler that showed the box has ended.
void DesktopHost::MsgBox(const std::string& message) {
  // What the event showed before it asks is on the screen while it waits.
  SettleShows();
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quillbar"), QString::fromStdString(message),
                  QMessageBox::Ok);
  // The text can be selected and copied, say an error number for a report.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.setWindowModality(Qt::ApplicationModal);
  // Above the program's floating windows, which stay above everything else.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  QPointer<QMessageBox> up(&box);
  boxes_.push_back(up);
  // Above the pop-ups too, which bypass the window manager.
  box.show();
  // The user's choice (Kill Process) brought it: it takes the keyboard.
  if (const uint32_t time = AnsweringInput()) ActivateForUser(&box, time);
  KeepPopUpsOnTop();
  box.exec();
  heldAt_.ms = -1;  // the user may have pressed keys meanwhile
  boxes_.erase(std::remove(boxes_.begin(), boxes_.end(), up), boxes_.end());
  KeepPopUpsOnTop();
}

void DesktopHost::CloseBoxes() {
  for (auto& box : boxes_) {
    if (box) box->done(QMessageBox::Ok);
  }
}

void DesktopHost::ShowURL(const std::string& url) {
  const QUrl u(QString::fromStdString(url));
  if (u.isValid()) QDesktopServices::openUrl(u);
}

std::string DesktopHost::ExecutablePath() {
  const QString path = QCoreApplication::applicationFilePath();
  const QString real = QFileInfo(path).canonicalFilePath();
  return (real.isEmpty() ? path : real).toStdString();
}

}  // namespace qb
