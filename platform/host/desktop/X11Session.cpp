#include "platform/host/desktop/X11Session.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <unistd.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>

#include "platform/host/desktop/rules/BitmapIcon.h"
#include "platform/host/desktop/rules/HostRules.h"

namespace qb::x11 {

namespace {

// Windows vanish between a listing and a query; such errors are expected and
// must not end the program (Xlib's default handler exits).
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

void (*gConnectionLost)() = nullptr;

int ConnectionLost(Display*) {
  if (gConnectionLost) gConnectionLost();
  _exit(1);
}

// A format-32 property; Xlib hands those back as longs.
std::vector<unsigned long> Property32(Display* d, ::Window w, Atom prop, Atom type,
                                      bool* exists = nullptr, long maxItems = 1 << 20) {
  std::vector<unsigned long> out;
  Atom actualType = 0;
  int actualFormat = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (exists) *exists = false;
  if (XGetWindowProperty(d, w, prop, 0, maxItems, False, type, &actualType, &actualFormat, &count,
                         &after, &data) != Success) {
    return out;
  }
  if (actualType != 0 && exists) *exists = true;
  if (data && actualFormat == 32) {
    auto* longs = reinterpret_cast<unsigned long*>(data);
    out.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return out;
}

// The keys held down on the XTest keyboards (synthetic input, such as a
// script's keydown) or on the other, real keyboards; none where the server
// cannot say.
std::vector<bool> KeysHeldOn(Display* d, bool xtest) {
  std::vector<bool> held(256, false);
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &error)) return held;
  int count = 0;
  XDeviceInfo* devices = XListInputDevices(d, &count);
  for (int i = 0; i < count; ++i) {
    const std::string name = devices[i].name ? devices[i].name : "";
    if (devices[i].use != IsXExtensionKeyboard || name.ends_with("XTEST keyboard") != xtest) continue;
    XDevice* device = XOpenDevice(d, devices[i].id);
    if (!device) continue;
    if (XDeviceState* state = XQueryDeviceState(d, device)) {
      auto* c = state->data;
      for (int n = 0; n < state->num_classes; ++n) {
        if (c->c_class == KeyClass) {
          const auto* keys = reinterpret_cast<XKeyState*>(c);
          for (int k = 0; k < 256; ++k) {
            if ((keys->keys[k / 8] >> (k % 8)) & 1) held[k] = true;
          }
        }
        c = reinterpret_cast<XInputClass*>(reinterpret_cast<char*>(c) + c->length);
      }
      XFreeDeviceState(state);
    }
    XCloseDevice(d, device);
  }
  if (devices) XFreeDeviceList(devices);
  return held;
}

}  // namespace

struct Session::Impl {
  Display* dpy = nullptr;
  ::Window root = 0;
  unsigned superMask = Mod4Mask, altMask = Mod1Mask;
  bool xres = false;
  Atom clientList = 0, clientListStacking = 0, wmPid = 0, wmIcon = 0, activeWindow = 0,
       wmProtocols = 0, wmDelete = 0, supportingWm = 0, supported = 0, windowType = 0,
       typeDock = 0, typeDesktop = 0, wmState = 0, netWmState = 0, stateHidden = 0;
  ::Window claimWindow = 0;  // owns the program's selection
  // The compositing manager's selection (_NET_WM_CM_S<screen>), watched
  // through XFixes where the server has it, else asked each time.
  Atom cmSelection = 0;
  int fixesEvent = -1;
  bool compositing = false;
  Atom comeForward = 0;
  // Without a window manager iconifying means unmapping; these stay listed.
  std::set<::Window> unmappedByUs;
  // A second connection, for questions about many windows at once: its
  // requests go out together and their answers come back in one round trip
  // (Xlib waits for each answer before the next question).
  xcb_connection_t* batch = nullptr;
  ::Window wmCheck = 0;  // the window manager's check window, last seen

  struct Query {
    ::Window window;
    Atom property, type;
    uint32_t maxItems;
  };
  // Format-32 properties, asked all at once: nullopt where the window has no
  // such property (or is gone). Empty when the connection is broken.
  std::vector<std::optional<std::vector<unsigned long>>> Properties32(
      const std::vector<Query>& queries) {
    std::vector<std::optional<std::vector<unsigned long>>> out(queries.size());
    if (!batch || xcb_connection_has_error(batch)) return {};
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(queries.size());
    for (const Query& q : queries) {
      cookies.push_back(xcb_get_property(batch, 0, static_cast<xcb_window_t>(q.window),
                                         static_cast<xcb_atom_t>(q.property),
                                         static_cast<xcb_atom_t>(q.type), 0, q.maxItems));
    }
    for (size_t i = 0; i < cookies.size(); ++i) {
      xcb_generic_error_t* error = nullptr;
      xcb_get_property_reply_t* r = xcb_get_property_reply(batch, cookies[i], &error);
      free(error);
      if (!r) continue;
      if (r->type != XCB_NONE) {
        std::vector<unsigned long> values;
        if (r->format == 32) {
          const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
          values.assign(v, v + r->value_len);
        }
        out[i] = std::move(values);
      }
      free(r);
    }
    if (xcb_connection_has_error(batch)) return {};
    return out;
  }

