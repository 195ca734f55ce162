#include "platform/host/desktop/rules/Activation.h"

namespace qb::rules {

// Grabs move the keyboard for a moment and give it back; the focus moving
// within a window, or only following the pointer, is no change of hands.
bool Activation::Counts(Mode mode, Detail detail) {
  return mode == Mode::Normal && detail != Detail::Inferior && detail != Detail::Pointer;
}

// The keyboard on a window of ours counts with a window manager too: it names
// that window active a moment after it gave it the keyboard.
bool Activation::Holds() const { return keyboardOwn_ || (wm_ && activeOwn_); }

void Activation::WindowManager(bool namesActive) { wm_ = namesActive; }

void Activation::ActiveWindow(Owner owner, bool byDeparture) {
  if (!wm_) return;
  activeOwn_ = owner == Owner::Own;
  // A window going explains the window manager's choice only while a pop-up
  // holds the keyboard: the host gives it back to the pop-up.
  if (owner == Owner::Other && !(byDeparture && popUpHolds_)) keyboardOwn_ = popUpHolds_ = false;
  if (activeOwn_) awaiting_ = false;
}

void Activation::FocusIn(bool popUp, Mode mode, Detail detail) {
  if (!Counts(mode, detail)) return;
  keyboardOwn_ = true;
  popUpHolds_ = popUp;
  awaiting_ = false;
}

void Activation::FocusOut(bool popUp, Mode mode, Detail detail, bool byDeparture,
                          bool toWindowManager) {
  if (!Counts(mode, detail) || toWindowManager) return;
  if (popUp && byDeparture && popUpHolds_) return;
  keyboardOwn_ = false;
  popUpHolds_ = false;
}

// Only what comes after ends the wait: when a window of ours goes, it still
// has the keyboard as the wait begins.
void Activation::AwaitKeyboard() { awaiting_ = true; }

void Activation::AwaitEnded() { awaiting_ = false; }

bool Activation::Active() const { return awaiting_ || Holds(); }

}  // namespace qb::rules
