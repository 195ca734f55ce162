#pragma once
// The design the windows give their labels, buttons and boxes: a place and
// the window's font.
#include <string>

namespace qb {

template <class C>
C* Styled(C* c, int left, int top, int width, int height, double textSize = 12,
          const char* font = "Geneva") {
  c->Place(left, top, width, height);
  c->TextFont = font;
  c->TextSize = textSize;
  return c;
}

}  // namespace qb