  // The managed top-level windows without the desktop's furniture, in two
  // round trips (three when the window manager is new); nullopt when there
  // is no window manager or it lists none, or the connection cannot say.
  std::optional<std::vector<WindowId>> ManagedClients() {
    std::vector<Query> first = {{root, supportingWm, XA_WINDOW, 1},
                                {root, clientListStacking, XA_WINDOW, 1u << 20},
                                {root, clientList, XA_WINDOW, 1u << 20}};
    // The window manager's check window as last seen names itself still?
    if (wmCheck != 0) first.push_back({wmCheck, supportingWm, XA_WINDOW, 1});
    auto seen = Properties32(first);
    if (seen.size() != first.size()) return std::nullopt;
    // A window manager that went away leaves its check window's id behind.
    if (!seen[0] || seen[0]->empty() || (*seen[0])[0] == 0) return std::nullopt;
    const ::Window check = (*seen[0])[0];
    auto named = [check](const std::optional<std::vector<unsigned long>>& v) {
      return v && !v->empty() && (*v)[0] == check;
    };
    const bool stillNamed = seen.size() == 4 && check == wmCheck && named(seen[3]);
    if (!stillNamed) {
      wmCheck = 0;
      auto self = Properties32({{check, supportingWm, XA_WINDOW, 1}});
      if (self.size() != 1 || !named(self[0])) return std::nullopt;
      wmCheck = check;
    }
    const auto& listed = seen[1] ? seen[1] : seen[2];
    if (!listed) return std::nullopt;
    std::vector<Query> types;
    for (unsigned long w : *listed) types.push_back({w, windowType, XA_ATOM, 32});
    auto typed = Properties32(types);
    if (typed.size() != types.size()) return std::nullopt;
    std::vector<WindowId> out;
    for (size_t i = 0; i < listed->size(); ++i) {
      bool shell = false;
      if (typed[i])
        for (unsigned long t : *typed[i]) shell = shell || t == typeDock || t == typeDesktop;
      if (!shell) out.push_back((*listed)[i]);
    }
    return out;
  }

  // Panels and desktop backgrounds are the desktop's own furniture, not
  // windows of an application.
  bool IsShellWindow(::Window w) {
    for (unsigned long t : Property32(dpy, w, windowType, XA_ATOM, nullptr, 32)) {
      if (t == typeDock || t == typeDesktop) return true;
    }
    return false;
  }

  // A window manager that went away leaves its check window's id on the
  // root: it counts only while that window exists and names itself.
  bool HasWindowManager() {
    bool exists = false;
    auto v = Property32(dpy, root, supportingWm, XA_WINDOW, &exists, 1);
    if (!exists || v.empty() || v[0] == 0) return false;
    auto self = Property32(dpy, v[0], supportingWm, XA_WINDOW, &exists, 1);
    return exists && !self.empty() && self[0] == v[0];
  }

