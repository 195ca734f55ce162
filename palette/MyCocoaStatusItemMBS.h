#pragma once
// The program's item in the status area: a click toggles the palette.
#include "platform/kit/EventsMBS.h"

namespace qb {

class MyCocoaStatusItemMBS : public NSStatusItemMBS {
 public:
  void Event_Action() override;
  void Event_DoubleAction() override;
  // A palette is open: fade it out and hide the program. None is: bring the
  // program to the front, whose activation then shows the palette.
  void run();
};

}  // namespace qb
