// The About and preferences windows: their fades, buttons, link, drag and menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "core/DonationwareInfoWin.h"
#include "core/MenuBar1.h"
#include "core/PrefClass.h"
#include "windows/AboutWin.h"
#include "windows/PrefWin.h"

namespace qb::test {
namespace {

// Inclusive of `to` when a step lands on it: Steps(200, 50, -10) gives 200, 190, …, 50, which is
// 16 values.
std::vector<int> Steps(int from, int to, int step) {
  std::vector<int> out;
  for (int v = from; step > 0 ? v <= to : v >= to; v += step) out.push_back(v);
  return out;
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Levels applied to a window class since index `from`.
std::vector<int> LevelsSince(const SimHost& sim, const std::string& cls, size_t from) {
  // A `from` past the end is clamped, giving an empty vector rather than an out-of-range iterator.
  auto all = sim.Levels(cls);
  return std::vector<int>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
}

class AboutPrefTest : public ProgramTest {
 protected:
  // The application object and its menu bar, without the start-up windows.
  void Boot(bool cmd = true, bool opt = true, bool ctrl = true, bool shift = false) {
    // Only the runtime and a fresh preference record: the defaults leave Command, Option and
    // Control on and Shift off.
    Runtime::Initialize(_Startup);
    GlobalModule::MyPref = New<PrefClass>();
    GlobalModule::MyPref->CommandKeyValue = cmd;
    GlobalModule::MyPref->OptionKeyValue = opt;
    GlobalModule::MyPref->ControlKeyValue = ctrl;
    GlobalModule::MyPref->ShiftKeyValue = shift;
  }
  // Back to no application and no windows, for the next case of a table.
  void Restart() {
    // Finalize, shut down, then reset globals, so the next Boot in the same table loop starts from
    // no application.
    _Finalize();
    Runtime::Shutdown();
    GlobalModule::Reset();
  }
  std::vector<bool> Boxes() {
    // Same order as Stored, so a box row and a stored row compare as vectors.
    PrefWin& w = *Existing<PrefWin>();
    return {w.CommandCheckbox->Value(), w.OptionCheckbox->Value(), w.ControlCheckbox->Value(),
            w.ShiftCheckbox->Value()};
  }
  std::vector<bool> Stored() {
    const PrefClass& p = *GlobalModule::MyPref;
    return {p.CommandKeyValue, p.OptionKeyValue, p.ControlKeyValue, p.ShiftKeyValue};
  }
  // Centre of a control, for ClickWindow.
  void ClickControl(const char* cls, const Control* c) {
    // A control at left 10 with width 80 is clicked at x 50; the y coordinate is found the same
    // way.
    sim.ClickWindow(cls, c->Left() + c->Width() / 2, c->Top() + c->Height() / 2);
  }
};

// ---------------------------------------------------------------- About window

TEST_F(AboutPrefTest, AboutOpensAtFiftyAndRestsAtFifty) {
  Boot();
  sim.ChooseMenu("AboutMenu");
  ASSERT_NE(sim.FindWindow("AboutWin"), nullptr);
  EXPECT_TRUE(sim.FindWindow("AboutWin")->visible);
  // The first level is applied at once on opening, before any timer tick.
  EXPECT_EQ(sim.Levels("AboutWin"), std::vector<int>{50});
  sim.Advance(10);
  EXPECT_EQ(sim.Levels("AboutWin"), (std::vector<int>{50, 200}));
  sim.Advance(150);
  // 50 at opening, then 200 down to 50 in steps of 10: 17 levels in all.
  EXPECT_EQ(sim.Levels("AboutWin"), Concat({50}, Steps(200, 50, -10)));
  // At rest the count is 40 and the fade timer is off (mode 0).
  EXPECT_EQ(Existing<AboutWin>()->FadeCount, 40);
  EXPECT_EQ(Existing<AboutWin>()->FadeTimer->Mode(), 0);

  // Chosen again while open: brought forward, no new fade-in.
  sim.ChooseMenu("AboutMenu");
  sim.Advance(100);
  // Still the 17 of the first opening: choosing the menu again applied no new level.
  EXPECT_EQ(sim.Levels("AboutWin").size(), 17u);
  EXPECT_NE(sim.FindWindow("AboutWin"), nullptr);
}

TEST_F(AboutPrefTest, AboutButtonsAtRestFadeOutAndClose) {
  struct Case {
    const char* button;
    std::vector<int> fadeOut;
    bool donationShown;
  };
  for (const Case& c : {Case{"PushButton1", Steps(0, 200, 10), false},
                        Case{"BevelButton1", Steps(40, 200, 10), true}}) {
    SCOPED_TRACE(c.button);
    Boot();
    sim.ChooseMenu("AboutMenu");
    sim.Advance(200);  // at rest
    const size_t before = sim.Levels("AboutWin").size();
    ClickControl("AboutWin", Existing<AboutWin>()->FindControl(c.button));
    EXPECT_EQ(sim.FindWindow("DonationwareInfoWin") != nullptr, c.donationShown);
    const int ticks = static_cast<int>(c.fadeOut.size());
    // For 21 levels this is 200 ms: every tick but the last, so the window must still exist until
    // the final tick closes it.
    sim.Advance(10 * (ticks - 1));
    EXPECT_NE(sim.FindWindow("AboutWin"), nullptr) << "closed before its last tick";
    sim.Advance(10);
    EXPECT_EQ(sim.FindWindow("AboutWin"), nullptr);
    EXPECT_EQ(LevelsSince(sim, "AboutWin", before), c.fadeOut);
    Restart();
  }
}

TEST_F(AboutPrefTest, AboutCloseDuringFadeInStopsItAndFadesOutFromForty) {
  Boot();
  sim.ChooseMenu("AboutMenu");
  sim.Advance(30);  // 200, 190, 180 applied
  const size_t before = sim.Levels("AboutWin").size();
  ClickControl("AboutWin", Existing<AboutWin>()->PushButton1);
  sim.Advance(10);
  // The fade-in's next tick applies the reset level and ends the fade-in at 40.
  EXPECT_EQ(Existing<AboutWin>()->FadeTimer->Mode(), 0);
  sim.Advance(300);
  EXPECT_EQ(sim.FindWindow("AboutWin"), nullptr);
  // The first level after the click is the reset 0, then the fade-out runs from 40, not from the
  // 180 the fade-in had reached.
  EXPECT_EQ(LevelsSince(sim, "AboutWin", before), Concat({0}, Steps(40, 200, 10)));
}

TEST_F(AboutPrefTest, AboutLinkOpensTheWebPageWhereverReleased) {
  Boot();
  sim.ChooseMenu("AboutMenu");
  sim.Advance(200);
  const AboutWin& w = *Existing<AboutWin>();
  EXPECT_EQ(w.StaticText2->Text(), Maker::kWebPage);
  ClickControl("AboutWin", w.StaticText2);
  // Pressed on the link, released over the window's background.
  sim.MoveToWindow("AboutWin", w.StaticText2->Left() + 5, w.StaticText2->Top() + 5);
  sim.Drag(sim.PointerX() - 80, sim.PointerY() - 150);
  // Two openings: one from the click on the link, one from the press on it released over the
  // background.
  EXPECT_EQ(sim.Details("url"), (std::vector<std::string>{Maker::kWebPage, Maker::kWebPage}));
  EXPECT_NE(sim.FindWindow("AboutWin"), nullptr);
}

// ---------------------------------------------------------------- dragging

TEST_F(AboutPrefTest, AboutPreferencesAndDonationOpenCentredOnTheMainScreen) {
  // Each expected position is the screen's origin plus a centred offset: on 1440×900 the About
  // window at 513,304 has size 414×292, and on the 1280×800 screen at 1024,0 it lands at 1024 +
  // (1280 − 414) / 2 = 1457, top (800 − 292) / 2 = 254.
  struct Row {
    HostRect screen;
    int about[2], pref[2], donation[2];  // left, top
  };
  // At the desktop's origin, as a primary monitor right of and below
  // another, and as a smaller one: each opening follows the screen of its time.
  const Row rows[] = {{{0, 0, 1440, 900}, {513, 304}, {529, 343}, {476, 268}},
                      {{1280, 100, 1440, 900}, {1793, 404}, {1809, 443}, {1756, 368}},
                      {{1024, 0, 1280, 800}, {1457, 254}, {1473, 293}, {1420, 218}}};
  // One boot for all rows; each row closes every window it opened, so the next openings are fresh.
  Boot();
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "screen at " << r.screen.left << "," << r.screen.top);
    // Set before the menus are chosen: each window is placed by the screen current when it opens.
    sim.SetScreen(r.screen.left, r.screen.top, r.screen.width, r.screen.height);
    sim.ChooseMenu("PrefMenu");
    sim.ChooseMenu("AboutMenu");
    ClickControl("AboutWin", Existing<AboutWin>()->FindControl("BevelButton1"));
    for (auto [cls, at] : {std::pair{"AboutWin", r.about}, std::pair{"PrefWin", r.pref},
                           std::pair{"DonationwareInfoWin", r.donation}}) {
      const SimWindow* w = sim.FindWindow(cls);
      ASSERT_NE(w, nullptr) << cls;
      EXPECT_EQ(w->left, at[0]) << cls;
      EXPECT_EQ(w->top, at[1]) << cls;
      sim.RequestClose(cls);
    }
    // Closing the donation window brings up the splash, which is closed too, so no window is left
    // into the next row.
    sim.RequestClose("StartWin");  // the donation window's close shows the splash
  }
}

TEST_F(AboutPrefTest, BackgroundDragMovesTheWindowControlsDoNot) {
  struct Case {
    const char* menu;
    const char* cls;
    int x, y;
    bool moves;
  };
  // Points are relative to the window; the non-moving ones fall on a control, where a drag moves
  // nothing.
  for (const Case& c : {Case{"AboutMenu", "AboutWin", 20, 20, true},
                        Case{"AboutMenu", "AboutWin", 207, 60, false},  // the icon
                        Case{"PrefMenu", "PrefWin", 10, 10, true},
                        Case{"PrefMenu", "PrefWin", 330, 150, false}}) {  // inside the group box
    SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    Boot();
    sim.ChooseMenu(c.menu);
    const SimWindow& w = *sim.FindWindow(c.cls);
    const int left = w.left, top = w.top;
    sim.MoveToWindow(c.cls, c.x, c.y);
    sim.Drag(sim.PointerX() + 30, sim.PointerY() - 10);
    EXPECT_EQ(w.left, left + (c.moves ? 30 : 0));
    EXPECT_EQ(w.top, top - (c.moves ? 10 : 0));
    Restart();
  }
}

// ---------------------------------------------------------------- preferences window

TEST_F(AboutPrefTest, PrefFadesInFromThreeHundredAndShowsTheRecord) {
  Boot(true, true, true, false);
  sim.ChooseMenu("PrefMenu");
  EXPECT_EQ(Boxes(), (std::vector<bool>{true, true, true, false}));
  sim.Advance(300);
  // Opens at 300, then 200 down to 0: fully opaque at rest, with FadeCount 0.
  EXPECT_EQ(sim.Levels("PrefWin"), Concat({300}, Steps(200, 0, -10)));
  EXPECT_EQ(Existing<PrefWin>()->FadeCount, 0);
}

TEST_F(AboutPrefTest, CancelStoresNothingAndFadesOutFromOpaque) {
  Boot(true, false, true, false);
  sim.ChooseMenu("PrefMenu");
  sim.Advance(300);
  // Saved first so there is a file whose bytes Cancel must leave untouched.
  GlobalModule::MyPref->SavePrefMethod();
  const auto file = ReadPrefBytes();
  PrefWin& w = *Existing<PrefWin>();
  ClickControl("PrefWin", w.CommandCheckbox);
  ClickControl("PrefWin", w.ShiftCheckbox);
  // Each click toggles its box: Command turns off, Shift turns on.
  EXPECT_EQ(Boxes(), (std::vector<bool>{false, false, true, true}));

  // Chosen again while open: the unsaved edits stay, no new fade-in.
  const size_t before = sim.Levels("PrefWin").size();
  sim.ChooseMenu("PrefMenu");
  EXPECT_EQ(Boxes(), (std::vector<bool>{false, false, true, true}));

  ClickControl("PrefWin", w.CancelButton);
  sim.Advance(200);
  EXPECT_NE(sim.FindWindow("PrefWin"), nullptr);
  sim.Advance(10);
  EXPECT_EQ(sim.FindWindow("PrefWin"), nullptr);
  // The fade-out starts from opaque, 0, and the window closes on the 21st level, after 210 ms.
  EXPECT_EQ(LevelsSince(sim, "PrefWin", before), Steps(0, 200, 10));
  EXPECT_EQ(Stored(), (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(ReadPrefBytes(), file);

  sim.ChooseMenu("PrefMenu");
  // Reopened after Cancel, the boxes show the stored record, not the discarded edits.
  EXPECT_EQ(Boxes(), (std::vector<bool>{true, false, true, false}));
}

TEST_F(AboutPrefTest, OkDuringFadeInStoresWritesAndClosesAtOnce) {
  Boot();
  // Non-zero position and a non-empty string make the whole record show in the bytes.
  GlobalModule::MyPref->WinLeft = 12;
  GlobalModule::MyPref->WinTop = -34;
  GlobalModule::MyPref->LastExpose = "All";
  sim.ChooseMenu("PrefMenu");
  sim.Advance(50);
  PrefWin& w = *Existing<PrefWin>();
  ClickControl("PrefWin", w.ShiftCheckbox);
  const size_t levels = sim.Levels("PrefWin").size();
  ClickControl("PrefWin", w.OKButton);
  // OK closes at once with no fade: no further levels appear in the next 300 ms.
  EXPECT_EQ(sim.FindWindow("PrefWin"), nullptr);
  sim.Advance(300);
  EXPECT_EQ(sim.Levels("PrefWin").size(), levels);
  EXPECT_EQ(Stored(), (std::vector<bool>{true, true, true, true}));
  // The whole record is written again: 12, -34, "All", "", then Command, Option, Control, Shift.
  EXPECT_EQ(ReadPrefBytes(),
            (std::vector<uint8_t>{0, 12, 0xFF, 0xDE, 3, 'A', 'l', 'l', 0, 1, 1, 1, 1}));
}

TEST_F(AboutPrefTest, AllFourBoxesClearedAreStored) {
  Boot(true, true, true, true);
  sim.ChooseMenu("PrefMenu");
  sim.Advance(300);
  PrefWin& w = *Existing<PrefWin>();
  for (CheckBox* b : {w.CommandCheckbox, w.OptionCheckbox, w.ControlCheckbox, w.ShiftCheckbox})
    ClickControl("PrefWin", b);
  ClickControl("PrefWin", w.OKButton);
  EXPECT_EQ(Stored(), (std::vector<bool>(4, false)));
  const auto bytes = ReadPrefBytes();
  // With both strings empty the file is 2 + 2 + 1 + 1 + 4 = 10 bytes, the four flags last.
  ASSERT_EQ(bytes.size(), 10u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), std::vector<uint8_t>(4, 0));
}

TEST_F(AboutPrefTest, ReturnIsOkAndEscapeIsCancelInThePreferences) {
  Boot(true, true, true, false);
  sim.ChooseMenu("PrefMenu");
  sim.Advance(300);
  ClickControl("PrefWin", Existing<PrefWin>()->ShiftCheckbox);
  const size_t before = sim.Levels("PrefWin").size();
  sim.PressKey("PrefWin", Key::Escape);
  sim.Advance(210);
  EXPECT_EQ(sim.FindWindow("PrefWin"), nullptr) << "Escape fades the window out and closes it";
  EXPECT_EQ(LevelsSince(sim, "PrefWin", before), Steps(0, 200, 10));
  EXPECT_EQ(Stored(), (std::vector<bool>{true, true, true, false}));
  // Escape fades out like Cancel, stores nothing, and writes no file, since the test never saved
  // one.
  EXPECT_FALSE(std::filesystem::exists(PrefPath()));

  sim.ChooseMenu("PrefMenu");
  sim.Advance(50);
  ClickControl("PrefWin", Existing<PrefWin>()->ShiftCheckbox);
  sim.PressKey("PrefWin", Key::Return);
  // Return acts as OK: stored and written at once, with no fade-out.
  EXPECT_EQ(sim.FindWindow("PrefWin"), nullptr) << "Return closes it at once";
  EXPECT_EQ(Stored(), (std::vector<bool>{true, true, true, true}));
  const auto bytes = ReadPrefBytes();
  ASSERT_EQ(bytes.size(), 10u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{1, 1, 1, 1}));
}

TEST_F(AboutPrefTest, CloseWindowMenuClosesThePrefsAtOnceStoringNothing) {
  Boot();
  sim.ChooseMenu("PrefMenu");
  sim.Advance(50);
  PrefWin& w = *Existing<PrefWin>();
  ClickControl("PrefWin", w.ShiftCheckbox);
  // Cleared by hand so that the next call is what turns it back on while the preferences are open.
  CloseMenu()->Enabled = false;
  w.Event_EnableMenuItems();
  EXPECT_TRUE(CloseMenu()->Enabled);
  sim.ChooseMenu("CloseMenu");
  EXPECT_EQ(sim.FindWindow("PrefWin"), nullptr);
  // Closed through the menu, the Shift edit is neither stored nor written.
  EXPECT_FALSE(GlobalModule::MyPref->ShiftKeyValue);
  EXPECT_FALSE(std::filesystem::exists(PrefPath()));
}

TEST_F(AboutPrefTest, PreferencesAtFirstStartBuildTheRecordWithDefaults) {
  Start();  // no preferences file: the donation window shows, no record yet
  ASSERT_NE(sim.FindWindow("DonationwareInfoWin"), nullptr);
  // With no preferences file there is no record until the preferences window builds one.
  ASSERT_FALSE(GlobalModule::MyPref);
  sim.ChooseMenu("PrefMenu");
  ASSERT_NE(sim.FindWindow("PrefWin"), nullptr);
  EXPECT_EQ(Boxes(), (std::vector<bool>{true, true, true, false}));

  // Stored before the donation window closes: its close keeps them.
  ClickControl("PrefWin", Existing<PrefWin>()->ShiftCheckbox);
  ClickControl("PrefWin", Existing<PrefWin>()->OKButton);
  // The preferences are stored before this close, and closing the donation window keeps them; the
  // file's last byte is Shift, now 1.
  sim.RequestClose("DonationwareInfoWin");
  EXPECT_EQ(Stored(), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(ReadPrefBytes().back(), 1);
}

}  // namespace
}  // namespace qb::test
