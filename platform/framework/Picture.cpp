// Pictures and Graphics on QImage. Rectangles keep the old integer-pixel
// rules: a rectangle (x, y, w, h) covers the pixels x..x+w-1, y..y+h-1 and an
// outline lies inside it; only curves are antialiased.
#include "platform/framework/Picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "platform/framework/PictureCaches.h"
#include "platform/framework/PictureData.h"
#include "platform/framework/PixelRows.h"

namespace qb {

namespace {

uint64_t NextGeneration() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

// The pen's rectangle swept from one point to the other.
QPolygonF PenHull(int x1, int y1, int x2, int y2, int pw, int ph) {
  std::vector<QPointF> pts;
  for (auto [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
    pts.emplace_back(x, y);
    pts.emplace_back(x + pw, y);
    pts.emplace_back(x + pw, y + ph);
    pts.emplace_back(x, y + ph);
  }
  std::sort(pts.begin(), pts.end(), [](const QPointF& a, const QPointF& b) {
    return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
  });
  auto cross = [](const QPointF& o, const QPointF& a, const QPointF& b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
  };
  std::vector<QPointF> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  hull.resize(k > 0 ? k - 1 : 0);
  return QPolygonF(QList<QPointF>(hull.begin(), hull.end()));
}

}  // namespace

// ---------------------------------------------------------------------------
// Drawing images

void PutImage(QImage& dst, int x, int y, const QImage& src, bool replace) {
  if (dst.isNull() || src.isNull()) return;
  // Small pictures (icons, badges) are drawn many times a redraw, where
  // setting up a painter costs more than the pixels; large ones go to the
  // painter's wider vector code. Both round alike.
  constexpr qsizetype kLoopArea = 32 * 32;
  if (dst.format() != kPictureFormat || src.format() != kPictureFormat ||
      (!replace && qsizetype{src.width()} * src.height() > kLoopArea)) {
    QPainter p(&dst);
    if (replace) p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(x, y, src);
    return;
  }
  const QRect r = QRect(x, y, src.width(), src.height()).intersected(dst.rect());
  if (r.isEmpty()) return;
  // Every pixel of a shared image replaced: start from fresh pixels rather
  // than a copy of the old.
  if (replace && r == dst.rect() && !dst.isDetached()) dst = QImage(dst.size(), dst.format());
  const qsizetype dStride = dst.bytesPerLine(), sStride = src.bytesPerLine();
  uchar* dBits = dst.bits() + r.y() * dStride + r.x() * qsizetype{4};
  const uchar* sBits = src.constBits() + (r.y() - y) * sStride + (r.x() - x) * qsizetype{4};
  for (int row = 0; row < r.height(); ++row, dBits += dStride, sBits += sStride) {
    const auto* s = reinterpret_cast<const uint32_t*>(sBits);
    auto* d = reinterpret_cast<uint32_t*>(dBits);
    if (replace) std::copy(s, s + r.width(), d);
    else OverRow(s, d, r.width());
  }
}

// ---------------------------------------------------------------------------
// Picture

Picture::Picture(int width, int height) : data_(std::make_shared<PictureData>()) {
  data_->image = BlankImage(width, height, 0xffffffffu);
  Touch();
  data_->blankGen = data_->generation;
}

Picture::Picture(std::shared_ptr<PictureData> data)
    : data_(data ? std::move(data) : std::make_shared<PictureData>()) {
  if (!data_->image.isNull() && data_->image.format() != kPictureFormat)
    data_->image = data_->image.convertToFormat(kPictureFormat);
  Touch();
}

Picture::~Picture() = default;

int Picture::Width() const { return data_->image.width(); }
int Picture::Height() const { return data_->image.height(); }

Graphics& Picture::Graphics() {
  if (!graphics_) graphics_ = std::make_unique<qb::Graphics>(*this);
  return *graphics_;
}

Ref<Picture> Picture::Mask(bool create) {
  if (!mask_ && create) {
    auto m = std::make_shared<PictureData>();
    m->image = BlankImage(Width(), Height(), 0xffffffffu);
    mask_ = Ref<Picture>(std::make_shared<Picture>(std::move(m)));
    mask_->Data().blankGen = mask_->Generation();
  }
  return mask_;
}

uint64_t Picture::Generation() const { return data_->generation; }
void Picture::Touch() { data_->generation = NextGeneration(); }

Ref<Picture> SharedPixels(const Picture& pic) {
  auto copy = std::make_shared<Picture>(std::make_shared<PictureData>(pic.Data()));
  copy->Data().generation = pic.Generation();  // the same pixels, and their kept scalings
  return Ref<Picture>(std::move(copy));
}

Ref<Picture> NewPicture(int width, int height, int /*depth*/) {
  return Ref<Picture>(std::make_shared<Picture>(width, height));
}

// ---------------------------------------------------------------------------
// Graphics

Graphics::Graphics(Picture& owner) : owner_(owner) {}

int Graphics::Width() const { return owner_.Width(); }
int Graphics::Height() const { return owner_.Height(); }

namespace {

QColor ToQColor(const Color& c) { return QColor(c.r, c.g, c.b); }

// A painter on the picture's pixels, or none for an empty picture.
struct PaintOn {
  explicit PaintOn(Picture& pic, bool antialias) {
    QImage& img = pic.Data().image;
    if (img.isNull()) return;
    painter.emplace(&img);
    painter->setRenderHint(QPainter::Antialiasing, antialias);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
  }
  std::optional<QPainter> painter;
};

// Antialiased shapes as runs of coverage. Windows fill the same small shapes
// (highlights, outlines, badges) at every redraw, where the painter's set-up
// costs far more than the pixels. The coverage is the painter's own, drawn
// once at the origin; laid on with the painter's rounding it gives the same
// pixels at any whole-pixel position. `draw` paints the shape in white on
// (0, 0, w, h).
template <class Draw>
const std::vector<CoverRun>& CoverageOf(const ShapeKey& key, Draw draw) {
  if (const std::vector<CoverRun>* kept = KeptCoverage(key)) return *kept;
  QImage img(key[1], key[2], kPictureFormat);
  img.fill(0u);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    draw(p);
  }
  std::vector<CoverRun> runs;
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    for (int x = 0; x < img.width();) {
      const uint32_t a = line[x] >> 24;
      int end = x + 1;
      while (end < img.width() && line[end] >> 24 == a) ++end;
      if (a != 0) runs.push_back(CoverRun{x, y, end - x, a});
      x = end;
    }
  }
  return KeepCoverage(key, std::move(runs));
}

// The shape of `key` in `colour` with its top-left at (x, y); `draw` as above.
template <class Draw>
void FillShape(Picture& pic, const ShapeKey& key, int x, int y, Color colour, Draw draw) {
  QImage& img = pic.Data().image;
  if (img.isNull()) return;
  if (img.format() != kPictureFormat || qint64{key[1]} * key[2] > kLargestKeptShapeArea) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(colour));
    p.translate(x, y);
    draw(p);
  } else {
    const std::vector<CoverRun>& runs = CoverageOf(key, draw);
    const uint32_t px = qRgb(colour.r, colour.g, colour.b);
    const int w = img.width(), h = img.height();
    const qsizetype stride = img.bytesPerLine();
    uchar* bits = nullptr;
    for (const CoverRun& r : runs) {
      const int row = y + r.y, x0 = std::max(x + r.x, 0), x1 = std::min(x + r.x + r.len, w);
      if (row < 0 || row >= h || x0 >= x1) continue;
      if (!bits) bits = img.bits();
      CoverRow(reinterpret_cast<uint32_t*>(bits + row * stride) + x0, x1 - x0, px, r.coverage);
    }
  }
  pic.Touch();
}

}  // namespace

