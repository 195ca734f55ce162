#include "platform/kit/WindowMBS.h"

#include "platform/framework/Window.h"

namespace qb {

bool MakeTransparentMBS(Window& w) {
  w.MakeTranslucent();
  return true;
}

bool SetTransparencyMBS(Window& w, int level) {
  w.ApplyTransparency(level);
  return true;
}

// Linux window managers give our frameless windows neither a toolbar button
// nor a live-resize mode; the calls are accepted and change nothing.
void HasToolbarButtonMBS(Window& /*w*/, bool /*value*/) {}
void CanLiveResizeMBS(Window& /*w*/, bool /*value*/) {}

}  // namespace qb
