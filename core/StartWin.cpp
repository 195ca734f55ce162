/*
 * Shows the splash, a fading window whose picture is MainIcon and MainIconMask joined into one
 * masked image. When its fade-in ends, it starts the fade-out, and the end of the fade-out closes
 * the window. The close ends start-up: the visibility-check window is shown, FirstOpenValue is
 * cleared, and the palette opens if the program is already active.
 */
#include "core/StartWin.h"

#include "activation/CheckVisibleTimerWin.h"
#include "core/GlobalModule.h"
#include "core/MaskedImage.h"
#include "core/Resources.h"
#include "palette/ProcessWin.h"
#include "platform/framework/System.h"

namespace qb {

StartWin::StartWin() : FadingWin("StartWin", kSplashFade) {}

void StartWin::Layout() {
  // The rest of the design is the framework's default.
  SetDesignSize(128, 128);
  Title = "Quillbar";
  Frame = WindowFrame::GlobalFloating;
  Placement = WindowPlacement::MainScreen;
}

void StartWin::CreateControls() { AddFadeTimers(); }

void StartWin::Event_Open() {
  OpenFade();
  MakeImageMethod();
  OpenFadeCount();
  // 50 pixels above the vertical centre of the main screen; Left stays as placed.
  const ScreenInfo s = Screen(0);
  // Example: with a screen top of 0, a height of 900 and a window 128 high, the top is (900 - 128)
  // / 2 - 50 = 336.
  SetTop(static_cast<int32_t>(s.Top + (s.Height - Height()) / 2.0 - 50));
}

void StartWin::MakeImageMethod() {
  Ref<Picture> colour = NewPicture(128, 128, 32);
  Ref<Picture> mask = NewPicture(128, 128, 32);
  colour->Graphics().DrawPicture(MainIcon(), 0, 0);
  mask->Graphics().DrawPicture(MainIconMask(), 0, 0);
  pic = JoinMaskedImage(colour, mask);
  Refresh(true);
}

void StartWin::Event_Paint(Graphics& /*g*/) { PaintMaskedImage(*this, pic); }

void StartWin::FadeInEnded() { StartFadeOut(); }

void StartWin::Event_Close() {
  Instance<CheckVisibleTimerWin>().Show();
  GlobalModule::FirstOpenValue = false;
  if (GlobalModule::ActivateValue) Instance<ProcessWin>().Show();
}

}  // namespace qb
