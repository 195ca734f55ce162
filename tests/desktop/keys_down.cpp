// Says what the X server's keyboard holds: the name of each key down, one a
// line, then "locked 0xMASK" (the locked modifiers: 0x2 is Caps Lock).
//
//   qb_keys_down
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "qb_keys_down: no display\n");
    return 1;
  }
  char down[32] = {};
  XQueryKeymap(d, down);
  for (int c = 8; c < 256; ++c) {
    if (!(down[c / 8] & (1 << (c % 8)))) continue;
    const char* name = XKeysymToString(XkbKeycodeToKeysym(d, static_cast<KeyCode>(c), 0, 0));
    std::printf("%s\n", name ? name : "?");
  }
  XkbStateRec state{};
  XkbGetState(d, XkbUseCoreKbd, &state);
  std::printf("locked 0x%x\n", state.locked_mods);
  XCloseDisplay(d);
  return 0;
}
