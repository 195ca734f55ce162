// Asks the window manager to add states to a window's _NET_WM_STATE, as a
// pager or a keyboard binding does (EWMH, source indication 2).
//
//   qb_wm_request WINDOW-ID STATE [STATE]     e.g. _NET_WM_STATE_MAXIMIZED_VERT
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: qb_wm_request WINDOW-ID STATE [STATE]\n");
    return 2;
  }
  const Window w = std::strtoul(argv[1], nullptr, 0);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "qb_wm_request: cannot open the display\n");
    return 1;
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;  // add
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, argv[2], False));
  e.xclient.data.l[2] = argc == 4 ? static_cast<long>(XInternAtom(d, argv[3], False)) : 0;
  e.xclient.data.l[3] = 2;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &e);
  // Delivered before we go: a later request from elsewhere comes after it.
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
