// Pictures and Graphics on QImage. Rectangles keep the old integer-pixel
// rules: a rectangle (x, y, w, h) covers the pixels x..x+w-1, y..y+h-1 and an
// outline lies inside it; only curves are antialiased.
#include "platform/framework/Picture.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/framework/PictureData.h"

namespace qb {

namespace {

uint64_t NextGeneration() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

QImage BlankImage(int width, int height, QRgb fill) {
  if (width <= 0 || height <= 0) return QImage();
  QImage img(width, height, kPictureFormat);
  img.fill(fill);
  return img;
}

// Every channel of a premultiplied pixel times a/255, rounded.
inline uint32_t ScalePixel(uint32_t px, uint32_t a) {
  uint32_t rb = (px & 0x00ff00ffu) * a;
  rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
  uint32_t ag = ((px >> 8) & 0x00ff00ffu) * a;
  ag = (ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
  return ag | rb;
}

// How much of the colour a premultiplied mask pixel lets through, 0..255.
// A transparent mask pixel reads as white paper; premultiplied channels never
// exceed the alpha, so the sums stay within 255.
inline uint32_t MaskShows(uint32_t m) {
  if ((m >> 24) == 0xff && ((m ^ (m >> 8)) & 0xffff) == 0) return 255 - (m & 0xff);  // opaque grey
  const uint32_t paper = 255 - (m >> 24);
  const uint32_t r = ((m >> 16) & 0xff) + paper, g = ((m >> 8) & 0xff) + paper,
                 b = (m & 0xff) + paper;
  return 255 - ((r * 11 + g * 16 + b * 5) >> 5);
}

QImage InFormat(const QImage& img) {
  return img.format() == kPictureFormat ? img : img.convertToFormat(kPictureFormat);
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

QString MappedFamily(const std::string& name) {
  // Kept for the life of the process, past the application object.
  static auto& cache = *new std::map<std::string, QString>;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;

  static const QString& sans = *new QString([] {
    if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))) return QStringLiteral("DejaVu Sans");
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  }());
  const QString family = QString::fromStdString(name);
  const QString lower = family.toLower();
  QString mapped = sans;
  if (!(lower.isEmpty() || lower == u"system" || lower == u"geneva" ||
        lower == u"lucida grande") &&
      QFontDatabase::hasFamily(family))
    mapped = family;
  cache.emplace(name, mapped);
  return mapped;
}

QString Normalised(const QString& text) {
  QString s = text;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// The join and the text services

QImage JoinWithMask(const QImage& colour, const QImage& mask) {
  if (colour.isNull()) return QImage();
  const QImage c = InFormat(colour);
  const QImage m = mask.isNull() ? QImage() : InFormat(mask);
  QImage out(c.size(), kPictureFormat);
  const int w = c.width(), h = c.height();
  const int mw = std::min(w, m.width()), mh = std::min(h, m.height());
  for (int y = 0; y < h; ++y) {
    const auto* cs = reinterpret_cast<const uint32_t*>(c.constScanLine(y));
    auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
    int x = 0;
    if (y < mh) {
      const auto* ms = reinterpret_cast<const uint32_t*>(m.constScanLine(y));
      // Masks are mostly all white or all black: skip the multiply there.
      // They and the pictures also run in long stretches of one value:
      // reuse the last pixel's result while both stay the same.
      uint32_t lastM = 0xff000000u, lastC = 0, lastOut = 0, shows = 255;
      bool known = false;
      for (; x < mw; ++x) {
        const uint32_t mk = ms[x], px = cs[x];
        if (mk != lastM) {
          lastM = mk;
          shows = MaskShows(mk);
          known = false;
        }
        if (!known || px != lastC) {
          lastC = px;
          lastOut = shows == 255 ? px : shows == 0 ? 0u : ScalePixel(px, shows);
          known = true;
        }
        o[x] = lastOut;
      }
    }
    std::copy(cs + x, cs + w, o + x);
  }
  return out;
}

QImage JoinedImage(const Picture& pic, const Picture* mask) {
  PictureData& d = pic.Data();
  if (!mask || d.image.isNull()) return d.image;
  const uint64_t maskGen = mask->Generation();
  if (d.joinedGen != d.generation || d.joinedMaskGen != maskGen || d.joined.isNull()) {
    d.joined = JoinWithMask(d.image, mask->Data().image);
    d.joinedGen = d.generation;
    d.joinedMaskGen = maskGen;
  }
  return d.joined;
}

QImage ShownImage(Picture& pic) {
  const Ref<Picture> mask = pic.Mask(false);
  return JoinedImage(pic, mask.get());
}

const QFont& FontFor(const std::string& family, double pixelSize, bool bold, bool italic,
                     bool underline) {
  using Key = std::tuple<std::string, int, int>;
  static auto& cache = *new std::map<Key, QFont>;  // never destroyed, like the one above
  const int px = pixelSize > 0 ? std::max(1, static_cast<int>(std::lround(pixelSize))) : 12;
  const int flags = (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0);
  const Key key{family, px, flags};
  auto it = cache.find(key);
  if (it == cache.end()) {
    QFont f(MappedFamily(family));
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    it = cache.emplace(key, f).first;
  }
  return it->second;
}

int LineSpacingOf(const QFont& font) {
  return static_cast<int>(std::lround(QFontMetricsF(font).lineSpacing()));
}
int AscentOf(const QFont& font) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).ascent()));
}
int DescentOf(const QFont& font) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).descent()));
}

