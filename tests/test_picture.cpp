// Pictures, masks, Graphics and the Quartz-style images, checked by pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/framework/Controls.h"
#include "platform/framework/Picture.h"
#include "platform/framework/PictureData.h"
#include "platform/framework/Window.h"
#include "platform/kit/CGImageData.h"
#include "platform/kit/QuartzMBS.h"

namespace qb {
namespace {

// Premultiplied ARGB, as stored.
uint32_t Raw(const QImage& img, int x, int y) {
  // Reads the stored 32-bit word with no bounds check, so x and y must lie inside the image; in
  // the premultiplied format a half-covered red pixel reads with its red channel scaled down too.
  return reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x];
}
// Reads the picture's own pixels, never its mask's.
uint32_t Raw(const Ref<Picture>& p, int x, int y) { return Raw(p->Data().image, x, y); }

// Opaque colours read the same premultiplied or not, so these compare directly with Raw.
constexpr uint32_t kWhite = 0xffffffffu, kBlack = 0xff000000u;
constexpr uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu;

// The fill uses ForeColor, which stays set afterwards; a new picture starts white.
Ref<Picture> Filled(int w, int h, Color c) {
  Ref<Picture> p = NewPicture(w, h, 32);
  p->Graphics().ForeColor = c;
  p->Graphics().FillRect(0, 0, w, h);
  return p;
}

// Red, with a mask of one grey; grey < 0 leaves a fresh mask as it is made.
Ref<Picture> RedWithMask(int w, int h, int grey) {
  // Mask(true) creates the mask if there is none; a new mask is white, which hides everything, so
  // with grey -1 the red is fully hidden.
  Ref<Picture> p = Filled(w, h, RGB(255, 0, 0));
  Ref<Picture> m = p->Mask(true);
  if (grey >= 0) {
    m->Graphics().ForeColor = RGB(grey, grey, grey);
    m->Graphics().FillRect(0, 0, w, h);
  }
  return p;
}

// The ink of a text drawing: pixels that are no longer white.
struct Ink {
  // Bounds start past any pixel so the first ink replaces them; with no ink count stays 0 and the
  // bounds keep these values.
  int count = 0, left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
  int above = 0, below = 0;  // ink rows above / below the baseline
  uint32_t strongest = kWhite;
};
// Any pixel not exactly white counts as ink; rows with y below the baseline count as above it, so
// the baseline row itself counts as below.
Ink InkOf(const Ref<Picture>& p, int baseline) {
  Ink ink;
  int best = -1;
  for (int y = 0; y < p->Height(); ++y)
    for (int x = 0; x < p->Width(); ++x) {
      const uint32_t v = Raw(p, x, y);
      if (v == kWhite) continue;
      ++ink.count;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      (y < baseline ? ink.above : ink.below)++;
      // Darkness is taken from green, which any red ink lowers; the strict comparison keeps the
      // first of equally dark pixels.
      const int darkness = 255 - qGreen(v);
      if (darkness > best) best = darkness, ink.strongest = v;
    }
  return ink;
}

TEST(Picture, NewPictureStartsWhiteAndDrawsBlack) {
  Ref<Picture> p = NewPicture(6, 5, 32);
  ASSERT_EQ(p->Width(), 6);
  ASSERT_EQ(p->Height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(Raw(p, x, y), kWhite) << x << "," << y;
  p->Graphics().FillRect(0, 0, 6, 5);
  EXPECT_EQ(Raw(p, 3, 2), kBlack);
  EXPECT_FALSE(p->HasMask());
  Ref<Picture> m = p->Mask(true);
  EXPECT_TRUE(p->HasMask());
  EXPECT_EQ(m->Width(), 6);
  EXPECT_EQ(Raw(m, 5, 4), kWhite);  // a new mask hides everything until drawn
}

// Rectangles are half-open: {-2, -3, 4, 5} covers only x 0..1 and y 0..1, and a zero or negative
// width or height covers nothing.
TEST(Picture, FillRectCoversExactlyItsPixels) {
  struct Case { int x, y, w, h; };
  const Case cases[] = {{2, 3, 4, 5}, {0, 0, 1, 1}, {-2, -3, 4, 5}, {9, 8, 10, 10},
                        {3, 3, 0, 4}, {3, 3, 4, -2}};
  for (const Case& c : cases) {
    Ref<Picture> p = NewPicture(12, 10, 32);
    p->Graphics().FillRect(c.x, c.y, c.w, c.h);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        ASSERT_EQ(Raw(p, x, y), inside ? kBlack : kWhite)
            << "rect " << c.x << "," << c.y << "," << c.w << "," << c.h << " at " << x << ","
            << y;
      }
  }
}

TEST(Picture, OutlinesLieInsideTheRectangle) {
  Ref<Picture> p = NewPicture(50, 40, 32);
  Graphics& g = p->Graphics();
  g.PenWidth = 3;
  g.PenHeight = 2;
  // The pen lies inside the rectangle: three columns wide on the sides (2..4) and two rows tall on
  // the top and bottom (2..3).
  g.DrawRect(2, 2, 10, 10);  // covers 2..11
  EXPECT_EQ(Raw(p, 2, 6), kBlack);
  EXPECT_EQ(Raw(p, 4, 6), kBlack);   // third column of the pen
  EXPECT_EQ(Raw(p, 5, 6), kWhite);   // inside the frame
  EXPECT_EQ(Raw(p, 6, 3), kBlack);   // second row of the pen
  EXPECT_EQ(Raw(p, 6, 4), kWhite);
  EXPECT_EQ(Raw(p, 11, 11), kBlack);
  EXPECT_EQ(Raw(p, 12, 6), kWhite);  // just outside
  EXPECT_EQ(Raw(p, 6, 12), kWhite);

  g.PenWidth = g.PenHeight = 3;
  // With a pen of 3 the top ring is rows 5..7 and the bottom 32..34.
  g.DrawRoundRect(15, 5, 30, 30, 10, 10);  // covers 15..44, 5..34
  for (int y : {5, 6, 7, 32, 33, 34}) EXPECT_EQ(Raw(p, 30, y), kBlack) << y;
  for (int y : {4, 8, 31, 35}) EXPECT_EQ(Raw(p, 30, y), kWhite) << y;
  EXPECT_EQ(Raw(p, 15, 20), kBlack);
  EXPECT_EQ(Raw(p, 18, 20), kWhite);
  EXPECT_EQ(Raw(p, 15, 5), kWhite);  // the corner is rounded off
}

TEST(Picture, FillRoundRectRoundsOnlyTheCorners) {
  Ref<Picture> p = NewPicture(60, 40, 32);
  // Corners of the 60 by 30 box are cut by the 20-pixel arc, while the midpoints of all four edges
  // stay black.
  p->Graphics().FillRoundRect(0, 0, 60, 30, 20, 20);
  EXPECT_EQ(Raw(p, 0, 0), kWhite);
  EXPECT_EQ(Raw(p, 59, 29), kWhite);
  EXPECT_EQ(Raw(p, 30, 0), kBlack);
  EXPECT_EQ(Raw(p, 0, 15), kBlack);
  EXPECT_EQ(Raw(p, 59, 15), kBlack);
  EXPECT_EQ(Raw(p, 30, 29), kBlack);
  EXPECT_EQ(Raw(p, 30, 30), kWhite);
  // The arc is antialiased: some corner pixel is a grey between the two.
  bool grey = false;
  // The diagonal from the top-left corner crosses the arc's edge, where antialiasing leaves a
  // grey.
  for (int i = 0; i < 10; ++i) grey |= Raw(p, i, i) != kWhite && Raw(p, i, i) != kBlack;
  EXPECT_TRUE(grey);
  // One far larger than the picture is cut to it.
  Ref<Picture> small = NewPicture(10, 10, 32);
  // The huge rectangle's rounded corners lie far outside the 10 by 10 picture, so both its corners
  // are black.
  small->Graphics().FillRoundRect(-50000, -50000, 100000, 100000, 20, 20);
  EXPECT_EQ(Raw(small, 0, 0), kBlack);
  EXPECT_EQ(Raw(small, 9, 9), kBlack);
}

// How a mask of one grey lets a red picture over a blue one.
struct MaskCase {
  const char* name;
  int grey;          // -1: a fresh mask
  int shownLow, shownHigh;  // how much red comes through, 0..255
};
// Grey 128 should let through about 127 of 255, hence the 120..135 range.
const MaskCase kMaskCases[] = {
    {"fresh mask", -1, 0, 0},
    {"black shows", 0, 255, 255},
    {"white hides", 255, 0, 0},
    {"grey 128 shows about half", 128, 120, 135},
};

TEST(Picture, DrawPictureHonoursTheDrawnPicturesMask) {
  for (const MaskCase& c : kMaskCases) {
    SCOPED_TRACE(c.name);
    Ref<Picture> dst = Filled(4, 4, RGB(0, 0, 255));
    dst->Graphics().DrawPicture(RedWithMask(4, 4, c.grey), 0, 0);
    const uint32_t v = Raw(dst, 2, 2);
    EXPECT_EQ(qAlpha(v), 255);
    EXPECT_GE(qRed(v), c.shownLow);
    EXPECT_LE(qRed(v), c.shownHigh);
    // Red and blue share each pixel as a blend, so their sum stays 255 within rounding.
    EXPECT_NEAR(qRed(v) + qBlue(v), 255, 1);
  }
}

TEST(Picture, CreatedImageTakesItsAlphaFromTheMaskArgument) {
  for (const MaskCase& c : kMaskCases) {
    SCOPED_TRACE(c.name);
    Ref<Picture> pic = Filled(4, 4, RGB(255, 0, 0));
    // The fresh-mask case passes the picture's own new mask, which is white and so gives alpha 0.
    Ref<Picture> mask = c.grey < 0 ? pic->Mask(true) : Filled(4, 4, RGB(c.grey, c.grey, c.grey));
    Ref<CGImageMBS> img = CGCreateImageMBS(New<BitmapMBS>(pic), New<BitmapMBS>(mask));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->Width(), 4);
    const uint32_t v = Raw(img->Data().image, 1, 3);
    EXPECT_GE(qAlpha(v), c.shownLow);
    EXPECT_LE(qAlpha(v), c.shownHigh);
    // In the premultiplied result red equals alpha for pure red, so a half-shown pixel has both
    // near 128.
    EXPECT_EQ(qRed(v), qAlpha(v));  // red, premultiplied
    EXPECT_EQ(qBlue(v), 0);
  }
}

