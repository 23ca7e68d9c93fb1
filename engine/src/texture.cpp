#include "engine/texture.h"

#include <climits>
#include <cstring>
#include <utility>

#include "engine/log.h"

// Only the PNG decoder: every picture we ship is PNG, and each extra decoder
// is more surface for a hostile file. The side limit also stops stb itself.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 8192
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

static_assert(STBI_MAX_DIMENSIONS == kMaxTextureSide, "keep the decoder's limit in step");

namespace {

// Never destroyed: textures held by other singletons die during static destruction.
std::function<void(void*)>& releaser() {
  static auto* r = new std::function<void(void*)>();
  return *r;
}

bool sizeInRange(int w, int h) {
  return w > 0 && h > 0 && w <= kMaxTextureSide && h <= kMaxTextureSide;
}

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Walks the chunk list before stb sees it. stb grows its IDAT buffer to the
// length a chunk claims before reading it, so one forged length costs
// gigabytes; here every chunk must fit in the bytes we hold. We also name an
// oversized picture (stb's reason is generic) and refuse empty IDAT chunks,
// which no encoder writes and which stb copies through a null pointer.
bool checkPngChunks(const uint8_t* data, size_t size, std::string& error) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
    error = "not a PNG";
    return false;
  }
  size_t pos = 8;
  bool first = true;
  for (;;) {
    if (size - pos < 12) {
      error = "corrupt PNG: truncated";
      return false;
    }
    uint32_t len = be32(data + pos);
    const uint8_t* type = data + pos + 4;
    if (len > 0x7fffffffu || len > size - pos - 12) {
      error = "corrupt PNG: chunk runs past the end of the file";
      return false;
    }
    if (first) {
      if (std::memcmp(type, "IHDR", 4) != 0 || len < 8) {
        error = "corrupt PNG: no header";
        return false;
      }
      uint32_t w = be32(type + 4), h = be32(type + 8);
      if (w > static_cast<uint32_t>(kMaxTextureSide) ||
          h > static_cast<uint32_t>(kMaxTextureSide)) {
        error = "too large " + std::to_string(w) + "x" + std::to_string(h);
        return false;
      }
      first = false;
    }
    if (len == 0 && std::memcmp(type, "IDAT", 4) == 0) {
      error = "corrupt PNG: empty IDAT chunk";
      return false;
    }
    if (std::memcmp(type, "IEND", 4) == 0) return true;
    pos += 12 + static_cast<size_t>(len);
  }
}

}  // namespace

DecodedImage DecodedImage::fromRGBA(const uint8_t* pixels, int width, int height) {
  DecodedImage img;
  img.width = width;
  img.height = height;
  img.rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return img;
}

bool decodeImage(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
  out = DecodedImage();
  if (!data || size == 0) {
    error = "empty";
    return false;
  }
  if (size > static_cast<size_t>(INT_MAX)) {
    error = "file too large";
    return false;
  }
  if (!checkPngChunks(data, size, error)) return false;
  int len = static_cast<int>(size);
  int w = 0, h = 0, comp = 0;
  // Header first, so a hostile size is refused before anything is allocated.
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
    error = "not a PNG";
    return false;
  }
  if (!sizeInRange(w, h)) {
    error = "too large " + std::to_string(w) + "x" + std::to_string(h);
    return false;
  }
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    error = std::string("corrupt PNG: ") + (why ? why : "unknown");
    return false;
  }
  if (!sizeInRange(w, h)) {
    stbi_image_free(pixels);
    error = "too large " + std::to_string(w) + "x" + std::to_string(h);
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return true;
}

Texture2D* Texture2D::createWithRGBA(const uint8_t* pixels, int width, int height,
                                     const std::string& name) {
  if (!sizeInRange(width, height) || !pixels) {
    ENGINE_LOGE("Texture2D '%s': cannot make a %dx%d texture", name.c_str(), width, height);
    return nullptr;
  }
  return createWithImage(DecodedImage::fromRGBA(pixels, width, height), name);
}

Texture2D* Texture2D::createWithImage(DecodedImage&& image, const std::string& name) {
  Texture2D* t = make(std::move(image), name);
  if (t) t->autorelease();
  return t;
}

Texture2D* Texture2D::make(DecodedImage&& image, const std::string& name) {
  if (!sizeInRange(image.width, image.height) ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    ENGINE_LOGE("Texture2D '%s': bad image %dx%d with %zu bytes", name.c_str(), image.width,
                image.height, image.rgba.size());
    return nullptr;
  }
  Texture2D* t = new Texture2D();
  t->name_ = name;
  t->width_ = image.width;
  t->height_ = image.height;
  t->pixels_ = std::move(image.rgba);
  return t;
}

Texture2D::~Texture2D() { releaseBackendHandle(); }

Color4B Texture2D::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color4B(0, 0, 0, 0);
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return Color4B(p[0], p[1], p[2], p[3]);
}

bool Texture2D::updatePixels(const uint8_t* rgba, size_t size) {
  if (!rgba || size != pixels_.size()) {
    ENGINE_LOGE("Texture2D '%s': updatePixels needs %zu bytes, got %zu", name_.c_str(),
                pixels_.size(), size);
    return false;
  }
  std::memcpy(pixels_.data(), rgba, size);
  dirty_ = true;
  return true;
}

void Texture2D::setFilter(Filter f) {
  if (f == filter_) return;
  filter_ = f;
  dirty_ = true;
}

void Texture2D::setBackendHandle(void* handle) {
  if (handle == backendHandle_) return;
  releaseBackendHandle();
  backendHandle_ = handle;
}

void Texture2D::releaseBackendHandle() {
  if (!backendHandle_) return;
  void* h = backendHandle_;
  backendHandle_ = nullptr;
  dirty_ = true;
  if (releaser()) releaser()(h);
}

void Texture2D::setBackendReleaser(std::function<void(void*)> r) { releaser() = std::move(r); }

}  // namespace engine
