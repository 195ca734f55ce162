#pragma once
// The desktop host's own connection to the X server. Its interface uses plain
// types so that no Qt source has to include Xlib (whose macros clash with Qt).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qb::x11 {

using WindowId = unsigned long;

struct Modifiers {
  bool super = false, alt = false, control = false, shift = false;
};

struct Icon {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // row by row, 0xAARRGGBB
};

// Cheap to read, and changes when the window's icons change: the size and
// first values of _NET_WM_ICON, and the pixmaps WM_HINTS names.
struct IconStamp {
  unsigned long netIconLength = 0;
  uint64_t netIconSample = 0;
  unsigned long pixmap = 0, mask = 0;
  bool operator==(const IconStamp&) const = default;
};

class Session {
 public:
  // Opens its own connection; Ok() is false when there is no display.
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Ok() const;
  // `ended` runs, and does not return, when a connection to the X server
  // breaks (Xlib's own handler would print and exit). Call it once the
  // toolkit has started.
  static void OnConnectionLost(void (*ended)());
  // The modifier keys held now, whichever client has the keyboard.
  Modifiers HeldModifiers();

  // The top-level client windows, bottom of the stack first.
  std::vector<WindowId> ClientWindows();
  // The process that owns the window's connection, as the X server says; the
  // window's own _NET_WM_PID only where the server cannot say and the window
  // is from this machine. 0 when unknown.
  int WindowPid(WindowId w);
  // The process that owns the window's connection as the X server says
  // (X-Resource); 0 when it cannot say.
  int ServerPid(WindowId w);
  // Of the icons the window offers (_NET_WM_ICON), the smallest at least
  // `size` pixels wide, else the largest.
  bool WindowIcon(WindowId w, int size, Icon& icon);
  // The icon pixmap of its WM_HINTS with the icon mask applied: a 1-bit
  // pixmap dark on a light ground with a light rim, a deeper one in its own
  // colours.
  bool WindowHintsIcon(WindowId w, Icon& icon);
  IconStamp WindowIconStamp(WindowId w);
  // WM_CLASS's class part, "" when unset.
  std::string WindowClass(WindowId w);
  // Both parts of WM_CLASS: the class and the instance.
  bool WindowClassHint(WindowId w, std::string& cls, std::string& instance);
  // The desktop's XSETTINGS as its manager publishes them (the
  // _XSETTINGS_SETTINGS property of the _XSETTINGS_S<screen> owner); empty
  // when no manager runs.
  std::vector<uint8_t> XSettings();

  // Without a window manager, iconifying unmaps the window and restoring maps
  // it, each recording the state (WM_STATE) as a window manager would.
  void Iconify(WindowId w);
  // Restores, raises and focuses the window.
  void Activate(WindowId w);
  // ICCCM states. SetStateUnmanaged records one of the program's own windows'
  // while no window manager runs (one that runs keeps them itself).
  enum class WmState { Withdrawn = 0, Normal = 1, Iconic = 3 };
  void SetStateUnmanaged(WindowId w, WmState state);
  bool SupportsDelete(WindowId w);
  void RequestClose(WindowId w);

  // One program per display and user: `selection` is owned while it runs, and
  // the X server lets it go when the program ends, however it ends. When
  // another client owns it, that one is asked to come forward: Elsewhere when
  // it answers within `answerMs`, else Unanswered, with `ownerPid` the
  // owner's process as the X server knows it (0 when it cannot say).
  enum class Claim { Owned, Elsewhere, Unanswered, Failed };
  Claim ClaimDisplay(const std::string& selection, int answerMs, int& ownerPid);
  // Takes `selection` from an owner that did not answer (ClaimDisplay's
  // Unanswered); true when owned.
  bool TakeOverDisplay(const std::string& selection);
  // The connection, for the event loop to watch; true when events wait in
  // Xlib's queue already (read while waiting for a reply).
  int ConnectionFd() const;
  bool EventsQueued();
  // A compositing manager runs on the screen (it owns _NET_WM_CM_S<screen>).
  bool Compositing();
  // What arrived: `comeForward` runs for each request of a later start,
  // `compositorChanged` when a compositing manager started or stopped,
  // `activeChanged` when the root's active window or window manager changed
  // (once WatchActiveWindow was called).
  void HandleEvents(const std::function<void()>& comeForward,
                    const std::function<void()>& compositorChanged,
                    const std::function<void()>& activeChanged);
  void WatchActiveWindow();
  // A round trip: what the server sent before now is read by HandleEvents.
  void Sync();
  // The desktop's active window (_NET_ACTIVE_WINDOW), 0 for none; false when
  // no window manager runs that names one.
  bool ActiveWindow(WindowId& active);
  // The window is the window manager's own (its menu, say): the same client
  // as its check window.
  bool WindowManagersOwn(WindowId w);
  // ... and one it shows on the screen (a menu), not where it parks the
  // keyboard while no window has it.
  bool WindowManagersMenu(WindowId w);

  // The keyboard focus: a window (with how it reverts), the window under the
  // pointer (PointerRoot) or nowhere (None).
  struct Focus {
    enum class Kind { Window, FollowsPointer, Nowhere };
    Kind kind = Kind::Nowhere;
    WindowId window = 0;
    int revertTo = 0;
  };
  Focus KeyboardFocus();
  // Whether the window is mapped and shown, so it can have the focus.
  bool Viewable(WindowId w);
  // The window on the root under the pointer; 0 for none.
  WindowId PointerTopLevel();

  // How a keystroke reaches its place: as the focus is, with the focus given
  // to `user` first (where the user has it, or had it before the program
  // took it), or with the root focused for the keys (the desktop), the focus
  // following the pointer again after them if `pointerRootAfter`.
  struct KeyTarget {
    enum class How { AsItIs, FocusUser, Desktop };
    How how = How::AsItIs;
    Focus user;
    bool pointerRootAfter = false;
  };
  // A key press and release (XTest) with exactly the given modifiers: the
  // modifier keys held at that moment are let go for the keystroke and held
  // again after it, as long as the user holds them. `keysym` is an X keysym
  // name ("F9", "3").
  bool SendKey(const std::string& keysym, const Modifiers& mods, const KeyTarget& target);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace qb::x11
