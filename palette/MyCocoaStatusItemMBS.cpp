/*
 * Handles clicks on the status item and creates it. Single and double clicks both call run, which
 * reads ShowValue to choose between closing the palette and hiding the program, or bringing the
 * program forward.
 */
#include "palette/MyCocoaStatusItemMBS.h"

#include "core/GlobalModule.h"
#include "core/Resources.h"
#include "palette/ProcessWin.h"
#include "platform/framework/Picture.h"
#include "platform/framework/System.h"

namespace qb {

void MyCocoaStatusItemMBS::Event_Action() { run(); }

void MyCocoaStatusItemMBS::Event_DoubleAction() { run(); }

void MyCocoaStatusItemMBS::run() {
  if (GlobalModule::ShowValue) {
    Instance<ProcessWin>().CloseMethod();
    GlobalModule::HideMyProcessMethod();
  } else {
    GlobalModule::FrontMostMethod();
  }
}

namespace GlobalModule {

void CreateMenubarMethodNew() {
  e = New<MyCocoaStatusItemMBS>();
  // On failure, e stays assigned but gets no image; only the message is shown.
  if (!e->CreateMenu(-1.0)) {
    MsgBox("No system tray is running, so Quillbar's icon cannot be shown.");
    return;
  }

  // Each picture is filled whole before the icon is drawn, so any area the icon leaves has a set
  // colour: black in the colour picture, light grey in the mask.
  Ref<Picture> colour = NewPicture(28, 21, 32);
  Graphics& cg = colour->Graphics();
  cg.ForeColor = RGB(0, 0, 0);
  cg.FillRect(0, 0, 28, 21);
  cg.DrawPicture(MenuBarIcon(), 0, 0);

  Ref<Picture> mask = NewPicture(28, 21, 32);
  Graphics& mg = mask->Graphics();
  mg.ForeColor = RGB(242, 242, 242);
  mg.FillRect(0, 0, 28, 21);
  mg.DrawPicture(MenuBarIconMask(), 0, 0);

  e->SetImage(New<NSImageMBS>(colour, mask));
  e->SetAlternateImage(New<NSImageMBS>(colour, mask));
  e->SetHighlightMode(true);
}

}  // namespace GlobalModule
}  // namespace qb