  // Which ModN masks carry Super and Alt in this keymap.
  void ReadModifierMap() {
    XModifierKeymap* map = XGetModifierMapping(dpy);
    if (!map) return;
    const KeyCode superL = XKeysymToKeycode(dpy, XK_Super_L);
    const KeyCode superR = XKeysymToKeycode(dpy, XK_Super_R);
    const KeyCode altL = XKeysymToKeycode(dpy, XK_Alt_L);
    const KeyCode altR = XKeysymToKeycode(dpy, XK_Alt_R);
    unsigned foundSuper = 0, foundAlt = 0;
    for (int mod = Mod1MapIndex; mod <= Mod5MapIndex; ++mod) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        const KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
        if (code == 0) continue;
        if (code == superL || code == superR) foundSuper |= 1u << mod;
        if (code == altL || code == altR) foundAlt |= 1u << mod;
      }
    }
    XFreeModifiermap(map);
    if (foundSuper) superMask = foundSuper;
    if (foundAlt) altMask = foundAlt;
  }

  // The ICCCM state a window manager keeps on its windows, kept by us while
  // none runs, so that no window claims a state it is not in.
  void SetWmState(::Window w, WmState state) {
    const long value[2] = {static_cast<long>(state), None};
    XChangeProperty(dpy, w, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value), 2);
  }

  // The same for another program's window, with its EWMH hidden state, which
  // a window manager reads as minimized when it takes the window.
  void SetClientState(::Window w, WmState state) {
    SetWmState(w, state);
    bool exists = false;
    auto states = Property32(dpy, w, netWmState, XA_ATOM, &exists);
    std::erase(states, stateHidden);
    if (state == WmState::Iconic) states.push_back(stateHidden);
    std::vector<long> values(states.begin(), states.end());
    if (exists || !values.empty()) {
      XChangeProperty(dpy, w, netWmState, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(values.data()),
                      static_cast<int>(values.size()));
    }
  }

  // No window manager takes an unmapped window it finds at its start, whatever
  // its state: the windows we unmapped for want of one are handed to one that
  // came, minimized, unless their programs have withdrawn them meanwhile.
  void HandOverHidden() {
    if (unmappedByUs.empty() || !HasWindowManager()) return;
    for (::Window w : unmappedByUs) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsUnmapped) continue;
      auto state = Property32(dpy, w, wmState, wmState, nullptr, 1);
      if (state.empty() || state[0] != static_cast<unsigned long>(WmState::Iconic)) continue;
      XMapWindow(dpy, w);
      XIconifyWindow(dpy, w, DefaultScreen(dpy));
    }
    unmappedByUs.clear();
    XFlush(dpy);
  }

  void SendClientMessage(::Window w, Atom type, long l0, long l1, long l2, ::Window to, long mask) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    XSendEvent(dpy, to, False, mask, &e);
  }
};

Session::Session() : d_(std::make_unique<Impl>()) {
  d_->dpy = XOpenDisplay(nullptr);
  if (!d_->dpy) return;
  XSetErrorHandler(IgnoreErrors);
  XSetIOErrorHandler(ConnectionLost);
  d_->root = DefaultRootWindow(d_->dpy);
  auto atom = [&](const char* name) { return XInternAtom(d_->dpy, name, False); };
  d_->clientList = atom("_NET_CLIENT_LIST");
  d_->clientListStacking = atom("_NET_CLIENT_LIST_STACKING");
  d_->wmPid = atom("_NET_WM_PID");
  d_->wmIcon = atom("_NET_WM_ICON");
  d_->activeWindow = atom("_NET_ACTIVE_WINDOW");
  d_->wmProtocols = atom("WM_PROTOCOLS");
  d_->wmDelete = atom("WM_DELETE_WINDOW");
  d_->supportingWm = atom("_NET_SUPPORTING_WM_CHECK");
  d_->supported = atom("_NET_SUPPORTED");
  d_->windowType = atom("_NET_WM_WINDOW_TYPE");
  d_->typeDock = atom("_NET_WM_WINDOW_TYPE_DOCK");
  d_->typeDesktop = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
  d_->wmState = atom("WM_STATE");
  d_->netWmState = atom("_NET_WM_STATE");
  d_->stateHidden = atom("_NET_WM_STATE_HIDDEN");
  // A window manager's coming, told by its check window's name on the root.
  XSelectInput(d_->dpy, d_->root, PropertyChangeMask);
  int event = 0, error = 0, major = 0, minor = 0;
  if (XResQueryExtension(d_->dpy, &event, &error) && XResQueryVersion(d_->dpy, &major, &minor)) {
    d_->xres = major > 1 || (major == 1 && minor >= 2);  // client ids came in 1.2
  }
  d_->ReadModifierMap();
  d_->batch = xcb_connect(DisplayString(d_->dpy), nullptr);
  d_->cmSelection = atom(("_NET_WM_CM_S" + std::to_string(DefaultScreen(d_->dpy))).c_str());
  int fixesError = 0;
  if (XFixesQueryExtension(d_->dpy, &event, &fixesError) &&
      XFixesQueryVersion(d_->dpy, &major, &minor) && major >= 1) {
    d_->fixesEvent = event;
    // Watched before it is read, so that no change falls in between.
    XFixesSelectSelectionInput(d_->dpy, d_->root, d_->cmSelection,
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  }
  d_->compositing = XGetSelectionOwner(d_->dpy, d_->cmSelection) != None;
}

Session::~Session() {
  if (d_->batch) xcb_disconnect(d_->batch);
  if (d_->dpy) XCloseDisplay(d_->dpy);
}

bool Session::Ok() const { return d_->dpy != nullptr; }

void Session::OnConnectionLost(void (*ended)()) {
  gConnectionLost = ended;
  // Xlib's handlers are the process's: Qt puts its own in place when it
  // starts, after the session has opened.
  XSetErrorHandler(IgnoreErrors);
  XSetIOErrorHandler(ConnectionLost);
}

Modifiers Session::HeldModifiers() {
  Modifiers m;
  if (!d_->dpy) return m;
  ::Window rootReturn = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(d_->dpy, d_->root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask)) {
    return m;
  }
  m.super = (mask & d_->superMask) != 0;
  m.alt = (mask & d_->altMask) != 0;
  m.control = (mask & ControlMask) != 0;
  m.shift = (mask & ShiftMask) != 0;
  return m;
}

