#include "core/FadingWin.h"

#include "platform/kit/WindowMBS.h"

namespace qb {

FadingWin::FadingWin(std::string className, FadeValues values)
    : Window(std::move(className)), fade_(values) {}

void FadingWin::AddFadeTimers() {
  FadeTimer = AddTimer("FadeTimer", TimerMode::Multiple, fade_.period);
  FadeTimer->Action = [this](Timer& t) { FadeTimer_Action(t); };
  FadeOutTimer = AddTimer("FadeOutTimer", TimerMode::Off, fade_.period);
  FadeOutTimer->Action = [this](Timer& t) { FadeOutTimer_Action(t); };
}

void FadingWin::StartFadeOut() { FadeOutTimer->SetMode(TimerMode::Multiple); }

void FadingWin::FadeOutFromOpaque() {
  FadeCount = 0;
  StartFadeOut();
}

void FadingWin::OpenFade() {
  MakeTransparentMBS(*this);
  ApplyLevel(fade_.openLevel);
}

void FadingWin::ApplyLevel(int level) { SetTransparencyMBS(*this, level); }

namespace {
// Levels from here on hide a window altogether.
constexpr int kInvisibleLevel = 200;
}  // namespace

// A window that opens invisible and is told to fade out before any tick has
// shown it closes at the next tick, unseen: letting the fade-in tick first
// would flash it at the level the fade-out starts from.
bool FadingWin::ClosesUnseen() const {
  return !levelApplied_ && fade_.openLevel >= kInvisibleLevel && FadeOutTimer &&
         FadeOutTimer->Running();
}

void FadingWin::FadeTimer_Action(Timer& t) {
  if (ClosesUnseen()) {
    t.SetMode(TimerMode::Off);
    return;
  }
  levelApplied_ = true;
  ApplyLevel(FadeCount);
  FadeCount -= fade_.step;
  if (FadeCount < fade_.inBound) {
    t.SetMode(TimerMode::Off);
    FadeCount = fade_.inRest;
    FadeInEnded();
  }
}

void FadingWin::FadeOutTimer_Action(Timer& t) {
  // A fade-out started while the fade-in still runs takes over: left running,
  // the two would step the one level back and forth and never close.
  if (FadeTimer && FadeTimer->Running()) FadeTimer->SetMode(TimerMode::Off);
  if (ClosesUnseen()) {
    t.SetMode(TimerMode::Off);
    FadeOutEnded();
    return;
  }
  levelApplied_ = true;
  ApplyLevel(FadeCount);
  FadeCount += fade_.step;
  if (FadeCount > fade_.outLimit) {
    t.SetMode(TimerMode::Off);
    FadeOutEnded();
  }
}

}  // namespace qb
