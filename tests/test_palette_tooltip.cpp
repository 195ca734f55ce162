// The name tip: fitted to its text, centred under the hovered icon on the
// palette's bottom edge, a dark rounded box at level 50.
#include <gtest/gtest.h>

#include "palette/ToolTipWin.h"
#include "tests/PaletteFixture.h"

namespace qb::test {
namespace {

class PaletteToolTipTest : public PaletteTest {};

TEST_F(PaletteToolTipTest, HoveringAnIconShowsItsNameFittedAndCentredUnderIt) {
  sim.AddProcess(150, "/Applications/Wide.app/Contents/MacOS/Some Rather Long Name");
  OpenRestingPalette();
  ProcessWin& pal = Pal();
  PointAt(IconX(1), IconY());
  ToolTipWin* tip = Existing<ToolTipWin>();
  ASSERT_NE(tip, nullptr);
  const int text = NewPicture(10, 10)->Graphics().StringWidth("Some Rather Long Name");
  EXPECT_EQ(tip->AppNameText->Text(), "Some Rather Long Name");
  EXPECT_EQ(tip->Width(), text + 6);
  EXPECT_EQ(tip->Height(), 15);
  EXPECT_EQ(tip->AppNameText->Width(), text + 2) << "the label keeps 2 pixels each side";
  // Centred under icon 1's cell, 720 to 850 on the screen (the 290-pixel
  // palette at 575, its margin of 15, one cell of 130): as far over each edge,
  // the odd pixel of an odd width further over the left. The width is the font's.
  ASSERT_EQ(pal.Left(), 575);
  ASSERT_EQ(pal.Width(), 290);
  const int overLeft = 720 - tip->Left();
  const int overRight = tip->Left() + tip->Width() - 850;
  EXPECT_EQ(overLeft - overRight, tip->Width() % 2) << tip->Left() << " " << tip->Width();
  // Over the palette's bottom edge: 226 + 160 - 15.
  EXPECT_EQ(tip->Top(), 371);
  EXPECT_EQ(sim.Levels("ToolTipWin"), std::vector<int>{50});

  // A dark rounded box over half-transparent black, the name in near white.
  sim.Advance(0);
  const QImage& shown = sim.FindWindow("ToolTipWin")->lastSurface;
  ASSERT_EQ(shown.width(), tip->Width());
  // The corner pixel lies mostly outside the rounded box: the half black shows there.
  EXPECT_GE(qAlpha(shown.pixel(0, 0)), 128);
  EXPECT_LT(qAlpha(shown.pixel(0, 0)), 200);
  EXPECT_EQ(shown.pixel(1, 7), qRgba(0, 0, 0, 255));
  int brightest = 0;
  for (int x = 0; x < shown.width(); ++x)
    for (int y = 0; y < 15; ++y) brightest = std::max(brightest, qGray(shown.pixel(x, y)));
  EXPECT_GT(brightest, 200);
}

TEST_F(PaletteToolTipTest, FittingKeepsPlaceAndHeightAndAClosedTipComesBackFresh) {
  OpenRestingPalette();
  ToolTipWin& tip = Instance<ToolTipWin>();
  EXPECT_EQ(tip.Width(), 100);
  tip.SetLeft(300);
  tip.AppNameText->SetText("");
  tip.CheckWinWidthMethod();
  EXPECT_EQ(tip.Width(), 6);
  tip.AppNameText->SetText("Mail");
  tip.CheckWinWidthMethod();
  tip.CheckWinWidthMethod();
  EXPECT_EQ(tip.Height(), 15);
  EXPECT_EQ(tip.Left(), 300);
  EXPECT_GT(tip.Width(), 6);

  tip.Close();
  ToolTipWin& fresh = Instance<ToolTipWin>();
  fresh.Show();
  EXPECT_EQ(fresh.Width(), 100);
  EXPECT_EQ(fresh.AppNameText->Text(), "");
  EXPECT_EQ(sim.Levels("ToolTipWin"), (std::vector<int>{50, 50}));

  fresh.Close();
  sim.ClearLog();
  CloseToolTip();
  EXPECT_TRUE(sim.Log().empty()) << "closing no tip builds none";
}

}  // namespace
}  // namespace qb::test
