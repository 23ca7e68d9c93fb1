// The SDL2 drawing backend: turns the core's triangles, text runs, clips and
// offscreen pictures into SDL_Renderer calls. Design coordinates (origin
// bottom-left) map to output pixels through the director's show-all viewport;
// the rest of the output is cleared to black (the letterbox bars).
//
// Opaque solid rectangles are filled without blending, and textures are kept
// in the canvas's own pixel format so copies need no conversion. On SDL's
// software renderer, quads that are rectangles on screen with one colour
// (rotated, scaled or mirrored sprites, text) go through RenderCopy(Ex), and
// tinted or faded ones are drawn from tinted copies of the texels. Upright
// unscaled alpha and additive copies, tinted or not, onto the software canvas
// (when it has been given, see setCanvasSurface) are blended by our own blitter
// (alpha_blend.h), straight into the canvas surface with SDL's exact result,
// in SDL's drawing order.
//
// Lifetimes: the SDL_Renderer is borrowed and must outlive this object. The
// SDL texture made for a Texture2D lives in the texture's backend handle slot
// (freed when the texture dies); when this renderer goes first, it frees them
// all and the handles it leaves behind are only bookkeeping. The canvas
// surface is borrowed and must outlive its use here.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/png_writer.h"
#include "engine/renderer.h"

namespace engine {

class TextCache;

struct RenderStats {
  uint64_t drawCalls = 0;
  uint64_t triangles = 0;  // submitted, whatever way they were drawn
  uint64_t textureUploads = 0;
  uint64_t textRuns = 0;
  uint64_t textCacheMisses = 0;
  uint64_t copies = 0;  // quads drawn through RenderCopy(Ex)
  uint64_t fills = 0;   // opaque rectangles filled without blending
  uint64_t blends = 0;  // of the copies, those our own blitter drew
  uint64_t variantsMade = 0;
};

class SdlRenderer : public Renderer {
 public:
  // `canvasFormat` is the pixel format of what the renderer draws into; for
  // a window it is found by itself, an offscreen surface has to say.
  explicit SdlRenderer(SDL_Renderer* renderer, uint32_t canvasFormat = SDL_PIXELFORMAT_UNKNOWN);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  SDL_Renderer* sdlRenderer() const { return sdl_; }

  // The surface a software renderer draws into (an offscreen canvas's, or a
  // window's), so plain alpha copies can be blended straight into it. Null,
  // or a surface whose format does not match the textures', turns that off.
  void setCanvasSurface(SDL_Surface* surface);
  // Our own blitter on or off (on by default where it can work); off, SDL
  // draws every copy, which pictures compare against.
  void setOwnBlending(bool on) { ownBlending_ = on; }

  Size designSize() const override;
  void drawTriangles(Texture2D* texture, const Vertex* vertices, size_t count,
                     BlendMode blend) override;
  void drawText(const TextRun& run) override;
  void pushClip(const Rect& designRect) override;
  void popClip() override;
  int beginOffscreen() override;
  void endOffscreen() override;
  void drawOffscreen(int id, const Vertex* vertices, size_t count) override;

  // Clears the output (black bars) and maps the design area onto the
  // director's viewport, scaled from frame to output pixels.
  void beginFrame() override;
  // Ends the frame's offscreen pictures; drawing may go on (host overlays)
  // until present().
  void endFrame() override;
  void present();

  // The design area in output pixels (origin top-left).
  SDL_Rect viewportPixels() const { return viewport_; }
  // Design point to output pixel under the current mapping.
  SDL_FPoint toPixel(const Vec2& designPoint) const;

  // The current output (window, surface or offscreen picture being drawn) as
  // RGBA8, rows top to bottom.
  bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height);

  // Size of the run's text as drawn (label units, wrapped at box.width when
  // the run wraps); zero when the font cannot be opened.
  Size measureText(const TextRun& run);

  // Bounded cache of rendered text (entries, least recently used go first).
  void setTextCacheLimit(size_t entries);
  size_t textCacheSize() const;

  const RenderStats& stats() const { return stats_; }
  void resetStats() { stats_ = RenderStats(); }

