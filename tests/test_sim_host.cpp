// What the simulated host itself must get right: the clock, pointer routing,
// contextual menus, the process table and self-activation.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/framework/Application.h"
#include "platform/framework/Timer.h"
#include "platform/framework/Window.h"
#include "platform/host/sim/SimHost.h"
#include "platform/kit/EventsMBS.h"
#include "platform/kit/ProcessMBS.h"

namespace qb {
namespace {

using Events = std::vector<std::string>;

// A window that writes down the pointer events it gets.
class RecordingWin : public Window {
 public:
  // The position is only stored here and applied in Layout, while width and height go straight to
  // the design size.
  RecordingWin(std::string name, int left, int top, int width, int height)
      : Window(std::move(name)), left0_(left), top0_(top) {
    SetDesignSize(width, height);
  }
  // Each entry is a short text such as "enter" or "move 10,20", so the tests can compare the whole
  // sequence against a literal list.
  Events events;
  // Returned from Event_MouseDown; the contextual-menu test sets it to false before its secondary
  // click.
  bool claimPress = true;

  void Event_MouseEnter() override { events.push_back("enter"); }
  void Event_MouseExit() override { events.push_back("exit"); }
  // Coordinates arrive in the window's own frame: with the pointer at screen (160,170) over a
  // window at (150,150), this records "move 10,20".
  void Event_MouseMove(int x, int y) override { events.push_back(At("move", x, y)); }
  void Event_MouseDrag(int x, int y) override { events.push_back(At("drag", x, y)); }
  bool Event_MouseDown(int x, int y) override {
    events.push_back(At("down", x, y));
    return claimPress;
  }
  void Event_MouseUp(int x, int y) override { events.push_back(At("up", x, y)); }
  // Appends the four items, the "-" separator included, that the contextual-menu test expects to
  // find in the popup, in this order.
  bool Event_ConstructContextualMenu(MenuItem& base, int, int) override {
    for (const char* text : {"Show", "-", "Hide Application", "Quit"})
      base.Append(New<MenuItem>(text));
    return true;
  }
  // Records the chosen item's text, for example "menu Hide Application", so the test can see that
  // the choice reached the window.
  bool Event_ContextualMenuAction(MenuItem& hit) override {
    events.push_back("menu " + hit.Text);
    return true;
  }

 protected:
  // Places the window at the position given to the constructor each time layout runs.
  void Layout() override {
    SetLeft(left0_);
    SetTop(top0_);
  }

 private:
  // Joins the event word and the point, for example At("drag", 60, 60) gives "drag 60,60".
  static std::string At(const char* what, int x, int y) {
    return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
  }
  int left0_, top0_;
};

// Covers screen x and y from 100 to 300; FrontWin covers 150 to 350, so the two overlap from 150
// to 300.
class BackWin : public RecordingWin {
 public:
  BackWin() : RecordingWin("BackWin", 100, 100, 200, 200) {}
};
class FrontWin : public RecordingWin {
 public:
  FrontWin() : RecordingWin("FrontWin", 150, 150, 200, 200) {}
};

// Sees every press and release of its window, as the palette's listener does.
class ListenerLog : public CarbonWindowsEventsMBS {
 public:
  // Keeps a reference to the vector, which must outlive the listener; the test passes the window's
  // own events so listener and window entries interleave in one list.
  explicit ListenerLog(Events& out) : out_(out) {}
  // Logs the button number; the contextual-menu test shows the window's own "down" still following
  // after this returns false.
  bool MouseDown(float, float, int, int button, int, int) override {
    out_.push_back("listener down " + std::to_string(button));
    return false;
  }
  bool MouseUp(float, float, int, int button, int, int) override {
    out_.push_back("listener up " + std::to_string(button));
    return false;
  }

 private:
  Events& out_;
};

class TimerWin : public Window {
 public:
  TimerWin() : Window("TimerWin") {}
  Events ticks;

