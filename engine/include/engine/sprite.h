// Sprites: a node that shows one rectangle of a texture (a whole picture, a
// part of one, or a sprite frame of a sheet), and the sprite batch, a node
// whose sprite children all show parts of one texture.
//
// Geometry: the content size is the frame's untrimmed (original) size; a
// trimmed frame's quad sits inside it where the frame's offset says. Flipping
// mirrors the picture inside the content box; negative scale mirrors through
// the node transform. The default anchor is the centre. One texture pixel is
// one point (the game's content scale factor is 1).
//
// Texture coordinates handed to the renderer: u runs left to right, v top to
// bottom over the texture's rows (v = 0 is the first row of pixels), the same
// orientation as the pixel rectangles of sprite_frame.h.
//
// Lifetimes: a sprite retains its texture; create() functions return
// autoreleased nodes. displayFrame() makes a new autoreleased frame.
#pragma once

#include <string>

#include "engine/geometry.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/sprite_frame.h"
#include "engine/texture.h"

namespace engine {

class Sprite : public Node {
 public:
  static Sprite* create();  // empty sprite, autoreleased
  static Sprite* create(
      const std::string& imageFile);               // via TextureCache; null + log when unreadable
  static Sprite* createWithTexture(Texture2D* t);  // whole texture
  static Sprite* createWithTexture(Texture2D* t, const Rect& rectInPixels);
  static Sprite* createWithSpriteFrame(SpriteFrame* f);
  // Via SpriteFrameCache; null + log when missing.
  static Sprite* createWithSpriteFrameName(const std::string& name);

  Sprite();
  ~Sprite() override;

  // Shows `rect` (texture pixels) of `t`, untrimmed; a null texture with a
  // non-empty rect draws a solid quad in the node's colour.
  virtual bool initWithTexture(Texture2D* t, const Rect& rect, bool rotated = false);
  bool initWithSpriteFrame(SpriteFrame* f);

  // Changes texture, rect, rotation, offset and content size to the frame's.
  // A null frame is logged and ignored.
  void setDisplayFrame(SpriteFrame* f);
  // A frame describing what is shown (newly made, autoreleased).
  SpriteFrame* displayFrame() const;
  // Same texture and rectangle as the frame.
  bool isFrameDisplayed(SpriteFrame* f) const;

  Texture2D* getTexture() const { return texture_; }
  // Keeps the rect; the whole texture is shown when the rect was empty.
  void setTexture(Texture2D* t);
  const Rect& getTextureRect() const { return rect_; }
  // An untrimmed, unrotated rectangle; the content size follows it.
  void setTextureRect(const Rect& r);
  void setTextureRect(const Rect& r, bool rotated, const Size& untrimmedSize);
  bool isTextureRectRotated() const { return rotated_; }
  // Offset of the trimmed picture from the centre of the untrimmed one (pixels, y up).
  const Vec2& getOffsetPosition() const { return offset_; }

  void setFlipX(bool f) { flipX_ = f; }
  bool isFlipX() const { return flipX_; }
  void setFlipY(bool f) { flipY_ = f; }
  bool isFlipY() const { return flipY_; }

  void setBlendMode(BlendMode m) { blend_ = m; }
  BlendMode getBlendMode() const { return blend_; }

  const char* typeName() const override { return "Sprite"; }

  // The quad's four corners in node space and their uvs, in the order
  // bottom-left, bottom-right, top-right, top-left (flips applied). False when
  // there is nothing to draw.
  bool quad(Vec2 pos[4], Vec2 uv[4]) const;
  // Two textured triangles with the displayed colour and opacity.
  void draw(Renderer& r, const AffineTransform& world) override;

 private:
  Texture2D* texture_ = nullptr;  // retained
  Rect rect_;
  bool rotated_ = false;
  Vec2 offset_;
  Size untrimmed_;
  bool flipX_ = false, flipY_ = false;
  BlendMode blend_ = BlendMode::Alpha;
};

// A node for sprites sharing one texture. Children draw in child order as
// ordinary sprites; a child that is not a Sprite or shows another texture is
// logged and kept (it still draws with its own texture), so callers holding
// it never see it vanish.
//
// Lifetimes: the batch retains its texture and (as any node) its children.
class SpriteBatchNode : public Node {
 public:
  // Null + log when the picture cannot be loaded. The capacity is a hint only.
  static SpriteBatchNode* create(const std::string& imageFile, unsigned capacity = 29);
  static SpriteBatchNode* createWithTexture(Texture2D* t, unsigned capacity = 29);
  ~SpriteBatchNode() override;

  bool initWithTexture(Texture2D* t, unsigned capacity = 29);
  Texture2D* getTexture() const { return texture_; }
  void setTexture(Texture2D* t);

  using Node::addChild;
  void addChild(Node* child, int zOrder, int tag) override;

  const char* typeName() const override { return "SpriteBatchNode"; }

 private:
  Texture2D* texture_ = nullptr;  // retained
};

}  // namespace engine
