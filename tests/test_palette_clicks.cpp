// The palette's click listener: which presses it claims, and what each
// release does, for every part of the palette and the modifiers held.
#include <gtest/gtest.h>

#include <functional>

#include "palette/ToolTipWin.h"
#include "palette/myCarbonEvent.h"
#include "tests/PaletteFixture.h"
#include "windows/AboutWin.h"
#include "windows/PrefWin.h"

namespace qb::test {
namespace {

// Every test starts with two applications after the program itself, making the palette 420 by 160,
// opened at rest.
class PaletteClicksTest : public PaletteTest {
 protected:
  void SetUp() override {
    PaletteTest::SetUp();
    AddApps(2);  // the program itself, App0, App1: 420 by 160
    OpenRestingPalette();
  }

  // Back to a palette at rest, shown, with nothing pending.
  void Settle() {
    // Prefs and About are closed so that a row's click has to create them again for Made to count
    // them.
    if (PrefWin* w = Existing<PrefWin>()) w->Close();
    if (AboutWin* w = Existing<AboutWin>()) w->Close();
    sim.DismissPopup();
    Pal().Show();
    Pal().FadeOutTimer->SetMode(0);
    Pal().FadeCount = 150;
    Pal().MouseClickValue = "";
    // sim.Advance(0) runs before the log is cleared, so whatever it does is not counted against
    // the next row.
    sim.Advance(0);
    sim.ClearLog();
  }

