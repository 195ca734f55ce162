/*
 * Turns a 1-bit icon and its optional mask into an ARGB picture one pixel larger on every side.
 * Output pixel (ox, oy) shows source pixel (ox-1, oy-1). Inside the mask it is opaque black for a
 * set bit and opaque white for a clear one. Outside the mask it is white when any of its eight
 * neighbours is shown, and otherwise it stays transparent zero.
 */
#include "platform/host/desktop/rules/BitmapIcon.h"

namespace qb::rules {

namespace {

constexpr uint32_t kInk = 0xff000000u;     // set bits
constexpr uint32_t kGround = 0xffffffffu;  // clear bits inside the mask, and the rim

}  // namespace

ArgbPicture BitmapIcon(int width, int height, const std::vector<uint8_t>& bits,
                       const std::vector<uint8_t>& mask) {
  ArgbPicture out;
  if (width <= 0 || height <= 0) return out;
  const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (bits.size() != area || (!mask.empty() && mask.size() != area)) return out;
  auto shown = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height &&
           (mask.empty() || mask[static_cast<size_t>(y) * width + x] != 0);
  };
  out.width = width + 2;
  out.height = height + 2;
  // Starting every pixel at zero matters: the rim loop stops at the first non-zero value, and
  // pixels with no shown neighbour keep this transparent value. A 2×2 icon gives a 4×4 picture.
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0u);
  for (int oy = 0; oy < out.height; ++oy) {
    for (int ox = 0; ox < out.width; ++ox) {
      const int x = ox - 1, y = oy - 1;
      uint32_t& px = out.pixels[static_cast<size_t>(oy) * out.width + ox];
      if (shown(x, y)) {
        px = bits[static_cast<size_t>(y) * width + x] ? kInk : kGround;
        continue;
      }
      // The rim: outside the mask, next to it (eight neighbours).
      for (int dy = -1; dy <= 1 && px == 0; ++dy)
        for (int dx = -1; dx <= 1 && px == 0; ++dx)
          if (shown(x + dx, y + dy)) px = kGround;
    }
  }
  return out;
}

}  // namespace qb::rules
