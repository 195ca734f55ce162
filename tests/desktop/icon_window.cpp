// A window whose only icon is its _NET_WM_ICON, in three sizes: 16 and 64
// pixels in red, 200 pixels a green disc with a half-transparent blue ring
// on a transparent ground. A palette that takes the size nearest above 128
// and keeps its alpha shows the green disc, the ring and the ground through.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cmath>
#include <vector>

#include "plain_window.h"

namespace {

void AddIcon(std::vector<unsigned long>& prop, int size, bool wanted) {
  prop.push_back(static_cast<unsigned long>(size));
  prop.push_back(static_cast<unsigned long>(size));
  const double c = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double r = std::hypot(x - c, y - c) / (size / 2.0);
      unsigned long argb = 0;
      if (!wanted) argb = 0xFFFF0000;           // red: the wrong size
      else if (r < 0.6) argb = 0xFF00C000;      // the green disc
      else if (r < 0.9) argb = 0x800000FF;      // a half-transparent blue ring
      prop.push_back(argb);
    }
  }
}

}  // namespace

int main() {
  Display* d = nullptr;
  const Window w = PlainWindow(d, "qb_icon_window", "iconwin", "IconWin", 0x808080);
  std::vector<unsigned long> prop;
  AddIcon(prop, 16, false);
  AddIcon(prop, 200, true);
  AddIcon(prop, 64, false);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(prop.data()), static_cast<int>(prop.size()));
  XMapWindow(d, w);
  XFlush(d);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);  // a lost server ends the process through Xlib's I/O error exit
  }
}
