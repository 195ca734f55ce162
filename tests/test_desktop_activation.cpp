// The desktop host's activation rule, driven with the focus events and active
// window changes that window managers produce.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/desktop/rules/Activation.h"

namespace qb::test {
namespace {

using rules::Activation;
using Mode = Activation::Mode;
using Detail = Activation::Detail;
using Owner = Activation::Owner;

// One call to Activation. Which fields count depends on kind; for Wm steps, popUp carries the
// WindowManager flag instead.
struct Step {
  // Each kind maps to one Activation method in the switch below.
  enum Kind { Wm, Active, In, Out, Await, AwaitEnd } kind;
  bool popUp = false;  // In, Out; Wm: names the active window
  Mode mode = Mode::Normal;
  Detail detail = Detail::Nonlinear;
  bool byDeparture = false;  // Out, Active
  Owner owner = Owner::Own;  // Active
  bool toWm = false;         // Out
};

// Calls WindowManager(false), meaning no window manager, so only focus events decide, as the NoWm
// rows show.
Step NoWm() { return {Step::Wm, false}; }
// byDeparture marks an active-window change that follows a window going away. The xfwm4 and
// "passing on" rows show the same change counting differently with and without it.
Step ActiveIs(Owner o, bool byDeparture = false) {
  return {Step::Active, false, Mode::Normal, Detail::Nonlinear, byDeparture, o};
}
Step In(bool popUp, Mode m = Mode::Normal, Detail d = Detail::Nonlinear) {
  return {Step::In, popUp, m, d};
}
// byDeparture marks focus leaving because its window went. toWm, set only through OutToWm, marks
// the focus going to the window manager, as with fluxbox's window menu.
Step Out(bool popUp, Mode m = Mode::Normal, Detail d = Detail::Nonlinear, bool byDeparture = false) {
  return {Step::Out, popUp, m, d, byDeparture};
}
// Every earlier field is spelled out because toWm comes last in the aggregate.
Step OutToWm(bool popUp) {
  return {Step::Out, popUp, Mode::Normal, Detail::Nonlinear, false, Owner::Own, true};
}
// The host reads the active window again (before each focus event).
Step Reread() { return {Step::Wm, true}; }
// Await and AwaitEnd bracket a wait for some window to take the keyboard. In "brought forward, but
// no window takes the keyboard", the string 010 shows Await making it active and AwaitEnd without
// a focus dropping it again.
Step Await() { return {Step::Await}; }
Step AwaitEnd() { return {Step::AwaitEnd}; }

// Values for the popUp argument: true for a window such as the palette, false for a window the
// window manager manages.
constexpr bool kPopUp = true, kManaged = false;

TEST(DesktopActivation, FollowsTheDesktopThroughWhatEachWindowManagerSends) {
  struct Row {
    const char* what;
    std::vector<Step> steps;
    // One character per step, so its length must equal the number of steps. In "a click into
    // another program while the palette holds the keyboard", "1100" reads: the pop-up gaining
    // focus activates, the window manager naming nobody keeps it, the pop-up losing focus
    // deactivates, and another program named keeps it off.
    const char* active;  // after each step: 1 active, 0 not
  };
  // Worked example, "no window manager: the keyboard decides", "011010": NoWm gives 0, a managed
  // focus-in gives 1, a grab's focus-out keeps 1, a normal focus-out gives 0, and the pop-up's in
  // and out give 1 then 0.
  const Row rows[] = {
      {"openbox: the window menu (Alt+Space) on the preferences window",
       {ActiveIs(Owner::Own), In(kManaged), Out(kManaged, Mode::Grab),
        Out(kManaged, Mode::WhileGrabbed, Detail::Pointer), In(kManaged, Mode::Ungrab)},
       "11111"},
      {"fluxbox: its window menu takes the keyboard and names no active window",
       {ActiveIs(Owner::Own), In(kManaged), Out(kManaged, Mode::Grab), In(kManaged, Mode::Ungrab),
        OutToWm(kManaged), ActiveIs(Owner::Nobody), In(kManaged), ActiveIs(Owner::Own)},
       "11111111"},
      {"... which a click into another program then leaves",
       {ActiveIs(Owner::Own), In(kManaged), OutToWm(kManaged), ActiveIs(Owner::Nobody),
        ActiveIs(Owner::Other)},
       "11110"},
      {"a keyboard or Alt+drag move of the About window",
       {ActiveIs(Owner::Own), Out(kManaged, Mode::Grab, Detail::Ancestor),
        In(kManaged, Mode::Ungrab, Detail::Ancestor)},
       "111"},
      {"a tray click: the palette takes the keyboard, the window manager names nobody",
       {ActiveIs(Owner::Other), Await(), Out(kManaged), In(kPopUp), ActiveIs(Owner::Nobody),
        AwaitEnd()},
       "011111"},
      {"a click into another program while the palette holds the keyboard",
       {In(kPopUp), ActiveIs(Owner::Nobody), Out(kPopUp), ActiveIs(Owner::Other)},
       "1100"},
      // The focus leaving and arriving come in one read; the host reports after both.
      {"the palette's prefs icon: the window takes the keyboard before the window manager "
       "names it",
       {In(kPopUp), ActiveIs(Owner::Nobody), Out(kPopUp), In(kManaged), ActiveIs(Owner::Own)},
       "11011"},
      {"Alt+Tab from the palette: only the active window tells",
       {In(kPopUp), Out(kPopUp, Mode::Grab), Out(kPopUp, Mode::WhileGrabbed),
        ActiveIs(Owner::Other)},
       "1110"},
      {"xfwm4: a quit program's window goes, the keyboard is passed on and given back",
       {In(kPopUp), ActiveIs(Owner::Nobody), Out(kPopUp, Mode::Normal, Detail::Nonlinear, true),
        ActiveIs(Owner::Other, true), In(kPopUp), ActiveIs(Owner::Nobody)},
       "111111"},
      {"a window of ours goes with the keyboard, no pop-up holding it: the window manager's "
       "choice counts",
       {ActiveIs(Owner::Own), In(kManaged), ActiveIs(Owner::Other, true)},
       "110"},
      {"the same passing on, not explained by a window going: the user's",
       {In(kPopUp), ActiveIs(Owner::Nobody), Out(kPopUp), ActiveIs(Owner::Other)},
       "1100"},
      {"end of start-up: the palette takes the keyboard from the splash before it goes",
       {ActiveIs(Owner::Own), Out(kManaged), In(kPopUp), ActiveIs(Owner::Nobody)},
       "1111"},
      {"end of start-up with no pop-up taking the keyboard: the splash's going hands it on",
       {ActiveIs(Owner::Own), Out(kManaged), ActiveIs(Owner::Other)},
       "110"},
      {"a window of ours goes and hands the keyboard to another of ours",
       {ActiveIs(Owner::Own), Await(), ActiveIs(Owner::Other), ActiveIs(Owner::Own), AwaitEnd()},
       "11111"},
      {"openbox: the donation window goes with the keyboard, the window manager names "
       "another program's window before it gives the splash the keyboard",
       {ActiveIs(Owner::Own), In(kManaged), Await(), Reread(), Out(kManaged),
        ActiveIs(Owner::Other), In(kManaged), ActiveIs(Owner::Own), AwaitEnd()},
       "111111111"},
      {"brought forward, but no window takes the keyboard",
       {ActiveIs(Owner::Other), Await(), AwaitEnd()},
       "010"},
      {"a window manager's grab does not end a pop-up's hold",
       {In(kPopUp), Out(kPopUp, Mode::Grab), In(kPopUp, Mode::Ungrab)},
       "111"},
      {"no window manager: the keyboard decides",
       {NoWm(), In(kManaged), Out(kManaged, Mode::Grab), Out(kManaged), In(kPopUp), Out(kPopUp)},
       "011010"},
      {"no window manager: the focus following the pointer is no hold",
       {NoWm(), In(kManaged, Mode::Normal, Detail::Pointer), In(kManaged),
        Out(kManaged, Mode::Normal, Detail::Inferior)},
       "0011"},
      {"no window manager: the active window a departed one left is not read",
       {NoWm(), In(kManaged), ActiveIs(Owner::Other)},
       "011"},
  };
  for (const Row& row : rows) {
    // A fresh Activation per row, told a window manager is present. Rows about no window manager
    // turn it off with NoWm before any focus step.
    Activation a;
    a.WindowManager(true);
    std::string seen;
    for (const Step& s : row.steps) {
      switch (s.kind) {
        case Step::Wm: a.WindowManager(s.popUp); break;
        case Step::Active: a.ActiveWindow(s.owner, s.byDeparture); break;
        case Step::In: a.FocusIn(s.popUp, s.mode, s.detail); break;
        case Step::Out: a.FocusOut(s.popUp, s.mode, s.detail, s.byDeparture, s.toWm); break;
        case Step::Await: a.AwaitKeyboard(); break;
        case Step::AwaitEnd: a.AwaitEnded(); break;
      }
      // Active is read after every step, so a row checks each transition, not only the final
      // state.
      seen += a.Active() ? '1' : '0';
    }
    EXPECT_EQ(seen, row.active) << row.what;
  }
}

}  // namespace
}  // namespace qb::test
