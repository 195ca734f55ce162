// The palette window: design, timers, open, paint, close and the fade cycle.
#include "palette/ProcessWin.h"


#include <algorithm>

#include "activation/OptionFunctionWin.h"
#include "core/GlobalModule.h"
#include "core/MaskedImage.h"
#include "core/MenuBar1.h"
#include "core/PrefClass.h"
#include "palette/ToolTipWin.h"
#include "palette/myCarbonEvent.h"
#include "platform/framework/System.h"
#include "platform/kit/WindowMBS.h"

namespace qb {

ProcessWin::ProcessWin() : FadingWin("ProcessWin", kPaletteFade) {}

ProcessWin::~ProcessWin() {
  std::erase_if(sizedIcons_, [](const SizedIcon& icon) { return !icon.Icon; });
  HandedOnIcons() = std::move(sizedIcons_);
}

void ProcessWin::Layout() {
  MenuBar = MenuBar1();
  // The rest of the design is the framework's default.
  Placement = WindowPlacement::MainScreen;
  SetDesignSize(396, 447);
  Frame = WindowFrame::GlobalFloating;
  Title = "";
}

void ProcessWin::CreateControls() {
  AddFadeTimers();
  AutoFadeOutTimer = AddTimer("AutoFadeOutTimer", TimerMode::Off, kAutoFadeOutPeriod);
  AutoFadeOutTimer->Action = [this](Timer& t) { AutoFadeOutTimer_Action(t); };
}

void ProcessWin::Event_Open() {
  const PrefClass& pref = GlobalModule::Pref();
  WinEvent = std::make_shared<myCarbonEvent>();
  WinEvent->Listen(*this);
  HasToolbarButtonMBS(*this, true);
  CanLiveResizeMBS(*this, true);
  CurrIconSize = 128;
  DefaultLeft = 15;
  DefaultTop = 15;
  CurrIndex = -1;
  // The palette alone: the strip gets its level from the fade ticks.
  MakeTransparentMBS(*this);
  SetTransparencyMBS(*this, Fade().openLevel);
  OpenFadeCount();
  AutoFadeOutCount = kAutoFadeOutTicks;
  LoadCurrProcessMethod();
  // Always centred horizontally; a saved position gives only the top.
  SetLeft(CentredLeft());
  if (!(pref.WinLeft == 0 && pref.WinTop == 0)) SetTop(OnScreenTop(pref.WinTop));
  GlobalModule::ShowValue = true;
  EnterValue = CloseboxEnterValue = QuitIconEnterValue = RefreshValue = AboutTextEnterValue = false;
  ShowOptionWinMethod();
}

int32_t ProcessWin::OnScreenTop(int32_t savedTop) const {
  // A palette dragged (partly) off the screen opens wholly on it, with
  // something left to grab; the file keeps the saved top until the next drag.
  const ScreenInfo s = Screen(0);
  const int32_t lowest = s.Top + s.Height - Height();
  return std::max<int32_t>(s.Top, std::min(savedTop, lowest));
}

int32_t ProcessWin::CentredLeft() const {
  const ScreenInfo s = Screen(0);
  return static_cast<int32_t>(s.Left + (s.Width - Width()) / 2.0);
}

void ProcessWin::Event_Paint(Graphics& /*g*/) { PaintMaskedImage(*this, pic); }

void ProcessWin::Event_Close() {
  GlobalModule::ShowValue = false;
  CloseToolTip();
  // However the palette closes (its fade-out, or the window manager's close
  // request), the strip beside it goes too.
  if (OptionFunctionWin* strip = Existing<OptionFunctionWin>()) strip->Close();
}

void ProcessWin::ApplyLevel(int level) {
  SetTransparencyMBS(*this, level);
  // A strip the window manager closed stays closed: building it anew here
  // would put it, opaque, in the screen's corner.
  if (OptionFunctionWin* strip = Existing<OptionFunctionWin>()) SetTransparencyMBS(*strip, level);
}

void ProcessWin::FadeInEnded() {
  if (!GlobalModule::ShowWithKey) AutoFadeOutTimer->SetMode(TimerMode::Multiple);
}

// The close takes the strip with it.
void ProcessWin::FadeOutEnded() { Close(); }

void ProcessWin::AutoFadeOutTimer_Action(Timer& t) {
  AutoFadeOutCount = AutoFadeOutCount - 1;
  if (AutoFadeOutCount < 0) {
    t.SetMode(TimerMode::Off);
    CloseMethod();
  }
}

void ProcessWin::CloseMethod() { FadeOutFromOpaque(); }

void ProcessWin::StopCountdown() {
  AutoFadeOutCount = kAutoFadeOutTicks;
  AutoFadeOutTimer->SetMode(TimerMode::Off);
}

void ProcessWin::RestartCountdown() {
  AutoFadeOutCount = kAutoFadeOutTicks;
  AutoFadeOutTimer->SetMode(TimerMode::Multiple);
}

void ProcessWin::ShowOptionWinMethod() {
  Instance<OptionFunctionWin>().Show();
  PlaceOptionWin();
}

void ProcessWin::PlaceOptionWin() {
  OptionFunctionWin& strip = Instance<OptionFunctionWin>();
  strip.SetLeft(static_cast<int32_t>(Left() + (Width() - strip.Width()) / 2.0));
  // The room above is counted on the main screen: over its top edge there
  // may be no monitor at all.
  if (Top() - Screen(0).Top - 22 < strip.Height())
    strip.SetTop(Top() + Height());
  else
    strip.SetTop(Top() - strip.Height());
}

}  // namespace qb
