/*
 * Draws rows of 32-bit pixels onto a target in three ways: blended, tinted and blended, or added.
 * Each way has a scalar row function and, on x86, an SSE2 and an AVX2 one, grouped in a Kernel
 * that is picked for the CPU on first use and can be swapped by name. The public block functions
 * drop empty blocks, fetch one row function and step it down the block by byte pitch. Vector rows
 * take whole groups of pixels and pass the leftover to the next narrower version, so versions must
 * agree to the bit or a block's right edge would look different.
 */
#include "engine/sdl/alpha_blend.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Left undefined on other CPUs, where the tests below read it as 0 and just the scalar code is
// built.
#define ENGINE_BLEND_X86 1
#endif

namespace engine {

namespace {

// Applies the header's formula pixel by pixel, which makes it the yardstick for the vector code as
// well as its tail.
void blendRowScalar(const uint32_t* s, uint32_t* d, int w) {
  for (int x = 0; x < w; ++x) d[x] = blendArgbPixel(s[x], d[x]);
}

// Needs no shortcut for transparent texels: with a tinted alpha of 0 the formula gives d * 255 /
// 255, which is d again.
void tintedRowScalar(const uint32_t* s, uint32_t* d, int w, uint32_t tint) {
  for (int x = 0; x < w; ++x) d[x] = blendArgbPixelTinted(s[x], d[x], tint);
}

void additiveRowScalar(const uint32_t* s, uint32_t* d, int w, uint32_t tint) {
  for (int x = 0; x < w; ++x) d[x] = addArgbPixelTinted(s[x], d[x], tint);
}

#if ENGINE_BLEND_X86

// Four pixels: unpacked to 16-bit lanes, multiplied as SDL's blitter does
// (alpha lane by 255, the others by a; the target by 255 - a), each product
// shifted down before the sum; texels with alpha 0 or 255 are picked whole.
inline __m128i blend4(__m128i s, __m128i d, __m128i transparent, __m128i opaque) {
  const __m128i zero = _mm_setzero_si128();
  // ORed into the spread alpha, this gives a factor of 255 in the alpha lane (a | 255) and a in
  // the colour lanes (a | 0), the m of blendArgbPixel.
  const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i ff = _mm_set1_epi16(255);
  // Products of two bytes reach 65025, which fits an unsigned 16-bit lane, so the low half that
  // mullo keeps is the whole product; the shifts after it must be logical, not arithmetic.
  __m128i sl = _mm_unpacklo_epi8(s, zero), sh = _mm_unpackhi_epi8(s, zero);
  __m128i dl = _mm_unpacklo_epi8(d, zero), dh = _mm_unpackhi_epi8(d, zero);
  // 0xFF copies lane 3 of each group of four, the alpha, over the group, so every channel meets
  // its own pixel's alpha.
  __m128i al = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sl, 0xFF), 0xFF);
  __m128i ah = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sh, 0xFF), 0xFF);
  // XOR with 255 gives 255 - a. With a = 128, s = 201 and d = 100 a colour lane becomes (25728 >>
  // 8) + (12700 >> 8) = 100 + 49 = 149; adding before the shift would give 150 and no longer match
  // the scalar code.
  __m128i rl = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sl, _mm_or_si128(al, alphaLane)), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(dl, _mm_xor_si128(al, ff)), 8));
  __m128i rh = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sh, _mm_or_si128(ah, alphaLane)), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(dh, _mm_xor_si128(ah, ff)), 8));
  __m128i r = _mm_packus_epi16(rl, rh);
  // The shift divides by 256, so the ends are not exact: a target channel of 255 under a
  // transparent texel would drop to 65025 >> 8 = 254. Those pixels are cleared here and refilled
  // from d or s; the two masks cannot overlap.
  r = _mm_andnot_si128(_mm_or_si128(transparent, opaque), r);
  return _mm_or_si128(r, _mm_or_si128(_mm_and_si128(transparent, d), _mm_and_si128(opaque, s)));
}

