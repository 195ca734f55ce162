// The status-bar item: its picture, the message without a status area, and
// the toggle of the palette.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "palette/MyCocoaStatusItemMBS.h"
#include "palette/ProcessWin.h"
#include "platform/framework/PictureData.h"

namespace qb::test {
namespace {

// Forces full alpha, so pixels compare equal to opaque qRgb values whatever alpha the picture
// holds.
QRgb Pixel(const Ref<Picture>& p, int x, int y) { return p->Data().image.pixel(x, y) | 0xff000000u; }

class StatusItemTest : public ProgramTest {
 protected:
  // Starts the runtime and looks up the program's own pid without the full Start, so each test can
  // create the status item by hand.
  void Boot() {
    Runtime::Initialize(_Startup);
    GlobalModule::GetMyProcessIDMethod();
  }
  // The Resources folder beside MacOS, where the icon and mask pictures are written for the status
  // item to load.
  std::filesystem::path ResourcesDir() const { return MacOSDir().parent_path() / "Resources"; }
  // Collects, in log order, the visibility values the program set on its own process; the tests
  // expect 1 for a click that brings it forward and 0 for one that hides it.
  std::vector<int> VisibleChanges() const {
    std::vector<int> out;
    for (const SimEvent& e : sim.Log())
      if (e.kind == "visible" && e.pid == kOwnPid) out.push_back(e.value);
    return out;
  }
};

TEST_F(StatusItemTest, PictureIsTheIconOnBlackAndTheMaskOnLightGrey) {
  // Stand-ins smaller than the item show what the fills leave around them.
  QImage icon(10, 8, QImage::Format_RGB32);
  icon.fill(QColor(200, 30, 30));
  QImage mask(10, 8, QImage::Format_RGB32);
  mask.fill(QColor(0, 0, 0));
  // A single white pixel in the mask's last corner shows where the mask lands in the joined
  // picture.
  mask.setPixel(9, 7, qRgb(255, 255, 255));
  ASSERT_TRUE(icon.save(QString::fromStdString((ResourcesDir() / "MenuBarIcon.png").string())));
  ASSERT_TRUE(mask.save(QString::fromStdString((ResourcesDir() / "MenuBarIconMask.png").string())));

  Boot();
  GlobalModule::CreateMenubarMethodNew();
  const MyCocoaStatusItemMBS& e = *GlobalModule::e;
  ASSERT_TRUE(e.image);
  ASSERT_TRUE(e.alternateImage);
  EXPECT_NE(e.image.get(), e.alternateImage.get());
  EXPECT_EQ(e.image->Pic, e.alternateImage->Pic);
  EXPECT_EQ(e.image->Mask, e.alternateImage->Mask);
  EXPECT_TRUE(e.HighlightMode());

  const Ref<Picture>& pic = e.image->Pic;
  const Ref<Picture>& msk = e.image->Mask;
  // Both pictures are 28 by 21; the 10 by 8 sources sit at the top left, and the rest is black in
  // the picture and grey 242 in the mask.
  ASSERT_EQ(pic->Width(), 28);
  ASSERT_EQ(pic->Height(), 21);
  ASSERT_EQ(msk->Width(), 28);
  ASSERT_EQ(msk->Height(), 21);
  struct Point {
    int x, y;
    QRgb colour, mask;
  };
  for (const Point& p : {Point{0, 0, qRgb(200, 30, 30), qRgb(0, 0, 0)},
                         Point{9, 7, qRgb(200, 30, 30), qRgb(255, 255, 255)},
                         Point{10, 0, qRgb(0, 0, 0), qRgb(242, 242, 242)},
                         Point{0, 8, qRgb(0, 0, 0), qRgb(242, 242, 242)},
                         Point{27, 20, qRgb(0, 0, 0), qRgb(242, 242, 242)}}) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(Pixel(pic, p.x, p.y), p.colour);
    EXPECT_EQ(Pixel(msk, p.x, p.y), p.mask);
  }

