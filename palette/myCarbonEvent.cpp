/*
 * Claims presses on the palette's icons and close box from the window, and marks icon presses as
 * "normal" in ProcessWin's MouseClickValue. At the release, a marked press quits the application
 * under a hovered quit badge, hides the others with Option, or else brings the application
 * forward. Without a marked press, the release acts on the close box, prefs icon or About label by
 * the hover flags that ProcessWin's mouse moves keep.
 */
#include "palette/myCarbonEvent.h"

#include "core/Resources.h"
#include "palette/ProcessWin.h"
#include "palette/ToolTipWin.h"
#include "platform/framework/System.h"
#include "platform/framework/Text.h"
#include "platform/framework/Window.h"
#include "windows/AboutWin.h"
#include "windows/PrefWin.h"

namespace qb {

bool myCarbonEvent::Event_MouseDown(int modifiers, int button) {
  ProcessWin& w = Instance<ProcessWin>();
  // Command alone, or a press off the icons: the window makes it a move.
  if (modifiers == cmdKey) return false;
  if (w.MoveWinPlace) return false;
  if (w.CloseboxEnterValue) return true;
  // The secondary button goes on to the window's contextual menu.
  if (button == kSecondaryButton) return false;
  w.MouseClickValue = "normal";
  return true;
}

bool myCarbonEvent::Event_MouseUp() {
  ProcessWin& w = Instance<ProcessWin>();
  if (TextEquals(w.MouseClickValue, "normal")) {
    const int32_t idx = w.CurrIndex;
    // The index is checked against the list, since a quit can shrink the list below a kept
    // CurrIndex.
    if (idx < 0 || static_cast<size_t>(idx) >= w.ProcessInfoArr.size()) return false;
    SingleClick()->Play();
    if (w.QuitIconEnterValue) {
      w.ProcessActionMethod(w.ProcessInfoArr[idx]->ProcessID, "Quit Application");
      Instance<ProcessWin>().Hide();
      Instance<ProcessWin>().Show();
    } else if (Keyboard::OptionKey()) {
      const int32_t pid = w.ProcessInfoArr[idx]->ProcessID;
      w.ShowAppMethod(w.CurrIndex);
      w.HideOthersActionMethod(pid);
    } else {
      w.ShowAppMethod(idx);
    }
    CloseToolTip();
    w.MouseClickValue = "";
    return false;
  }
  if (w.CloseboxEnterValue) {
    w.CloseMethod();
  } else if (w.PrefIconEnterValue) {
    w.CloseMethod();
    Instance<PrefWin>().Show();
  } else if (w.AboutTextEnterValue) {
    w.CloseMethod();
    Instance<AboutWin>().Show();
  }
  return false;
}

}  // namespace qb
