// How the controls look: a light, Mac-like style. Every control draws in
// window coordinates inside its own rectangle (text may let its descenders
// hang below a label that is shorter than one line).
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/framework/Controls.h"
#include "platform/framework/Picture.h"
#include "platform/framework/PictureData.h"

namespace qb {

namespace {

// A painter on the window's picture, clipped to `clip`; the picture counts as
// changed once the painter is done.
class ControlPainter {
 public:
  // With no image or an empty clip no painter is made; callers test the object with operator bool
  // before drawing.
  ControlPainter(Graphics& g, const QRect& clip) : pic_(g.Owner()) {
    QImage& img = pic_.Data().image;
    if (img.isNull() || clip.isEmpty()) return;
    p_.emplace(&img);
    p_->setRenderHint(QPainter::Antialiasing, true);
    p_->setRenderHint(QPainter::TextAntialiasing, true);
    p_->setClipRect(clip);
  }
  // Ends the painter before Touch, so the picture is marked changed only after its pixels are
  // written; if no painter was made, nothing is touched.
  ~ControlPainter() {
    if (!p_) return;
    p_->end();
    pic_.Touch();
  }
  ControlPainter(const ControlPainter&) = delete;
  ControlPainter& operator=(const ControlPainter&) = delete;

  explicit operator bool() const { return p_.has_value(); }
  QPainter& operator*() { return *p_; }
  QPainter* operator->() { return &*p_; }

 private:
  // The Graphics owner's picture, which must outlive this object.
  Picture& pic_;
  std::optional<QPainter> p_;
};

QRect Bounds(const Control& c) { return QRect(c.Left(), c.Top(), c.Width(), c.Height()); }

const QFont& FontOf(const TextControl& c) {
  return FontFor(c.TextFont, c.TextSize, c.Bold, c.Italic, c.Underline);
}

QColor InkOf(const TextControl& c) {
  const QColor ink(c.TextColor.r, c.TextColor.g, c.TextColor.b);
  // Disabled black ink (0, 0, 0) becomes (80, 80, 80), and white becomes (207, 207, 207).
  if (c.Enabled()) return ink;
  // Disabled: halfway to a mid grey.
  return QColor((ink.red() + 160) / 2, (ink.green() + 160) / 2, (ink.blue() + 160) / 2);
}

// The baseline that centres one line of `font` in a box of `height` at `top`.
double CentredBaseline(const QFont& font, int top, int height) {
  const int ascent = AscentOf(font), descent = DescentOf(font);
  // With ascent 12 and descent 4 in a box of height 20 at top 100: floor((20 - 16) / 2) = 2, so
  // the baseline is 100 + 2 + 12 = 114.
  return top + std::floor((height - (ascent + descent)) / 2.0) + ascent;
}

QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
  QLinearGradient grad(r.topLeft(), r.bottomLeft());
  grad.setColorAt(0, top);
  grad.setColorAt(1, bottom);
  return grad;
}

// A rounded face with a one-pixel border sitting on whole pixels.
void Face(QPainter& p, const QRect& box, double radius, const QColor& top, const QColor& bottom,
          const QColor& border) {
  // Insetting by half a pixel puts the one-pixel pen on pixel centres, so the border fills exactly
  // the outer ring of box instead of smearing across two pixels.
  const QRectF r = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(border, 1));
  p.setBrush(Vertical(r, top, bottom));
  p.drawRoundedRect(r, radius, radius);
}

void CentredCaption(QPainter& p, const TextControl& c, const std::string& caption,
                    const QRect& box) {
  if (caption.empty()) return;
  const QFont& font = FontOf(c);
  p.setPen(InkOf(c));
  // Align 1 centres the line across box.width(), as StaticText's TextAlign 1 does.
  PaintText(p, font, QString::fromStdString(caption), box.left(),
            CentredBaseline(font, box.top(), box.height()), 0, 1, box.width());
}

}  // namespace

