// make_resources OUTDIR: draws the bundle's pictures and synthesises its click
// sound into OUTDIR.
//
// Every picture is painted once, antialiased, onto a transparent canvas; the
// canvas is then split into an opaque colour file (the un-premultiplied colour,
// so antialiased edges keep the shape's own colour) and, where the picture
// has one, a greyscale mask file (255 - alpha: white hides, black shows).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

namespace {

using Draw = std::function<void(QPainter&)>;

constexpr double kPi = std::numbers::pi;

// ---------------------------------------------------------------------------
// Canvas and output

struct Art {
  QImage colour;  // RGB888
  QImage mask;    // Grayscale8
};

// Paints `draw` in a design space of `design` x `design` units (or the
// picture's own pixels when design is 0) onto a transparent canvas.
Art paint(QSize size, double design, const Draw& draw) {
  QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    if (design > 0) p.scale(size.width() / design, size.height() / design);
    draw(p);
  }
  const QImage straight = canvas.convertToFormat(QImage::Format_ARGB32);
  Art art{QImage(size, QImage::Format_RGB888), QImage(size, QImage::Format_Grayscale8)};
  for (int y = 0; y < size.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
    uchar* rgb = art.colour.scanLine(y);
    uchar* grey = art.mask.scanLine(y);
    for (int x = 0; x < size.width(); ++x) {
      const QRgb px = src[x];
      const bool empty = qAlpha(px) == 0;  // hidden by the mask anyway: keep it black
      rgb[3 * x + 0] = empty ? 0 : uchar(qRed(px));
      rgb[3 * x + 1] = empty ? 0 : uchar(qGreen(px));
      rgb[3 * x + 2] = empty ? 0 : uchar(qBlue(px));
      grey[x] = uchar(255 - qAlpha(px));
    }
  }
  return art;
}

Art paintSquare(int px, double design, const Draw& draw) { return paint(QSize(px, px), design, draw); }

class Writer {
 public:
  explicit Writer(QDir dir) : dir_(std::move(dir)) {}

  void png(const char* name, const QImage& img) {
    const QString path = dir_.filePath(QString::fromLatin1(name) + ".png");
    if (!img.save(path, "PNG")) fail(path);
  }
  // The colour file under `name`, and its mask under `maskName` when given.
  void art(const char* name, const Art& a, const char* maskName) {
    png(name, a.colour);
    if (maskName) png(maskName, a.mask);
  }
  void raw(const char* name, const QByteArray& bytes) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
        !f.flush())
      fail(path);
  }
  bool ok() const { return ok_; }

 private:
  void fail(const QString& path) {
    std::fprintf(stderr, "make_resources: cannot write %s\n", qPrintable(path));
    ok_ = false;
  }
  QDir dir_;
  bool ok_ = true;
};

// ---------------------------------------------------------------------------
// Shared shapes

QColor grey(int v, int a = 255) { return QColor(v, v, v, a); }

QLinearGradient vertical(double top, double bottom, const QColor& a, const QColor& b) {
  QLinearGradient g(0, top, 0, bottom);
  g.setColorAt(0, a);
  g.setColorAt(1, b);
  return g;
}

QPainterPath circle(QPointF c, double r) {
  QPainterPath path;
  path.addEllipse(c, r, r);
  return path;
}

QPainterPath roundRect(QRectF r, double radius) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  return path;
}

// A gear centred on `c`, with `teeth` slightly tapered teeth and a round hole.
QPainterPath gear(QPointF c, double outer, double root, int teeth, double hole) {
  QPainterPath path;
  const double step = 2 * kPi / teeth;
  auto at = [&](double r, double a) { return QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a)); };
  for (int i = 0; i < teeth; ++i) {
    const double a = i * step - kPi / 2;
    const QPointF pts[] = {at(root, a - 0.30 * step), at(outer, a - 0.19 * step),
                           at(outer, a + 0.19 * step), at(root, a + 0.30 * step)};
    if (i == 0)
      path.moveTo(pts[0]);
    else
      path.lineTo(pts[0]);
    for (int k = 1; k < 4; ++k) path.lineTo(pts[k]);
    path.lineTo(at(root, a + 0.5 * step));
  }
  path.closeSubpath();
  if (hole > 0) path = path.subtracted(circle(c, hole));
  return path;
}

// A white X of half-size `arm` centred on `c`.
void cross(QPainter& p, QPointF c, double arm, double width, const QColor& colour = Qt::white) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
  p.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
}