  // What the status area got: the same join for both images.
  const SimStatusItem* item = sim.StatusItem();
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->images.size(), 1u);
  ASSERT_EQ(item->alternateImages.size(), 1u);
  EXPECT_EQ(item->images[0], item->alternateImages[0]);
  // The joined image takes its alpha from the mask inverted: black mask at (3,3) gives 255, and
  // grey 242 at (20,15) gives 255 - 242 = 13.
  EXPECT_EQ(qAlpha(item->images[0].pixel(3, 3)), 255);
  EXPECT_EQ(qAlpha(item->images[0].pixel(20, 15)), 255 - 242);
  EXPECT_TRUE(item->highlight);
}

TEST_F(StatusItemTest, NoStatusAreaShowsTheMessageOnceAndStartUpGoesOn) {
  sim.SetStatusAreaAvailable(false);
  bool startUpWaited = false;
  // Runs while the message box is up and checks that the donation window does not exist yet.
  sim.WhileMsgBoxUp([&](const std::string&) {
    startUpWaited = sim.FindWindow("DonationwareInfoWin") == nullptr;
  });
  Start();
  EXPECT_EQ(sim.Details("msgbox"), std::vector<std::string>{"No system tray is running, so Quillbar's icon cannot be shown."});
  EXPECT_TRUE(startUpWaited) << "start-up goes on after the OK";
  ASSERT_TRUE(GlobalModule::e);
  // The item object is still made, but it gets no picture and the host has no status item.
  EXPECT_FALSE(GlobalModule::e->image);
  EXPECT_EQ(sim.StatusItem(), nullptr);
  EXPECT_NE(sim.FindWindow("DonationwareInfoWin"), nullptr);
}

TEST_F(StatusItemTest, WithoutAPaletteAClickBringsTheProgramForward) {
  // Launching the program's own bundle does not activate it here, so any visibility change in the
  // log comes from the click itself.
  sim.SetLaunchActivatesSelf(false);
  Boot();
  GlobalModule::CreateMenubarMethodNew();
  // A double click acts as two clicks: the action, then the double action.
  for (bool doubleClick : {false, true}) {
    SCOPED_TRACE(doubleClick ? "double" : "single");
    sim.ClearLog();
    ASSERT_TRUE(sim.ClickStatusItem(doubleClick));
    // A double click runs the action twice, so it brings two launches and two visibility changes
    // of 1.
    const size_t runs = doubleClick ? 2 : 1;
    // The bundle is two levels above the MacOS folder.
    const std::string bundle = MacOSDir().parent_path().parent_path().string();
    EXPECT_EQ(sim.Details("launch"), std::vector<std::string>(runs, bundle));
    EXPECT_EQ(VisibleChanges(), std::vector<int>(runs, 1));
    EXPECT_EQ(sim.FindWindow("ProcessWin"), nullptr);
  }
}

TEST_F(StatusItemTest, WithAPaletteOpenAClickFadesItOutAndHidesTheProgram) {
  Boot();
  GlobalModule::CreateMenubarMethodNew();
  Runtime::Dispatch([] { Instance<ProcessWin>().Show(); });
  sim.Advance(300);  // past the palette's fade-in
  ASSERT_TRUE(GlobalModule::ShowValue);
  ProcessWin& w = *Existing<ProcessWin>();

  // Marks where the levels recorded after the click begin.
  size_t before = sim.Levels("ProcessWin").size();
  sim.ClickStatusItem();
  EXPECT_EQ(VisibleChanges(), std::vector<int>{0});
  sim.Advance(10);
  // The first level after the click is 0, which the screenshot test shows as fully opaque.
  EXPECT_EQ(sim.Levels("ProcessWin").at(before), 0);
  sim.Advance(20);
  // A second click during the fade-out starts it over from opaque.
  EXPECT_GT(w.FadeCount, 0);
  before = sim.Levels("ProcessWin").size();
  sim.ClickStatusItem();
  sim.Advance(10);
  EXPECT_EQ(sim.Levels("ProcessWin").at(before), 0);
  sim.Advance(500);
  EXPECT_EQ(sim.FindWindow("ProcessWin"), nullptr);
  EXPECT_FALSE(GlobalModule::ShowValue);
  EXPECT_EQ(sim.Count("launch"), 0);
  // Two hide requests, one for each click, and no launch.
  EXPECT_EQ(VisibleChanges(), (std::vector<int>{0, 0}));
}

}  // namespace
}  // namespace qb::test
