// The framework's promises every window relies on: timers on a virtual clock,
// implicit instances, closing inside a handler, errors leaving a handler, a
// message box that waits, and the keys that press a window's buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/Application.h"
#include "platform/framework/Window.h"
#include "platform/host/sim/SimHost.h"

namespace qb {
namespace {

// Shared record of which handler ran, and when. SetUp clears it before each test.
std::vector<std::string> g_trace;

// Three timers, all created at mode 0. A and B have period 10 and Once has period 25. A is created
// before B, and that order breaks ties when both fall due together.
class ProbeWin : public Window {
 public:
  ProbeWin() : Window("ProbeWin") {}
  // These counters are static, so they outlive each window. SetUp resets them so counts start at
  // zero in every test.
  static inline int opens = 0, closes = 0;
  Timer* A = nullptr;
  Timer* B = nullptr;
  Timer* Once = nullptr;
  bool closeOnTick = false;
  // Counts ticks in which IsClosed already reported true right after Close.
  int ticksAfterClose = 0;

  void Event_Open() override { ++opens; }
  void Event_Close() override { ++closes; }

 protected:
  void Layout() override { SetDesignSize(50, 40); }
  void CreateControls() override {
    A = AddTimer("A", 0, 10);
    A->Action = [this](Timer&) {
      g_trace.push_back("A@" + std::to_string(Runtime::Now()));
      if (closeOnTick) {
        Close();
        // The window is still whole until the turn ends.
        ticksAfterClose += IsClosed() ? 1 : 0;
      }
    };
    B = AddTimer("B", 0, 10);
    B->Action = [](Timer&) { g_trace.push_back("B@" + std::to_string(Runtime::Now())); };
    Once = AddTimer("Once", 0, 25);
    Once->Action = [](Timer&) { g_trace.push_back("Once@" + std::to_string(Runtime::Now())); };
  }
};

// A window with a default and a cancel button among other controls.
class ButtonsWin : public Window {
 public:
  ButtonsWin() : Window("ButtonsWin") {}
  PushButton* Plain = nullptr;
  PushButton* OK = nullptr;
  PushButton* Cancel = nullptr;

 protected:
  void Layout() override { SetDesignSize(200, 100); }
  void CreateControls() override {
    // Each button records its own name in g_trace when pressed. The tests compare that trace
    // against the row's expected presses.
    auto button = [this](const char* name) {
      auto* b = AddControl<PushButton>(name);
      b->SetCaption(name);
      b->Action = [name] { g_trace.push_back(name); };
      return b;
    };
    Plain = button("Plain");
    Plain->Place(10, 10, 60, 20);
    Cancel = button("Cancel");
    Cancel->Place(10, 60, 60, 20);
    // Escape looks for the button with Cancel set, and Return and Enter look for the one with
    // Default set.
    Cancel->Cancel = true;
    OK = button("OK");
    OK->Place(100, 60, 60, 20);
    OK->Default = true;
  }
};

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.Install();
    g_trace.clear();
    ProbeWin::opens = ProbeWin::closes = 0;
    // Unhandled exceptions are collected in errors instead of being reported, so tests can count
    // them.
    Runtime::SetUnhandledExceptionHandler([this](const std::exception& e) { errors.push_back(e.what()); });
  }
  void TearDown() override {
    Runtime::Shutdown();
    // Restores the default reporting, which DefaultUnhandledHandlerWritesOneLineAndCounts relies
    // on.
    Runtime::SetUnhandledExceptionHandler(nullptr);
  }
  SimHost sim;
  std::vector<std::string> errors;
};