// A round button: gradient body, thin rim, white X.
void roundButton(QPainter& p, QPointF c, double r, const QColor& top, const QColor& bottom,
                 const QColor& rim, double rimWidth, double arm, double crossWidth) {
  p.setPen(Qt::NoPen);
  p.setBrush(rim);
  p.drawPath(circle(c, r));
  p.setBrush(vertical(c.y() - r, c.y() + r, top, bottom));
  p.drawPath(circle(c, r - rimWidth));
  cross(p, c, arm, crossWidth);
}

// ---------------------------------------------------------------------------
// The program's mark: a quill writing over a rounded application bar.
// Design space 128 x 128.

// The feather along +x, its nib at the origin, `len` long.
QPainterPath featherVane(double len) {
  const double base = 0.30 * len;
  QPainterPath vane;
  vane.moveTo(base, 0);
  vane.cubicTo(0.40 * len, -15, 0.62 * len, -22, 0.86 * len, -14);  // wide side
  vane.cubicTo(0.96 * len, -9, 1.02 * len, -3, 1.03 * len, 0);
  vane.cubicTo(1.0 * len, 4, 0.90 * len, 10, 0.72 * len, 12);  // narrow side
  vane.cubicTo(0.55 * len, 13, 0.42 * len, 9, base, 0);
  vane.closeSubpath();
  // Two splits in the vane make it read as a feather even when small.
  QPainterPath notches;
  notches.moveTo(0.50 * len, -25);
  notches.lineTo(0.60 * len, -7);
  notches.lineTo(0.57 * len, -25);
  notches.closeSubpath();
  notches.moveTo(0.72 * len, 20);
  notches.lineTo(0.78 * len, 5);
  notches.lineTo(0.80 * len, 20);
  notches.closeSubpath();
  return vane.subtracted(notches);
}

QPainterPath featherShaft(double len) {
  QPainterPath shaft;
  shaft.moveTo(0, 0);
  shaft.lineTo(0.16 * len, -2.6);
  shaft.lineTo(len, -0.6);
  shaft.lineTo(len, 0.6);
  shaft.lineTo(0.16 * len, 2.6);
  shaft.closeSubpath();
  return shaft;
}

