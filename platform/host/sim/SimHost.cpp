// The simulated host: set-up, time, the application, processes, services and
// the record. The screen, the pointer, popups and the status item are in
// SimScreen.cpp.
#include "platform/host/sim/SimHost.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/framework/Application.h"

namespace qb {

namespace fs = std::filesystem;

namespace {

std::string Normal(const std::string& path) {
  // lexically_normal keeps a trailing '/', which is cut here so "/a/b/" and "/a/b" compare equal;
  // "/" alone stays.
  std::string s = fs::path(path).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// `path` is `dir` or lies inside it.
bool Within(const std::string& path, const std::string& dir) {
  // starts_with makes the index valid, and the '/' check keeps "/x/A.apps" from counting as inside
  // "/x/A.app".
  return path == dir || (path.starts_with(dir) && path[dir.size()] == '/');
}

// The bundle folder an executable lies in ("" when none).
std::string BundleOf(const std::string& executable) {
  // Walks from the executable's folder upward, so the nearest enclosing ".app" is returned; the
  // walk ends at the root.
  for (fs::path p = fs::path(executable).parent_path(); p.has_relative_path(); p = p.parent_path())
    if (p.extension() == ".app") return p.string();
  return "";
}

}  // namespace

SimHost::SimHost(int screenWidth, int screenHeight)
    : self_(std::make_shared<SimHost*>(this)), screen_{0, 0, screenWidth, screenHeight} {}

SimHost::~SimHost() {
  // Runtime is only shut down when this host is the one installed, so a second host going away
  // leaves another's runtime alone.
  if (installed_ && Runtime::Installed() && &Runtime::host() == this) {
    popup_.reset();
    posted_.clear();
    try {
      Runtime::Shutdown();
    } catch (...) {
      // A destructor has nowhere to report to; the runtime already reported.
    }
    // The host is uninstalled only after Shutdown has run, with this host still installed.
    Runtime::Install(nullptr);
  }
  for (const auto& dir : tempDirs_) {
    std::error_code ec;
    // Removal errors go to `ec`, so a locked or missing folder cannot throw out of the destructor.
    fs::remove_all(dir, ec);
  }
}

// ---------------------------------------------------------------- set-up

void SimHost::Install() {
  Runtime::Install(this);
  installed_ = true;
}

void SimHost::SetScreen(int width, int height) { SetScreen(0, 0, width, height); }

void SimHost::SetScreen(int left, int top, int width, int height) {
  screen_ = {left, top, width, height};
}

void SimHost::SetExecutablePath(std::string path) { executablePath_ = std::move(path); }

std::string SimHost::MakeTempBundle(bool withResources) {
  // Named by the test process and a count, so runs side by side never share one.
  static int made = 0;
  // The count is shared by every SimHost in the process, so two hosts in one test also get
  // distinct folders.
  const fs::path dir = fs::temp_directory_path() / ("quillbar-sim-" + std::to_string(getpid()) +
                                                     "-" + std::to_string(++made));
  std::error_code ec;
  fs::remove_all(dir, ec);  // left over by a crashed run that had the same pid
  const fs::path contents = dir / "Quillbar.app" / "Contents";
  fs::create_directories(contents / "MacOS");
  fs::create_directories(contents / "Resources");
  tempDirs_.push_back(dir);
  const fs::path executable = contents / "MacOS" / "Quillbar";
  // The executable is an empty file; it exists so path checks such as Launch's fs::exists succeed.
  std::ofstream(executable).close();
#ifdef QB_TEST_RESOURCES
  if (withResources)
    fs::copy(QB_TEST_RESOURCES, contents / "Resources",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
#else
  (void)withResources;
#endif
  // The bundle's executable becomes the host's own path, so Launch and AddOwnProcess see it.
  SetExecutablePath(executable.string());
  return executablePath_;
}

// ---------------------------------------------------------------- time

void SimHost::Advance(int64_t ms) {
  // A negative step counts as zero, so the clock never goes back.
  const int64_t target = clock_ + std::max<int64_t>(0, ms);
  for (;;) {
    const int64_t due = Runtime::NextDue();
    if (due < 0 || due > target) break;
    // An overdue timer fires at the current clock, not at its earlier due time. Example: clock
    // 100, Advance(50), timers due at 120 and 140 fire at 120 and 140, and the clock ends at 150.
    clock_ = std::max(clock_, due);
    Runtime::DeliverDueTimers(clock_);
    // While a box is up the framework holds the ticks until it is answered.
    if (Runtime::ModalUp()) break;
    DeliverPosted();
  }
  clock_ = target;
}

// ---------------------------------------------------------------- application

void SimHost::Deliver(const std::function<void()>& event) {
  Runtime::Dispatch(event);
  DeliverPosted();
}

void SimHost::DeliverPosted() {
  // A dispatch that calls back into this returns at once; the outer loop picks up whatever it
  // posted, in order.
  if (draining_) return;
  draining_ = true;
  while (!posted_.empty()) {
    auto event = std::move(posted_.front());
    posted_.pop_front();
    Runtime::Dispatch(event);
  }
  draining_ = false;
}

void SimHost::Activate() { Deliver(Runtime::HostActivate); }

void SimHost::Deactivate() { Deliver(Runtime::HostDeactivate); }

void SimHost::ChooseMenu(const std::string& itemName) {
  Deliver(Runtime::HostMenusAboutToShow);
  // Menus are readied in a separate delivery, with posted events drained in between, before the
  // item is chosen.
  Deliver([&] { Runtime::HostChooseMenu(itemName); });
}

void SimHost::QuitLoop() {
  quitAsked_ = true;
  Note("quitloop");
}

// ---------------------------------------------------------------- processes

void SimHost::AddProcess(int pid, std::string path, std::string name) {
  // Pids are unique in the table; a duplicate throws instead of shadowing the first.
  if (Process(pid)) throw std::runtime_error("process " + std::to_string(pid) + " already runs");
  if (name.empty()) name = fs::path(path).filename().string();
  // Each process gets the next value of the shared counter as its start, so a pid reused later
  // carries a different start.
  processes_.push_back(SimProcess{pid, std::move(path), std::move(name), true, ++started_});
}

void SimHost::AddOwnProcess(int pid, std::string name) {
  AddProcess(pid, executablePath_, std::move(name));
  SetCurrentProcessID(pid);
}

void SimHost::RemoveProcess(int pid) {
  std::erase_if(processes_, [pid](const SimProcess& p) { return p.pid == pid; });
}

// The pointer goes into `processes_` and is invalid after any add or remove.
SimProcess* SimHost::Process(int pid) {
  for (auto& p : processes_)
    if (p.pid == pid) return &p;
  return nullptr;
}

SimProcess& SimHost::RequireProcess(int pid) {
  if (SimProcess* p = Process(pid)) return *p;
  throw std::runtime_error("no process " + std::to_string(pid));
}

void SimHost::SetQuitIgnored(int pid, bool ignored) { RequireProcess(pid).quitIgnored = ignored; }

void SimHost::SetKillError(int pid, int error) { RequireProcess(pid).killError = error; }

void SimHost::SetFileIcon(const std::string& path, QImage icon) {
  fileIcons_[Normal(path)] = std::move(icon);
}

std::vector<HostProcess> SimHost::Processes() {
  std::vector<HostProcess> out;
  for (const auto& p : processes_) out.push_back(HostProcess{p.pid, p.path, p.name, p.start});
  return out;
}

bool SimHost::StillRuns(const HostProcess& listed) {
  // Pid 0 is excluded, so an unknown listing never passes as the program itself.
  if (listed.pid != 0 && listed.pid == currentPid_) return true;  // the program itself
  const SimProcess* p = Process(listed.pid);
  // A listed start of 0 or an empty path matches anything, like StillNamed on the desktop.
  return p && (listed.start == 0 || p->start == listed.start) &&
         (listed.path.empty() || p->path == listed.path);
}

void SimHost::SetProcessVisible(int pid, bool visible) {
  // The call is recorded even for a pid that is not in the table.
  Note("visible", "", pid, visible ? 1 : 0);
  if (visible) copyChoice_.Shown(pid);
  if (SimProcess* p = Process(pid)) p->visible = visible;
  if (pid == currentPid_) programHidden_ = !visible;
}

void SimHost::QuitProcess(int pid) {
  Note("quit", "", pid);
  // A process set to ignore quit stays in the table, though the request is still recorded.
  if (SimProcess* p = Process(pid); p && !p->quitIgnored) RemoveProcess(pid);
}

int SimHost::KillProcess(int pid) {
  const SimProcess* p = Process(pid);
  // Results are errno values: ESRCH for an unknown pid, otherwise the error set by SetKillError,
  // with 0 meaning it died.
  const int result = !p ? ESRCH : p->killError;
  Note("kill", "", pid, result);
  if (result == 0) RemoveProcess(pid);
  return result;
}

bool SimHost::Launch(const std::string& path, bool activate) {
  // Recorded before any check, so even an empty or unknown path shows up.
  Note("launch", path, 0, activate ? 1 : 0);
  const std::string target = Normal(path);
  if (target.empty()) return false;
  // A running application is reached by its executable or by its bundle.
  const bool bundle = fs::path(target).extension() == ".app";
  auto reaches = [&](const std::string& executable) {
    const std::string exe = Normal(executable);
    return exe == target || (bundle && Within(exe, target));
  };
  std::vector<int> copies;  // in the table's order: oldest first
  for (const auto& p : processes_)
    if (reaches(p.path)) copies.push_back(p.pid);
  const bool running = !copies.empty();
  // Activating an application unhides it; of several copies, one.
  if (activate && copies.size() == 1) {
    RequireProcess(copies.front()).visible = true;
  } else if (activate && running) {
    copyChoice_.Begin(std::move(copies));
    Post([this] {
      if (SimProcess* p = Process(copyChoice_.Take())) p->visible = true;
    });
  }
  std::error_code ec;
  const bool exists = fs::exists(target, ec);
  if (activate && !executablePath_.empty()) {
    const std::string self = Normal(executablePath_);
    // `target` is never empty here, so an empty BundleOf result cannot match.
    if (target == self || target == BundleOf(self)) {
      programHidden_ = false;
      if (launchActivatesSelf_)
        Post([] {
          auto* app = Runtime::CurrentApplication();
          if (!app || !app->Active()) Runtime::HostActivate();
        });
    }
  }
  // True when the file exists or a running copy was reached, so a missing path can still succeed
  // through a running process.
  return exists || running;
}

bool SimHost::FileIcon(const std::string& path, QImage& icon) {
  // Paths are normalized on both set and look-up, so "/a/b/" finds an icon set for "/a/b".
  auto it = fileIcons_.find(Normal(path));
  if (it == fileIcons_.end()) return false;
  icon = it->second;
  return true;
}

void SimHost::SetProcessIcon(int pid, QImage icon) { processIcons_[pid] = std::move(icon); }

// An icon set for the pid comes first; otherwise the icon of the process's executable file is
// used.
bool SimHost::ProcessIcon(int pid, QImage& icon) {
  auto own = processIcons_.find(pid);
  if (own != processIcons_.end()) {
    icon = own->second;
    return true;
  }
  const SimProcess* p = Process(pid);
  return p && FileIcon(p->path, icon);
}

bool SimHost::HasSystemProgram(SystemProgram which) {
  auto it = systemPrograms_.find(which);
  // A program never configured counts as absent.
  return it != systemPrograms_.end() && it->second;
}

bool SimHost::StartSystemProgram(SystemProgram which) {
  if (!HasSystemProgram(which)) return false;
  // Starting only records the request, and only for a program marked present.
  Note("system-program", which == SystemProgram::Settings ? "settings" : "updates", 0, 0);
  return true;
}

// ---------------------------------------------------------------- services

void SimHost::SetCursor(bool finger) {
  fingerCursor_ = finger;
  Note("cursor", "", 0, finger ? 1 : 0);
}

void SimHost::SetClipboardText(const std::string& text) {
  clipboard_ = text;
  Note("clipboard", text);
}

void SimHost::PlaySound(const std::vector<uint8_t>& bytes) {
  lastSound_ = bytes;
  Note("sound", "", 0, static_cast<int>(bytes.size()));
}

void SimHost::MsgBox(const std::string& message) {
  Note("msgbox", message);
  ++boxesUp_;
  struct Down {
    int& up;
    ~Down() { --up; }
  } down{boxesUp_};
  if (whileMsgBoxUp_) whileMsgBoxUp_(message);
  Note("msgbox.ok", message);
}

void SimHost::ShowURL(const std::string& url) { Note("url", url); }

void SimHost::RunScript(const std::string& source, const ScriptCommand& command) {
  // The script is kept and recorded, not run.
  scripts_.push_back(command);
  Note("script", source);
}

// ---------------------------------------------------------------- the record

void SimHost::Note(std::string kind, std::string detail, int pid, int value) {
  log_.push_back(SimEvent{std::move(kind), std::move(detail), pid, value});
}

int SimHost::Count(std::string_view kind) const {
  return static_cast<int>(
      std::count_if(log_.begin(), log_.end(), [&](const SimEvent& e) { return e.kind == kind; }));
}

SimEvent SimHost::Last(std::string_view kind) const {
  for (auto it = log_.rbegin(); it != log_.rend(); ++it)
    if (it->kind == kind) return *it;
  // With no such event, a default SimEvent is returned.
  return {};
}

std::vector<std::string> SimHost::Details(std::string_view kind) const {
  std::vector<std::string> out;
  for (const auto& e : log_)
    if (e.kind == kind) out.push_back(e.detail);
  return out;
}

std::vector<int> SimHost::Values(std::string_view kind) const {
  std::vector<int> out;
  for (const auto& e : log_)
    if (e.kind == kind) out.push_back(e.value);
  return out;
}

std::vector<int> SimHost::Pids(std::string_view kind) const {
  std::vector<int> out;
  for (const auto& e : log_)
    if (e.kind == kind) out.push_back(e.pid);
  return out;
}

std::vector<int> SimHost::Levels(const std::string& className) const {
  std::vector<int> out;
  for (const auto& e : log_)
    if (e.kind == "transparency" && e.detail == className) out.push_back(e.value);
  return out;
}

}  // namespace qb