std::vector<WindowId> Session::ClientWindows() {
  std::vector<WindowId> out;
  if (!d_->dpy) return out;
  if (auto managed = d_->ManagedClients()) return std::move(*managed);
  // The lists a window manager left behind when it went away are stale.
  bool exists = false;
  std::vector<unsigned long> list;
  if (d_->HasWindowManager()) {
    list = Property32(d_->dpy, d_->root, d_->clientListStacking, XA_WINDOW, &exists);
    if (!exists) list = Property32(d_->dpy, d_->root, d_->clientList, XA_WINDOW, &exists);
  }
  if (exists) {
    for (unsigned long w : list) {
      if (!d_->IsShellWindow(w)) out.push_back(w);
    }
    return out;
  }
  // No window manager: the root's mapped children are the top-level windows.
  ::Window rootReturn = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d_->dpy, d_->root, &rootReturn, &parent, &children, &count)) return out;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d_->dpy, children[i], &a)) continue;
    if (a.override_redirect || a.c_class == InputOnly || d_->IsShellWindow(children[i])) continue;
    if (a.map_state == IsViewable || d_->unmappedByUs.count(children[i])) {
      out.push_back(children[i]);
    }
  }
  if (children) XFree(children);
  return out;
}

int Session::ServerPid(WindowId w) {
  if (!d_->dpy || !d_->xres) return 0;
  int pid = 0;
  XResClientIdSpec spec;
  spec.client = w;
  spec.mask = XRES_CLIENT_ID_PID_MASK;
  long count = 0;
  XResClientIdValue* values = nullptr;
  if (XResQueryClientIds(d_->dpy, 1, &spec, &count, &values) == Success) {
    for (long i = 0; i < count && pid <= 0; ++i) {
      if (values[i].spec.mask & XRES_CLIENT_ID_PID_MASK) pid = XResGetClientPid(&values[i]);
    }
    XResClientIdsDestroy(count, values);
  }
  return std::max(pid, 0);
}

int Session::WindowPid(WindowId w) {
  if (!d_->dpy) return 0;
  rules::WindowOwnerClaims claims;
  claims.serverKnowsClients = d_->xres;
  if (d_->xres) {
    claims.serverPid = ServerPid(w);
  } else {
    auto v = Property32(d_->dpy, w, d_->wmPid, XA_CARDINAL, nullptr, 1);
    claims.claimedPid = v.empty() ? 0 : static_cast<int>(v[0]);
    XTextProperty machine{};
    if (XGetWMClientMachine(d_->dpy, w, &machine)) {
      if (machine.value && machine.format == 8)
        claims.claimedMachine.assign(reinterpret_cast<char*>(machine.value), machine.nitems);
      if (machine.value) XFree(machine.value);
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) claims.thisMachine = host;
  }
  return rules::WindowOwnerPid(claims);
}

bool Session::WindowIcon(WindowId w, int size, Icon& icon) {
  if (!d_->dpy) return false;
  auto v = Property32(d_->dpy, w, d_->wmIcon, XA_CARDINAL);
  size_t bestAt = 0;
  unsigned long bestW = 0, bestH = 0;
  const unsigned long want = static_cast<unsigned long>(size);
  for (size_t i = 0; i + 2 <= v.size();) {
    const unsigned long iw = v[i], ih = v[i + 1];
    if (iw == 0 || ih == 0 || iw > 4096 || ih > 4096) break;
    const size_t area = iw * ih;
    if (i + 2 + area > v.size()) break;
    // The smallest that is big enough, else the biggest.
    const bool better =
        bestW == 0 || (iw >= want ? bestW < want || iw < bestW : bestW < want && iw > bestW);
    if (better) {
      bestAt = i + 2;
      bestW = iw;
      bestH = ih;
    }
    i += 2 + area;
  }
  if (bestW == 0) return false;
  icon.width = static_cast<int>(bestW);
  icon.height = static_cast<int>(bestH);
  icon.argb.resize(bestW * bestH);
  for (size_t k = 0; k < icon.argb.size(); ++k) icon.argb[k] = static_cast<uint32_t>(v[bestAt + k]);
  return true;
}

