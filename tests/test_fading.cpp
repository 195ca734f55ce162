// The fading windows' levels tick by tick, the splash's timing and place, and
// a fade-out that starts while the fade-in still runs.
#include <gtest/gtest.h>

#include "core/DonationwareInfoWin.h"
#include "core/StartWin.h"
#include "tests/ProgramFixture.h"

namespace qb::test {
namespace {

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using FadingTest = ProgramTest;

// Sixteen ticks of 10 fit in 160, and Range(200, 50, -10) holds the sixteen levels 200, 190, …,
// 50, so with the first recorded level the list holds 17 entries. That count is checked again
// after resting.
TEST_F(FadingTest, DonationFadesInToFiftyAndOutFromFortyOnItsCloseButton) {
  Start();  // first start: the donation window
  auto& w = Instance<DonationwareInfoWin>();
  sim.Advance(16 * 10);
  EXPECT_EQ(sim.Levels("DonationwareInfoWin"), Concat({300}, Range(200, 50, -10)));
  EXPECT_EQ(w.FadeCount, 40);
  // Mode 0 is the stopped state: FrameworkTest shows a timer set to 0 no longer ticking.
  EXPECT_EQ(w.FadeTimer->Mode(), 0);
  sim.Advance(500);
  EXPECT_EQ(sim.Levels("DonationwareInfoWin").size(), 17u) << "resting: nothing more applied";

  w.CancelButton->Push();
  // The fade-out Range(40, 200, 10) holds seventeen levels. After 160 the sixteenth has been
  // applied and the window still stands; the seventeenth tick, 10 later, closes it.
  sim.Advance(16 * 10);
  EXPECT_NE(sim.FindWindow("DonationwareInfoWin"), nullptr);
  sim.Advance(10);
  EXPECT_EQ(sim.FindWindow("DonationwareInfoWin"), nullptr);
  EXPECT_EQ(sim.Levels("DonationwareInfoWin"),
            Concat(Concat({300}, Range(200, 50, -10)), Range(40, 200, 10)));
  EXPECT_NE(sim.FindWindow("StartWin"), nullptr) << "its close shows the splash";
}

// With the default preferences written, Start opens the splash instead of the donation window.
// Range(200, 0, -10) and Range(0, 200, 10) hold 21 levels each, so the splash needs 42 ticks of
// 50. At 41 × 50 it still stands, and FirstOpenValue stays true until the last tick closes it.
TEST_F(FadingTest, SplashRunsFortyTwoTicksAndEndsStartup) {
  WritePrefBytes(kDefaultPref);
  Start();
  sim.Advance(41 * 50);
  EXPECT_NE(sim.FindWindow("StartWin"), nullptr);
  EXPECT_TRUE(GlobalModule::FirstOpenValue);
  sim.Advance(50);
  EXPECT_EQ(sim.FindWindow("StartWin"), nullptr);
  EXPECT_FALSE(GlobalModule::FirstOpenValue);
  EXPECT_EQ(sim.Levels("StartWin"), Concat(Concat({300}, Range(200, 0, -10)), Range(0, 200, 10)));
}

// Each row gives the screen and the expected left and top. The top is the screen top plus (height
// − 128) / 2 minus 50. For example, 800 gives 336 − 50 = 286, and the 769 row shows the half
// rounded down (320.5 → 320, giving 270). Left 448 is (1024 − 128) / 2 plus the screen's left, so
// the screen at 1280 gives 1728.
TEST_F(FadingTest, SplashStandsFiftyPixelsAboveTheCentreOfTheMainScreen) {
  WritePrefBytes(kDefaultPref);
  struct Row {
    HostRect screen;
    int left, top;
  };
  // Centred across the 1024-pixel screen; the main screen may stand anywhere
  // on the desktop, and may change between two splashes.
  const Row rows[] = {{{0, 0, 1024, 800}, 448, 286},     {{0, 0, 1024, 768}, 448, 270},
                      {{0, 0, 1024, 769}, 448, 270},     {{1280, 0, 1024, 768}, 1728, 270},
                      {{1280, 224, 1024, 800}, 1728, 510}, {{0, 0, 1024, 800}, 448, 286}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.screen.left << "," << r.screen.top << " "
                                      << r.screen.width << "x" << r.screen.height);
    sim.SetScreen(r.screen.left, r.screen.top, r.screen.width, r.screen.height);
    // Only the first row starts the program. Later rows reuse the running application, and
    // Instance builds a new StartWin measured against the screen just set.
    if (!Runtime::CurrentApplication()) Start();
    Instance<StartWin>();
    SimWindow* w = sim.FindWindow("StartWin");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->top, r.top);
    EXPECT_EQ(w->left, r.left);
    EXPECT_EQ(w->height, 128);
    // Closing here makes the next row's Instance build a fresh splash rather than reuse this one.
    sim.RequestClose("StartWin");
  }
}

