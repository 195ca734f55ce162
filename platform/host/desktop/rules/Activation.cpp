#include "platform/host/desktop/rules/Activation.h"

namespace qb::rules {

// Grabs move the keyboard for a moment and give it back; the focus moving
// within a window, or only following the pointer, is no change of hands.
bool Activation::Counts(Mode mode, Detail detail) {
  return mode == Mode::Normal && detail != Detail::Inferior && detail != Detail::Pointer;
}

void Activation::Settle() {
  if (wm_ ? activeOwn_ || popUpHolds_ : keyboardOwn_) awaiting_ = false;
}

void Activation::WindowManager(bool namesActive) {
  wm_ = namesActive;
  Settle();
}

void Activation::ActiveWindow(Owner owner, bool byDeparture) {
  activeOwn_ = owner == Owner::Own;
  if (owner == Owner::Other && !byDeparture) popUpHolds_ = false;
  Settle();
}

void Activation::FocusIn(bool popUp, Mode mode, Detail detail) {
  if (!Counts(mode, detail)) return;
  keyboardOwn_ = true;
  popUpHolds_ = popUp;
  Settle();
}

void Activation::FocusOut(bool popUp, Mode mode, Detail detail, bool byDeparture) {
  if (!Counts(mode, detail)) return;
  if (popUp && byDeparture && popUpHolds_) return;
  keyboardOwn_ = false;
  popUpHolds_ = false;
}

void Activation::AwaitKeyboard() { awaiting_ = true; }

void Activation::AwaitEnded() { awaiting_ = false; }

bool Activation::Active() const {
  if (awaiting_) return true;
  return wm_ ? activeOwn_ || popUpHolds_ : keyboardOwn_;
}

}  // namespace qb::rules
