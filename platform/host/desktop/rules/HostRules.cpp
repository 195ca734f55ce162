/*
 * Holds the desktop host's rules that need neither Qt nor X11, plus small readers of /proc that
 * feed raw text to them. The window, keyboard and permission rules take plain structs or numbers
 * filled by the caller and return a choice without touching the system. The /proc readers build
 * paths with ProcFile and pass the text on: StartTimeOf parses with StartTimeFromStat, and
 * ExecutableOf and MappedExecutableOf strip the deletion suffix with ExecutableFromLink.
 * StillNamed combines the start time and the executable to tell whether a pid still names the
 * process that was listed, and OwnerOf supplies the uid that MayActOn compares.
 */
#include "platform/host/desktop/rules/HostRules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace qb::rules {

namespace {

// Host names compare without regard to ASCII case, so "Box" and "box" are one machine; an empty
// name never matches, so a window with WM_CLIENT_MACHINE unset is never taken as local.
bool SameMachine(const std::string& a, const std::string& b) {
  // Unequal lengths fail at once, which also keeps the loop below from reading past the end of
  // `b`.
  if (a.empty() || a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string ProcFile(int pid, const char* name) {
  return "/proc/" + std::to_string(pid) + "/" + name;
}

}  // namespace

// When the server can answer, its answer is final: a serverPid of 0 yields 0 even if the window
// claims a pid.
int WindowOwnerPid(const WindowOwnerClaims& c) {
  // Any client may write _NET_WM_PID; the server's word wins whenever it has one.
  if (c.serverKnowsClients) return c.serverPid > 0 ? c.serverPid : 0;
  // A claimed pid counts only when the window also names this machine, since a pid from another
  // host would name some unrelated local process.
  if (c.claimedPid > 0 && SameMachine(c.claimedMachine, c.thisMachine)) return c.claimedPid;
  return 0;
}

// Only a focus on one of the program's own windows, or a pointer-following focus that sits over
// one, is redirected; every other case leaves the keys where they would go.
KeyRoute RouteKeys(const KeyFocus& now, bool pointerOverOwn, const KeyFocus& user) {
  using Kind = KeyFocus::Kind;
  switch (now.kind) {
    case Kind::Window:
      if (!now.own) return KeyRoute::AsItIs;
      // Going back needs the user's earlier focus to be a foreign window that is still usable; an
      // own, unmapped or non-window earlier focus sends the keys to the root instead.
      return user.kind == Kind::Window && !user.own && user.usable ? KeyRoute::BackToUser
                                                                  : KeyRoute::ToDesktop;
    case Kind::FollowsPointer:
      return pointerOverOwn ? KeyRoute::ToDesktop : KeyRoute::AsItIs;
    case Kind::Nowhere:
      break;
  }
  return KeyRoute::AsItIs;  // the user's keyboard goes nowhere; so do the keys
}

// Example: held codes 50 and 37, a lock key 66 and a repeated 50, own {64}, key 38 give release
// [50, 37], send 64 down, 38 down, 38 up, 64 up, and pressAgain [50, 37].
KeystrokeSteps PlanKeystroke(const std::vector<HeldKey>& held, const std::vector<unsigned>& own,
                             unsigned key) {
  KeystrokeSteps steps;
  for (const HeldKey& h : held) {
    // Lock keys stay pressed because releasing and pressing them again would toggle their lock;
    // code 0 is no key at all.
    if (h.lock || h.code == 0) continue;
    if (std::find(steps.release.begin(), steps.release.end(), h.code) != steps.release.end())
      continue;  // a key under two modifiers
    steps.release.push_back(h.code);
  }
  for (unsigned c : own) steps.send.push_back({c, true});
  steps.send.push_back({key, true});
  steps.send.push_back({key, false});
  // The keystroke's own modifiers come up in the reverse of the order they went down.
  for (auto c = own.rbegin(); c != own.rend(); ++c) steps.send.push_back({*c, false});
  steps.pressAgain = steps.release;
  return steps;
}

std::vector<unsigned> LetGoAgain(const std::vector<HeldKey>& held, const std::vector<bool>& realDown) {
  std::vector<unsigned> out;
  // Planning with no own modifiers and key 0 reuses the same filtering and de-duplication, so this
  // checks exactly the keys that were pressed again.
  for (unsigned c : PlanKeystroke(held, {}, 0).pressAgain) {
    // Every code in pressAgain came from `held`, so the search always finds an entry; with a code
    // listed twice, the first entry's synthetic flag decides.
    const auto h = std::find_if(held.begin(), held.end(), [c](const HeldKey& k) { return k.code == c; });
    // A code beyond the end of `realDown` counts as not held on the real keyboard.
    const bool real = c < realDown.size() && realDown[c];
    if (!h->synthetic && !real) out.push_back(c);
  }
  return out;
}

// Checked in order: pid 0, 1 and negatives are refused, the program itself is always allowed, and
// otherwise the owner must be known (not -1) and equal to the user.
bool MayActOn(int pid, int self, long ownerUid, long userUid) {
  if (pid <= 1) return false;
  if (pid == self) return true;
  return ownerUid >= 0 && ownerUid == userUid;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileUri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~';
    if (unreserved || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The last ')' is searched for because the command name may itself contain ')' and spaces, while
// nothing after it can.
bool StartTimeFromStat(const std::string& stat, unsigned long long& start) {
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(stat.substr(close + 1));
  std::vector<std::string> fields{std::istream_iterator<std::string>(rest), {}};
  // The first field after the name is field 3, so field 22 sits at index 19 of the split
  // remainder.
  constexpr size_t kStartTime = 22 - 3;  // fields after the name start at 3
  if (fields.size() <= kStartTime) return false;
  const std::string& f = fields[kStartTime];
  // A field that does not start with a digit is refused rather than read as 0 by strtoull.
  if (f.empty() || f[0] < '0' || f[0] > '9') return false;
  start = std::strtoull(f.c_str(), nullptr, 10);
  return true;
}

std::string ExecutableFromLink(const std::string& target, bool linkNamesRunningFile) {
  const std::string deleted = " (deleted)";
  // The suffix is kept when the text is itself the running file's real name, and also when the
  // text is nothing but the suffix.
  if (linkNamesRunningFile || target.size() <= deleted.size() || !target.ends_with(deleted))
    return target;
  return target.substr(0, target.size() - deleted.size());
}

bool IsBundleOf(const std::string& dir, const std::string& exe) {
  // The length check refuses a bare ".app"; the trailing '/' means "/x/A.app" does not claim
  // "/x/A.apps/run".
  return dir.size() > 4 && dir.ends_with(".app") && exe.starts_with(dir + "/");
}

std::string MappedExecutableOf(int pid) {
  struct stat running {};
  // stat follows the exe link to the running file, whose inode is then looked up among the
  // mappings.
  if (stat(ProcFile(pid, "exe").c_str(), &running) != 0) return {};
  std::ifstream maps(ProcFile(pid, "maps"));
  std::string line;
  // "start-end perms offset dev inode path": the first mapping of that inode.
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    std::string range, perms, offset, dev;
    unsigned long long inode = 0;
    // Lines that do not parse, or that map another inode, are skipped; only the inode is compared,
    // not the device.
    if (!(in >> range >> perms >> offset >> dev >> inode) || inode != running.st_ino) continue;
    const size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    // The path runs from the first '/' to the end of the line, so spaces inside it survive;
    // passing false strips a trailing " (deleted)".
    return ExecutableFromLink(line.substr(slash), false);
  }
  return {};
}

std::string ExecutableOf(int pid) {
  const std::string link = ProcFile(pid, "exe");
  char buf[4096];
  // One byte is left free, and the text is taken by its returned length since readlink does not
  // terminate it.
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  // The link cannot say a path longer than a page; the mappings can.
  if (n <= 0) return errno == ENAMETOOLONG ? MappedExecutableOf(pid) : std::string();
  const std::string target(buf, static_cast<size_t>(n));
  // The link's text is the file itself exactly when both lead to one inode.
  struct stat running {}, named {};
  const bool same = stat(link.c_str(), &running) == 0 && stat(target.c_str(), &named) == 0 &&
                    running.st_dev == named.st_dev && running.st_ino == named.st_ino;
  // With `same` true the text is returned untouched even when it ends in " (deleted)", because
  // that is then the file's real name.
  return ExecutableFromLink(target, same);
}

bool StartTimeOf(int pid, unsigned long long& start) {
  // Read for every listed process at every listing: plain reads.
  const int fd = open(ProcFile(pid, "stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buf[1024];
  // The file is read to its end in chunks; a read error stops the loop and keeps what was read so
  // far.
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return !text.empty() && StartTimeFromStat(text, start);
}

bool StillNamed(int pid, unsigned long long start, const std::string& exe) {
  unsigned long long now = 0;
  // A start of 0 skips the start comparison; a process whose stat cannot be read is taken as gone.
  if (pid <= 0 || !StartTimeOf(pid, now) || (start != 0 && now != start)) return false;
  // An empty `exe` skips the executable check, so the start time alone decides.
  return exe.empty() || ExecutableOf(pid) == exe;
}

bool InOtherMountNamespace(int pid) {
  struct stat theirs {}, ours {};
  // Both namespace links must be readable; a failure on either side yields false, as does the same
  // inode on the same device.
  return stat(ProcFile(pid, "ns/mnt").c_str(), &theirs) == 0 &&
         stat("/proc/self/ns/mnt", &ours) == 0 &&
         (theirs.st_ino != ours.st_ino || theirs.st_dev != ours.st_dev);
}

long OwnerOf(int pid) {
  struct stat st {};
  const std::string dir = "/proc/" + std::to_string(pid);
  // The owner of the /proc directory is the process's uid; -1 means the directory could not be
  // read, which MayActOn treats as not allowed.
  return stat(dir.c_str(), &st) == 0 ? static_cast<long>(st.st_uid) : -1;
}

}  // namespace qb::rules
