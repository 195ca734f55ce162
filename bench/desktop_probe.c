/* The desktop benchmark's probe: presses and releases the modifier chord with
 * XTest and takes each time from the X events that answer it, without
 * spawning anything inside a timed path.
 *
 *   desktop_probe settle WIN0
 *     Started before the program: prints "ready" once it watches, waits for
 *     the program's splash window to come and go, makes WIN0 active, waits
 *     until no palette has been open for a second, and prints "settled".
 *   desktop_probe chords PID CYCLES RSS_AT
 *     CYCLES palette cycles with the pointer away from the palette: the chord
 *     is pressed, the palette's MapNotify awaited, the chord released, the
 *     palette's UnmapNotify or DestroyNotify awaited, then a random 0-100 ms
 *     pause so the chords fall at every phase of the program's polling.
 *     Prints "warmup MS" for the first cycle, "map MS" for each other one (time
 *     from the last key sent to the palette's MapNotify), and "rss CYCLE KB"
 *     (the program's VmRSS) after cycle RSS_AT and after the last.
 *   desktop_probe releases PID COUNT K WIN0 WIN1
 *     COUNT cycles, the pointer put on icon K+1, K, K+1, ... (the programs
 *     whose client windows are WIN1, WIN0) while the palette is shown, and the chord
 *     released a random 0-100 ms after the name tip shows; prints
 *     "active MS" for each: the time from the last key released to the root's
 *     _NET_ACTIVE_WINDOW naming that window ("active none" when it did not
 *     within 5 s).
 *
 * Exit status: 0; 2 for bad arguments or no display; 3 when the palette did
 * not appear within 5 s of a chord or did not go within 10 s of a release
 * (or the start-up did not settle within 60 s); 4
 * when the program has ended.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

/* The palette's margin: its icons start this far in from its edges. */
enum { kMargin = 15 };
/* Where the pointer waits while it should be over no icon. */
enum { kAwayX = 5, kAwayY = 795 };

static Display* dpy;
static Window root;
static Atom roleAtom, activeAtom;
static KeyCode chord[3];
static pid_t program;

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void sleep_ms(double ms) {
  struct timespec ts = {(time_t)(ms / 1e3), (long)((ms - (time_t)(ms / 1e3) * 1e3) * 1e6)};
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
  }
}

/* The program exists and is no zombie. */
static int program_alive(void) {
  char path[64], buf[512];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)program);
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  char* p = strrchr(buf, ')');
  return p && p[1] == ' ' && p[2] != 'Z' && p[2] != 'X';
}