 protected:
  void CreateControls() override {
    // Created A first, so A goes first when both fall due at once.
    for (auto [name, period] : {std::pair{"A", 30}, std::pair{"B", 20}})
      AddTimer(name, 2, period)->Action = [this](Timer& t) {
        // Each tick records its timer and the clock when it ran, for example "B@20".
        ticks.push_back(t.Name() + "@" + std::to_string(Runtime::Now()));
      };
  }
};

class RedWin : public Window {
 public:
  RedWin() : Window("RedWin") {
    SetDesignSize(10, 10);
    // A solid red 10 by 10 window, so the screenshot test can sample one pixel inside it and one
    // just outside it.
    HasBackColor = true;
    BackColor = RGB(255, 0, 0);
  }
};

class SimHostTest : public testing::Test {
 protected:
  // Installed before every test, so the windows that Instance creates attach to this host.
  void SetUp() override { host.Install(); }
  SimHost host;
};

TEST_F(SimHostTest, AdvanceDeliversTimersInDueOrderAndLandsOnTarget) {
  auto& w = Instance<TimerWin>();
  // From 0 to 65: B at 20, A at 30, B at 40, then A and B both at 60; B's next tick at 80 and A's
  // at 90 lie past 65.
  host.Advance(65);
  EXPECT_EQ(w.ticks, (Events{"B@20", "A@30", "B@40", "A@60", "B@60"}));
  EXPECT_EQ(host.Now(), 65);
  // A tick due exactly at the target is delivered.
  host.Advance(15);
  // From 65 to 80, B's tick at 80 falls exactly on the target and is delivered; A's next tick at
  // 90 is not.
  EXPECT_EQ(w.ticks.back(), "B@80");
  EXPECT_EQ(w.ticks.size(), 6u);
  EXPECT_EQ(host.Now(), 80);
}

TEST_F(SimHostTest, PointerGoesToTheTopMostWindowInItsCoordinates) {
  auto& back = Instance<BackWin>();
  auto& front = Instance<FrontWin>();  // shown last: on top where they overlap
  host.MoveTo(160, 170);
  EXPECT_EQ(front.events, (Events{"enter", "move 10,20"}));
  EXPECT_TRUE(back.events.empty());

  // (120,130) lies inside the back window's 100 to 300 but left of the front window's 150, so
  // front gets "exit" and back gets local 20,30.
  host.MoveTo(120, 130);  // only the back window is there
  EXPECT_EQ(front.events.back(), "exit");
  EXPECT_EQ(back.events, (Events{"enter", "move 20,30"}));

  // Showing the back window raises it, so (160,170) now reaches it at local (60,70).
  back.Show();  // now on top
  host.MoveTo(160, 170);
  EXPECT_EQ(back.events.back(), "move 60,70");
  EXPECT_EQ(front.events.back(), "exit");

  // Fully transparent still takes input; hidden does not.
  back.ApplyTransparency(250);
  host.MoveTo(161, 170);
  EXPECT_EQ(back.events.back(), "move 61,70");
  back.Hide();
  host.MoveTo(162, 170);
  // With the back window hidden, the front window receives the pointer again, at local (12,20).
  EXPECT_EQ(front.events.back(), "move 12,20");
  EXPECT_EQ(host.WindowAt(162, 170), host.FindWindow("FrontWin"));
}

TEST_F(SimHostTest, PressCapturesThePointerUntilRelease) {
  auto& back = Instance<BackWin>();
  auto& front = Instance<FrontWin>();
  // These modifiers are read back at the end of the test as cmdKey | shiftKey.
  host.SetModifiers({.command = true, .shift = true});
  host.MoveTo(300, 300);  // front only
  host.Press();
  // The move takes two steps, (210,210) and then (120,120); both reach the front window as drags
  // at (60,60) and (-30,-30), because the press holds the pointer there.
  host.MoveTo(120, 120, 2);  // over the back window, button held
  host.Release();
  EXPECT_EQ(front.events,
            (Events{"enter", "move 150,150", "down 150,150", "drag 60,60", "drag -30,-30",
                    "up -30,-30", "exit"}));
  // The back window hears of the pointer only after the release, at its local (20,20).
  EXPECT_EQ(back.events, (Events{"enter", "move 20,20"}));
  EXPECT_EQ(host.ModifierFlags(), cmdKey | shiftKey);
}

TEST_F(SimHostTest, ScreenshotShowsWindowsAtTheirLevelsOpacity) {
  auto& w = Instance<RedWin>();
  const QColor desktop(0, 0, 255);
  struct Case {
    int level, red, blue;
  };
  // Level 0 shows pure red and 100 roughly half red and half blue, while 200 and 300 show only the
  // blue desktop; (15,5) is outside the 10-pixel window and always shows the desktop.
  for (const Case& c : {Case{0, 255, 0}, Case{100, 128, 127}, Case{200, 0, 255}, Case{300, 0, 255}}) {
    w.ApplyTransparency(c.level);
    const QImage shot = host.Screenshot(desktop);
    const QColor inside = shot.pixelColor(5, 5);
    EXPECT_NEAR(inside.red(), c.red, 2) << c.level;
    EXPECT_NEAR(inside.blue(), c.blue, 2) << c.level;
    EXPECT_EQ(shot.pixelColor(15, 5), desktop) << c.level;
  }
  // The host records every level applied to the window, in order.
  EXPECT_EQ(host.Levels("RedWin"), (std::vector<int>{0, 100, 200, 300}));
}

TEST_F(SimHostTest, ContextualMenuItemIsChosenByText) {
  auto& front = Instance<FrontWin>();
  front.claimPress = false;
  auto listener = std::make_shared<ListenerLog>(front.events);
  // The listener writes into front.events, so its entries can be checked in order against the
  // window's own.
  listener->Listen(front);
  EXPECT_FALSE(host.ChoosePopupItem("Quit"));  // no menu open

  // A secondary click at window point (10,20); the popup's screen position 160,170 is the window
  // origin 150,150 plus that point.
  host.ClickWindow("FrontWin", 10, 20, kSecondaryButton);
  const SimPopup* popup = host.Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->className, "FrontWin");
  EXPECT_EQ(popup->items, (Events{"Show", "-", "Hide Application", "Quit"}));
  EXPECT_EQ(popup->x, 160);
  EXPECT_EQ(popup->y, 170);
  // The menu took the release from the window.
  EXPECT_EQ(front.events, (Events{"enter", "move 10,20", "listener down 2", "down 10,20"}));

