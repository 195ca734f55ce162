// The palette's pointer regions, hover and name tip, moving the palette by
// its background, and the contextual menu on an icon.
#include <gtest/gtest.h>

#include "activation/OptionFunctionWin.h"
#include "core/PrefClass.h"
#include "palette/ToolTipWin.h"
#include "platform/host/Host.h"
#include "tests/PaletteFixture.h"

namespace qb::test {
namespace {

// Every test here starts from a palette already open and at rest, holding the program's icon and
// two added applications.
class PalettePointerTest : public PaletteTest {
 protected:
  // Adding the applications before opening the palette is what the 420 by 160 size checked below
  // depends on.
  void SetUp() override {
    PaletteTest::SetUp();
    AddApps(2);  // three icons of 128 pixels: 420 by 160
    OpenRestingPalette();
  }
};

TEST_F(PalettePointerTest, RegionsFollowTheirBordersAndOverlaps) {
  ASSERT_EQ(Pal().Width(), 420);
  ASSERT_EQ(Pal().Height(), 160);
  // Each row is a pointer position and what it should set: the close, preferences and About flags,
  // the hovered icon index (-1 for none) and the quit badge.
  struct Row {
    int x, y;
    bool close, prefs, about;
    int index;
    bool quit;  // looked at only over an icon
  };
  // Read from the rows: the close box spans 0..19 square, the preferences box 405..419 by 0..14,
  // the icon strip 16..404 by 16..144 and the About row 11..139 by 144..159, so (50, 144) is in
  // both the strip and the About row.
  const Row rows[] = {
      {0, 0, true, false, false, -1, false},
      {19, 19, true, false, false, 0, true},  // close box, strip and badge overlap
      {20, 20, false, false, false, 0, true},
      {15, 50, false, false, false, -1, false},  // the strip's borders are outside it
      {16, 50, false, false, false, 0, false},
      {404, 50, false, false, false, 2, false},
      {405, 50, false, false, false, -1, false},
      {50, 15, false, false, false, -1, false},
      {50, 16, false, false, false, 0, false},
      {50, 144, false, false, true, 0, false},  // the About row inside the strip
      {50, 145, false, false, true, -1, false},
      {405, 0, false, true, false, -1, false},
      {419, 14, false, true, false, -1, false},
      {404, 0, false, false, false, -1, false},
      {405, 15, false, false, false, -1, false},
      {11, 159, false, false, true, -1, false},
      {10, 159, false, false, false, -1, false},
      {139, 145, false, false, true, -1, false},
      {140, 150, false, false, false, -1, false},
      {139, 143, false, false, false, 0, false},
      {146, 16, false, false, false, 1, true},  // icon 1's badge: 146..159 by 16..29
      {145, 16, false, false, false, 1, false},
      {159, 29, false, false, false, 1, true},
      {160, 29, false, false, false, 1, false},
      {159, 30, false, false, false, 1, false},
  };
  // The tip's text is expected to be names[index], with Quillbar at index 0 ahead of the two added
  // applications.
  const char* const names[] = {"Quillbar", "App0", "App1"};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "(" << r.x << ", " << r.y << ")");
    PointAt(r.x, r.y);
    ProcessWin& pal = Pal();
    EXPECT_EQ(pal.CloseboxEnterValue, r.close);
    EXPECT_EQ(pal.PrefIconEnterValue, r.prefs);
    EXPECT_EQ(pal.AboutTextEnterValue, r.about);
    EXPECT_EQ(pal.CurrIndex, r.index);
    // A drag of the palette is armed exactly where no icon is hovered, the close and preferences
    // boxes included, as the rows at (0, 0) and (405, 0) show.
    EXPECT_EQ(pal.MoveWinPlace, r.index == -1);
    // The tip exists only while an icon is hovered; the quit badge is checked only there too.
    if (r.index >= 0) {
      EXPECT_EQ(pal.QuitIconEnterValue, r.quit);
      ASSERT_NE(Existing<ToolTipWin>(), nullptr);
      EXPECT_EQ(Existing<ToolTipWin>()->AppNameText->Text(), names[r.index]);
    } else {
      EXPECT_EQ(Existing<ToolTipWin>(), nullptr);
    }
  }
}

