// Property-list reader on arbitrary bytes: must never crash, and whatever it
// returns must be safe to walk with every accessor. Dictionaries also go
// through the sprite-sheet reader, whose frames must lie inside the texture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/log.h"
#include "engine/plist.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

namespace {

// Visits the tree depth first and calls the scalar accessors on every node whatever its type,
// since a mismatched type must be harmless too. The sum only gives the results a use.
size_t walk(const engine::PlistValue& v, int depth) {
  size_t n = v.asString().size() + static_cast<size_t>(v.asInt()) + (v.asBool() ? 1 : 0);
  n += static_cast<size_t>(v.asFloat() != 0);
  for (size_t i = 0; i < v.size(); ++i) {
    const engine::PlistValue& c = v.isDictionary() ? v.valueAt(i) : v.at(i);
    if (v.isDictionary()) {
      const std::string& k = v.keyAt(i);
      // Each key is read as all of these types, so most lookups ask for a type the value does not
      // have.
      n += v.getInt(k) + v.getString(k).size() + v.getDict(k).size() + v.getArray(k).size();
      engine::Rect r;
      engine::parseRectString(v.getString(k), r);
    }
    n += walk(c, depth + 1);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    engine::setLogSink([](engine::LogLevel, const std::string&) {});
    return true;
  }();
  (void)quiet;
  engine::PlistValue v = engine::readPlistData(data, size, "fuzz.plist");
  // The volatile store keeps the walk from being optimised away.
  volatile size_t sink = walk(v, 0);
  (void)sink;
  if (v.isDictionary()) {
    // Created once and kept across inputs. The cache's reference keeps the pointer valid, as
    // nothing in this target removes textures.
    static engine::Texture2D* texture = [] {
      std::vector<uint8_t> px(64 * 32 * 4, 0x80);
      return engine::TextureCache::instance().addRGBA("fuzz-sheet", px.data(), 64, 32);
    }();
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::instance();
    frames.addSpriteFramesWithDictionary(v, texture, "fuzz.plist");
    const engine::PlistValue& dict = v.getDict("frames");
    for (size_t i = 0; i < dict.size(); ++i) {
      engine::SpriteFrame* f = frames.findSpriteFrame(dict.keyAt(i));
      // An entry that produced no frame is acceptable; only frames that exist are checked.
      if (!f) continue;
      engine::Size s = f->sizeInTexture();
      const engine::Rect& r = f->rect();
      // Touching the edge is allowed: a frame at x = 40 may be 24 wide, but not 25.
      if (r.origin.x < 0 || r.origin.y < 0 || r.origin.x + s.width > 64 ||
          r.origin.y + s.height > 32)
        std::abort();
    }
    // The frame cache outlives this call, so leftovers could be mistaken for frames of the next
    // input.
    frames.removeSpriteFrames();
  }
  return 0;
}
