// The palette's two paths that users feel: a pointer move over the palette,
// and opening a palette. The move comes through the simulated host as a
// user makes it, from one icon to its neighbour, and is one event turn: the
// hover's picture composed, the name tip given its text, width and place,
// and both windows repainted. Each has a floor (Floor.h) beside it.
// Targets: a move between icons of 20 applications within 2 ms (median), an
// open of 30 within 20 ms.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "activation/OptionFunctionWin.h"
#include "bench/Floor.h"
#include "core/App.h"
#include "core/GlobalModule.h"
#include "core/Resources.h"
#include "palette/ProcessWin.h"
#include "palette/ToolTipWin.h"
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

// Names of two widths, so that neighbours' name tips differ in width.
std::string AppName(int i) { return (i % 2 ? "App " : "Application ") + std::to_string(i); }

// The program past start-up on a 1440-pixel screen, `apps` applications
// listed (the program itself first), its first palette open.
class Run {
 public:
  explicit Run(int apps) {
    EnsureGuiApplication();
    sim_.MakeTempBundle();
    sim_.AddOwnProcess(4242);
    for (int i = 1; i < apps; ++i) {
      const std::string bundle = "/Applications/" + AppName(i) + ".app";
      sim_.AddProcess(1000 + i, bundle + "/Contents/MacOS/" + AppName(i));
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

  // The palette faded in and at rest; the screen points of two neighbouring
  // icons in its middle (on the screen however wide the palette), level with
  // their middles, clear of the tip below them.
  bool Rest() {
    sim_.Advance(110);
    ProcessWin* pal = Existing<ProcessWin>();
    SimWindow* win = sim_.FindWindow("ProcessWin");
    if (!pal || !win || pal->ProcessInfoArr.size() < 2) return false;
    const int cell = pal->CurrIconSize + 2;
    const int first = static_cast<int>(pal->ProcessInfoArr.size() - 1) / 2;
    for (int k = 0; k < 2; ++k) {
      icon[k] = first + k;
      x[k] = win->left + pal->DefaultLeft + icon[k] * cell + cell / 2;
    }
    y = win->top + pal->DefaultTop + cell / 2;
    return true;
  }
  int icon[2] = {}, x[2] = {}, y = 0;

 private:
  SimHost sim_{1440, 900};
};

void BM_PaletteRedraw(benchmark::State& state) {
  Run run(static_cast<int>(state.range(0)));
  SimHost& sim = run.sim();
  if (!run.Rest()) return state.SkipWithError("no palette");
  ProcessWin& pal = *Existing<ProcessWin>();
  SimWindow* palWin = sim.FindWindow("ProcessWin");
  sim.MoveTo(run.x[0], run.y);  // entered, over the first icon
  SimWindow* tipWin = sim.FindWindow("ToolTipWin");
  if (!tipWin) return state.SkipWithError("no name tip");
  // What one move hands the host: there and back once, untimed.
  int palPresents = palWin->presents, tipPresents = tipWin->presents;
  sim.MoveTo(run.x[1], run.y);
  sim.MoveTo(run.x[0], run.y);
  const int palPerMove = (palWin->presents - palPresents) / 2;
  const int tipPerMove = (tipWin->presents - tipPresents) / 2;
  palPresents = palWin->presents;
  tipPresents = tipWin->presents;
  int64_t moves = 0;
  for (auto _ : state) {
    sim.MoveTo(run.x[++moves % 2], run.y);
    if (moves % 1024 == 0) sim.ClearLog();  // a real host keeps no record
  }
  // Each move hovered the other icon and repainted the palette and the tip.
  const int last = static_cast<int>(moves % 2);
  if (palPerMove < 1 || tipPerMove < 1 || palWin->presents - palPresents != palPerMove * moves ||
      tipWin->presents - tipPresents != tipPerMove * moves || pal.CurrIndex != run.icon[last] ||
      Existing<ToolTipWin>()->AppNameText->Text() != pal.ProcessInfoArr[run.icon[last]]->AppName)
    state.SkipWithError("a move did not change the hover, the tip and both windows");
  state.counters["width"] = pal.Width();
  state.counters["icon"] = pal.CurrIconSize;
  if (state.range(0) == 20) state.SetLabel("target 2 ms");
}
BENCHMARK(BM_PaletteRedraw)->Arg(10)->Arg(20)->Arg(60)->Arg(150)->Unit(benchmark::kMicrosecond);

// Pictures a window's content is composed of: a colour and a mask picture
// drawn anew, then joined into the image the window shows.
struct Layers {
  explicit Layers(int w, int h)
      : bytes(static_cast<size_t>(w) * h * 4), colour(bytes), mask(bytes), image(bytes) {}
  // Each layer's pixels written once; the join reads both and writes the image once.
  int64_t MakeAndJoin() {
    bench::WriteBytes(colour.data(), bytes);
    bench::WriteBytes(mask.data(), bytes);
    bench::ReadBytes(colour.data(), bytes);
    bench::ReadBytes(mask.data(), bytes);
    bench::WriteBytes(image.data(), bytes);
    return static_cast<int64_t>(bytes) * 5;
  }
  size_t bytes;
  std::vector<unsigned char> colour, mask, image;
};

// Its floor. The palette's colour and mask pictures and the image joined
// from them are made anew, whole, on every move; the tip's window is
// cleared and painted whole at its new width. Left out: the tip's colour
// and mask pictures and their join (plain fills of its size, which could be
// shared), and the pictures the move only reads (the icons kept at their
// size, the kept backgrounds).
void BM_PaletteRedrawFloor(benchmark::State& state) {
  int w = 0, h = 0, tipW[2] = {}, tipH[2] = {};
  {
    Run run(static_cast<int>(state.range(0)));
    if (!run.Rest()) return state.SkipWithError("no palette");
    for (int k = 0; k < 2; ++k) {
      run.sim().MoveTo(run.x[k], run.y);
      const ToolTipWin* tip = Existing<ToolTipWin>();
      if (!tip) return state.SkipWithError("no name tip");
      tipW[k] = tip->Width();
      tipH[k] = tip->Height();
    }
    w = Existing<ProcessWin>()->Width();
    h = Existing<ProcessWin>()->Height();
  }
  Layers palette(w, h);
  std::vector<unsigned char> tip(static_cast<size_t>(std::max(tipW[0], tipW[1])) *
                                 std::max(tipH[0], tipH[1]) * 4);
  int64_t moves = 0, bytes = 0;
  for (auto _ : state) {
    const int k = static_cast<int>(++moves % 2);
    bytes += palette.MakeAndJoin();
    const size_t tipBytes = static_cast<size_t>(tipW[k]) * tipH[k] * 4;
    bench::WriteBytes(tip.data(), tipBytes);
    bytes += static_cast<int64_t>(tipBytes);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PaletteRedrawFloor)
    ->Arg(10)->Arg(20)->Arg(60)->Arg(150)->Unit(benchmark::kMicrosecond);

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
  state.SetLabel("target 20 ms");
}
BENCHMARK(BM_PaletteOpen)->Arg(30)->Unit(benchmark::kMillisecond);

// Its floor: the palette's and the strip's pictures, made and joined as on
// a move. Left out: the icons (a kept icon needs no new pixels), the
// process walk and the windows' making, which move no pixels.
void BM_PaletteOpenFloor(benchmark::State& state) {
  int w = 0, h = 0, stripW = 0, stripH = 0;
  {
    Run run(static_cast<int>(state.range(0)));
    const ProcessWin* pal = Existing<ProcessWin>();
    const OptionFunctionWin* strip = Existing<OptionFunctionWin>();
    if (!pal || !strip) return state.SkipWithError("no palette opened");
    w = pal->Width();
    h = pal->Height();
    stripW = strip->Width();
    stripH = strip->Height();
  }
  Layers palette(w, h), strip(stripW, stripH);
  int64_t bytes = 0;
  for (auto _ : state) bytes += palette.MakeAndJoin() + strip.MakeAndJoin();
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PaletteOpenFloor)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qb
