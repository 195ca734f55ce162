// A 1-bit window icon as the palette draws it: the set bits dark on a light
// ground inside the mask, with a light rim round the mask, so that its shape
// reads on the dark palette and on a light desktop alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/desktop/rules/BitmapIcon.h"

namespace qb::test {
namespace {

using rules::ArgbPicture;
using rules::BitmapIcon;

// Rows of '#' (set) and '.' (clear) as one byte per pixel.
std::vector<uint8_t> Bits(const std::vector<std::string>& rows) {
  std::vector<uint8_t> out;
  for (const auto& row : rows)
    for (char c : row) out.push_back(c == '#');
  return out;
}

// The picture as rows: '#' opaque black, 'o' opaque white, '.' transparent,
// '?' anything else.
std::vector<std::string> Seen(const ArgbPicture& p) {
  std::vector<std::string> rows;
  for (int y = 0; y < p.height; ++y) {
    std::string row;
    for (int x = 0; x < p.width; ++x) {
      const uint32_t v = p.pixels[static_cast<size_t>(y) * p.width + x];
      row += v == 0xff000000u ? '#' : v == 0xffffffffu ? 'o' : (v >> 24) == 0 ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(BitmapIcon, SetBitsDarkOnALightGroundInsideTheMaskWithALightRim) {
  struct Row {
    const char* what;
    std::vector<std::string> bits, mask, seen;
  };
  const Row rows[] = {
      // xlogo: the mask is the set bits themselves.
      {"a mask that is the set bits",
       {"#...", ".#..", "..##"},
       {"#...", ".#..", "..##"},
       {"ooo...", "o#oo..", "oo#ooo", ".oo##o", "..oooo"}},
      // xclock, xeyes: a mask with room for the ground.
      {"a mask with clear bits inside",
       {"....", ".##.", "...."},
       {".##.", "####", ".##."},
       {".oooo.", "oooooo", "oo##oo", "oooooo", ".oooo."}},
      // xcalc: no mask, the whole rectangle shows.
      {"no mask",
       {"###", "#.#", "###"},
       {},
       {"ooooo", "o###o", "o#o#o", "o###o", "ooooo"}},
  };
  for (const Row& r : rows) {
    const int w = static_cast<int>(r.bits[0].size()), h = static_cast<int>(r.bits.size());
    const ArgbPicture p = BitmapIcon(w, h, Bits(r.bits), r.mask.empty() ? std::vector<uint8_t>{}
                                                                        : Bits(r.mask));
    EXPECT_EQ(Seen(p), r.seen) << r.what;
  }
}

TEST(BitmapIcon, SizesThatDoNotMatchTheBitsGiveNoPicture) {
  const std::vector<uint8_t> four(4, 1);
  EXPECT_TRUE(BitmapIcon(2, 2, four, {}).pixels.size() == 16u);
  EXPECT_TRUE(BitmapIcon(3, 2, four, {}).pixels.empty());
  EXPECT_TRUE(BitmapIcon(2, 2, four, std::vector<uint8_t>(3, 1)).pixels.empty());
  EXPECT_TRUE(BitmapIcon(0, 0, {}, {}).pixels.empty());
  EXPECT_TRUE(BitmapIcon(-2, -2, four, {}).pixels.empty());
}

}  // namespace
}  // namespace qb::test
