// A window that will not go politely: it offers WM_DELETE_WINDOW but ignores
// the request (saying so on stdout), and ignores SIGTERM. Only SIGKILL, or the
// X server going away, ends it. The desktop tests use it for "Kill Process".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>

#include "plain_window.h"

int main() {
  std::signal(SIGTERM, SIG_IGN);
  Display* d = nullptr;
  const Window w = PlainWindow(d, "stubborn", "stubborn", "Stubborn", 0xC04040);
  Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, w, &del, 1);
  XMapWindow(d, w);
  XFlush(d);

  for (;;) {
    XEvent e;
    XNextEvent(d, &e);  // a lost server ends the process through Xlib's I/O error exit
    if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == del) {
      std::printf("close request ignored\n");
      std::fflush(stdout);
    }
  }
}
