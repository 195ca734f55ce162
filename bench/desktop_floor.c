/* The idle floor of the desktop benchmark: the least a program that watches
 * for a modifier chord has to do, reading the modifier state from the X
 * server every 100 ms and nothing else. Writes "ready" once it is connected
 * and runs until it is ended.
 *
 *   desktop_floor
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <errno.h>
#include <stdio.h>
#include <time.h>

int main(void) {
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "desktop_floor: cannot open the display\n");
    return 2;
  }
  Window root = DefaultRootWindow(dpy), r, c;
  int rx, ry, wx, wy;
  unsigned mask;
  XQueryPointer(dpy, root, &r, &c, &rx, &ry, &wx, &wy, &mask);
  printf("ready\n");
  fflush(stdout);
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    next.tv_nsec += 100 * 1000 * 1000;
    if (next.tv_nsec >= 1000 * 1000 * 1000) {
      next.tv_nsec -= 1000 * 1000 * 1000;
      next.tv_sec++;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR) {
    }
    if (!XQueryPointer(dpy, root, &r, &c, &rx, &ry, &wx, &wy, &mask)) return 1;
  }
}
