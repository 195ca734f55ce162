// The palette's heaviest drawing: twenty 128-pixel icons, each cut by its
// mask, scaled to 64 pixels into a palette-sized picture. Each benchmark has
// a floor (Floor.h): the bytes that drawing cannot avoid reading and writing.
#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/Floor.h"
#include "platform/framework/Picture.h"
#include "platform/framework/PictureData.h"

namespace qb {
namespace {

constexpr int kIcons = 20, kIconSize = 128, kDrawn = 64;
constexpr int kPaletteW = 1440, kPaletteH = 160, kTop = 16;

int IconLeft(int i) { return 15 + i * (kDrawn + 2) + 1; }

std::vector<Ref<Picture>> MaskedIcons() {
  std::vector<Ref<Picture>> icons;
  for (int i = 0; i < kIcons; ++i) {
    Ref<Picture> icon = NewPicture(kIconSize, kIconSize, 32);
    icon->Graphics().ForeColor = RGB(40 + i * 10, 200 - i * 8, 90);
    icon->Graphics().FillRoundRect(8, 8, 112, 112, 40, 40);
    Ref<Picture> mask = icon->Mask(true);
    mask->Graphics().ForeColor = RGB(255, 255, 255);
    mask->Graphics().FillRect(0, 0, kIconSize, kIconSize);
    mask->Graphics().ForeColor = RGB(0, 0, 0);
    mask->Graphics().FillRoundRect(8, 8, 112, 112, 40, 40);
    icons.push_back(icon);
  }
  return icons;
}

void DrawAll(Graphics& g, const std::vector<Ref<Picture>>& icons) {
  for (int i = 0; i < kIcons; ++i)
    g.DrawPicture(icons[i], IconLeft(i), kTop, kDrawn, kDrawn, 0, 0, kIconSize, kIconSize);
}

// One row's pixels [from, to); empty when from == to.
struct Span {
  int from = 0, to = 0;
};

// Per row, the pixels from the first to the last whose alpha is not 0.
std::vector<Span> OpaqueSpans(const QImage& img) {
  std::vector<Span> rows(img.height());
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    int first = img.width(), last = -1;
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(line[x]) != 0) {
        first = std::min(first, x);
        last = x;
      }
    if (last >= 0) rows[y] = Span{first, last + 1};
  }
  return rows;
}

// What both floors share: the icons drawn once, so that each keeps its
// scaled picture, and where each drawn icon is not transparent.
struct Drawn {
  Drawn() : icons(MaskedIcons()), palette(NewPicture(kPaletteW, kPaletteH, 32)) {
    DrawAll(palette->Graphics(), icons);
    for (const auto& icon : icons) spans.push_back(OpaqueSpans(icon->Data().scaled));
    bits = palette->Data().image.bits();
    stride = palette->Data().image.bytesPerLine();
  }
  // Written once: the destination pixels icon i is not transparent on, per
  // row from the first to the last (source-over leaves the others alone).
  int64_t Write(int i) {
    int64_t bytes = 0;
    for (int y = 0; y < kDrawn; ++y) {
      const Span s = spans[i][y];
      const int n = (s.to - s.from) * 4;
      bench::WriteBytes(bits + (kTop + y) * stride + (IconLeft(i) + s.from) * 4, n);
      bytes += n;
    }
    return bytes;
  }
  std::vector<Ref<Picture>> icons;
  Ref<Picture> palette;
  std::vector<std::vector<Span>> spans;
  uchar* bits = nullptr;
  qsizetype stride = 0;
};

// Every icon's mask changed since the last drawing: join, scale, draw.
void BM_MaskedIconsJoinedAndDrawn(benchmark::State& state) {
  const auto icons = MaskedIcons();
  Ref<Picture> palette = NewPicture(kPaletteW, kPaletteH, 32);
  for (auto _ : state) {
    for (const auto& icon : icons) icon->Mask(true)->Touch();
    DrawAll(palette->Graphics(), icons);
    benchmark::DoNotOptimize(palette->Data().image.constBits());
  }
}
BENCHMARK(BM_MaskedIconsJoinedAndDrawn);

// Its floor. A 128 to 64 smooth scaling averages every source pixel into
// its destination pixel, so each joined pixel counts, and a joined pixel
// needs its mask pixel always and its colour pixel where the mask does not
// hide it wholly (white): the whole mask and, per row, the colour from the
// first to the last pixel the mask shows are read once. The join and the
// scaled picture kept on the icon are left out: a drawing could go without.
void BM_MaskedIconsJoinedAndDrawnFloor(benchmark::State& state) {
  Drawn drawn;
  std::vector<std::vector<Span>> shown;
  for (const auto& icon : drawn.icons) {
    QImage white(kIconSize, kIconSize, kPictureFormat);
    white.fill(0xffffffffu);
    shown.push_back(OpaqueSpans(JoinWithMask(white, icon->Mask(false)->Data().image)));
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kIcons; ++i) {
      const QImage& colour = drawn.icons[i]->Data().image;
      const QImage& mask = drawn.icons[i]->Mask(false)->Data().image;
      bench::ReadBytes(mask.constBits(), mask.sizeInBytes());
      bytes += mask.sizeInBytes();
      for (int y = 0; y < kIconSize; ++y) {
        const Span s = shown[i][y];
        bench::ReadBytes(colour.constScanLine(y) + s.from * 4, (s.to - s.from) * 4);
        bytes += (s.to - s.from) * 4;
      }
      bytes += drawn.Write(i);
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MaskedIconsJoinedAndDrawnFloor);

// Nothing changed: the scaled icons kept from the last drawing are laid on.
void BM_MaskedIconsDrawnFromKeptJoins(benchmark::State& state) {
  const auto icons = MaskedIcons();
  Ref<Picture> palette = NewPicture(kPaletteW, kPaletteH, 32);
  DrawAll(palette->Graphics(), icons);
  const qint64 kept = icons[0]->Data().scaled.cacheKey();
  for (auto _ : state) {
    DrawAll(palette->Graphics(), icons);
    benchmark::DoNotOptimize(palette->Data().image.constBits());
  }
  // The floor below stands on this.
  if (icons[0]->Data().scaled.cacheKey() != kept)
    state.SkipWithError("the scaled icon was made again");
}
BENCHMARK(BM_MaskedIconsDrawnFromKeptJoins);

// Its floor. The kept 64-pixel icons are read once, every pixel of them (a
// pixel's alpha says whether it is drawn).
void BM_MaskedIconsDrawnFromKeptJoinsFloor(benchmark::State& state) {
  Drawn drawn;
  int64_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kIcons; ++i) {
      const QImage& kept = drawn.icons[i]->Data().scaled;
      bench::ReadBytes(kept.constBits(), kept.sizeInBytes());
      bytes += kept.sizeInBytes() + drawn.Write(i);
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MaskedIconsDrawnFromKeptJoinsFloor);

}  // namespace
}  // namespace qb