TEST(Picture, CreatedImageIgnoresThePicturesOwnMask) {
  Ref<Picture> pic = RedWithMask(4, 4, 255);  // its own mask hides it all
  // With no mask argument the image is fully opaque red, even though the picture's own mask is
  // white.
  Ref<CGImageMBS> img = CGCreateImageMBS(pic, nullptr);
  ASSERT_TRUE(img);
  EXPECT_EQ(Raw(img->Data().image, 0, 0), kRed);
  // Each call missing its picture, as a null Ref or inside the bitmap, gives a false Ref.
  EXPECT_FALSE(CGCreateImageMBS(Ref<Picture>(), pic));
  EXPECT_FALSE(CGCreateImageMBS(Ref<BitmapMBS>(), New<BitmapMBS>(pic)));
  EXPECT_FALSE(CGCreateImageMBS(New<BitmapMBS>(Ref<Picture>()), Ref<BitmapMBS>()));
}

TEST(Picture, MasksMadeFromOtherImageFormats) {
  // Masks built on the platform side from loaded images: 8-bit grey, or with
  // transparency, which reads as white paper.
  struct Case { const char* name; QImage image; int shown; };
  QImage grey(4, 4, QImage::Format_Grayscale8), clear(4, 4, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  std::vector<Case> cases;
  grey.fill(255);
  cases.push_back({"8-bit white", grey.copy(), 0});
  grey.fill(0);
  cases.push_back({"8-bit black", grey.copy(), 255});
  cases.push_back({"transparent", clear, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = std::make_shared<PictureData>();
    data->image = c.image;
    Ref<Picture> mask(std::make_shared<Picture>(data));
    // Building a Picture converts its image to the picture format, whatever format it came in.
    EXPECT_EQ(mask->Data().image.format(), kPictureFormat);
    Ref<CGImageMBS> img = CGCreateImageMBS(Filled(4, 4, RGB(255, 0, 0)), mask);
    // Transparent mask pixels read as white paper and hide, just as an 8-bit white does.
    EXPECT_EQ(qAlpha(Raw(img->Data().image, 2, 2)), c.shown);
  }
}

// A mask smaller than its picture governs only the part it covers: beyond it
// the picture shows as it is.
TEST(Picture, BeyondASmallerMaskThePictureIsKept) {
  for (const int grey : {0, 255}) {
    SCOPED_TRACE(grey);
    Ref<Picture> pic = RedWithMask(4, 4, grey);
    QImage& mask = pic->Mask(true)->Data().image;
    // The mask is cropped to its top-left 2 by 3, and Touch follows the direct change to its image
    // so the drawing uses the cropped mask.
    mask = mask.copy(0, 0, 2, 3);
    pic->Mask(true)->Touch();
    Ref<Picture> dst = Filled(4, 4, RGB(0, 0, 255));
    dst->Graphics().DrawPicture(pic, 0, 0);
    // (1, 2) lies inside the crop; the points in the loop below have x of 2 or more or y of 3 or
    // more, outside it.
    EXPECT_EQ(Raw(dst, 1, 2), grey == 0 ? kRed : kBlue) << "under the mask";
    for (const auto& [x, y] : {std::pair{2, 0}, {3, 2}, {0, 3}, {3, 3}})
      EXPECT_EQ(Raw(dst, x, y), kRed) << "beyond the mask at " << x << "," << y;
  }
}

TEST(Picture, JoinsFollowLaterChanges) {
  Ref<Picture> pic = RedWithMask(4, 4, 0);
  Ref<Picture> first = Filled(4, 4, RGB(0, 0, 255));
  first->Graphics().DrawPicture(pic, 0, 0);
  ASSERT_EQ(Raw(first, 1, 1), kRed);

  // The mask changes after a first drawing: only its left half hides now.
  pic->Mask(true)->Graphics().ForeColor = RGB(255, 255, 255);
  pic->Mask(true)->Graphics().FillRect(0, 0, 2, 4);
  Ref<Picture> second = Filled(4, 4, RGB(0, 0, 255));
  second->Graphics().DrawPicture(pic, 0, 0);
  EXPECT_EQ(Raw(second, 1, 1), kBlue);
  EXPECT_EQ(Raw(second, 2, 1), kRed);

  // So does the picture itself.
  pic->Graphics().ForeColor = RGB(0, 0, 0);
  pic->Graphics().FillRect(0, 0, 4, 4);
  second->Graphics().DrawPicture(pic, 0, 0);
  EXPECT_EQ(Raw(second, 3, 1), kBlack);

  // A join with one mask is not reused for another mask.
  Ref<Picture> colour = Filled(4, 4, RGB(255, 0, 0));
  // The same colour picture joined with a black and a white mask gives two different images,
  // opaque red and fully transparent.
  Ref<CGImageMBS> shown = CGCreateImageMBS(colour, Filled(4, 4, RGB(0, 0, 0)));
  Ref<CGImageMBS> hidden = CGCreateImageMBS(colour, Filled(4, 4, RGB(255, 255, 255)));
  EXPECT_EQ(Raw(shown->Data().image, 0, 0), kRed);
  EXPECT_EQ(Raw(hidden->Data().image, 0, 0), 0u);

  // An image keeps its pixels when its picture is drawn on afterwards.
  Ref<CGImageMBS> kept = CGCreateImageMBS(colour, nullptr);
  colour->Graphics().FillRect(0, 0, 4, 4);
  EXPECT_EQ(Raw(kept->Data().image, 0, 0), kRed);
}

TEST(Picture, ScaledDrawPictureFitsTheTargetRectangle) {
  // 128 square: red top-left quarter, white elsewhere, and the right half masked out.
  Ref<Picture> icon = NewPicture(128, 128, 32);
  icon->Graphics().ForeColor = RGB(255, 0, 0);
  icon->Graphics().FillRect(0, 0, 64, 64);
  Ref<Picture> mask = icon->Mask(true);
  mask->Graphics().ForeColor = RGB(0, 0, 0);
  mask->Graphics().FillRect(0, 0, 64, 128);

  Ref<Picture> dst = Filled(100, 100, RGB(0, 0, 255));
  // The 128 square is halved into 64 by 64 at (10, 20): destination offset 16 reads source 32,
  // offset 48 reads source 96, so (16, 48) is white and (48, 16) falls in the masked-out half.
  dst->Graphics().DrawPicture(icon, 10, 20, 64, 64, 0, 0, 128, 128);
  EXPECT_EQ(Raw(dst, 10 + 16, 20 + 16), kRed);
  EXPECT_EQ(Raw(dst, 10 + 16, 20 + 48), kWhite);
  EXPECT_EQ(Raw(dst, 10 + 48, 20 + 16), kBlue);  // masked out
  EXPECT_EQ(Raw(dst, 9, 30), kBlue);             // outside the target
  // Row 84 is 20 + 64, the first row below the target.
  EXPECT_EQ(Raw(dst, 30, 84), kBlue);

  // Smooth: a red pixel beside a white one, stretched, blends in between.
  Ref<Picture> pair = NewPicture(2, 1, 32);
  pair->Graphics().ForeColor = RGB(255, 0, 0);
  pair->Graphics().FillRect(0, 0, 1, 1);
  Ref<Picture> wide = NewPicture(20, 1, 32);
  // Stretched to 20 pixels, the ends keep the pure colours while the middle pixel blends, its
  // green between the two.
  wide->Graphics().DrawPicture(pair, 0, 0, 20, 1, 0, 0, 2, 1);
  EXPECT_EQ(Raw(wide, 0, 0), kRed);
  EXPECT_EQ(Raw(wide, 19, 0), kWhite);
  EXPECT_GT(qGreen(Raw(wide, 10, 0)), 40);
  EXPECT_LT(qGreen(Raw(wide, 10, 0)), 215);

  // A source rectangle picks its part: the red quarter alone, doubled.
  Ref<Picture> part = Filled(40, 40, RGB(0, 0, 255));
  // The source rectangle 0..31 lies wholly in the red quarter, so the 40 by 40 result is red to
  // both corners.
  part->Graphics().DrawPicture(icon, 0, 0, 40, 40, 0, 0, 32, 32);
  EXPECT_EQ(Raw(part, 0, 0), kRed);
  EXPECT_EQ(Raw(part, 39, 39), kRed);
}

TEST(Picture, EmptyAndAbsentPicturesDrawNothing) {
  Ref<Picture> dst = Filled(8, 8, RGB(0, 0, 255));
  // Null pictures and a negative-size one change nothing on the destination.
  dst->Graphics().DrawPicture(Ref<Picture>(), 0, 0);
  dst->Graphics().DrawPicture(Ref<Picture>(), 0, 0, 8, 8, 0, 0, 128, 128);
  dst->Graphics().DrawPicture(NewPicture(-8, -8, 32), 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Raw(dst, 4, 4), kBlue);

  // A negative width gives a picture of width 0; filling, writing and drawing on it must all be
  // harmless, and its mask is empty too.
  Ref<Picture> none = NewPicture(-8, 0, 32);
  EXPECT_EQ(none->Width(), 0);
  Graphics& g = none->Graphics();
  g.FillRoundRect(0, 0, 10, 10, 4, 4);
  g.DrawString("text", 0, 10);
  g.DrawPicture(dst, 0, 0);
  EXPECT_EQ(none->Mask(true)->Width(), 0);
}

TEST(Picture, QuartzContextPaintsTheWindowSurface) {
  Window w("Tip");
  // The window's surface is 20 by 10, and the context draws straight onto it.
  w.SetDesignSize(20, 10);
  Ref<Picture> pic = Filled(20, 10, RGB(255, 0, 0));
  Ref<Picture> mask = Filled(20, 10, RGB(0, 0, 0));
  mask->Graphics().ForeColor = RGB(255, 255, 255);
  mask->Graphics().FillRect(0, 0, 10, 10);  // the left half hidden
  Ref<CGImageMBS> image = CGCreateImageMBS(pic, mask);

  Ref<CGContextMBS> ctx = WindowCGContextMBS(w);
  const CGRectMBS all = CGMakeRectMBS(0, 0, 20, 10);
  ctx->ClearRect(all);
  const QImage& surface = w.Surface().Data().image;
  // Cleared pixels are fully transparent, all four channels 0.
  EXPECT_EQ(Raw(surface, 5, 5), 0u);
  ctx->SetRGBFillColor(0, 0, 0, 0.5);
  ctx->FillRect(all);
  EXPECT_NEAR(qAlpha(Raw(surface, 5, 5)), 128, 1);
  ctx->DrawPicture(image, all);
  ctx->Flush();
  // The image's hidden left half adds nothing, so the half-transparent black stays there.
  EXPECT_NEAR(qAlpha(Raw(surface, 5, 5)), 128, 1);  // hidden: the half black stays
  EXPECT_EQ(qRed(Raw(surface, 5, 5)), 0);
  EXPECT_EQ(Raw(surface, 15, 5), kRed);

  // Fractions truncate: this clears columns 0..4 only.
  ctx->ClearRect(CGMakeRectMBS(0, 0, 5.9, 10));
  EXPECT_EQ(Raw(surface, 4, 5), 0u);
  EXPECT_NE(Raw(surface, 5, 5), 0u);

  // Drawn into a larger rectangle, the image is scaled to it.
  Window big("Big");
  big.SetDesignSize(40, 20);
  ctx = WindowCGContextMBS(big);
  ctx->ClearRect(CGMakeRectMBS(0, 0, 40, 20));
  // The 20 by 10 image doubles to 40 by 20, so its hidden left half covers columns 0..19 and
  // column 30 is red.
  ctx->DrawPicture(image, CGMakeRectMBS(0, 0, 40, 20));
  EXPECT_EQ(Raw(big.Surface().Data().image, 10, 10), 0u);
  EXPECT_EQ(Raw(big.Surface().Data().image, 30, 10), kRed);
}

TEST(Picture, DrawStringInksInTheForeColourAtTheBaseline) {
  Ref<Picture> p = NewPicture(200, 40, 32);
  Graphics& g = p->Graphics();
  g.ForeColor = RGB(200, 0, 0);
  g.TextSize = 14;
  g.DrawString("Quillbar", 10, 25);
  // A baseline of 26 counts the drawing's own baseline row, 25, as above.
  const Ink ink = InkOf(p, 26);
  ASSERT_GT(ink.count, 20);
  EXPECT_GE(ink.left, 10);
  // Ink may run one pixel past the measured width.
  EXPECT_LE(ink.right, 10 + g.StringWidth("Quillbar") + 1);
  EXPECT_GE(ink.top, 25 - g.TextAscent() - 1);
  EXPECT_GT(ink.above, 4 * ink.below);  // mostly above the baseline; Q and q dip below
  EXPECT_GT(ink.below, 0);
  // Antialiased red ink over white raises green and blue together, so they stay equal in the
  // strongest pixel.
  EXPECT_NEAR(qRed(ink.strongest), 200, 40);
  EXPECT_LT(qGreen(ink.strongest), 60);
  EXPECT_EQ(qGreen(ink.strongest), qBlue(ink.strongest));
}

TEST(Picture, DrawStringBreaksAndWrapsLines) {
  struct Case { const char* text; int wrap; int lines; };
  // Each of \r, \n and \r\n is one break; a wrap of 0 never wraps, while 40 splits the four words
  // onto two lines.
  const Case cases[] = {{"Ab\rCd", 0, 2}, {"Ab\nCd\r\nEf", 0, 3}, {"Ab Cd Ef Gh", 0, 1},
                        {"Ab Cd Ef Gh", 40, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Ref<Picture> p = NewPicture(200, 120, 32);
    Graphics& g = p->Graphics();
    g.DrawString(c.text, 5, 20, c.wrap);
    const Ink ink = InkOf(p, 20);
    // The last line's ink ends near its own baseline.
    const int lastBaseline = 20 + (c.lines - 1) * g.TextHeight();
    EXPECT_GT(ink.bottom, lastBaseline - g.TextAscent());
    EXPECT_LE(ink.bottom, lastBaseline + g.TextHeight() - g.TextAscent());
    if (c.wrap > 0) {
      EXPECT_LE(ink.right, 5 + c.wrap);
    }
  }
}

TEST(Picture, StringWidthGrowsWithTextAndBold) {
  Ref<Picture> p = NewPicture(10, 10, 32);
  Graphics& g = p->Graphics();
  EXPECT_EQ(g.StringWidth(""), 0);
  const int about = g.StringWidth("About");
  EXPECT_GT(about, 0);
  EXPECT_GT(g.StringWidth("About Quillbar"), about);
  g.Bold = true;
  EXPECT_GT(g.StringWidth("About"), about);
  g.Bold = false;
  g.TextSize = 24;
  EXPECT_GT(g.StringWidth("About"), about);
}

// Mac family names, the empty name and unknown names all measure the same as DejaVu Sans at the
// same size.
TEST(Picture, MacFamiliesAndUnknownFamiliesUseTheInstalledSans) {
  Ref<Picture> p = NewPicture(10, 10, 32);
  Graphics& g = p->Graphics();
  g.TextFont = "DejaVu Sans";
  g.TextSize = 12;
  const int sans = g.StringWidth("Activation Key Setting");
  for (const char* family : {"System", "", "Geneva", "Lucida Grande", "Apple Braille"}) {
    g.TextFont = family;
    EXPECT_EQ(g.StringWidth("Activation Key Setting"), sans) << family;
  }
  // A TextSize of 0 measures like 12.
  g.TextSize = 0;  // the default size is 12
  EXPECT_EQ(g.StringWidth("Activation Key Setting"), sans);
}

TEST(Picture, HangulTextFindsAFont) {
  Ref<Picture> p = NewPicture(120, 30, 32);
  p->Graphics().TextFont = "Geneva";
  // The Hangul has to be drawn from some font, even with Geneva asked for.
  p->Graphics().DrawString("한국유저 기부 방법", 2, 20);
  EXPECT_GT(InkOf(p, 20).count, 40);
  EXPECT_GT(p->Graphics().StringWidth("한국"), 12);
}

// Drawing lays its pixels with its own routines where QPainter's set-up would
// cost more than the pixels: they must give exactly the painter's pixels.

// Reproducible noise in the picture format; translucent pixels too on request.
QImage Noise(int w, int h, uint32_t seed, bool translucent) {
  // Seeded so each seed gives the same image every run; when translucent is asked for, about one
  // pixel in three gets a random alpha.
  std::mt19937 rng(seed);
  QImage img(w, h, kPictureFormat);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = translucent && rng() % 3 == 0 ? rng() % 256 : 255;
      // Each channel is scaled by alpha, so no channel exceeds its alpha and the pixel is valid
      // premultiplied.
      auto ch = [&] { return (rng() % 256) * a / 255; };
      const uint32_t r = ch(), g = ch(), b = ch();
      reinterpret_cast<uint32_t*>(img.scanLine(y))[x] = a << 24 | r << 16 | g << 8 | b;
    }
  return img;
}

// Wraps an image as a picture without drawing on it.
Ref<Picture> PictureOf(const QImage& img) {
  auto data = std::make_shared<PictureData>();
  data->image = img;
  return Ref<Picture>(std::make_shared<Picture>(data));
}

// Every case is drawn by Graphics and by QPainter with antialiasing onto the same translucent
// noise, and the two images must be identical.
TEST(Picture, OwnPixelRoutinesGiveThePaintersPixels) {
  const QImage back = Noise(120, 110, 1, true);
  // Sources: noise seen through a noisy mask, so every alpha occurs.
  auto source = [](int w, int h) {
    Ref<Picture> pic = PictureOf(Noise(w, h, 2, false));
    pic->Mask(true)->Data().image = Noise(w, h, 3, false);
    pic->Mask(true)->Touch();
    return pic;
  };
  const QColor ink(30, 160, 220);
  struct Case {
    std::string name;
    std::function<void(Graphics&, int, int)> ours;
    std::function<void(QPainter&, int, int)> painter;
  };
  std::vector<Case> cases;
  for (QSize size : {QSize(1, 1), QSize(7, 3), QSize(16, 16), QSize(37, 5), QSize(100, 100)}) {
    Ref<Picture> src = source(size.width(), size.height());
    cases.push_back({"picture " + std::to_string(size.width()) + "x" + std::to_string(size.height()),
                     [src](Graphics& g, int x, int y) { g.DrawPicture(src, x, y); },
                     [src](QPainter& p, int x, int y) { p.drawImage(x, y, ShownImage(*src)); }});
  }
  // Graphics takes the arc's full width and QPainter a radius, hence arc / 2.0.
  for (auto [w, h, arc] : {std::array{18, 18, 10}, {130, 90, 20}, {5, 5, 20}, {40, 12, 7}}) {
    cases.push_back({"round rect " + std::to_string(w) + "x" + std::to_string(h),
                     [=](Graphics& g, int x, int y) { g.FillRoundRect(x, y, w, h, arc, arc); },
                     [=](QPainter& p, int x, int y) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(ink);
                       p.drawRoundedRect(QRectF(x, y, w, h), arc / 2.0, arc / 2.0);
                     }});
  }
  // The outline is the ring between the outer rounded rectangle and one inset by the pen, its
  // radius reduced by the pen too.
  for (auto [w, h, arc, pen] : {std::array{18, 18, 10, 3}, {60, 40, 20, 2}}) {
    cases.push_back({"outline " + std::to_string(w) + "x" + std::to_string(h),
                     [=](Graphics& g, int x, int y) {
                       g.PenWidth = g.PenHeight = pen;
                       g.DrawRoundRect(x, y, w, h, arc, arc);
                     },
                     [=](QPainter& p, int x, int y) {
                       QPainterPath ring;
                       ring.setFillRule(Qt::OddEvenFill);
                       ring.addRoundedRect(QRectF(x, y, w, h), arc / 2.0, arc / 2.0);
                       ring.addRoundedRect(QRectF(x + pen, y + pen, w - 2 * pen, h - 2 * pen),
                                           arc / 2.0 - pen, arc / 2.0 - pen);
                       p.fillPath(ring, ink);
                     }});
  }
  cases.push_back({"oval", [](Graphics& g, int x, int y) { g.FillOval(x, y, 33, 20); },
                   [&](QPainter& p, int x, int y) {
                     p.setPen(Qt::NoPen);
                     p.setBrush(ink);
                     p.drawEllipse(QRectF(x, y, 33, 20));
                   }});
  // Style 0 is plain, 1 bold and 2 underlined, each against the painter's System font at 13.
  for (int style = 0; style < 3; ++style) {
    const bool bold = style == 1, underline = style == 2;
    cases.push_back({"text style " + std::to_string(style),
                     [=](Graphics& g, int x, int y) {
                       g.TextSize = 13;
                       g.Bold = bold;
                       g.Underline = underline;
                       g.DrawString("About Quillbar", x, y + 20);
                     },
                     [=](QPainter& p, int x, int y) {
                       p.setFont(FontFor("System", 13, bold, false, underline));
                       p.setPen(ink);
                       p.drawText(QPointF(x, y + 20), QStringLiteral("About Quillbar"));
                     }});
  }

  for (const Case& c : cases)
    for (QPoint at : {QPoint(0, 0), QPoint(5, 7), QPoint(-4, -3), QPoint(110, 104)})
      for (int round = 0; round < 2; ++round) {  // the second from what the first kept
        // The second round repeats the same drawing, so anything kept from the first must still
        // give the same pixels.
        SCOPED_TRACE(::testing::Message() << c.name << " at " << at.x() << "," << at.y()
                                          << " round " << round);
        Ref<Picture> pic = PictureOf(back.copy());
        pic->Graphics().ForeColor = RGB(ink.red(), ink.green(), ink.blue());
        c.ours(pic->Graphics(), at.x(), at.y());
        QImage want = back.copy();
        QPainter p(&want);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        c.painter(p, at.x(), at.y());
        p.end();
        ASSERT_TRUE(pic->Data().image == want);
      }
}

TEST(Picture, JoinFollowsItsRuleForEveryPixel) {
  // Each channel times how much the mask shows, 255 - its grey on white
  // paper; worked by hand for a pixel alone and a row long enough for the
  // wide paths.
  const struct {
    // Masks show 255 minus their grey on white paper: grey 55 shows 200 (0xc8), and 0xc0 times 200
    // / 255 rounds to 0x97.
    uint32_t colour, mask, joined;
  } known[] = {
      {0xffc0a080u, 0xff000000u, 0xffc0a080u},  // black shows all
      {0xffc0a080u, 0xffffffffu, 0x00000000u},  // white hides all
      {0xffc0a080u, 0xff373737u, 0xc8977d64u},  // grey 55 shows 200
      {0xff102030u, 0xff373737u, 0xc80d1926u},
      {0xffc0a080u, 0x80404040u, 0x40302820u},  // half over white paper: grey 191 shows 64
  };
  for (const auto& k : known)
    for (int w : {1, 33}) {
      SCOPED_TRACE(::testing::Message() << std::hex << k.colour << " behind " << k.mask << ", "
                                        << std::dec << w << " wide");
      QImage colour(w, 1, kPictureFormat), mask(w, 1, kPictureFormat);
      colour.fill(k.colour);
      mask.fill(k.mask);
      const QImage out = JoinWithMask(colour, mask);
      for (int x = 0; x < w; ++x) ASSERT_EQ(Raw(out, x, 0), k.joined) << x;
    }

  // The same rule, for every pixel of noise and of stretches of one colour.
  auto times = [](uint32_t c, uint32_t a) {
    // Divides by 255 with rounding: for 160 times 200, t is 32000 and (32000 + 125 + 128) >> 8
    // gives 125.
    const uint32_t t = c * a;
    return (t + (t >> 8) + 0x80) >> 8;
  };
  auto rule = [&](uint32_t c, uint32_t m) {
    // Paper is the white behind a translucent mask: 0x80404040 adds 127 to each 64, making grey
    // 191, which shows 64.
    const uint32_t paper = 255 - qAlpha(m);
    const uint32_t shows =
        255 - (((qRed(m) + paper) * 11 + (qGreen(m) + paper) * 16 + (qBlue(m) + paper) * 5) >> 5);
    return times(qAlpha(c), shows) << 24 | times(qRed(c), shows) << 16 |
           times(qGreen(c), shows) << 8 | times(qBlue(c), shows);
  };
  // Widths around 4, 8 and 16 put rows just short of, on and just past each chunk size, and 301
  // adds a long run.
  for (int w : {1, 3, 4, 5, 8, 9, 15, 16, 17, 33, 301}) {
    SCOPED_TRACE(w);
    // Noise, then stretches of one colour behind black, white and grey masks.
    QImage colour = Noise(w, 4, 4, true), mask = Noise(w, 4, 5, true);
    const uint32_t masks[] = {0xff000000u, 0xffffffffu, 0xff373737u, 0x80404040u};
    // Rows 1..3 become runs of one colour, row 3 a different one, behind masks that change every 5
    // pixels and shift by one for each row.
    for (int y = 1; y < 4; ++y)
      for (int x = 0; x < w; ++x) {
        reinterpret_cast<uint32_t*>(colour.scanLine(y))[x] = y == 3 ? 0xff102030u : 0xffc0a080u;
        reinterpret_cast<uint32_t*>(mask.scanLine(y))[x] = masks[(x / 5 + y) % 4];
      }
    const QImage out = JoinWithMask(colour, mask);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(Raw(out, x, y), rule(Raw(colour, x, y), Raw(mask, x, y))) << x << "," << y;
  }
}

TEST(Picture, SharedPixelsAreNeverDrawnThrough) {
  // Blank pictures of one size share their pixels until drawn on.
  Ref<Picture> a = NewPicture(30, 20, 32), b = NewPicture(30, 20, 32);
  a->Graphics().FillRect(0, 0, 30, 20);
  EXPECT_EQ(Raw(b, 5, 5), kWhite);
  EXPECT_EQ(Raw(NewPicture(30, 20, 32), 5, 5), kWhite);

  // A rounded fill on a blank picture, made once and then shared.
  auto filled = [](Color c) {
    Ref<Picture> p = NewPicture(40, 30, 32);
    p->Graphics().ForeColor = c;
    p->Graphics().FillRoundRect(0, 0, 40, 30, 20, 20);
    return p;
  };
  Ref<Picture> first = filled(RGB(200, 0, 0));
  const QImage made = first->Data().image.copy();
  Ref<Picture> second = filled(RGB(200, 0, 0));
  EXPECT_TRUE(second->Data().image == made);
  second->Graphics().FillRect(0, 0, 40, 30);
  first->Graphics().FillRect(10, 10, 5, 5);
  EXPECT_TRUE(filled(RGB(200, 0, 0))->Data().image == made);
  // A different colour gives its own fill rather than the red one.
  EXPECT_EQ(Raw(filled(RGB(0, 0, 255)), 20, 15), kBlue);

  // A window surface showing an image: drawing on either leaves the other.
  Window w("Shared");
  w.SetDesignSize(20, 10);
  Ref<Picture> colour = Filled(20, 10, RGB(255, 0, 0));
  Ref<CGImageMBS> image = CGCreateImageMBS(colour, Filled(20, 10, RGB(0, 0, 0)));
  Ref<CGContextMBS> ctx = WindowCGContextMBS(w);
  ctx->ClearRect(CGMakeRectMBS(0, 0, 20, 10));
  ctx->DrawPicture(image, CGMakeRectMBS(0, 0, 20, 10));
  EXPECT_EQ(Raw(w.Surface().Data().image, 3, 3), kRed);
  ctx->SetRGBFillColor(0, 0, 1, 1);
  // Filling the surface blue must leave the image it showed red.
  ctx->FillRect(CGMakeRectMBS(0, 0, 20, 10));
  EXPECT_EQ(Raw(w.Surface().Data().image, 3, 3), kBlue);
  EXPECT_EQ(Raw(image->Data().image, 3, 3), kRed);
  // Part cleared: an image inside it, and one reaching past it.
  Ref<CGImageMBS> small = CGCreateImageMBS(Filled(4, 4, RGB(255, 0, 0)), Filled(4, 4, RGB(0, 0, 0)));
  // The left half is cleared, then the small image is drawn inside it at 2..5 and again at 8..11,
  // reaching past the cleared part into the blue.
  ctx->ClearRect(CGMakeRectMBS(0, 0, 10, 10));
  ctx->DrawPicture(small, CGMakeRectMBS(2, 2, 4, 4));
  const QImage& shown = w.Surface().Data().image;
  EXPECT_EQ(Raw(shown, 0, 0), 0u);
  EXPECT_EQ(Raw(shown, 3, 3), kRed);
  EXPECT_EQ(Raw(shown, 15, 2), kBlue);
  ctx->DrawPicture(small, CGMakeRectMBS(8, 0, 4, 4));
  EXPECT_EQ(Raw(shown, 11, 1), kRed);
  EXPECT_EQ(Raw(shown, 12, 1), kBlue);
}

TEST(Controls, StaticTextAlignsWithinItsWidth) {
  for (int align : {0, 1, 2}) {
    SCOPED_TRACE(align);
    Ref<Picture> surface = NewPicture(300, 30, 32);
    StaticText label(nullptr, "Label");
    label.Place(0, 5, 300, 16);
    label.SetText("Ok");
    label.TextAlign = align;
    label.TextColor = RGB(0, 0, 0);
    label.Draw(surface->Graphics());
    const Ink ink = InkOf(surface, 30);
    ASSERT_GT(ink.count, 0);
    const int centre = (ink.left + ink.right) / 2;
    // The label spans 300 pixels, so the ink's centre divided by 100 gives 0, 1 or 2 for left,
    // middle or right.
    EXPECT_EQ(centre / 100, align);  // left, middle or right third
    EXPECT_GE(ink.top, 5);
  }
}

TEST(Controls, CheckBoxShowsItsValue) {
  auto drawn = [](bool value) {
    Ref<Picture> surface = NewPicture(120, 20, 32);
    CheckBox box(nullptr, "Box");
    box.Place(0, 0, 120, 20);
    box.SetValue(value);
    box.Draw(surface->Graphics());
    int dark = 0;
    // The count covers only the box at the left, x 4..12 and y 3..16, where a check mark would
    // fall.
    for (int y = 3; y < 17; ++y)
      for (int x = 4; x < 13; ++x) dark += qGreen(Raw(surface, x, y)) < 100;
    return dark;
  };
  EXPECT_EQ(drawn(false), 0);
  EXPECT_GT(drawn(true), 5);
}

}  // namespace
}  // namespace qb
