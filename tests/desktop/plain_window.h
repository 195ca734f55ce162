#pragma once
// The desktop tests' own small X programs: a connection and one plain,
// named window, not yet mapped. Exits with a message when there is no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline Window PlainWindow(Display*& d, const char* program, std::string name, std::string cls,
                          unsigned long colour) {
  d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "%s: cannot open the display\n", program);
    std::exit(1);
  }
  const int screen = DefaultScreen(d);
  const Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 160, 100, 1,
                                       BlackPixel(d, screen), colour);
  XStoreName(d, w, name.c_str());
  XClassHint hint{name.data(), cls.data()};
  XSetClassHint(d, w, &hint);
  return w;
}
