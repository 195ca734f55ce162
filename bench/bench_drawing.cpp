// The palette's heaviest drawing: twenty 128-pixel icons, each cut by its
// mask, scaled to 64 pixels into a palette-sized picture. The floor copies
// the same icon bytes with memcpy; every benchmark reports the icon bytes it
// handles, so the byte rates read as a ratio against the floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/framework/Picture.h"
#include "platform/framework/PictureData.h"

namespace qb {
namespace {

constexpr int kIcons = 20, kIconSize = 128, kDrawn = 64;
constexpr int64_t kIconBytes = int64_t{kIcons} * kIconSize * kIconSize * 4;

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
    g.DrawPicture(icons[i], 15 + i * (kDrawn + 2) + 1, 16, kDrawn, kDrawn, 0, 0, kIconSize,
                  kIconSize);
}

// Every icon's mask changed since the last drawing: join, scale, draw.
void BM_MaskedIconsJoinedAndDrawn(benchmark::State& state) {
  const auto icons = MaskedIcons();
  Ref<Picture> palette = NewPicture(1440, 160, 32);
  for (auto _ : state) {
    for (const auto& icon : icons) icon->Mask(true)->Touch();
    DrawAll(palette->Graphics(), icons);
    benchmark::DoNotOptimize(palette->Data().image.constBits());
  }
  state.SetBytesProcessed(state.iterations() * kIconBytes);
}
BENCHMARK(BM_MaskedIconsJoinedAndDrawn);

// Nothing changed: the kept joins are reused; scale and draw only.
void BM_MaskedIconsDrawnFromKeptJoins(benchmark::State& state) {
  const auto icons = MaskedIcons();
  Ref<Picture> palette = NewPicture(1440, 160, 32);
  for (auto _ : state) {
    DrawAll(palette->Graphics(), icons);
    benchmark::DoNotOptimize(palette->Data().image.constBits());
  }
  state.SetBytesProcessed(state.iterations() * kIconBytes);
}
BENCHMARK(BM_MaskedIconsDrawnFromKeptJoins);

// The floor: copying the icons' pixel bytes once.
void BM_FloorCopyIconBytes(benchmark::State& state) {
  const auto icons = MaskedIcons();
  std::vector<unsigned char> out(kIconBytes);
  for (auto _ : state) {
    unsigned char* dst = out.data();
    for (const auto& icon : icons) {
      const QImage& img = icon->Data().image;
      std::memcpy(dst, img.constBits(), img.sizeInBytes());
      dst += img.sizeInBytes();
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kIconBytes);
}
BENCHMARK(BM_FloorCopyIconBytes);

}  // namespace
}  // namespace qb
