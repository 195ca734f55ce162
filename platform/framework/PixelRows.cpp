// Rows of pixels: plain code for any processor, four pixels at a time with
// SSE2, and the join eight at a time with AVX2 where the processor has it. All three do the same
// arithmetic, that of QPainter's raster engine: x * a / 255 per channel as
// (t + (t >> 8) + 0x80) >> 8 with t = x * a.
#include "platform/framework/PixelRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define QB_HAVE_AVX2 1
#define QB_AVX2 __attribute__((target("avx2")))
#endif

namespace qb {

namespace {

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
// exceed the alpha, so the sums stay within 255. For an opaque grey this is
// 255 - the grey.
inline uint32_t MaskShows(uint32_t m) {
  const uint32_t paper = 255 - (m >> 24);
  const uint32_t r = ((m >> 16) & 0xff) + paper, g = ((m >> 8) & 0xff) + paper,
                 b = (m & 0xff) + paper;
  return 255 - ((r * 11 + g * 16 + b * 5) >> 5);
}

// Premultiplied `s` laid over `d`. With this rounding an opaque `s` replaces
// `d` and a zero one leaves it as it is.
inline uint32_t Over(uint32_t s, uint32_t d) { return s + ScalePixel(d, 255 - (s >> 24)); }

constexpr uint32_t kOpaqueBlack = 0xff000000u;

#if defined(__SSE2__)
// `f` holds each pixel's factor in both 16-bit halves of its lane.
inline __m128i ScalePixels(__m128i px, __m128i f) {
  const __m128i low = _mm_set1_epi32(0x00ff00ff), half = _mm_set1_epi16(0x80);
  __m128i rb = _mm_mullo_epi16(_mm_and_si128(px, low), f);
  __m128i ag = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(px, 8), low), f);
  rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
  ag = _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half);
  return _mm_or_si128(rb, _mm_andnot_si128(low, ag));
}

inline __m128i Doubled(__m128i f) { return _mm_or_si128(f, _mm_slli_epi32(f, 16)); }

inline __m128i MaskShows(__m128i m) {
  const __m128i ff = _mm_set1_epi32(0xff);
  const __m128i paper = _mm_sub_epi32(ff, _mm_srli_epi32(m, 24));
  const __m128i r = _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(m, 16), ff), paper);
  const __m128i g = _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(m, 8), ff), paper);
  const __m128i b = _mm_add_epi32(_mm_and_si128(m, ff), paper);
  // Each term stays below 2^16, so 16-bit products serve.
  const __m128i sum = _mm_add_epi32(
      _mm_add_epi32(_mm_mullo_epi16(r, _mm_set1_epi32(11)), _mm_slli_epi32(g, 4)),
      _mm_mullo_epi16(b, _mm_set1_epi32(5)));
  return _mm_sub_epi32(ff, _mm_srli_epi32(sum, 5));
}

inline __m128i Over(__m128i s, __m128i d) {
  const __m128i f = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
  return _mm_add_epi32(s, ScalePixels(d, Doubled(f)));
}

inline bool Same(__m128i a, __m128i b) {
  return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xffff;
}

// From pixel x on, four at a time; returns where it stopped.
int JoinRow4(const uint32_t* c, const uint32_t* m, uint32_t* o, int x, int n) {
  // Masks run in long stretches of black, white or one grey, and pictures in
  // stretches of one colour: most groups need no arithmetic.
  const __m128i black = _mm_set1_epi32(static_cast<int>(kOpaqueBlack));
  const __m128i white = _mm_set1_epi32(-1);
  __m128i lastC = _mm_setzero_si128(), lastM = white, lastOut = _mm_setzero_si128();
  for (; x + 4 <= n; x += 4) {
    const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
    const __m128i mv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x));
    if (!Same(mv, lastM) || !Same(cv, lastC)) {
      lastOut = Same(mv, black)   ? cv
                : Same(mv, white) ? _mm_setzero_si128()
                                  : ScalePixels(cv, Doubled(MaskShows(mv)));
      lastM = mv;
      lastC = cv;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), lastOut);
  }
  return x;
}