void StaticText::Draw(Graphics& g) {
  // Empty text or a width of zero or less draws nothing; a zero height still draws, because the
  // clip grows to one line.
  if (!Visible() || Text().empty() || Width() <= 0) return;
  const QFont& font = FontOf(*this);
  const int ascent = AscentOf(font);
  const int firstLine = ascent + DescentOf(font);
  // The clip is at least one line tall: height 10 with ascent 12 and descent 4 clips to 16.
  ControlPainter p(g, QRect(Left(), Top(), Width(), std::max(Height(), firstLine)));
  if (!p) return;
  p->setPen(InkOf(*this));
  // The first baseline sits one ascent below Top, so the text starts at the label's top edge
  // rather than being centred.
  PaintText(*p, font, QString::fromStdString(Text()), Left(), Top() + ascent,
            Multiline ? Width() : 0, TextAlign, Width());
}

// The backdrop sits at the canvas's top-left at its own size, cut by its mask
// and by the canvas's edges. Paint gets the window's Graphics, so it draws in
// window coordinates.
void Canvas::Draw(Graphics& g) {
  if (!Visible()) return;
  // A missing or empty backdrop skips straight to Paint, which still runs.
  if (Backdrop && Backdrop->Width() > 0 && Backdrop->Height() > 0) {
    const QImage shown = ShownImage(*Backdrop);
    ControlPainter p(g, Bounds(*this));
    if (p) p->drawImage(Left(), Top(), shown);
  }
  // The backdrop's painter has already ended here, so Paint is not held to the canvas's clip by
  // it.
  if (Paint) Paint(g);
}

void PushButton::Draw(Graphics& g) {
  if (!Visible() || Width() <= 0 || Height() <= 0) return;
  ControlPainter p(g, Bounds(*this));
  if (!p) return;
  // Radius 5, but never more than half the height, so an 8-pixel-tall button gets radius 4 and
  // round ends.
  const double radius = std::min(5.0, Height() / 2.0);
  // Pressed wins over Default, and a disabled default button looks like a plain one.
  if (Pressed())
    Face(*p, Bounds(*this), radius, QColor(176, 190, 212), QColor(150, 166, 192),
         QColor(100, 112, 136));
  else if (Default && Enabled())
    Face(*p, Bounds(*this), radius, QColor(226, 238, 252), QColor(184, 210, 244),
         QColor(92, 128, 196));
  else
    Face(*p, Bounds(*this), radius, QColor(255, 255, 255), QColor(232, 232, 232),
         QColor(158, 158, 158));
  CentredCaption(*p, *this, Caption(), Bounds(*this));
}

void BevelButton::Draw(Graphics& g) {
  if (!Visible() || Width() <= 0 || Height() <= 0) return;
  const QRect box = Bounds(*this);
  ControlPainter p(g, box);
  if (!p) return;
  if (Pressed())
    Face(*p, box, 2, QColor(198, 198, 198), QColor(182, 182, 182), QColor(120, 120, 120));
  else
    Face(*p, box, 2, QColor(250, 250, 250), QColor(224, 224, 224), QColor(148, 148, 148));
  // A lit top edge gives the bevel.
  p->setPen(QPen(Pressed() ? QColor(170, 170, 170) : QColor(255, 255, 255), 1));
  // The highlight runs along the middle of the second row, just inside the border, and stops short
  // of the rounded corners.
  p->drawLine(QPointF(box.left() + 2, box.top() + 1.5), QPointF(box.right() - 1, box.top() + 1.5));

  QRect text = box;
  if (Icon && Icon->Width() > 0 && Icon->Height() > 0) {
    const QImage icon = ShownImage(*Icon);
    // Centred vertically; an icon taller than the button gets a negative offset and is cut by the
    // clip.
    const int iy = box.top() + (box.height() - icon.height()) / 2;
    if (Caption().empty()) {
      p->drawImage(box.left() + (box.width() - icon.width()) / 2, iy, icon);
    } else {
      p->drawImage(box.left() + 4, iy, icon);
      // The caption's box starts just past the icon, so CentredCaption centres it in the remaining
      // width.
      text.setLeft(box.left() + 4 + icon.width());
    }
  }
  CentredCaption(*p, *this, Caption(), text);
}