void blendRowSse2(const uint32_t* src, uint32_t* dst, int w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi32(255);
  int x = 0;
  for (; x + 4 <= w; x += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i a = _mm_srli_epi32(s, 24);
    __m128i transparent = _mm_cmpeq_epi32(a, zero);
    __m128i opaque = _mm_cmpeq_epi32(a, full);
    // One bit per pixel, so 0xF means all four. A mixed group goes on to blend4, which sorts its
    // pixels out by mask.
    int t = _mm_movemask_ps(_mm_castsi128_ps(transparent));
    if (t == 0xF) continue;
    if (_mm_movemask_ps(_mm_castsi128_ps(opaque)) == 0xF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), s);
      continue;
    }
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), blend4(s, d, transparent, opaque));
  }
  // At most three pixels are left, or the whole row when it is narrower than four. Another vector
  // step would read and write past the row's end.
  blendRowScalar(src + x, dst + x, w - x);
}

// x / 255 rounded down, exact for products of two bytes (16-bit lanes).
inline __m128i div255(__m128i x) {
  // Adding 1 and x >> 8 makes up for dividing by 256: 254 gives 255 >> 8 = 0, 255 gives 256 >> 8 =
  // 1, and the largest product, 65025, gives 65280 >> 8 = 255, still without overflowing the lane.
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)),
                        8);
}

// Two pixels in 16-bit lanes, tinted and blended as SDL's modulating blitter
// does it: the texel times the tint, its colour times its alpha, then the
// target times 255 - alpha (each product divided by 255 on its own).
inline __m128i tinted2(__m128i s, __m128i d, __m128i tint) {
  const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i ff = _mm_set1_epi16(255);
  __m128i t = div255(_mm_mullo_epi16(s, tint));
  __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, 0xFF), 0xFF);
  // In the alpha lane the factor is 255, so the tinted alpha passes through unchanged while the
  // colours are multiplied by it.
  __m128i p = div255(_mm_mullo_epi16(t, _mm_or_si128(a, alphaLane)));
  // No masks are needed as in blend4, because dividing by 255 is exact at both ends: alpha 0
  // returns d and alpha 255 returns t. The parts are at most a and 255 - a, so the sum stays
  // within a byte. With t = 100, a = 128 and d = 100 it is 50 + 49 = 99.
  return _mm_add_epi16(p, div255(_mm_mullo_epi16(d, _mm_xor_si128(a, ff))));
}

void tintedRowSse2(const uint32_t* src, uint32_t* dst, int w, uint32_t tintPixel) {
  const __m128i zero = _mm_setzero_si128();
  // Holds the widened tint twice, once per pixel, so the same value serves the low and the high
  // half of each group.
  const __m128i tint = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(tintPixel)), zero);
  int x = 0;
  for (; x + 4 <= w; x += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i transparent = _mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero);
    // Looks at the texels' own alpha, before the tint. A texel whose alpha the tint rounds down to
    // 0 takes the long way and still leaves the target as it was.
    if (_mm_movemask_ps(_mm_castsi128_ps(transparent)) == 0xF) continue;
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
    __m128i lo = tinted2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), tint);
    __m128i hi = tinted2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), tint);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
  }
  tintedRowScalar(src + x, dst + x, w - x, tintPixel);
}

// Two pixels' tinted colour times their tinted alpha, alpha lanes zero: what
// an additive copy adds to the target.
inline __m128i added2(__m128i s, __m128i tint) {
  const __m128i colourLanes = _mm_set_epi16(0, 255, 255, 255, 0, 255, 255, 255);
  __m128i t = div255(_mm_mullo_epi16(s, tint));
  __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, 0xFF), 0xFF);
  // The AND makes the factor 0 in the alpha lanes, so nothing is added there and the target keeps
  // its alpha.
  return div255(_mm_mullo_epi16(t, _mm_and_si128(a, colourLanes)));
}

void additiveRowSse2(const uint32_t* src, uint32_t* dst, int w, uint32_t tintPixel) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i tint = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(tintPixel)), zero);
  int x = 0;
  for (; x + 4 <= w; x += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i transparent = _mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero);
    if (_mm_movemask_ps(_mm_castsi128_ps(transparent)) == 0xF) continue;
    __m128i add = _mm_packus_epi16(added2(_mm_unpacklo_epi8(s, zero), tint),
                                   added2(_mm_unpackhi_epi8(s, zero), tint));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
    // The saturating add is the min(255, ...) of addArgbPixelTinted: 200 + 100 stops at 255, where
    // a wrapping byte add would give 44.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_adds_epu8(d, add));
  }
  additiveRowScalar(src + x, dst + x, w - x, tintPixel);
}

