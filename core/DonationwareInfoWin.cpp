/*
 * Builds and runs the donation window, a floating, draggable window that fades in and out and
 * holds texts, two clickable addresses and a close button. _CreateControls0 makes the controls and
 * the fade timers. Event_Open then sets the opening transparency, and the close button or the
 * store link start the fade-out. Closing always shows the splash window. When no preferences file
 * exists yet, closing also reads the preferences and saves them. That matters because
 * App::Event_Open shows this window instead of the splash only while that file is missing.
 */
#include "core/DonationwareInfoWin.h"

#include "core/ControlDesign.h"
#include "core/GlobalModule.h"
#include "core/PrefClass.h"
#include "core/Resources.h"
#include "core/StartWin.h"
#include "platform/framework/System.h"

namespace qb {

namespace {

constexpr Color kLinkColour{0x0B, 0x2E, 0xC1};

}  // namespace

DonationwareInfoWin::DonationwareInfoWin() : FadingWin("DonationwareInfoWin", kDonationFade) {}

void DonationwareInfoWin::Layout() {
  // The rest of the design is the framework's default.
  SetDesignSize(488, 363);
  Title = "Donation";
  Frame = WindowFrame::GlobalFloating;
  Placement = WindowPlacement::MainScreen;
}

void DonationwareInfoWin::CreateControls() { _CreateControls0(); }

void DonationwareInfoWin::_CreateControls0() {
  // Multiline texts below break their lines with this carriage return.
  const std::string cr = "\r";

  CancelButton = Styled(AddControl<PushButton>("CancelButton"), 218, 323, 80, 20);
  CancelButton->SetCaption("Close");
  CancelButton->Action = [this] { CancelButton_Action(); };

  // StartFadeOut uses FadeOutTimer without a check, so the timers must exist before the close
  // button or the store link can be clicked.
  AddFadeTimers();

  StaticText1 = Styled(AddControl<StaticText>("StaticText1"), 59, 136, 398, 15);
  StaticText1->SetText("직접 기부를 원하시면 아래의 계좌에 기부금을 입금해 주시면 됩니다.");

  Canvas1 = AddControl<Canvas>("Canvas1");
  Canvas1->Place(20, 33, 64, 64);
  Canvas1->Backdrop = MainIcon64();

  StaticText2 = Styled(AddControl<StaticText>("StaticText2"), 121, 59, 349, 65);
  StaticText2->Multiline = true;
  StaticText2->SetText(std::string("이 프로그램과 ") + Maker::kWebHost +
                       "에서 만드는 다른 소프트웨어의 개발을 응원해 주실 분은 기부해 주세요. "
                       "기본 금액은 1,000원이며, 1,000원이든 10,000원이든 얼마든지 환영합니다. "
                       "기부 하나하나가 Vandrel에게는 큰 감사이자 영광입니다.");

  StaticText3 = Styled(AddControl<StaticText>("StaticText3"), 121, 12, 347, 53);
  StaticText3->Multiline = true;

  GroupBox1 = Styled(AddControl<GroupBox>("GroupBox1"), 20, 163, 249, 138);
  GroupBox1->SetCaption("한국유저 기부 방법");

  KoreanText = Styled(AddControl<StaticText>("KoreanText"), 31, 188, 227, 82);
  KoreanText->Multiline = true;
  KoreanText->SetText("무통장 입금" + cr + "예시은행 000-000000-00-000 (예시)" + cr +
                      "예금주 : 홍길동 (예시)" + cr + cr + "입금 후에 이메일로 연락주시기 바랍니다.");

  StaticText4 = Styled(AddControl<StaticText>("StaticText4"), 31, 274, 207, 20);
  StaticText4->TextColor = kLinkColour;
  StaticText4->SetText(std::string("email : ") + Maker::kEmail);
  StaticText4->MouseDown = [this](int, int) { return StaticText4_MouseDown(); };

  GroupBox2 = Styled(AddControl<GroupBox>("GroupBox2"), 270, 163, 211, 138);
  GroupBox2->SetCaption("Donation for Foreigner");

  KagiText = Styled(AddControl<StaticText>("KagiText"), 290, 188, 167, 57);
  KagiText->Multiline = true;
  KagiText->SetText("Use KAGI Homepage" + cr + cr + "USD : 3$");

  StaticText5 = Styled(AddControl<StaticText>("StaticText5"), 290, 274, 173, 20);
  StaticText5->TextColor = kLinkColour;
  StaticText5->SetText(std::string(Maker::kStoreHome) + " (Click Here)");
  StaticText5->MouseDown = [this](int, int) { return StaticText5_MouseDown(); };
}

void DonationwareInfoWin::Event_Open() {
  // Makes the window transparent at the fade's opening level before the fade timer first ticks.
  OpenFade();
  OpenFadeCount();
}

void DonationwareInfoWin::CancelButton_Action() { StartFadeOut(); }

bool DonationwareInfoWin::StaticText4_MouseDown() {
  ShowURL(std::string("mailto:") + Maker::kEmail);
  return false;
}

bool DonationwareInfoWin::StaticText5_MouseDown() {
  ShowURL(std::string(Maker::kStorePage) + "?storeID=" + Maker::kStoreID + "&&");
  // Unlike the mail link, the store link also closes the window.
  StartFadeOut();
  return false;
}

bool DonationwareInfoWin::Event_MouseDown(int x, int y) {
  // Keeps the press point in window coordinates; Event_MouseDrag moves the window by the pointer's
  // offset from it.
  xx = x;
  yy = y;
  return true;
}

void DonationwareInfoWin::Event_MouseDrag(int x, int y) {
  // Pressed at (10, 10) and dragged to (15, 12), the window moves 5 right and 2 down. The press
  // point stays under the pointer, so xx and yy need no update.
  SetLeft(Left() + x - xx);
  SetTop(Top() + y - yy);
}

void DonationwareInfoWin::Event_Close() {
  Instance<StartWin>().Show();
  // The splash is shown before the save, on every close.
  if (!PrefFile()->Exists()) GlobalModule::ReadPref().SavePrefMethod();
}

}  // namespace qb