static long rss_kb(void) {
  char path[64], line[256];
  long kb = -1;
  snprintf(path, sizeof path, "/proc/%d/status", (int)program);
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  fclose(f);
  return kb;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

/* The window's WM_WINDOW_ROLE is ROLE (a window gone meanwhile is not). */
static int has_role(Window w, const char* role) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  int yes = 0;
  if (XGetWindowProperty(dpy, w, roleAtom, 0, 64, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success && data) {
    yes = format == 8 && count == strlen(role) && memcmp(data, role, count) == 0;
    XFree(data);
  }
  return yes;
}

static Window active_window(void) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  Window w = None;
  if (XGetWindowProperty(dpy, root, activeAtom, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success && data) {
    if (count == 1 && format == 32) w = (Window)((unsigned long*)data)[0];
    XFree(data);
  }
  return w;
}

/* The palette being watched, and whether it has gone: whichever wait reads
 * its UnmapNotify or DestroyNotify notes it here. */
static Window watched;
static int watched_gone;

/* The next event, waiting until DEADLINE (ms); *at is when it was read.
 * False on time-out. */
static int next_event(XEvent* ev, double deadline, double* at) {
  while (!XPending(dpy)) {
    double left = deadline - now_ms();
    if (left <= 0) return 0;
    int fd = ConnectionNumber(dpy);
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    struct timeval tv = {(time_t)(left / 1e3), (suseconds_t)((left - (time_t)(left / 1e3) * 1e3) * 1e3)};
    select(fd + 1, &fds, NULL, NULL, &tv);
  }
  XNextEvent(dpy, ev);
  *at = now_ms();
  if (watched && ((ev->type == UnmapNotify && ev->xunmap.window == watched) ||
                  (ev->type == DestroyNotify && ev->xdestroywindow.window == watched)))
    watched_gone = 1;
  return 1;
}

/* Waits up to LIMIT ms for a root child with ROLE to be mapped; its window,
 * and in *at the time its MapNotify was read. None on time-out. */
static Window wait_mapped(const char* role, double limit, double* at) {
  double deadline = now_ms() + limit;
  XEvent ev;
  while (next_event(&ev, deadline, at))
    if (ev.type == MapNotify && ev.xmap.event == root && has_role(ev.xmap.window, role))
      return ev.xmap.window;
  return None;
}

/* Waits up to LIMIT ms for the watched palette to go. */
static int wait_gone(double limit) {
  double deadline = now_ms() + limit, at;
  XEvent ev;
  while (!watched_gone)
    if (!next_event(&ev, deadline, &at)) return 0;
  return 1;
}

static void keys(Bool down) {
  for (int i = 0; i < 3; i++) XTestFakeKeyEvent(dpy, chord[i], down, CurrentTime);
  XSync(dpy, False);
}

/* The pointer to X Y, the last pixel as a step of its own, so that the
 * window there sees a motion and not only an entry. */
static void point(int x, int y) {
  XTestFakeMotionEvent(dpy, -1, x - 1, y, CurrentTime);
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XSync(dpy, False);
}

static void drain(void) {
  XSync(dpy, False);
  while (XPending(dpy)) {
    XEvent ev;
    XNextEvent(dpy, &ev);
  }
}

static unsigned seed = 1;

static void random_pause(void) { sleep_ms(rand_r(&seed) % 101); }

static int fail(int status, const char* what) {
  keys(False);
  if (program && !program_alive()) {
    fprintf(stderr, "desktop_probe: the program has ended (%s)\n", what);
    return 4;
  }
  fprintf(stderr, "desktop_probe: %s\n", what);
  return status;
}

/* Presses the chord; the palette's window and the time from the last key to
 * its MapNotify, or None. */
static Window show(double* ms) {
  drain();
  keys(True);
  double t0 = now_ms(), t1;
  Window pal = wait_mapped("ProcessWin", 5000, &t1);
  *ms = t1 - t0;
  watched = pal;
  watched_gone = 0;
  return pal;
}

static int chords(int cycles, int rss_at) {
  point(kAwayX, kAwayY);
  for (int i = 1; i <= cycles; i++) {
    double ms;
    Window pal = show(&ms);
    if (!pal) return fail(3, "the chord showed no palette within 5 s");
    printf("%s %.3f\n", i == 1 ? "warmup" : "map", ms);
    keys(False);
    if (!wait_gone(10000)) return fail(3, "the palette stayed 10 s after the release");
    if (i == rss_at || i == cycles) printf("rss %d %ld\n", i, rss_kb());
    fflush(stdout);
    random_pause();
  }
  return 0;
}

static int releases(int count, int first, Window wins[2]) {
  for (int i = 0; i < count; i++) {
    int k = (i + 1) % 2, icon = first + k;
    point(kAwayX, kAwayY);
    double ms;
    Window pal = show(&ms);
    if (!pal) return fail(3, "the chord showed no palette within 5 s");
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, pal, &a)) return fail(3, "the palette went before its release");
    int cell = a.height - 2 * kMargin;
    /* The name tip shows once the program has taken the pointer's place. */
    point(a.x + kMargin + icon * cell + cell / 2, a.y + kMargin + cell / 2);
    double at;
    if (!wait_mapped("ToolTipWin", 3000, &at))
      fprintf(stderr, "desktop_probe: no name tip over icon %d\n", icon);
    random_pause();
    drain();
    XEvent ev;
    keys(False);
    double t0 = now_ms(), deadline = t0 + 5000, t1 = -1;
    while (t1 < 0 && next_event(&ev, deadline, &at))
      if (ev.type == PropertyNotify && ev.xproperty.window == root && ev.xproperty.atom == activeAtom &&
          active_window() == wins[k])
        t1 = at;
    if (t1 < 0)
      printf("active none\n");
    else
      printf("active %.3f\n", t1 - t0);
    fflush(stdout);
    point(kAwayX, kAwayY);
    if (!wait_gone(10000)) return fail(3, "the palette stayed 10 s after the release");
    random_pause();
  }
  return 0;
}