namespace {

struct PixmapImage {
  XImage* image = nullptr;
  unsigned depth = 0;
  ~PixmapImage() {
    if (image) XDestroyImage(image);
  }
};

// A pixmap's pixels; nothing for a pixmap that is gone or absurd.
bool ReadPixmap(Display* d, Pixmap p, PixmapImage& out, unsigned& width, unsigned& height) {
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned border = 0;
  if (!p || !XGetGeometry(d, p, &root, &x, &y, &width, &height, &border, &out.depth)) return false;
  if (width == 0 || height == 0 || width > 1024 || height > 1024) return false;
  out.image = XGetImage(d, p, 0, 0, width, height, AllPlanes, ZPixmap);
  return out.image != nullptr;
}

int MaskShift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// One channel of a pixel scaled to 0..255.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  const int shift = MaskShift(mask);
  const unsigned long max = mask >> shift;
  return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

bool Session::WindowHintsIcon(WindowId w, Icon& icon) {
  if (!d_->dpy) return false;
  XWMHints* hints = XGetWMHints(d_->dpy, w);
  if (!hints) return false;
  const Pixmap pixmap = (hints->flags & IconPixmapHint) ? hints->icon_pixmap : 0;
  const Pixmap maskPixmap = (hints->flags & IconMaskHint) ? hints->icon_mask : 0;
  XFree(hints);
  PixmapImage image, mask;
  unsigned width = 0, height = 0, mw = 0, mh = 0;
  if (!ReadPixmap(d_->dpy, pixmap, image, width, height)) return false;
  const bool masked =
      maskPixmap && ReadPixmap(d_->dpy, maskPixmap, mask, mw, mh) && mask.depth == 1;

  // A deeper pixmap has the screen's colours when it has the screen's depth.
  const int screen = DefaultScreen(d_->dpy);
  Visual* visual = DefaultVisual(d_->dpy, screen);
  const unsigned screenDepth = static_cast<unsigned>(DefaultDepth(d_->dpy, screen));
  unsigned long red = visual->red_mask, green = visual->green_mask, blue = visual->blue_mask;
  if (image.depth == 32 && screenDepth != 32) red = 0xff0000, green = 0xff00, blue = 0xff;
  if (image.depth != 1 && image.depth != screenDepth && image.depth != 32) return false;
  if (image.depth != 1 && (!red || !green || !blue)) return false;  // no true-colour screen

  auto maskedOut = [&](unsigned x, unsigned y) {
    return masked && (x >= mw || y >= mh ||
                      !XGetPixel(mask.image, static_cast<int>(x), static_cast<int>(y)));
  };
  if (image.depth == 1) {
    // Drawn as X programs mean it: dark on a light ground (see BitmapIcon).
    std::vector<uint8_t> bits(static_cast<size_t>(width) * height), shown;
    if (masked) shown.resize(bits.size());
    for (unsigned y = 0; y < height; ++y) {
      for (unsigned x = 0; x < width; ++x) {
        const size_t at = static_cast<size_t>(y) * width + x;
        bits[at] = XGetPixel(image.image, static_cast<int>(x), static_cast<int>(y)) != 0;
        if (masked) shown[at] = !maskedOut(x, y);
      }
    }
    rules::ArgbPicture picture =
        rules::BitmapIcon(static_cast<int>(width), static_cast<int>(height), bits, shown);
    if (picture.pixels.empty()) return false;
    icon.width = picture.width;
    icon.height = picture.height;
    icon.argb = std::move(picture.pixels);
    return true;
  }
  icon.width = static_cast<int>(width);
  icon.height = static_cast<int>(height);
  icon.argb.assign(static_cast<size_t>(width) * height, 0);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      if (maskedOut(x, y)) continue;
      const unsigned long p = XGetPixel(image.image, static_cast<int>(x), static_cast<int>(y));
      icon.argb[static_cast<size_t>(y) * width + x] =
          0xff000000u | Channel(p, red) << 16 | Channel(p, green) << 8 | Channel(p, blue);
    }
  }
  return true;
}

