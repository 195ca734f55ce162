#pragma once
// The palette of running applications: its list, picture, fade cycle, pointer
// handling and the actions on an application.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FadingWin.h"
#include "palette/PaletteRegions.h"
#include "palette/ProcessInfoClass.h"
#include "platform/kit/QuartzMBS.h"

namespace qb {

class myCarbonEvent;

// The palette and its strip fade together: in from 150 to 0 by 15, resting
// count 150, out from 0 past 150; the palette opens at 300.
inline constexpr FadeValues kPaletteFade{.period = 10, .openLevel = 300, .step = 15,
                                         .inBound = 0, .inRest = 150,
                                         .startCount = 150, .outLimit = 150};

class ProcessWin : public FadingWin {
 public:
  ProcessWin();
  ~ProcessWin() override;

  // The smallest icon edge the fitting goes down to: below it a long list
  // makes a palette wider than the screen rather than an unusable one.
  static constexpr int32_t kMinIconSize = 16;
  // The idle countdown starts from here and ticks once a second; the tick
  // that takes it below 0 fades the palette out.
  static constexpr int32_t kAutoFadeOutTicks = 5;
  static constexpr int kAutoFadeOutPeriod = 1000;

  std::vector<Ref<ProcessInfoClass>> ProcessInfoArr;
  Ref<CGImageMBS> pic;
  int32_t yy = 0;
  Ref<Picture> MainPic;
  Ref<Picture> MainPicMask;
  bool EnterValue = false;
  int32_t CurrIndex = 0;
  // FadeCount, FadeTimer and FadeOutTimer come from FadingWin.
  std::string MouseClickValue;
  int32_t AutoFadeOutCount = 0;
  std::shared_ptr<myCarbonEvent> WinEvent;
  int32_t CurrIconSize = 0;
  int32_t DefaultLeft = 0;
  int32_t DefaultTop = 0;
  bool MoveWinPlace = false;
  bool CloseboxEnterValue = false;
  bool QuitIconEnterValue = false;
  bool RefreshValue = false;
  bool PrefIconEnterValue = false;
  bool AboutTextEnterValue = false;
  Timer* AutoFadeOutTimer = nullptr;

  void AutoFadeOutTimer_Action(Timer& t);

  void Event_Open() override;
  void Event_Paint(Graphics& g) override;
  void Event_Close() override;

  // Pointer: hover, move mode, dragging, the contextual menu.
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseUp(int x, int y) override;
  void Event_MouseEnter() override;
  void Event_MouseExit() override;
  void Event_MouseMove(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  void Event_Moved() override;
  bool Event_ConstructContextualMenu(MenuItem& base, int x, int y) override;
  bool Event_ContextualMenuAction(MenuItem& hitItem) override;

  // The list (running-application list).
  void LoadCurrProcessMethod();
  bool CheckRemoveHelperMethod(const std::string& path);
  Ref<Picture> GetIconMethod(Ref<FolderItem> file, const std::string& kind);

  // The picture.
  void MakeImageMethod();
  int32_t SetWinWidthMethod();

  // Actions on an application.
  void ShowAppMethod(int32_t index);
  void ProcessActionMethod(int32_t pid, const std::string& action);
  void HideOthersActionMethod(int32_t pid);
  void AppleScriptRevealInFinderMethod(Ref<FolderItem> file);
  // The Finder script that reveals `file` (quoted names escaped as AppleScript strings).
  static std::string RevealScript(const Ref<FolderItem>& file);

  // Starts the fade-out from opaque.
  void CloseMethod();
  // The idle countdown, back at its start: stopped (the pointer is on the
  // palette or its strip), or running again (the pointer has left them).
  void StopCountdown();
  void RestartCountdown();
  // Shows the strip and places it above or below the palette.
  void ShowOptionWinMethod();

  // The contextual menu's items, in order; "-" is a separator.
  static const std::vector<std::string>& ContextualItems();

 protected:
  void Layout() override;
  void CreateControls() override;
  void ApplyLevel(int level) override;
  void FadeInEnded() override;
  void FadeOutEnded() override;

 private:
  PaletteRegions Regions() const {
    return {Width(), Height(), DefaultLeft, DefaultTop, CurrIconSize + 2};
  }
  // The strip centred on the palette, above it or below it when there is no room above.
  void PlaceOptionWin();
  // The saved top, kept within the main screen for this opening.
  int32_t OnScreenTop(int32_t savedTop) const;
  // The Left that centres the palette across the main screen.
  int32_t CentredLeft() const;
  bool ValidIndex(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < ProcessInfoArr.size();
  }
  // The record listed for that pid; absent when none.
  Ref<ProcessInfoClass> ListedRecord(int32_t pid) const;
  // Whether the listed process still runs: its pid has not gone to another.
  bool StillRuns(const ProcessInfoClass& rec) const;

  // A record's icon and icon mask as the picture draws them at CurrIconSize.
  // A redraw comes with every pointer move, so they are kept, by list index,
  // and made again only when the record's pictures or the size change. A
  // closed palette hands its own on: the next one, of the same programs at
  // the same size, draws them again.
  struct SizedIcon {
    Ref<Picture> Icon;
    Ref<Picture> IconMask;
    std::array<uint64_t, 5> Key{};
  };
  std::vector<SizedIcon> sizedIcons_;
  static std::vector<SizedIcon>& HandedOnIcons();
  const SizedIcon& IconAtSize(int32_t index);
};

}  // namespace qb