// The target attribute allows AVX2 in these functions while the rest of the file keeps the build's
// baseline. On a CPU without AVX2 they would fault, so they are reached through kAvx2, which is
// installed after a CPU check.
__attribute__((target("avx2"))) inline __m256i div255x(__m256i x) {
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}

// The arithmetic of tinted2 on four pixels. The shuffles work within each 128-bit half, so each
// pixel still gets its own alpha.
__attribute__((target("avx2"))) inline __m256i tinted4(__m256i s, __m256i d, __m256i tint) {
  const __m256i alphaLane =
      _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
  const __m256i ff = _mm256_set1_epi16(255);
  __m256i t = div255x(_mm256_mullo_epi16(s, tint));
  __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(t, 0xFF), 0xFF);
  __m256i p = div255x(_mm256_mullo_epi16(t, _mm256_or_si256(a, alphaLane)));
  return _mm256_add_epi16(p, div255x(_mm256_mullo_epi16(d, _mm256_xor_si256(a, ff))));
}

__attribute__((target("avx2"))) void tintedRowAvx2(const uint32_t* src, uint32_t* dst, int w,
                                                   uint32_t tintPixel) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i tint = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(tintPixel)), zero);
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    __m256i transparent = _mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), zero);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(transparent)) == 0xFF) continue;
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + x));
    __m256i lo = tinted4(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), tint);
    __m256i hi = tinted4(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), tint);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_packus_epi16(lo, hi));
  }
  // Up to seven pixels are left; SSE2 takes four of them if it can and scalar code the rest, so a
  // row of 15 goes as 8 + 4 + 3.
  tintedRowSse2(src + x, dst + x, w - x, tintPixel);
}

__attribute__((target("avx2"))) inline __m256i added4(__m256i s, __m256i tint) {
  const __m256i colourLanes =
      _mm256_set_epi16(0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255);
  __m256i t = div255x(_mm256_mullo_epi16(s, tint));
  __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(t, 0xFF), 0xFF);
  return div255x(_mm256_mullo_epi16(t, _mm256_and_si256(a, colourLanes)));
}

__attribute__((target("avx2"))) void additiveRowAvx2(const uint32_t* src, uint32_t* dst, int w,
                                                     uint32_t tintPixel) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i tint = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(tintPixel)), zero);
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    __m256i transparent = _mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), zero);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(transparent)) == 0xFF) continue;
    __m256i add = _mm256_packus_epi16(added4(_mm256_unpacklo_epi8(s, zero), tint),
                                      added4(_mm256_unpackhi_epi8(s, zero), tint));
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_adds_epu8(d, add));
  }
  additiveRowSse2(src + x, dst + x, w - x, tintPixel);
}

// Follows blendRowSse2 with the steps of blend4 written out in the loop. A change to the
// arithmetic has to be made in both, and in blendArgbPixel.
__attribute__((target("avx2"))) void blendRowAvx2(const uint32_t* src, uint32_t* dst, int w) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi32(255);
  const __m256i alphaLane =
      _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
  const __m256i ff = _mm256_set1_epi16(255);
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    __m256i a = _mm256_srli_epi32(s, 24);
    __m256i transparent = _mm256_cmpeq_epi32(a, zero);
    __m256i opaque = _mm256_cmpeq_epi32(a, full);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(transparent)) == 0xFF) continue;
    if (_mm256_movemask_ps(_mm256_castsi256_ps(opaque)) == 0xFF) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), s);
      continue;
    }
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + x));
    // Unpacking works within each 128-bit half; packing puts them back alike.
    __m256i sl = _mm256_unpacklo_epi8(s, zero), sh = _mm256_unpackhi_epi8(s, zero);
    __m256i dl = _mm256_unpacklo_epi8(d, zero), dh = _mm256_unpackhi_epi8(d, zero);
    __m256i al = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sl, 0xFF), 0xFF);
    __m256i ah = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sh, 0xFF), 0xFF);
    __m256i rl = _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(sl, _mm256_or_si256(al, alphaLane)), 8),
        _mm256_srli_epi16(_mm256_mullo_epi16(dl, _mm256_xor_si256(al, ff)), 8));
    __m256i rh = _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(sh, _mm256_or_si256(ah, alphaLane)), 8),
        _mm256_srli_epi16(_mm256_mullo_epi16(dh, _mm256_xor_si256(ah, ff)), 8));
    __m256i r = _mm256_packus_epi16(rl, rh);
    r = _mm256_andnot_si256(_mm256_or_si256(transparent, opaque), r);
    r = _mm256_or_si256(
        r, _mm256_or_si256(_mm256_and_si256(transparent, d), _mm256_and_si256(opaque, s)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), r);
  }
  blendRowSse2(src + x, dst + x, w - x);
}

