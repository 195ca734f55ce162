// The palette's picture: the icon size that fits the screen, the window's
// size and place, and what each layer holds.
#include <gtest/gtest.h>

#include "platform/framework/PictureData.h"
#include "tests/PaletteFixture.h"

namespace qb::test {
namespace {

QColor At(const Ref<Picture>& p, int x, int y) { return QColor(p->Data().image.pixel(x, y)); }
int GreyAt(const Ref<Picture>& p, int x, int y) { return qGray(p->Data().image.pixel(x, y)); }

class PalettePictureTest : public PaletteTest {
 protected:
  void SetRecords(int n) {
    Pal().ProcessInfoArr.clear();
    for (int i = 0; i < n; ++i) Pal().ProcessInfoArr.push_back(New<ProcessInfoClass>());
  }
  // Left edge of cell i in the picture.
  int CellX(int i) { return kMargin + i * (Pal().CurrIconSize + 2) + 1; }
};

TEST_F(PalettePictureTest, FitsTheLargestIconSizeDownToAFloorAndSizesAndCentresThePalette) {
  OpenPalette();
  struct Row {
    int apps, screen, size, width, height, left, passes;
  };
  const Row rows[] = {
      {10, 1280, 120, 1250, 152, 15, 2},
      {20, 1440, 64, 1350, 96, 45, 9},
      {5, 1440, 128, 680, 160, 380, 1},
      {0, 1440, 128, 30, 160, 705, 1},
      {10, 1330, 128, 1330, 160, 0, 1},  // an exact fit keeps its size
      {80, 1440, 16, 1470, 48, -15, 15},  // at the floor: wider than the screen
      {200, 1440, 16, 3630, 48, -1095, 15},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.apps << " on " << r.screen);
    sim.SetScreen(r.screen, 900);
    SetRecords(r.apps);
    const int before = sim.BackgroundTaskCount();
    EXPECT_EQ(Pal().SetWinWidthMethod(), r.width);
    EXPECT_EQ(Pal().CurrIconSize, r.size);
    EXPECT_EQ(sim.BackgroundTaskCount() - before, r.passes);

    Pal().MakeImageMethod();
    EXPECT_EQ(Pal().Width(), r.width);
    EXPECT_EQ(Pal().Height(), r.height);
    EXPECT_EQ(Pal().Left(), r.left);
    EXPECT_EQ(Pal().MainPic->Width(), r.width);
    EXPECT_EQ(Pal().MainPicMask->Height(), r.height);
    ASSERT_TRUE(Pal().pic);
    EXPECT_EQ(Pal().pic->Width(), r.width);
  }
}

TEST_F(PalettePictureTest, AnEmptyListMakesAThirtyPixelPaletteWithItsPrefsIcon) {
  OpenPalette();
  SetRecords(0);
  Pal().MakeImageMethod();
  EXPECT_EQ(Pal().Width(), 30);
  EXPECT_EQ(Pal().Height(), 160);
  int brightest = 0;
  for (int y = 3; y < 15; ++y)
    for (int x = 15; x < 27 && x < 30; ++x) brightest = std::max(brightest, GreyAt(Pal().MainPic, x, y));
  EXPECT_GT(brightest, 150) << "the prefs icon at x = 15";
}

TEST_F(PalettePictureTest, LayersHoldBackgroundHighlightBadgeIconAndLabel) {
  AddApps(2);  // the program itself, App0, App1
  OpenRestingPalette();
  ProcessWin& pal = Pal();
  ASSERT_EQ(pal.CurrIconSize, 128);
  const int cell = 130;
  // Over icon 2, low in its cell, away from the badge.
  PointAt(CellX(2) + cell - 10, kMargin + cell - 10);
  ASSERT_EQ(pal.CurrIndex, 2);
  ASSERT_FALSE(pal.QuitIconEnterValue);
  const Ref<Picture> colour = pal.MainPic, mask = pal.MainPicMask;
  const int top = kMargin, h = pal.Height();

  // Background: black, shown at grey 200; outside the rounded corner nothing.
  EXPECT_EQ(At(colour, pal.Width() / 2, 8), QColor(0, 0, 0));
  EXPECT_EQ(GreyAt(mask, pal.Width() / 2, 8), 200);
  EXPECT_EQ(GreyAt(colour, 0, h - 1), 255);
  EXPECT_EQ(GreyAt(mask, 0, h - 1), 255);
  // The highlight: filled grey 50 in both layers, outlined grey 250 in colour only.
  EXPECT_EQ(At(colour, CellX(2) + cell - 8, top + cell - 8), QColor(50, 50, 50));
  EXPECT_EQ(GreyAt(mask, CellX(2) + cell - 8, top + cell - 8), 50);
  EXPECT_EQ(At(colour, CellX(2) + 1, top + cell / 2), QColor(250, 250, 250));
  EXPECT_EQ(GreyAt(mask, CellX(2) + 1, top + cell / 2), 50);
  // No highlight on the other icons.
  EXPECT_EQ(At(colour, CellX(1) + cell - 8, top + cell - 8), QColor(0, 0, 0));
  // The icon, cut by its mask, over the highlight.
  const QColor disc = QColor(DiscIcon(QColor::fromHsv(67, 200, 230)).pixel(64, 64));
  EXPECT_EQ(At(colour, CellX(2) + 64, top + 1 + 64), QColor(disc.red(), disc.green(), disc.blue()));
  EXPECT_EQ(GreyAt(mask, CellX(2) + 64, top + 1 + 64), 0);
  // The grey badge, then the red one over the badge's area.
  const QColor grey = At(colour, CellX(2) + 4, top + 9);
  EXPECT_EQ(grey.red(), grey.green());
  EXPECT_GT(grey.red(), 100);
  sim.MoveToWindow("ProcessWin", CellX(2) + 6, top + 6);
  ASSERT_TRUE(pal.QuitIconEnterValue);
  const QColor red = At(pal.MainPic, CellX(2) + 4, top + 9);
  EXPECT_GT(red.red(), red.green() + 100);
  EXPECT_EQ(GreyAt(pal.MainPicMask, CellX(2) + 4, top + 9), 50) << "the badge is not in the mask";

  // What the window shows: the mask's grey as transparency.
  const QImage& shown = sim.FindWindow("ProcessWin")->lastSurface;
  EXPECT_EQ(qAlpha(shown.pixel(pal.Width() / 2, 8)), 55);
  EXPECT_EQ(qAlpha(shown.pixel(CellX(2) + 64, top + 65)), 255);
}

TEST_F(PalettePictureTest, TheAboutLabelTurnsBrighterAndBoldWhenHovered) {
  OpenRestingPalette();
  ProcessWin& pal = Pal();
  struct Ink {
    int pixels = 0, brightest = 0, maskBrightest = 0;
  };
  auto ink = [&] {
    Ink out;
    for (int y = pal.Height() - 16; y < pal.Height(); ++y)
      for (int x = 10; x < 140; ++x) {
        const int g = GreyAt(pal.MainPic, x, y);
        if (g > 128) ++out.pixels;
        out.brightest = std::max(out.brightest, g);
        out.maskBrightest = std::max(out.maskBrightest, GreyAt(pal.MainPicMask, x, y));
      }
    return out;
  };
  PointAt(60, pal.Height() - 5);
  ASSERT_TRUE(pal.AboutTextEnterValue);
  const Ink bold = ink();
  sim.MoveToWindow("ProcessWin", 60, 5);
  ASSERT_FALSE(pal.AboutTextEnterValue);
  const Ink plain = ink();

  EXPECT_GT(plain.pixels, 50);
  EXPECT_GT(bold.pixels, plain.pixels * 115 / 100);
  EXPECT_LE(plain.brightest, 230);
  EXPECT_GE(plain.brightest, 200);
  EXPECT_GE(bold.brightest, 245);
  EXPECT_EQ(plain.maskBrightest, 200) << "grey 200 text on the grey 200 background";
  EXPECT_GE(bold.maskBrightest, 245);
}

TEST_F(PalettePictureTest, ARedrawShowsAnIconAndItsMaskAsTheyAreNow) {
  AddApps(20);  // drawn at 64 pixels: scaled on every redraw
  OpenRestingPalette();
  ProcessWin& pal = Pal();
  ASSERT_EQ(pal.CurrIconSize, 64);
  const int x = CellX(1) + 32, y = kMargin + 1 + 32;
  Ref<Picture> icon = pal.ProcessInfoArr[1]->Icon;
  icon->Graphics().ForeColor = RGB(10, 200, 30);
  icon->Graphics().FillRect(0, 0, 128, 128);
  pal.MakeImageMethod();
  EXPECT_EQ(At(pal.MainPic, x, y), QColor(10, 200, 30));

  // All hidden by its mask: the cell shows the background again.
  Ref<Picture> mask = pal.ProcessInfoArr[1]->IconMask;
  mask->Graphics().ForeColor = RGB(255, 255, 255);
  mask->Graphics().FillRect(0, 0, 128, 128);
  pal.MakeImageMethod();
  EXPECT_EQ(At(pal.MainPic, x, y), QColor(0, 0, 0));
  EXPECT_EQ(GreyAt(pal.MainPicMask, x, y), 200);
}

TEST_F(PalettePictureTest, RedrawsFromKeptIconsDrawWhatAFreshPaletteDraws) {
  AddApps(20);
  OpenRestingPalette();
  auto pixels = [](const Ref<Picture>& p) { return p->Data().image.copy(); };
  Pal().MakeImageMethod();
  const QImage wide = pixels(Pal().MainPic), wideMask = pixels(Pal().MainPicMask);
  // Fitted to a narrower screen and back: the icons are made at another
  // size, then at this one again.
  sim.SetScreen(1000, 900);
  Pal().MakeImageMethod();
  ASSERT_LT(Pal().CurrIconSize, 64);
  const QImage narrow = pixels(Pal().MainPic), narrowMask = pixels(Pal().MainPicMask);
  sim.SetScreen(1440, 900);
  Pal().MakeImageMethod();
  EXPECT_TRUE(pixels(Pal().MainPic) == wide);
  EXPECT_TRUE(pixels(Pal().MainPicMask) == wideMask);

  // A new palette makes every icon afresh, and draws the same.
  sim.RequestClose("ProcessWin");
  sim.SetScreen(1000, 900);
  ProcessWin& fresh = Instance<ProcessWin>();
  EXPECT_TRUE(pixels(fresh.MainPic) == narrow);
  EXPECT_TRUE(pixels(fresh.MainPicMask) == narrowMask);

  // An icon given a mask of its own, all hiding: the white it is drawn on
  // shows, cut to the icon's shape.
  fresh.ProcessInfoArr[1]->Icon->Mask(true);
  fresh.MakeImageMethod();
  const int in = fresh.CurrIconSize / 2, y = kMargin + 1 + in;
  EXPECT_EQ(At(fresh.MainPic, CellX(1) + in, y), QColor(255, 255, 255));
  EXPECT_EQ(At(fresh.MainPic, CellX(2) + in, y), QColor(narrow.pixel(CellX(2) + in, y)));
}

TEST_F(PalettePictureTest, NoHighlightOffTheStripOutsideWhileQuittingOrPastTheList) {
  AddApps(2);
  OpenRestingPalette();
  ProcessWin& pal = Pal();
  ASSERT_EQ(pal.CurrIconSize, 128);
  const int cell = 130;
  auto highlighted = [&] {
    int n = 0;
    for (int i = 0; i < 3; ++i)
      if (At(pal.MainPic, CellX(i) + cell - 8, kMargin + cell - 8) == QColor(50, 50, 50)) ++n;
    return n;
  };
  PointAt(IconX(1), IconY());
  ASSERT_EQ(highlighted(), 1);

  pal.RefreshValue = true;
  pal.MakeImageMethod();
  EXPECT_EQ(highlighted(), 0);
  pal.RefreshValue = false;
  pal.MoveWinPlace = true;
  pal.MakeImageMethod();
  EXPECT_EQ(highlighted(), 0);
  pal.MoveWinPlace = false;
  pal.CurrIndex = 3;  // left over after a record went
  pal.MakeImageMethod();
  EXPECT_EQ(highlighted(), 0);
  pal.CurrIndex = 1;
  pal.EnterValue = false;
  pal.MakeImageMethod();
  EXPECT_EQ(highlighted(), 0);
}

}  // namespace
}  // namespace qb::test