TEST_F(FrameworkTest, TimersTickOnTheVirtualClockInDueThenCreationOrder) {
  ProbeWin& w = Instance<ProbeWin>();
  w.B->SetMode(2);  // started first, but created after A
  w.A->SetMode(2);
  w.Once->SetMode(1);
  // The first period ends at 10, so nothing ticks by 9.
  sim.Advance(9);
  EXPECT_TRUE(g_trace.empty());
  sim.Advance(21);  // to 30
  // A and B both fall due at 10, 20 and 30, and A always runs first despite being started second.
  // Once's single tick falls at 25, between them.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"A@10", "B@10", "A@20", "B@20", "Once@25", "A@30", "B@30"}));
  EXPECT_EQ(w.Once->Mode(), 0) << "a Mode 1 timer ticks once";
  EXPECT_EQ(sim.Now(), 30);

  // Setting the mode again restarts the period from that moment.
  g_trace.clear();
  sim.Advance(5);
  // At 35 A restarts its period, so its next tick is at 45. B is stopped, so only A@45 appears.
  w.A->SetMode(2);
  w.B->SetMode(0);
  sim.Advance(10);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"A@45"}));
}

TEST_F(FrameworkTest, ImplicitInstanceIsBuiltOnReferenceAndReleasedByClose) {
  // Existing only looks; unlike Instance, it builds nothing.
  EXPECT_EQ(Existing<ProbeWin>(), nullptr);
  ProbeWin& first = Instance<ProbeWin>();
  EXPECT_EQ(ProbeWin::opens, 1);
  EXPECT_TRUE(first.Visible());
  ASSERT_NE(sim.FindWindow("ProbeWin"), nullptr);
  // frontCounter rises whenever the window is brought forward, so a larger value after Show proves
  // it moved to the front.
  const uint64_t front = sim.FindWindow("ProbeWin")->frontCounter;

  // Show on a live window only brings it forward.
  Instance<ProbeWin>().Show();
  EXPECT_EQ(&Instance<ProbeWin>(), &first);
  EXPECT_EQ(ProbeWin::opens, 1);
  EXPECT_GT(sim.FindWindow("ProbeWin")->frontCounter, front);

  // Hide keeps the instance.
  first.Hide();
  EXPECT_EQ(Existing<ProbeWin>(), &first);
  EXPECT_FALSE(first.Visible());

  // The close happens inside a dispatched turn. When Dispatch returns, Event_Close has run once
  // and the implicit instance is released.
  Runtime::Dispatch([&] { first.Close(); });
  EXPECT_EQ(ProbeWin::closes, 1);
  EXPECT_EQ(Existing<ProbeWin>(), nullptr);
  EXPECT_EQ(sim.FindWindow("ProbeWin"), nullptr);

  ProbeWin& second = Instance<ProbeWin>();
  // Referencing after the release builds and opens a new window, so opens reaches 2.
  EXPECT_EQ(ProbeWin::opens, 2);
  EXPECT_FALSE(second.IsClosed());
}

TEST_F(FrameworkTest, AHandlerClosingItsOwnWindowFinishesAndItsTimersStop) {
  ProbeWin& w = Instance<ProbeWin>();
  w.closeOnTick = true;
  w.A->SetMode(2);
  w.B->SetMode(2);
  // A ticks at 10 and closes its own window inside the handler; the handler finishes without
  // raising anything.
  sim.Advance(10);
  EXPECT_EQ(Existing<ProbeWin>(), nullptr);
  EXPECT_EQ(ProbeWin::closes, 1);
  g_trace.clear();
  sim.Advance(100);
  EXPECT_TRUE(g_trace.empty()) << "timers of a closed window never tick again";
  EXPECT_TRUE(errors.empty());
}

TEST_F(FrameworkTest, AnErrorLeavingAHandlerIsReportedAndTheLoopGoesOn) {
  ProbeWin& w = Instance<ProbeWin>();
  w.A->Action = [](Timer&) {
    Ref<Picture> absent;
    // Dereferencing an empty Ref throws inside the timer's action.
    absent->Width();  // NilObjectException
  };
  w.A->SetMode(2);
  w.B->SetMode(2);
  sim.Advance(20);
  // A falls due at 10 and 20, and each throw reaches the handler once.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "B@20"), 1) << "the other timer keeps ticking";
}

TEST_F(FrameworkTest, DefaultUnhandledHandlerWritesOneLineAndCounts) {
  Runtime::SetUnhandledExceptionHandler(nullptr);
  testing::internal::CaptureStderr();
  const int before = Runtime::UnhandledCount();
  Runtime::Dispatch([] { throw NilObjectException(); });
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Runtime::UnhandledCount(), before + 1);
  // The default handler writes exactly one line, naming the exception, and increments
  // UnhandledCount.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  EXPECT_NE(out.find("NilObjectException"), std::string::npos);
}

