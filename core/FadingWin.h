#pragma once
// The fade shared by every fading window: a fade-in timer that steps the
// transparency level down to its resting value and a fade-out timer that steps
// it up past its limit and closes the window. Each window gives its values.
#include <cstdint>
#include <string>

#include "platform/framework/Window.h"

namespace qb {

struct FadeValues {
  int period;       // ms, both timers
  int openLevel;    // applied when the window opens
  int step;         // per tick
  int inBound;      // the fade-in ends when the level after its step is below this
  int inRest;       // FadeCount left when the fade-in ends
  int startCount;   // FadeCount set when the window opens
  int outLimit;     // the fade-out ends when the level after its step is above this
};

class FadingWin : public Window {
 public:
  FadingWin(std::string className, FadeValues values);

  int32_t FadeCount = 0;
  Timer* FadeTimer = nullptr;
  Timer* FadeOutTimer = nullptr;

  void FadeTimer_Action(Timer& t);
  void FadeOutTimer_Action(Timer& t);
  const FadeValues& Fade() const { return fade_; }

  // Starts the fade-out from the level the window is at.
  void StartFadeOut();
  // Starts the fade-out from opaque: FadeCount 0 first.
  void FadeOutFromOpaque();

 protected:
  // Places the two timers, in the order the window's design builds its controls.
  void AddFadeTimers();
  // MakeTransparentMBS and the open level; `FadeCount` is set by OpenFadeCount.
  void OpenFade();
  void OpenFadeCount() { FadeCount = fade_.startCount; }
  // Applies a level to the window (the palette also to its strip).
  virtual void ApplyLevel(int level);
  virtual void FadeInEnded() {}
  virtual void FadeOutEnded() { Close(); }
  bool ClosesUnseen() const;

 private:
  FadeValues fade_;
  bool levelApplied_ = false;  // a tick has applied a level since the window opened
};

// The values of the four fading windows.
inline constexpr FadeValues kDonationFade{.period = 10, .openLevel = 300, .step = 10,
                                          .inBound = 50, .inRest = 40,
                                          .startCount = 200, .outLimit = 200};
inline constexpr FadeValues kSplashFade{.period = 50, .openLevel = 300, .step = 10,
                                        .inBound = 0, .inRest = 0,
                                        .startCount = 200, .outLimit = 200};
inline constexpr FadeValues kAboutFade{.period = 10, .openLevel = 50, .step = 10,
                                       .inBound = 50, .inRest = 40,
                                       .startCount = 200, .outLimit = 200};
inline constexpr FadeValues kPrefFade{.period = 10, .openLevel = 300, .step = 10,
                                      .inBound = 0, .inRest = 0,
                                      .startCount = 200, .outLimit = 200};

}  // namespace qb
