// A plain window that says of itself what it is told: its WM_CLASS, and
// optionally a _NET_WM_PID and a WM_CLIENT_MACHINE, true or not. It runs until
// it is killed or the X server goes away.
//
//   qb_claimer CLASS [PID [MACHINE]]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plain_window.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qb_claimer CLASS [PID [MACHINE]]\n");
    return 2;
  }
  Display* d = nullptr;
  const Window w = PlainWindow(d, "qb_claimer", argv[1], argv[1], 0x4080C0);
  if (argc > 2) {
    const long pid = std::strtol(argv[2], nullptr, 10);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }
  if (argc > 3) {
    XTextProperty machine{reinterpret_cast<unsigned char*>(argv[3]), XA_STRING, 8,
                          std::strlen(argv[3])};
    XSetWMClientMachine(d, w, &machine);
  }
  XMapWindow(d, w);
  XFlush(d);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);  // a lost server ends the process through Xlib's I/O error exit
  }
}
