/*
 * Describes a picture's region within a texture, along with its rotation, trim offset and
 * untrimmed size. Each frame holds its own reference to the texture, so frames can share one and
 * be destroyed in any order.
 */
#include "engine/sprite_frame.h"

#include "engine/log.h"
#include "engine/texture_cache.h"

namespace engine {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
  SpriteFrame* f = new SpriteFrame();
  f->setTexture(texture);
  f->rect_ = rect;
  f->rotated_ = rotated;
  f->offset_ = offset;
  // An original size with no positive side means untrimmed, so the rectangle's size is used.
  f->originalSize_ = (originalSize.width > 0 || originalSize.height > 0) ? originalSize : rect.size;
  f->autorelease();
  return f;
}

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect) {
  Texture2D* t = TextureCache::instance().addImage(textureFile);
  if (!t) {
    ENGINE_LOGE("SpriteFrame: no texture '%s' for the frame", textureFile.c_str());
    return nullptr;
  }
  return create(t, rect);
}

SpriteFrame::~SpriteFrame() {
  if (texture_) texture_->release();
}

void SpriteFrame::setTexture(Texture2D* texture) {
  if (texture == texture_) return;
  if (texture) texture->retain();
  if (texture_) texture_->release();
  texture_ = texture;
}

// Unlike create(), the copy is not autoreleased: the caller owns it and must release it.
SpriteFrame* SpriteFrame::clone() const {
  SpriteFrame* f = new SpriteFrame();
  f->setTexture(texture_);
  f->rect_ = rect_;
  f->rotated_ = rotated_;
  f->offset_ = offset_;
  f->originalSize_ = originalSize_;
  return f;
}

}  // namespace engine
