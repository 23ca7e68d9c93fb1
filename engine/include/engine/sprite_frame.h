// One picture inside a texture: the rectangle a sprite shows. Sprite sheets
// pack many frames into one texture, trimming transparent borders (offset and
// original size say where the trimmed picture sits in the untrimmed one) and
// sometimes storing a frame turned by 90 degrees to pack tighter.
//
// Coordinates: rect is in texture pixels, origin at the top-left of the
// picture (rows top to bottom, as the file stores them). rect.size is the
// frame as shown; a rotated frame occupies rect.size.height pixels across and
// rect.size.width down in the texture, stored turned 90 degrees clockwise, so
// the backend draws it turned back. offset is from the centre of the
// untrimmed picture to the centre of the trimmed one, y up, in pixels.
//
// Lifetimes: a frame retains its texture. Frames from the SpriteFrameCache
// are owned by the cache (retain one to keep it past removeUnusedSpriteFrames).
#pragma once

#include <string>

#include "engine/geometry.h"
#include "engine/ref.h"
#include "engine/texture.h"

namespace engine {

class SpriteFrame : public Ref {
 public:
  // Autoreleased. originalSize defaults to rect.size (an untrimmed frame).
  static SpriteFrame* create(Texture2D* texture, const Rect& rect, bool rotated = false,
                             const Vec2& offset = Vec2(), const Size& originalSize = Size());
  // Loads the texture through the TextureCache; null (logged) when it cannot.
  static SpriteFrame* create(const std::string& textureFile, const Rect& rect);

  ~SpriteFrame() override;

  Texture2D* texture() const { return texture_; }
  void setTexture(Texture2D* texture);
  const Rect& rect() const { return rect_; }
  void setRect(const Rect& r) { rect_ = r; }
  bool isRotated() const { return rotated_; }
  void setRotated(bool r) { rotated_ = r; }
  const Vec2& offset() const { return offset_; }
  void setOffset(const Vec2& o) { offset_ = o; }
  const Size& originalSize() const { return originalSize_; }
  void setOriginalSize(const Size& s) { originalSize_ = s; }

  // Size of the region the frame occupies in the texture (width and height
  // swapped for rotated frames).
  Size sizeInTexture() const {
    return rotated_ ? Size(rect_.size.height, rect_.size.width) : rect_.size;
  }

  // Copy with its own reference for the caller (not autoreleased).
  SpriteFrame* clone() const;

 private:
  SpriteFrame() = default;
  friend class SpriteFrameCache;

  Texture2D* texture_ = nullptr;  // retained
  Rect rect_;
  bool rotated_ = false;
  Vec2 offset_;
  Size originalSize_;
};

}  // namespace engine