int AdvanceOf(const QFont& font, const QString& text) {
  const QFontMetricsF fm(font);
  double widest = 0;
  for (const QString& line : Normalised(text).split(QLatin1Char('\n')))
    widest = std::max(widest, fm.horizontalAdvance(line));
  return static_cast<int>(std::ceil(widest - 1e-6));
}

int PaintText(QPainter& p, const QFont& font, const QString& text, double x, double baseline,
              int wrapWidth, int align, int alignWidth) {
  const QFontMetricsF fm(font);
  const double spacing = LineSpacingOf(font);
  auto lineX = [&](double width) {
    if (align == 1) return x + (alignWidth - width) / 2;
    if (align == 2) return x + alignWidth - width;
    return x;
  };
  p.setFont(font);
  int n = 0;
  for (const QString& para : Normalised(text).split(QLatin1Char('\n'))) {
    if (wrapWidth <= 0 || fm.horizontalAdvance(para) <= wrapWidth) {
      const double y = baseline + n * spacing;
      if (!para.isEmpty()) p.drawText(QPointF(lineX(fm.horizontalAdvance(para)), y), para);
      ++n;
      continue;
    }
    QTextLayout layout(para, font, p.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(wrapWidth);
      const double y = baseline + n * spacing;
      line.setPosition(QPointF(lineX(line.naturalTextWidth()), y - line.ascent()));
      ++n;
    }
    layout.endLayout();
    layout.draw(&p, QPointF(0, 0));
  }
  return n;
}

// ---------------------------------------------------------------------------
// Picture

Picture::Picture(int width, int height) : data_(std::make_shared<PictureData>()) {
  data_->image = BlankImage(width, height, 0xffffffffu);
  Touch();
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
  }
  return mask_;
}

uint64_t Picture::Generation() const { return data_->generation; }
void Picture::Touch() { data_->generation = NextGeneration(); }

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

}  // namespace

void Graphics::FillRect(int x, int y, int w, int h) {
  QImage& img = owner_.Data().image;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, img.width()), y1 = std::min(y + h, img.height());
  if (x0 >= x1 || y0 >= y1) return;
  const uint32_t px = qRgb(ForeColor.r, ForeColor.g, ForeColor.b);
  for (int row = y0; row < y1; ++row) {
    auto* line = reinterpret_cast<uint32_t*>(img.scanLine(row));
    std::fill(line + x0, line + x1, px);
  }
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
  PaintOn c(owner_, true);
  if (!c.painter) return;
  c.painter->setPen(Qt::NoPen);
  c.painter->setBrush(ToQColor(ForeColor));
  c.painter->drawRoundedRect(QRectF(x, y, w, h), arcW / 2.0, arcH / 2.0);
  owner_.Touch();
}

void Graphics::DrawRoundRect(int x, int y, int w, int h, int arcW, int arcH) {
  if (w <= 0 || h <= 0 || PenWidth <= 0 || PenHeight <= 0) return;
  if (arcW <= 0 || arcH <= 0) return DrawRect(x, y, w, h);
  if (2 * PenWidth >= w || 2 * PenHeight >= h) return FillRoundRect(x, y, w, h, arcW, arcH);
  QPainterPath ring;
  ring.setFillRule(Qt::OddEvenFill);
  ring.addRoundedRect(QRectF(x, y, w, h), arcW / 2.0, arcH / 2.0);
  // The inner edge follows the outer one, a pen's width in.
  ring.addRoundedRect(QRectF(x + PenWidth, y + PenHeight, w - 2 * PenWidth, h - 2 * PenHeight),
                      std::max(0.0, arcW / 2.0 - PenWidth), std::max(0.0, arcH / 2.0 - PenHeight));
  PaintOn c(owner_, true);
  if (!c.painter) return;
  c.painter->fillPath(ring, ToQColor(ForeColor));
  owner_.Touch();
}

void Graphics::FillOval(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  PaintOn c(owner_, true);
  if (!c.painter) return;
  c.painter->setPen(Qt::NoPen);
  c.painter->setBrush(ToQColor(ForeColor));
  c.painter->drawEllipse(QRectF(x, y, w, h));
  owner_.Touch();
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
  QImage src = ShownImage(*pic);
  if (pic.get() == &owner_) src = src.copy();
  PaintOn c(owner_, false);
  if (!c.painter) return;
  c.painter->drawImage(x, y, src);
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
  PaintOn c(owner_, false);
  if (!c.painter) return;
  c.painter->drawImage(x, y, src);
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
