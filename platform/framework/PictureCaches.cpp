/*
 * Holds the program-wide caches behind picture drawing: blank images, prepared text layouts, shape
 * coverage per kind and rounded fills over blank pictures. Each lives in a function-local static
 * and keeps its own limit from the header. Lookups return a kept result or null, and the Keep
 * functions store new ones.
 */
#include "platform/framework/PictureCaches.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/framework/PictureData.h"

namespace qb {

QImage BlankImage(int width, int height, uint32_t fill) {
  if (width <= 0 || height <= 0) return QImage();
  static std::vector<QImage> kept;  // the latest at the back
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->width() == width && it->height() == height &&
        *reinterpret_cast<const uint32_t*>(it->constBits()) == fill) {
      // Moving the hit to the back marks it most recent, and trimming below erases from the front.
      std::rotate(it, it + 1, kept.end());
      return kept.back();
    }
  }
  QImage img(width, height, kPictureFormat);
  img.fill(fill);
  kept.push_back(img);
  qsizetype bytes = 0;
  for (const QImage& k : kept) bytes += k.sizeInBytes();
  // The image just made is always kept, even when it alone passes the byte limit.
  while (kept.size() > 1 && (kept.size() > kKeptBlankImages || bytes > kKeptBlankBytes)) {
    bytes -= kept.front().sizeInBytes();
    kept.erase(kept.begin());
  }
  return img;
}

const QStaticText& KeptLayout(const QFont& font, const QString& text) {
  // Never destroyed: fonts must not outlive the application object.
  static auto& kept = *new std::map<std::pair<QFont, QString>, QStaticText>;
  const std::pair<QFont, QString> key{font, text};
  auto it = kept.find(key);
  if (it == kept.end()) {
    if (kept.size() >= kKeptTextLayouts) kept.clear();
    QStaticText layout(text);
    layout.setTextFormat(Qt::PlainText);
    layout.prepare(QTransform(), font);
    it = kept.emplace(key, std::move(layout)).first;
  }
  return it->second;
}

namespace {

std::map<ShapeKey, std::vector<CoverRun>>& Coverages(const ShapeKey& key) {
  static std::array<std::map<ShapeKey, std::vector<CoverRun>>, kShapeKinds> kept;
  // at() throws std::out_of_range for a first key value outside the shape kinds.
  return kept.at(key[0]);
}

std::vector<std::pair<RoundFillKey, QImage>>& RoundFills() {
  static std::vector<std::pair<RoundFillKey, QImage>> kept;
  return kept;
}

}  // namespace

const std::vector<CoverRun>* KeptCoverage(const ShapeKey& key) {
  auto& kept = Coverages(key);
  auto it = kept.find(key);
  return it != kept.end() ? &it->second : nullptr;
}

const std::vector<CoverRun>& KeepCoverage(const ShapeKey& key, std::vector<CoverRun> runs) {
  auto& kept = Coverages(key);
  if (kept.size() >= kKeptShapesPerKind) kept.clear();
  return kept.emplace(key, std::move(runs)).first->second;
}

const QImage* KeptRoundFill(const RoundFillKey& key) {
  for (const auto& [k, image] : RoundFills())
    if (k == key) return &image;
  return nullptr;
}

void KeepRoundFill(const RoundFillKey& key, const QImage& image) {
  auto& kept = RoundFills();
  // The oldest entry is at the front, and a full list drops it before the new fill is added.
  if (kept.size() >= kKeptRoundFills) kept.erase(kept.begin());
  kept.emplace_back(key, image);
}

}  // namespace qb
