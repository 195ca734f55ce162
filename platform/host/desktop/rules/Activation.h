#pragma once
// Whether the program is active, as the desktop sees it. The program is
// active while the desktop's active window (_NET_ACTIVE_WINDOW) is one of its
// windows, or while one of its pop-ups (windows the window manager does not
// handle) holds the keyboard; with no window manager naming an active window,
// while one of its windows has the keyboard. Focus changes made by grabs (a
// window manager's menu, a keyboard or Alt+drag move) change nothing.
namespace qb::rules {

class Activation {
 public:
  // The mode and detail of an X focus event (FocusIn, FocusOut), X's values.
  enum class Mode { Normal = 0, Grab = 1, Ungrab = 2, WhileGrabbed = 3 };
  enum class Detail {
    Ancestor = 0, Virtual = 1, Inferior = 2, Nonlinear = 3, NonlinearVirtual = 4,
    Pointer = 5, PointerRoot = 6, None = 7
  };

  // A window manager runs that names the active window, or none does.
  void WindowManager(bool namesActive);
  // _NET_ACTIVE_WINDOW changed: one of the program's windows, none, or
  // another program's. Another program's means the keyboard went there (a
  // switch made under a grab, such as Alt+Tab, shows only here), unless
  // `byDeparture` (below) explains it. Without a window manager, not read.
  enum class Owner { Own, Nobody, Other };
  void ActiveWindow(Owner owner, bool byDeparture = false);
  // The keyboard came to one of the program's windows; `popUp`: one the
  // window manager does not handle.
  void FocusIn(bool popUp, Mode mode, Detail detail);
  // The keyboard left one of the program's windows. `byDeparture`: a window
  // going away (one the program asked to close, or one of its own) made the
  // window manager pass the keyboard on; the host gives it back.
  // `toWindowManager`: it went to the window manager's own window (its window
  // menu, on fluxbox), which hands it back as a grab would.
  void FocusOut(bool popUp, Mode mode, Detail detail, bool byDeparture,
                bool toWindowManager = false);
  // The program was brought forward, or an active window of its own is
  // going: it stays active until one of its windows takes the keyboard or the
  // desktop names one of them, or until the wait ends.
  void AwaitKeyboard();
  void AwaitEnded();

  bool Active() const;

 private:
  static bool Counts(Mode mode, Detail detail);
  bool Holds() const;

  bool wm_ = false;
  bool activeOwn_ = false;    // _NET_ACTIVE_WINDOW is ours
  bool keyboardOwn_ = false;  // the keyboard is on a window of ours
  bool popUpHolds_ = false;   // ... on a pop-up
  bool awaiting_ = false;
};

}  // namespace qb::rules
