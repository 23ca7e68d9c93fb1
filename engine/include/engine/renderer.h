// What the node tree needs from a drawing backend. The core walks the tree and
// turns nodes into triangles, text runs and clip rectangles in design
// coordinates (origin bottom-left, 640 x 960 by default); a backend (SDL) maps
// them to pixels. Drawing never changes game state.
#pragma once

#include <cstddef>
#include <string>

#include "engine/geometry.h"

namespace engine {

class Texture2D;

struct Vertex {
  Vec2 pos;       // design coordinates
  Vec2 uv;        // 0..1 over the texture (ignored without a texture)
  Color4B color;  // multiplied with the texel
};

enum class BlendMode { Alpha, Additive };

enum class TextAlignH { Left, Center, Right };
enum class TextAlignV { Top, Center, Bottom };

// One label's text as the backend should draw it: the box is the label's
// content rectangle (0,0)-(size) in its own space, mapped by `transform`.
struct TextRun {
  std::string text;      // UTF-8, may contain '\n'
  std::string fontFile;  // resolved by the backend through the search paths
  float fontSize = 24;
  Size box;           // the label's content size
  bool wrap = false;  // wrap at box.width (labels with dimensions)
  TextAlignH alignH = TextAlignH::Left;
  TextAlignV alignV = TextAlignV::Top;
  Color4B color;
  AffineTransform transform;  // label space -> design space
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // The design area the backend draws, normally the director's design size.
  virtual Size designSize() const = 0;

  // A triangle list (n multiple of 3). A null texture draws solid colour.
  virtual void drawTriangles(Texture2D* texture, const Vertex* vertices, size_t count,
                             BlendMode blend) = 0;
  virtual void drawText(const TextRun& run) = 0;

  // Axis-aligned clip in design coordinates; nested clips intersect.
  virtual void pushClip(const Rect& designRect) = 0;
  virtual void popClip() = 0;

  // Offscreen pictures of the whole design area (transitions use them). Ids are
  // valid until endFrame(); begin/end pairs may not nest.
  virtual int beginOffscreen() = 0;
  virtual void endOffscreen() = 0;
  // Draws an offscreen picture as triangles; uv 0..1 spans the whole picture
  // with v = 0 at the bottom.
  virtual void drawOffscreen(int id, const Vertex* vertices, size_t count) = 0;

  virtual void beginFrame() {}
  virtual void endFrame() {}
};

}  // namespace engine