IconStamp Session::WindowIconStamp(WindowId w) {
  IconStamp stamp;
  if (!d_->dpy) return stamp;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  constexpr long kSample = 256;
  if (XGetWindowProperty(d_->dpy, w, d_->wmIcon, 0, kSample, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success) {
    if (data && format == 32) {
      const auto* longs = reinterpret_cast<const unsigned long*>(data);
      stamp.netIconLength = count + after / 4;
      uint64_t h = 1469598103934665603ull;  // FNV-1a
      for (unsigned long i = 0; i < count; ++i) h = (h ^ longs[i]) * 1099511628211ull;
      stamp.netIconSample = h;
    }
    if (data) XFree(data);
  }
  if (XWMHints* hints = XGetWMHints(d_->dpy, w)) {
    if (hints->flags & IconPixmapHint) stamp.pixmap = hints->icon_pixmap;
    if (hints->flags & IconMaskHint) stamp.mask = hints->icon_mask;
    XFree(hints);
  }
  return stamp;
}

std::string Session::WindowClass(WindowId w) {
  std::string cls, instance;
  WindowClassHint(w, cls, instance);
  return cls;
}

bool Session::WindowClassHint(WindowId w, std::string& cls, std::string& instance) {
  cls.clear();
  instance.clear();
  if (!d_->dpy) return false;
  XClassHint hint{};
  if (!XGetClassHint(d_->dpy, w, &hint)) return false;
  if (hint.res_class) cls = hint.res_class;
  if (hint.res_name) instance = hint.res_name;
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return true;
}

std::vector<uint8_t> Session::XSettings() {
  std::vector<uint8_t> out;
  if (!d_->dpy) return out;
  Display* d = d_->dpy;
  const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(d));
  const ::Window owner = XGetSelectionOwner(d, XInternAtom(d, selection.c_str(), False));
  if (owner == None) return out;
  const Atom prop = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A gone owner only fails the read; 64 KiB is far more than any desktop sets.
  if (XGetWindowProperty(d, owner, prop, 0, 16384, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 8) {
    out.assign(data, data + count);
  }
  if (data) XFree(data);
  return out;
}

void Session::Iconify(WindowId w) {
  if (!d_->dpy) return;
  if (d_->HasWindowManager()) {
    XIconifyWindow(d_->dpy, w, DefaultScreen(d_->dpy));
  } else {
    XUnmapWindow(d_->dpy, w);
    d_->SetClientState(w, WmState::Iconic);
    d_->unmappedByUs.insert(w);
  }
  XFlush(d_->dpy);
}

void Session::Activate(WindowId w) {
  if (!d_->dpy) return;
  if (d_->HasWindowManager()) {
    // Source 2 (a pager): window managers honour it without focus-stealing checks.
    d_->SendClientMessage(w, d_->activeWindow, 2, CurrentTime, 0, d_->root,
                          SubstructureRedirectMask | SubstructureNotifyMask);
  } else {
    d_->unmappedByUs.erase(w);
    d_->SetClientState(w, WmState::Normal);
    XMapRaised(d_->dpy, w);
    XSetInputFocus(d_->dpy, w, RevertToParent, CurrentTime);
  }
  XFlush(d_->dpy);
}

void Session::SetStateUnmanaged(WindowId w, WmState state) {
  if (!d_->dpy || d_->HasWindowManager()) return;
  d_->SetWmState(w, state);
  XFlush(d_->dpy);
}

namespace {

// The server's time now, which the selection rules want: a property change
// on our own window tells it.
Time ServerTime(Display* d, ::Window w, Atom property) {
  XSelectInput(d, w, PropertyChangeMask);
  XChangeProperty(d, w, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent e;
  XWindowEvent(d, w, PropertyChangeMask, &e);
  XSelectInput(d, w, NoEventMask);
  return e.xproperty.time;
}

// Waits up to `ms` for a client message of that type to the window.
bool AnswerWithin(Display* d, ::Window w, Atom type, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    XEvent e;
    while (XCheckTypedWindowEvent(d, w, ClientMessage, &e)) {
      if (e.xclient.message_type == type) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) > 0) XEventsQueued(d, QueuedAfterReading);
  }
}

}  // namespace

Session::Claim Session::ClaimDisplay(const std::string& selection, int answerMs, int& ownerPid) {
  ownerPid = 0;
  Display* d = d_->dpy;
  if (!d) return Claim::Failed;
  const Atom sel = XInternAtom(d, selection.c_str(), False);
  d_->comeForward = XInternAtom(d, "_QUILLBAR_COME_FORWARD", False);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  const ::Window w = XCreateWindow(d, d_->root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                   CopyFromParent, CWOverrideRedirect, &a);
  d_->claimWindow = w;
  const Time now = ServerTime(d, w, sel);
  // Looking and taking in one step: of two starts at once, one owns it.
  XGrabServer(d);
  const ::Window owner = XGetSelectionOwner(d, sel);
  if (owner == None) XSetSelectionOwner(d, sel, w, now);
  XUngrabServer(d);
  if (owner != None) {
    // To the owner's own client, whatever the window listens for; it answers
    // to our window.
    d_->SendClientMessage(owner, d_->comeForward, static_cast<long>(w), 0, 0, owner, NoEventMask);
    XFlush(d);
    if (AnswerWithin(d, w, d_->comeForward, answerMs)) {
      XDestroyWindow(d, w);
      d_->claimWindow = 0;
      XSync(d, False);
      return Claim::Elsewhere;
    }
    ownerPid = ServerPid(owner);
    return Claim::Unanswered;
  }
  const bool owned = XGetSelectionOwner(d, sel) == w;
  XFlush(d);
  return owned ? Claim::Owned : Claim::Failed;
}

