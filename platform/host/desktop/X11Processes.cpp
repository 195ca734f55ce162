// Processes as the program sees them: the user's programs that have a
// top-level window on the display, and the program itself.
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/framework/Application.h"
#include "platform/host/desktop/DesktopHostImpl.h"
#include "platform/host/desktop/rules/HostRules.h"

namespace qb {

namespace {

// Never pid 1, never another user's process, whatever a window claims.
bool MayActOn(int pid, long owner) {
  return rules::MayActOn(pid, getpid(), owner, static_cast<long>(getuid()));
}
bool MayActOn(int pid) { return MayActOn(pid, rules::OwnerOf(pid)); }

using rules::ExecutableOf;
using rules::StartTimeOf;

}  // namespace

std::vector<DesktopHost::ProcessEntry> DesktopHost::TakeSnapshot() {
  // The walks one event makes one after another (an action finds its
  // process, then brings its windows forward) see one listing.
  if (ReadThisDelivery(snapshotAt_, 5)) return lastSnapshot_;
  ReadAt taken;
  NoteRead(taken);  // the listing is of the moment it starts
  const int self = getpid();
  std::map<x11::WindowId, int> pids;
  std::map<int, std::vector<x11::WindowId>> byPid;
  // Each process, looked at once in this listing. One listed before whose
  // /proc entry is still the same one (a process that ends takes its entry
  // with it) keeps its start and executable: a process that replaces its
  // program loses its connection, and with it its windows.
  std::map<int, ListedProcess> procs;
  auto procOf = [&](int pid) -> const ListedProcess& {
    auto it = procs.find(pid);
    if (it != procs.end()) return it->second;
    ListedProcess p;
    struct stat entry {};
    const std::string dir = "/proc/" + std::to_string(pid);
    if (stat(dir.c_str(), &entry) == 0) {
      p.owner = static_cast<long>(entry.st_uid);
      p.entry = {static_cast<long long>(entry.st_ino),
                 static_cast<long long>(entry.st_ctim.tv_sec), entry.st_ctim.tv_nsec};
      auto known = listedProcesses_.find(pid);
      if (pid != self && known != listedProcesses_.end() && known->second.entry == p.entry) {
        p.start = known->second.start;
        p.exe = known->second.exe;
        p.sandboxed = known->second.sandboxed;
      } else if (StartTimeOf(pid, p.start)) {
        p.exe = pid == self ? ExecutablePath() : ExecutableOf(pid);
        p.sandboxed = pid != self && rules::InOtherMountNamespace(pid);
      }
    }
    return procs.emplace(pid, std::move(p)).first->second;
  };
  for (x11::WindowId w : x_.ClientWindows()) {
    // The server hands a gone client's window ids to new clients: a cached
    // owner counts only while it still runs.
    auto known = pidOfWindow_.find(w);
    const bool valid = known != pidOfWindow_.end() && known->second > 0 &&
                       (known->second == self || !procOf(known->second).exe.empty());
    const int pid = valid ? known->second : x_.WindowPid(w);
    pids[w] = pid;
    if (pid > 0) byPid[pid].push_back(w);
  }
  pidOfWindow_.swap(pids);
  byPid[self];  // listed even while its windows are hidden

  std::vector<ProcessEntry> out;
  for (auto& [pid, windows] : byPid) {
    const ListedProcess& p = procOf(pid);
    if (p.exe.empty() || !MayActOn(pid, p.owner)) continue;  // ended meanwhile, or not ours
    ProcessEntry e;
    e.pid = pid;
    e.exe = p.exe;
    e.start = p.start;
    e.sandboxed = p.sandboxed;
    e.windows = std::move(windows);
    out.push_back(std::move(e));
  }
  std::sort(out.begin(), out.end(), [](const ProcessEntry& a, const ProcessEntry& b) {
    return a.start != b.start ? a.start < b.start : a.pid < b.pid;
  });
  std::erase_if(procs, [](const auto& p) { return p.second.exe.empty(); });
  listedProcesses_ = std::move(procs);
  IdentifyPrograms(out);
  lastSnapshot_ = out;
  ++listing_;
  snapshotAt_ = taken;
  return out;
}

std::vector<x11::WindowId> DesktopHost::WindowsOf(int pid) {
  for (const auto& e : TakeSnapshot()) {
    if (e.pid == pid) return e.windows;
  }
  return {};
}

std::vector<HostProcess> DesktopHost::Processes() {
  std::vector<HostProcess> out;
  for (const auto& e : TakeSnapshot()) out.push_back({e.pid, e.exe, e.name, e.start});
  return out;
}

bool DesktopHost::StillRuns(const HostProcess& listed) {
  if (listed.pid > 0 && listed.pid == getpid()) return true;
  // Not the listing, which may be older than this event: the process as it is now.
  return rules::StillNamed(listed.pid, listed.start, listed.path);
}

int DesktopHost::CurrentProcessID() { return getpid(); }

void DesktopHost::SetProcessVisible(int pid, bool visible) {
  if (pid <= 0) return;
  if (pid == getpid()) {
    visible ? ShowOwnWindows() : HideOwnWindows();
    return;
  }
  if (visible) copyChoice_.Shown(pid);
  // Bottom of the stack first, so the windows keep their order.
  for (x11::WindowId w : WindowsOf(pid)) visible ? x_.Activate(w) : x_.Iconify(w);
}

void DesktopHost::QuitProcess(int pid) {
  if (pid <= 0) return;
  if (pid == getpid()) {
    Deliver([] { Runtime::Quit(); });
    return;
  }
  bool asked = false;
  for (x11::WindowId w : WindowsOf(pid)) {
    // The window manager may pass the keyboard on as it goes, once the
    // program has closed it.
    NoteDeparture(w, 1000);
    if (x_.SupportsDelete(w)) {
      x_.RequestClose(w);
      asked = true;
    }
  }
  if (!asked && MayActOn(pid)) ::kill(pid, SIGTERM);
}

int DesktopHost::KillProcess(int pid) {
  if (pid <= 0) return EINVAL;  // 0 and -1 would reach whole groups
  const long owner = rules::OwnerOf(pid);
  if (owner < 0) return ESRCH;
  if (!MayActOn(pid, owner)) return EPERM;
  return ::kill(pid, SIGKILL) == 0 ? 0 : errno;
}

DesktopHost::OwnPaths DesktopHost::OwnExecutableAndBundle() {
  const QFileInfo exe(QString::fromStdString(ExecutablePath()));
  // Quillbar.app/Contents/MacOS/Quillbar
  const QString bundle = QDir(exe.absolutePath() + QStringLiteral("/../..")).canonicalPath();
  return {exe.canonicalFilePath().toStdString(), bundle.toStdString()};
}

bool DesktopHost::Launch(const std::string& path, bool activate) {
  const QFileInfo file(QString::fromStdString(path));
  if (path.empty() || !file.exists()) return false;
  const std::string canonical = file.canonicalFilePath().toStdString();

  if (OwnExecutableAndBundle().Holds(canonical)) {
    activate ? ActivateOwnProgram() : ShowOwnWindows();
    return true;
  }

  // Already running: bring it forward rather than start a second copy; of
  // several copies, one.
  std::vector<const ProcessEntry*> copies;  // oldest first
  const auto snapshot = TakeSnapshot();
  for (const auto& e : snapshot) {
    if (e.pid == getpid()) continue;
    if (e.exe == canonical || (file.isDir() && rules::IsBundleOf(canonical, e.exe)))
      copies.push_back(&e);
  }
  if (activate && copies.size() == 1) {
    for (x11::WindowId w : copies.front()->windows) x_.Activate(w);
  } else if (activate && !copies.empty()) {
    std::vector<int> pids;
    for (const ProcessEntry* e : copies) pids.push_back(e->pid);
    copyChoice_.Begin(std::move(pids));
    Post([this] {
      if (const int pid = copyChoice_.Take()) {
        for (x11::WindowId w : WindowsOf(pid)) x_.Activate(w);
      }
    });
  }
  if (!copies.empty()) return true;

  if (file.isFile() && file.isExecutable()) {
    return QProcess::startDetached(file.absoluteFilePath(), {}, QDir::homePath());
  }
  // A folder or a document: the desktop's handler for it.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

}  // namespace qb
