#pragma once
// A 1-bit icon (WM_HINTS icon_pixmap of depth 1, with its icon_mask) as a
// picture that reads on any background. X programs mean such a pixmap to be
// drawn with a dark foreground on a light ground; a window manager shows it in
// a light icon box. The palette is dark and translucent, so the ground is
// drawn here: set bits black, clear bits white inside the mask, and a one-
// pixel white rim round the mask, since many masks (xlogo's) are the set bits
// alone and would leave a black shape on a dark palette.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qb::rules {

struct ArgbPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // row by row, 0xAARRGGBB, not premultiplied
};

// `bits` and `mask` hold one byte per pixel, row by row (non-zero: set);
// `mask` is width × height, or empty for an icon without a mask (the whole
// rectangle shows). The picture is one pixel wider on each side, for the rim.
// Sizes that do not match the vectors give an empty picture.
ArgbPicture BitmapIcon(int width, int height, const std::vector<uint8_t>& bits,
                       const std::vector<uint8_t>& mask);

}  // namespace qb::rules
