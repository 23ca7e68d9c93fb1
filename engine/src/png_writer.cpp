/*
 * Encodes 8-bit pixels as a PNG in memory through stb_image_write and saves that to disk.
 * encodePng reports failure as an empty vector, which writePng takes as its cue not to open, and
 * so not to truncate, the target file.
 */
#include "engine/png_writer.h"

#include <cstdio>

#include "engine/log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

std::vector<uint8_t> encodePng(const uint8_t* pixels, int width, int height, int channels) {
  std::vector<uint8_t> out;
  if (!pixels || width <= 0 || height <= 0 || channels < 1 || channels > 4) return out;
  // Rows must be tightly packed: the stride passed is width * channels, so 10 RGBA pixels take 40
  // bytes.
  int ok = stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        auto* p = static_cast<uint8_t*>(data);
        v->insert(v->end(), p, p + size);
      },
      &out, width, height, channels, pixels, width * channels);
  if (!ok) out.clear();
  return out;
}

bool writePng(const std::string& path, const uint8_t* pixels, int width, int height, int channels) {
  std::vector<uint8_t> png = encodePng(pixels, width, height, channels);
  FILE* f = png.empty() ? nullptr : std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose flushes buffered bytes and can fail, so it runs first and its result counts.
  if (f) ok = (std::fclose(f) == 0) && ok;
  if (!ok) ENGINE_LOGE("writePng: cannot write %s", path.c_str());
  return ok;
}

}  // namespace engine