#endif

using RowBlend = void (*)(const uint32_t*, uint32_t*, int);
using TintedRowBlend = void (*)(const uint32_t*, uint32_t*, int, uint32_t);

// The three row functions are switched together, so the name holds for all of them.
struct Kernel {
  RowBlend row;
  TintedRowBlend tinted, additive;
  const char* name;
};

// Built from function addresses and literals alone, these constants are ready before any code
// runs, so kernel() also works during another file's static initialisation.
const Kernel kScalar{blendRowScalar, tintedRowScalar, additiveRowScalar, "scalar"};
#if ENGINE_BLEND_X86
const Kernel kSse2{blendRowSse2, tintedRowSse2, additiveRowSse2, "sse2"};
const Kernel kAvx2{blendRowAvx2, tintedRowAvx2, additiveRowAvx2, "avx2"};
#endif

Kernel pickKernel() {
#if ENGINE_BLEND_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return kAvx2;
  return kSse2;
#else
  return kScalar;
#endif
}

// Returns a reference to the one shared copy, which useBlendArgbKernel overwrites. The first call
// picks it, and later calls skip the CPU check.
Kernel& kernel() {
  static Kernel k = pickKernel();
  return k;
}

}  // namespace

void blendArgbRows(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h) {
  if (w <= 0 || h <= 0) return;
  const RowBlend row = kernel().row;
  // Pitches count bytes and may exceed w * 4, so rows are stepped through byte pointers: three
  // pixels with a pitch of 16 use 12 bytes and skip 4.
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  auto* d = reinterpret_cast<uint8_t*>(dst);
  for (int y = 0; y < h; ++y, s += srcPitch, d += dstPitch) {
    row(reinterpret_cast<const uint32_t*>(s), reinterpret_cast<uint32_t*>(d), w);
  }
}

void blendArgbRowsTinted(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w,
                         int h, uint32_t tint) {
  // A tint with alpha 0 makes every tinted alpha 0, which would write the target back unchanged,
  // so the block is skipped.
  if (w <= 0 || h <= 0 || tint >> 24 == 0) return;
  const TintedRowBlend row = kernel().tinted;
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  auto* d = reinterpret_cast<uint8_t*>(dst);
  for (int y = 0; y < h; ++y, s += srcPitch, d += dstPitch) {
    row(reinterpret_cast<const uint32_t*>(s), reinterpret_cast<uint32_t*>(d), w, tint);
  }
}

void addArgbRowsTinted(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h,
                       uint32_t tint) {
  // With tint alpha 0 the amount added is 0 in every channel, so there is nothing to draw.
  if (w <= 0 || h <= 0 || tint >> 24 == 0) return;
  const TintedRowBlend row = kernel().additive;
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  auto* d = reinterpret_cast<uint8_t*>(dst);
  for (int y = 0; y < h; ++y, s += srcPitch, d += dstPitch) {
    row(reinterpret_cast<const uint32_t*>(s), reinterpret_cast<uint32_t*>(d), w, tint);
  }
}

// The name is a string literal, so the pointer stays valid after the kernel is switched.
const char* blendArgbKernel() { return kernel().name; }

bool useBlendArgbKernel(const std::string& name) {
  if (name == "scalar") {
    kernel() = kScalar;
    return true;
  }
#if ENGINE_BLEND_X86
  if (name == "sse2") {
    kernel() = kSse2;
    return true;
  }
  // Without AVX2 this falls through to the final false and the kernel in force stays. Off x86,
  // "sse2" and "avx2" end there too, like unknown names.
  if (name == "avx2" && __builtin_cpu_supports("avx2")) {
    kernel() = kAvx2;
    return true;
  }
#endif
  // Repeats the CPU check instead of remembering the first choice, so it undoes an earlier switch
  // by name.
  if (name == "best") {
    kernel() = pickKernel();
    return true;
  }
  return false;
}

}  // namespace engine