void Graphics::FillRect(int x, int y, int w, int h) {
  QImage& img = owner_.Data().image;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, img.width()), y1 = std::min(y + h, img.height());
  if (x0 >= x1 || y0 >= y1) return;
  const uint32_t px = qRgb(ForeColor.r, ForeColor.g, ForeColor.b);
  const qsizetype stride = img.bytesPerLine();
  uchar* line = img.bits() + y0 * stride;
  for (int row = y0; row < y1; ++row, line += stride)
    FillRow(reinterpret_cast<uint32_t*>(line) + x0, x1 - x0, px);
  owner_.Touch();
}

void Graphics::DrawRect(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0 || PenWidth <= 0 || PenHeight <= 0) return;
  if (2 * PenWidth >= w || 2 * PenHeight >= h) return FillRect(x, y, w, h);
  FillRect(x, y, w, PenHeight);
  FillRect(x, y + h - PenHeight, w, PenHeight);
  FillRect(x, y + PenHeight, PenWidth, h - 2 * PenHeight);
  FillRect(x + w - PenWidth, y + PenHeight, PenWidth, h - 2 * PenHeight);
}

void Graphics::FillRoundRect(int x, int y, int w, int h, int arcW, int arcH) {
  if (w <= 0 || h <= 0) return;
  if (arcW <= 0 || arcH <= 0) return FillRect(x, y, w, h);
  PictureData& d = owner_.Data();
  if (d.image.isNull()) return;
  // Windows fill the same rounded background on a fresh picture at every
  // redraw: over a blank picture, the last few results are kept and shared.
  const bool blank = d.blankGen == d.generation;
  const RoundFillKey key{d.image.width(), d.image.height(), x, y, w, h, arcW, arcH,
                         static_cast<int>(qRgb(ForeColor.r, ForeColor.g, ForeColor.b))};
  if (blank)
    if (const QImage* kept = KeptRoundFill(key)) {
      d.image = *kept;
      owner_.Touch();
      return;
    }
  const ShapeKey shape{kRoundRectShape, w, h, arcW, arcH, 0, 0};
  FillShape(owner_, shape, x, y, ForeColor, [&](QPainter& p) {
    p.drawRoundedRect(QRectF(0, 0, w, h), arcW / 2.0, arcH / 2.0);
  });
  if (blank) KeepRoundFill(key, d.image);
}

