/*
 * Builds the quick-actions strip and handles its input. The window is one composed picture of five
 * 25-pixel icon columns plus an address capsule. `MakeImageMethod` rebuilds it whenever the hover
 * state in `EnterMousePlaceValue` changes, and `Event_Paint` shows it. The pointer's x is turned
 * into a column that picks the action, tooltip or contextual menu. `GlobalModule::ShowWithKey`
 * decides two things: whether the keystroke icons are masked out, and whether an action closes the
 * palette. `IPAddressText` must exist before the image is built, and `a` must exist before any
 * action runs.
 */
#include "activation/OptionFunctionWin.h"

#include <iterator>
#include <string>
#include <vector>

#include "core/GlobalModule.h"
#include "core/MaskedImage.h"
#include "core/PrefClass.h"
#include "core/Resources.h"
#include "palette/ProcessWin.h"
#include "palette/ToolTipWin.h"
#include "platform/framework/System.h"
#include "platform/framework/Text.h"
#include "platform/kit/WindowMBS.h"

namespace qb {

namespace {

constexpr int kColumnWidth = 25;
// Column 3 starts at 3 * 25 = 75.
constexpr int ColumnLeft(int column) { return column * kColumnWidth; }

// The icons by column, each at its column's left edge. The last two, Exposé
// and the capture, send keystrokes.
struct StripIcon {
  Ref<Picture> (*picture)();
  Ref<Picture> (*mask)();
};
constexpr StripIcon kIcons[] = {{&DashboardIcon24, &DashboardIcon24Mask},
                                {&SystemPrefIcon24, &SystemPrefIcon24Mask},
                                {&SoftwareUpdateIcon24, &SoftwareUpdateIcon24Mask},
                                {&ExposeIcon24, &ExposeIcon24Mask},
                                {&CameraIcon24, &CameraIcon24Mask}};
constexpr int kIconCount = std::size(kIcons);
// The last two entries of `kIcons`, so 3 icons are shown while the keys are held.
constexpr int kKeystrokeIcons = 2;

const std::vector<std::string> kExposeItems{"All Windows", "Application Window", "See Desktop"};
const std::vector<std::string> kCaptureItems{"Entire Screen", "Entire Screen to Clipboard",
                                             "Select Screen", "Select Screen to Clipboard", "-",
                                             "Activate Grab"};

}  // namespace

// For example, x 60 gives column 2, and x 140 gives column 5, which falls in the address area and
// reaches the `default` branches.
int StripColumn(int x) { return x / kColumnWidth; }

OptionFunctionWin::OptionFunctionWin() : Window("OptionFunctionWin") {}

void OptionFunctionWin::Layout() {
  // The rest of the design is the framework's default.
  Placement = WindowPlacement::Default;
  // The five columns end at 125, and the label at 135 with width 110 ends exactly at 245.
  SetDesignSize(245, 24);
  Frame = WindowFrame::GlobalFloating;
  Title = "Untitled";
}

void OptionFunctionWin::CreateControls() { _CreateControls0(); }

void OptionFunctionWin::_CreateControls0() {
  IPAddressText = AddControl<StaticText>("IPAddressText");
  IPAddressText->Place(135, 4, 110, 16);
  IPAddressText->TextFont = "Geneva";
  IPAddressText->TextSize = 11;
  IPAddressText->TextColor = RGB(255, 255, 255);
  IPAddressText->TextAlign = 1;
  IPAddressText->Multiline = false;
  // Replaced by the local address when `Event_Open` runs `GetMyIPAddressMethod`.
  IPAddressText->SetText("000.000.000.000");
  IPAddressText->MouseEnter = [this] { IPAddressText_MouseEnter(); };
  IPAddressText->MouseExit = [this] { IPAddressText_MouseExit(); };
  // Returning true takes the release, so `IPAddressText_MouseUp` runs.
  IPAddressText->MouseDown = [this](int, int) { return IPAddressText_MouseDown(); };
  IPAddressText->MouseUp = [this](int, int) { IPAddressText_MouseUp(); };
}

void OptionFunctionWin::Event_Open() {
  MakeTransparentMBS(*this);
  // Invisible until the palette's fade-in lowers the shared level.
  SetTransparencyMBS(*this, kPaletteFade.openLevel);
  // Runs after the controls exist, because the capsule is placed from the label's position.
  MakeImageMethod();
  // Created after the image; the Exposé and capture actions compile and run their scripts through
  // it.
  a = New<AppleScriptMBS>();
  EnterMousePlaceValue = "none";
  GetMyIPAddressMethod();
}

void OptionFunctionWin::MakeImageMethod() {
  const int w = Width(), h = Height();
  Ref<Picture> colour = NewPicture(w, h, 32);
  Ref<Picture> mask = NewPicture(w, h, 32);
  // Keys held: the Exposé and capture icons would send keystrokes while the
  // user still holds the activation keys, so they are left out.
  const int shownIcons = GlobalModule::ShowWithKey ? kIconCount - kKeystrokeIcons : kIconCount;
  // The capsule sits one pixel above the label's top.
  const int capsuleX = IPAddressText->Left();
  const int capsuleY = IPAddressText->Top() - 1;

  Graphics& g = colour->Graphics();
  g.ForeColor = RGB(0, 0, 0);
  g.FillRect(0, 0, w, h);
  // All five icons always go into the colour picture; whether one shows depends only on the masks.
  for (int column = 0; column < kIconCount; ++column)
    g.DrawPicture(kIcons[column].picture(), ColumnLeft(column), 0);

  Graphics& own = colour->Mask(true)->Graphics();
  // The hover picks the inverted capsule and its matching mask.
  if (TextEquals(EnterMousePlaceValue, "ipaddress")) {
    g.DrawPicture(GroupRoundInvertImage(), capsuleX, capsuleY);
    own.DrawPicture(GroupRoundInvertImageMask(), capsuleX, capsuleY);
  } else {
    g.DrawPicture(GroupRoundImage(), capsuleX, capsuleY);
    own.DrawPicture(GroupRoundImageMask(), capsuleX, capsuleY);
  }
  // Only the first `shownIcons` masks are drawn, so while the keys are held columns 3 and 4 keep
  // the white fill in `mask`.
  auto drawIconMasks = [shownIcons](Graphics& m) {
    for (int column = 0; column < shownIcons; ++column)
      m.DrawPicture(kIcons[column].mask(), ColumnLeft(column), 0);
  };
  drawIconMasks(own);

  Graphics& mg = mask->Graphics();
  mg.ForeColor = RGB(255, 255, 255);
  mg.FillRect(0, 0, w, h);
  drawIconMasks(mg);
  // The resting capsule's own grey is the capsule's opacity, hovered or not.
  mg.DrawPicture(GroupRoundImage(), capsuleX, capsuleY);

  // `Refresh` repaints through `Event_Paint` with the new picture.
  pic = JoinMaskedImage(colour, mask);
  Refresh(true);
}

void OptionFunctionWin::Event_Paint(Graphics& /*g*/) { PaintMaskedImage(*this, pic); }

void OptionFunctionWin::GetMyIPAddressMethod() { IPAddressText->SetText(TCPSocket::LocalAddress()); }

bool OptionFunctionWin::Event_MouseDown(int /*x*/, int /*y*/) {
  // A contextual click goes on to the contextual menu and takes no release.
  return !IsContextualClick();
}

void OptionFunctionWin::Event_MouseUp(int x, int /*y*/) {
  const int column = StripColumn(x);
  switch (column) {
    case 0:
    case 1:
    case 2:
      // The palette closes only if the application actually launched and the keys are not held.
      if (OpenSystemApplication(column) && !GlobalModule::ShowWithKey)
        Instance<ProcessWin>().CloseMethod();
      break;
    case 3:
      // A remembered text that matches no script runs the same script as "See Desktop".
      ExposeViaAppleScriptMethod(GlobalModule::MyPref->LastExpose);
      if (!GlobalModule::ShowWithKey) Instance<ProcessWin>().CloseMethod();
      break;
    case 4:
      // The capture hides, and closes, the windows itself.
      ScreenCaptureViaAppleScriptMethod(GlobalModule::MyPref->LastScreenCapture);
      break;
    default:
      break;
  }
}

void OptionFunctionWin::Event_MouseMove(int x, int /*y*/) {
  const int column = StripColumn(x);
  std::string text;
  switch (column) {
    case 0: text = "Activate DashBoard"; break;
    case 1: text = "Activate System Preferences"; break;
    case 2: text = "Check SoftwareUpdate"; break;
    case 3:
      text = GlobalModule::MyPref->LastExpose;
      // These defaults mirror the texts whose scripts the fallbacks run.
      if (Trim(text).empty()) text = "See Desktop";
      break;
    case 4:
      text = GlobalModule::MyPref->LastScreenCapture;
      if (Trim(text).empty()) text = "Entire Screen";
      break;
    // Column 5 and above, which covers the gap at 125 to 135 and the address label.
    default: text = "Click for copying your IP Address to Clipboard"; break;
  }
  ToolTipWin& tip = Instance<ToolTipWin>();
  tip.Show();
  tip.AppNameText->SetText(text);
  tip.CheckWinWidthMethod();
  // Centred under the column; the half pixel of an even width is dropped.
  tip.SetLeft(static_cast<int32_t>(Left() + ColumnLeft(column) +
                                   (kColumnWidth - tip.Width()) / 2.0));
  // The tip's top meets the strip's bottom edge.
  tip.SetTop(Top() + Height());
}

// The palette's countdown is held while the pointer is on the strip.
void OptionFunctionWin::Event_MouseEnter() { Instance<ProcessWin>().StopCountdown(); }

void OptionFunctionWin::Event_MouseExit() {
  // While the keys are held, the palette is left for the key release to close.
  if (!GlobalModule::ShowWithKey) Instance<ProcessWin>().RestartCountdown();
  CloseToolTip();
}

bool OptionFunctionWin::Event_ConstructContextualMenu(MenuItem& base, int x, int /*y*/) {
  const int column = StripColumn(x);
  // Only columns 3 and 4 add items; every other column still returns true with an empty menu.
  const std::vector<std::string>* items =
      column == 3 ? &kExposeItems : column == 4 ? &kCaptureItems : nullptr;
  if (items)
    for (const std::string& text : *items) base.Append(New<MenuItem>(text));
  return true;
}

bool OptionFunctionWin::Event_ContextualMenuAction(MenuItem& hit) {
  const std::string choice = hit.Text;
  auto offers = [&choice](const std::vector<std::string>& items) {
    for (const std::string& text : items)
      if (text != "-" && TextEquals(choice, text)) return true;
    return false;
  };
  // The two lists share no text, so the order of these checks changes nothing.
  if (offers(kExposeItems))
    ExposeViaAppleScriptMethod(choice);
  else if (offers(kCaptureItems))
    ScreenCaptureViaAppleScriptMethod(choice);
  return false;
}

void OptionFunctionWin::IPAddressText_MouseEnter() {
  EnterMousePlaceValue = "ipaddress";
  MakeImageMethod();
}

void OptionFunctionWin::IPAddressText_MouseExit() {
  EnterMousePlaceValue = "none";
  MakeImageMethod();
}

bool OptionFunctionWin::IPAddressText_MouseDown() { return true; }

void OptionFunctionWin::IPAddressText_MouseUp() {
  // Copied wherever the release happens.
  Clipboard::SetText(IPAddressText->Text());
  // Like the icon actions, the copy closes the palette only when it was not opened by keys.
  if (!GlobalModule::ShowWithKey) Instance<ProcessWin>().CloseMethod();
}

}  // namespace qb