/* Run before the program starts: waits for its splash window to come and go
 * (the end of its start-up), makes WIN0 active as a pager does, and then
 * waits until no palette has been open for a second. */
static int settle(Window win0) {
  double deadline = now_ms() + 60000, at, quiet_from = -1;
  XEvent ev;
  Window splash = None, pal = None;
  int gone = 0, asked = 0;
  while (!gone || !asked || pal || now_ms() - quiet_from < 1000) {
    double until = deadline;
    if (gone && asked && !pal && quiet_from + 1000 < until) until = quiet_from + 1000;
    if (!next_event(&ev, until, &at)) {
      if (now_ms() < deadline) continue;
      return fail(3, splash ? "the start-up did not settle within 60 s" : "no splash window within 60 s");
    }
    Window w = None;
    if (ev.type == CreateNotify && ev.xcreatewindow.parent == root) {
      /* Managed windows are mapped inside their frames: follow each one. */
      XWindowAttributes a;
      w = ev.xcreatewindow.window;
      XSelectInput(dpy, w, StructureNotifyMask);
      if (!XGetWindowAttributes(dpy, w, &a) || a.map_state == IsUnmapped) w = None;
    } else if (ev.type == MapNotify) {
      w = ev.xmap.window;
    } else if ((ev.type == UnmapNotify && ev.xunmap.window == splash) ||
               (ev.type == DestroyNotify && ev.xdestroywindow.window == splash)) {
      gone = 1;
      splash = None;
      quiet_from = now_ms();
    } else if ((ev.type == UnmapNotify && ev.xunmap.window == pal) ||
               (ev.type == DestroyNotify && ev.xdestroywindow.window == pal)) {
      pal = None;
      quiet_from = now_ms();
    }
    if (w && !gone && !splash && has_role(w, "StartWin")) splash = w;
    if (w && gone && has_role(w, "ProcessWin")) pal = w;
    if (gone && !asked) {
      XEvent e;
      memset(&e, 0, sizeof e);
      e.xclient.type = ClientMessage;
      e.xclient.window = win0;
      e.xclient.message_type = activeAtom;
      e.xclient.format = 32;
      e.xclient.data.l[0] = 2;
      e.xclient.data.l[1] = CurrentTime;
      XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
      XFlush(dpy);
      asked = 1;
    }
  }
  if (active_window() != win0) return fail(3, "the window to make active did not become active");
  printf("settled\n");
  return 0;
}

static int usage(void) {
  fprintf(stderr,
          "usage: desktop_probe settle WIN0\n"
          "       desktop_probe chords PID CYCLES RSS_AT\n"
          "       desktop_probe releases PID COUNT K WIN0 WIN1\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "desktop_probe: cannot open the display\n");
    return 2;
  }
  int ev, er, major, minor;
  if (!XTestQueryExtension(dpy, &ev, &er, &major, &minor)) {
    fprintf(stderr, "desktop_probe: the display has no XTest\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  root = DefaultRootWindow(dpy);
  roleAtom = XInternAtom(dpy, "WM_WINDOW_ROLE", False);
  activeAtom = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
  chord[0] = XKeysymToKeycode(dpy, XK_Super_L);
  chord[1] = XKeysymToKeycode(dpy, XK_Alt_L);
  chord[2] = XKeysymToKeycode(dpy, XK_Control_L);
  if (!chord[0] || !chord[1] || !chord[2]) {
    fprintf(stderr, "desktop_probe: no key for Super, Alt or Control\n");
    return 2;
  }
  XSelectInput(dpy, root, SubstructureNotifyMask | PropertyChangeMask);
  XSync(dpy, False);
  if (!strcmp(argv[1], "settle") && argc == 3) {
    printf("ready\n");
    fflush(stdout);
    return settle(strtoul(argv[2], NULL, 0));
  }
  if (argc < 5) return usage();
  program = (pid_t)atoi(argv[2]);
  int count = atoi(argv[3]);
  if (program <= 0 || count <= 0) return usage();
  if (!strcmp(argv[1], "chords") && argc == 5) {
    int rss_at = atoi(argv[4]);
    return chords(count, rss_at);
  }
  if (!strcmp(argv[1], "releases") && argc == 7) {
    Window wins[2] = {strtoul(argv[5], NULL, 0), strtoul(argv[6], NULL, 0)};
    return releases(count, atoi(argv[4]), wins);
  }
  return usage();
}
