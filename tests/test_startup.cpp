// Start-up: the application object, the donation window at the first start,
// the splash at every start, and the preferences file the first start writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

// A save killed between creating its temporary file and renaming it leaves
// that file behind. The next start removes the user's own plain files of
// exactly that name and nothing else.
TEST_F(StartupTest, StartRemovesTheTemporaryFilesOfInterruptedSavesOnly) {
  namespace fs = std::filesystem;
  const fs::path dir = MacOSDir();
  const fs::path elsewhere = dir.parent_path() / "elsewhere";
  fs::create_directories(elsewhere);
  auto plain = [](const fs::path& p) { std::ofstream(p) << "x"; };
  const std::string hex = "0123456789abcdef";
  struct Case {
    fs::path path;
    bool removed;
    const char* why;
  };
  std::vector<Case> cases = {
      {dir / ("ProcessPref.new-" + hex), true, "a leftover"},
      {dir / "ProcessPref.new-fedcba9876543210", true, "another leftover"},
      {dir / ("ProcessPref.new-" + hex.substr(1)), false, "15 digits"},
      {dir / ("ProcessPref.new-" + hex + "0"), false, "17 digits"},
      {dir / "ProcessPref.new-0123456789ABCDEF", false, "capitals, which saves never write"},
      {dir / "ProcessPref.new-0123456789abcdeg", false, "not hexadecimal"},
      {dir / ("ProcessPref.old-" + hex), false, "another name"},
      {dir / ("Other.new-" + hex), false, "another file's"},
      {dir / ("processpref.new-" + hex), false, "another name by case"},
  };
  for (const Case& c : cases) plain(c.path);
  // A link of that name is left, and so is what it points at.
  const fs::path pointedAt = elsewhere / "kept";
  plain(pointedAt);
  fs::create_symlink(pointedAt, dir / "ProcessPref.new-1111111111111111");
  cases.push_back({dir / "ProcessPref.new-1111111111111111", false, "a symbolic link"});
  cases.push_back({pointedAt, false, "what the link points at"});
  fs::create_directory(dir / "ProcessPref.new-2222222222222222");
  cases.push_back({dir / "ProcessPref.new-2222222222222222", false, "a folder"});
  if (geteuid() == 0) {
    const fs::path others = dir / "ProcessPref.new-3333333333333333";
    plain(others);
    ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    cases.push_back({others, false, "another user's file"});
  }
  WritePrefBytes(kDefaultPref);

  Start();

  for (const Case& c : cases)
    EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), !c.removed) << c.why << ": " << c.path;
  EXPECT_EQ(ReadPrefBytes(), kDefaultPref);
}

// Saves through a link make their temporary file beside the file linked to,
// and that is where an interrupted one is left.
TEST_F(StartupTest, StartRemovesLeftoversBesideTheFileALinkedPreferencesFileNames) {
  namespace fs = std::filesystem;
  const fs::path elsewhere = MacOSDir().parent_path() / "dotfiles";
  fs::create_directories(elsewhere);
  const fs::path kept = elsewhere / "quillbar.pref";
  { std::ofstream(kept, std::ios::binary).write(reinterpret_cast<const char*>(kDefaultPref.data()), static_cast<std::streamsize>(kDefaultPref.size())); }
  fs::create_symlink(kept, PrefPath());
  const fs::path leftover = elsewhere / "quillbar.pref.new-00000000deadbeef";
  const fs::path notOurs = elsewhere / "ProcessPref.new-00000000deadbeef";
  std::ofstream(leftover) << "x";
  std::ofstream(notOurs) << "x";

  Start();

  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(notOurs)) << "no save of this file makes that name there";
  EXPECT_TRUE(fs::is_symlink(PrefPath()));
  EXPECT_EQ(ReadPrefBytes(), kDefaultPref);
}

}  // namespace
}  // namespace qb::test
