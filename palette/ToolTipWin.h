#pragma once
// The name tip: one line of text on a small dark rounded box. Its users set
// the text, fit the width, place it and show, hide or close it.
#include "platform/framework/Window.h"

namespace qb {

class ToolTipWin : public Window {
 public:
  ToolTipWin();

  StaticText* AppNameText = nullptr;

  void Event_Open() override;
  void Event_Paint(Graphics& g) override;
  // Fits the width to the label's text (measured in a new picture's default font) plus 6.
  void CheckWinWidthMethod();

 protected:
  void Layout() override;
  void CreateControls() override;
  void _CreateControls0();
};

// Closes the tip if one is open. Closing through the implicit instance would
// build a hidden tip only to close it again; nothing of that is seen.
void CloseToolTip();

}  // namespace qb
