#pragma once
// The palette's regions: where its picture draws each item and where the
// pointer finds it, side by side so that the two move together. Window
// coordinates; the rectangles' edges are inside them.
#include <cstdint>

namespace qb {

struct PalettePoint {
  int32_t x, y;
};

struct PaletteRect {
  int32_t left, top, right, bottom;
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// A palette of width × height whose icon row starts `margin` pixels in from
// the left and `top` pixels down, in cells of `cell` pixels.
class PaletteRegions {
 public:
  PaletteRegions(int32_t width, int32_t height, int32_t margin, int32_t top, int32_t cell)
      : width_(width), height_(height), margin_(margin), top_(top), cell_(cell) {}

  // The close box: its 30-pixel picture drawn 5 pixels out past the corner,
  // which cuts it; found in the corner's 20 × 20 pixels.
  static constexpr PalettePoint kCloseBoxAt{-5, -5};
  static constexpr PaletteRect kCloseBox{0, 0, 19, 19};

  // The prefs icon: drawn 15 pixels in from the right edge and 3 down; found
  // from its left edge to the window's, in the top 15 rows.
  PalettePoint PrefIconAt() const { return {width_ - kPrefIconInset, 3}; }
  PaletteRect PrefIcon() const { return {width_ - kPrefIconInset, 0, width_, 14}; }

  // The About label: its text starts 10 pixels in, on a baseline 3 pixels up
  // from the bottom; found over the 129 pixels right of its start, in the
  // bottom 16 rows.
  PalettePoint AboutAt() const { return {kAboutLeft, height_ - 3}; }
  PaletteRect About() const { return {kAboutLeft + 1, height_ - 16, kAboutLeft + 129, height_ - 1}; }

  // The icon row: the window inside its margins.
  PaletteRect IconRow() const {
    return {margin_ + 1, top_ + 1, width_ - margin_ - 1, height_ - top_ - 1};
  }
  int32_t Cell() const { return cell_; }
  // The cell under a pointer x.
  int32_t CellUnder(int x) const { return cell_ > 0 ? (x - margin_) / cell_ : 0; }
  // Where cell i starts.
  int32_t CellStart(int32_t i) const { return margin_ + i * cell_; }
  // The corner the picture draws cell i's highlight and quit badge from, one
  // pixel right of its start; the icon goes one pixel below it.
  PalettePoint CellCorner(int32_t i) const { return {CellStart(i) + 1, top_}; }
  // The quit badge: found in the 14 × 14 pixels inside the cell's corner.
  PaletteRect QuitBadge(int32_t i) const {
    return {CellStart(i) + 1, top_ + 1, CellStart(i) + 14, top_ + 14};
  }

 private:
  static constexpr int32_t kPrefIconInset = 15;
  static constexpr int32_t kAboutLeft = 10;

  int32_t width_, height_, margin_, top_, cell_;
};

}  // namespace qb
