/*
 * Loads sprite sheet property lists and turns their entries into named frames that share the
 * sheet's texture. The file overloads all go through loadSheet, which resolves the sheet's key,
 * parses and checks the dictionary, finds a texture and hands both to
 * addSpriteFramesWithDictionary. Two containers must stay in step: frames_ maps each name to a
 * frame and the sheet it came from, and loadedSheets_ holds the keys that make a repeated load
 * return early. Removing a sheet's frame by any route also drops the sheet's key, so the next load
 * reads the file again and fills in only the missing names.
 */
#include "engine/sprite_frame_cache.h"

#include <sys/stat.h>

#include <cmath>
#include <vector>

#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/texture_cache.h"

namespace engine {

namespace {

// stat follows symbolic links, so a link to a regular file counts; a directory or a missing path
// does not.
bool isRegularFile(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "ui/hero.plist" gives "ui"; a path without a slash gives an empty string, which resolveTexture
// takes as no directory to look beside.
std::string dirName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A dot before the last slash belongs to a directory, not to an extension: "ui/hero.plist" becomes
// "ui/hero.png", while "v1.2/hero" becomes "v1.2/hero.png".
std::string withPngExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".png";
  return path.substr(0, dot) + ".png";
}

// Beside the sheet first (sheets name their texture by bare file name), then the search paths.
std::string resolveTexture(const std::string& sheetPath, const std::string& name) {
  if (name.empty()) return {};
  // An absolute name is taken as it stands or not at all; it never falls back to the search paths.
  if (name[0] == '/') return isRegularFile(name) ? name : std::string();
  std::string dir = dirName(sheetPath);
  if (!dir.empty()) {
    std::string beside = dir + "/" + name;
    if (isRegularFile(beside)) return beside;
  }
  FileUtils& fu = FileUtils::instance();
  return fu.isFileExist(name) ? fu.fullPathForFilename(name) : std::string();
}

// Needed before any range check: every ordered comparison with NaN is false, so a NaN rectangle
// would pass both the negative-size test and the texture bounds test.
bool finiteRect(const Rect& r) {
  return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
         std::isfinite(r.size.height);
}

// One frame's dictionary in the sheet's format; false with `why` set when unusable.
bool readFrame(const PlistValue& d, int format, Rect& rect, bool& rotated, Vec2& offset,
               Size& original, std::string& why) {
  // The outputs start from defaults because the keys behind them are optional and may leave them
  // unwritten.
  rotated = false;
  offset = Vec2();
  original = Size();
  if (format == 0) {
    rect = Rect(d.getFloat("x"), d.getFloat("y"), d.getFloat("width"), d.getFloat("height"));
    offset = Vec2(d.getFloat("offsetX"), d.getFloat("offsetY"));
    // Negative source sizes are accepted and read by their magnitude.
    original =
        Size(std::fabs(d.getFloat("originalWidth")), std::fabs(d.getFloat("originalHeight")));
  } else {
    // Formats 1-3 differ in key names only; accept either spelling in any of them.
    std::string r = d.contains("textureRect") ? d.getString("textureRect") : d.getString("frame");
    // The rectangle is always parsed and must succeed, whereas an empty offset or source size
    // below just keeps its default.
    if (!parseRectString(r, rect)) {
      why = "bad rectangle '" + r.substr(0, 60) + "'";
      return false;
    }
    rotated = d.contains("textureRotated") ? d.getBool("textureRotated") : d.getBool("rotated");
    std::string o =
        d.contains("spriteOffset") ? d.getString("spriteOffset") : d.getString("offset");
    if (!o.empty() && !parseVec2String(o, offset)) {
      why = "bad offset '" + o.substr(0, 60) + "'";
      return false;
    }
    std::string s = d.contains("spriteSourceSize") ? d.getString("spriteSourceSize")
                                                   : d.getString("sourceSize");
    if (!s.empty() && !parseSizeString(s, original)) {
      why = "bad source size '" + s.substr(0, 60) + "'";
      return false;
    }
  }
  if (!finiteRect(rect) || rect.size.width < 0 || rect.size.height < 0) {
    why = "bad rectangle";
    return false;
  }
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(original.width) ||
      !std::isfinite(original.height)) {
    why = "bad offset or source size";
    return false;
  }
  // A sheet that gives no source size means an untrimmed frame: a 32x16 rectangle with a 0x0
  // source becomes 32x16. If just one side is zero the size is kept as given.
  if (original.width <= 0 && original.height <= 0) original = rect.size;
  return true;
}

// The parts of a sheet checked before its texture is loaded.
bool sheetUsable(const PlistValue& dict, const std::string& sheet) {
  const PlistValue* frames = dict.find("frames");
  if (!frames || !frames->isDictionary()) {
    ENGINE_LOGE("SpriteFrameCache: '%s' has no \"frames\" dictionary", sheet.c_str());
    return false;
  }
  // A sheet without a format number is read as format 0, the one with separate numeric keys.
  int format = dict.getDict("metadata").getInt("format", 0);
  if (format < 0 || format > 3) {
    ENGINE_LOGE("SpriteFrameCache: '%s' has unknown format %d", sheet.c_str(), format);
    return false;
  }
  return true;
}

}  // namespace

