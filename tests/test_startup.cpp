// Start-up: the application object, the donation window at the first start,
// the splash at every start, and the preferences file the first start writes.
#include <gtest/gtest.h>

#include "core/DonationwareInfoWin.h"
#include "core/MenuBar1.h"
#include "core/PrefClass.h"
#include "core/StartWin.h"
#include "tests/ProgramFixture.h"

namespace qb::test {
namespace {

using StartupTest = ProgramTest;

TEST_F(StartupTest, StartupStepsRegisterTheApplicationWithItsMenuBarAndHandlers) {
  Start();
  ASSERT_NE(Runtime::CurrentApplication(), nullptr);
  EXPECT_EQ(App().MenuBar.get(), MenuBar1().get());
  ASSERT_TRUE(FileTypes::pPREF);
  EXPECT_EQ(FileTypes::pPREF->MacType, "PREF");
  EXPECT_EQ(FileTypes::pPREF->MacCreator, "Kqlb");
  EXPECT_TRUE(GlobalModule::ActivateValue);
  EXPECT_TRUE(GlobalModule::FirstOpenValue);
  EXPECT_EQ(GlobalModule::MyProcessID, kOwnPid);
}

TEST_F(StartupTest, FirstStartShowsTheDonationWindowAndItsCloseWritesTheDefaultFile) {
  Start();
  EXPECT_NE(sim.FindWindow("DonationwareInfoWin"), nullptr);
  EXPECT_EQ(sim.FindWindow("StartWin"), nullptr);
  EXPECT_FALSE(GlobalModule::MyPref);
  EXPECT_FALSE(std::filesystem::exists(PrefPath()));

  sim.RequestClose("DonationwareInfoWin");
  EXPECT_EQ(sim.FindWindow("DonationwareInfoWin"), nullptr);
  EXPECT_NE(sim.FindWindow("StartWin"), nullptr);
  ASSERT_TRUE(GlobalModule::MyPref);
  EXPECT_EQ(ReadPrefBytes(), kDefaultPref);
}

TEST_F(StartupTest, LaterStartReadsThePreferencesBeforeTheSplash) {
  // WinLeft 3, WinTop -2, "ab", "", Command on, Option off, Control on, Shift on.
  WritePrefBytes({0, 3, 0xFF, 0xFE, 2, 'a', 'b', 0, 1, 0, 1, 1});
  Start();
  EXPECT_EQ(sim.FindWindow("DonationwareInfoWin"), nullptr);
  EXPECT_NE(sim.FindWindow("StartWin"), nullptr);
  ASSERT_TRUE(GlobalModule::MyPref);
  const PrefClass& p = *GlobalModule::MyPref;
  EXPECT_EQ(p.WinLeft, 3);
  EXPECT_EQ(p.WinTop, -2);
  EXPECT_EQ(p.LastExpose, "ab");
  EXPECT_EQ(p.LastScreenCapture, "");
  EXPECT_TRUE(p.CommandKeyValue);
  EXPECT_FALSE(p.OptionKeyValue);
  EXPECT_TRUE(p.ControlKeyValue);
  EXPECT_TRUE(p.ShiftKeyValue);
}

TEST_F(StartupTest, ClosingTheDonationWindowWhenTheFileExistsWritesNothing) {
  WritePrefBytes(kDefaultPref);
  Start();
  Ref<PrefClass> held = GlobalModule::MyPref;
  held->WinTop = 77;  // in memory only
  Instance<DonationwareInfoWin>();
  sim.RequestClose("DonationwareInfoWin");
  EXPECT_EQ(GlobalModule::MyPref, held);
  EXPECT_EQ(ReadPrefBytes(), kDefaultPref);
}

TEST_F(StartupTest, ActivationBeforeTheSplashClosesOnlyTracksTheActiveState) {
  Start();
  sim.Deactivate();
  EXPECT_FALSE(GlobalModule::ActivateValue);
  sim.Activate();
  EXPECT_TRUE(GlobalModule::ActivateValue);
  EXPECT_EQ(sim.Count("visible"), 0) << "the program's process is not hidden during start-up";
  EXPECT_EQ(sim.FindWindow("ProcessWin"), nullptr);
}

TEST_F(StartupTest, AboutAndPreferencesAreEnabledOnEveryMenuUpdate) {
  Start();
  AboutMenu()->Enabled = false;
  PrefMenu()->Enabled = false;
  Runtime::HostMenusAboutToShow();
  EXPECT_TRUE(AboutMenu()->Enabled);
  EXPECT_TRUE(PrefMenu()->Enabled);
}

TEST_F(StartupTest, QuitEndsTheLoopAndWritesNothing) {
  WritePrefBytes(kDefaultPref);
  Start();
  GlobalModule::MyPref->WinTop = 5;
  sim.ChooseMenu("FileQuit");
  EXPECT_TRUE(sim.QuitAsked());
  EXPECT_TRUE(Runtime::QuitRequested());
  EXPECT_EQ(ReadPrefBytes(), kDefaultPref);
}

// Finalization only releases: the donation window's close (which writes the
// first preferences file) and the splash's close (which opens the watcher and
// the palette) do not run on the way out.
TEST_F(StartupTest, QuitDuringTheDonationWindowWritesNoFile) {
  Start();
  sim.ChooseMenu("FileQuit");
  _Finalize();
  EXPECT_FALSE(std::filesystem::exists(PrefPath()));
  EXPECT_FALSE(GlobalModule::MyPref);
  EXPECT_EQ(sim.Details("window.create"), std::vector<std::string>{"DonationwareInfoWin"});
}

TEST_F(StartupTest, QuitDuringTheSplashOpensNothing) {
  WritePrefBytes(kDefaultPref);
  Start();
  sim.ChooseMenu("FileQuit");
  _Finalize();
  EXPECT_EQ(sim.Details("window.create"), std::vector<std::string>{"StartWin"});
  EXPECT_TRUE(GlobalModule::FirstOpenValue) << "the start-up sequence did not go on";
  EXPECT_EQ(ReadPrefBytes(), kDefaultPref);
}

}  // namespace
}  // namespace qb::test