int OverRow4(const uint32_t* s, uint32_t* d, int x, int n) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(kOpaqueBlack));
  for (; x + 4 <= n; x += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    // Icons are mostly opaque or clear: those need no arithmetic.
    if (Same(_mm_and_si128(sv, alpha), alpha)) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), sv);
    } else if (!Same(sv, _mm_setzero_si128())) {
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), Over(sv, dv));
    }
  }
  return x;
}
#endif

#if defined(QB_HAVE_AVX2)
// The join, eight at a time.
QB_AVX2 inline __m256i ScalePixels(__m256i px, __m256i f) {
  const __m256i low = _mm256_set1_epi32(0x00ff00ff), half = _mm256_set1_epi16(0x80);
  __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(px, low), f);
  __m256i ag = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(px, 8), low), f);
  rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half),
                         8);
  ag = _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half);
  return _mm256_or_si256(rb, _mm256_andnot_si256(low, ag));
}

QB_AVX2 inline __m256i Doubled(__m256i f) {
  return _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
}

QB_AVX2 inline __m256i MaskShows(__m256i m) {
  const __m256i ff = _mm256_set1_epi32(0xff);
  const __m256i paper = _mm256_sub_epi32(ff, _mm256_srli_epi32(m, 24));
  const __m256i r = _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(m, 16), ff), paper);
  const __m256i g = _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(m, 8), ff), paper);
  const __m256i b = _mm256_add_epi32(_mm256_and_si256(m, ff), paper);
  const __m256i sum = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_mullo_epi16(r, _mm256_set1_epi32(11)), _mm256_slli_epi32(g, 4)),
      _mm256_mullo_epi16(b, _mm256_set1_epi32(5)));
  return _mm256_sub_epi32(ff, _mm256_srli_epi32(sum, 5));
}

QB_AVX2 inline bool Same(__m256i a, __m256i b) {
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1;
}

QB_AVX2 int JoinRow8(const uint32_t* c, const uint32_t* m, uint32_t* o, int n) {
  const __m256i black = _mm256_set1_epi32(static_cast<int>(kOpaqueBlack));
  const __m256i white = _mm256_set1_epi32(-1);
  __m256i lastC = _mm256_setzero_si256(), lastM = white, lastOut = _mm256_setzero_si256();
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i cv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + x));
    const __m256i mv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + x));
    if (!Same(mv, lastM) || !Same(cv, lastC)) {
      lastOut = Same(mv, black)   ? cv
                : Same(mv, white) ? _mm256_setzero_si256()
                                  : ScalePixels(cv, Doubled(MaskShows(mv)));
      lastM = mv;
      lastC = cv;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x), lastOut);
  }
  return x;
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

}  // namespace

void FillRow(uint32_t* d, int n, uint32_t px) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(static_cast<int>(px));
  for (; x + 4 <= n; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), v);
#endif
  for (; x < n; ++x) d[x] = px;
}

void JoinRow(const uint32_t* colour, const uint32_t* mask, uint32_t* out, int n) {
  int x = 0;
#if defined(QB_HAVE_AVX2)
  if (HasAvx2()) x = JoinRow8(colour, mask, out, n);
#endif
#if defined(__SSE2__)
  x = JoinRow4(colour, mask, out, x, n);
#endif
  for (; x < n; ++x) out[x] = ScalePixel(colour[x], MaskShows(mask[x]));
}

void OverRow(const uint32_t* src, uint32_t* dst, int n) {
  int x = 0;
  // Icon rows are short: eight at a time gains nothing there.
#if defined(__SSE2__)
  x = OverRow4(src, dst, x, n);
#endif
  for (; x < n; ++x) dst[x] = Over(src[x], dst[x]);
}

void CoverRow(uint32_t* dst, int n, uint32_t colour, uint32_t coverage) {
  if (coverage >= 255) return FillRow(dst, n, colour);
  const uint32_t part = ScalePixel(colour, coverage), rest = 255 - coverage;
  for (int x = 0; x < n; ++x) dst[x] = part + ScalePixel(dst[x], rest);
}

}  // namespace qb
