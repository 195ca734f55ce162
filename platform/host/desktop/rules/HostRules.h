#pragma once
// Decisions of the desktop host that need neither Qt nor X11: whose window it
// is, which processes may be acted on, a process's executable and start, and
// the URI of a file. Kept apart so that tests and fuzzers reach them directly.
#include <string>
#include <vector>

namespace qb::rules {

// What the X server and the window itself say about the window's process.
struct WindowOwnerClaims {
  bool serverKnowsClients = false;  // X-Resource with client ids is there
  int serverPid = 0;                // its answer; 0 when it gave none
  int claimedPid = 0;               // _NET_WM_PID; 0 when unset
  std::string claimedMachine;       // WM_CLIENT_MACHINE; "" when unset
  std::string thisMachine;          // our host name
};

// The process the window belongs to, or 0 when nobody trustworthy says.
int WindowOwnerPid(const WindowOwnerClaims& c);

// Whether a process may be listed or signalled: never pid 1, never another
// user's. `ownerUid` is -1 when the process is gone.
bool MayActOn(int pid, int self, long ownerUid, long userUid);

// The keyboard focus as the X server has it.
struct KeyFocus {
  enum class Kind { Window, FollowsPointer, Nowhere };
  Kind kind = Kind::Nowhere;
  bool own = false;     // a window of the program itself
  bool usable = false;  // a window that can take the focus (still mapped)
};

// Where a script's keystrokes go. Never into the program's own windows: a
// click on the strip may have taken the focus, or the keys would follow the
// pointer into it; then they go back to where the user's focus was before,
// or, when that is no window that can have it, to the desktop (the root).
enum class KeyRoute { AsItIs, BackToUser, ToDesktop };
KeyRoute RouteKeys(const KeyFocus& now, bool pointerOverOwn, const KeyFocus& user);

// A script's keystroke while the user holds modifier keys (the chord), in
// named steps: the held modifiers are read, released so that they add nothing
// to the keystroke, the keystroke goes out with its own modifiers, and the
// held ones are pressed again, as the user still holds them. Key codes are
// the server's.
struct HeldKey {
  unsigned code = 0;
  bool lock = false;       // Caps, Shift or Num Lock: pressed again, it toggles its lock
  bool synthetic = false;  // held on the XTest keyboard (a script's keydown), not a real one
};
struct KeyEvent {
  unsigned code = 0;
  bool press = false;
  bool operator==(const KeyEvent&) const = default;
};
struct KeystrokeSteps {
  std::vector<unsigned> release;     // the held modifiers, lock keys left alone
  std::vector<KeyEvent> send;        // its own modifiers down in order, the key, then up
  std::vector<unsigned> pressAgain;  // what was released, as it was held
};
KeystrokeSteps PlanKeystroke(const std::vector<HeldKey>& held, const std::vector<unsigned>& own,
                             unsigned key);
// Once pressed again: the keys the user let go of meanwhile on a real
// keyboard (`realDown`, by code, says what it holds now), which the XTest
// keyboard would otherwise hold for ever. A script's own keydown stays.
std::vector<unsigned> LetGoAgain(const std::vector<HeldKey>& held, const std::vector<bool>& realDown);

// The last part of a path: the file's own name.
std::string BaseName(const std::string& path);

// file:// URI of an absolute path, every byte but the unreserved ones and '/'
// percent-encoded, so that any name, UTF-8 or not, survives intact.
std::string FileUri(const std::string& path);

// Field 22 (start time) of a /proc/PID/stat text; the command name may hold
// any byte, ')' and newlines included.
bool StartTimeFromStat(const std::string& stat, unsigned long long& start);

// The executable's path from the text of its /proc/PID/exe link. The kernel
// adds " (deleted)" once the file is gone; `linkNamesRunningFile` says whether
// the text as it stands names the very file that runs.
std::string ExecutableFromLink(const std::string& target, bool linkNamesRunningFile);

// A bundle folder ("Name.app") holds its executable somewhere inside.
bool IsBundleOf(const std::string& dir, const std::string& exe);

// The same, read from /proc; a path too long for the link is read from the
// process's mappings.
std::string ExecutableOf(int pid);
std::string MappedExecutableOf(int pid);
bool StartTimeOf(int pid, unsigned long long& start);
// A process in a mount namespace of its own (a sandbox) sees other files under
// the same paths; false where it cannot be told.
bool InOtherMountNamespace(int pid);
long OwnerOf(int pid);
// Whether the pid still names the process listed with that start (0: not
// known) and executable ("": not known), not one that got the pid since.
bool StillNamed(int pid, unsigned long long start, const std::string& exe);

}  // namespace qb::rules
