// The palette's list: which running processes it shows, and each record.
#include <gtest/gtest.h>

#include "platform/framework/PictureData.h"
#include "platform/kit/ProcessMBS.h"
#include "tests/PaletteFixture.h"

namespace qb::test {
namespace {

class PaletteListTest : public PaletteTest {};

TEST_F(PaletteListTest, ListsTheKeptProcessesInTheKitsOrderWithTheirRecords) {
  struct Row {
    int pid;
    std::string path;
    bool kept;
    std::string appName;
    std::string appFile;  // "" for an absent file
  };
  const std::vector<Row> rows = {
      {10, "/Applications/Zed.app/Contents/MacOS/Zed", true, "Zed", "/Applications/Zed.app"},
      {11, "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder", true, "Finder",
       "/System/Library/CoreServices/Finder.app"},
      {12, "/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock", false, "", ""},
      {13, "/System/Applications/Notes.app/Contents/MacOS/Notes", false, "", ""},
      {14, "/SystemTools/probe", true, "probe", "/SystemTools/probe"},
      {15, "/SystemTools/probeHelper", false, "", ""},
      {16, "/Applications/Foo.app/Contents/Library/LoginItems/FooHelper", false, "", ""},
      {17, "/Applications/Bar.app/Contents/Helpers/agent", false, "", ""},
      {18, "/usr/sbin/printDaemon", false, "", ""},
      {19, "/usr/bin/xterm", true, "xterm", "/usr/bin/xterm"},
      // Found as written: a lower-case "daemon" is not a Daemon.
      {20, "/usr/libexec/settings-daemon", true, "settings-daemon", "/usr/libexec/settings-daemon"},
      {21, "/Applications/Mail.app/Contents/MacOS/Mail", true, "Mail", "/Applications/Mail.app"},
      {22, "/Applications/Mail.app/Contents/MacOS/Mail", true, "Mail", "/Applications/Mail.app"},
      // A "MacOS" folder at the top of the volume has no bundle above it.
      {23, "/MacOS/tool", true, "tool", ""},
  };
  for (const Row& r : rows) sim.AddProcess(r.pid, r.path);
  OpenPalette();

  const auto& list = Pal().ProcessInfoArr;
  ASSERT_FALSE(list.empty());
  // The program's own process comes first in the kit's order and is listed.
  EXPECT_EQ(list[0]->ProcessID, kOwnPid);
  EXPECT_EQ(list[0]->AppName, "Quillbar");
  EXPECT_EQ(list[0]->AppFile->Name(), "Quillbar.app");

  size_t at = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    if (!r.kept) continue;
    ASSERT_LT(at, list.size());
    const ProcessInfoClass& rec = *list[at++];
    EXPECT_EQ(rec.ProcessID, r.pid);
    EXPECT_EQ(rec.Path, r.path);
    EXPECT_EQ(rec.AppName, r.appName);
    if (r.appFile.empty()) {
      EXPECT_FALSE(rec.AppFile);
      EXPECT_FALSE(rec.Icon);
      EXPECT_FALSE(rec.IconMask);
    } else {
      ASSERT_TRUE(rec.AppFile);
      EXPECT_EQ(rec.AppFile->NativePath().string(), r.appFile);
      ASSERT_TRUE(rec.Icon);
      ASSERT_TRUE(rec.IconMask);
      EXPECT_EQ(rec.Icon->Width(), 128);
      EXPECT_EQ(rec.IconMask->Height(), 128);
    }
  }
  EXPECT_EQ(at, list.size());
}

TEST_F(PaletteListTest, IconLookupGivesTheBundlesIconOrMaskAndNothingElse) {
  sim.AddProcess(30, "/Applications/Red.app/Contents/MacOS/Red");
  sim.SetFileIcon("/Applications/Red.app", DiscIcon(QColor(220, 20, 20)));
  OpenPalette();
  ProcessWin& pal = Pal();

  // Given the executable, the bundle rule applies again.
  auto exe = New<FolderItem>("/Applications/Red.app/Contents/MacOS/Red");
  Ref<Picture> icon = pal.GetIconMethod(exe, "icon");
  Ref<Picture> mask = pal.GetIconMethod(exe, "mask");
  ASSERT_TRUE(icon);
  ASSERT_TRUE(mask);
  EXPECT_EQ(QColor(icon->Data().image.pixel(64, 64)), QColor(220, 20, 20));
  EXPECT_EQ(qGray(mask->Data().image.pixel(64, 64)), 0);    // the disc shows
  EXPECT_EQ(qGray(mask->Data().image.pixel(2, 2)), 255);    // around it is hidden
  EXPECT_FALSE(pal.GetIconMethod(exe, "thumbnail"));
  EXPECT_FALSE(pal.GetIconMethod(nullptr, "icon"));
}

TEST_F(PaletteListTest, CopiesShareOneIconWhichIsKeptUntilTheProgramsIconChanges) {
  const std::string red = "/Applications/Red.app";
  sim.AddProcess(30, red + "/Contents/MacOS/Red");
  sim.AddProcess(31, red + "/Contents/MacOS/Red");
  sim.SetFileIcon(red, DiscIcon(QColor(220, 20, 20)));
  OpenPalette();
  auto bits = [](const Ref<Picture>& p) { return p->Data().image.constBits(); };
  auto colourAtCentre = [](const Ref<Picture>& p) { return QColor(p->Data().image.pixel(64, 64)); };
  ProcessInfoClass& first = *Pal().ProcessInfoArr[1];
  const ProcessInfoClass& second = *Pal().ProcessInfoArr[2];
  EXPECT_EQ(bits(first.Icon), bits(second.Icon));
  EXPECT_EQ(bits(first.IconMask), bits(second.IconMask));
  // Equal generations: the same pixels, not made again.
  const uint64_t made = first.Icon->Generation();

  // Drawing on a record's pictures leaves the kept ones as they were.
  first.Icon->Graphics().ForeColor = RGB(10, 200, 30);
  first.Icon->Graphics().FillRect(0, 0, 128, 128);
  first.Icon->Mask(true);
  sim.RequestClose("ProcessWin");
  const ProcessInfoClass& again = *Instance<ProcessWin>().ProcessInfoArr[1];
  EXPECT_EQ(again.Icon->Generation(), made);
  EXPECT_EQ(colourAtCentre(again.Icon), QColor(220, 20, 20));
  EXPECT_FALSE(again.Icon->HasMask());

  // The program's icon changes: the next palette shows the new one.
  sim.SetFileIcon(red, DiscIcon(QColor(20, 20, 220)));
  sim.RequestClose("ProcessWin");
  const ProcessInfoClass& changed = *Instance<ProcessWin>().ProcessInfoArr[1];
  EXPECT_EQ(colourAtCentre(changed.Icon), QColor(20, 20, 220));
  EXPECT_EQ(qGray(changed.IconMask->Data().image.pixel(64, 64)), 0);
}

// Programs of one executable (an interpreter's) are each their own program:
// their own icons and names, the executable's path still theirs.
TEST_F(PaletteListTest, ProgramsSharingAnExecutableKeepTheirOwnIconsAndNames) {
  const std::string python = "/usr/bin/python3.11";
  sim.AddProcess(50, python, "Drawing Board");
  sim.AddProcess(51, python, "Notes");
  sim.AddProcess(52, python);
  sim.SetProcessIcon(50, DiscIcon(QColor(220, 20, 20)));
  sim.SetProcessIcon(51, DiscIcon(QColor(20, 20, 220)));
  sim.SetFileIcon(python, DiscIcon(QColor(20, 160, 20)));
  OpenPalette();
  const struct {
    const char* name;
    QColor colour;
  } rows[] = {{"Drawing Board", QColor(220, 20, 20)},
              {"Notes", QColor(20, 20, 220)},
              {"python3.11", QColor(20, 160, 20)}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const ProcessInfoClass& rec = *Pal().ProcessInfoArr[i + 1];
    EXPECT_EQ(rec.AppName, rows[i].name);
    EXPECT_EQ(QColor(rec.Icon->Data().image.pixel(64, 64)), rows[i].colour) << rows[i].name;
    EXPECT_EQ(rec.Path, python);
    EXPECT_EQ(UnixpathMBS(rec.AppFile), python);
  }
}

TEST_F(PaletteListTest, ProgramsWithoutAnIconShowOneGenericTile) {
  sim.AddProcess(40, "/usr/bin/plain");
  sim.AddProcess(41, "/opt/tools/other");
  OpenPalette();
  const ProcessInfoClass& plain = *Pal().ProcessInfoArr[1];
  const ProcessInfoClass& other = *Pal().ProcessInfoArr[2];
  ASSERT_TRUE(plain.Icon);
  ASSERT_TRUE(plain.IconMask);
  // The tile's light face, shown; around the tile, hidden.
  EXPECT_EQ(QColor(plain.Icon->Data().image.pixel(64, 70)), QColor(236, 240, 246));
  EXPECT_EQ(qGray(plain.IconMask->Data().image.pixel(64, 70)), 0);
  EXPECT_EQ(qGray(plain.IconMask->Data().image.pixel(2, 2)), 255);
  EXPECT_EQ(plain.Icon->Data().image.constBits(), other.Icon->Data().image.constBits());
}

}  // namespace
}  // namespace qb::test
