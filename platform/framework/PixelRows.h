#pragma once
// Inside the platform only: rows of premultiplied ARGB32 pixels, as pictures
// hold them. Each routine rounds exactly as QPainter's raster engine does, so
// either may draw the same picture.
#include <cstdint>

namespace qb {

// `n` pixels of one value.
void FillRow(uint32_t* d, int n, uint32_t px);

// The join of `n` colour pixels with their mask pixels: every channel of the
// colour times how much the mask shows (255 - its grey, a transparent mask
// pixel reading as white paper) / 255.
void JoinRow(const uint32_t* colour, const uint32_t* mask, uint32_t* out, int n);

// `n` pixels of `src` laid over `dst` (source-over).
void OverRow(const uint32_t* src, uint32_t* dst, int n);

// `n` pixels covered `coverage`/255 by an opaque `colour`, as an antialiased
// fill lays its colour on the pixels along its edge.
void CoverRow(uint32_t* dst, int n, uint32_t colour, uint32_t coverage);

}  // namespace qb
