// The quick-actions strip: columns, hints, scripts, remembered choices, the
// screen capture, the address label and the composed picture.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/framework/System.h"
#include "platform/kit/CGImageData.h"
#include "tests/RunningProgram.h"

namespace qb::test {
namespace {

class StripTest : public RunningProgramTest {
 protected:
  // Dereferences without checking, so it is only called while the strip exists.
  static OptionFunctionWin& Strip() { return *Existing<OptionFunctionWin>(); }

  // A palette shown by the activation keys, faded in.
  void ShowByKeys() {
    // Holds the activation keys, then waits 300 for the palette's fade-in.
    HoldDefaultChord();
    sim.Advance(300);
    ASSERT_TRUE(GlobalModule::ShowWithKey);
    ASSERT_NE(Existing<OptionFunctionWin>(), nullptr);
  }

  // Gives "<no tip>" when no tip window exists or it is hidden.
  std::string TipText() const {
    ToolTipWin* tip = Existing<ToolTipWin>();
    return tip && tip->Visible() ? tip->AppNameText->Text() : "<no tip>";
  }

  // The most-opaque alpha in a rectangle of the strip's composed image.
  static int MaxAlpha(int left, int top, int width, int height) {
    // Converted to ARGB32 so that qAlpha reads a real alpha channel.
    const QImage img = Strip().pic->Data().image.convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x) most = std::max(most, qAlpha(img.pixel(x, y)));
    return most;
  }

  // Lays out the preference bytes as the start-up tests read them: two 2-byte positions of 0, the
  // length-prefixed Exposé and capture texts, then Command, Option and Control on and Shift off.
  static std::vector<uint8_t> PrefBytes(const std::string& expose, const std::string& capture) {
    std::vector<uint8_t> b{0, 0, 0, 0, static_cast<uint8_t>(expose.size())};
    b.insert(b.end(), expose.begin(), expose.end());
    b.push_back(static_cast<uint8_t>(capture.size()));
    b.insert(b.end(), capture.begin(), capture.end());
    b.insert(b.end(), {1, 1, 1, 0});
    return b;
  }
};

TEST(StripColumnTest, TruncatesTowardZero) {
  const struct {
    int x, column;
  } cases[] = {{0, 0}, {24, 0}, {25, 1}, {124, 4}, {125, 5}, {244, 9}, {-1, 0}, {-24, 0}, {-25, -1}};
  for (const auto& c : cases) EXPECT_EQ(StripColumn(c.x), c.column) << c.x;
}

TEST_F(StripTest, TheHintNamesTheColumnUnderThePointerAndHangsBelowIt) {
  StartUp();
  Pref().LastExpose = "Application Window";
  OpenPalette();
  // The strip stands at (597, 202) on the screen, 24 pixels high.
  ASSERT_EQ(Strip().Left(), 597);
  ASSERT_EQ(Strip().Top(), 202);

  const struct {
    int x;
    const char* hint;
    int columnLeft;  // on the screen
  } cases[] = {
      {0, "Activate DashBoard", 597},
      {24, "Activate DashBoard", 597},
      {25, "Activate System Preferences", 622},
      {60, "Check SoftwareUpdate", 647},
      {99, "Application Window", 672},
      {124, "Entire Screen", 697},
      {125, "Click for copying your IP Address to Clipboard", 722},
      {244, "Click for copying your IP Address to Clipboard", 822},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    sim.MoveToWindow("OptionFunctionWin", c.x, 12);
    ASSERT_EQ(TipText(), c.hint);
    ToolTipWin& tip = *Existing<ToolTipWin>();
    // Centred under the 25-pixel column: as far over each of its edges, an
    // even width one pixel further over the left. The width is the font's.
    const int overLeft = c.columnLeft - tip.Left();
    const int overRight = tip.Left() + tip.Width() - (c.columnLeft + 25);
    EXPECT_EQ(overLeft - overRight, tip.Width() % 2 == 0 ? 1 : 0)
        << tip.Left() << " " << tip.Width();
    // 226 is the strip's top 202 plus its height 24, so the tip hangs just below the strip.
    EXPECT_EQ(tip.Top(), 226);
  }
}

TEST_F(StripTest, HintsOfExposeAndCaptureNameTheStoredChoiceOrTheFallback) {
  const struct {
    const char* expose;
    const char* capture;
    const char* exposeHint;
    const char* captureHint;
  } cases[] = {
      {"", "", "See Desktop", "Entire Screen"},
      {"   ", " ", "See Desktop", "Entire Screen"},
      {"All Windows", "Activate Grab", "All Windows", "Activate Grab"},
  };
  StartUp();
  OpenPalette();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expose);
    Pref().LastExpose = c.expose;
    Pref().LastScreenCapture = c.capture;
    // x 80 is column 3, the Exposé icon, and x 110 is column 4, the capture icon.
    sim.MoveToWindow("OptionFunctionWin", 80, 5);
    EXPECT_EQ(TipText(), c.exposeHint);
    sim.MoveToWindow("OptionFunctionWin", 110, 5);
    EXPECT_EQ(TipText(), c.captureHint);
  }
}