TEST_F(FrameworkTest, AMessageBoxHoldsEveryOtherEventAndTickUntilItsTurnHasEnded) {
  ProbeWin& w = Instance<ProbeWin>();
  w.A->SetMode(2);
  sim.WhileMsgBoxUp([&](const std::string& text) {
    g_trace.push_back("up: " + text);
    EXPECT_TRUE(sim.MsgBoxUp());
    // A, started at 0, falls due at 10, 20 and 30 during this advance.
    sim.Advance(35);  // A falls due three times meanwhile
    // While the box is up, this event is queued rather than run.
    Runtime::Dispatch([] { g_trace.push_back("event"); });
    g_trace.push_back("ok");
  });
  Runtime::Dispatch([] {
    g_trace.push_back("before");
    MsgBox("Wait");
    g_trace.push_back("after");
  });
  EXPECT_FALSE(sim.MsgBoxUp());
  // What waited comes after the turn in arrival order; the missed ticks are skipped.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"before", "up: Wait", "ok", "after", "A@35", "event"}));
  std::vector<std::string> box;
  for (const auto& e : sim.Log())
    if (e.kind.starts_with("msgbox")) box.push_back(e.kind + " " + e.detail);
  EXPECT_EQ(box, (std::vector<std::string>{"msgbox Wait", "msgbox.ok Wait"}));
  g_trace.clear();
  sim.Advance(10);
  // The period restarts from 35, so the next tick is at 45.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"A@45"})) << "the timer runs on from there";
}

TEST_F(FrameworkTest, ReturnAndEnterPressTheEnabledDefaultButtonEscapeTheCancelButton) {
  struct Row {
    const char* what;
    Key key;
    HostModifiers held;
    bool okEnabled, cancelEnabled;
    std::vector<std::string> pressed;
  };
  // Shift does not stop Return from pressing the default button, but Control, Command and Option
  // stop any press. A disabled button is never pressed, even when the other one is enabled.
  const std::vector<Row> rows = {
      {"Return", Key::Return, {}, true, true, {"OK"}},
      {"Enter", Key::Enter, {}, true, true, {"OK"}},
      {"Escape", Key::Escape, {}, true, true, {"Cancel"}},
      {"Shift+Return", Key::Return, {.shift = true}, true, true, {"OK"}},
      {"Return, default disabled", Key::Return, {}, false, true, {}},
      {"Escape, cancel disabled", Key::Escape, {}, true, false, {}},
      {"Escape, default disabled", Key::Escape, {}, false, true, {"Cancel"}},
      {"Control+Return", Key::Return, {.control = true}, true, true, {}},
      {"Command+Escape", Key::Escape, {.command = true}, true, true, {}},
      {"Option+Enter", Key::Enter, {.option = true}, true, true, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row reuses the same window, so both buttons' enabled state is set again every row.
    ButtonsWin& w = Instance<ButtonsWin>();
    w.OK->SetEnabled(r.okEnabled);
    w.Cancel->SetEnabled(r.cancelEnabled);
    g_trace.clear();
    sim.SetModifiers(r.held);
    sim.PressKey("ButtonsWin", r.key);
    // Modifiers are released so they do not carry into the next row.
    sim.ReleaseModifiers();
    EXPECT_EQ(g_trace, r.pressed);
  }

  // A window without such buttons, and a hidden default button: nothing.
  g_trace.clear();
  Instance<ButtonsWin>().OK->SetEnabled(true);
  Instance<ButtonsWin>().OK->SetVisible(false);
  sim.PressKey("ButtonsWin", Key::Return);
  // ProbeWin has no buttons at all, so none of the three keys may press anything there.
  Instance<ProbeWin>();
  for (Key k : {Key::Return, Key::Enter, Key::Escape}) sim.PressKey("ProbeWin", k);
  EXPECT_TRUE(g_trace.empty());
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace qb
