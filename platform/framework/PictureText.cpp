// Fonts, their metrics, and text laid out in lines for Graphics and the
// controls.
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/framework/PictureCaches.h"
#include "platform/framework/PictureData.h"

namespace qb {

namespace {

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

// One line of text with its baseline at `at`. Short labels are drawn again
// on every redraw, and shaping them is most of the work: their layouts are
// kept. A kept layout draws the same pixels as drawText, except the line of
// underlined text, which goes the long way.
void DrawLine(QPainter& p, const QFont& font, const QString& text, QPointF at) {
  if (font.underline() || !p.transform().isIdentity()) return p.drawText(at, text);
  p.drawStaticText(QPointF(at.x(), at.y() - QFontMetricsF(font).ascent()), KeptLayout(font, text));
}

}  // namespace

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
  // Only alignment needs a line's width: measuring shapes the text again.
  auto lineX = [&](auto width) {
    if (align == 1) return x + (alignWidth - width()) / 2;
    if (align == 2) return x + alignWidth - width();
    return x;
  };
  p.setFont(font);
  int n = 0;
  for (const QString& para : Normalised(text).split(QLatin1Char('\n'))) {
    if (wrapWidth <= 0 || fm.horizontalAdvance(para) <= wrapWidth) {
      const double y = baseline + n * spacing;
      if (!para.isEmpty())
        DrawLine(p, font, para, QPointF(lineX([&] { return fm.horizontalAdvance(para); }), y));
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
      line.setPosition(QPointF(lineX([&] { return line.naturalTextWidth(); }), y - line.ascent()));
      ++n;
    }
    layout.endLayout();
    layout.draw(&p, QPointF(0, 0));
  }
  return n;
}

}  // namespace qb
