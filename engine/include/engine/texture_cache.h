// The process-wide cache of textures, keyed by the full path of their file
// (or by the key given for textures made in memory), so each picture is
// decoded once however many sprites use it.
//
// Lifetimes: the cache holds one reference to each texture it returns; the
// returned pointers are borrowed. A texture that only the cache holds
// (reference count 1) goes with removeUnusedTextures().
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "engine/texture.h"

namespace engine {

class TextureCache {
 public:
  static TextureCache& instance();

  // Loads a picture file through the search paths, decoding by content. The
  // cached texture when already loaded; null (logged, nothing cached) when the
  // file is missing, unreadable, not a picture we decode or too large.
  Texture2D* addImage(const std::string& name);
  // Decodes picture bytes held in memory and caches them under `key`
  // (replacing a texture cached under that key). Null (logged) on failure.
  Texture2D* addImageData(const std::string& key, const uint8_t* data, size_t size);
  // Caches a generated RGBA8 picture under `key` (replacing any with that key).
  Texture2D* addRGBA(const std::string& key, const uint8_t* pixels, int width, int height);

  // Cached texture for a key, a file name resolved through the search paths, or null.
  Texture2D* textureForKey(const std::string& key) const;
  std::string keyForTexture(const Texture2D* texture) const;

  void removeTexture(Texture2D* texture);
  void removeTextureForKey(const std::string& key);
  // Drops the textures nobody else holds; returns how many went.
  size_t removeUnusedTextures();
  void removeAllTextures();

  // Frees every backend handle (the renderer is going away); the textures stay and are dirty.
  void releaseBackendHandles();

  // Logs one line per texture ("<key>" rc=<refs> <w>x<h> => <KB> KB) and a total line.
  void dumpCachedTextureInfo() const;
  size_t textureCount() const { return textures_.size(); }
  size_t totalBytes() const;

  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

 private:
  TextureCache() = default;
  ~TextureCache();
  Texture2D* store(const std::string& key, Texture2D* texture);

  std::map<std::string, Texture2D*> textures_;  // each holds one reference
};

}  // namespace engine
