// The preferences record and its file.
#include <gtest/gtest.h>

#include "core/PrefClass.h"
#include "tests/ProgramFixture.h"

namespace qb::test {
namespace {

// Each test starts the program over a preferences file holding kDefaultPref, so start-up reads a
// known file; tests then overwrite that file and read it back.
class PrefsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    WritePrefBytes(kDefaultPref);
    Start();
  }
  // Builds a new record and fills it from the file now on disk, so checks see what was written
  // rather than the record that wrote it.
  Ref<PrefClass> Fresh() {
    auto p = New<PrefClass>();
    p->ReadPrefMethod();
    return p;
  }
};

TEST_F(PrefsTest, RoundTripKeepsEveryField) {
  PrefClass p;
  p.WinLeft = -300;
  p.WinTop = 32767;
  p.LastExpose = "Application Window";
  p.LastScreenCapture = "Select Screen to Clipboard";
  p.CommandKeyValue = false;
  p.ControlKeyValue = true;
  p.OptionKeyValue = false;
  p.ShiftKeyValue = true;
  p.SavePrefMethod();
  Ref<PrefClass> q = Fresh();
  EXPECT_EQ(q->WinLeft, -300);
  EXPECT_EQ(q->WinTop, 32767);
  EXPECT_EQ(q->LastExpose, "Application Window");
  EXPECT_EQ(q->LastScreenCapture, "Select Screen to Clipboard");
  EXPECT_FALSE(q->CommandKeyValue);
  EXPECT_TRUE(q->ControlKeyValue);
  EXPECT_FALSE(q->OptionKeyValue);
  EXPECT_TRUE(q->ShiftKeyValue);
  // Ten fixed bytes (two 16-bit positions, two text-length bytes, four flag bytes) plus the texts:
  // 18 for "Application Window" and 26 for "Select Screen to Clipboard".
  EXPECT_EQ(ReadPrefBytes().size(), 10u + 18 + 26);
}

TEST_F(PrefsTest, FlagsAreStoredCommandOptionControlShift) {
  // Bytes 0 to 3 are the positions, 4 and 5 are zero text lengths, and 6 to 9 are the flags in the
  // order Command, Option, Control, Shift; so 1,0,1,0 sets Command and Control.
  WritePrefBytes({0, 0, 0, 0, 0, 0, 1, 0, 1, 0});
  Ref<PrefClass> p = Fresh();
  EXPECT_TRUE(p->CommandKeyValue);
  EXPECT_FALSE(p->OptionKeyValue);
  EXPECT_TRUE(p->ControlKeyValue);
  EXPECT_FALSE(p->ShiftKeyValue);
}

TEST_F(PrefsTest, MissingFileRestoresOnlyTheActivationDefaults) {
  std::filesystem::remove(PrefPath());
  PrefClass p;
  p.WinLeft = 9;
  p.LastExpose = "See Desktop";
  p.CommandKeyValue = false;
  p.ShiftKeyValue = true;
  // With no file, the read sets Command, Option and Control, clears Shift, and leaves the position
  // and texts as they were.
  p.ReadPrefMethod();
  EXPECT_EQ(p.WinLeft, 9);
  EXPECT_EQ(p.LastExpose, "See Desktop");
  EXPECT_TRUE(p.CommandKeyValue && p.OptionKeyValue && p.ControlKeyValue);
  EXPECT_FALSE(p.ShiftKeyValue);
  EXPECT_FALSE(std::filesystem::exists(PrefPath())) << "reading creates no file";
}

TEST_F(PrefsTest, DamagedFilesReadWhatTheyHoldWhole) {
  struct Case {
    std::vector<uint8_t> bytes;
    int winLeft, winTop;
    std::string expose, capture;
    bool command, option;
  };
  // Each file stops short or runs long; fields the bytes fully reach are read, and the rest keep 0
  // or true. In {0,7,0,8,5,'a','b'} the positions read big-endian as 7 and 8, and the length 5
  // yields only "ab".
  const std::vector<Case> cases = {
      {{}, 0, 0, "", "", true, true},
      {{0x01}, 0, 0, "", "", true, true},                 // half a short
      {{0, 7, 0}, 7, 0, "", "", true, true},              // WinTop cut
      {{0, 7, 0, 8, 5, 'a', 'b'}, 7, 8, "ab", "", true, true},  // text cut short: what is there
      {{0, 7, 0, 8, 0, 0, 0}, 7, 8, "", "", false, true},       // flags cut after Command
      {{0, 1, 0, 2, 0, 0, 7, 9, 1, 0, 0xAA, 0xBB}, 1, 2, "", "", true, true},  // any non-zero is true; extra bytes ignored
  };
  for (const Case& c : cases) {
    WritePrefBytes(c.bytes);
    Ref<PrefClass> p = Fresh();
    EXPECT_EQ(p->WinLeft, c.winLeft) << c.bytes.size();
    EXPECT_EQ(p->WinTop, c.winTop) << c.bytes.size();
    EXPECT_EQ(p->LastExpose, c.expose) << c.bytes.size();
    EXPECT_EQ(p->LastScreenCapture, c.capture) << c.bytes.size();
    EXPECT_EQ(p->CommandKeyValue, c.command) << c.bytes.size();
    EXPECT_EQ(p->OptionKeyValue, c.option) << c.bytes.size();
  }
}

TEST_F(PrefsTest, TwoSavesLeaveTheSecondAndLongTextsAreCut) {
  PrefClass p;
  p.LastExpose = std::string(400, 'e');
  p.SavePrefMethod();
  p.LastExpose = "x";
  p.SavePrefMethod();
  // The second save replaces the whole file: ten fixed bytes plus one for "x".
  EXPECT_EQ(ReadPrefBytes().size(), 11u);
  p.LastExpose = std::string(400, 'e');
  p.SavePrefMethod();
  std::vector<uint8_t> bytes = ReadPrefBytes();
  // A 400-character text is cut to 255, with that count in the length byte at offset 4.
  ASSERT_EQ(bytes.size(), 10u + 255);
  EXPECT_EQ(bytes[4], 255);
  EXPECT_EQ(Fresh()->LastExpose, std::string(255, 'e'));
}

TEST_F(PrefsTest, ASaveThatCannotCreateTheFileChangesNothing) {
  // A folder where the file should be: it can't be created, and stays as it was.
  std::filesystem::remove(PrefPath());
  std::filesystem::create_directory(PrefPath());
  PrefClass p;
  p.WinTop = 5;
  p.SavePrefMethod();
  EXPECT_TRUE(std::filesystem::is_directory(PrefPath()));
  std::filesystem::remove(PrefPath());
  // The folder itself gone: nothing is created either.
  std::filesystem::remove_all(MacOSDir());
  // With the folder itself gone, saving does not create it again.
  p.SavePrefMethod();
  EXPECT_FALSE(std::filesystem::exists(MacOSDir()));
}

}  // namespace
}  // namespace qb::test