void CheckBox::Draw(Graphics& g) {
  if (!Visible() || Width() <= 0 || Height() <= 0) return;
  ControlPainter p(g, Bounds(*this));
  if (!p) return;
  constexpr int kBox = 14;
  // A 14-pixel square one pixel in from the left and centred vertically: a height of 20 puts its
  // top at Top + 3.
  const QRect box(Left() + 1, Top() + (Height() - kBox) / 2, kBox, kBox);
  if (Pressed())
    Face(*p, box, 3, QColor(200, 206, 216), QColor(184, 192, 206), QColor(110, 116, 130));
  else
    Face(*p, box, 3, QColor(255, 255, 255), QColor(236, 236, 236), QColor(140, 140, 140));
  if (Value()) {
    // The tick's points are offsets inside the 14-pixel box, so it moves with the box.
    QPainterPath tick;
    tick.moveTo(box.left() + 3.5, box.top() + 7.5);
    tick.lineTo(box.left() + 6.0, box.top() + 10.5);
    tick.lineTo(box.left() + 11.0, box.top() + 3.5);
    p->setBrush(Qt::NoBrush);
    // The tick greys when disabled, as the caption does through InkOf.
    p->setPen(QPen(Enabled() ? QColor(34, 34, 34) : QColor(150, 150, 150), 2, Qt::SolidLine,
                   Qt::RoundCap, Qt::RoundJoin));
    p->drawPath(tick);
  }
  if (!Caption().empty()) {
    const QFont& font = FontOf(*this);
    p->setPen(InkOf(*this));
    // box.right() is the box's last column, so the caption starts 6 pixels past it, with its
    // baseline centred over the whole control height and no width limit.
    PaintText(*p, font, QString::fromStdString(Caption()), box.right() + 6,
              CentredBaseline(font, Top(), Height()), 0);
  }
}

void GroupBox::Draw(Graphics& g) {
  if (!Visible() || Width() <= 0 || Height() <= 0) return;
  const QFont& font = FontOf(*this);
  const int ascent = AscentOf(font);
  const int lineHeight = ascent + DescentOf(font);
  const QString caption = QString::fromStdString(Caption());
  ControlPainter p(g, Bounds(*this));
  if (!p) return;

  // With a caption, the frame's top edge drops to the middle of the caption line so the text sits
  // across it.
  const int frameTop = Caption().empty() ? Top() : Top() + lineHeight / 2;
  const QRectF frame =
      QRectF(Left(), frameTop, Width(), Top() + Height() - frameTop).adjusted(0.5, 0.5, -0.5, -0.5);
  const int captionLeft = Left() + 10;
  QRegion around(Bounds(*this));
  if (!caption.isEmpty())  // the frame's top edge breaks under the caption
    around -= QRect(captionLeft - 4, Top(), AdvanceOf(font, caption) + 8, lineHeight);
  // save and restore keep the narrowed clip away from the caption drawn afterwards.
  p->save();
  p->setClipRegion(around, Qt::IntersectClip);
  p->setPen(QPen(QColor(176, 176, 176), 1));
  p->setBrush(Qt::NoBrush);
  p->drawRoundedRect(frame, 4, 4);
  p->restore();

  if (!caption.isEmpty()) {
    p->setPen(InkOf(*this));
    // The caption starts 10 pixels in, with its baseline one ascent below Top, inside the gap cut
    // from the frame.
    PaintText(*p, font, caption, captionLeft, Top() + ascent, 0);
  }
}

}  // namespace qb
