// A plain window whose client owns the selection it is given and never
// answers anything sent to it, as a hung or foreign holder of that name would.
// It runs until it is killed or the X server goes away.
//
//   qb_selection_holder SELECTION
#include <X11/Xlib.h>

#include <cstdio>

#include "plain_window.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qb_selection_holder SELECTION\n");
    return 2;
  }
  Display* d = nullptr;
  const Window w = PlainWindow(d, "qb_selection_holder", "holder", "Holder", 0x80C040);
  const Atom selection = XInternAtom(d, argv[1], False);
  XSetSelectionOwner(d, selection, w, CurrentTime);
  if (XGetSelectionOwner(d, selection) != w) {
    std::fprintf(stderr, "qb_selection_holder: %s is not ours\n", argv[1]);
    return 1;
  }
  // Mapped once the name is held: a test that waits for the window finds it held.
  XMapWindow(d, w);
  XFlush(d);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);  // a lost server ends the process through Xlib's I/O error exit
  }
}
