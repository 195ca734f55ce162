// The desktop host's plain decisions: whose window it is, which processes may
// be acted on, what /proc says of a process, and a file's URI.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/desktop/rules/HostRules.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using rules::KeyFocus;
using rules::KeyRoute;
using rules::RouteKeys;
using rules::WindowOwnerClaims;

// Claims are read as: whether the server answered, its pid, the window's own pid claim, the
// machine it claims, and this machine. When the server answers, its pid wins, even 0 over a claim
// of 999. Without it, a claim counts only if it is positive and names this machine exactly,
// ignoring case: "vm2" and "" both fail.
TEST(HostRules, OnlyTheServerOrALocalWindowWithoutItNamesAProcess) {
  struct Row {
    const char* what;
    WindowOwnerClaims claims;
    int pid;
  };
  const Row rows[] = {
      {"the server's answer", {true, 321, 0, "", "vm"}, 321},
      {"the server's answer over the window's claim", {true, 321, 999, "vm", "vm"}, 321},
      // A TCP client: the server knows clients but gives no process.
      {"a claim the server cannot back", {true, 0, 999, "vm", "vm"}, 0},
      {"no server, a claim from this machine", {false, 0, 999, "vm", "vm"}, 999},
      {"no server, the machine named in other case", {false, 0, 999, "VM", "vm"}, 999},
      {"no server, a claim from elsewhere", {false, 0, 999, "other", "vm"}, 0},
      {"no server, a claim naming no machine", {false, 0, 999, "", "vm"}, 0},
      {"no server, a machine that only starts like ours", {false, 0, 999, "vm2", "vm"}, 0},
      {"no server, no claim", {false, 0, 0, "vm", "vm"}, 0},
      {"no server, a negative claim", {false, 0, -5, "vm", "vm"}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(rules::WindowOwnerPid(r.claims), r.pid);
  }
}

// MayActOn allows only pids above 1 whose owner equals the user. An owner of −1 marks a gone
// process. Pid 1 is refused even when both ids are 0, and a negative pid is refused because kill
// would read it as a process group.
TEST(HostRules, NeverPidOneNorAnotherUsersProcess) {
  struct Row {
    const char* what;
    int pid, self;
    long owner, user;
    bool may;
  };
  const Row rows[] = {
      {"our own process", 500, 100, 1000, 1000, true},
      {"ourselves", 100, 100, 1000, 1000, true},
      {"another user's", 500, 100, 0, 1000, false},
      {"pid 1, even for root", 1, 100, 0, 0, false},
      {"pid 0", 0, 100, 0, 0, false},
      {"a negative pid (a process group)", -500, 100, 0, 0, false},
      {"a gone process", 500, 100, -1, 1000, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(rules::MayActOn(r.pid, r.self, r.owner, r.user), r.may);
  }
}

TEST(HostRules, ScriptKeysNeverLandInTheProgramsOwnWindows) {
  using Kind = KeyFocus::Kind;
  // The fields are: kind, whether the window is the program's own, and whether it still exists.
  const KeyFocus other{Kind::Window, false, true}, own{Kind::Window, true, true},
      gone{Kind::Window, false, false}, pointer{Kind::FollowsPointer}, none{Kind::Nowhere};
  struct Row {
    KeyFocus now;
    bool pointerOverOwn;
    KeyFocus user;
    KeyRoute route;
  };
  // The rows read as follows. When our window holds the focus, keys go back to the user's window
  // only if that window is another program's and still exists; otherwise they go to the desktop.
  // Focus that follows the pointer is sent to the desktop only while the pointer is over one of
  // our windows. Focus elsewhere or nowhere is left as it is.
  const Row rows[] = {
      {other, false, own, KeyRoute::AsItIs},  // another program has the focus
      {other, true, pointer, KeyRoute::AsItIs},
      {own, false, other, KeyRoute::BackToUser},  // a click on the strip took it
      {own, true, other, KeyRoute::BackToUser},
      {own, false, gone, KeyRoute::ToDesktop},  // the user's window went meanwhile
      {own, false, pointer, KeyRoute::ToDesktop},
      {own, false, none, KeyRoute::ToDesktop},
      {own, false, own, KeyRoute::ToDesktop},
      {pointer, true, pointer, KeyRoute::ToDesktop},  // they would follow the pointer in
      {pointer, false, pointer, KeyRoute::AsItIs},
      {none, true, other, KeyRoute::AsItIs},
  };
  for (const Row& r : rows) {
    // Prints the row's index, since the rows have no names.
    SCOPED_TRACE(&r - rows);
    EXPECT_EQ(RouteKeys(r.now, r.pointerOverOwn, r.user), r.route);
  }
}

TEST(HostRules, AFileUriCarriesEveryByteOfThePath) {
  struct Row {
    std::string path, uri;
  };
  // Every byte outside letters, digits, "/" and "-._~" becomes %XX with uppercase hex. A
  // multi-byte sequence gives one escape per byte, a byte that is not UTF-8 passes the same way,
  // and a " (deleted)" suffix is encoded, not dropped.
  const Row rows[] = {
      {"/usr/bin/xlogo", "file:///usr/bin/xlogo"},
      {"/home/user/x dir/x logo", "file:///home/user/x%20dir/x%20logo"},
      {"/a/\"q\" 'q'", "file:///a/%22q%22%20%27q%27"},
      {"/a/100%/#1?x=y", "file:///a/100%25/%231%3Fx%3Dy"},
      {"/a/\xED\x95\x9C\xEA\xB8\x80", "file:///a/%ED%95%9C%EA%B8%80"},
      {"/a/caf\xE9", "file:///a/caf%E9"},
      {"/a/two\rlines/two\nlines", "file:///a/two%0Dlines/two%0Alines"},
      {"/a/x (deleted)", "file:///a/x%20%28deleted%29"},
      {"/a/keep-._~", "file:///a/keep-._~"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(rules::FileUri(r.path), r.uri);
  }
}

TEST(HostRules, TheStartTimeIsFoundWhateverTheCommandNameHolds) {
  // After the closing parenthesis, S is field 3 and the numbers 1 to 18 fill fields 4 to 21. That
  // makes 424242 field 22, the start time.
  const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 424242 20 21\n";
  struct Row {
    std::string stat;
    bool ok;
  };
  // Names containing ")" and newlines only parse if the fields are read after the last ")". The
  // short line lacks field 22, and the unparenthesised and empty lines have no command name to
  // skip.
  const Row rows[] = {
      {"77 (xlogo)" + tail, true},
      {"77 (two\nlines)" + tail, true},
      {"77 (a) b) (c)" + tail, true},
      {"77 ()\n)\n)" + tail, true},
      {"77 (xlogo) S 1 2", false},
      {"77 xlogo" + tail, false},
      {"", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.stat);
    unsigned long long start = 0;
    EXPECT_EQ(rules::StartTimeFromStat(r.stat, start), r.ok);
    if (r.ok) {
      EXPECT_EQ(start, 424242u);
    }
  }
}

// A copy of sleep, run from a hostile name, as a child of the test.
class Sleeper {
 public:
  // Copies /bin/sleep to exe, makes it owner-executable, and runs it for 60 seconds with this
  // process's environment. If the spawn fails, pid_ stays 0, which the tests check before going
  // on.
  explicit Sleeper(const fs::path& exe) : exe_(exe) {
    fs::copy_file("/bin/sleep", exe, fs::copy_options::overwrite_existing);
    fs::permissions(exe, fs::perms::owner_all);
    std::string path = exe.string();
    std::string seconds = "60";
    char* argv[] = {path.data(), seconds.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = 0;
  }
  // Kills the child and reaps it, so a later test sees the pid no longer running.
  ~Sleeper() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  int pid() const { return pid_; }

 private:
  fs::path exe_;
  pid_t pid_ = 0;
};

TEST(HostRules, ARunningExecutableIsReadFromProcByItsOwnBytes) {
  const fs::path dir = fs::temp_directory_path() / ("qb-host-rules-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "two\rlines");
  struct Row {
    std::string name;
    bool removed;      // the file is deleted while it runs
    std::string seen;  // the path read back
  };
  // A file deleted while running makes the kernel's exe link end in " (deleted)". The expected
  // paths show one such suffix stripped only for removed files: "real (deleted)" keeps its name,
  // and "gone twice (deleted)" loses just the added copy.
  const Row rows[] = {
      {"sl\neep", false, "sl\neep"},
      {"two\rlines/caf\xE9", false, "two\rlines/caf\xE9"},
      {"x) (y", false, "x) (y"},
      {"real (deleted)", false, "real (deleted)"},
      {"gone", true, "gone"},
      {"gone twice (deleted)", true, "gone twice (deleted)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Sleeper sleeper(dir / r.name);
    ASSERT_GT(sleeper.pid(), 0);
    // The child runs the copy once its exe link names it.
    for (int i = 0; i < 1000 && rules::ExecutableOf(sleeper.pid()).find(dir.string()) != 0; ++i)
      usleep(1000);
    // Removing the file only after the exec makes the running process's exe link carry the deleted
    // form.
    if (r.removed) fs::remove(dir / r.name);
    EXPECT_EQ(rules::ExecutableOf(sleeper.pid()), (dir / r.seen).string());
    unsigned long long start = 0;
    EXPECT_TRUE(rules::StartTimeOf(sleeper.pid(), start));
    EXPECT_GT(start, 0u);
  }
  fs::remove_all(dir);
}

// A script's keystroke while the user holds the chord: the chord's keys go up
// before it and down again after it, as the user still holds them; a held lock
// key is never pressed again (that would toggle its lock).
TEST(HostRules, AKeystrokeLetsTheHeldModifiersGoAndPressesThemAgain) {
  using rules::HeldKey;
  using rules::KeyEvent;
  // These codes only need to be distinct numbers; the rows never rely on their values.
  const unsigned super = 133, alt = 64, control = 37, shift = 50, caps = 66, num = 77, f11 = 95,
                 three = 12;
  using Codes = std::vector<unsigned>;
  const struct {
    const char* what;
    std::vector<HeldKey> held;
    Codes own;
    unsigned key;
    Codes released;  // and pressed again, in the same order
    std::vector<KeyEvent> sent;
  } rows[] = {
      {"nothing held: only its own keys", {}, {super, shift}, three, {},
       {{super, true}, {shift, true}, {three, true}, {three, false}, {shift, false}, {super, false}}},
      {"the chord held", {{super}, {alt}, {control}}, {}, f11, {super, alt, control},
       {{f11, true}, {f11, false}}},
      {"the chord with Caps and Num Lock held", {{caps, true}, {super}, {num, true}, {alt}}, {}, f11,
       {super, alt}, {{f11, true}, {f11, false}}},
      {"a key under two modifiers", {{alt}, {super}, {alt}}, {}, f11, {alt, super},
       {{f11, true}, {f11, false}}},
      {"a held key among its own", {{super}, {control}}, {super}, three, {super, control},
       {{super, true}, {three, true}, {three, false}, {super, false}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const rules::KeystrokeSteps steps = rules::PlanKeystroke(r.held, r.own, r.key);
    EXPECT_EQ(steps.release, r.released);
    EXPECT_EQ(steps.send, r.sent);
    // Keys go down again in exactly the order they were released.
    EXPECT_EQ(steps.pressAgain, r.released);
  }
}

// Once pressed again, a key the user let go of on the real keyboard meanwhile
// is let go again; one still held, one a script holds, and a lock key stay.
TEST(HostRules, AKeyLetGoOfDuringTheKeystrokeIsLetGoAgain) {
  const unsigned super = 133, alt = 64, control = 37, caps = 66;
  std::vector<bool> real(256, false);
  real[alt] = true;
  const std::vector<rules::HeldKey> held{
      {super, false, false}, {alt, false, false}, {control, false, true}, {caps, true, false}};
  EXPECT_EQ(rules::LetGoAgain(held, real), std::vector<unsigned>{super});
  // An empty vector counts every key as up, so super and alt are let go.
  EXPECT_EQ(rules::LetGoAgain(held, {}), std::vector<unsigned>({super, alt}))
      << "a server that cannot say holds nothing real";
}

// A pid names the process listed only while that process runs: another start
// (a later process given the same pid) or another executable is not it.
TEST(HostRules, APidStillNamesTheListedProcessOnlyWhileItRuns) {
  const fs::path dir = fs::temp_directory_path() / ("qb-still-named-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  unsigned long long start = 0;
  std::string exe;
  int pid = 0;
  {
    Sleeper sleeper(dir / "listed");
    pid = sleeper.pid();
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 1000 && rules::ExecutableOf(pid) != (dir / "listed").string(); ++i)
      usleep(1000);
    exe = rules::ExecutableOf(pid);
    ASSERT_TRUE(rules::StartTimeOf(pid, start));
    struct Row {
      unsigned long long start;
      std::string exe;
      bool named;
    };
    // A start of 0 and an empty exe are not compared. Any other start must match exactly, off by
    // one either way fails, and so does any other path.
    const Row rows[] = {{start, exe, true},      {0, exe, true},  {start, "", true},
                        {start + 1, exe, false}, {start - 1, exe, false},
                        {start, exe + "x", false}, {start, "/bin/sleep", false}};
    for (const Row& r : rows)
      EXPECT_EQ(rules::StillNamed(pid, r.start, r.exe), r.named) << r.start << " " << r.exe;
  }
  // The Sleeper's destructor has killed and reaped the child, so its pid no longer names it with
  // any start or path.
  EXPECT_FALSE(rules::StillNamed(pid, start, exe)) << "ended";
  EXPECT_FALSE(rules::StillNamed(pid, 0, "")) << "ended";
  EXPECT_FALSE(rules::StillNamed(0, 0, ""));
  fs::remove_all(dir);
}

// Deeper than a path the kernel spells in a link: the program is still listed.
TEST(HostRules, AnExecutablePathLongerThanItsLinkCanSayIsReadFromTheMappings) {
  const fs::path base = fs::temp_directory_path() / ("qb-long-" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::create_directories(base);
  // 22 levels of 200-character segments make over 4400 bytes. Each level is created and opened
  // relative to the previous one, one segment at a time, so no single call is handed the whole
  // path.
  const std::string segment(200, 'd');
  int dir = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < 22 && dir >= 0; ++i) {
    mkdirat(dir, segment.c_str(), 0755);
    const int next = openat(dir, segment.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(dir);
    dir = next;
  }
  ASSERT_GE(dir, 0);
  {
    const int in = open("/bin/sleep", O_RDONLY | O_CLOEXEC);
    const int out = openat(dir, "longsleep", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    char buf[65536];
    // Copies the binary by plain reads and writes into the deep directory's descriptor.
    for (ssize_t n; (n = read(in, buf, sizeof buf)) > 0;) ASSERT_EQ(write(out, buf, n), n);
    close(in);
    close(out);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // The child changes into the deep directory and runs the copy by a relative name. 127 marks a
    // failed exec.
    if (fchdir(dir) == 0) execl("./longsleep", "longsleep", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(dir);
  ASSERT_GT(pid, 0);
  std::string exe;
  // Polls until the child has exec'd the deep copy, for up to about a second.
  for (int i = 0; i < 1000 && !exe.ends_with("/longsleep"); ++i) {
    usleep(1000);
    exe = rules::ExecutableOf(pid);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // More than 4096 bytes must come back, whole from the base to the file name.
  EXPECT_GT(exe.size(), 4096u);
  EXPECT_TRUE(exe.starts_with(base.string() + "/" + segment + "/")) << exe.substr(0, 80);
  EXPECT_TRUE(exe.ends_with("/" + segment + "/longsleep"));
  // rm -rf runs through the shell on the whole tree; 0 means it succeeded.
  EXPECT_EQ(std::system(("rm -rf '" + base.string() + "'").c_str()), 0);
}

}  // namespace
}  // namespace qb::test
