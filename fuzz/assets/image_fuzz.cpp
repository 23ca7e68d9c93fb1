// The texture cache's decoding path on arbitrary bytes: never a crash, never
// an allocation past the size limit, and a texture only with consistent pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/log.h"
#include "engine/texture_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    engine::setLogSink([](engine::LogLevel, const std::string&) {});
    return true;
  }();
  (void)quiet;
  engine::TextureCache& cache = engine::TextureCache::instance();
  engine::Texture2D* t = cache.addImageData("fuzz", data, size);
  if (t) {
    if (t->pixelsWide() <= 0 || t->pixelsHigh() <= 0 || t->pixelsWide() > engine::kMaxTextureSide ||
        t->pixelsHigh() > engine::kMaxTextureSide ||
        t->byteSize() != static_cast<size_t>(t->pixelsWide()) * t->pixelsHigh() * 4)
      std::abort();
    volatile uint8_t corner = t->pixelAt(t->pixelsWide() - 1, t->pixelsHigh() - 1).a;
    (void)corner;
  }
  cache.removeAllTextures();
  return 0;
}