TEST_F(StripTest, EachChoiceSendsItsScriptAndIsStoredAsPassed) {
  const std::string se = "tell application \"System Events\" to key code ";
  const struct {
    bool capture;
    const char* choice;
    std::string script;
  } cases[] = {
      {false, "All Windows", se + "101"},
      {false, "application window", se + "109"},
      {false, "See Desktop", se + "103"},
      {false, "", se + "103"},
      {false, "Desktop", se + "103"},
      {true, "Entire Screen", se + "20 using {command down, shift down}"},
      {true, "Entire Screen to Clipboard", se + "20 using {command down, shift down, control down}"},
      {true, "Select Screen", se + "21 using {command down, shift down}"},
      {true, "Select Screen to Clipboard", se + "21 using {command down, shift down, control down}"},
      {true, "Activate Grab", "tell application \"Grab\" to activate"},
      {true, "", se + "20 using {command down, shift down, option up, control up}"},
      {true, "Whole Screen", se + "20 using {command down, shift down, option up, control up}"},
  };
  StartUp();
  ShowByKeys();  // a capture then only hides the windows, so one strip serves every case
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    sim.ClearLog();
    Runtime::Dispatch([&] {
      if (c.capture)
        Strip().ScreenCaptureViaAppleScriptMethod(c.choice);
      else
        Strip().ExposeViaAppleScriptMethod(c.choice);
    });
    EXPECT_EQ(sim.Details("script"), std::vector<std::string>{c.script});
    EXPECT_EQ(c.capture ? Pref().LastScreenCapture : Pref().LastExpose, c.choice);
  }
  // Every case's script was logged and also ran once.
  EXPECT_EQ(sim.Scripts().size(), std::size(cases));  // every text compiled and ran
}

TEST_F(StripTest, MenuChoicesAreSavedAtOnceAndOnlyTheirColumnsHaveMenus) {
  StartUp();
  ProcessWin& palette = OpenPalette();

  // x 30 is column 1, System Preferences, which has no menu.
  sim.ClickWindow("OptionFunctionWin", 30, 12, kSecondaryButton);
  EXPECT_EQ(sim.Popup(), nullptr);
  sim.ClickWindow("OptionFunctionWin", 80, 12, kSecondaryButton);
  ASSERT_NE(sim.Popup(), nullptr);
  EXPECT_EQ(sim.Popup()->items,
            (std::vector<std::string>{"All Windows", "Application Window", "See Desktop"}));
  ASSERT_TRUE(sim.ChoosePopupItem("Application Window"));
  EXPECT_EQ(sim.Last("script").detail, "tell application \"System Events\" to key code 109");
  // The choice is in the file at once, not only in memory.
  EXPECT_EQ(ReadPrefBytes(), PrefBytes("Application Window", ""));
  // The palette's FadeOutTimer stays in mode 0 here, where a click that acts leaves it in 2.
  EXPECT_EQ(palette.FadeOutTimer->Mode(), 0);  // a menu choice leaves the palette up

  sim.ClickWindow("OptionFunctionWin", 110, 12, kSecondaryButton);
  ASSERT_NE(sim.Popup(), nullptr);
  EXPECT_EQ(sim.Popup()->items,
            (std::vector<std::string>{"Entire Screen", "Entire Screen to Clipboard", "Select Screen",
                                      "Select Screen to Clipboard", "-", "Activate Grab"}));
  ASSERT_TRUE(sim.ChoosePopupItem("Select Screen"));
  EXPECT_EQ(ReadPrefBytes(), PrefBytes("Application Window", "Select Screen"));
}

