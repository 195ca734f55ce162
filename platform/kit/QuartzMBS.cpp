// Quartz-style images and a window's drawing context, on the window's surface
// picture. Rectangles are top-left based window coordinates, truncated to
// whole pixels.
#include "platform/kit/QuartzMBS.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/framework/Picture.h"
#include "platform/framework/PictureData.h"
#include "platform/framework/Window.h"
#include "platform/kit/CGImageData.h"

namespace qb {

namespace {

// Truncates toward zero instead of rounding: Left 10.7 and Width 5.9 give x 10 and width 5.
// Negative sizes pass through and are dropped later by the empty or non-positive size checks.
QRect ToPixels(const CGRectMBS& r) {
  return QRect(static_cast<int>(r.Left), static_cast<int>(r.Top), static_cast<int>(r.Width),
               static_cast<int>(r.Height));
}

// Out-of-range components are clamped before scaling: 0.5 gives lround(127.5) = 128, and 1.2 gives
// 255.
int Channel(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

}  // namespace

// A null data pointer is replaced by empty image data, so Width and Height can always dereference
// data_.
CGImageMBS::CGImageMBS(std::shared_ptr<CGImageData> data)
    : data_(data ? std::move(data) : std::make_shared<CGImageData>()) {}
CGImageMBS::~CGImageMBS() = default;
int CGImageMBS::Width() const { return data_->image.width(); }
int CGImageMBS::Height() const { return data_->image.height(); }

// A null mask is allowed; a null picture yields no image.
Ref<CGImageMBS> CGCreateImageMBS(const Ref<Picture>& pic, const Ref<Picture>& mask) {
  if (!pic) return nullptr;
  auto data = std::make_shared<CGImageData>();
  // Only the mask given here applies, not the picture's own.
  data->image = JoinedImage(*pic, mask.get());
  return New<CGImageMBS>(std::move(data));
}

Ref<CGImageMBS> CGCreateImageMBS(const Ref<BitmapMBS>& pic, const Ref<BitmapMBS>& mask) {
  if (!pic) return nullptr;
  // Unwraps both bitmaps into the Picture overload; a null mask bitmap becomes an empty Ref.
  return CGCreateImageMBS(pic->Pic, mask ? mask->Pic : Ref<Picture>());
}

CGRectMBS CGMakeRectMBS(double left, double top, double width, double height) {
  return CGRectMBS{left, top, width, height};
}

CGContextMBS::CGContextMBS(Window& w) : w_(w) {}

void CGContextMBS::ClearRect(const CGRectMBS& r) {
  Picture& surface = w_.Surface();
  QImage& img = surface.Data().image;
  // Clipping to the surface means a rectangle wholly outside it changes nothing and skips the
  // bookkeeping below.
  const QRect px = ToPixels(r).intersected(img.rect());
  if (px.isEmpty()) return;
  // When the whole surface is cleared, it swaps in a blank image rather than writing every pixel.
  if (px == img.rect()) {
    img = BlankImage(img.width(), img.height(), 0);  // shared until drawn on
  } else if (img.format() == kPictureFormat) {
    // Transparent is all zero bits.
    const qsizetype stride = img.bytesPerLine();
    // Byte offset of the first cleared pixel, at 4 bytes a pixel: for (3, 2) with a stride of 512,
    // 2*512 + 12 = 1036.
    uchar* row = img.bits() + px.y() * stride + px.x() * qsizetype{4};
    for (int y = 0; y < px.height(); ++y, row += stride)
      std::fill_n(reinterpret_cast<uint32_t*>(row), px.width(), 0u);
  } else {
    QPainter p(&img);
    // Source mode makes transparent replace the pixels; blending transparent over them would leave
    // them unchanged.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(px, Qt::transparent);
  }
  surface.Touch();
  // Recorded after Touch, so DrawPicture can compare this rectangle's generation with the
  // surface's current one.
  surface.Data().cleared = px;
  surface.Data().clearedGen = surface.Generation();
}

void CGContextMBS::DrawPicture(const Ref<CGImageMBS>& image, const CGRectMBS& r) {
  if (!image) return;
  const QImage& src = image->Data().image;
  const QRect px = ToPixels(r);
  if (src.isNull() || px.width() <= 0 || px.height() <= 0) return;
  Picture& surface = w_.Surface();
  QImage& img = surface.Data().image;
  if (img.isNull()) return;
  const QImage fitted =
      px.size() == src.size()
          ? src
          : src.scaled(px.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Over pixels cleared since the last drawing, laying the image over them
  // is copying it, and over the whole surface, sharing its pixels.
  const PictureData& d = surface.Data();
  // Holds only if nothing touched the surface since the clear and the cleared rectangle covers the
  // visible target.
  const bool overCleared =
      d.clearedGen == surface.Generation() && d.cleared.contains(px.intersected(img.rect()));
  if (overCleared && px == img.rect() && fitted.format() == img.format())
    img = fitted;
  else
    PutImage(img, px.x(), px.y(), fitted, overCleared);
  surface.Touch();
}

void CGContextMBS::FillRect(const CGRectMBS& r) {
  Picture& surface = w_.Surface();
  QImage& img = surface.Data().image;
  const QRect px = ToPixels(r).intersected(img.rect());
  if (px.isEmpty()) return;
  QPainter p(&img);
  p.fillRect(px, QColor(Channel(fill_[0]), Channel(fill_[1]), Channel(fill_[2]),
                        Channel(fill_[3])));
  // Painting is ended before Touch marks the surface changed.
  p.end();
  surface.Touch();
}

void CGContextMBS::SetRGBFillColor(double r, double g, double b, double a) {
  // Stored unclamped; Channel clamps them when FillRect uses them.
  fill_[0] = r;
  fill_[1] = g;
  fill_[2] = b;
  fill_[3] = a;
}

void CGContextMBS::SetRGBStrokeColor(double r, double g, double b, double a) {
  stroke_[0] = r;
  stroke_[1] = g;
  stroke_[2] = b;
  stroke_[3] = a;
}

void CGContextMBS::Flush() { w_.Present(); }

Ref<CGContextMBS> WindowCGContextMBS(Window& w) { return New<CGContextMBS>(w); }

}  // namespace qb
