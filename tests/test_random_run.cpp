// A long run of random user and system events on the simulated host, with the
// program's invariants checked after every one, and a small model of what the
// events that act must do: a contextual-menu choice acts on the hovered
// record's process, and only in the way chosen; an idle countdown ends in a
// fade-out on its last tick; the preferences file holds the record by the
// file's layout. The run fails when it exercised less than that. The seed is
// fixed and printed; QB_RANDOM_SEED and QB_RANDOM_EVENTS override the seed and
// the event count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "activation/CheckVisibleTimerWin.h"
#include "core/DonationwareInfoWin.h"
#include "core/FadingWin.h"
#include "core/GlobalModule.h"
#include "core/PrefClass.h"
#include "core/StartWin.h"
#include "palette/ProcessWin.h"
#include "palette/ToolTipWin.h"
#include "tests/PaletteFixture.h"
#include "tests/PrefFileFormat.h"

namespace qb::test {
namespace {

constexpr uint32_t kDefaultSeed = 20100122;
constexpr long kDefaultEvents = 100000;
// A fade-out lasts well under a second; one running this long never ends.
constexpr int64_t kFadeOutDeadlineMs = 10000;
constexpr size_t kTrailLength = 20;
// The palette's idle countdown ticks once a second.
constexpr int64_t kCountdownTickMs = 1000;
// A run this long that never exercised one of the model's checks is broken.
constexpr long kEventsForFullCoverage = 10000;

long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end && *end == '\0' ? v : fallback;
}

// Executables the run starts, from plain bundles to the odd ones the list
// filters or must survive. "%" becomes a number so that names repeat rarely.
const std::vector<std::string> kExecutables{
    "/Applications/Notes%.app/Contents/MacOS/Notes%",
    "/Applications/Paint %.app/Contents/MacOS/Paint %",
    "/Applications/Utilities/Term%.app/Contents/MacOS/Term%",
    "/usr/bin/tool%",
    "/usr/local/bin/daemon-less%",
    "/Applications/Sync Helper%.app/Contents/MacOS/Sync Helper%",
    "/Library/Watch%/WatchDaemon",
    "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder",
    "/System/Library/CoreServices/Dock%.app/Contents/MacOS/Dock%",
    "/Applications/Say \"Hi\" %.app/Contents/MacOS/Say \"Hi\" %",
    "/Applications/Back\\slash %.app/Contents/MacOS/Back\\slash",
    "/Applications/It's %.app/Contents/MacOS/It's",
    "/Applications/Caf\xC3\xA9 %.app/Contents/MacOS/Caf\xC3\xA9",
    "/MacOS/AtTheTop%",
    "/tool%",
    "/Applications/Colon:Name %.app/Contents/MacOS/Colon",
    "",
};

// Every menu item but Quit, which would end the run.
const std::vector<std::string> kMenuItems{"AboutMenu", "PrefMenu",  "CloseMenu", "EditUndo",
                                          "EditCut",   "EditCopy",  "EditPaste", "EditClear",
                                          "EditSelectAll"};

std::string Mods(const HostModifiers& m) {
  std::string s;
  s += m.command ? 'C' : '-';
  s += m.option ? 'O' : '-';
  s += m.control ? 'T' : '-';
  s += m.shift ? 'S' : '-';
  return s;
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

int32_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

class RandomRunTest : public ProgramTest {
 protected:
  void Run();

 private:
  // ---------------------------------------------------------------- start-up
  void StartProgram();
  void AddApp(const std::string& path, bool withIcon);

  // ---------------------------------------------------------------- events
  // One random event, applied; returns what it did, in driver terms.
  std::string Step();
  std::string Advance();
  std::string Keys();
  std::string Move();
  std::string PressOrRelease();
  std::string Drag();
  std::string ContextualClick();
  std::string PopupChoice();
  std::string StatusClick();
  std::string Menu();
  std::string Focus();
  std::string Processes();
  std::string ControlClick();
  std::string WindowManager();

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  HostModifiers RandomMods() {
    const int m = Pick(16);
    return HostModifiers{(m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0};
  }
  HostModifiers Chord() const;
  // A point inside the live window of that class (screen coordinates).
  std::optional<std::pair<int, int>> PointIn(const std::string& cls);
  std::pair<int, int> PointOnPalette(const SimWindow& w);
  std::string MoveTo(int x, int y, int steps);

  // ---------------------------------------------------------------- checks
  std::optional<std::string> Violation();
  std::optional<std::string> PrefFileViolation();

  // ---------------------------------------------------------------- the model
  // What the model needs to know from before an event.
  struct Before {
    const ProcessWin* palette = nullptr;
    std::weak_ptr<Window> paletteRef;
    std::vector<int> listed;      // the palette's records' pids, in order
    int hoveredPid = 0;           // 0: no record under the pointer
    std::string hoveredFile;      // its file's path ("" without one)
    bool hoveredRunning = false;  // in the process table
    int killError = 0;
    std::vector<int> running;     // every pid in the process table
    size_t log = 0, scripts = 0;
    bool showWithKey = false;
    bool fadingIn = false;
    // When the running idle countdown must end in a fade-out, and when the one
    // the fade-in's end starts must.
    std::optional<int64_t> countdownDue, fadeInDue;
  };
  Before Observe();
  // The side effects since `b` against what the last event must do.
  std::optional<std::string> ModelViolation(const Before& b);
  std::optional<std::string> ChoiceViolation(const Before& b, const std::vector<SimEvent>& effects,
                                             const std::vector<std::string>& reveals);
  std::optional<std::string> CountdownViolation(const Before& b);
  bool SamePalette(const Before& b) const {
    const ProcessWin* p = Existing<ProcessWin>();
    return p && p == b.palette && !b.paletteRef.expired();
  }

  std::mt19937 rng_;
  int nextPid_ = 1000;
  int nextName_ = 1;
  std::vector<int> others_;  // pids the run added, still in the table or not
  struct FadeWatch {
    std::weak_ptr<Window> window;
    int64_t since;
  };
  // Windows seen fading out, and since when (the weak pointer keeps a key
  // from being reused by a later window at the same address).
  std::map<const Window*, FadeWatch> fades_;
  // For the closing line: how much of the run had a palette open.
  long paletteOpenEvents_ = 0;
  long palettesSeen_ = 0;
  // What the last event was, as far as the model cares.
  bool advanced_ = false;
  std::string chosen_;  // an item chosen from the palette's contextual menu
  // How often each of the model's checks found something to check.
  std::map<std::string, long> exercised_;
};

// ---------------------------------------------------------------- start-up

void RandomRunTest::AddApp(const std::string& pattern, bool withIcon) {
  std::string path = pattern;
  const std::string n = std::to_string(nextName_++);
  for (size_t at; (at = path.find('%')) != std::string::npos;) path.replace(at, 1, n);
  const int pid = nextPid_++;
  sim.AddProcess(pid, path);
  others_.push_back(pid);
  const size_t app = path.find(".app/");
  if (withIcon && app != std::string::npos)
    sim.SetFileIcon(path.substr(0, app + 4), DiscIcon(QColor::fromHsv(Pick(360), 200, 230)));
}

void RandomRunTest::StartProgram() {
  for (int i = 0; i < 4; ++i) AddApp(kExecutables[i], true);
  if (Chance(0.5)) {
    // A later start: the splash alone.
    WritePrefBytes(kDefaultPref);
    Start();
  } else {
    // The first start: the user closes the donation window.
    Start();
    sim.Advance(500);
    auto* donation = Existing<DonationwareInfoWin>();
    ASSERT_NE(donation, nullptr);
    const Control* close = donation->FindControl("CancelButton");
    sim.ClickWindow("DonationwareInfoWin", close->Left() + close->Width() / 2,
                    close->Top() + close->Height() / 2);
  }
  sim.Advance(10000);
  ASSERT_FALSE(GlobalModule::FirstOpenValue);
  ASSERT_EQ(Existing<StartWin>(), nullptr);
  ASSERT_NE(Existing<CheckVisibleTimerWin>(), nullptr);
  ASSERT_TRUE(errors.empty()) << errors.front();
}

// ---------------------------------------------------------------- events

HostModifiers RandomRunTest::Chord() const {
  if (!GlobalModule::MyPref) return HostModifiers{true, true, true, false};
  const PrefClass& p = *GlobalModule::MyPref;
  return HostModifiers{p.CommandKeyValue, p.OptionKeyValue, p.ControlKeyValue, p.ShiftKeyValue};
}

std::string RandomRunTest::Step() {
  advanced_ = false;
  chosen_.clear();
  // Weights out of 1000. A popup open takes the next event most of the time,
  // as a user answers a menu before doing anything else.
  if (sim.Popup() && Chance(0.7)) return PopupChoice();
  const int r = Pick(1000);
  if (r < 230) return Advance();
  if (r < 370) return Keys();
  if (r < 620) return Move();
  if (r < 730) return PressOrRelease();
  if (r < 760) return Drag();
  if (r < 770) return ContextualClick();
  if (r < 780) return PopupChoice();
  if (r < 805) return StatusClick();
  if (r < 825) return Menu();
  if (r < 855) return Focus();
  if (r < 900) return Processes();
  if (r < 990) return ControlClick();
  return WindowManager();
}

std::string RandomRunTest::Advance() {
  int64_t ms;
  const int r = Pick(20);
  if (r < 9)
    ms = Range(1, 150);
  else if (r < 19)
    ms = Range(1, 1500);
  else
    ms = Range(2000, 20000);
  sim.Advance(ms);
  advanced_ = true;
  return "Advance(" + std::to_string(ms) + ")";
}

std::string RandomRunTest::Keys() {
  HostModifiers m;
  const int r = Pick(10);
  if (r < 5)
    m = Chord();
  else if (r < 8)
    m = RandomMods();
  else
    m = HostModifiers{};
  sim.SetModifiers(m);
  return "SetModifiers(" + Mods(m) + ")";
}

std::pair<int, int> RandomRunTest::PointOnPalette(const SimWindow& w) {
  const ProcessWin* p = Existing<ProcessWin>();
  const int cell = p ? p->CurrIconSize + 2 : 130;
  const int left = p ? p->DefaultLeft : 15, top = p ? p->DefaultTop : 15;
  const int n = p ? static_cast<int>(p->ProcessInfoArr.size()) : 1;
  int x = 0, y = 0;
  switch (Pick(8)) {
    case 0: case 1: case 2:  // an icon
      x = left + Pick(std::max(1, n)) * cell + Range(1, cell - 1);
      y = top + Range(1, cell - 1);
      break;
    case 3:  // a quit badge
      x = left + Pick(std::max(1, n)) * cell + Range(1, 14);
      y = top + Range(1, 14);
      break;
    case 4:  // the close box
      x = Range(0, 19);
      y = Range(0, 19);
      break;
    case 5:  // the prefs icon
      x = w.width - Range(1, 15);
      y = Range(0, 14);
      break;
    case 6:  // the About label
      x = Range(11, 139);
      y = w.height - Range(1, 16);
      break;
    default:  // anywhere
      x = Pick(std::max(1, w.width));
      y = Pick(std::max(1, w.height));
      break;
  }
  return {w.left + x, w.top + y};
}

std::optional<std::pair<int, int>> RandomRunTest::PointIn(const std::string& cls) {
  const SimWindow* w = sim.FindWindow(cls);
  if (!w || w->width <= 0 || w->height <= 0) return std::nullopt;
  if (cls == "ProcessWin") return PointOnPalette(*w);
  return std::pair{w->left + Pick(w->width), w->top + Pick(w->height)};
}

std::string RandomRunTest::MoveTo(int x, int y, int steps) {
  sim.MoveTo(x, y, steps);
  const SimWindow* over = sim.WindowAt(x, y);
  return "MoveTo(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(steps) +
         ")  // over " + (over ? over->className : std::string("the desktop"));
}

std::string RandomRunTest::Move() {
  static const char* const targets[] = {"ProcessWin", "ProcessWin",  "ProcessWin",
                                        "ProcessWin", "OptionFunctionWin", "ToolTipWin",
                                        "PrefWin",    "AboutWin",    "DonationwareInfoWin"};
  const int steps = Chance(0.7) ? 1 : Range(2, 5);
  if (Pick(10) < 8) {
    const std::string cls = targets[Pick(std::size(targets))];
    if (auto p = PointIn(cls)) return MoveTo(p->first, p->second, steps);
  }
  // Elsewhere, now and then just off the screen's edge.
  return MoveTo(Range(-20, 1460), Range(-20, 920), steps);
}

std::string RandomRunTest::PressOrRelease() {
  const int button = Chance(0.75) ? 1 : 2;
  const int r = Pick(10);
  std::string mods;
  if (Chance(0.5)) {
    const HostModifiers m = Chance(0.3) ? Chord() : RandomMods();
    sim.SetModifiers(m);
    mods = "SetModifiers(" + Mods(m) + "); ";
  }
  const std::string b = std::to_string(button);
  if (r < 3) {
    sim.Press(button);
    return mods + "Press(" + b + ")";
  }
  if (r < 6) {
    sim.Release(button);
    return mods + "Release(" + b + ")";
  }
  sim.Press(button);
  sim.Release(button);
  return mods + "Press(" + b + "); Release(" + b + ")";
}

std::string RandomRunTest::Drag() {
  static const char* const from[] = {"ProcessWin", "ProcessWin", "AboutWin", "PrefWin",
                                     "DonationwareInfoWin", "OptionFunctionWin"};
  std::string what;
  if (auto p = PointIn(from[Pick(std::size(from))])) what = MoveTo(p->first, p->second, 1) + "; ";
  const int toX = sim.PointerX() + Range(-300, 300), toY = sim.PointerY() + Range(-300, 300);
  const int steps = Range(1, 6);
  const int button = Chance(0.85) ? 1 : 2;
  sim.Drag(toX, toY, steps, button);
  return what + "Drag(" + std::to_string(toX) + ", " + std::to_string(toY) + ", " +
         std::to_string(steps) + ", " + std::to_string(button) + ")";
}

std::string RandomRunTest::ContextualClick() {
  // A secondary click on one of the palette's icons, which offers its menu.
  const SimWindow* w = sim.FindWindow("ProcessWin");
  const ProcessWin* p = Existing<ProcessWin>();
  if (!w || !p || p->ProcessInfoArr.empty()) return Move();
  const int cell = p->CurrIconSize + 2;
  const int x = w->left + p->DefaultLeft + Pick(static_cast<int>(p->ProcessInfoArr.size())) * cell +
                Range(16, cell - 1);
  const int y = w->top + p->DefaultTop + Range(16, cell - 1);
  std::string what = MoveTo(x, y, 1);
  sim.Press(2);
  sim.Release(2);
  return what + "; Press(2); Release(2)";
}

std::string RandomRunTest::PopupChoice() {
  const SimPopup* popup = sim.Popup();
  if (!popup) return "(no popup)";
  if (Chance(0.2)) {
    sim.DismissPopup();
    return "DismissPopup()";
  }
  const std::string item = popup->items[Pick(static_cast<int>(popup->items.size()))];
  if (popup->className == "ProcessWin") chosen_ = item;
  sim.ChoosePopupItem(item);
  return "ChoosePopupItem(" + Quote(item) + ")";
}

std::string RandomRunTest::StatusClick() {
  const bool twice = Chance(0.3);
  sim.ClickStatusItem(twice);
  return twice ? "ClickStatusItem(true)" : "ClickStatusItem()";
}

std::string RandomRunTest::Menu() {
  const std::string item = kMenuItems[Pick(static_cast<int>(kMenuItems.size()))];
  sim.ChooseMenu(item);
  return "ChooseMenu(" + Quote(item) + ")";
}

std::string RandomRunTest::Focus() {
  // The desktop reports a change of focus; now and then a repeated one.
  const Application* app = Runtime::CurrentApplication();
  const bool active = app && app->Active();
  if (active != Chance(0.9)) {
    sim.Activate();
    return "Activate()";
  }
  sim.Deactivate();
  return "Deactivate()";
}

std::string RandomRunTest::Processes() {
  std::vector<int> running;
  for (int pid : others_)
    if (sim.Process(pid)) running.push_back(pid);
  const int r = Pick(10);
  if (r < 4 || running.empty()) {
    if (running.size() >= 24) return "(process table full)";
    AddApp(kExecutables[Pick(static_cast<int>(kExecutables.size()))], Chance(0.7));
    const SimProcess& p = *sim.Process(nextPid_ - 1);
    return "AddProcess(" + std::to_string(p.pid) + ", " + Quote(p.path) + ")";
  }
  const int pid = running[Pick(static_cast<int>(running.size()))];
  if (r < 7) {
    sim.RemoveProcess(pid);
    return "RemoveProcess(" + std::to_string(pid) + ")";
  }
  if (r < 8) {
    const bool ignored = Chance(0.7);
    sim.SetQuitIgnored(pid, ignored);
    return "SetQuitIgnored(" + std::to_string(pid) + ", " + (ignored ? "true" : "false") + ")";
  }
  const int error = Chance(0.5) ? EPERM : 0;
  sim.SetKillError(pid, error);
  return "SetKillError(" + std::to_string(pid) + ", " + std::to_string(error) + ")";
}

std::string RandomRunTest::ControlClick() {
  // The buttons, boxes and links of the windows that have them, mostly the
  // preferences window's OK and Cancel.
  std::vector<std::string> open;
  for (const char* cls : {"PrefWin", "PrefWin", "AboutWin", "DonationwareInfoWin"})
    if (sim.FindWindow(cls)) open.push_back(cls);
  if (open.empty()) return Move();
  const std::string cls = open[Pick(static_cast<int>(open.size()))];
  const Window* w = sim.FindWindow(cls)->owner;
  std::vector<const Control*> controls;
  for (const auto& c : w->Controls())
    if (c->Visible() && c->Width() > 0 && c->Height() > 0) controls.push_back(c.get());
  if (controls.empty()) return Move();
  const Control* c = controls[Pick(static_cast<int>(controls.size()))];
  if (cls == "PrefWin" && Chance(0.6))
    c = w->FindControl(Chance(0.5) ? "OKButton" : "CancelButton");
  const int x = c->Left() + c->Width() / 2, y = c->Top() + c->Height() / 2;
  const std::string name = c->Name();  // the click may close the window
  sim.ClickWindow(cls, x, y);
  return "ClickWindow(" + Quote(cls) + ", " + std::to_string(x) + ", " + std::to_string(y) +
         ")  // " + name;
}

std::string RandomRunTest::WindowManager() {
  // The window manager closes or moves one of the program's windows (a close
  // request is what the frameless windows have for a close box), or the user
  // throws the preferences file away.
  std::vector<const SimWindow*> live;
  for (const SimWindow* w : sim.AllWindows())
    if (w->owner && !w->owner->IsClosed()) live.push_back(w);
  const int r = Pick(10);
  if (r == 0 || live.empty()) {
    std::filesystem::remove(PrefPath());
    return "remove(PrefPath())";
  }
  const std::string cls = live[Pick(static_cast<int>(live.size()))]->className;
  if (r < 7) {
    sim.RequestClose(cls);
    return "RequestClose(" + Quote(cls) + ")";
  }
  const int left = Range(-100, 1400), top = Range(-50, 850);
  sim.UserMoveWindow(cls, left, top);
  return "UserMoveWindow(" + Quote(cls) + ", " + std::to_string(left) + ", " +
         std::to_string(top) + ")";
}

// ---------------------------------------------------------------- checks

std::optional<std::string> RandomRunTest::PrefFileViolation() {
  if (!GlobalModule::MyPref || !std::filesystem::exists(PrefPath())) return std::nullopt;
  const PrefClass& mem = *GlobalModule::MyPref;
  const std::vector<uint8_t> bytes = ReadPrefBytes();
  const auto file = DecodePrefFile(bytes);
  if (!file || file->length != bytes.size())
    return "the preferences file (" + std::to_string(bytes.size()) + " bytes) is not one whole record";
  const PrefFileImage& f = file->image;
  const auto cut = [](const std::string& s) { return s.substr(0, std::min<size_t>(s.size(), 255)); };
  std::ostringstream why;
  if (Low16(mem.WinLeft) != f.winLeft) why << " WinLeft " << mem.WinLeft << "/" << f.winLeft;
  if (Low16(mem.WinTop) != f.winTop) why << " WinTop " << mem.WinTop << "/" << f.winTop;
  if (cut(mem.LastExpose) != f.lastExpose)
    why << " LastExpose " << Quote(mem.LastExpose) << "/" << Quote(f.lastExpose);
  if (cut(mem.LastScreenCapture) != f.lastScreenCapture)
    why << " LastScreenCapture " << Quote(mem.LastScreenCapture) << "/" << Quote(f.lastScreenCapture);
  const HostModifiers keys{mem.CommandKeyValue, mem.OptionKeyValue, mem.ControlKeyValue,
                           mem.ShiftKeyValue};
  if (Mods(keys) != Mods({f.command, f.option, f.control, f.shift}))
    why << " keys " << Mods(keys) << "/" << Mods({f.command, f.option, f.control, f.shift});
  // Option and Control apart show the order the flags are stored in.
  if (mem.OptionKeyValue != mem.ControlKeyValue) ++exercised_["a file with Option and Control apart"];
  if (why.str().empty()) return std::nullopt;
  return "the preferences file differs from the record (memory/file):" + why.str();
}

std::optional<std::string> RandomRunTest::Violation() {
  if (!errors.empty()) return "unhandled exception: " + errors.front();

  int palettes = 0, strips = 0;
  for (const SimWindow* w : sim.AllWindows()) {
    palettes += w->className == "ProcessWin";
    strips += w->className == "OptionFunctionWin";
  }
  if (palettes > 1) return std::to_string(palettes) + " palettes";
  if (strips > 1) return std::to_string(strips) + " strips";

  const bool open = Existing<ProcessWin>() != nullptr;
  if (open != (palettes == 1)) return "the palette's instance and its window disagree";
  // The strip and the name tip belong to a palette and go with it.
  if (strips == 1 && !open) return "a strip with no palette";
  if (const ToolTipWin* tip = Existing<ToolTipWin>(); tip && tip->Visible() && !open)
    return "a name tip with no palette";
  if (GlobalModule::ShowValue != open)
    return std::string("ShowValue is ") + (GlobalModule::ShowValue ? "true" : "false") +
           " with " + (open ? "a palette open" : "no palette open");

  // Every fade-out (palette, donation, splash, About, preferences) runs to
  // its window's close.
  const int64_t now = sim.Now();
  std::map<const Window*, FadeWatch> seen;
  for (const auto& w : LiveWindows()) {
    const auto* f = dynamic_cast<const FadingWin*>(w.get());
    if (!f) continue;
    const auto it = fades_.find(w.get());
    const bool watched = it != fades_.end() && it->second.window.lock() == w;
    if (f->FadeOutTimer && f->FadeOutTimer->Mode() != 0) {
      const int64_t since = watched ? it->second.since : now;
      if (now - since > kFadeOutDeadlineMs)
        return w->ClassName() + "'s fade-out has run " + std::to_string(now - since) +
               " ms without closing it";
      seen[w.get()] = FadeWatch{w, since};
    } else if (watched) {
      return w->ClassName() + "'s fade-out stopped and left the window open";
    }
  }
  fades_ = std::move(seen);

  return PrefFileViolation();
}

// ---------------------------------------------------------------- the model

RandomRunTest::Before RandomRunTest::Observe() {
  Before b;
  b.log = sim.Log().size();
  b.scripts = sim.Scripts().size();
  b.showWithKey = GlobalModule::ShowWithKey;
  if (sim.Process(kOwnPid)) b.running.push_back(kOwnPid);
  for (int pid : others_)
    if (sim.Process(pid)) b.running.push_back(pid);
  ProcessWin* p = Existing<ProcessWin>();
  if (!p) return b;
  b.palette = p;
  for (const auto& w : LiveWindows())
    if (w.get() == p) b.paletteRef = w;
  for (const auto& r : p->ProcessInfoArr) b.listed.push_back(r->ProcessID);
  if (p->CurrIndex >= 0 && static_cast<size_t>(p->CurrIndex) < p->ProcessInfoArr.size()) {
    const ProcessInfoClass& r = *p->ProcessInfoArr[p->CurrIndex];
    b.hoveredPid = r.ProcessID;
    b.hoveredFile = r.AppFile ? r.AppFile->NativePath().string() : "";
    if (const SimProcess* proc = sim.Process(r.ProcessID)) {
      b.hoveredRunning = true;
      b.killError = proc->killError;
    }
  }
  // The idle countdown's last tick, counted from its next one, starts the
  // fade-out; a fade-in that ends (within eleven 10 ms ticks) with the
  // palette not shown by keys starts the countdown afresh.
  const Timer& countdown = *p->AutoFadeOutTimer;
  if (countdown.Mode() == 2)
    b.countdownDue = countdown.Due() + p->AutoFadeOutCount * kCountdownTickMs;
  b.fadingIn = p->FadeTimer->Mode() != 0;
  if (b.fadingIn) b.fadeInDue = sim.Now() + 120 + (p->AutoFadeOutCount + 1) * kCountdownTickMs;
  return b;
}

std::optional<std::string> RandomRunTest::ChoiceViolation(const Before& b,
                                                          const std::vector<SimEvent>& effects,
                                                          const std::vector<std::string>& reveals) {
  const auto of = [&](const char* kind) {
    std::vector<std::pair<int, int>> v;
    for (const SimEvent& e : effects)
      if (e.kind == kind) v.emplace_back(e.pid, e.value);
    return v;
  };
  using Effects = std::vector<std::pair<int, int>>;
  const Effects kills = of("kill"), quits = of("quit"), shown = of("visible");
  const int pid = b.hoveredPid;
  const bool acts = pid != 0 && b.hoveredRunning;
  Effects wantKills, wantQuits, wantShown;
  std::vector<std::string> wantReveals;
  std::vector<int> wantListed = b.listed;
  if (pid == 0) {
    // No record under the pointer: the choice does nothing.
  } else if (chosen_ == "Kill Process") {
    if (acts) wantKills = {{pid, b.killError}};
    if (acts && b.killError != 0) {
      const std::string msg = "Can't kill the process. " + std::to_string(b.killError);
      if (sim.Details("msgbox").empty() || sim.Details("msgbox").back() != msg)
        return "a failed kill of " + std::to_string(pid) + " does not say \"" + msg + "\"";
    }
  } else if (chosen_ == "Quit Application") {
    if (acts) {
      wantQuits = {{pid, 0}};
      wantListed.erase(std::find(wantListed.rbegin(), wantListed.rend(), pid).base() - 1);
    }
  } else if (chosen_ == "Hide Application") {
    if (acts) wantShown = {{pid, 0}};
  } else if (chosen_ == "Hide Others") {
    // The record's application comes forward, then every other process hides.
    if (acts) wantShown.emplace_back(pid, 1);
    for (int other : b.running)
      if (other != pid) wantShown.emplace_back(other, 0);
  } else if (chosen_ == "Reveal in Finder") {
    if (!b.hoveredFile.empty()) wantReveals = {b.hoveredFile};
  }
  const auto show = [](const Effects& v) {
    std::string out;
    for (const auto& [p, value] : v) out += " " + std::to_string(p) + "/" + std::to_string(value);
    return out.empty() ? std::string(" none") : out;
  };
  std::string why;
  if (kills != wantKills) why += "; kills (pid/result)" + show(kills) + ", not" + show(wantKills);
  // The quit's value is not a result: only the pid counts.
  if (quits.size() != wantQuits.size() || (!quits.empty() && quits[0].first != wantQuits[0].first))
    why += "; quits" + show(quits) + ", not" + show(wantQuits);
  if (shown != wantShown) why += "; shown/hidden (pid/visible)" + show(shown) + ", not" + show(wantShown);
  if (reveals != wantReveals)
    why += "; revealed " + (reveals.empty() ? std::string("nothing") : Quote(reveals[0])) +
           ", not " + (wantReveals.empty() ? std::string("nothing") : Quote(wantReveals[0]));
  if (SamePalette(b)) {
    std::vector<int> listed;
    for (const auto& r : Existing<ProcessWin>()->ProcessInfoArr) listed.push_back(r->ProcessID);
    if (listed != wantListed) why += "; the palette lists the wrong records afterwards";
  }
  if (acts) ++exercised_["\"" + chosen_ + "\" on a running application"];
  if (why.empty()) return std::nullopt;
  return "\"" + chosen_ + "\" on the record of pid " + std::to_string(pid) + why.substr(1);
}

std::optional<std::string> RandomRunTest::CountdownViolation(const Before& b) {
  // Not shown by keys from start to end: the watcher changed nothing
  // meanwhile, and the fade-in's end (re)starts the countdown. Shown by keys
  // from start to end, the fade-in's end leaves the countdown as it is.
  const bool notByKeys = !b.showWithKey && !GlobalModule::ShowWithKey;
  std::optional<int64_t> due = b.countdownDue;
  if (b.fadingIn && notByKeys)
    due = std::max(due.value_or(0), *b.fadeInDue);
  else if (b.fadingIn && !(b.showWithKey && GlobalModule::ShowWithKey))
    due.reset();  // when the keys came, or went, decides
  const ProcessWin* p = SamePalette(b) ? Existing<ProcessWin>() : nullptr;
  const bool fadingOut = p && p->FadeOutTimer->Mode() != 0;
  if (p && b.fadingIn && p->FadeTimer->Mode() == 0 && notByKeys) {
    ++exercised_["a fade-in's end"];
    if (!fadingOut && p->AutoFadeOutTimer->Mode() != 2)
      return "the fade-in ended without starting the idle countdown";
  }
  if (!due || sim.Now() < *due) return std::nullopt;
  // By then the palette fades out, or has closed.
  ++exercised_["an idle countdown's end"];
  if (p && !fadingOut)
    return "the idle countdown was due to start the fade-out at " + std::to_string(*due) +
           " ms; the palette rests (count " + std::to_string(p->AutoFadeOutCount) + ")";
  return std::nullopt;
}

std::optional<std::string> RandomRunTest::ModelViolation(const Before& b) {
  const auto& log = sim.Log();
  const std::vector<SimEvent> effects(log.begin() + static_cast<long>(std::min(b.log, log.size())),
                                      log.end());
  std::vector<std::string> reveals;
  for (size_t i = b.scripts; i < sim.Scripts().size(); ++i)
    if (sim.Scripts()[i].kind == ScriptCommand::Kind::Reveal) reveals.push_back(sim.Scripts()[i].path);
  if (!chosen_.empty()) return ChoiceViolation(b, effects, reveals);
  // Kills and reveals come from the contextual menu alone.
  for (const SimEvent& e : effects)
    if (e.kind == "kill") return "a kill of " + std::to_string(e.pid) + " that no one chose";
  if (!reveals.empty()) return "a reveal of " + Quote(reveals[0]) + " that no one chose";
  if (!advanced_) return std::nullopt;
  // Time alone acts only through the watcher's release, on the hovered record.
  for (const SimEvent& e : effects)
    if (e.kind == "quit" || (e.kind == "visible" && (e.pid != b.hoveredPid || e.value != 1)))
      return "with time alone, " + e.kind + " " + std::to_string(e.pid) + "/" +
             std::to_string(e.value) + " (hovered: " + std::to_string(b.hoveredPid) + ")";
  return CountdownViolation(b);
}

void RandomRunTest::Run() {
  const auto seed = static_cast<uint32_t>(EnvNumber("QB_RANDOM_SEED", kDefaultSeed));
  const long events = EnvNumber("QB_RANDOM_EVENTS", kDefaultEvents);
  std::printf("random run: seed %u, %ld events (QB_RANDOM_SEED, QB_RANDOM_EVENTS)\n", seed, events);
  rng_.seed(seed);

  StartProgram();
  if (HasFatalFailure()) return;

  std::deque<std::string> trail;
  bool wasOpen = false;
  for (long i = 0; i < events; ++i) {
    const Before before = Observe();
    trail.push_back(std::to_string(i) + " @" + std::to_string(sim.Now()) + "ms  " + Step());
    if (trail.size() > kTrailLength) trail.pop_front();
    auto v = Violation();
    if (!v) v = ModelViolation(before);
    if (v) {
      std::string last;
      for (const std::string& t : trail) last += "\n  " + t;
      FAIL() << "seed " << seed << ", event " << i << ": " << *v << "\nthe last events:" << last;
    }
    const bool open = Existing<ProcessWin>() != nullptr;
    paletteOpenEvents_ += open;
    palettesSeen_ += open && !wasOpen;
    wasOpen = open;
    // The host's record and its closed windows would otherwise grow with the run.
    if (i % 1000 == 999) {
      sim.ClearLog();
      sim.ForgetClosedWindows();
    }
  }
  std::printf("random run: the palette was open after %ld of %ld events (%ld openings)\n",
              paletteOpenEvents_, events, palettesSeen_);
  // A run that did little proves little.
  EXPECT_GT(palettesSeen_, 0) << "no palette was ever opened";
  static const char* const kChecks[] = {
      "\"Kill Process\" on a running application",     "\"Quit Application\" on a running application",
      "\"Hide Application\" on a running application", "\"Hide Others\" on a running application",
      "\"Reveal in Finder\" on a running application", "a fade-in's end",
      "an idle countdown's end",                       "a file with Option and Control apart"};
  for (const char* check : kChecks) {
    std::printf("random run: %s, %ld times\n", check, exercised_[check]);
    if (events >= kEventsForFullCoverage) {
      EXPECT_GT(exercised_[check], 0) << "never checked: " << check;
    }
  }
}

TEST_F(RandomRunTest, HoldsItsInvariantsThroughALongRandomRun) { Run(); }

}  // namespace
}  // namespace qb::test