TEST_F(StripTest, AReleaseActsOnTheColumnOfItsXOnly) {
  StartUp();
  ProcessWin& palette = OpenPalette();
  // Pressed on System Preferences, released below the Exposé icon.
  sim.MoveToWindow("OptionFunctionWin", 30, 12);
  sim.Press();
  sim.MoveToWindow("OptionFunctionWin", 80, 40);
  sim.Release();
  EXPECT_EQ(sim.Details("script"),
            std::vector<std::string>{"tell application \"System Events\" to key code 103"});
  EXPECT_EQ(ReadPrefBytes(), kDefaultPref);
  EXPECT_EQ(palette.FadeOutTimer->Mode(), 2);
}

TEST_F(StripTest, AddressColumnsAndMissingApplicationsLeaveThePaletteUp) {
  StartUp();
  ProcessWin& palette = OpenPalette();
  // x 125 is column 5, the start of the address columns.
  sim.ClickWindow("OptionFunctionWin", 125, 12);  // the capsule, left of the label
  sim.ClickWindow("OptionFunctionWin", 240, 22);  // below the label
  // No Dashboard, System Preferences or Software Update on this system; a
  // release just left of the strip still counts as Dashboard's column.
  for (int column = 0; column < 3; ++column) {
    Ref<FolderItem> item = SystemApplicationItem(column);
    ASSERT_TRUE(item);
    ASSERT_FALSE(item->Exists());
  }
  sim.MoveToWindow("OptionFunctionWin", 5, 12);
  sim.Press();
  // The release at local x -1 falls in column 0, because the division truncates toward zero.
  sim.MoveTo(Strip().Left() - 1, Strip().Top() + 12);
  sim.Release();
  sim.ClickWindow("OptionFunctionWin", 30, 12);
  sim.ClickWindow("OptionFunctionWin", 55, 12);
  EXPECT_EQ(sim.Count("launch"), 0);
  EXPECT_EQ(sim.Count("script"), 0);
  EXPECT_EQ(sim.Count("clipboard"), 0);
  EXPECT_EQ(palette.FadeOutTimer->Mode(), 0);
  // Column 3 has no system application item.
  EXPECT_FALSE(SystemApplicationItem(3));
}

TEST_F(StripTest, SettingsAndUpdatesOpenTheDesktopsOwnProgramsWhereItHasThem) {
  sim.SetSystemProgram(SystemProgram::Settings, true);
  sim.SetSystemProgram(SystemProgram::Updates, true);
  StartUp();
  EXPECT_FALSE(SystemApplicationItem(0)->Exists());  // Dashboard has none
  EXPECT_TRUE(SystemApplicationItem(1)->Exists());
  EXPECT_TRUE(SystemApplicationItem(2)->Exists());
  const struct {
    int x;
    const char* started;
  } cases[] = {{30, "settings"}, {55, "updates"}};
  for (const auto& c : cases) {
    sim.ClearLog();
    ProcessWin& palette = OpenPalette();
    sim.ClickWindow("OptionFunctionWin", c.x, 12);
    EXPECT_EQ(sim.Details("system-program"), std::vector<std::string>{c.started}) << c.x;
    EXPECT_EQ(sim.Count("launch"), 0);
    // Started: the palette fades out.
    EXPECT_EQ(palette.FadeOutTimer->Mode(), 2) << c.x;
    // Waits out the fade before the palette opens again for the next case.
    sim.Advance(3000);
  }
  sim.ClearLog();
  OpenPalette();
  // x 5 is Dashboard's column, which has no program of its own, so nothing starts.
  sim.ClickWindow("OptionFunctionWin", 5, 12);
  EXPECT_EQ(sim.Count("system-program"), 0);
  EXPECT_EQ(sim.Count("launch"), 0);
}

