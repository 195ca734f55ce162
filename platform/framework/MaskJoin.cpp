// A picture joined with its mask: the colour shows where the mask is black.
#include <algorithm>

#include "platform/framework/Picture.h"
#include "platform/framework/PictureData.h"
#include "platform/framework/PixelRows.h"

namespace qb {

namespace {

// The row loops read each pixel as one 32-bit word, so both images must be in picture format; an
// image already in it is returned unconverted.
QImage InFormat(const QImage& img) {
  return img.format() == kPictureFormat ? img : img.convertToFormat(kPictureFormat);
}

}  // namespace

QImage JoinWithMask(const QImage& colour, const QImage& mask) {
  if (colour.isNull()) return QImage();
  const QImage c = InFormat(colour);
  const QImage m = mask.isNull() ? QImage() : InFormat(mask);
  QImage out(c.size(), kPictureFormat);
  const int w = c.width(), h = c.height();
  // Only the overlap of the two sizes is joined, and the rest is copied as it is. With a 10×10
  // picture and a 6×4 mask, rows 0–3 join six pixels and copy four, and rows 4–9 copy all ten. A
  // null mask has size 0, so everything is copied.
  const int mw = std::min(w, m.width()), mh = std::min(h, m.height());
  for (int y = 0; y < h; ++y) {
    const auto* cs = reinterpret_cast<const uint32_t*>(c.constScanLine(y));
    auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
    int x = 0;
    if (y < mh) {
      JoinRow(cs, reinterpret_cast<const uint32_t*>(m.constScanLine(y)), o, mw);
      x = mw;
    }
    std::copy(cs + x, cs + w, o + x);
  }
  return out;
}

const QImage& JoinedImage(const Picture& pic, const Picture* mask) {
  PictureData& d = pic.Data();
  if (!mask || d.image.isNull()) return d.image;
  const uint64_t maskGen = mask->Generation();
  // The join is rebuilt when the picture or the mask has a new generation since the last join, or
  // when nothing is kept yet.
  if (d.joinedGen != d.generation || d.joinedMaskGen != maskGen || d.joined.isNull()) {
    d.joined = JoinWithMask(d.image, mask->Data().image);
    d.joinedGen = d.generation;
    d.joinedMaskGen = maskGen;
  }
  return d.joined;
}

const QImage& ShownImage(Picture& pic) {
  const Ref<Picture> mask = pic.Mask(false);
  return JoinedImage(pic, mask.get());
}

}  // namespace qb
