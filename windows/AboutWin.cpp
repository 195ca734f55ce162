/*
 * Builds and runs the About window. Layout sets its size, placement, frame and title.
 * CreateControls adds a Close button, an icon canvas, name and date texts, a clickable web-page
 * line and a donation button, and connects each one to its handler. Opening the window starts the
 * FadingWin fade. Close and the donation button both start fading the window out, and the donation
 * button also shows the DonationwareInfoWin window. A press on the window body records the grab
 * point, so dragging moves the window by the pointer's offset from it.
 */
#include "windows/AboutWin.h"

#include "core/ControlDesign.h"
#include "core/DonationwareInfoWin.h"
#include "core/Resources.h"
#include "platform/framework/System.h"
#include "platform/framework/Text.h"

namespace qb {

namespace {

constexpr Color kBlack{0x00, 0x00, 0x00};
constexpr Color kLinkColour{0x03, 0x00, 0x4F};

}  // namespace

AboutWin::AboutWin() : FadingWin("AboutWin", kAboutFade) {}

void AboutWin::Layout() {
  // The rest of the design is the framework's default.
  Placement = WindowPlacement::MainScreen;
  SetDesignSize(414, 292);
  Frame = WindowFrame::GlobalFloating;
  Title = "About Win";
}

void AboutWin::CreateControls() { _CreateControls0(); }

void AboutWin::_CreateControls0() {
  PushButton1 = Styled(AddControl<PushButton>("PushButton1"), 167, 252, 80, 20);
  PushButton1->SetCaption("Close");
  PushButton1->Default = false;
  PushButton1->Cancel = false;
  PushButton1->LockBottom = true;
  PushButton1->Action = [this] { PushButton1_Action(); };

  Canvas1 = AddControl<Canvas>("Canvas1");
  Canvas1->Backdrop = MainIcon();
  Canvas1->Place(143, 0, 128, 128);

  StaticText1 = Styled(AddControl<StaticText>("StaticText1"), 119, 133, 176, 44);
  StaticText1->TextColor = kBlack;
  StaticText1->TextAlign = 1;
  StaticText1->Multiline = true;
  // Chr(13) is a carriage return, so with Multiline set the name and the maker appear on two
  // lines.
  StaticText1->SetText(std::string("Quillbar 1.01") + Chr(13) + "made by Vandrel");

  StaticText2 = Styled(AddControl<StaticText>("StaticText2"), 119, 230, 176, 18);
  StaticText2->Bold = true;
  StaticText2->TextColor = kLinkColour;
  StaticText2->TextAlign = 1;
  StaticText2->Multiline = true;
  StaticText2->SetText(Maker::kWebPage);
  // The press handler always returns true, claiming the press. The URL opens only on release, in
  // MouseUp.
  StaticText2->MouseDown = [this](int, int) { return StaticText2_MouseDown(); };
  StaticText2->MouseUp = [this](int, int) { StaticText2_MouseUp(); };

  AddFadeTimers();

  BevelButton1 = Styled(AddControl<BevelButton>("BevelButton1"), 143, 207, 128, 22);
  BevelButton1->SetCaption("Make a Donation");
  BevelButton1->Action = [this] { BevelButton1_Action(); };

  StaticText3 = Styled(AddControl<StaticText>("StaticText3"), 143, 184, 128, 20);
  StaticText3->TextColor = kBlack;
  StaticText3->TextAlign = 1;
  StaticText3->Multiline = false;
  StaticText3->SetText("from 2010.1.22");
}

void AboutWin::Event_Open() {
  OpenFade();
  OpenFadeCount();
}

void AboutWin::PushButton1_Action() {
  // From rest the window turns fully opaque first, then fades away.
  FadeOutFromOpaque();
}

// The fade-out starts before the donation window is shown, so the two overlap on screen.
void AboutWin::BevelButton1_Action() {
  StartFadeOut();
  Instance<DonationwareInfoWin>().Show();
}

bool AboutWin::StaticText2_MouseDown() { return true; }

void AboutWin::StaticText2_MouseUp() { ShowURL(Maker::kWebPage); }

// The press point is in window coordinates, and it stays the anchor for every later drag event.
bool AboutWin::Event_MouseDown(int x, int y) {
  xx = x;
  yy = y;
  return true;
}

// Grab at (10,5) and drag to (14,3): the window moves 4 right and 2 up. After that move the
// pointer sits at (10,5) again relative to the window, so the anchor still holds.
void AboutWin::Event_MouseDrag(int x, int y) {
  SetLeft(Left() + (x - xx));
  SetTop(Top() + (y - yy));
}

}  // namespace qb