bool Session::TakeOverDisplay(const std::string& selection) {
  Display* d = d_->dpy;
  const ::Window w = d_->claimWindow;
  if (!d || w == 0) return false;
  const Atom sel = XInternAtom(d, selection.c_str(), False);
  XSetSelectionOwner(d, sel, w, ServerTime(d, w, sel));
  const bool owned = XGetSelectionOwner(d, sel) == w;
  XFlush(d);
  return owned;
}

int Session::ConnectionFd() const { return d_->dpy ? ConnectionNumber(d_->dpy) : -1; }

bool Session::EventsQueued() { return d_->dpy && XEventsQueued(d_->dpy, QueuedAlready) > 0; }

bool Session::Compositing() {
  if (!d_->dpy) return false;
  if (d_->fixesEvent < 0) d_->compositing = XGetSelectionOwner(d_->dpy, d_->cmSelection) != None;
  return d_->compositing;
}

void Session::HandleEvents(const std::function<void()>& comeForward,
                           const std::function<void()>& compositorChanged,
                           const std::function<void()>& activeChanged) {
  if (!d_->dpy) return;
  bool changed = false;
  while (XPending(d_->dpy) > 0) {
    XEvent e;
    XNextEvent(d_->dpy, &e);
    if (d_->fixesEvent >= 0 && e.type == d_->fixesEvent + XFixesSelectionNotify &&
        reinterpret_cast<XFixesSelectionNotifyEvent&>(e).selection == d_->cmSelection) {
      // A new owner, or the old one gone: asked again, so that a stale
      // notice cannot leave the wrong answer.
      const bool now = XGetSelectionOwner(d_->dpy, d_->cmSelection) != None;
      if (now != d_->compositing) {
        d_->compositing = now;
        compositorChanged();
      }
      continue;
    }
    if (e.type == PropertyNotify && e.xproperty.window == d_->root &&
        e.xproperty.atom == d_->supportingWm) {
      d_->HandOverHidden();
    }
    if (e.type == ClientMessage && e.xclient.window == d_->claimWindow &&
        d_->claimWindow != 0 && e.xclient.message_type == d_->comeForward) {
      // The later start waits for this answer, and says so when none comes.
      const auto from = static_cast<::Window>(e.xclient.data.l[0]);
      if (from != None && from != d_->claimWindow) {
        d_->SendClientMessage(from, d_->comeForward, 0, 0, 0, from, NoEventMask);
        XFlush(d_->dpy);
      }
      comeForward();
    } else if (e.type == PropertyNotify && e.xproperty.window == d_->root &&
               (e.xproperty.atom == d_->activeWindow || e.xproperty.atom == d_->supportingWm ||
                e.xproperty.atom == d_->supported)) {
      changed = true;
    }
  }
  if (changed) activeChanged();
}

void Session::Sync() {
  if (d_->dpy) XSync(d_->dpy, False);
}

void Session::WatchActiveWindow() {
  if (!d_->dpy) return;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d_->dpy, d_->root, &a)) return;
  XSelectInput(d_->dpy, d_->root, a.your_event_mask | PropertyChangeMask);
  XFlush(d_->dpy);
}

bool Session::WindowManagersOwn(WindowId w) {
  if (!d_->dpy || w == 0 || !d_->HasWindowManager()) return false;
  auto v = Property32(d_->dpy, d_->root, d_->supportingWm, XA_WINDOW, nullptr, 1);
  if (v.empty()) return false;
  const int wm = WindowPid(v[0]);
  return wm > 0 && WindowPid(w) == wm;
}

bool Session::WindowManagersMenu(WindowId w) {
  if (!WindowManagersOwn(w)) return false;
  XWindowAttributes a, r;
  int x = 0, y = 0;
  ::Window child = 0;
  if (!XGetWindowAttributes(d_->dpy, w, &a) || a.map_state != IsViewable ||
      !XTranslateCoordinates(d_->dpy, w, d_->root, 0, 0, &x, &y, &child) ||
      !XGetWindowAttributes(d_->dpy, d_->root, &r))
    return false;
  // Where a window manager parks the keyboard when no window has it (openbox,
  // xfwm4) is a speck off the screen; a menu stands on it.
  return a.width > 1 && a.height > 1 && x + a.width > 0 && y + a.height > 0 && x < r.width &&
         y < r.height;
}

bool Session::ActiveWindow(WindowId& active) {
  active = 0;
  if (!d_->dpy || !d_->HasWindowManager()) return false;
  bool names = false;
  for (unsigned long a : Property32(d_->dpy, d_->root, d_->supported, XA_ATOM))
    names = names || a == d_->activeWindow;
  if (!names) return false;
  auto v = Property32(d_->dpy, d_->root, d_->activeWindow, XA_WINDOW, nullptr, 1);
  if (!v.empty()) active = v[0];
  return true;
}

