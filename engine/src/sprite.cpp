/*
 * Builds sprites from picture files, textures or cached frames, and turns each into a textured,
 * tinted quad for the renderer. The factories go through an init method and finish(), and the init
 * methods set the texture, pixel rectangle, rotation, trim offset and untrimmed size. quad()
 * derives corner positions and texture coordinates from that state, and draw() transforms them to
 * world space. The sprite holds one reference to its texture, swapped in setTexture() and dropped
 * in the destructor.
 */
#include "engine/sprite.h"

#include <utility>

#include "engine/log.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

namespace engine {

namespace {
// Takes ownership of a newly allocated sprite: a failed init deletes it, while success hands back
// an autoreleased sprite that the caller must retain to keep.
Sprite* finish(Sprite* s, bool ok) {
  if (!ok) {
    delete s;
    return nullptr;
  }
  s->autorelease();
  return s;
}
}  // namespace

// With no texture and an empty rectangle nothing is drawn; the first setTexture() then adopts the
// whole picture.
Sprite* Sprite::create() {
  auto* s = new Sprite();
  return finish(s, s->initWithTexture(nullptr, Rect()));
}

Sprite* Sprite::create(const std::string& imageFile) {
  Texture2D* t = TextureCache::instance().addImage(imageFile);
  if (!t) {
    ENGINE_LOGE("Sprite: cannot load picture '%s'", imageFile.c_str());
    return nullptr;
  }
  return createWithTexture(t);
}

Sprite* Sprite::createWithTexture(Texture2D* t) {
  if (!t) {
    ENGINE_LOGE("Sprite: createWithTexture with a null texture");
    return nullptr;
  }
  return createWithTexture(t, Rect(0, 0, t->contentSize().width, t->contentSize().height));
}

Sprite* Sprite::createWithTexture(Texture2D* t, const Rect& rectInPixels) {
  auto* s = new Sprite();
  return finish(s, s->initWithTexture(t, rectInPixels));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* f) {
  if (!f) {
    ENGINE_LOGE("Sprite: createWithSpriteFrame with a null frame");
    return nullptr;
  }
  auto* s = new Sprite();
  return finish(s, s->initWithSpriteFrame(f));
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
  SpriteFrame* f = SpriteFrameCache::instance().findSpriteFrame(name);
  if (!f) {
    ENGINE_LOGE("Sprite: no sprite frame named '%s' in the frame cache", name.c_str());
    return nullptr;
  }
  return createWithSpriteFrame(f);
}

Sprite::Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Sprite::~Sprite() {
  if (texture_) texture_->release();
}

bool Sprite::initWithTexture(Texture2D* t, const Rect& rect, bool rotated) {
  offset_ = Vec2();
  rect_ = rect;  // before setTexture, which would otherwise pick the whole texture
  setTexture(t);
  setTextureRect(rect, rotated, rect.size);
  return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* f) {
  if (!f) return false;
  setDisplayFrame(f);
  return true;
}

// A null frame leaves the sprite unchanged. The offset is set after setTexture(), because that
// call can reach the one-argument setTextureRect(), which clears it.
void Sprite::setDisplayFrame(SpriteFrame* f) {
  if (!ENGINE_ASSERT(f, "Sprite::setDisplayFrame with a null frame")) return;
  setTexture(f->texture());
  offset_ = f->offset();
  setTextureRect(f->rect(), f->isRotated(), f->originalSize());
}

// Builds a new frame from the current state on each call, so compare frames through
// isFrameDisplayed() and not by pointer.
SpriteFrame* Sprite::displayFrame() const {
  return SpriteFrame::create(texture_, rect_, rotated_, offset_, untrimmed_);
}

// Compares texture, rectangle and rotation only; offset and original size play no part.
bool Sprite::isFrameDisplayed(SpriteFrame* f) const {
  return f && f->texture() == texture_ && f->rect() == rect_ && f->isRotated() == rotated_;
}

// Swapping textures keeps a rectangle that is already set; only one with neither width nor height
// is replaced by the full texture size. The new texture is retained before the old one is
// released, so it survives even if the old one held its last reference.
void Sprite::setTexture(Texture2D* t) {
  if (t == texture_) return;
  if (t) t->retain();
  if (texture_) texture_->release();
  texture_ = t;
  if (t && rect_.size.width <= 0 && rect_.size.height <= 0) {
    setTextureRect(Rect(0, 0, t->contentSize().width, t->contentSize().height));
  }
}

void Sprite::setTextureRect(const Rect& r) {
  offset_ = Vec2();
  setTextureRect(r, false, r.size);
}

// Leaves offset_ alone, so callers set or clear it themselves. An untrimmed size with no positive
// side falls back to the rectangle's size. The content size follows the untrimmed box, which keeps
// layout steady between frames trimmed differently.
void Sprite::setTextureRect(const Rect& r, bool rotated, const Size& untrimmedSize) {
  rect_ = r;
  rotated_ = rotated;
  untrimmed_ = (untrimmedSize.width > 0 || untrimmedSize.height > 0) ? untrimmedSize : r.size;
  setContentSize(untrimmed_);
}

// Corners run bottom-left, bottom-right, top-right, top-left. For a 60x40 rectangle in a 100x80
// box with offset (5, -10), x runs from 20+5=25 to 85 and y from 20-10=10 to 50. Returns false
// when there is no area to draw.
bool Sprite::quad(Vec2 pos[4], Vec2 uv[4]) const {
  float w = rect_.size.width, h = rect_.size.height;
  if (w <= 0 || h <= 0) return false;

  // The trimmed picture inside the untrimmed box, moved by the frame's offset.
  float x0 = (untrimmed_.width - w) / 2 + offset_.x;
  float y0 = (untrimmed_.height - h) / 2 + offset_.y;
  float x1 = x0 + w, y1 = y0 + h;
  // Flipping mirrors the position within the untrimmed box as well as the picture: x from 25 to 85
  // in a box 100 wide becomes 15 to 75.
  if (flipX_) {
    float nx0 = untrimmed_.width - x1;
    x1 = untrimmed_.width - x0;
    x0 = nx0;
  }
  if (flipY_) {
    float ny0 = untrimmed_.height - y1;
    y1 = untrimmed_.height - y0;
    y0 = ny0;
  }
  pos[0] = Vec2(x0, y0);
  pos[1] = Vec2(x1, y0);
  pos[2] = Vec2(x1, y1);
  pos[3] = Vec2(x0, y1);

  float tw = texture_ ? texture_->contentSize().width : 0;
  float th = texture_ ? texture_->contentSize().height : 0;
  // Without a usable texture size the quad still counts as drawable, with all texture coordinates
  // zero; this also avoids dividing by zero.
  if (tw <= 0 || th <= 0) {
    for (int i = 0; i < 4; ++i) uv[i] = Vec2();
    return true;
  }
  // Region the frame occupies in the texture (turned for rotated frames).
  float rw = rotated_ ? h : w, rh = rotated_ ? w : h;
  float left = rect_.origin.x / tw, right = (rect_.origin.x + rw) / tw;
  float top = rect_.origin.y / th, bottom = (rect_.origin.y + rh) / th;
  if (!rotated_) {
    uv[0] = Vec2(left, bottom);
    uv[1] = Vec2(right, bottom);
    uv[2] = Vec2(right, top);
    uv[3] = Vec2(left, top);
  } else {
    // Stored turned 90 degrees clockwise: the picture's left edge is the
    // region's top edge.
    uv[0] = Vec2(left, top);
    uv[1] = Vec2(left, bottom);
    uv[2] = Vec2(right, bottom);
    uv[3] = Vec2(right, top);
  }
  // Swapping whole corners instead of left and right values mirrors the picture correctly for
  // rotated frames too.
  if (flipX_) {
    std::swap(uv[0], uv[1]);
    std::swap(uv[2], uv[3]);
  }
  if (flipY_) {
    std::swap(uv[0], uv[3]);
    std::swap(uv[1], uv[2]);
  }
  return true;
}

void Sprite::draw(Renderer& r, const AffineTransform& world) {
  Vec2 pos[4], uv[4];
  if (!quad(pos, uv)) return;
  Color3B c = getDisplayedColor();
  Color4B col(c.r, c.g, c.b, getDisplayedOpacity());
  if (col.a == 0) return;
  Vertex q[4];
  for (int i = 0; i < 4; ++i) q[i] = Vertex{world.apply(pos[i]), uv[i], col};
  // Two triangles sharing the diagonal from corner 0 to corner 2.
  Vertex tris[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
  r.drawTriangles(texture_, tris, 6, blend_);
}

}  // namespace engine