TEST_F(PalettePointerTest, DraggingTheBackgroundMovesOnlyVerticallyAndSavesEveryStep) {
  ProcessWin& pal = Pal();
  // Centred on the 1440 by 900 screen.
  ASSERT_EQ(pal.Left(), 510);
  ASSERT_EQ(pal.Top(), 226);
  // Y 6 lies above the strip, which starts at 16, so the press lands on the background and arms a
  // move; the idle countdown stays stopped while the button is held.
  PointAt(pal.Width() / 2, 6);
  sim.Press();
  EXPECT_EQ(pal.MouseClickValue, "move");
  EXPECT_EQ(pal.AutoFadeOutTimer->Mode(), 0);

  // Each step 30 pixels right and 50 up; the 245-pixel strip stays centred above.
  const struct {
    int top, stripTop;
  } steps[] = {{176, 152}, {126, 102}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.top);
    sim.MoveTo(sim.PointerX() + 30, sim.PointerY() - 50);
    EXPECT_EQ(pal.Left(), 510);
    EXPECT_EQ(pal.Top(), step.top);
    // The file's first four bytes hold left and top as big-endian 16-bit values, and they must
    // match after every step, not only after release.
    const auto bytes = ReadPrefBytes();
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ((bytes[0] << 8) | bytes[1], 510);
    EXPECT_EQ((bytes[2] << 8) | bytes[3], step.top);
    const SimWindow* strip = sim.FindWindow("OptionFunctionWin");
    EXPECT_EQ(strip->top, step.stripTop);
    EXPECT_EQ(strip->left, 597);
  }
  sim.Release();
  EXPECT_EQ(GlobalModule::MyPref->WinTop, 126);

  // After a move the countdown ticks once and starts nothing.
  EXPECT_EQ(pal.AutoFadeOutTimer->Mode(), 1);
  EXPECT_EQ(pal.AutoFadeOutCount, 5);
  sim.Advance(1000);
  EXPECT_EQ(pal.AutoFadeOutCount, 4);
  EXPECT_EQ(pal.AutoFadeOutTimer->Mode(), 0);
  sim.Advance(20000);
  ASSERT_NE(Existing<ProcessWin>(), nullptr);
  EXPECT_EQ(pal.FadeOutTimer->Mode(), 0);
}

TEST_F(PalettePointerTest, TheStripGoesUnderThePaletteWhenTheTopComesWithin45) {
  ProcessWin& pal = Pal();
  PointAt(pal.Width() / 2, 6);
  sim.Press();
  sim.MoveTo(sim.PointerX(), sim.PointerY() - (pal.Top() - 46));
  ASSERT_EQ(pal.Top(), 46);
  EXPECT_EQ(sim.FindWindow("OptionFunctionWin")->top, 22);
  // At top 46 the strip sits 24 above, at 22; one pixel higher, at 45, it moves below the palette,
  // to 45 + 160.
  sim.MoveTo(sim.PointerX(), sim.PointerY() - 1);
  ASSERT_EQ(pal.Top(), 45);
  EXPECT_EQ(sim.FindWindow("OptionFunctionWin")->top, 205) << "below the 160-pixel palette";
  sim.Release();
}

// Button 2 on an icon opens its contextual menu; this first press only checks the items and
// dismisses the menu.
TEST_F(PalettePointerTest, TheContextualMenuOnAnIconActsOnThatApplication) {
  PointAt(IconX(1), IconY());
  sim.Press(2);
  ASSERT_NE(sim.Popup(), nullptr);
  EXPECT_EQ(sim.Popup()->items,
            (std::vector<std::string>{"Reveal in Finder", "-", "Hide Application", "Hide Others",
                                      "-", "Kill Process", "Quit Application"}));
  sim.Release(2);
  sim.DismissPopup();

  struct Row {
    std::string item;
    std::string kind;  // the record entry the item leaves for the application
    int pid;           // icon 1's: App0's until its quit takes it off the list, then App1's
    bool listed;       // still listed afterwards
  };
  // The order matters: quitting App0 takes it off the list, so icon 1 then holds App1 and Kill
  // Process acts on App1.
  const Row rows[] = {{"Reveal in Finder", "script", AppPid(0), true},
                      {"Hide Application", "visible", AppPid(0), true},
                      {"Hide Others", "launch", AppPid(0), true},
                      {"Quit Application", "quit", AppPid(0), false},
                      {"Kill Process", "kill", AppPid(1), true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.item);
    // Every choice sets the fade-out running, so each round resets it to mode 0 and clears the log
    // so the counts below belong to this choice alone.
    Pal().Show();  // shown again after Hide Others hid the program
    Pal().FadeOutTimer->SetMode(0);
    sim.ClearLog();
    PointAt(IconX(1), IconY());
    // Taken before the choice, since a quit removes the record that holds it.
    const int pid = r.pid;
    sim.Press(2);
    sim.Release(2);
    ASSERT_TRUE(sim.ChoosePopupItem(r.item));
    EXPECT_EQ(sim.Count(r.kind), 1);
    if (r.kind == "script") {
      EXPECT_EQ(sim.Scripts().back().path, AppBundle(0));
    } else if (r.kind == "launch") {
      EXPECT_EQ(sim.Last("launch").detail, AppBundle(0));
      // Hide Others leaves the chosen application visible and hides the program itself and the
      // other application.
      EXPECT_EQ(sim.Pids("visible"), (std::vector<int>{pid, kOwnPid, AppPid(1)}));
      EXPECT_EQ(sim.Values("visible"), (std::vector<int>{1, 0, 0}));
    } else {
      EXPECT_EQ(sim.Last(r.kind).pid, pid);
    }
    bool listed = false;
    for (const auto& rec : Pal().ProcessInfoArr) listed |= rec->ProcessID == pid;
    EXPECT_EQ(listed, r.listed);
    EXPECT_EQ(Pal().FadeOutTimer->Mode(), 2) << "every choice fades the palette out";
  }

  // Off the icons there is no menu.
  Pal().FadeOutTimer->SetMode(0);
  // Y 6 is above the strip, so no icon is under the press and no menu opens.
  PointAt(Pal().Width() / 2, 6);
  sim.Press(2);
  EXPECT_EQ(sim.Popup(), nullptr);
  sim.Release(2);
}

}  // namespace
}  // namespace qb::test
