/*
 * An RGB colour with value equality; RGB() clamps each part, so RGB(300, -5, 128) gives 255, 0,
 * 128.
 */
#pragma once
#include <cstdint>

namespace qb {

struct Color {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

inline Color RGB(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return Color{c(r), c(g), c(b)};
}

}  // namespace qb
