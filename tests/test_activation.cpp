// The activation watcher: the modifier chord shows the palette, its release
// fades the palette out and brings the hovered application forward.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/RunningProgram.h"

namespace qb::test {
namespace {

// One flag per modifier, in the order command, option, control, shift. Choose and Hold pass them
// on in that order, so initialisers such as kChord must keep it.
struct Keys {
  bool command, option, control, shift;
};

class ActivationTest : public RunningProgramTest {
 protected:
  // Writes the four preference flags that make up the chord. Choosing all false (kNone) leaves a
  // chord that nothing held can match, as WithNoKeyChosenNothingEverMatches checks.
  void Choose(Keys k) {
    Pref().CommandKeyValue = k.command;
    Pref().OptionKeyValue = k.option;
    Pref().ControlKeyValue = k.control;
    Pref().ShiftKeyValue = k.shift;
  }
  using RunningProgramTest::Hold;
  // The using-declaration above keeps the base's four-bool Hold callable, since declaring this
  // Keys overload would otherwise hide it.
  void Hold(Keys k) { Hold(k.command, k.option, k.control, k.shift); }
  // Dereferences without a check, so call it only after StartUp has created the watcher.
  CheckVisibleTimerWin& Watcher() { return *Existing<CheckVisibleTimerWin>(); }
  // Counts every logged "window.create" whose detail is ProcessWin, including palettes already
  // closed. A count of 2 therefore shows that a second palette was built.
  int PalettesBuilt() const {
    int n = 0;
    for (const std::string& d : sim.Details("window.create")) n += d == "ProcessWin";
    return n;
  }
};

constexpr Keys kChord{true, true, true, false};
constexpr Keys kNone{false, false, false, false};

TEST_F(ActivationTest, TheChordShowsThePaletteOnTheNextTickAndOnlyOnce) {
  StartUp();
  HoldDefaultChord();
  sim.Advance(100);
  ASSERT_NE(Existing<ProcessWin>(), nullptr);
  EXPECT_TRUE(GlobalModule::ShowWithKey);
  // On showing, the watcher stops its chord check (mode 0) and runs its release check (mode 2).
  // The extra-modifier test expects the two values swapped.
  EXPECT_EQ(Watcher().EventCheckTimer->Mode(), 0);
  EXPECT_EQ(Watcher().EventOutCheckTimer->Mode(), 2);
  // Held on: no second palette, and no idle countdown once the fade-in ends.
  sim.Advance(8000);
  EXPECT_NE(Existing<ProcessWin>(), nullptr);
  EXPECT_EQ(PalettesBuilt(), 1);
}

// The palette shows only when the held set equals the chosen set. A subset (command alone) and a
// superset (the chord plus shift) both show nothing.
TEST_F(ActivationTest, ShowsOnlyForExactlyTheChosenKeys) {
  struct Case {
    const char* name;
    Keys chosen, held;
    bool shows;
  } cases[] = {
      {"command alone", kChord, {true, false, false, false}, false},
      {"option alone", kChord, {false, true, false, false}, false},
      {"command and option", kChord, {true, true, false, false}, false},
      {"chord plus shift", kChord, {true, true, true, true}, false},
      {"the chord", kChord, kChord, true},
      {"only shift chosen, shift held", {false, false, false, true}, {false, false, false, true}, true},
      {"only shift chosen, shift and command", {false, false, false, true}, {true, false, false, true},
       false},
  };
  // StartUp runs once for the whole table, so each case must end with no palette and ShowWithKey
  // false. The ASSERTs at the end of the loop stop the test rather than let a leftover palette
  // change the next case.
  StartUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Choose(c.chosen);
    Hold(c.held);
    sim.Advance(100);
    EXPECT_EQ(Existing<ProcessWin>() != nullptr, c.shows);
    EXPECT_EQ(GlobalModule::ShowWithKey, c.shows);
    // Let go and let any palette fade out before the next case.
    Hold(kNone);
    sim.Advance(400);
    ASSERT_EQ(Existing<ProcessWin>(), nullptr);
    ASSERT_FALSE(GlobalModule::ShowWithKey);
  }
}

TEST_F(ActivationTest, WithNoKeyChosenNothingEverMatches) {
  StartUp();
  Choose(kNone);
  for (int bits = 0; bits < 16; ++bits) {
    // Bit 0 is command, 1 option, 2 control and 3 shift. For example, bits 5 holds command and
    // control, and bits 0 holds nothing.
    Hold({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0});
    sim.Advance(100);
    EXPECT_EQ(Existing<ProcessWin>(), nullptr) << bits;
    EXPECT_EQ(Watcher().EventOutCheckTimer->Mode(), 0) << bits;
  }
}

TEST_F(ActivationTest, AnExtraModifierCountsAsAReleaseAndLettingItGoShowsAgain) {
  StartUp();
  HoldDefaultChord();
  sim.Advance(100);
  ASSERT_NE(Existing<ProcessWin>(), nullptr);
  // Shift joins the held chord, so the held set no longer equals the chosen one, and the watcher
  // treats this as a release.
  Hold(true, true, true, true);
  sim.Advance(100);
  EXPECT_FALSE(GlobalModule::ShowWithKey);
  EXPECT_EQ(Watcher().EventCheckTimer->Mode(), 2);
  EXPECT_EQ(Watcher().EventOutCheckTimer->Mode(), 0);
  ASSERT_NE(Existing<ProcessWin>(), nullptr);
  EXPECT_EQ(Existing<ProcessWin>()->FadeOutTimer->Mode(), 2);
  sim.Advance(300);
  EXPECT_EQ(Existing<ProcessWin>(), nullptr);
  HoldDefaultChord();
  sim.Advance(100);
  EXPECT_NE(Existing<ProcessWin>(), nullptr);
  EXPECT_TRUE(GlobalModule::ShowWithKey);
}

TEST_F(ActivationTest, ReleaseOverAnIconBringsThatApplicationForward) {
  sim.AddProcess(501, "/opt/editor/bin/editor", "Editor");
  StartUp();
  HoldDefaultChord();
  sim.Advance(100);
  ProcessWin& palette = *Existing<ProcessWin>();
  // The program's own icon, then the editor's: the middle of the second
  // 130-pixel cell, 15 pixels in from the palette's left and top.
  ASSERT_EQ(palette.ProcessInfoArr.size(), 2u);
  ASSERT_EQ(palette.ProcessInfoArr[1]->ProcessID, 501);
  // x is 15 + 130 + 65 = 210 and y is 15 + 65 = 80, the middle of the second cell, which makes
  // CurrIndex 1.
  sim.MoveToWindow("ProcessWin", 15 + 130 + 65, 15 + 65);
  ASSERT_EQ(palette.CurrIndex, 1);
  palette.MouseClickValue = "normal";
  // Clearing the log leaves only the release's own effects for the launch and visible checks
  // below.
  sim.ClearLog();

  Hold(kNone);
  sim.Advance(100);
  EXPECT_EQ(sim.Details("launch"), std::vector<std::string>{"/opt/editor/bin/editor"});
  EXPECT_EQ(sim.Pids("visible"), std::vector<int>{501});
  EXPECT_EQ(palette.MouseClickValue, "");
  EXPECT_EQ(palette.FadeOutTimer->Mode(), 2);
  EXPECT_EQ(Existing<ToolTipWin>(), nullptr);
  EXPECT_FALSE(GlobalModule::ShowWithKey);
}

TEST_F(ActivationTest, ReleaseWithThePointerOffTheIconsActivatesNothing) {
  sim.AddProcess(501, "/opt/editor/bin/editor", "Editor");
  StartUp();
  HoldDefaultChord();
  sim.Advance(100);
  // With the pointer off the palette CurrIndex is -1, so the release below must launch nothing and
  // only fade the palette.
  sim.MoveTo(2, 2);  // the desktop corner
  ASSERT_EQ(Existing<ProcessWin>()->CurrIndex, -1);
  sim.ClearLog();
  Hold(kNone);
  sim.Advance(100);
  EXPECT_EQ(sim.Count("launch"), 0);
  EXPECT_EQ(sim.Count("visible"), 0);
  EXPECT_EQ(Existing<ProcessWin>()->FadeOutTimer->Mode(), 2);
  sim.Advance(300);
  EXPECT_EQ(Existing<ProcessWin>(), nullptr);
  EXPECT_EQ(Existing<OptionFunctionWin>(), nullptr);
}

TEST_F(ActivationTest, ReleaseAfterThePaletteClosedBuildsANewOneThatFadesOutAtOnce) {
  StartUp();
  HoldDefaultChord();
  sim.Advance(100);
  // The palette is closed through Runtime::Dispatch. It is gone after 300 ms, while ShowWithKey
  // stays true because the chord is still held.
  Runtime::Dispatch([] { Existing<ProcessWin>()->CloseMethod(); });
  sim.Advance(300);
  ASSERT_EQ(Existing<ProcessWin>(), nullptr);
  ASSERT_TRUE(GlobalModule::ShowWithKey);

  Hold(kNone);
  sim.Advance(100);
  // The release finds no palette, so it builds a second one that starts fading at once and
  // launches nothing.
  EXPECT_EQ(PalettesBuilt(), 2);
  ASSERT_NE(Existing<ProcessWin>(), nullptr);
  EXPECT_EQ(Existing<ProcessWin>()->FadeOutTimer->Mode(), 2);
  EXPECT_FALSE(GlobalModule::ShowWithKey);
  EXPECT_EQ(sim.Count("launch"), 0);
  sim.Advance(300);
  EXPECT_EQ(Existing<ProcessWin>(), nullptr);
  EXPECT_EQ(Existing<OptionFunctionWin>(), nullptr);
}

}  // namespace
}  // namespace qb::test