  // A text that matches no item returns false and leaves the popup open.
  EXPECT_FALSE(host.ChoosePopupItem("Hide Others"));
  ASSERT_NE(host.Popup(), nullptr);  // still open
  EXPECT_TRUE(host.ChoosePopupItem("Hide Application"));
  EXPECT_EQ(host.Popup(), nullptr);
  EXPECT_EQ(front.events.back(), "menu Hide Application");
  // The logged value is the chosen item's zero-based index: Show 0, "-" 1, Hide Application 2.
  EXPECT_EQ(host.Last("popup.choose").value, 2);
}

TEST_F(SimHostTest, ProcessTableOutcomes) {
  // Pid 10 is an ordinary process, 11 carries its own name and ignores quit, and 12 refuses kill
  // with EPERM.
  host.AddProcess(10, "/Applications/Mail.app/Contents/MacOS/Mail");
  host.AddProcess(11, "/usr/bin/stubborn", "Stubborn");
  host.AddProcess(12, "/usr/bin/guarded");
  host.SetQuitIgnored(11);
  host.SetKillError(12, EPERM);

  host.QuitProcess(10);
  host.QuitProcess(11);
  // Pid 99 is in no table, but the quit attempt is still logged, as Pids("quit") shows.
  host.QuitProcess(99);
  EXPECT_EQ(host.Process(10), nullptr);
  ASSERT_NE(host.Process(11), nullptr);
  EXPECT_EQ(host.Process(11)->name, "Stubborn");
  EXPECT_EQ(host.Pids("quit"), (std::vector<int>{10, 11, 99}));

  struct Case {
    int pid, result;
    bool remains;
  };
  // Kill removes 11 even though it ignored quit, leaves 12 on EPERM, and reports ESRCH for the
  // unknown 99.
  for (const Case& c : {Case{12, EPERM, true}, Case{11, 0, false}, Case{99, ESRCH, false}}) {
    EXPECT_EQ(host.KillProcess(c.pid), c.result) << c.pid;
    EXPECT_EQ(host.Process(c.pid) != nullptr, c.remains) << c.pid;
  }
  EXPECT_EQ(host.Values("kill"), (std::vector<int>{EPERM, 0, ESRCH}));
  ASSERT_EQ(host.Processes().size(), 1u);
  // No name was given for 12, and the one left is named after the last part of its path.
  EXPECT_EQ(host.Processes()[0].name, "guarded");
}

// Between the walk that found a process and the action on it, the process
// ended and another got its pid: the action leaves the newcomer alone.
TEST_F(SimHostTest, AnActionReachesOnlyTheProcessItsWalkFound) {
  // Each row pairs an action with the log kind it produces when it does reach a process.
  struct Row {
    const char* what;
    std::function<void(ProcessMBS&)> act;
    const char* kind;
  };
  const Row rows[] = {
      {"hide", [](ProcessMBS& p) { p.SetVisible(false); }, "visible"},
      {"show", [](ProcessMBS& p) { p.SetVisible(true); }, "visible"},
      {"quit", [](ProcessMBS& p) { p.QuitProcess(); }, "quit"},
      {"kill", [](ProcessMBS& p) { EXPECT_EQ(p.KillProcess(), 0) << "gone, as asked"; }, "kill"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    host.AddProcess(10, "/usr/bin/first");
    ProcessMBS p;
    ASSERT_TRUE(p.GetFirstProcess());
    ASSERT_EQ(p.ProcessID(), 10);
    // The pid is reused by a new process of the same program, while p still holds what its earlier
    // walk found.
    host.RemoveProcess(10);
    host.AddProcess(10, "/usr/bin/first");  // the same program again, a new process
    // Clearing the log makes the counts below reflect only the action on the stale handle.
    host.ClearLog();
    r.act(p);
    EXPECT_EQ(host.Count(r.kind), 0);
    ASSERT_NE(host.Process(10), nullptr);
    // Visibility is untouched, even by the "hide" row.
    EXPECT_TRUE(host.Process(10)->visible);

    // Found afresh, it is acted on.
    ASSERT_TRUE(p.GetFirstProcess());
    r.act(p);
    EXPECT_EQ(host.Pids(r.kind), std::vector<int>{10});
    // Removed so that the next row's AddProcess starts again from an empty table.
    host.RemoveProcess(10);
  }
}

class CountingApp : public Application {
 public:
  int activations = 0;
  void Event_Activate() override { ++activations; }
};

TEST_F(SimHostTest, LaunchingOwnBundleActivatesOnlyWhenInactive) {
  const std::string exe = host.MakeTempBundle(false);
  // Cutting at "/Contents/" gives the bundle root, for example "/tmp/X.app/Contents/MacOS/X"
  // becomes "/tmp/X.app".
  const std::string bundle = exe.substr(0, exe.find("/Contents/"));
  auto app = std::make_shared<CountingApp>();
  Runtime::RegisterApplication(app);
  // The program's own process, pid 500, starts hidden so that the first launch has something to
  // activate.
  host.AddOwnProcess(500);
  host.SetProcessVisible(500, false);
  EXPECT_TRUE(host.ProgramHidden());

  EXPECT_TRUE(host.Launch(bundle, true));
  EXPECT_EQ(app->activations, 0);  // an event of its own, after the launch
  host.DeliverPosted();
  EXPECT_EQ(app->activations, 1);
  EXPECT_FALSE(host.ProgramHidden());

  EXPECT_TRUE(host.Launch(bundle, true));  // already active
  host.DeliverPosted();
  // Neither the launch while already active nor the launch of the executable with false adds an
  // activation.
  EXPECT_TRUE(host.Launch(exe, false));
  host.DeliverPosted();
  EXPECT_EQ(app->activations, 1);
  EXPECT_FALSE(host.Launch(bundle + "/Missing.app", true));
  // Four launches are logged, including the failed one of a missing bundle.
  EXPECT_EQ(host.Count("launch"), 4);
}

}  // namespace
}  // namespace qb