TEST_F(StripTest, SystemApplicationsAreLookedForWhereTheSystemKeepsThem) {
  const auto apps = SpecialFolder::Applications()->NativePath();
  const auto system = SpecialFolder::System()->NativePath();
  EXPECT_EQ(SystemApplicationItem(0)->NativePath(), apps / "Dashboard.app");
  EXPECT_EQ(SystemApplicationItem(1)->NativePath(), apps / "System Preferences.app");
  EXPECT_EQ(SystemApplicationItem(2)->NativePath(),
            system / "Library" / "CoreServices" / "Software Update.app");
}

TEST_F(StripTest, ACaptureWithoutKeysClosesThePaletteTheTipAndTheStrip) {
  StartUp();
  Pref().LastScreenCapture = "Activate Grab";
  OpenPalette();
  sim.MoveToWindow("OptionFunctionWin", 110, 12);
  ASSERT_NE(Existing<ToolTipWin>(), nullptr);
  sim.ClearLog();
  sim.Press();
  sim.Release();
  EXPECT_EQ(sim.Details("script"), std::vector<std::string>{"tell application \"Grab\" to activate"});
  EXPECT_EQ(Existing<ProcessWin>(), nullptr);
  EXPECT_EQ(Existing<ToolTipWin>(), nullptr);
  EXPECT_EQ(Existing<OptionFunctionWin>(), nullptr);
  // Off the screen before the capture was asked for.
  const auto& log = sim.Log();
  // Gives the index of the first log entry of that kind and detail, or -1 when there is none.
  auto at = [&](const std::string& kind, const std::string& detail) {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].kind == kind && log[i].detail == detail) return static_cast<int>(i);
    return -1;
  };
  const int script = at("script", "tell application \"Grab\" to activate");
  for (const char* w : {"ProcessWin", "ToolTipWin", "OptionFunctionWin"}) {
    SCOPED_TRACE(w);
    EXPECT_GE(at("window.hide", w), 0);
    // Each window was hidden before the script ran.
    EXPECT_LT(at("window.hide", w), script);
  }
  // The capture choice is written to the file.
  EXPECT_EQ(ReadPrefBytes(), PrefBytes("", "Activate Grab"));
}

TEST_F(StripTest, ACaptureWhileKeysAreHeldHidesUntilTheRelease) {
  StartUp();
  ShowByKeys();
  sim.MoveToWindow("OptionFunctionWin", 110, 12);
  sim.Press();
  sim.Release();
  ASSERT_EQ(sim.Count("script"), 1);
  // With the keys held, the windows are hidden but still exist.
  for (Window* w : std::vector<Window*>{Existing<ProcessWin>(), Existing<OptionFunctionWin>()}) {
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Visible()) << w->ClassName();
  }
  // The pointer has left the hidden strip, which closes the tip; else it is hidden.
  ToolTipWin* tip = Existing<ToolTipWin>();
  EXPECT_TRUE(tip == nullptr || !tip->Visible());
  // Releasing every key and waiting 400 closes all three windows.
  Hold(false, false, false, false);
  sim.Advance(400);
  EXPECT_EQ(Existing<ProcessWin>(), nullptr);
  EXPECT_EQ(Existing<OptionFunctionWin>(), nullptr);
  EXPECT_EQ(Existing<ToolTipWin>(), nullptr);
}

