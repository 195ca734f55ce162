// The palette's picture: background, close box, prefs icon, the icons with
// the hover highlight and quit badge, and the About label.
#include <algorithm>
#include <utility>

#include "core/MaskedImage.h"
#include "core/Resources.h"
#include "palette/ProcessWin.h"
#include "platform/framework/System.h"

namespace qb {

// Starts at 128 and steps down by 8 until the row fits the width of screen 0 or one more step
// would go below kMinIconSize. CurrIconSize is left at the last size tried, and the width for it
// is returned, which at the floor can exceed the screen. With 10 records, DefaultLeft at 10 and a
// 1280-wide screen: 130*10+20 = 1320 is too wide, so 120 gives 122*10+20 = 1240, which fits.
int32_t ProcessWin::SetWinWidthMethod() {
  const int64_t count = static_cast<int64_t>(ProcessInfoArr.size());
  CurrIconSize = 128;
  int32_t w = 0;
  for (;;) {
    w = static_cast<int32_t>((CurrIconSize + 2) * count + DefaultLeft * 2);
    const bool fits = w <= Screen(0).Width;
    const bool atFloor = CurrIconSize - 8 < kMinIconSize;
    if (!fits && !atFloor) CurrIconSize = CurrIconSize - 8;
    BackgroundTask();
    if (fits || atFloor) break;
  }
  return w;
}

// One list for every ProcessWin, made on first use; IconAtSize moves a matching entry out of it
// instead of drawing again.
std::vector<ProcessWin::SizedIcon>& ProcessWin::HandedOnIcons() {
  static std::vector<SizedIcon> handed;
  return handed;
}

// Caches a scaled icon per record position in sizedIcons_, keyed by CurrIconSize and the
// generation counts of the record's icon and mask and of each one's own mask (0 when it has none).
// The record must have both pictures, and sizedIcons_ must already hold the index; MakeImageMethod
// sees to both.
const ProcessWin::SizedIcon& ProcessWin::IconAtSize(int32_t index) {
  const ProcessInfoClass& rec = *ProcessInfoArr[index];
  SizedIcon& icon = sizedIcons_[index];
  auto gen = [](const Ref<Picture>& p) {
    const Ref<Picture> m = p->Mask(false);
    return std::pair{p->Generation(), m ? m->Generation() : uint64_t{0}};
  };
  const auto [iconGen, iconOwnMaskGen] = gen(rec.Icon);
  const auto [maskGen, maskOwnMaskGen] = gen(rec.IconMask);
  const std::array<uint64_t, 5> key{static_cast<uint64_t>(CurrIconSize), iconGen, iconOwnMaskGen,
                                    maskGen, maskOwnMaskGen};
  // The Icon check keeps an undrawn slot from matching on its key alone.
  if (icon.Icon && icon.Key == key) return icon;
  std::vector<SizedIcon>& handed = HandedOnIcons();
  auto kept = std::find_if(handed.begin(), handed.end(),
                           [&](const SizedIcon& k) { return k.Key == key; });
  if (kept != handed.end()) {
    icon = std::move(*kept);
    // Erased after the move so one kept entry serves only one slot.
    handed.erase(kept);
    return icon;
  }

  // The icon cut by its mask, and the mask cut by itself.
  icon.Icon = NewPicture(CurrIconSize, CurrIconSize, 32);
  icon.IconMask = NewPicture(CurrIconSize, CurrIconSize, 32);
  // The source's top-left 128 by 128 area is scaled to the current size.
  icon.Icon->Graphics().DrawPicture(rec.Icon, 0, 0, CurrIconSize, CurrIconSize, 0, 0, 128, 128);
  icon.IconMask->Graphics().DrawPicture(rec.IconMask, 0, 0, CurrIconSize, CurrIconSize, 0, 0, 128,
                                        128);
  icon.Icon->Mask(true)->Graphics().DrawPicture(icon.IconMask, 0, 0);
  icon.IconMask->Mask(true)->Graphics().DrawPicture(rec.IconMask, 0, 0, CurrIconSize,
                                                    CurrIconSize, 0, 0, 128, 128);
  icon.Key = key;
  return icon;
}

void ProcessWin::MakeImageMethod() {
  const int32_t n = static_cast<int32_t>(ProcessInfoArr.size()) - 1;
  // Called first: it sets CurrIconSize, which cell and the height are taken from.
  const int32_t W = SetWinWidthMethod();
  const int32_t cell = CurrIconSize + 2;
  const int32_t H = cell + 2 * DefaultLeft;

  SetHeight(H);
  SetWidth(W);
  SetLeft(CentredLeft());
  const PaletteRegions regions = Regions();

  sizedIcons_.resize(ProcessInfoArr.size());
  MainPic = NewPicture(W, H, 32);
  MainPicMask = NewPicture(W, H, 32);
  Graphics& g = MainPic->Graphics();
  Graphics& gm = MainPicMask->Graphics();

  // The background; the colour picture draws in its initial black.
  gm.ForeColor = RGB(200, 200, 200);
  g.FillRoundRect(0, 0, MainPic->Width(), MainPic->Height(), 20, 20);
  gm.FillRoundRect(0, 0, MainPic->Width(), MainPic->Height(), 20, 20);

  // The close box, cut by the palette's corner, and the prefs icon; neither is in the mask.
  Ref<Picture> closeIcon = CloseIcon30();
  closeIcon->Mask(true)->Graphics().DrawPicture(CloseIcon30Mask(), 0, 0);
  g.DrawPicture(closeIcon, PaletteRegions::kCloseBoxAt.x, PaletteRegions::kCloseBoxAt.y);
  const PalettePoint prefIcon = regions.PrefIconAt();
  g.DrawPicture(PrefIcon12(), prefIcon.x, prefIcon.y);

  for (int32_t i = 0; i <= n; ++i) {
    const ProcessInfoClass& rec = *ProcessInfoArr[i];
    const auto [x, y] = regions.CellCorner(i);

    // The highlight shows only for the hovered cell, while the pointer is in the palette over the
    // icons, and not during the redraws ProcessActionMethod makes around a removal; the badge is
    // red while the pointer is on it.
    if (EnterValue && !MoveWinPlace && !RefreshValue && CurrIndex == i && CurrIndex != -1) {
      g.PenWidth = 3;
      g.PenHeight = 3;
      g.ForeColor = RGB(50, 50, 50);
      g.FillRoundRect(x, y, cell, cell, 10, 10);
      g.ForeColor = RGB(250, 250, 250);
      g.DrawRoundRect(x, y, cell, cell, 10, 10);
      g.DrawPicture(QuitIconEnterValue ? RedCloseIcon18() : GrayCloseIcon18(), x, y);
      gm.ForeColor = RGB(50, 50, 50);
      gm.FillRoundRect(x, y, cell, cell, 10, 10);
    }

    // A record without an icon leaves its cell empty.
    if (rec.Icon && rec.IconMask) {
      const SizedIcon& icon = IconAtSize(i);
      g.DrawPicture(icon.Icon, x, y + 1);
      gm.DrawPicture(icon.IconMask, x, y + 1);
    }
    BackgroundTask();
  }

  if (AboutTextEnterValue) {
    g.ForeColor = RGB(250, 250, 250);
    gm.ForeColor = RGB(250, 250, 250);
    g.Bold = gm.Bold = true;
  } else {
    g.ForeColor = RGB(230, 230, 230);
    gm.ForeColor = RGB(200, 200, 200);
    g.Bold = gm.Bold = false;
  }
  const PalettePoint about = regions.AboutAt();
  for (Graphics* layer : {&g, &gm}) {
    layer->TextFont = "Apple Braille";
    layer->TextSize = 12;
    layer->DrawString("About Quillbar", about.x, about.y);
  }

  pic = JoinMaskedImage(MainPic, MainPicMask);
  Refresh(true);
}

}  // namespace qb