void Graphics::DrawRoundRect(int x, int y, int w, int h, int arcW, int arcH) {
  if (w <= 0 || h <= 0 || PenWidth <= 0 || PenHeight <= 0) return;
  if (arcW <= 0 || arcH <= 0) return DrawRect(x, y, w, h);
  if (2 * PenWidth >= w || 2 * PenHeight >= h) return FillRoundRect(x, y, w, h, arcW, arcH);
  const int pw = PenWidth, ph = PenHeight;
  const ShapeKey shape{kRoundRingShape, w, h, arcW, arcH, pw, ph};
  FillShape(owner_, shape, x, y, ForeColor, [&](QPainter& p) {
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(QRectF(0, 0, w, h), arcW / 2.0, arcH / 2.0);
    // The inner edge follows the outer one, a pen's width in.
    ring.addRoundedRect(QRectF(pw, ph, w - 2 * pw, h - 2 * ph), std::max(0.0, arcW / 2.0 - pw),
                        std::max(0.0, arcH / 2.0 - ph));
    p.drawPath(ring);
  });
}

void Graphics::FillOval(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  FillShape(owner_, ShapeKey{kOvalShape, w, h, 0, 0, 0, 0}, x, y, ForeColor,
            [&](QPainter& p) { p.drawEllipse(QRectF(0, 0, w, h)); });
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
  if (PenWidth <= 0 || PenHeight <= 0) return;
  // The pen hangs below and to the right of the point it is at.
  if (x1 == x2 || y1 == y2)
    return FillRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + PenWidth,
                    std::abs(y2 - y1) + PenHeight);
  PaintOn c(owner_, true);
  if (!c.painter) return;
  c.painter->setPen(Qt::NoPen);
  c.painter->setBrush(ToQColor(ForeColor));
  c.painter->drawPolygon(PenHull(x1, y1, x2, y2, PenWidth, PenHeight));
  owner_.Touch();
}

void Graphics::DrawPicture(const Ref<Picture>& pic, int x, int y) {
  if (!pic || pic->Width() <= 0 || pic->Height() <= 0) return;
  const QImage& src = ShownImage(*pic);
  QImage& img = owner_.Data().image;
  if (img.isNull()) return;
  if (&src == &img) PutImage(img, x, y, src.copy());  // drawn on itself
  else PutImage(img, x, y, src);
  owner_.Touch();
}

void Graphics::DrawPicture(const Ref<Picture>& pic, int x, int y, int w, int h, int sx, int sy,
                           int sw, int sh) {
  if (!pic || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  if (pic->Width() <= 0 || pic->Height() <= 0) return;
  const QRect part(sx, sy, sw, sh);
  QImage src;
  if (w != sw || h != sh) {
    // Icons are drawn scaled on every redraw of the palette: keep the result.
    PictureData& d = pic->Data();
    const Ref<Picture> mask = pic->Mask(false);
    const uint64_t maskGen = mask ? mask->Generation() : 0;
    if (d.scaled.isNull() || d.scaledGen != d.generation || d.scaledMaskGen != maskGen ||
        d.scaledPart != part || d.scaledSize != QSize(w, h)) {
      QImage shown = ShownImage(*pic);
      if (part != shown.rect()) shown = shown.copy(part);  // beyond the picture: transparent
      d.scaled = shown.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      d.scaledGen = d.generation;
      d.scaledMaskGen = maskGen;
      d.scaledPart = part;
      d.scaledSize = QSize(w, h);
    }
    src = d.scaled;
  } else {
    src = ShownImage(*pic);
    if (part != src.rect()) src = src.copy(part);  // beyond the picture: transparent
    else if (pic.get() == &owner_) src = src.copy();
  }
  QImage& img = owner_.Data().image;
  if (img.isNull()) return;
  PutImage(img, x, y, src);
  owner_.Touch();
}

void Graphics::DrawString(const std::string& text, int x, int y, int wrapWidth) {
  if (text.empty()) return;
  PaintOn c(owner_, true);
  if (!c.painter) return;
  c.painter->setPen(ToQColor(ForeColor));
  PaintText(*c.painter, FontFor(TextFont, TextSize, Bold, Italic, Underline),
            QString::fromStdString(text), x, y, wrapWidth);
  owner_.Touch();
}

int Graphics::StringWidth(const std::string& text) const {
  return AdvanceOf(FontFor(TextFont, TextSize, Bold, Italic, Underline),
                   QString::fromStdString(text));
}

int Graphics::TextHeight() const {
  return LineSpacingOf(FontFor(TextFont, TextSize, Bold, Italic, Underline));
}

int Graphics::TextAscent() const {
  return AscentOf(FontFor(TextFont, TextSize, Bold, Italic, Underline));
}

}  // namespace qb
