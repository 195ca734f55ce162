#pragma once
// Inside the platform only: the pixels of a CGImageMBS.
#include <QImage>

namespace qb {

struct CGImageData {
  QImage image;  // Format_ARGB32_Premultiplied
};

}  // namespace qb
