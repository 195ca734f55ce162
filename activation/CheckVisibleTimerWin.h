#pragma once
// The activation watcher: an invisible window whose two 100 ms timers poll the
// modifier keys, show the palette while the activation combination is held and
// release it when the combination is let go.
#include <string>

#include "platform/framework/Window.h"

namespace qb {

class CheckVisibleTimerWin : public Window {
 public:
  CheckVisibleTimerWin();

  Timer* EventCheckTimer = nullptr;
  Timer* EventOutCheckTimer = nullptr;

  void EventCheckTimer_Action();
  void EventOutCheckTimer_Action();
  // True when the held modifiers are exactly the chosen ones, and some are chosen.
  bool KeystrokCheckMethod();
  // "show" or "hide": the show or release steps, then the timer swap.
  void OpenShowLauncherWinMethod(const std::string& mode);

 protected:
  void Layout() override;
  void CreateControls() override;
  void _CreateControls0();
};

}  // namespace qb
