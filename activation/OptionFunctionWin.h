#pragma once
// The quick-actions strip above or below the palette: five action icons
// (Dashboard, System Preferences, Software Update, Exposé, screen capture) in
// columns of 25 pixels, and the machine's address in a capsule to their right.
// It has no fade of its own: the palette gives it its level and closes it.
#include <cstdint>
#include <string>

#include "platform/framework/FolderItem.h"
#include "platform/framework/Window.h"
#include "platform/kit/EventsMBS.h"
#include "platform/kit/QuartzMBS.h"

namespace qb {

class OptionFunctionWin : public Window {
 public:
  OptionFunctionWin();

  Ref<CGImageMBS> pic;
  Ref<AppleScriptMBS> a;
  // "ipaddress" while the pointer is over the address label, else "none".
  std::string EnterMousePlaceValue;
  StaticText* IPAddressText = nullptr;

  void IPAddressText_MouseEnter();
  void IPAddressText_MouseExit();
  bool IPAddressText_MouseDown();
  void IPAddressText_MouseUp();

  void Event_Open() override;
  void Event_Paint(Graphics& g) override;
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseUp(int x, int y) override;
  bool Event_ConstructContextualMenu(MenuItem& base, int x, int y) override;
  bool Event_ContextualMenuAction(MenuItem& hit) override;
  void Event_MouseMove(int x, int y) override;
  void Event_MouseEnter() override;
  void Event_MouseExit() override;

  // Runs an Exposé view by its menu text and remembers the choice (QuickActions.cpp).
  void ExposeViaAppleScriptMethod(std::string choice);
  // Composes `pic`: the icons and the address capsule, transparent elsewhere.
  void MakeImageMethod();
  void GetMyIPAddressMethod();
  // Takes a screen capture, or activates Grab, by its menu text and remembers
  // the choice; the palette, the tip and the strip are off the screen first
  // (QuickActions.cpp).
  void ScreenCaptureViaAppleScriptMethod(std::string choice);

 protected:
  void Layout() override;
  void CreateControls() override;
  void _CreateControls0();
};

// The column of a pointer x on the strip: x / 25, truncated toward zero, so a
// release just left of the strip still counts as column 0.
int StripColumn(int x);

// The system application behind columns 0 to 2, whether or not it exists;
// absent for any other column (QuickActions.cpp).
Ref<FolderItem> SystemApplicationItem(int column);
// Launches it with activation when it exists; true when it was launched.
bool OpenSystemApplication(int column);

}  // namespace qb
