// A decoded picture in memory: RGBA8 pixels, straight (not premultiplied)
// alpha, rows top to bottom. The core never draws; a renderer backend uploads
// the pixels into its own texture and keeps that in the backend handle slot.
// When the texture dies, the handle is given to the releaser the backend set.
//
// Lifetimes: a Texture2D is reference counted. Textures from the TextureCache
// are owned by the cache (retain one to keep it past removeUnusedTextures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace engine {

// Largest width or height we decode; a bigger header is treated as hostile.
constexpr int kMaxTextureSide = 8192;

// Result of decoding image bytes (PNG, recognised by content).
struct DecodedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  // Copies width * height * 4 bytes of RGBA8.
  static DecodedImage fromRGBA(const uint8_t* pixels, int width, int height);
};

// Decodes by content whatever the file is called. On failure returns false and
// sets `error` to a short reason ("not a PNG", "too large 9000x10", ...).
bool decodeImage(const uint8_t* data, size_t size, DecodedImage& out, std::string& error);

class Texture2D : public Ref {
 public:
  enum class Filter { Linear, Nearest };

  // Autoreleased, or null (logged) when the size is out of range.
  // `pixels` holds width * height * 4 bytes of RGBA8; it is copied.
  static Texture2D* createWithRGBA(const uint8_t* pixels, int width, int height,
                                   const std::string& name = "");
  // Takes the decoded pixels over; autoreleased, or null for an empty image.
  static Texture2D* createWithImage(DecodedImage&& image, const std::string& name = "");

  ~Texture2D() override;

  // The cache key for cached textures (the full path of the file), else what the maker gave.
  const std::string& name() const { return name_; }
  int pixelsWide() const { return width_; }
  int pixelsHigh() const { return height_; }
  Size contentSize() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  size_t byteSize() const { return pixels_.size(); }
  bool hasPremultipliedAlpha() const { return false; }

  // RGBA of one pixel; transparent black outside the picture.
  Color4B pixelAt(int x, int y) const;
  // Replaces the pixels (same size required; false otherwise) and marks the texture dirty.
  bool updatePixels(const uint8_t* rgba, size_t size);

  // Sampling the backend should use; changing it marks the texture dirty.
  Filter filter() const { return filter_; }
  void setFilter(Filter f);
  void setAntiAliasTexParameters() { setFilter(Filter::Linear); }
  void setAliasTexParameters() { setFilter(Filter::Nearest); }

  // Backend side. The handle is owned by the backend and freed through the
  // releaser, when replaced, released, or when the texture dies.
  void* backendHandle() const { return backendHandle_; }
  void setBackendHandle(void* handle);
  void releaseBackendHandle();
  // True when pixels or filter changed since the last markUploaded() (new textures are dirty).
  bool isDirty() const { return dirty_; }
  void markUploaded() { dirty_ = false; }
  void markDirty() { dirty_ = true; }
  // One function for all textures; set by the backend at start-up, cleared
  // (empty function) before its renderer goes away.
  static void setBackendReleaser(std::function<void(void*)> releaser);

 private:
  friend class TextureCache;
  Texture2D() = default;
  // With one reference for the caller, not autoreleased; null (logged) for a bad image.
  static Texture2D* make(DecodedImage&& image, const std::string& name);

  std::string name_;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  Filter filter_ = Filter::Linear;
  void* backendHandle_ = nullptr;
  bool dirty_ = true;
};

}  // namespace engine
