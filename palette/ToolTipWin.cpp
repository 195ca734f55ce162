/*
 * Shows one application name as a half-transparent dark rounded box in a small floating window.
 * Layout and _CreateControls0 set up the window and its single label, and Event_Open makes the
 * window transparent. The palette fits the width with CheckWinWidthMethod before placing the tip.
 * Event_Paint draws the background into the window's CG context rather than through the
 * framework's Graphics.
 */
#include "palette/ToolTipWin.h"

#include "platform/framework/Picture.h"
#include "platform/kit/QuartzMBS.h"
#include "platform/kit/WindowMBS.h"

namespace qb {

ToolTipWin::ToolTipWin() : Window("ToolTipWin") {}

void ToolTipWin::Layout() {
  // The rest of the design is the framework's default.
  Placement = WindowPlacement::Default;
  SetDesignSize(100, 15);
  Frame = WindowFrame::GlobalFloating;
  Title = "Untitled";
  DesignVisible = false;
}

void ToolTipWin::CreateControls() { _CreateControls0(); }

void ToolTipWin::_CreateControls0() {
  AppNameText = AddControl<StaticText>("AppNameText");
  AppNameText->Place(2, 1, 96, 12);
  AppNameText->TextFont = "Geneva";
  AppNameText->TextSize = 10;
  AppNameText->TextColor = Color{0xF1, 0xF1, 0xF1};
  AppNameText->TextAlign = 1;
  AppNameText->LockLeft = AppNameText->LockTop = AppNameText->LockRight =
      AppNameText->LockBottom = true;
}

void ToolTipWin::Event_Open() {
  MakeTransparentMBS(*this);
  SetTransparencyMBS(*this, 50);
}

void ToolTipWin::CheckWinWidthMethod() {
  Ref<Picture> p = NewPicture(Width(), Height(), 32);
  SetWidth(p->Graphics().StringWidth(AppNameText->Text()) + 6);
}

// The Graphics passed in is not used: the window's CG context is cleared, washed with black at
// half alpha, and the rounded colour-and-mask image is drawn over it, then flushed.
void ToolTipWin::Event_Paint(Graphics& /*g*/) {
  Ref<Picture> colour = NewPicture(Width(), Height(), 32);
  Ref<Picture> mask = NewPicture(Width(), Height(), 32);
  colour->Graphics().FillRoundRect(0, 0, Width(), Height(), 5, 5);
  mask->Graphics().FillRoundRect(0, 0, Width(), Height(), 5, 5);
  Ref<CGImageMBS> image = CGCreateImageMBS(colour, mask);
  Ref<CGContextMBS> ctx = WindowCGContextMBS(*this);
  ctx->ClearRect(CGMakeRectMBS(0, 0, Width(), Height()));
  ctx->SetRGBFillColor(0, 0, 0, 0.5);
  ctx->FillRect(CGMakeRectMBS(0, 0, Width(), Height()));
  ctx->DrawPicture(image, CGMakeRectMBS(0, 0, Width(), Height()));
  ctx->Flush();
}

void CloseToolTip() {
  if (ToolTipWin* tip = Existing<ToolTipWin>()) tip->Close();
}

}  // namespace qb
