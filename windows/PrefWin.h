#pragma once
// The preferences window: the activation combination, one check box per key.
// OK stores the boxes and rewrites the preferences file; Cancel fades out.
#include <cstdint>

#include "core/FadingWin.h"

namespace qb {

class PrefWin : public FadingWin {
 public:
  PrefWin();

  int32_t xx = 0, yy = 0;
  // FadeCount, FadeTimer and FadeOutTimer come from FadingWin.

  GroupBox* ActivateSettingGroupbox = nullptr;
  CheckBox* CommandCheckbox = nullptr;
  CheckBox* OptionCheckbox = nullptr;
  CheckBox* ShiftCheckbox = nullptr;
  CheckBox* ControlCheckbox = nullptr;
  PushButton* OKButton = nullptr;
  PushButton* CancelButton = nullptr;
  StaticText* StaticText1 = nullptr;

  void OKButton_Action();
  void CancelButton_Action();
  void Event_Open() override;
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  void Event_EnableMenuItems() override;
  bool _CloseMenu_Action();
  // The boxes from GlobalModule::MyPref, and back (writing the file and closing).
  void ReadMethod();
  void SaveMethod();

 protected:
  void Layout() override;
  void CreateControls() override;
  void _CreateControls0();
  void AddMenuHandlers() override;
};

}  // namespace qb