TEST_F(StripTest, TheAddressLabelCopiesTheAddressWhereverTheReleaseFalls) {
  sim.SetLocalAddress("198.51.100.23");
  StartUp();
  ProcessWin& palette = OpenPalette();
  EXPECT_EQ(Strip().IPAddressText->Text(), "198.51.100.23");
  // x 190 is on the address label; the release lands at screen (5,5), off the strip, and the
  // address is still copied.
  sim.MoveToWindow("OptionFunctionWin", 190, 12);
  sim.Press();
  sim.MoveTo(5, 5);
  sim.Release();
  EXPECT_EQ(sim.Details("clipboard"), std::vector<std::string>{"198.51.100.23"});
  EXPECT_EQ(palette.FadeOutTimer->Mode(), 2);
}

TEST_F(StripTest, WhileKeysAreHeldTheAddressIsCopiedAndThePaletteStays) {
  sim.SetLocalAddress("198.51.100.23");
  StartUp();
  ShowByKeys();
  sim.ClickWindow("OptionFunctionWin", 190, 12);
  EXPECT_EQ(sim.Details("clipboard"), std::vector<std::string>{"198.51.100.23"});
  // With the keys held, the palette's fade timer stays in mode 0.
  EXPECT_EQ(Existing<ProcessWin>()->FadeOutTimer->Mode(), 0);
}

TEST_F(StripTest, PointerOnTheStripHoldsTheIdleCountdown) {
  StartUp();
  ProcessWin& palette = OpenPalette();
  ASSERT_EQ(palette.AutoFadeOutTimer->Mode(), 2);
  sim.Advance(2000);
  sim.MoveToWindow("OptionFunctionWin", 10, 12);
  // The pointer on the strip stops the idle timer; the count reads 5 both while it is held and
  // after the pointer leaves.
  EXPECT_EQ(palette.AutoFadeOutTimer->Mode(), 0);
  EXPECT_EQ(palette.AutoFadeOutCount, 5);
  sim.Advance(10000);
  ASSERT_NE(Existing<ProcessWin>(), nullptr);
  sim.MoveTo(5, 5);
  EXPECT_EQ(palette.AutoFadeOutTimer->Mode(), 2);
  EXPECT_EQ(palette.AutoFadeOutCount, 5);
  EXPECT_EQ(Existing<ToolTipWin>(), nullptr);
}

TEST_F(StripTest, KeysHeldWhenTheStripIsBuiltLeaveOutTheExposeAndCaptureIcons) {
  StartUp();
  ShowByKeys();
  // With the keys held, columns 0 to 2 (x 0 to 74) are drawn and columns 3 and 4 (x 75 to 124) are
  // empty.
  EXPECT_GT(MaxAlpha(0, 0, 75, 24), 0);
  EXPECT_EQ(MaxAlpha(75, 0, 50, 24), 0);
  EXPECT_GT(MaxAlpha(135, 3, 110, 18), 0);  // the capsule

  Hold(false, false, false, false);
  sim.Advance(500);
  OpenPalette();
  // Opened without keys, both the Exposé and capture columns are drawn again.
  EXPECT_GT(MaxAlpha(75, 0, 25, 24), 0);
  EXPECT_GT(MaxAlpha(100, 0, 25, 24), 0);
}

TEST_F(StripTest, TheCapsuleTurnsWhileThePointerIsOnTheAddress) {
  StartUp();
  OpenPalette();
  auto capsule = [] {
    return Strip().pic->Data().image.convertToFormat(QImage::Format_ARGB32).pixel(190, 12);
  };
  const QRgb resting = capsule();
  sim.MoveToWindow("OptionFunctionWin", 190, 12);
  EXPECT_EQ(Strip().EnterMousePlaceValue, "ipaddress");
  // Hovering the address raises the capsule's blue by more than 60, and leaving it gives back
  // exactly the resting pixel.
  EXPECT_GT(qBlue(capsule()), qBlue(resting) + 60);
  sim.MoveToWindow("OptionFunctionWin", 110, 12);
  EXPECT_EQ(Strip().EnterMousePlaceValue, "none");
  EXPECT_EQ(capsule(), resting);
}

}  // namespace
}  // namespace qb::test