void drawQuillbarMark(QPainter& p) {
  const QColor ink(26, 32, 48);
  p.translate(0, 5);  // centres the mark's height in the square

  // The bar with its application tiles.
  const QRectF bar(4, 68, 120, 46);
  p.setPen(QPen(ink, 2.5));
  p.setBrush(vertical(bar.top(), bar.bottom(), QColor(92, 104, 132), QColor(36, 42, 60)));
  p.drawPath(roundRect(bar, 15));
  p.setPen(QPen(QColor(255, 255, 255, 60), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawPath(roundRect(bar.adjusted(3, 3, -3, -3), 12));

  const QColor tiles[][2] = {{QColor(255, 128, 104), QColor(214, 70, 58)},
                             {QColor(255, 206, 96), QColor(226, 150, 40)},
                             {QColor(104, 210, 190), QColor(40, 150, 140)}};
  for (int i = 0; i < 3; ++i) {
    const QRectF t(56 + 22 * i, 80, 18, 22);
    p.setPen(QPen(ink, 1.5));
    p.setBrush(vertical(t.top(), t.bottom(), tiles[i][0], tiles[i][1]));
    p.drawPath(roundRect(t, 5));
  }

  // The quill, nib on the bar, leaning up to the right.
  const QPointF nib(22, 100);
  const QPointF tip(120, 8);
  const double len = std::hypot(tip.x() - nib.x(), tip.y() - nib.y());
  p.save();
  p.translate(nib);
  p.rotate(std::atan2(tip.y() - nib.y(), tip.x() - nib.x()) * 180 / kPi);

  const QPainterPath vane = featherVane(len);
  QLinearGradient across(0, -22, 0, 14);
  across.setColorAt(0, QColor(178, 208, 250));
  across.setColorAt(0.55, QColor(252, 253, 255));
  across.setColorAt(1, QColor(200, 222, 252));
  p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(across);
  p.drawPath(vane);

  // A few barbs, faint, running toward the tip.
  p.save();
  p.setClipPath(vane);
  p.setPen(QPen(QColor(120, 150, 205, 120), 1.2));
  for (double s : {0.38, 0.55, 0.72}) {
    p.drawLine(QPointF(s * len, 0), QPointF(s * len + 20, -18));
    p.drawLine(QPointF(s * len + 0.08 * len, 0), QPointF(s * len + 0.08 * len + 16, 13));
  }
  p.restore();

  const QPainterPath shaft = featherShaft(len);
  p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(244, 236, 214));
  p.drawPath(shaft);
  // The inked nib.
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawPath(shaft.intersected(roundRect(QRectF(-2, -4, 0.09 * len, 8), 0)));
  p.restore();

}

// The same mark as a flat glyph for the status area: the bar with a gap
// cut around the quill. Design space 28 x 21.
void drawStatusGlyph(QPainter& p) {
  const QColor glyph(24, 24, 24);
  const QColor halo(236, 236, 236);

  QPainterPath bar = roundRect(QRectF(2, 12.5, 24, 7), 3.5);
  for (int i = 0; i < 3; ++i) bar = bar.subtracted(roundRect(QRectF(12.5 + 4.2 * i, 14.5, 2.8, 3), 0.8));

  const QPointF nib(6, 17), tip(25.5, 1.5);
  const double len = std::hypot(tip.x() - nib.x(), tip.y() - nib.y());
  QTransform t;
  t.translate(nib.x(), nib.y());
  t.rotate(std::atan2(tip.y() - nib.y(), tip.x() - nib.x()) * 180 / kPi);
  t.scale(len / 136, len / 136);  // the quill's paths are made for the 128 design
  const QPainterPath quill = t.map(featherVane(136).united(featherShaft(136)));

  // The quill is set apart from the bar by a thin gap.
  QPainterPathStroker gapStroke;
  gapStroke.setWidth(2.4);
  bar = bar.subtracted(gapStroke.createStroke(quill).united(quill));
  const QPainterPath shape = bar.united(quill);

  // A light halo keeps the glyph legible on dark and light panels alike.
  p.setPen(QPen(halo, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(halo);
  p.drawPath(shape);
  p.setPen(Qt::NoPen);
  p.setBrush(glyph);
  p.drawPath(shape);
}

// ---------------------------------------------------------------------------
// Strip icons. Design space 24 x 24; each sits inside its own 24-pixel cell.

void drawDashboard(QPainter& p) {
  const QPointF c(12, 12.5);
  p.setPen(Qt::NoPen);
  p.setBrush(vertical(1, 24, grey(236), grey(150)));
  p.drawPath(circle(c, 11));
  QRadialGradient face(c, 10, c - QPointF(0, 4));
  face.setColorAt(0, QColor(70, 78, 96));
  face.setColorAt(1, QColor(24, 28, 38));
  p.setBrush(face);
  p.drawPath(circle(c, 9.6));

  // Ticks over the gauge's 270-degree sweep, the last ones red.
  for (int i = 0; i <= 6; ++i) {
    const double a = (135 + 45 * i) * kPi / 180;
    const QPointF dir(std::cos(a), std::sin(a));
    p.setPen(QPen(i >= 5 ? QColor(255, 92, 80) : grey(225), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + 6.4 * dir, c + 8.3 * dir);
  }
  // Needle pointing up and to the right.
  const double a = -40 * kPi / 180;
  p.setPen(QPen(QColor(255, 112, 64), 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, c + 7 * QPointF(std::cos(a), std::sin(a)));
  p.setPen(Qt::NoPen);
  p.setBrush(grey(235));
  p.drawPath(circle(c, 1.8));
}

void drawSystemPrefs(QPainter& p) {
  const QPointF c(12, 12);
  const QPainterPath g = gear(c, 11.2, 8.6, 10, 0);
  p.setPen(QPen(grey(52), 1.1, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
  p.setBrush(vertical(1, 23, grey(236), grey(140)));
  p.drawPath(g);
  p.setPen(QPen(grey(70), 1.0));
  p.setBrush(vertical(5, 19, grey(120), grey(200)));
  p.drawPath(circle(c, 5.6));
  p.setPen(Qt::NoPen);
  p.setBrush(vertical(8, 16, grey(40), grey(90)));
  p.drawPath(circle(c, 2.9));
}

void drawSoftwareUpdate(QPainter& p) {
  const QPointF c(12, 12);
  p.setPen(QPen(QColor(16, 58, 130), 1.0));
  p.setBrush(vertical(1, 23, QColor(96, 170, 255), QColor(28, 96, 210)));
  p.drawPath(circle(c, 10.8));

  // A circular arrow around a downward arrow.
  const QRectF ring(c.x() - 6.8, c.y() - 6.8, 13.6, 13.6);
  p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(ring, 100 * 16, 290 * 16);  // counter-clockwise from 100 degrees
  const double end = (100 + 290) * kPi / 180;
  const QPointF e = c + 6.8 * QPointF(std::cos(end), -std::sin(end));
  const QPointF along(-std::sin(end), -std::cos(end));  // direction of travel
  const QPointF out(std::cos(end), -std::sin(end));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  const QPointF head[] = {e + 3.4 * along, e - 3.0 * out, e + 3.0 * out};
  p.drawPolygon(head, 3);

  p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(12, 7.8), QPointF(12, 13.5));
  p.setPen(Qt::NoPen);
  const QPointF down[] = {QPointF(8.6, 12.4), QPointF(15.4, 12.4), QPointF(12, 16.4)};
  p.drawPolygon(down, 3);
}

void drawExpose(QPainter& p) {
  p.setPen(QPen(grey(16), 1.0));
  p.setBrush(vertical(1, 23, QColor(72, 80, 100), QColor(30, 34, 46)));
  p.drawPath(roundRect(QRectF(1, 1, 22, 22), 5));

  const QColor bars[] = {QColor(255, 120, 96), QColor(255, 196, 80), QColor(90, 200, 180),
                         QColor(110, 160, 255)};
  for (int i = 0; i < 4; ++i) {
    const QRectF w(4 + 8.5 * (i % 2), 4.5 + 8 * (i / 2), 7.5, 6.5);
    p.setPen(Qt::NoPen);
    p.setBrush(grey(240));
    p.drawPath(roundRect(w, 1.2));
    p.setBrush(bars[i]);
    QPainterPath titleBar;
    titleBar.addRect(QRectF(w.left(), w.top(), w.width(), 2.2));
    p.drawPath(roundRect(w, 1.2).intersected(titleBar));
  }
}

// Drawn at 24 and, scaled down, at 16.
void drawCamera(QPainter& p) {
  const QColor edge(28, 28, 32);
  QPainterPath body = roundRect(QRectF(1.5, 7, 21, 14), 3);
  body = body.united(roundRect(QRectF(7.5, 4, 9, 5), 1.5));
  p.setPen(QPen(edge, 1.0));
  p.setBrush(vertical(4, 21, grey(150), grey(66)));
  p.drawPath(body);

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 214, 110));
  p.drawPath(roundRect(QRectF(17.5, 9, 3, 2), 0.6));

  const QPointF lens(12, 14);
  p.setBrush(vertical(8, 20, grey(240), grey(150)));
  p.drawPath(circle(lens, 5.6));
  QRadialGradient glass(lens, 4.2, lens + QPointF(-1.2, -1.2));
  glass.setColorAt(0, QColor(96, 140, 210));
  glass.setColorAt(1, QColor(18, 30, 62));
  p.setBrush(glass);
  p.drawPath(circle(lens, 4.2));
  p.setBrush(QColor(255, 255, 255, 210));
  p.drawPath(circle(lens + QPointF(-1.5, -1.5), 1.1));
}

// ---------------------------------------------------------------------------
// Palette furniture

// Drawn at (-5, -5) into the palette's corner, so the button centres on
// (10, 10) there and fills the corner's 10-pixel arc. The palette is black
// and translucent: the body must be lighter than black to read.
void drawCloseBox(QPainter& p) {
  roundButton(p, QPointF(15, 15), 10, grey(118), grey(66), grey(196), 1.1, 3.6, 2.2);
}

// Quit badges: sit on the hovered cell's white outline, hence the dark rim.
void drawQuitBadge(QPainter& p, const QColor& top, const QColor& bottom) {
  roundButton(p, QPointF(8.5, 8.5), 8, top, bottom, grey(30), 1.0, 3.0, 1.8);
}

void drawPrefGear(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(grey(226));
  p.drawPath(gear(QPointF(6, 6), 5.8, 4.3, 7, 1.9));
}

// The address capsule behind the 110 x 16 label at (135, 4) of the strip: it
// starts one pixel above the label and is centred on it.
constexpr QSize kCapsule(110, 18);

void drawCapsule(QPainter& p, bool invert) {
  const QRectF r(0.5, 0.5, kCapsule.width() - 1, kCapsule.height() - 1);
  const double radius = r.height() / 2;
  if (!invert) {
    // The strip uses this picture's grey as the capsule's opacity too, so it
    // stays a dark, nearly even grey.
    p.setPen(QPen(grey(70), 1.0));
    p.setBrush(vertical(r.top(), r.bottom(), grey(52), grey(34)));
  } else {
    // Lighter than the resting capsule, yet dark enough for the white label.
    p.setPen(QPen(QColor(200, 222, 255), 1.0));
    p.setBrush(vertical(r.top(), r.bottom(), QColor(96, 150, 236), QColor(52, 104, 200)));
  }
  p.drawPath(roundRect(r, radius));
}

// ---------------------------------------------------------------------------
// The click sound: a short, soft tick of decaying tones and a little noise,
// as 16-bit mono PCM in a RIFF WAVE file.

void putLE(QByteArray& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

QByteArray clickSound() {
  constexpr int kRate = 44100;
  constexpr int kSamples = kRate * 40 / 1000;
  std::vector<int16_t> pcm(kSamples);
  uint32_t seed = 0x2545F491u;  // fixed, so every build writes the same file
  for (int i = 0; i < kSamples; ++i) {
    const double t = double(i) / kRate;
    seed = seed * 1664525u + 1013904223u;
    const double noise = double(seed >> 8) / double(1u << 24) * 2 - 1;
    const double attack = std::min(1.0, t / 0.0008);
    const double tone = 0.55 * std::sin(2 * kPi * 1850 * t) * std::exp(-t / 0.0045) +
                        0.35 * std::sin(2 * kPi * 620 * t) * std::exp(-t / 0.0090);
    const double tick = 0.25 * noise * std::exp(-t / 0.0012);
    // The tail fades to exact silence so the sound ends without a pop.
    const double tail = std::min(1.0, double(kSamples - 1 - i) / (kRate * 0.005));
    const double s = 0.6 * attack * tail * (tone + tick);
    pcm[i] = int16_t(std::lround(std::clamp(s, -1.0, 1.0) * 32767));
  }

  const uint32_t dataBytes = kSamples * 2;
  QByteArray wav;
  wav.append("RIFF");
  putLE(wav, 36 + dataBytes, 4);
  wav.append("WAVE");
  wav.append("fmt ");
  putLE(wav, 16, 4);
  putLE(wav, 1, 2);  // PCM
  putLE(wav, 1, 2);  // mono
  putLE(wav, kRate, 4);
  putLE(wav, kRate * 2, 4);  // byte rate
  putLE(wav, 2, 2);          // block align
  putLE(wav, 16, 2);         // bits per sample
  wav.append("data");
  putLE(wav, dataBytes, 4);
  for (int16_t s : pcm) putLE(wav, uint16_t(s), 2);
  return wav;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_resources OUTDIR\n");
    return 2;
  }
  // Draws off screen; no display is needed at build time.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  const QString outDir = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(outDir)) {
    std::fprintf(stderr, "make_resources: cannot create %s\n", argv[1]);
    return 1;
  }
  Writer out{QDir(outDir)};

  // The program's icon: the splash's mask layer is the icon's own shape.
  const Art mark128 = paintSquare(128, 128, drawQuillbarMark);
  out.art("MainIcon", mark128, "MainIconMask2");
  out.png("MainIconMask", mark128.mask);
  out.art("MainIcon64", paintSquare(64, 128, drawQuillbarMark), "MainIcon64Mask2");

  out.art("MenuBarIcon", paint(QSize(28, 21), 0, drawStatusGlyph), "MenuBarIconMask");

  out.art("DashboardIcon24", paintSquare(24, 24, drawDashboard), "DashboardIcon24Mask");
  out.art("SystemPrefIcon24", paintSquare(24, 24, drawSystemPrefs), "SystemPrefIcon24Mask");
  out.art("SoftwareUpdateIcon24", paintSquare(24, 24, drawSoftwareUpdate),
          "SoftwareUpdateIcon24Mask");
  out.art("ExposeIcon24", paintSquare(24, 24, drawExpose), "ExposeIcon24Mask");
  out.art("CameraIcon24", paintSquare(24, 24, drawCamera), "CameraIcon24Mask");
  out.art("CameraIcon16", paintSquare(16, 24, drawCamera), "CameraIcon16Mask");

  out.art("GroupRoundImage", paint(kCapsule, 0, [](QPainter& p) { drawCapsule(p, false); }),
          "GroupRoundImageMask");
  out.art("GroupRoundInvertImage", paint(kCapsule, 0, [](QPainter& p) { drawCapsule(p, true); }),
          "GroupRoundInvertImageMask");

  out.art("CloseIcon30", paintSquare(30, 0, drawCloseBox), "CloseIcon30Mask");
  // Both badges share the red one's mask.
  out.art("RedCloseIcon18", paintSquare(18, 0, [](QPainter& p) {
            drawQuitBadge(p, QColor(255, 110, 96), QColor(200, 30, 30));
          }), "RedCloseIcon18Mask");
  out.art("GrayCloseIcon18", paintSquare(18, 0, [](QPainter& p) {
            drawQuitBadge(p, grey(176), grey(104));
          }), nullptr);
  out.art("PrefIcon12", paintSquare(12, 0, drawPrefGear), "PrefIcon12Mask");

  out.raw("Single Click", clickSound());

  return out.ok() ? 0 : 1;
}