  // Counts the window.create log entries naming className.
  int Made(const std::string& className) {
    const auto made = sim.Details("window.create");
    return static_cast<int>(std::count(made.begin(), made.end(), className));
  }
};

// afterPress is "normal" for an icon click, "move" for a drag of the palette, and "" when the
// press is passed on. Option on an icon hides the two other listed processes and keeps the
// palette. Command alone turns an icon press into a move, and adding Shift undoes that. The close
// box works only inside the 18-pixel strip corner.
TEST_F(PaletteClicksTest, EachPartOfThePaletteClaimsOrPassesThePressAndActsAtTheRelease) {
  const int w = Pal().Width(), h = Pal().Height();
  const int icon1 = IconX(1), iconY = IconY();
  struct Row {
    const char* what;
    int x, y, button;
    HostModifiers held;
    const char* afterPress;  // MouseClickValue
    int sounds, launches;
    bool fadeOut;
    const char* opens;  // a window the release shows
    int hidden;         // processes hidden
    const char* afterRelease;
    bool menu = false;  // a contextual menu opened
  };
  const Row rows[] = {
      {"icon", icon1, iconY, 1, {}, "normal", 1, 1, true, "", 0, ""},
      {"icon with Option", icon1, iconY, 1, {.option = true}, "normal", 1, 1, false, "", 2, ""},
      {"icon with Command alone", icon1, iconY, 1, {.command = true}, "move", 0, 0, false, "", 0, "move"},
      {"icon with Command and Shift", icon1, iconY, 1, {.command = true, .shift = true}, "normal", 1, 1,
       true, "", 0, ""},
      {"icon with Command, Shift and Option", icon1, iconY, 1,
       {.command = true, .option = true, .shift = true}, "normal", 1, 1, false, "", 2, ""},
      {"icon with Control", icon1, iconY, 1, {.control = true}, "normal", 1, 1, true, "", 0, ""},
      {"close box in the strip's corner", 18, 18, 1, {}, "", 0, 0, true, "", 0, ""},
      {"close box with the secondary button", 18, 18, 2, {}, "", 0, 0, true, "", 0, ""},
      {"close box outside the strip", 5, 5, 1, {}, "move", 0, 0, true, "", 0, "move"},
      {"prefs icon", w - 8, 5, 1, {}, "move", 0, 0, true, "PrefWin", 0, "move"},
      {"About label", 40, h - 5, 1, {}, "move", 0, 0, true, "AboutWin", 0, "move"},
      {"About label's top row over an icon", 40, h - 16, 1, {}, "normal", 1, 1, true, "", 0, ""},
      {"background", w / 2, 6, 1, {}, "move", 0, 0, false, "", 0, "move"},
      {"icon with the secondary button", icon1, iconY, 2, {}, "", 0, 0, false, "", 0, "", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Settle();
    PointAt(r.x, r.y);
    sim.SetModifiers(r.held);
    sim.Press(r.button);
    EXPECT_EQ(Pal().MouseClickValue, r.afterPress);
    // The popup is sampled between press and release, so a menu opened by the press is what
    // counts.
    const bool menu = sim.Popup() != nullptr;
    sim.Release(r.button);
    sim.ReleaseModifiers();
    EXPECT_EQ(menu, r.menu);
    EXPECT_EQ(sim.Count("sound"), r.sounds);
    EXPECT_EQ(sim.Count("launch"), r.launches);
    EXPECT_EQ(Pal().FadeOutTimer->Mode() == 2, r.fadeOut);
    for (const char* win : {"PrefWin", "AboutWin"})
      EXPECT_EQ(Made(win), std::string(r.opens) == win ? 1 : 0) << win;
    const auto shown = sim.Values("visible");
    // Counts how many visibility changes set a process hidden (value 0).
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 0), r.hidden);
    EXPECT_EQ(Pal().MouseClickValue, r.afterRelease);
    if (r.sounds) {
      EXPECT_EQ(Existing<ToolTipWin>(), nullptr) << "an icon click closes the tip";
    }
  }
}

// kMargin + 130 + 6 lies 6 pixels into the corner of cell 1, which holds App0. The click sounds
// once and quits App0, and App1's record moves into slot 1. The palette is hidden and shown again
// rather than faded.
TEST_F(PaletteClicksTest, TheQuitBadgeAsksToQuitAndKeepsThePaletteOpenWithoutTheIcon) {
  Settle();
  PointAt(kMargin + 130 + 6, kMargin + 6);  // icon 1's badge, in the corner of its cell
  ASSERT_TRUE(Pal().QuitIconEnterValue);
  ASSERT_EQ(Pal().CurrIndex, 1);
  sim.Press();
  sim.Release();
  EXPECT_EQ(sim.Count("sound"), 1);
  EXPECT_EQ(sim.Pids("quit"), std::vector<int>{AppPid(0)});
  ASSERT_EQ(Pal().ProcessInfoArr.size(), 2u);
  EXPECT_EQ(Pal().ProcessInfoArr[1]->ProcessID, AppPid(1));
  // Hidden, then shown again.
  std::vector<std::string> palette;
  for (const SimEvent& e : sim.Log())
    if (e.detail == "ProcessWin" && (e.kind == "window.hide" || e.kind == "window.show"))
      palette.push_back(e.kind);
  EXPECT_EQ(palette, (std::vector<std::string>{"window.hide", "window.show"}));
  EXPECT_TRUE(sim.FindWindow("ProcessWin")->visible);
  EXPECT_EQ(Pal().FadeOutTimer->Mode(), 0);
  EXPECT_EQ(Pal().MouseClickValue, "");
}

// Calling the listener's release handler directly with CurrIndex -1 (no icon) or 3 (past the
// three-entry list) returns false. It leaves MouseClickValue as set, logs nothing and does not
// fade.
TEST_F(PaletteClicksTest, AClickReleaseWithNoIconOrAnIconPastTheListChangesNothing) {
  Settle();
  myCarbonEvent& listener = *Pal().WinEvent;
  for (int index : {-1, 3}) {
    SCOPED_TRACE(index);
    Pal().MouseClickValue = "normal";
    Pal().CurrIndex = index;
    EXPECT_FALSE(listener.Event_MouseUp());
    EXPECT_EQ(Pal().MouseClickValue, "normal");
  }
  EXPECT_TRUE(sim.Log().empty());
  EXPECT_EQ(Pal().FadeOutTimer->Mode(), 0);
}

}  // namespace
}  // namespace qb::test
