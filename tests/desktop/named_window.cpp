// A window of the class it is told, optionally with a one-colour _NET_WM_ICON:
// one executable that stands for several programs, as an interpreter does.
//
//   qb_named_window INSTANCE CLASS [0xAARRGGBB]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "plain_window.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s INSTANCE CLASS [ICON-ARGB]\n", argv[0]);
    return 2;
  }
  Display* d = nullptr;
  const Window w = PlainWindow(d, "qb_named_window", argv[1], argv[2], 0x606060);
  if (argc > 3) {
    const unsigned long argb = std::strtoul(argv[3], nullptr, 16);
    std::vector<unsigned long> prop{32, 32};
    prop.insert(prop.end(), 32 * 32, argb);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(prop.data()),
                    static_cast<int>(prop.size()));
  }
  XMapWindow(d, w);
  XFlush(d);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);  // a lost server ends the process through Xlib's I/O error exit
  }
}
