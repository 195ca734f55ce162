#pragma once
// The masked-image painting of the palette, the strip and the splash: a colour
// picture and a mask picture joined into one image, painted on the window.
#include "platform/framework/Picture.h"
#include "platform/framework/Ref.h"
#include "platform/kit/QuartzMBS.h"

namespace qb {

class Window;

// Both pictures through BitmapMBS, joined by CGCreateImageMBS.
Ref<CGImageMBS> JoinMaskedImage(const Ref<Picture>& colour, const Ref<Picture>& mask);

// Clears the whole window, draws `pic` at (0, 0) at its own size and flushes.
// Nothing is drawn without a picture; errors while painting are discarded.
void PaintMaskedImage(Window& w, const Ref<CGImageMBS>& pic);

}  // namespace qb
