#pragma once
// The About window: icon, name and version, date, the maker's web page, a way
// to the donation window, and Close. It rests slightly translucent.
#include <cstdint>

#include "core/FadingWin.h"

namespace qb {

class AboutWin : public FadingWin {
 public:
  AboutWin();

  int32_t xx = 0, yy = 0;
  // FadeCount, FadeTimer and FadeOutTimer come from FadingWin.

  PushButton* PushButton1 = nullptr;
  Canvas* Canvas1 = nullptr;
  StaticText* StaticText1 = nullptr;
  StaticText* StaticText2 = nullptr;
  BevelButton* BevelButton1 = nullptr;
  StaticText* StaticText3 = nullptr;

  void PushButton1_Action();
  bool StaticText2_MouseDown();
  void StaticText2_MouseUp();
  void BevelButton1_Action();
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  void Event_Open() override;

 protected:
  void Layout() override;
  void CreateControls() override;
  void _CreateControls0();
};

}  // namespace qb
