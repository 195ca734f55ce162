/*
 * Builds the Preferences window: a heading, four modifier check boxes inside a group box, and OK
 * and Cancel. It moves values between those boxes and the shared PrefClass from
 * GlobalModule::Pref(). Opening starts the fade and calls ReadMethod to load the stored key flags
 * into the boxes. OK runs SaveMethod, which copies the boxes back, calls SavePrefMethod and closes
 * the window. Cancel only starts the fade-out and leaves the stored values untouched. The Close
 * menu item closes the window directly, and dragging moves it by the offset from the recorded
 * press point.
 */
#include "windows/PrefWin.h"

#include "core/ControlDesign.h"
#include "core/GlobalModule.h"
#include "core/MenuBar1.h"
#include "core/PrefClass.h"

namespace qb {

namespace {

constexpr Color kBlack{0x00, 0x00, 0x00};

}  // namespace

PrefWin::PrefWin() : FadingWin("PrefWin", kPrefFade) {}

void PrefWin::Layout() {
  // The rest of the design is the framework's default.
  Placement = WindowPlacement::MainScreen;
  SetDesignSize(381, 214);
  Frame = WindowFrame::GlobalFloating;
  Title = "Preferences";
}

void PrefWin::CreateControls() { _CreateControls0(); }

void PrefWin::_CreateControls0() {
  ActivateSettingGroupbox = Styled(AddControl<GroupBox>("ActivateSettingGroupbox"), 38, 71, 304, 85, 12);
  ActivateSettingGroupbox->SetCaption("Activation Key Setting");

  // slot holds the address of a member pointer, so the loop can store each new box in its own
  // field.
  struct Box {
    CheckBox** slot;
    const char* name;
    const char* caption;
    int left, top;
  };
  for (const Box& b : {Box{&CommandCheckbox, "CommandCheckbox", "Command Key", 50, 94},
                       Box{&OptionCheckbox, "OptionCheckbox", "Option Key", 191, 94},
                       Box{&ShiftCheckbox, "ShiftCheckbox", "Shift Key", 50, 126},
                       Box{&ControlCheckbox, "ControlCheckbox", "Control Key", 191, 126}}) {
    // Every box is 120 by 20, in columns at left 50 and 191 and rows at top 94 and 126. All four
    // fit inside the group box, which spans 38 to 342 across and 71 to 156 down; for example,
    // 191+120=311.
    CheckBox* c = Styled(AddControl<CheckBox>(b.name), b.left, b.top, 120, 20, 0);
    c->SetCaption(b.caption);
    // Boxes start unchecked here, and ReadMethod replaces these values when the window opens.
    c->SetValue(false);
    *b.slot = c;
  }

  OKButton = Styled(AddControl<PushButton>("OKButton"), 194, 174, 80, 20, 12);
  OKButton->SetCaption("OK");
  OKButton->Default = true;
  OKButton->Cancel = false;
  OKButton->Action = [this] { OKButton_Action(); };

  CancelButton = Styled(AddControl<PushButton>("CancelButton"), 107, 174, 80, 20, 12);
  CancelButton->SetCaption("Cancel");
  CancelButton->Default = false;
  CancelButton->Cancel = true;
  CancelButton->Action = [this] { CancelButton_Action(); };

  StaticText1 = Styled(AddControl<StaticText>("StaticText1"), 38, 26, 304, 20, 18);
  StaticText1->Bold = true;
  StaticText1->TextColor = kBlack;
  StaticText1->TextAlign = 1;
  StaticText1->Multiline = false;
  StaticText1->SetText("Quillbar Preferences");

  AddFadeTimers();
}

void PrefWin::AddMenuHandlers() {
  // The handler passes on _CloseMenu_Action's true, which marks the menu command as handled.
  _AddMenuHandler("CloseMenu", [this] { return _CloseMenu_Action(); });
}

void PrefWin::Event_Open() {
  OpenFade();
  OpenFadeCount();
  // ReadMethod dereferences the four box pointers, so it must run after CreateControls has filled
  // them.
  ReadMethod();
}

// The record is absent only at the first start, before the donation window
// has closed.
void PrefWin::ReadMethod() {
  // Each box is tied to its field by name, so the Control/Shift order here does not need to match
  // the creation order.
  PrefClass& p = GlobalModule::Pref();
  CommandCheckbox->SetValue(p.CommandKeyValue);
  OptionCheckbox->SetValue(p.OptionKeyValue);
  ControlCheckbox->SetValue(p.ControlKeyValue);
  ShiftCheckbox->SetValue(p.ShiftKeyValue);
}

void PrefWin::SaveMethod() {
  PrefClass& p = GlobalModule::Pref();
  p.CommandKeyValue = CommandCheckbox->Value();
  p.OptionKeyValue = OptionCheckbox->Value();
  p.ControlKeyValue = ControlCheckbox->Value();
  p.ShiftKeyValue = ShiftCheckbox->Value();
  // The file is written only after all four fields are set. The window then closes at once, with
  // no fade-out, unlike Cancel.
  p.SavePrefMethod();
  Close();
}

void PrefWin::OKButton_Action() { SaveMethod(); }

// The fade-out starts from where the fade-in is; nothing is stored.
void PrefWin::CancelButton_Action() { StartFadeOut(); }

bool PrefWin::Event_MouseDown(int x, int y) {
  xx = x;
  yy = y;
  return true;
}

void PrefWin::Event_MouseDrag(int x, int y) {
  SetLeft(Left() + (x - xx));
  SetTop(Top() + (y - yy));
}

void PrefWin::Event_EnableMenuItems() { CloseMenu()->Enabled = true; }

// Closes immediately without fading and returns true to report the command as handled.
bool PrefWin::_CloseMenu_Action() {
  Close();
  return true;
}

}  // namespace qb
