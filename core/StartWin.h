#pragma once
// The splash: the program's icon for about two seconds; its close ends start-up.
#include "core/FadingWin.h"
#include "platform/kit/QuartzMBS.h"

namespace qb {

class StartWin : public FadingWin {
 public:
  StartWin();
  Ref<CGImageMBS> pic;

  void Event_Open() override;
  void Event_Paint(Graphics& g) override;
  void Event_Close() override;
  void MakeImageMethod();

 protected:
  void Layout() override;
  void CreateControls() override;
  void FadeInEnded() override;
};

}  // namespace qb
