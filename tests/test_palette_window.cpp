// The palette window: its fade cycle on itself and the strip, the idle
// countdown, where it opens, and where the strip stands.
#include <gtest/gtest.h>

#include "activation/OptionFunctionWin.h"
#include "core/PrefClass.h"
#include "palette/ToolTipWin.h"
#include "tests/PaletteFixture.h"

namespace qb::test {
namespace {

std::vector<int> Last(const std::vector<int>& v, size_t n) {
  return std::vector<int>(v.end() - static_cast<std::ptrdiff_t>(std::min(n, v.size())), v.end());
}

std::vector<std::string> Destroyed(const SimHost& sim) { return sim.Details("window.destroy"); }

class PaletteWindowTest : public PaletteTest {};

TEST_F(PaletteWindowTest, FadesInCountsDownSixSecondsAndFadesOutClosingStripThenPalette) {
  AddApps(2);
  OpenPalette();
  ProcessWin& pal = Pal();
  EXPECT_TRUE(GlobalModule::ShowValue);
  EXPECT_EQ(sim.Levels("ProcessWin"), std::vector<int>{300});

  sim.Advance(11 * 10);
  EXPECT_EQ(sim.Levels("ProcessWin"), (std::vector<int>{300, 150, 135, 120, 105, 90, 75, 60, 45, 30, 15, 0}));
  EXPECT_EQ(Last(sim.Levels("OptionFunctionWin"), 11), Range(150, 0, -15));
  EXPECT_EQ(pal.FadeTimer->Mode(), 0);
  EXPECT_EQ(pal.FadeCount, 150);
  EXPECT_EQ(pal.AutoFadeOutTimer->Mode(), 2);
  EXPECT_EQ(pal.AutoFadeOutCount, 5);

  sim.Advance(5000);
  EXPECT_EQ(pal.AutoFadeOutCount, 0);
  EXPECT_EQ(pal.FadeOutTimer->Mode(), 0);
  sim.Advance(1000);
  EXPECT_EQ(pal.AutoFadeOutCount, -1);
  EXPECT_EQ(pal.AutoFadeOutTimer->Mode(), 0);
  EXPECT_EQ(pal.FadeOutTimer->Mode(), 2);
  EXPECT_EQ(pal.FadeCount, 0);

  Instance<ToolTipWin>().Show();
  sim.ClearLog();
  sim.Advance(10 * 10);
  EXPECT_NE(Existing<ProcessWin>(), nullptr);
  sim.Advance(10);
  EXPECT_EQ(sim.Levels("ProcessWin"), Range(0, 150, 15));
  EXPECT_EQ(sim.Levels("OptionFunctionWin"), Range(0, 150, 15));
  const auto gone = Destroyed(sim);
  const auto strip = std::find(gone.begin(), gone.end(), "OptionFunctionWin");
  const auto palette = std::find(gone.begin(), gone.end(), "ProcessWin");
  ASSERT_NE(strip, gone.end());
  ASSERT_NE(palette, gone.end());
  EXPECT_LT(strip, palette) << "the strip closes first";
  EXPECT_FALSE(GlobalModule::ShowValue);
  EXPECT_EQ(Existing<ToolTipWin>(), nullptr);
  EXPECT_EQ(Existing<OptionFunctionWin>(), nullptr);
}

TEST_F(PaletteWindowTest, ShownByTheKeysThePaletteStaysAfterItsFadeIn) {
  OpenPalette();
  GlobalModule::ShowWithKey = true;
  sim.Advance(110 + 20000);
  ASSERT_NE(Existing<ProcessWin>(), nullptr);
  EXPECT_EQ(Pal().AutoFadeOutTimer->Mode(), 0);
  EXPECT_EQ(Pal().FadeOutTimer->Mode(), 0);
}

TEST_F(PaletteWindowTest, PointerInsideHoldsTheCountdownAndLeavingRestartsItUnlessShownByKeys) {
  AddApps(2);
  OpenRestingPalette();
  ProcessWin& pal = Pal();
  sim.Advance(3000);
  EXPECT_EQ(pal.AutoFadeOutCount, 2);

  PointAt(IconX(1), IconY());
  EXPECT_EQ(pal.AutoFadeOutCount, 5);
  EXPECT_EQ(pal.AutoFadeOutTimer->Mode(), 0);
  sim.Advance(20000);
  EXPECT_EQ(pal.FadeOutTimer->Mode(), 0);

  sim.MoveTo(0, 0);
  EXPECT_EQ(pal.AutoFadeOutCount, 5);
  EXPECT_EQ(pal.AutoFadeOutTimer->Mode(), 2);
  EXPECT_EQ(pal.CurrIndex, -1);
  sim.Advance(6000);
  EXPECT_EQ(pal.FadeOutTimer->Mode(), 2);

  // Back in, then out while the keys hold the palette: no countdown.
  pal.FadeOutTimer->SetMode(0);
  PointAt(IconX(0), IconY());
  GlobalModule::ShowWithKey = true;
  sim.MoveTo(0, 0);
  EXPECT_EQ(pal.AutoFadeOutTimer->Mode(), 0);
}

TEST_F(PaletteWindowTest, CloseMethodAgainDuringTheFadeOutStartsItOverFromOpaque) {
  OpenRestingPalette();
  Pal().CloseMethod();
  EXPECT_TRUE(sim.Levels("ProcessWin").empty()) << "no level until the next tick";
  sim.Advance(5 * 10);
  Pal().CloseMethod();
  sim.Advance(10 * 10);
  ASSERT_NE(Existing<ProcessWin>(), nullptr);
  sim.Advance(10);
  EXPECT_EQ(Existing<ProcessWin>(), nullptr);
  std::vector<int> want = Range(0, 60, 15);
  for (int v : Range(0, 150, 15)) want.push_back(v);
  EXPECT_EQ(sim.Levels("ProcessWin"), want);
}

TEST_F(PaletteWindowTest, AFadeOutTickAheadOfTheFadeInEndsTheFadeInAndStillCloses) {
  OpenPalette();
  sim.Advance(10);  // one fade-in tick: the palette is on screen
  ProcessWin& pal = Pal();
  pal.CloseMethod();
  // A host may deliver the fade-out's tick first; left running, the two
  // ticks would step the level back and forth and never close.
  Runtime::Dispatch([&] {
    pal.FadeOutTimer_Action(*pal.FadeOutTimer);
    EXPECT_EQ(pal.FadeTimer->Mode(), 0);
  });
  sim.Advance(10 * 10);
  EXPECT_EQ(Existing<ProcessWin>(), nullptr);
  EXPECT_EQ(Existing<OptionFunctionWin>(), nullptr);
}

TEST_F(PaletteWindowTest, DeactivationWithNoPaletteBuildsOneThatClosesWithItsStrip) {
  AddApps(1);
  OpenRestingPalette();
  Pal().CloseMethod();
  sim.Advance(200);
  ASSERT_EQ(Existing<ProcessWin>(), nullptr);
  sim.ClearLog();

  sim.Deactivate();
  EXPECT_EQ(sim.Count("window.create"), 2) << "a new palette and its strip";
  EXPECT_EQ(sim.Pids("visible"), std::vector<int>{kOwnPid});
  EXPECT_TRUE(sim.ProgramHidden());
  sim.Advance(10);
  EXPECT_EQ(Existing<ProcessWin>(), nullptr) << "closed at its first tick";
  EXPECT_EQ(Existing<OptionFunctionWin>(), nullptr);
  EXPECT_FALSE(GlobalModule::ShowValue);
  // Built to be faded out, it is never seen: no level below invisible reaches either window.
  for (const char* cls : {"ProcessWin", "OptionFunctionWin"})
    for (int level : sim.Levels(cls)) EXPECT_GE(level, 200) << cls;
}

TEST_F(PaletteWindowTest, ActivationBringsAnOpenPaletteForwardButNotOneThatFadesOut) {
  OpenRestingPalette();
  ProcessWin* first = &Pal();
  sim.Activate();
  EXPECT_EQ(&Pal(), first);
  EXPECT_EQ(sim.Count("window.create"), 0);

  Pal().CloseMethod();
  sim.Advance(50);
  sim.Activate();
  sim.Advance(60);
  EXPECT_EQ(Existing<ProcessWin>(), nullptr);
  EXPECT_EQ(sim.Count("window.create"), 0);
}

TEST_F(PaletteWindowTest, OpensCentredAtTheSavedTopWithTheStripAboveOrBelow) {
  AddApps(3);
  OpenPalette();
  struct Row {
    int winLeft, winTop, top;
    int stripTop;  // 24 pixels above the palette, or when that leaves less than 22 above it, below
  };
  // On the main screen: without a saved position the top is where the
  // framework centred the 447-pixel design on the 900-pixel screen. A saved
  // top that would put the 160-pixel palette (partly) off the screen is
  // brought within it. Tops are counted from the screen's own top.
  const Row rows[] = {{0, 0, 226, 202},  {500, 0, 0, 160},    {0, 300, 300, 276},
                      {700, 45, 45, 205}, {1, 46, 46, 22},     {1, -1, 0, 160},
                      {1, -300, 0, 160},  {1, 740, 740, 716},  {1, 741, 740, 716},
                      {1, 884, 740, 716}, {1, 9000, 740, 716}};
  // The main screen at the desktop's origin, then as the primary monitor to
  // the right of another and lower down, then back: each palette follows.
  const HostRect screens[] = {{0, 0, 1440, 900}, {1280, 100, 1440, 900}, {0, 0, 1440, 900}};
  for (const HostRect& s : screens) {
    sim.SetScreen(s.left, s.top, s.width, s.height);
    for (const Row& r : rows) {
      SCOPED_TRACE(::testing::Message() << "screen at " << s.left << "," << s.top << ", saved "
                                        << r.winLeft << "," << r.winTop);
      // Closed by its frame, with its strip: the next palette places a new one.
      sim.RequestClose("ProcessWin");
      const bool saved = !(r.winLeft == 0 && r.winTop == 0);
      GlobalModule::MyPref->WinLeft = r.winLeft;
      GlobalModule::MyPref->WinTop = saved ? s.top + r.winTop : 0;
      ProcessWin& pal = Instance<ProcessWin>();
      const SimWindow* w = sim.FindWindow("ProcessWin");
      const SimWindow* strip = sim.FindWindow("OptionFunctionWin");
      ASSERT_NE(strip, nullptr);
      ASSERT_EQ(pal.Height(), 160);
      ASSERT_EQ(pal.Width(), 550);
      EXPECT_EQ(w->top, s.top + r.top);
      EXPECT_EQ(w->left, s.left + 445) << "centred on the 1440-pixel screen";
      EXPECT_EQ(strip->left, s.left + 597) << "the 245-pixel strip centred on the palette";
      EXPECT_EQ(strip->top, s.top + r.stripTop);
    }
    // The tips go with what they hang from: the icon's name over the
    // palette's bottom edge, centred under its cell (15 + 130 / 2 in), a
    // strip column's hint under the strip.
    PointAt(IconX(0), IconY());
    const ToolTipWin* tip = Existing<ToolTipWin>();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->Top(), s.top + 740 + 160 - 15);
    EXPECT_NEAR(tip->Left() + tip->Width() / 2.0, s.left + 445 + 15 + 65, 1);
    sim.MoveToWindow("OptionFunctionWin", 30, 10);
    ASSERT_NE((tip = Existing<ToolTipWin>()), nullptr);
    EXPECT_EQ(tip->Top(), s.top + 716 + 24);
    EXPECT_NEAR(tip->Left() + tip->Width() / 2.0, s.left + 597 + 25 + 12.5, 1);
    sim.MoveTo(0, 0);
  }
  const auto made = sim.Details("window.create");
  EXPECT_EQ(std::count(made.begin(), made.end(), "OptionFunctionWin"),
            std::count(made.begin(), made.end(), "ProcessWin"))
      << "one strip per palette";
}

TEST_F(PaletteWindowTest, ASavedTopOffTheScreenOpensOnItAndStaysInTheFileUntilTheNextDrag) {
  AddApps(3);
  OpenPalette(1, 884);  // a 16-pixel sliver of the palette on the 900-pixel screen
  const std::vector<uint8_t> saved = ReadPrefBytes();
  EXPECT_EQ(sim.FindWindow("ProcessWin")->top, 740) << "the 160-pixel palette at the bottom";
  EXPECT_EQ(sim.FindWindow("OptionFunctionWin")->top, 716);
  EXPECT_EQ(GlobalModule::MyPref->WinTop, 884);
  EXPECT_EQ(ReadPrefBytes(), saved);
}

}  // namespace
}  // namespace qb::test
