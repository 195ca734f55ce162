// One tick of the palette's fade: the step of its count and the level handed
// to the host twice, for the palette and for its strip (reached, as the
// palette reaches it, through the strip's implicit instance). A tick comes
// every 10 ms; the budget for one is 20 us. It has no floor: a tick moves
// no pixels, and the rest of its work is the calls themselves.
#include <benchmark/benchmark.h>

#include "core/FadingWin.h"
#include "palette/ProcessWin.h"
#include "platform/framework/Application.h"
#include "platform/host/sim/SimHost.h"
#include "platform/kit/WindowMBS.h"

namespace qb {
namespace {

constexpr int kStart = kPaletteFade.startCount;

class StripWin : public Window {
 public:
  StripWin() : Window("FadeStrip") {}

 protected:
  void Layout() override { SetDesignSize(245, 24); }  // the strip's design
};

class PaletteWin : public FadingWin {
 public:
  PaletteWin() : FadingWin("FadePalette", kPaletteFade) {}
  using FadingWin::FadeTimer;

 protected:
  // A palette of twenty 64-pixel icons.
  void Layout() override { SetDesignSize(1350, 110); }
  void CreateControls() override { AddFadeTimers(); }
  void Event_Open() override {
    OpenFade();
    OpenFadeCount();
  }
  void ApplyLevel(int level) override {
    SetTransparencyMBS(*this, level);
    SetTransparencyMBS(Instance<StripWin>(), level);
  }
};

void BM_FadeTick(benchmark::State& state) {
  SimHost sim;
  sim.Install();
  MakeTransparentMBS(Instance<StripWin>());
  PaletteWin& palette = Instance<PaletteWin>();
  SimWindow* paletteRecord = sim.FindWindow("FadePalette");
  SimWindow* stripRecord = sim.FindWindow("FadeStrip");
  int64_t ticks = 0;
  for (auto _ : state) {
    palette.FadeCount = kStart;  // the step never reaches the end of the fade
    palette.FadeTimer_Action(*palette.FadeTimer);
    // The simulated host keeps every level it is given; a real one does not.
    if (++ticks % 4096 == 0) {
      sim.ClearLog();
      paletteRecord->levels.clear();
      stripRecord->levels.clear();
    }
  }
  if (stripRecord->level != kStart || paletteRecord->level != kStart)
    state.SkipWithError("the tick did not reach both windows");
  state.SetLabel("target 20 us");
}
BENCHMARK(BM_FadeTick);

}  // namespace
}  // namespace qb
