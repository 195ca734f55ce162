// A window that will not go politely: it offers WM_DELETE_WINDOW but ignores
// the request (saying so on stdout), and ignores SIGTERM. Only SIGKILL, or the
// X server going away, ends it. The desktop tests use it for "Kill Process".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>

int main() {
  std::signal(SIGTERM, SIG_IGN);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "stubborn: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(d);
  const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 160, 100, 1,
                                       BlackPixel(d, screen), 0xC04040);
  XStoreName(d, w, "stubborn");
  char name[] = "stubborn", cls[] = "Stubborn";
  XClassHint hint{name, cls};
  XSetClassHint(d, w, &hint);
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
