// Text for the SDL renderer: fonts opened with SDL_ttf (cached by file and
// pixel size), lines laid out in the run's box (wrapping, alignment), and the
// rendered lines kept as white textures that the run's colour tints, in a
// bounded least-recently-used cache. Owned by one SdlRenderer.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/renderer.h"

namespace engine {

class SdlRenderer;

class TextCache {
 public:
  explicit TextCache(SdlRenderer& owner);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  void draw(const TextRun& run);
  Size measure(const TextRun& run);
  void setLimit(size_t entries);
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  // pixels
    float left = 0, top = 0;    // where the picture sits in the box, pixels, y down
    float boxHeight = 0;        // pixels
    std::list<std::string>::iterator lru;
    const uint32_t* texels = nullptr;  // the texture's own, on the software renderer
    int pitch = 0;
  };

  TTF_Font* font(const std::string& path, int px);
  std::string resolveFont(const std::string& name);
  bool render(const TextRun& run, const std::string& fontPath, int px, float k, Entry& out);
  void evict();

  SdlRenderer& owner_;
  bool ttfReady_ = false;
  size_t limit_ = 512;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> lru_;  // front = most recent
  std::map<std::string, TTF_Font*> fonts_;
  std::map<std::string, std::string> resolved_;
  std::set<std::string> reported_;
};

}  // namespace engine
