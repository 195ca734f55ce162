// A long run of random user and system events on the simulated host, with the
// program's invariants checked after every one. The seed is fixed and printed;
// QB_RANDOM_SEED and QB_RANDOM_EVENTS override the seed and the event count.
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

namespace qb::test {
namespace {

constexpr uint32_t kDefaultSeed = 20100122;
constexpr long kDefaultEvents = 100000;
// A fade-out lasts well under a second; one running this long never ends.
constexpr int64_t kFadeOutDeadlineMs = 10000;
constexpr size_t kTrailLength = 20;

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
    WritePrefBytes({0, 0, 0, 0, 0, 0, 1, 1, 1, 0});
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
  PrefClass file;
  file.ReadPrefMethod();
  const auto cut = [](const std::string& s) { return s.substr(0, std::min<size_t>(s.size(), 255)); };
  std::ostringstream why;
  if (Low16(mem.WinLeft) != file.WinLeft) why << " WinLeft " << mem.WinLeft << "/" << file.WinLeft;
  if (Low16(mem.WinTop) != file.WinTop) why << " WinTop " << mem.WinTop << "/" << file.WinTop;
  if (cut(mem.LastExpose) != file.LastExpose)
    why << " LastExpose " << Quote(mem.LastExpose) << "/" << Quote(file.LastExpose);
  if (cut(mem.LastScreenCapture) != file.LastScreenCapture)
    why << " LastScreenCapture " << Quote(mem.LastScreenCapture) << "/"
        << Quote(file.LastScreenCapture);
  if (mem.CommandKeyValue != file.CommandKeyValue || mem.OptionKeyValue != file.OptionKeyValue ||
      mem.ControlKeyValue != file.ControlKeyValue || mem.ShiftKeyValue != file.ShiftKeyValue)
    why << " keys " << Mods({mem.CommandKeyValue, mem.OptionKeyValue, mem.ControlKeyValue,
                             mem.ShiftKeyValue})
        << "/"
        << Mods({file.CommandKeyValue, file.OptionKeyValue, file.ControlKeyValue,
                 file.ShiftKeyValue});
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
    trail.push_back(std::to_string(i) + " @" + std::to_string(sim.Now()) + "ms  " + Step());
    if (trail.size() > kTrailLength) trail.pop_front();
    if (auto v = Violation()) {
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
}

TEST_F(RandomRunTest, HoldsItsInvariantsThroughALongRandomRun) { Run(); }

}  // namespace
}  // namespace qb::test
