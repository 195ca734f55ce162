#pragma once
// The donation window: shown at the first start and from the About window;
// its close shows the splash and, at the first start, writes the preferences.
#include "core/FadingWin.h"

namespace qb {

// The maker's addresses. These are placeholders under reserved example
// domains until the maker's own are filled in.
namespace Maker {
inline constexpr const char* kEmail = "donate@example.org";
inline constexpr const char* kWebHost = "www.example.org";
inline constexpr const char* kWebPage = "http://www.example.org/";
inline constexpr const char* kStoreHome = "http://example.net";
inline constexpr const char* kStorePage = "https://store.example.net/cgi-bin/store.cgi";
inline constexpr const char* kStoreID = "EXAMPLE-0000";
}  // namespace Maker

class DonationwareInfoWin : public FadingWin {
 public:
  DonationwareInfoWin();
  int32_t xx = 0, yy = 0;

  PushButton* CancelButton = nullptr;
  StaticText* StaticText1 = nullptr;
  Canvas* Canvas1 = nullptr;
  StaticText* StaticText2 = nullptr;
  StaticText* StaticText3 = nullptr;
  GroupBox* GroupBox1 = nullptr;
  StaticText* KoreanText = nullptr;
  StaticText* StaticText4 = nullptr;
  GroupBox* GroupBox2 = nullptr;
  StaticText* KagiText = nullptr;
  StaticText* StaticText5 = nullptr;

  void CancelButton_Action();
  bool StaticText4_MouseDown();
  bool StaticText5_MouseDown();
  void Event_Open() override;
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  void Event_Close() override;

 protected:
  void Layout() override;
  void CreateControls() override;
  void _CreateControls0();
};

}  // namespace qb
