#include "core/MaskedImage.h"

#include <exception>

#include "platform/framework/Window.h"

namespace qb {

Ref<CGImageMBS> JoinMaskedImage(const Ref<Picture>& colour, const Ref<Picture>& mask) {
  return CGCreateImageMBS(New<BitmapMBS>(colour), New<BitmapMBS>(mask));
}

void PaintMaskedImage(Window& w, const Ref<CGImageMBS>& pic) {
  if (!pic) return;
  try {
    Ref<CGContextMBS> ctx = WindowCGContextMBS(w);
    ctx->ClearRect(CGMakeRectMBS(0, 0, w.Width(), w.Height()));
    ctx->DrawPicture(pic, CGMakeRectMBS(0, 0, pic->Width(), pic->Height()));
    ctx->Flush();
  } catch (const std::exception&) {
    // A paint that fails draws nothing more; the next paint tries again.
  }
}

}  // namespace qb