TEST_F(FadingTest, SplashShowsTheIconThroughItsMask) {
  WritePrefBytes(kDefaultPref);
  Start();
  const QImage& shown = sim.FindWindow("StartWin")->lastSurface;
  ASSERT_FALSE(shown.isNull());
  // Pixel (64, 64) is the centre of the 128-pixel-high surface.
  EXPECT_EQ(qAlpha(shown.pixel(64, 64)), 255) << "the icon's middle is opaque";
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0) << "outside the icon the splash is clear";
}

TEST_F(FadingTest, AFadeOutStartedDuringTheFadeInStillCloses) {
  Start();
  auto& w = Instance<DonationwareInfoWin>();
  // Ticks fall due at 10, 20 and 30, so 35 stops mid fade-in. The fade-out must take over from
  // whatever level was reached.
  sim.Advance(35);  // three fade-in ticks
  w.CancelButton->Push();
  sim.Advance(1000);
  EXPECT_EQ(sim.FindWindow("DonationwareInfoWin"), nullptr);
  std::vector<int> levels = sim.Levels("DonationwareInfoWin");
  // Whatever level the fade-in had reached, the last applied level is the fully faded 200.
  EXPECT_EQ(levels.back(), 200);
  EXPECT_NE(sim.FindWindow("StartWin"), nullptr);
}

TEST_F(FadingTest, TheFramesCloseButtonClosesAtOnceAndRunsClose) {
  WritePrefBytes(kDefaultPref);
  Start();
  sim.Advance(120);
  // This is partway through the splash's 42 × 50 run. A frame close removes the window without
  // fading, and FirstOpenValue turns false just as at the end of the splash.
  sim.RequestClose("StartWin");
  EXPECT_EQ(sim.FindWindow("StartWin"), nullptr);
  EXPECT_FALSE(GlobalModule::FirstOpenValue);
}

TEST_F(FadingTest, DonationLinksAndDrag) {
  Start();
  auto& w = Instance<DonationwareInfoWin>();
  sim.Advance(200);
  SimWindow* sw = sim.FindWindow("DonationwareInfoWin");
  const int left = sw->left, top = sw->top;

  // The click lands 5 pixels inside StaticText4's corner, so it hits that label.
  sim.ClickWindow("DonationwareInfoWin", w.StaticText4->Left() + 5, w.StaticText4->Top() + 5);
  EXPECT_EQ(sim.Last("url").detail, std::string("mailto:") + Maker::kEmail);
  EXPECT_EQ(w.FadeOutTimer->Mode(), 0) << "the mail link leaves the window open";

  // A press on a label does not drag; one on the background drags the window with the pointer.
  sim.MoveToWindow("DonationwareInfoWin", 400, 30);
  // The point (400, 30) lies on a label, so this drag must leave the window's left unchanged.
  sim.Drag(sim.PointerX() + 30, sim.PointerY() - 10);
  EXPECT_EQ(sw->left, left);
  sim.MoveToWindow("DonationwareInfoWin", 10, 320);
  // The point (10, 320) is background, so the window follows the pointer by +30 and −10.
  sim.Drag(sim.PointerX() + 30, sim.PointerY() - 10);
  EXPECT_EQ(sw->left, left + 30);
  EXPECT_EQ(sw->top, top - 10);

  sim.ClickWindow("DonationwareInfoWin", w.StaticText5->Left() + 5, w.StaticText5->Top() + 5);
  const std::string store = sim.Last("url").detail;
  // Both finds being equal means the first "/cgi-bin" in the URL is the store script's path.
  EXPECT_EQ(store.find("/cgi-bin/store.cgi?storeID="), store.find("/cgi-bin"));
  EXPECT_NE(store.find("/cgi-bin/store.cgi?storeID="), std::string::npos);
  EXPECT_EQ(store.substr(store.size() - 2), "&&");
  // Mode 2 is the repeating mode, so the fade-out timer is now running.
  EXPECT_EQ(w.FadeOutTimer->Mode(), 2) << "the store link fades the window out";
}

}  // namespace
}  // namespace qb::test
