// The process-wide cache of sprite frames by name, filled from sprite-sheet
// property lists (docs/sprite-sheets.md describes the format we read).
//
// Lifetimes: the cache holds one reference to each frame; returned frames are
// borrowed. Each frame holds its texture, which stays in the TextureCache too.
// A frame name already in the cache keeps its first frame: a later sheet with
// the same name does not replace it.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/plist.h"
#include "engine/ref.h"
#include "engine/sprite_frame.h"
#include "engine/texture.h"

namespace engine {

class SpriteFrameCache {
 public:
  static SpriteFrameCache& instance();

  // Reads a sheet through the search paths. Its texture is the metadata's
  // textureFileName (else realTextureFileName, else the sheet's name with
  // .png), looked up beside the sheet first, then through the search paths.
  // Loading a loaded sheet again does nothing. False (logged) when the sheet
  // or its texture cannot be read; frames already added stay.
  bool addSpriteFramesWithFile(const std::string& plist);
  // As above with the texture named by the caller.
  bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
  bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
  // From a dictionary already read; `sheetKey` groups the frames for removal.
  bool addSpriteFramesWithDictionary(const PlistValue& dict, Texture2D* texture,
                                     const std::string& sheetKey);

  // Retains the frame. An existing frame of that name is replaced.
  void addSpriteFrame(SpriteFrame* frame, const std::string& name);
  // Null and one log line when missing.
  SpriteFrame* spriteFrameByName(const std::string& name) const;
  // Null, silently, when missing (for callers that try several names).
  SpriteFrame* findSpriteFrame(const std::string& name) const;
  bool isSheetLoaded(const std::string& plist) const;

  // Removes the frames that came from that sheet (by name as loaded).
  void removeSpriteFramesFromFile(const std::string& plist);
  void removeSpriteFramesFromTexture(Texture2D* texture);
  void removeSpriteFrameByName(const std::string& name);
  // Removes frames only the cache holds; returns how many went. A sheet that
  // lost frames this way counts as not loaded, so loading it again restores them.
  size_t removeUnusedSpriteFrames();
  void removeSpriteFrames();

  size_t frameCount() const { return frames_.size(); }

  SpriteFrameCache(const SpriteFrameCache&) = delete;
  SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

 private:
  SpriteFrameCache() = default;
  ~SpriteFrameCache();
  std::string sheetKey(const std::string& plist) const;
  bool loadSheet(const std::string& plist, const std::string* textureFile, Texture2D* texture);

  struct Entry {
    RefPtr<SpriteFrame> frame;
    std::string sheet;  // sheet key, empty for frames added one by one
  };
  std::unordered_map<std::string, Entry> frames_;
  std::set<std::string> loadedSheets_;
};

}  // namespace engine
