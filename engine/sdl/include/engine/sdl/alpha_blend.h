// Alpha blending of 32-bit pixels whose alpha is the top byte (ARGB8888 and
// ABGR8888), with exactly the result of SDL's software blitter for
// SDL_BLENDMODE_BLEND between two such surfaces of one channel order: each
// colour channel becomes (s * a >> 8) + (d * (255 - a) >> 8), the alpha channel
// (a * 255 >> 8) + (d * (255 - a) >> 8); a texel with alpha 0 leaves the target
// as it was and one with alpha 255 replaces it. The software renderer draws
// sprites this way several pixels at a time (AVX2 where the CPU has it, SSE2
// otherwise), skipping transparent runs and copying opaque ones. Tinted or
// faded copies (colour- and alpha-modulated) are blended as SDL's modulating
// blitter blends them, which rounds otherwise, and additive copies
// (SDL_BLENDMODE_ADD) are added as SDL adds them.
//
// Pixels are borrowed for the call; pitches are in bytes.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// One pixel, as SDL's blitter blends it.
inline uint32_t blendArgbPixel(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t m = shift == 24 ? 255 : a;
    out |= (((s >> shift & 255) * m >> 8) + ((d >> shift & 255) * (255 - a) >> 8)) << shift;
  }
  return out;
}

// One pixel tinted by `tint` (a pixel of the same layout: the colour and
// alpha the texel is multiplied by) and blended, as SDL's blitter does it for
// a colour- and alpha-modulated surface: t = s * tint / 255 per channel, then
// each colour channel becomes t * ta / 255 + d * (255 - ta) / 255 and alpha
// ta + d * (255 - ta) / 255 (ta = t's alpha; every division rounds down).
inline uint32_t blendArgbPixelTinted(uint32_t s, uint32_t d, uint32_t tint) {
  const uint32_t ta = (s >> 24) * (tint >> 24) / 255;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t t = (s >> shift & 255) * (tint >> shift & 255) / 255;
    const uint32_t premultiplied = shift == 24 ? ta : t * ta / 255;
    out |= (premultiplied + (d >> shift & 255) * (255 - ta) / 255) << shift;
  }
  return out;
}

// One pixel added as SDL's blitter adds it for SDL_BLENDMODE_ADD, tinted by
// `tint` (opaque white for none): t = s * tint / 255 per channel, then each
// colour channel becomes min(255, d + t * ta / 255); the alpha stays the
// target's.
inline uint32_t addArgbPixelTinted(uint32_t s, uint32_t d, uint32_t tint) {
  const uint32_t ta = (s >> 24) * (tint >> 24) / 255;
  uint32_t out = d & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t t = (s >> shift & 255) * (tint >> shift & 255) / 255;
    const uint32_t sum = (d >> shift & 255) + t * ta / 255;
    out |= (sum > 255 ? 255 : sum) << shift;
  }
  return out;
}

// Blends a w x h block of `src` over `dst`.
void blendArgbRows(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h);

// The same with every texel tinted (blendArgbPixelTinted).
void blendArgbRowsTinted(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w,
                         int h, uint32_t tint);

// Adds a w x h block of `src` to `dst` (addArgbPixelTinted).
void addArgbRowsTinted(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h,
                       uint32_t tint);

// Which code blendArgbRows runs on this CPU: "avx2", "sse2" or "scalar".
const char* blendArgbKernel();
// Makes blendArgbRows run the named code ("scalar", "sse2", "avx2", or "best"
// for the fastest this CPU has), so each can be checked; false when this CPU
// cannot run it. Not for use while another thread draws.
bool useBlendArgbKernel(const std::string& name);

}  // namespace engine
