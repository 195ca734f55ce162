#pragma once
// What sees a window's presses and releases before the window does. The
// framework calls it; the kit's click listener is one.

namespace qb {

class PressListener {
 public:
  virtual ~PressListener() = default;
  // True claims the event from the window. `modifiers` are Carbon modifier
  // flags; `a` and `b` are the listener's own event fields, always 0 here.
  virtual bool MouseDown(float x, float y, int modifiers, int button, int a, int b) = 0;
  virtual bool MouseUp(float x, float y, int modifiers, int button, int a, int b) = 0;
};

}  // namespace qb
