#pragma once
// The palette's click listener: it sees every press and release over the
// palette before the window does, claims icon presses and carries out the
// click at the release.
#include "platform/kit/EventsMBS.h"

namespace qb {

class myCarbonEvent : public CarbonWindowsEventsMBS {
 public:
  // True claims the press from the window.
  bool Event_MouseDown(int modifiers, int button);
  // Always false: the release goes on to the window.
  bool Event_MouseUp();

  bool MouseDown(float, float, int modifiers, int button, int, int) override {
    return Event_MouseDown(modifiers, button);
  }
  bool MouseUp(float, float, int, int, int, int) override { return Event_MouseUp(); }
};

}  // namespace qb
