// The palette's two paths that users feel: the redraw that every pointer
// move over the palette makes, and opening a palette. Each redraw runs as the
// pointer move's event turn does: the picture composed, then the window
// repainted. Every redraw has a floor beside it: copying the bytes of the
// two window-sized pictures it makes. Targets: a redraw of 20 applications
// within 2 ms (median), an open of 30 within 20 ms.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "activation/OptionFunctionWin.h"
#include "core/App.h"
#include "core/GlobalModule.h"
#include "core/Resources.h"
#include "palette/ProcessWin.h"
#include "platform/framework/Application.h"
#include "platform/host/sim/SimHost.h"

namespace qb {
namespace {

// Pictures and text need a QGuiApplication; the benchmark's main may have made one.
void EnsureGuiApplication() {
  static std::unique_ptr<QGuiApplication> app;
  if (QGuiApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  static int argc = 1;
  static char name[] = "quillbar_bench";
  static char* argv[] = {name, nullptr};
  app = std::make_unique<QGuiApplication>(argc, argv);
}

QImage Icon(int i) {
  QImage img(128, 128, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromHsv((i * 37) % 360, 190, 220));
  p.drawRoundedRect(QRectF(12, 12, 104, 104), 24, 24);
  return img;
}

// The program past start-up on a 1440-pixel screen, `apps` applications
// listed (the program itself first), its first palette open.
class Run {
 public:
  explicit Run(int apps) {
    EnsureGuiApplication();
    sim_.MakeTempBundle();
    sim_.AddOwnProcess(4242);
    for (int i = 1; i < apps; ++i) {
      const std::string bundle = "/Applications/App" + std::to_string(i) + ".app";
      sim_.AddProcess(1000 + i, bundle + "/Contents/MacOS/App" + std::to_string(i));
      sim_.SetFileIcon(bundle, Icon(i));
    }
    sim_.Install();
    _Main();
    if (sim_.FindWindow("DonationwareInfoWin")) sim_.RequestClose("DonationwareInfoWin");
    sim_.RequestClose("StartWin");
  }
  ~Run() {
    _Finalize();
    Runtime::Shutdown();
    GlobalModule::Reset();
    ForgetResources();
  }
  SimHost& sim() { return sim_; }

 private:
  SimHost sim_{1440, 900};
};

void BM_PaletteRedraw(benchmark::State& state) {
  Run run(static_cast<int>(state.range(0)));
  ProcessWin* pal = Existing<ProcessWin>();
  if (!pal) return state.SkipWithError("no palette");
  // The pointer over the second icon: highlight, badge and tip as on a move.
  pal->EnterValue = true;
  pal->MoveWinPlace = false;
  pal->CurrIndex = 1;
  for (auto _ : state) {
    Runtime::Dispatch([pal] { pal->MakeImageMethod(); });
  }
  state.counters["width"] = pal->Width();
  state.counters["icon"] = pal->CurrIconSize;
  state.SetBytesProcessed(state.iterations() * int64_t{pal->Width()} * pal->Height() * 4 * 2);
}
BENCHMARK(BM_PaletteRedraw)->Arg(10)->Arg(20)->Arg(60)->Arg(150)->Unit(benchmark::kMicrosecond);

// The floor: copying the bytes of the two pictures a redraw makes.
void BM_PaletteRedrawFloor(benchmark::State& state) {
  int w = 0, h = 0;
  {
    Run run(static_cast<int>(state.range(0)));
    if (ProcessWin* pal = Existing<ProcessWin>()) {
      w = pal->Width();
      h = pal->Height();
    }
  }
  const size_t bytes = static_cast<size_t>(w) * h * 4 * 2;
  std::vector<unsigned char> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PaletteRedrawFloor)->Arg(10)->Arg(20)->Arg(60)->Arg(150)->Unit(benchmark::kMicrosecond);

// Opening a palette after the first: the process walk, the icons, the
// picture, placement and the strip, then its first paint.
void BM_PaletteOpen(benchmark::State& state) {
  Run run(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    if (ProcessWin* pal = Existing<ProcessWin>()) pal->Close();
    if (OptionFunctionWin* strip = Existing<OptionFunctionWin>()) strip->Close();
    run.sim().ClearLog();
    state.ResumeTiming();
    Runtime::Dispatch([] { Instance<ProcessWin>(); });
  }
  if (!Existing<ProcessWin>()) state.SkipWithError("no palette opened");
}
BENCHMARK(BM_PaletteOpen)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qb