SpriteFrameCache& SpriteFrameCache::instance() {
  static SpriteFrameCache cache;
  return cache;
}

SpriteFrameCache::~SpriteFrameCache() = default;

// The resolved path is the identity of a sheet, both in loadedSheets_ and in each frame's entry,
// so two spellings that resolve to the same path count as one sheet.
std::string SpriteFrameCache::sheetKey(const std::string& plist) const {
  return FileUtils::instance().fullPathForFilename(plist);
}

bool SpriteFrameCache::isSheetLoaded(const std::string& plist) const {
  return loadedSheets_.count(sheetKey(plist)) != 0;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
  return loadSheet(plist, nullptr, nullptr);
}

// The given texture file replaces the names in the sheet's metadata; they are not tried if it is
// missing.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist,
                                               const std::string& textureFile) {
  return loadSheet(plist, &textureFile, nullptr);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
  if (!texture) {
    ENGINE_LOGE("SpriteFrameCache: sheet '%s' given no texture", plist.c_str());
    return false;
  }
  return loadSheet(plist, nullptr, texture);
}

bool SpriteFrameCache::loadSheet(const std::string& plist, const std::string* textureFile,
                                 Texture2D* texture) {
  std::string key = sheetKey(plist);
  // A loaded sheet succeeds before the texture arguments are looked at, so asking again with
  // another texture changes nothing.
  if (loadedSheets_.count(key)) return true;
  PlistValue dict = readPlistDictionaryFile(plist);
  if (dict.isNull()) return false;  // the reader named the file and the fault
  if (!sheetUsable(dict, plist)) return false;

  if (!texture) {
    std::vector<std::string> candidates;
    if (textureFile) {
      candidates.push_back(*textureFile);
    } else {
      const PlistValue& meta = dict.getDict("metadata");
      for (const char* k : {"textureFileName", "realTextureFileName"}) {
        std::string n = meta.getString(k);
        if (!n.empty()) candidates.push_back(n);
      }
      // The sheet's own name is the last resort, used only when the metadata names no texture at
      // all.
      if (candidates.empty()) candidates.push_back(withPngExtension(key));
    }
    std::string path;
    for (const std::string& c : candidates) {
      // Resolved against key rather than plist, so "beside the sheet" means the directory where
      // the sheet was really found. The first candidate that exists wins; if it then fails to
      // load, the others are not tried.
      path = resolveTexture(key, c);
      if (!path.empty()) break;
    }
    if (path.empty()) {
      ENGINE_LOGE("SpriteFrameCache: sheet '%s': texture '%s' not found", plist.c_str(),
                  candidates.front().c_str());
      return false;
    }
    texture = TextureCache::instance().addImage(path);
    if (!texture) {
      ENGINE_LOGE("SpriteFrameCache: sheet '%s': texture '%s' did not load", plist.c_str(),
                  path.c_str());
      return false;
    }
  }
  // The result can be ignored: both causes of false, an unusable sheet and a null texture, were
  // ruled out above. Single bad frames are skipped without failing the load, and the sheet still
  // counts as loaded.
  addSpriteFramesWithDictionary(dict, texture, key);
  loadedSheets_.insert(key);
  return true;
}

