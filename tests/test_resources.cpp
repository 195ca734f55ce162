// The bundle's pictures and click sound: loaded once, masks from their sources,
// a failed picture tried again, the sound tried once.
#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <iterator>
#include <vector>

#include "core/Resources.h"
#include "platform/framework/PictureData.h"
#include "tests/ProgramFixture.h"

namespace qb::test {
namespace {

// Every test here runs against a started program and can move files in its bundle's Resources
// folder to make loads fail.
class ResourcesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Start();
  }
  std::filesystem::path Res() const { return MacOSDir().parent_path() / "Resources"; }
  // Hide adds ".away" to the name so the loader no longer finds the file; Restore reverses it and
  // has to follow a Hide of the same name, or the rename finds no file and throws.
  void Hide(const std::string& name) { std::filesystem::rename(Res() / name, Res() / (name + ".away")); }
  void Restore(const std::string& name) { std::filesystem::rename(Res() / (name + ".away"), Res() / name); }
};

TEST_F(ResourcesTest, EveryAccessorLoadsItsPictureOnceWithItsMask) {
  using Accessor = Ref<Picture> (*)();
  struct Row {
    Accessor get;
    // When set, this accessor's picture must equal the mask drawn for get's picture; mask pictures
    // themselves carry no mask.
    Accessor mask;  // nullptr: none drawn
  };
  // GrayCloseIcon18 has no mask file of its own and takes the red icon's mask.
  const std::vector<Row> rows = {
      {DashboardIcon24, DashboardIcon24Mask}, {DashboardIcon24Mask, nullptr},
      {MainIcon64, MainIcon64Mask2},          {MainIcon64Mask2, nullptr},
      {MainIconMask2, nullptr},               {MainIcon, MainIconMask2},
      {MainIconMask, nullptr},                {MenuBarIcon, nullptr},
      {MenuBarIconMask, nullptr},             {ExposeIcon24, ExposeIcon24Mask},
      {ExposeIcon24Mask, nullptr},            {SystemPrefIcon24, SystemPrefIcon24Mask},
      {SystemPrefIcon24Mask, nullptr},        {SoftwareUpdateIcon24, SoftwareUpdateIcon24Mask},
      {SoftwareUpdateIcon24Mask, nullptr},    {GroupRoundImage, GroupRoundImageMask},
      {GroupRoundImageMask, nullptr},         {GroupRoundInvertImage, GroupRoundInvertImageMask},
      {GroupRoundInvertImageMask, nullptr},   {CloseIcon30, CloseIcon30Mask},
      {CloseIcon30Mask, nullptr},             {RedCloseIcon18, RedCloseIcon18Mask},
      {RedCloseIcon18Mask, nullptr},          {GrayCloseIcon18, RedCloseIcon18Mask},
      {CameraIcon16, CameraIcon16Mask},       {CameraIcon16Mask, nullptr},
      {CameraIcon24, CameraIcon24Mask},       {CameraIcon24Mask, nullptr},
      {PrefIcon12, PrefIcon12Mask},           {PrefIcon12Mask, nullptr},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    Ref<Picture> pic = rows[i].get();
    ASSERT_TRUE(pic) << i;
    // Comparing pointers shows the picture is cached, not built again on each call.
    EXPECT_EQ(rows[i].get().get(), pic.get()) << "the same object on every call: " << i;
    EXPECT_EQ(pic->HasMask(), rows[i].mask != nullptr) << i;
    if (rows[i].mask) {
      Ref<Picture> source = rows[i].mask();
      // Both sides are converted to RGB32 so only pixel values are compared, not how each image
      // happens to be stored.
      EXPECT_EQ(pic->Mask(false)->Data().image.convertToFormat(QImage::Format_RGB32),
                source->Data().image.convertToFormat(QImage::Format_RGB32))
          << "the mask is the source picture: " << i;
    }
  }
}

TEST_F(ResourcesTest, AFailedLoadIsTriedAgainAndTheMaskIsDrawnThen) {
  Hide("CloseIcon30.png");
  EXPECT_FALSE(CloseIcon30());
  // The mask accessor loads its own file, so it succeeds while the main picture is hidden.
  EXPECT_TRUE(CloseIcon30Mask()) << "a mask loads whether or not its picture did";
  Restore("CloseIcon30.png");
  Ref<Picture> pic = CloseIcon30();
  ASSERT_TRUE(pic);
  // The retry after Restore loads the picture and draws its mask at that point.
  EXPECT_TRUE(pic->HasMask());
  // Once loaded it is never read again.
  Hide("CloseIcon30.png");
  // The file is hidden again, yet the same cached object comes back.
  EXPECT_EQ(CloseIcon30().get(), pic.get());
  Restore("CloseIcon30.png");
}

TEST_F(ResourcesTest, APictureWhoseMaskSourceIsMissingIsStillReturned) {
  Hide("PrefIcon12Mask.png");
  Ref<Picture> pic = PrefIcon12();
  ASSERT_TRUE(pic);
  EXPECT_FALSE(pic->HasMask());
  Restore("PrefIcon12Mask.png");
}

TEST_F(ResourcesTest, TheSoundIsTriedExactlyOnce) {
  Hide("Single Click");
  EXPECT_FALSE(SingleClick());
  Restore("Single Click");
  // Unlike a picture, a failed sound load is remembered and not tried again.
  EXPECT_FALSE(SingleClick()) << "a sound that failed stays absent";

  // Clearing the cache is the only way here to get a second load attempt.
  ForgetResources();
  Ref<Sound> s = SingleClick();
  ASSERT_TRUE(s);
  EXPECT_EQ(SingleClick().get(), s.get());
  s->Play();
  EXPECT_EQ(sim.Count("sound"), 1);
  std::ifstream file(Res() / "Single Click", std::ios::binary);
  // Reads the whole file; the {} end iterator stops at end of file.
  const std::vector<uint8_t> onDisk{std::istreambuf_iterator<char>(file), {}};
  ASSERT_FALSE(onDisk.empty());
  // The simulator keeps the bytes of the last sound played, so they can be checked against the
  // file.
  EXPECT_EQ(sim.LastSound(), onDisk) << "the bundle's sound, byte for byte";
}

}  // namespace
}  // namespace qb::test