  // A tinted or faded copy of part of a texture. The software renderer's
  // colour- and alpha-modulated copies are several times slower than plain
  // ones, so there a sprite drawn tinted is drawn from such a copy.
  struct Variant {
    SDL_Texture* texture = nullptr;  // owned
    SDL_Rect src{};
    SDL_Color colour{};
    uint64_t lastUsed = 0;             // frame number
    const uint32_t* texels = nullptr;  // the SDL texture's own, see liveTexels()
    int pitch = 0;
  };
  // Backend handle kept in Texture2D; public only for the releaser.
  struct TextureHandle {
    SDL_Texture* texture = nullptr;
    SdlRenderer* owner = nullptr;
    int width = 0, height = 0;
    const uint32_t* texels = nullptr;  // the SDL texture's own, see liveTexels()
    int pitch = 0;
    std::vector<Variant> variants;  // software renderer only, a few at most
    std::vector<Variant> asked;     // tints asked for once (no texture yet)
  };
  // An SDL texture with the size the uvs span (w, h) and its real size (tw, th:
  // one more each way on the software renderer, see submit()). Textures of a
  // Texture2D also carry its handle and pixels (borrowed).
  struct TexRef {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0, tw = 0, th = 0;
    TextureHandle* handle = nullptr;
    const Texture2D* source = nullptr;
    const uint32_t* texels = nullptr;  // the texture's pixels, when we may read them
    int pitch = 0;                     // bytes
  };
  bool isSoftware() const { return software_; }
  // The format textures are created in (the canvas's, with alpha).
  uint32_t textureFormat() const { return textureFormat_; }

 private:
  struct Mapping {
    float ox = 0, oy = 0, sx = 1, sy = 1, designH = 960;
  };
  struct Offscreen {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
  };
  struct SavedTarget {
    SDL_Texture* target;
    Mapping mapping;
    std::vector<SDL_Rect> clips;
  };

  TexRef textureFor(Texture2D* t);
  void applyClip();
  void forget(TextureHandle* h) { handles_.erase(h); }
  static void releaseHandle(void* handle);
  void submit(const TexRef& tex, const Vertex* v, size_t n, SDL_BlendMode mode, bool flipV);
  bool copyQuad(const TexRef& tex, const SDL_Vertex* v, SDL_BlendMode mode);
  bool fillQuad(const SDL_Vertex* v, SDL_BlendMode mode);
  const Variant* variantFor(const TexRef& tex, const SDL_Rect& src, const SDL_Color& colour);
  void dropVariants(TextureHandle* h);
  void dropIdleVariants();
  void softwareTriangle(const TexRef& tex, SDL_Vertex* v);
  SDL_Texture* createTexture(int w, int h);
  const uint32_t* liveTexels(SDL_Texture* t, const void* uploaded, int w, int h, int& pitch);
  bool blendCopy(const uint32_t* texels, int pitch, const SDL_Rect& src, const SDL_Rect& dst,
                 const SDL_Color* tint, SDL_BlendMode mode);

  SDL_Renderer* sdl_;
  Mapping map_;
  SDL_Rect viewport_{0, 0, 640, 960};
  std::vector<SDL_Rect> clips_;  // back() is in force; [0] is the whole design area
  std::vector<SavedTarget> targets_;
  std::vector<Offscreen> pool_;
  size_t poolUsed_ = 0;
  bool targetsSupported_ = true;
  bool software_ = false;
  SDL_Surface* canvas_ = nullptr;  // borrowed; null: SDL draws every copy
  bool ownBlending_ = true;
  uint32_t textureFormat_ = SDL_PIXELFORMAT_RGBA32;
  std::unordered_set<TextureHandle*> handles_;
  std::vector<SDL_Vertex> scratch_;
  std::vector<uint8_t> padded_;
  std::vector<uint8_t> variantRgba_;
  int64_t variantPixels_ = 0;  // all variants together
  uint64_t frame_ = 0;
  std::unique_ptr<TextCache> text_;
  RenderStats stats_;
  friend class TextCache;
};

}  // namespace engine
