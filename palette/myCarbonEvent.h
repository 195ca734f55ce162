#pragma once
// The palette's click listener: it sees every press and release over the
// palette before the window does, claims icon presses and carries out the
// click at the release.
#include "platform/kit/EventsMBS.h"

namespace qb {

class myCarbonEvent : public CarbonWindowsEventsMBS {
 public:
  // True claims the press from the window.
  bool Event_MouseDown(float x, float y, int modifiers, int button, int a, int b);
  // Always false: the release goes on to the window.
  bool Event_MouseUp(float x, float y, int modifiers, int button, int a, int b);

  bool MouseDown(float x, float y, int modifiers, int button, int a, int b) override {
    return Event_MouseDown(x, y, modifiers, button, a, b);
  }
  bool MouseUp(float x, float y, int modifiers, int button, int a, int b) override {
    return Event_MouseUp(x, y, modifiers, button, a, b);
  }
};

}  // namespace qb
