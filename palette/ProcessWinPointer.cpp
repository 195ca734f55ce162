// The palette's pointer: regions and hover with the name tip, the idle
// countdown, vertical moves with the saved position, the contextual menu.
// Clicks themselves are decided by the click listener (myCarbonEvent).
#include "core/App.h"
#include "core/GlobalModule.h"
#include "core/PrefClass.h"
#include "palette/ProcessWin.h"
#include "palette/ToolTipWin.h"
#include "platform/framework/System.h"
#include "platform/framework/Text.h"

namespace qb {

// Menu texts in order, with "-" for separators; each is compared by text in
// Event_ContextualMenuAction and ProcessActionMethod, so a rename must be made in both.
const std::vector<std::string>& ProcessWin::ContextualItems() {
  static const std::vector<std::string> items{"Reveal in Finder", "-",           "Hide Application",
                                              "Hide Others",      "-",           "Kill Process",
                                              "Quit Application"};
  return items;
}

// Runs on every move: resets the hover flags, then over a valid icon shows the name tip centred on
// that cell with its bottom on the palette's bottom, and redraws the picture either way. With a
// 122-wide cell and a 60-wide tip, the tip starts 31 past the cell's start.
void ProcessWin::Event_MouseMove(int x, int y) {
  const PaletteRegions regions = Regions();
  const int32_t cell = regions.Cell();
  CloseboxEnterValue = PaletteRegions::kCloseBox.Contains(x, y);
  PrefIconEnterValue = regions.PrefIcon().Contains(x, y);
  AboutTextEnterValue = regions.About().Contains(x, y);

  const int32_t index = regions.CellUnder(x);
  if (regions.IconRow().Contains(x, y) && ValidIndex(index)) {
    CurrIndex = index;
    ToolTipWin& tip = Instance<ToolTipWin>();
    tip.AppNameText->SetText(ProcessInfoArr[CurrIndex]->AppName);
    tip.CheckWinWidthMethod();
    tip.SetLeft(static_cast<int32_t>(Left() + regions.CellStart(CurrIndex) +
                                     (cell - tip.Width()) / 2.0));
    tip.SetTop(Top() + Height() - tip.Height());
    tip.Show();
    MoveWinPlace = false;
    QuitIconEnterValue = regions.QuitBadge(CurrIndex).Contains(x, y);
    MakeImageMethod();
  } else {
    // The badge flag keeps its value: it means nothing off the icons.
    CurrIndex = -1;
    CloseToolTip();
    // Off the icons a press moves the palette instead of clicking (see Event_MouseDown).
    MoveWinPlace = true;
    MakeImageMethod();
  }
}

void ProcessWin::Event_MouseEnter() {
  App().SetMouseCursor(System::Cursors::FingerPointer);
  EnterValue = true;
  StopCountdown();
}

void ProcessWin::Event_MouseExit() {
  App().SetMouseCursor(System::Cursors::StandardPointer);
  EnterValue = false;
  CloseToolTip();
  // The countdown restarts only when the palette was not shown by its key.
  if (!GlobalModule::ShowWithKey) RestartCountdown();
  CurrIndex = -1;
  MakeImageMethod();
}

// Returning true claims the press as a move and keeps its y in yy for Event_MouseDrag; a
// contextual click is left to the menu events.
bool ProcessWin::Event_MouseDown(int /*x*/, int y) {
  if (IsContextualClick()) return false;
  if (Keyboard::CommandKey() || MoveWinPlace) {
    yy = y;
    MouseClickValue = "move";
    StopCountdown();
    return true;
  }
  MouseClickValue = "normal";
  return false;
}

void ProcessWin::Event_MouseUp(int /*x*/, int /*y*/) {}

void ProcessWin::Event_MouseDrag(int /*x*/, int y) {
  if (!TextEquals(MouseClickValue, "move")) return;
  // Only vertical: the palette's top follows the pointer's change since the press.
  SetTop(Top() + (y - yy));
  PlaceOptionWin();
}

// Saves the position only when the move came from a press marked "move", not from other placing
// such as MakeImageMethod's centring.
void ProcessWin::Event_Moved() {
  if (!TextEquals(MouseClickValue, "move")) return;
  GlobalModule::MyPref->WinLeft = Left();
  GlobalModule::MyPref->WinTop = Top();
  GlobalModule::MyPref->SavePrefMethod();
  // One tick only: it lowers the count and starts nothing.
  AutoFadeOutCount = kAutoFadeOutTicks;
  AutoFadeOutTimer->SetMode(TimerMode::Single);
}

bool ProcessWin::Event_ConstructContextualMenu(MenuItem& base, int /*x*/, int /*y*/) {
  if (CurrIndex == -1) return false;
  for (const std::string& text : ContextualItems()) base.Append(New<MenuItem>(text));
  return true;
}

bool ProcessWin::Event_ContextualMenuAction(MenuItem& hitItem) {
  // CurrIndex may still point past a record that a quit removed.
  if (!ValidIndex(CurrIndex)) return false;
  const Ref<ProcessInfoClass> rec = ProcessInfoArr[CurrIndex];
  const std::string& text = hitItem.Text;
  if (TextEquals(text, "Quit Application")) {
    // Quit is the one action whose ProcessActionMethod branch does not close the palette, so it is
    // closed here.
    ProcessActionMethod(rec->ProcessID, text);
    CloseMethod();
  } else if (TextEquals(text, "Kill Process") || TextEquals(text, "Hide Application")) {
    ProcessActionMethod(rec->ProcessID, text);
  } else if (TextEquals(text, "Hide Others")) {
    // The chosen application is brought forward first, so it stays in front once every other
    // process is hidden.
    ShowAppMethod(CurrIndex);
    HideOthersActionMethod(rec->ProcessID);
  } else if (TextEquals(text, "Reveal in Finder")) {
    if (!StillRuns(*rec)) return false;
    AppleScriptRevealInFinderMethod(rec->AppFile);
    CloseMethod();
  }
  return false;
}

}  // namespace qb
