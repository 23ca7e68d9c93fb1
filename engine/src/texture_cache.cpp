/*
 * Keeps a map from string keys to Texture2D pointers and owns one reference to each texture in it.
 * Files, encoded bytes and raw pixels take separate routes, but each ends in Texture2D::make
 * followed by store, the one place where entries are added or replaced. Returned pointers are
 * borrowed, so code that keeps a texture needs its own reference. That count also drives
 * removeUnusedTextures, where a count of one means nobody but the cache holds the texture.
 */
#include "engine/texture_cache.h"

#include <vector>

#include "engine/file_utils.h"
#include "engine/log.h"

namespace engine {

namespace {
// Picture files bigger than this are refused before they are read into memory twice.
constexpr size_t kMaxImageFileBytes = 64u << 20;
}  // namespace

TextureCache& TextureCache::instance() {
  static TextureCache cache;
  return cache;
}

TextureCache::~TextureCache() { removeAllTextures(); }

// Takes over the caller's reference.
Texture2D* TextureCache::store(const std::string& key, Texture2D* texture) {
  // Null never enters the map, so the other methods can dereference each entry unchecked.
  if (!texture) return nullptr;
  auto it = textures_.find(key);
  if (it != textures_.end()) {
    Texture2D* old = it->second;
    it->second = texture;
    // Released only after the slot points at the new texture, so the map never holds a pointer
    // that is already given up.
    old->release();
  } else {
    textures_.emplace(key, texture);
  }
  return texture;
}

Texture2D* TextureCache::addImage(const std::string& name) {
  if (name.empty()) {
    ENGINE_LOGE("TextureCache: addImage with an empty file name");
    return nullptr;
  }
  FileUtils& fu = FileUtils::instance();
  // The resolved path is the key, so two names that resolve to the same file share one texture and
  // a hit skips reading and decoding.
  std::string path = fu.fullPathForFilename(name);
  auto it = textures_.find(path);
  if (it != textures_.end()) return it->second;

  std::vector<uint8_t> bytes;
  if (!fu.getFileData(name, bytes)) {
    ENGINE_LOGE("TextureCache: cannot read picture '%s' (%s)", name.c_str(), path.c_str());
    return nullptr;
  }
  // A file of exactly 64 MiB (67108864 bytes) still passes; one byte more is rejected before
  // decoding.
  if (bytes.size() > kMaxImageFileBytes) {
    ENGINE_LOGE("TextureCache: picture '%s' is %zu bytes, over the limit", name.c_str(),
                bytes.size());
    return nullptr;
  }
  DecodedImage img;
  std::string error;
  if (!decodeImage(bytes.data(), bytes.size(), img, error)) {
    ENGINE_LOGE("TextureCache: cannot decode picture '%s' (%s): %s", name.c_str(), path.c_str(),
                error.c_str());
    return nullptr;
  }
  return store(path, Texture2D::make(std::move(img), path));
}

// Does no lookup first: each call decodes again and, on success, replaces whatever the key held. A
// failed decode leaves the old entry in place.
Texture2D* TextureCache::addImageData(const std::string& key, const uint8_t* data, size_t size) {
  DecodedImage img;
  std::string error;
  if (!decodeImage(data, size, img, error)) {
    ENGINE_LOGE("TextureCache: cannot decode picture data '%s': %s", key.c_str(), error.c_str());
    return nullptr;
  }
  return store(key, Texture2D::make(std::move(img), key));
}

Texture2D* TextureCache::addRGBA(const std::string& key, const uint8_t* pixels, int width,
                                 int height) {
  // No buffer length is passed in, so the caller must guarantee that pixels covers the whole width
  // by height area.
  if (!pixels || width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
    ENGINE_LOGE("TextureCache: cannot make a %dx%d texture '%s'", width, height, key.c_str());
    return nullptr;
  }
  return store(key, Texture2D::make(DecodedImage::fromRGBA(pixels, width, height), key));
}

Texture2D* TextureCache::textureForKey(const std::string& key) const {
  auto it = textures_.find(key);
  // The exact key is tried first because textures made from memory have keys that are not paths;
  // only then is the key treated as a file name.
  if (it == textures_.end()) it = textures_.find(FileUtils::instance().fullPathForFilename(key));
  return it == textures_.end() ? nullptr : it->second;
}

// Linear search by pointer; the result is an empty string when the texture is not cached.
std::string TextureCache::keyForTexture(const Texture2D* texture) const {
  for (const auto& [key, t] : textures_)
    if (t == texture) return key;
  return {};
}

// The argument is only compared until a match is found, so null or an uncached pointer is never
// dereferenced.
void TextureCache::removeTexture(Texture2D* texture) {
  for (auto it = textures_.begin(); it != textures_.end(); ++it) {
    if (it->second == texture) {
      textures_.erase(it);
      texture->release();
      return;
    }
  }
}

void TextureCache::removeTextureForKey(const std::string& key) {
  auto it = textures_.find(key);
  if (it == textures_.end()) it = textures_.find(FileUtils::instance().fullPathForFilename(key));
  if (it == textures_.end()) return;
  Texture2D* t = it->second;
  textures_.erase(it);
  t->release();
}

size_t TextureCache::removeUnusedTextures() {
  size_t removed = 0;
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second->referenceCount() == 1) {
      ENGINE_LOGD("TextureCache: removing unused texture '%s'", it->first.c_str());
      Texture2D* t = it->second;
      // erase hands back the next iterator, which keeps the loop valid after the entry is gone.
      it = textures_.erase(it);
      t->release();
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

void TextureCache::removeAllTextures() {
  // Swap first: a texture's destructor may reach back into the cache through the releaser.
  std::map<std::string, Texture2D*> old;
  old.swap(textures_);
  for (auto& [key, t] : old) t->release();
}

// Entries and references stay as they are; only the handle inside each texture is given up.
void TextureCache::releaseBackendHandles() {
  for (auto& [key, t] : textures_) t->releaseBackendHandle();
}

size_t TextureCache::totalBytes() const {
  size_t total = 0;
  for (const auto& [key, t] : textures_) total += t->byteSize();
  return total;
}

void TextureCache::dumpCachedTextureInfo() const {
  for (const auto& [key, t] : textures_) {
    // Integer division rounds down, so a 10x10 texture of 400 bytes shows as 0 KB and the lines
    // can add up to less than the total.
    ENGINE_LOGI("\"%s\" rc=%u %dx%d => %zu KB", key.c_str(), t->referenceCount(), t->pixelsWide(),
                t->pixelsHigh(), t->byteSize() / 1024);
  }
  size_t total = totalBytes();
  ENGINE_LOGI("TextureCache: %zu textures, %zu KB (%.2f MB)", textures_.size(), total / 1024,
              total / (1024.0 * 1024.0));
}

}  // namespace engine