bool SpriteFrameCache::addSpriteFramesWithDictionary(const PlistValue& dict, Texture2D* texture,
                                                     const std::string& sheet) {
  if (!sheetUsable(dict, sheet)) return false;
  if (!texture) {
    ENGINE_LOGE("SpriteFrameCache: '%s' given no texture", sheet.c_str());
    return false;
  }
  const PlistValue* frames = dict.find("frames");
  int format = dict.getDict("metadata").getInt("format", 0);
  const float texW = static_cast<float>(texture->pixelsWide());
  const float texH = static_cast<float>(texture->pixelsHigh());
  for (size_t i = 0; i < frames->size(); ++i) {
    const std::string& name = frames->keyAt(i);
    const PlistValue& fd = frames->valueAt(i);
    // The first holder of a name keeps it, whether it came from another sheet, from addSpriteFrame
    // or from an alias earlier in this sheet.
    if (frames_.count(name)) {
      ENGINE_LOGD("SpriteFrameCache: '%s' keeps the loaded frame '%s'", sheet.c_str(),
                  name.c_str());
      continue;
    }
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size original;
    std::string why;
    if (!fd.isDictionary()) {
      why = "not a dictionary";
    } else if (readFrame(fd, format, rect, rotated, offset, original, why)) {
      // Refuse frames outside the texture: the backend must never sample past its pixels.
      float w = rotated ? rect.size.height : rect.size.width;
      // A rotated frame lies on its side in the texture, so its footprint swaps the two lengths. A
      // 40x20 frame at x 100 ends at 120 when rotated and fits a 128-pixel-wide texture; unrotated
      // it would end at 140 and be skipped.
      float h = rotated ? rect.size.width : rect.size.height;
      if (rect.origin.x < 0 || rect.origin.y < 0 || rect.origin.x + w > texW ||
          rect.origin.y + h > texH)
        why = "rectangle outside the " + std::to_string(texture->pixelsWide()) + "x" +
              std::to_string(texture->pixelsHigh()) + " texture";
    }
    if (!why.empty()) {
      ENGINE_LOGW("SpriteFrameCache: '%s': frame '%s' skipped: %s", sheet.c_str(), name.c_str(),
                  why.c_str());
      continue;
    }
    SpriteFrame* f = new SpriteFrame();
    f->setTexture(texture);
    f->rect_ = rect;
    f->rotated_ = rotated;
    f->offset_ = offset;
    f->originalSize_ = original;
    // adopt takes over the reference that came with new, so once this pass ends the map entries
    // hold the cache's only references. removeUnusedSpriteFrames counts on that.
    RefPtr<SpriteFrame> frame = RefPtr<SpriteFrame>::adopt(f);
    frames_[name] = Entry{frame, sheet};
    // Aliases share the one frame object and carry the same sheet key, so removing the sheet
    // removes them too. A taken alias is passed over.
    const PlistValue& aliases = fd.getArray("aliases");
    for (size_t a = 0; a < aliases.size(); ++a) {
      std::string alias = aliases.at(a).asString();
      if (!alias.empty() && !frames_.count(alias)) frames_[alias] = Entry{frame, sheet};
    }
  }
  return true;
}

// Unlike a sheet load, this replaces a frame already stored under the name.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
  if (!frame) {
    ENGINE_LOGE("SpriteFrameCache: null frame for '%s'", name.c_str());
    return;
  }
  frames_[name] = Entry{RefPtr<SpriteFrame>(frame), std::string()};
}

// The pointer is borrowed from the cache; a caller that keeps it past a removal must hold its own
// reference.
SpriteFrame* SpriteFrameCache::findSpriteFrame(const std::string& name) const {
  auto it = frames_.find(name);
  return it == frames_.end() ? nullptr : it->second.frame.get();
}

SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const {
  SpriteFrame* f = findSpriteFrame(name);
  if (!f) ENGINE_LOGW("SpriteFrameCache: frame '%s' not found", name.c_str());
  return f;
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
  std::string key = sheetKey(plist);
  // No increment in the loop header: erase invalidates the current iterator and returns the next
  // one.
  for (auto it = frames_.begin(); it != frames_.end();)
    it = it->second.sheet == key ? frames_.erase(it) : std::next(it);
  loadedSheets_.erase(key);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
  for (auto it = frames_.begin(); it != frames_.end();) {
    if (it->second.frame->texture() == texture) {
      // The sheet key lives inside the entry, so it must be used before the entry is erased.
      loadedSheets_.erase(it->second.sheet);
      it = frames_.erase(it);
    } else {
      ++it;
    }
  }
}

// Only this name goes; other aliases of the same frame stay. Loading the sheet again brings the
// name back.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
  auto it = frames_.find(name);
  if (it == frames_.end()) return;
  loadedSheets_.erase(it->second.sheet);
  frames_.erase(it);
}

// Returns the number of names removed, which exceeds the number of frames when aliases are among
// them.
size_t SpriteFrameCache::removeUnusedSpriteFrames() {
  // A frame under several names (aliases) holds one reference per name.
  std::unordered_map<const SpriteFrame*, unsigned> held;
  // A frame stored as "a" and "b" is held twice: a reference count of 2 means nobody else uses it,
  // while 3 means an outside holder and keeps both names.
  for (const auto& [name, e] : frames_) ++held[e.frame.get()];
  // Names are gathered before anything is erased. Erasing "a" at once would drop the count to 1
  // against a held value of 2, and "b" would wrongly look used.
  std::vector<std::string> unused;
  for (const auto& [name, e] : frames_)
    if (e.frame->referenceCount() == held[e.frame.get()]) unused.push_back(name);
  for (const std::string& name : unused) {
    ENGINE_LOGD("SpriteFrameCache: removing unused frame '%s'", name.c_str());
    auto it = frames_.find(name);
    loadedSheets_.erase(it->second.sheet);
    frames_.erase(it);
  }
  return unused.size();
}

// Frames that others still reference outlive this; only the cache's references go.
void SpriteFrameCache::removeSpriteFrames() {
  frames_.clear();
  loadedSheets_.clear();
}

}  // namespace engine
