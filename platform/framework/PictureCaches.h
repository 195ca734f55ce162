#pragma once
// Inside the platform only: drawing results kept for reuse, each kind with its
// limit. Windows draw the same things again on every redraw; what is kept saves
// the work and never changes a pixel.
#include <QFont>
#include <QImage>
#include <QStaticText>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qb {

// Blank images (BlankImage): the sizes and fills used last. A pointer move
// alone asks for about ten (the palette's, its icons', the name tip's at its
// old and new width), so the limits leave room for all of them.
constexpr size_t kKeptBlankImages = 16;
constexpr qsizetype kKeptBlankBytes = 8 << 20;

// Prepared layouts of single lines of text; all are dropped at the limit.
constexpr size_t kKeptTextLayouts = 256;

// Coverage of antialiased shapes, for each kind of shape; all of a kind are
// dropped at the limit.
constexpr size_t kKeptShapesPerKind = 64;
// Kept coverage is for shapes of a window's size, not for any size asked.
constexpr qint64 kLargestKeptShapeArea = qint64{1} << 22;

// Rounded fills over a blank picture; the oldest goes at the limit.
constexpr size_t kKeptRoundFills = 4;

// The layout of one line of `text` in `font`, prepared for an untransformed
// painter.
const QStaticText& KeptLayout(const QFont& font, const QString& text);

// A run of pixels along a row that a shape covers alike, `coverage` of 255.
struct CoverRun {
  int x, y, len;
  uint32_t coverage;
};
// The kinds of shape whose coverage is kept.
enum ShapeKind { kRoundRectShape, kRoundRingShape, kOvalShape, kShapeKinds };
using ShapeKey = std::array<int, 7>;  // kind, w, h and the kind's sizes

// The coverage kept for `key`, or nullptr.
const std::vector<CoverRun>* KeptCoverage(const ShapeKey& key);
const std::vector<CoverRun>& KeepCoverage(const ShapeKey& key, std::vector<CoverRun> runs);

using RoundFillKey = std::array<int, 9>;  // picture size, rectangle, arcs and colour
// The blank picture with that fill, or nullptr.
const QImage* KeptRoundFill(const RoundFillKey& key);
void KeepRoundFill(const RoundFillKey& key, const QImage& image);

}  // namespace qb
