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

const std::vector<std::string>& ProcessWin::ContextualItems() {
  static const std::vector<std::string> items{"Reveal in Finder", "-",           "Hide Application",
                                              "Hide Others",      "-",           "Kill Process",
                                              "Quit Application"};
  return items;
}

void ProcessWin::Event_MouseMove(int x, int y) {
  const int32_t w = Width(), h = Height();
  const int32_t cell = CurrIconSize + 2;
  CloseboxEnterValue = x >= 0 && x <= 19 && y >= 0 && y <= 19;
  PrefIconEnterValue = x >= w - 15 && x <= w && y >= 0 && y <= 14;
  AboutTextEnterValue = x >= 11 && x <= 139 && y > h - 17 && y < h;

  const bool inStrip = x > DefaultLeft && x < w - DefaultLeft && y > DefaultTop && y < h - DefaultTop;
  const int32_t index = cell > 0 ? (x - DefaultLeft) / cell : 0;
  if (inStrip && ValidIndex(index)) {
    CurrIndex = index;
    ToolTipWin& tip = Instance<ToolTipWin>();
    tip.AppNameText->SetText(ProcessInfoArr[CurrIndex]->AppName);
    tip.CheckWinWidthMethod();
    tip.SetLeft(static_cast<int32_t>(Left() + DefaultLeft + CurrIndex * cell +
                                     (cell - tip.Width()) / 2.0));
    tip.SetTop(Top() + Height() - tip.Height());
    tip.Show();
    MoveWinPlace = false;
    const int32_t c = CurrIndex * cell;
    QuitIconEnterValue = x > DefaultLeft + c && x < DefaultLeft + c + 15 && y > DefaultTop &&
                         y < DefaultTop + 15;
    MakeImageMethod();
  } else {
    // The badge flag keeps its value: it means nothing off the icons.
    CurrIndex = -1;
    CloseToolTip();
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
  if (!GlobalModule::ShowWithKey) RestartCountdown();
  CurrIndex = -1;
  MakeImageMethod();
}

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
  SetTop(Top() + (y - yy));
  PlaceOptionWin();
}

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
    ProcessActionMethod(rec->ProcessID, text);
    CloseMethod();
  } else if (TextEquals(text, "Kill Process") || TextEquals(text, "Hide Application")) {
    ProcessActionMethod(rec->ProcessID, text);
  } else if (TextEquals(text, "Hide Others")) {
    ShowAppMethod(CurrIndex);
    HideOthersActionMethod(rec->ProcessID);
  } else if (TextEquals(text, "Reveal in Finder")) {
    AppleScriptRevealInFinderMethod(rec->AppFile);
    CloseMethod();
  }
  return false;
}

}  // namespace qb