bool Session::SupportsDelete(WindowId w) {
  if (!d_->dpy) return false;
  Atom* protocols = nullptr;
  int count = 0;
  bool found = false;
  if (XGetWMProtocols(d_->dpy, w, &protocols, &count)) {
    for (int i = 0; i < count; ++i) found = found || protocols[i] == d_->wmDelete;
    if (protocols) XFree(protocols);
  }
  return found;
}

void Session::RequestClose(WindowId w) {
  if (!d_->dpy) return;
  d_->SendClientMessage(w, d_->wmProtocols, static_cast<long>(d_->wmDelete), CurrentTime, 0, w,
                        NoEventMask);
  XFlush(d_->dpy);
}

Session::Focus Session::KeyboardFocus() {
  Focus f;
  if (!d_->dpy) return f;
  ::Window w = None;
  int revert = 0;
  XGetInputFocus(d_->dpy, &w, &revert);
  f.revertTo = revert;
  if (w == PointerRoot) {
    f.kind = Focus::Kind::FollowsPointer;
  } else if (w != None) {
    f.kind = Focus::Kind::Window;
    f.window = w;
  }
  return f;
}

bool Session::Viewable(WindowId w) {
  XWindowAttributes a;
  return d_->dpy && w != 0 && XGetWindowAttributes(d_->dpy, w, &a) && a.map_state == IsViewable;
}

WindowId Session::PointerTopLevel() {
  if (!d_->dpy) return 0;
  ::Window rootReturn = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(d_->dpy, d_->root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask)) return 0;
  return child;
}

// The modifier keys down now, the user's chord among them, as the rule for
// a script's keystroke takes them.
static std::vector<rules::HeldKey> HeldModifierKeys(Display* d) {
  std::vector<rules::HeldKey> held;
  char down[32] = {};
  XQueryKeymap(d, down);
  const std::vector<bool> synthetic = KeysHeldOn(d, true);
  if (XModifierKeymap* map = XGetModifierMapping(d)) {
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
      const KeyCode c = map->modifiermap[i];
      if (c == 0 || !(down[c / 8] & (1 << (c % 8)))) continue;
      const KeySym k = XkbKeycodeToKeysym(d, c, 0, 0);
      held.push_back({c, k == XK_Caps_Lock || k == XK_Shift_Lock || k == XK_Num_Lock, synthetic[c]});
    }
    XFreeModifiermap(map);
  }
  return held;
}

bool Session::SendKey(const std::string& keysym, const Modifiers& mods, const KeyTarget& target) {
  Display* d = d_->dpy;
  if (!d) return false;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &event, &error, &major, &minor)) return false;
  const KeySym sym = XStringToKeysym(keysym.c_str());
  if (sym == NoSymbol) return false;
  const KeyCode key = XKeysymToKeycode(d, sym);
  if (key == 0) return false;

  const std::vector<rules::HeldKey> held = HeldModifierKeys(d);
  std::vector<unsigned> own;
  auto hold = [&](bool on, KeySym s) {
    if (!on) return;
    if (KeyCode c = XKeysymToKeycode(d, s)) own.push_back(c);
  };
  hold(mods.super, XK_Super_L);
  hold(mods.control, XK_Control_L);
  hold(mods.alt, XK_Alt_L);
  hold(mods.shift, XK_Shift_L);
  const rules::KeystrokeSteps steps = rules::PlanKeystroke(held, own, key);

  for (unsigned c : steps.release) XTestFakeKeyEvent(d, c, False, CurrentTime);
  switch (target.how) {
    case KeyTarget::How::AsItIs:
      break;
    case KeyTarget::How::FocusUser:
      XSetInputFocus(d, target.user.window, target.user.revertTo, CurrentTime);
      break;
    case KeyTarget::How::Desktop:
      XSetInputFocus(d, d_->root, RevertToPointerRoot, CurrentTime);
      break;
  }
  for (const rules::KeyEvent& e : steps.send)
    XTestFakeKeyEvent(d, e.code, e.press ? True : False, CurrentTime);
  if (target.how == KeyTarget::How::Desktop && target.pointerRootAfter)
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
  for (unsigned c : steps.pressAgain) XTestFakeKeyEvent(d, c, True, CurrentTime);
  // A real keyboard's key that the user let go before this press would stay
  // down on the XTest keyboard: once the press is in, it is let go again.
  XSync(d, False);
  for (unsigned c : rules::LetGoAgain(held, KeysHeldOn(d, false)))
    XTestFakeKeyEvent(d, c, False, CurrentTime);
  XFlush(d);
  return true;
}

}  // namespace qb::x11
