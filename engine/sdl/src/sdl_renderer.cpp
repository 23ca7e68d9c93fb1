#include "engine/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/director.h"
#include "engine/log.h"
#include "engine/sdl/alpha_blend.h"
#include "engine/texture.h"
#include "engine/texture_cache.h"
#include "text_cache.h"

namespace engine {

namespace {

constexpr size_t kMaxOffscreen = 8;
// Tinted copies: a few per texture, each of a sprite-sized part, all together
// bounded; those not drawn for a few seconds go.
constexpr size_t kVariantsPerTexture = 4;
constexpr int kMaxVariantPixels = 256 * 256;
constexpr int64_t kVariantBudget = 4 << 20;  // pixels
constexpr uint64_t kVariantIdleFrames = 180;

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r;
  if (!SDL_IntersectRect(&a, &b, &r)) r = SDL_Rect{a.x, a.y, 0, 0};
  return r;
}

// The 32-bit format with alpha in the canvas's channel order, so copies onto
// the canvas need no conversion; ARGB8888, then RGBA32, when there is none.
uint32_t pickTextureFormat(const SDL_RendererInfo& info, uint32_t canvas) {
  uint32_t wanted = SDL_PIXELFORMAT_UNKNOWN;
  switch (canvas) {
    case SDL_PIXELFORMAT_RGB888:
      wanted = SDL_PIXELFORMAT_ARGB8888;
      break;
    case SDL_PIXELFORMAT_BGR888:
      wanted = SDL_PIXELFORMAT_ABGR8888;
      break;
    case SDL_PIXELFORMAT_RGBX8888:
      wanted = SDL_PIXELFORMAT_RGBA8888;
      break;
    case SDL_PIXELFORMAT_BGRX8888:
      wanted = SDL_PIXELFORMAT_BGRA8888;
      break;
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_RGBA8888:
    case SDL_PIXELFORMAT_BGRA8888:
      wanted = canvas;
      break;
    default:
      break;
  }
  auto supported = [&info](uint32_t f) {
    if (info.num_texture_formats == 0) return true;
    for (Uint32 i = 0; i < info.num_texture_formats; ++i)
      if (info.texture_formats[i] == f) return true;
    return false;
  };
  for (uint32_t f : {wanted, static_cast<uint32_t>(SDL_PIXELFORMAT_ARGB8888)})
    if (f != SDL_PIXELFORMAT_UNKNOWN && supported(f)) return f;
  return SDL_PIXELFORMAT_RGBA32;
}

bool sameColour(const SDL_Color& a, const SDL_Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool oneColour(const SDL_Vertex* v, size_t n) {
  for (size_t i = 1; i < n; ++i)
    if (!sameColour(v[i].color, v[0].color)) return false;
  return true;
}

constexpr float kPosEps = 0.02f;  // output pixels
constexpr float kUvEps = 1e-4f;

bool near(float a, float b, float eps) { return std::fabs(a - b) <= eps; }

bool samePoint(const SDL_Vertex& a, const SDL_Vertex& b, bool uvs) {
  return near(a.position.x, b.position.x, kPosEps) && near(a.position.y, b.position.y, kPosEps) &&
         (!uvs || (near(a.tex_coord.x, b.tex_coord.x, kUvEps) &&
                   near(a.tex_coord.y, b.tex_coord.y, kUvEps)));
}

// Six vertices as the two halves of one parallelogram (a, b, c, a, c, d in
// any rotation of either triangle): its corners in order around it, c[0] and
// c[2] being the shared diagonal. With `uvs` the texture coordinates must be
// shared and affine over it as well.
bool asQuad(const SDL_Vertex* v, bool uvs, const SDL_Vertex* c[4]) {
  int twin[3] = {-1, -1, -1};
  int shared = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      if (samePoint(v[3 + j], v[i], uvs)) {
        twin[j] = i;
        ++shared;
        break;
      }
  if (shared != 2) return false;
  int lone2 = twin[0] < 0 ? 3 : twin[1] < 0 ? 4 : 5;
  int a = -1, b = -1;
  for (int j = 0; j < 3; ++j)
    if (twin[j] >= 0) (a < 0 ? a : b) = twin[j];
  if (a == b) return false;
  int lone1 = 3 - a - b;
  c[0] = &v[a];
  c[1] = &v[lone1];
  c[2] = &v[b];
  c[3] = &v[lone2];
  auto opposite = [&](float SDL_FPoint::*f, bool tex) {
    const SDL_FPoint& p0 = tex ? c[0]->tex_coord : c[0]->position;
    const SDL_FPoint& p1 = tex ? c[1]->tex_coord : c[1]->position;
    const SDL_FPoint& p2 = tex ? c[2]->tex_coord : c[2]->position;
    const SDL_FPoint& p3 = tex ? c[3]->tex_coord : c[3]->position;
    return near(p1.*f + p3.*f, p0.*f + p2.*f, tex ? kUvEps : kPosEps);
  };
  return opposite(&SDL_FPoint::x, false) && opposite(&SDL_FPoint::y, false) &&
         (!uvs || (opposite(&SDL_FPoint::x, true) && opposite(&SDL_FPoint::y, true)));
}

SDL_FPoint minus(const SDL_FPoint& a, const SDL_FPoint& b) {
  return SDL_FPoint{a.x - b.x, a.y - b.y};
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, uint32_t canvasFormat) : sdl_(renderer) {
  Texture2D::setBackendReleaser(&SdlRenderer::releaseHandle);
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(sdl_, &info) == 0) {
    targetsSupported_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (canvasFormat == SDL_PIXELFORMAT_UNKNOWN) {
      if (SDL_Window* w = SDL_RenderGetWindow(sdl_)) canvasFormat = SDL_GetWindowPixelFormat(w);
    }
    textureFormat_ = pickTextureFormat(info, canvasFormat);
  }
  text_ = std::make_unique<TextCache>(*this);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  viewport_ = SDL_Rect{0, 0, w, h};
  clips_.push_back(viewport_);
}

SdlRenderer::~SdlRenderer() {
  TextureCache::instance().releaseBackendHandles();
  text_.reset();
  for (auto& o : pool_) SDL_DestroyTexture(o.texture);
  // Textures that outlive us keep their handle struct but lose the SDL texture.
  for (TextureHandle* h : handles_) {
    dropVariants(h);
    SDL_DestroyTexture(h->texture);
    h->texture = nullptr;
    h->owner = nullptr;
  }
  handles_.clear();
}

void SdlRenderer::releaseHandle(void* handle) {
  auto* h = static_cast<TextureHandle*>(handle);
  if (!h) return;
  if (h->owner) {
    h->owner->forget(h);
    h->owner->dropVariants(h);
    SDL_DestroyTexture(h->texture);
  }
  delete h;
}

Size SdlRenderer::designSize() const { return Director::instance().getWinSize(); }

SDL_FPoint SdlRenderer::toPixel(const Vec2& p) const {
  return SDL_FPoint{map_.ox + p.x * map_.sx, map_.oy + (map_.designH - p.y) * map_.sy};
}

void SdlRenderer::beginFrame() {
  if (++frame_ % 60 == 0) dropIdleVariants();
  Director& d = Director::instance();
  int ow = 0, oh = 0;
  SDL_SetRenderTarget(sdl_, nullptr);
  targets_.clear();
  // A software renderer in a window draws into the window's surface, which a
  // resize replaces: asked for again each frame, as that renderer does.
  if (software_ && ownBlending_) {
    if (SDL_Window* w = SDL_RenderGetWindow(sdl_)) setCanvasSurface(SDL_GetWindowSurface(w));
  }
  SDL_GetRendererOutputSize(sdl_, &ow, &oh);
  Size frame = d.getFrameSize();
  float fx = frame.width > 0 ? ow / frame.width : 1, fy = frame.height > 0 ? oh / frame.height : 1;
  Rect vp = d.getViewportInFrame();
  Size design = d.getWinSize();
  map_.ox = vp.origin.x * fx;
  map_.oy = vp.origin.y * fy;
  map_.sx = vp.size.width * fx / design.width;
  map_.sy = vp.size.height * fy / design.height;
  map_.designH = design.height;
  int x0 = static_cast<int>(std::floor(map_.ox)), y0 = static_cast<int>(std::floor(map_.oy));
  int x1 = static_cast<int>(std::ceil(map_.ox + vp.size.width * fx));
  int y1 = static_cast<int>(std::ceil(map_.oy + vp.size.height * fy));
  viewport_ = intersect(SDL_Rect{x0, y0, x1 - x0, y1 - y0}, SDL_Rect{0, 0, ow, oh});

  SDL_RenderSetClipRect(sdl_, nullptr);
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
  SDL_RenderClear(sdl_);
  clips_.assign(1, viewport_);
  applyClip();
}

void SdlRenderer::endFrame() {
  while (!targets_.empty()) endOffscreen();
  poolUsed_ = 0;
}

void SdlRenderer::present() { SDL_RenderPresent(sdl_); }

void SdlRenderer::applyClip() {
  const SDL_Rect& c = clips_.back();
  SDL_RenderSetClipRect(sdl_, &c);
}

void SdlRenderer::pushClip(const Rect& r) {
  SDL_FPoint a = toPixel(Vec2(r.minX(), r.maxY())), b = toPixel(Vec2(r.maxX(), r.minY()));
  int x0 = static_cast<int>(std::lround(std::min(a.x, b.x)));
  int y0 = static_cast<int>(std::lround(std::min(a.y, b.y)));
  int x1 = static_cast<int>(std::lround(std::max(a.x, b.x)));
  int y1 = static_cast<int>(std::lround(std::max(a.y, b.y)));
  clips_.push_back(intersect(SDL_Rect{x0, y0, x1 - x0, y1 - y0}, clips_.back()));
  applyClip();
}

void SdlRenderer::popClip() {
  if (clips_.size() <= 1) {
    ENGINE_LOGW("SdlRenderer: popClip without pushClip");
    return;
  }
  clips_.pop_back();
  applyClip();
}

SdlRenderer::TexRef SdlRenderer::textureFor(Texture2D* t) {
  auto* h = static_cast<TextureHandle*>(t->backendHandle());
  const int pad = software_ ? 1 : 0;
  bool fresh =
      !h || h->owner != this || h->width != t->pixelsWide() || h->height != t->pixelsHigh();
  if (fresh) {
    h = new TextureHandle();
    h->owner = this;
    h->width = t->pixelsWide();
    h->height = t->pixelsHigh();
    h->texture = createTexture(h->width + pad, h->height + pad);
    if (!h->texture) {
      ENGINE_LOGE("SdlRenderer: cannot make a %dx%d texture for \"%s\": %s", h->width, h->height,
                  t->name().c_str(), SDL_GetError());
    }
    handles_.insert(h);
    t->setBackendHandle(h);  // frees any older handle through the releaser
  }
  TexRef ref{h->texture, h->width, h->height, h->width + pad, h->height + pad, h, t};
  if (!h->texture) return ref;
  if (fresh || t->isDirty()) {
    dropVariants(h);
    // Converted once here into the texture's format; on the software
    // renderer the edge texels are repeated once more to the right and below.
    const auto& px = t->pixels();
    const int w = h->width, hh = h->height, tw = w + pad;
    const uint8_t* upload = px.data();
    if (pad || textureFormat_ != SDL_PIXELFORMAT_RGBA32) {
      padded_.resize(static_cast<size_t>(tw) * (hh + pad) * 4);
      SDL_ConvertPixels(w, hh, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4, textureFormat_,
                        padded_.data(), tw * 4);
      if (pad) {
        for (int y = 0; y < hh; ++y) {
          uint8_t* row = &padded_[static_cast<size_t>(y) * tw * 4];
          std::copy(row + (w - 1) * 4, row + w * 4, row + w * 4);
        }
        std::copy(&padded_[static_cast<size_t>(hh - 1) * tw * 4],
                  &padded_[static_cast<size_t>(hh) * tw * 4],
                  &padded_[static_cast<size_t>(hh) * tw * 4]);
      }
      upload = padded_.data();
    }
    SDL_UpdateTexture(h->texture, nullptr, upload, tw * 4);
    h->texels = liveTexels(h->texture, upload, tw, hh + pad, h->pitch);
    SDL_SetTextureScaleMode(h->texture, t->filter() == Texture2D::Filter::Nearest
                                            ? SDL_ScaleModeNearest
                                            : SDL_ScaleModeLinear);
    t->markUploaded();
    stats_.textureUploads++;
  }
  if (h->texels) {
    ref.texels = h->texels;
    ref.pitch = h->pitch;
  }
  return ref;
}

void SdlRenderer::dropVariants(TextureHandle* h) {
  for (Variant& v : h->variants) {
    SDL_DestroyTexture(v.texture);
    variantPixels_ -= static_cast<int64_t>(v.src.w) * v.src.h;
  }
  h->variants.clear();
  h->asked.clear();
}

void SdlRenderer::dropIdleVariants() {
  for (TextureHandle* h : handles_) {
    auto& vs = h->variants;
    for (size_t i = vs.size(); i-- > 0;) {
      if (frame_ - vs[i].lastUsed <= kVariantIdleFrames) continue;
      SDL_DestroyTexture(vs[i].texture);
      variantPixels_ -= static_cast<int64_t>(vs[i].src.w) * vs[i].src.h;
      vs.erase(vs.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// The texels of `src` multiplied by `colour` as SDL's modulated copy would
// multiply them, in a texture of their own; null when there is none to have.
// The pointer is good until the next call.
const SdlRenderer::Variant* SdlRenderer::variantFor(const TexRef& tex, const SDL_Rect& src,
                                                    const SDL_Color& colour) {
  TextureHandle* h = tex.handle;
  if (!h || !tex.source || src.x < 0 || src.y < 0 || src.x + src.w > tex.w ||
      src.y + src.h > tex.h || src.w * src.h > kMaxVariantPixels ||
      tex.source->pixelsWide() != tex.w || tex.source->pixelsHigh() != tex.h) {
    return nullptr;
  }
  Variant* oldest = nullptr;
  for (Variant& v : h->variants) {
    if (sameColour(v.colour, colour) && v.src.x == src.x && v.src.y == src.y && v.src.w == src.w &&
        v.src.h == src.h) {
      v.lastUsed = frame_;
      return &v;
    }
    if (!oldest || v.lastUsed < oldest->lastUsed) oldest = &v;
  }
  // Made at the second request only: a tint that changes every frame (a
  // fade) would cost a copy of the texels each time.
  auto same = [&](const Variant& v) {
    return sameColour(v.colour, colour) && v.src.x == src.x && v.src.y == src.y &&
           v.src.w == src.w && v.src.h == src.h;
  };
  auto seen = std::find_if(h->asked.begin(), h->asked.end(), same);
  if (seen == h->asked.end()) {
    if (h->asked.size() >= kVariantsPerTexture) h->asked.erase(h->asked.begin());
    Variant asked;
    asked.src = src;
    asked.colour = colour;
    asked.lastUsed = frame_;
    h->asked.push_back(asked);
    return nullptr;
  }
  h->asked.erase(seen);
  const int64_t area = static_cast<int64_t>(src.w) * src.h;
  Variant* slot = oldest;
  if (h->variants.size() < kVariantsPerTexture) {
    if (variantPixels_ + area > kVariantBudget) return nullptr;
    h->variants.emplace_back();
    slot = &h->variants.back();
  }
  if (slot->texture && (slot->src.w != src.w || slot->src.h != src.h)) {
    SDL_DestroyTexture(slot->texture);
    variantPixels_ -= static_cast<int64_t>(slot->src.w) * slot->src.h;
    slot->texture = nullptr;
  }
  if (!slot->texture) {
    slot->texture = createTexture(src.w, src.h);
    if (!slot->texture) {
      h->variants.erase(h->variants.begin() + (slot - h->variants.data()));
      return nullptr;
    }
    variantPixels_ += area;
  }
  slot->src = src;
  slot->colour = colour;
  slot->lastUsed = frame_;

  const auto& px = tex.source->pixels();
  uint8_t scaled[4][256];  // texel * modulation / 255, as SDL rounds it
  const uint8_t mod[4] = {colour.r, colour.g, colour.b, colour.a};
  for (int c = 0; c < 4; ++c)
    for (int t = 0; t < 256; ++t) scaled[c][t] = static_cast<uint8_t>(t * mod[c] / 255);
  variantRgba_.resize(static_cast<size_t>(area) * 8);
  uint8_t* out = variantRgba_.data();
  for (int y = 0; y < src.h; ++y) {
    const uint8_t* in = &px[(static_cast<size_t>(src.y + y) * tex.w + src.x) * 4];
    for (int x = 0; x < src.w; ++x, in += 4, out += 4) {
      out[0] = scaled[0][in[0]];
      out[1] = scaled[1][in[1]];
      out[2] = scaled[2][in[2]];
      out[3] = scaled[3][in[3]];
    }
  }
  uint8_t* converted = variantRgba_.data() + area * 4;
  SDL_ConvertPixels(src.w, src.h, SDL_PIXELFORMAT_RGBA32, variantRgba_.data(), src.w * 4,
                    textureFormat_, converted, src.w * 4);
  SDL_UpdateTexture(slot->texture, nullptr, converted, src.w * 4);
  slot->texels = liveTexels(slot->texture, converted, src.w, src.h, slot->pitch);
  SDL_ScaleMode scale = SDL_ScaleModeLinear;
  SDL_GetTextureScaleMode(tex.tex, &scale);
  SDL_SetTextureScaleMode(slot->texture, scale);
  stats_.variantsMade++;
  return slot;
}

// SDL's software renderer (2.26) maps texture coordinates of triangles as if
// the far edge of the texel range were inclusive, which squeezes the picture
// by one texel; magnified small textures show it badly. It also draws
// triangles several times slower than copies. On that renderer a quad that is
// a rectangle on screen with one colour and a whole-texel source rectangle is
// drawn with RenderCopy, or RenderCopyEx when it is turned or mirrored; other
// triangles get their texel range stretched by one texel, which the
// one-texel padding of our textures keeps in bounds. Like the triangles (the
// software renderer samples them nearest), turned copies sample nearest:
// its smoothed rotation costs more than the triangles did.
bool SdlRenderer::copyQuad(const TexRef& tex, const SDL_Vertex* v, SDL_BlendMode mode) {
  const SDL_Vertex* c[4];
  if (!oneColour(v, 6) || !asQuad(v, true, c)) return false;
  SDL_FPoint e1 = minus(c[1]->position, c[0]->position);
  SDL_FPoint e2 = minus(c[3]->position, c[0]->position);
  SDL_FPoint t1 = minus(c[1]->tex_coord, c[0]->tex_coord);
  SDL_FPoint t2 = minus(c[3]->tex_coord, c[0]->tex_coord);
  // One edge runs along the texture's u, the other along its v.
  if (std::fabs(t1.y) > kUvEps || std::fabs(t2.x) > kUvEps) {
    std::swap(e1, e2);
    std::swap(t1, t2);
  }
  if (std::fabs(t1.y) > kUvEps || std::fabs(t2.x) > kUvEps || std::fabs(t1.x) <= kUvEps ||
      std::fabs(t2.y) <= kUvEps) {
    return false;
  }
  const float q1 = e1.x * e1.x + e1.y * e1.y, q2 = e2.x * e2.x + e2.y * e2.y;
  if (q1 < 0.25f || q2 < 0.25f) return false;
  const float dot = e1.x * e2.x + e1.y * e2.y;
  if (dot * dot > 1e-6f * q1 * q2) return false;  // skewed

  const float u0 = c[0]->tex_coord.x, v0 = c[0]->tex_coord.y;
  float sx = std::min(u0, u0 + t1.x) * tex.w, sw = std::fabs(t1.x) * tex.w;
  float sy = std::min(v0, v0 + t2.y) * tex.h, sh = std::fabs(t2.y) * tex.h;
  SDL_Rect src{static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)),
               static_cast<int>(std::lround(sw)), static_cast<int>(std::lround(sh))};
  if (std::fabs(src.x - sx) > 0.02f || std::fabs(src.y - sy) > 0.02f ||
      std::fabs(src.w - sw) > 0.02f || std::fabs(src.h - sh) > 0.02f || src.w <= 0 || src.h <= 0) {
    return false;
  }

  // Where the texture's rows (+u) and columns (+v) run on screen.
  SDL_FPoint du = t1.x > 0 ? e1 : SDL_FPoint{-e1.x, -e1.y};
  SDL_FPoint dv = t2.y > 0 ? e2 : SDL_FPoint{-e2.x, -e2.y};
  int flip = du.x * dv.y - du.y * dv.x < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
  // Clockwise on screen; upright quads (most of them) need no arc tangent.
  double angle = std::fabs(du.y) <= kPosEps   ? (du.x > 0 ? 0 : 180)
                 : std::fabs(du.x) <= kPosEps ? (du.y > 0 ? 90 : 270)
                                              : std::atan2(du.y, du.x) * 180.0 / M_PI;
  double quarters = std::round(angle / 90);
  if (std::fabs(angle - quarters * 90) < 0.01) {
    int q = (static_cast<int>(quarters) % 4 + 4) % 4;
    angle = q * 90;
    if (q == 2) {  // a half turn is both mirrors
      angle = 0;
      flip ^= SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL;
    }
  }

  // The software renderer truncates triangle corners to whole pixels; the
  // copy covers the same pixels.
  float x0 = c[0]->position.x, x1 = x0, y0 = c[0]->position.y, y1 = y0;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i]->position.x);
    x1 = std::max(x1, c[i]->position.x);
    y0 = std::min(y0, c[i]->position.y);
    y1 = std::max(y1, c[i]->position.y);
  }
  const SDL_Rect& clip = clips_.back();
  if (x1 < clip.x || y1 < clip.y || x0 >= clip.x + clip.w || y0 >= clip.y + clip.h) {
    return true;  // nothing of it shows; SDL would turn it before clipping
  }
  const SDL_Color& col = v[0].color;
  const bool quarter = angle == 0 || angle == 90 || angle == 270;
  SDL_Rect dst;
  if (quarter) {
    int ix0 = static_cast<int>(std::floor(x0)), ix1 = static_cast<int>(std::floor(x1));
    int iy0 = static_cast<int>(std::floor(y0)), iy1 = static_cast<int>(std::floor(y1));
    int bw = ix1 - ix0, bh = iy1 - iy0;
    if (bw <= 0 || bh <= 0) return false;
    if (angle == 0) {
      dst = SDL_Rect{ix0, iy0, bw, bh};
    } else {  // the unturned rectangle about the same centre
      dst = SDL_Rect{ix0 + (bw - bh) / 2, iy0 + (bh - bw) / 2, bh, bw};
    }
  } else {
    int dw = static_cast<int>(std::lround(std::sqrt(q1)));
    int dh = static_cast<int>(std::lround(std::sqrt(q2)));
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    dst = SDL_Rect{static_cast<int>(std::floor(cx - dw / 2.0f)),
                   static_cast<int>(std::floor(cy - dh / 2.0f)), dw, dh};
  }

  bool tinted = col.r != 255 || col.g != 255 || col.b != 255 || col.a != 255;
  SDL_Texture* drawn = tex.tex;
  const SDL_Rect* from = &src;
  const uint32_t* texels = tex.texels;
  int pitch = tex.pitch;
  SDL_Rect texelRect = src;
  if (tinted && (mode == SDL_BLENDMODE_BLEND || mode == SDL_BLENDMODE_ADD)) {
    if (const Variant* variant = variantFor(tex, src, col)) {
      drawn = variant->texture;
      from = nullptr;
      tinted = false;
      texels = variant->texels;
      pitch = variant->pitch;
      texelRect = SDL_Rect{0, 0, src.w, src.h};
    }
  }
  if (texels && (mode == SDL_BLENDMODE_BLEND || mode == SDL_BLENDMODE_ADD) && angle == 0 &&
      flip == SDL_FLIP_NONE && dst.w == src.w && dst.h == src.h &&
      blendCopy(texels, pitch, texelRect, dst, tinted ? &col : nullptr, mode)) {
    stats_.copies++;
    stats_.blends++;
    return true;
  }
  if (tinted) {
    SDL_SetTextureColorMod(drawn, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(drawn, col.a);
  }
  SDL_SetTextureBlendMode(drawn, mode);
  SDL_ScaleMode scale = SDL_ScaleModeNearest;
  const bool turned = !quarter;
  if (turned) {
    SDL_GetTextureScaleMode(drawn, &scale);
    if (scale != SDL_ScaleModeNearest) SDL_SetTextureScaleMode(drawn, SDL_ScaleModeNearest);
  }
  if (angle == 0 && flip == SDL_FLIP_NONE) {
    SDL_RenderCopy(sdl_, drawn, from, &dst);
  } else {
    SDL_RenderCopyEx(sdl_, drawn, from, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
  }
  if (turned && scale != SDL_ScaleModeNearest) {
    SDL_RenderFlush(sdl_);  // the scale mode is read when the copy runs
    SDL_SetTextureScaleMode(drawn, scale);
  }
  if (tinted) {
    SDL_SetTextureColorMod(drawn, 255, 255, 255);
    SDL_SetTextureAlphaMod(drawn, 255);
  }
  stats_.copies++;
  return true;
}

// An opaque solid rectangle replaces what is below it: filled without
// blending, which is many times cheaper than blended triangles.
bool SdlRenderer::fillQuad(const SDL_Vertex* v, SDL_BlendMode mode) {
  const SDL_Vertex* c[4];
  if (mode != SDL_BLENDMODE_BLEND || v[0].color.a != 255 || !oneColour(v, 6) ||
      !asQuad(v, false, c)) {
    return false;
  }
  SDL_FPoint e1 = minus(c[1]->position, c[0]->position);
  SDL_FPoint e2 = minus(c[3]->position, c[0]->position);
  bool upright = (std::fabs(e1.y) <= kPosEps && std::fabs(e2.x) <= kPosEps) ||
                 (std::fabs(e1.x) <= kPosEps && std::fabs(e2.y) <= kPosEps);
  if (!upright) return false;
  float x0 = std::min(c[0]->position.x, c[2]->position.x);
  float x1 = std::max(c[0]->position.x, c[2]->position.x);
  float y0 = std::min(c[0]->position.y, c[2]->position.y);
  float y1 = std::max(c[0]->position.y, c[2]->position.y);
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl_, v[0].color.r, v[0].color.g, v[0].color.b, 255);
  if (software_) {
    // Whole pixels as the software renderer's triangles would cover them.
    int ix0 = static_cast<int>(std::floor(x0)), iy0 = static_cast<int>(std::floor(y0));
    SDL_Rect r{ix0, iy0, static_cast<int>(std::floor(x1)) - ix0,
               static_cast<int>(std::floor(y1)) - iy0};
    if (r.w > 0 && r.h > 0) SDL_RenderFillRect(sdl_, &r);
  } else {
    SDL_FRect r{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderFillRectF(sdl_, &r);
  }
  stats_.fills++;
  return true;
}

// On the software renderer textures are streaming ones, so their texels can
// be read back (see liveTexels()); they are drawn as static ones are.
SDL_Texture* SdlRenderer::createTexture(int w, int h) {
  return SDL_CreateTexture(sdl_, textureFormat_,
                           software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w,
                           h);
}

// The software renderer keeps a texture's texels in a surface of its own, and
// locking a streaming texture hands out that memory. Trusted only when it
// holds exactly what was just uploaded (w x h pixels, rows packed); null
// otherwise, and SDL draws the texture's copies.
const uint32_t* SdlRenderer::liveTexels(SDL_Texture* t, const void* uploaded, int w, int h,
                                        int& pitch) {
  pitch = 0;
  void* pixels = nullptr;
  if (!software_ || !t || SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) return nullptr;
  SDL_UnlockTexture(t);
  const auto* want = static_cast<const uint8_t*>(uploaded);
  const auto* got = static_cast<const uint8_t*>(pixels);
  const size_t row = static_cast<size_t>(w) * 4;
  bool same = pixels && pitch >= static_cast<int>(row) &&
              reinterpret_cast<uintptr_t>(pixels) % alignof(uint32_t) == 0 && pitch % 4 == 0;
  for (int y = 0; same && y < h; ++y) same = std::memcmp(got + y * pitch, want + y * row, row) == 0;
  if (!same) {
    pitch = 0;
    return nullptr;
  }
  return static_cast<const uint32_t*>(pixels);
}

void SdlRenderer::setCanvasSurface(SDL_Surface* surface) {
  canvas_ = nullptr;
  if (!software_ || !surface || !surface->format || SDL_MUSTLOCK(surface)) return;
  int bpp = 0;
  Uint32 r = 0, g = 0, b = 0, a = 0;
  const SDL_PixelFormat* f = surface->format;
  if (!SDL_PixelFormatEnumToMasks(textureFormat_, &bpp, &r, &g, &b, &a)) return;
  // The blitter's formula holds between these channel layouts (the canvas's
  // top byte, if it is no alpha, gets what SDL would write there too).
  if (bpp != 32 || a != 0xFF000000u || f->BytesPerPixel != 4 || f->Rmask != r || f->Gmask != g ||
      f->Bmask != b || (f->Amask != 0 && f->Amask != a)) {
    return;
  }
  canvas_ = surface;
}

// An upright, unscaled alpha or additive copy onto the canvas, tinted or
// not, drawn as SDL's blit would draw it (same clip, same pixels), after
// whatever SDL has queued.
bool SdlRenderer::blendCopy(const uint32_t* texels, int pitch, const SDL_Rect& src,
                            const SDL_Rect& dst, const SDL_Color* tint, SDL_BlendMode mode) {
  if (!canvas_ || !ownBlending_ || !targets_.empty()) return false;
  SDL_Rect area = intersect(intersect(dst, clips_.back()), SDL_Rect{0, 0, canvas_->w, canvas_->h});
  if (area.w <= 0 || area.h <= 0) return true;
  SDL_RenderFlush(sdl_);
  const int x0 = src.x + area.x - dst.x, y0 = src.y + area.y - dst.y;  // first texel drawn
  const auto* from = reinterpret_cast<const uint8_t*>(texels) + static_cast<ptrdiff_t>(y0) * pitch +
                     static_cast<ptrdiff_t>(x0) * 4;
  auto* to = static_cast<uint8_t*>(canvas_->pixels) +
             static_cast<ptrdiff_t>(area.y) * canvas_->pitch + static_cast<ptrdiff_t>(area.x) * 4;
  const SDL_PixelFormat* f = canvas_->format;  // its colour channels are the textures'
  const uint32_t t = !tint ? 0xFFFFFFFFu
                           : static_cast<uint32_t>(tint->a) << 24 |
                                 static_cast<uint32_t>(tint->r) << f->Rshift |
                                 static_cast<uint32_t>(tint->g) << f->Gshift |
                                 static_cast<uint32_t>(tint->b) << f->Bshift;
  if (mode == SDL_BLENDMODE_ADD) {
    addArgbRowsTinted(reinterpret_cast<const uint32_t*>(from), pitch,
                      reinterpret_cast<uint32_t*>(to), canvas_->pitch, area.w, area.h, t);
  } else if (tint) {
    blendArgbRowsTinted(reinterpret_cast<const uint32_t*>(from), pitch,
                        reinterpret_cast<uint32_t*>(to), canvas_->pitch, area.w, area.h, t);
  } else {
    blendArgbRows(reinterpret_cast<const uint32_t*>(from), pitch, reinterpret_cast<uint32_t*>(to),
                  canvas_->pitch, area.w, area.h);
  }
  return true;
}

void SdlRenderer::softwareTriangle(const TexRef& tex, SDL_Vertex* v) {
  float u[3], w[3];
  for (int i = 0; i < 3; ++i) {
    u[i] = v[i].tex_coord.x * tex.w;
    w[i] = v[i].tex_coord.y * tex.h;
  }
  float u0 = std::min({u[0], u[1], u[2]}), u1 = std::max({u[0], u[1], u[2]});
  float w0 = std::min({w[0], w[1], w[2]}), w1 = std::max({w[0], w[1], w[2]});
  for (int i = 0; i < 3; ++i) {
    float pu = u1 - u0 > 0.001f ? u0 + (u[i] - u0) * (u1 - u0 + 1) / (u1 - u0) : u[i];
    float pw = w1 - w0 > 0.001f ? w0 + (w[i] - w0) * (w1 - w0 + 1) / (w1 - w0) : w[i];
    v[i].tex_coord.x = std::min(1.0f, (pu + 0.01f) / tex.tw);
    v[i].tex_coord.y = std::min(1.0f, (pw + 0.01f) / tex.th);
  }
  SDL_RenderGeometry(sdl_, tex.tex, v, 3, nullptr, 0);
}

void SdlRenderer::submit(const TexRef& tex, const Vertex* v, size_t n, SDL_BlendMode mode,
                         bool flipV) {
  if (clips_.back().w <= 0 || clips_.back().h <= 0) return;
  scratch_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    SDL_Vertex& o = scratch_[i];
    o.position = toPixel(v[i].pos);
    o.color = SDL_Color{v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a};
    o.tex_coord = SDL_FPoint{v[i].uv.x, flipV ? 1 - v[i].uv.y : v[i].uv.y};
  }
  stats_.drawCalls++;
  stats_.triangles += n / 3;
  if (!tex.tex) {
    if (n == 6 && fillQuad(scratch_.data(), mode)) return;
    SDL_SetRenderDrawBlendMode(sdl_, mode);
    SDL_RenderGeometry(sdl_, nullptr, scratch_.data(), static_cast<int>(n), nullptr, 0);
    return;
  }
  if (!software_) {  // exact and fast there as they are
    SDL_SetTextureBlendMode(tex.tex, mode);
    SDL_RenderGeometry(sdl_, tex.tex, scratch_.data(), static_cast<int>(n), nullptr, 0);
    return;
  }
  size_t i = 0;
  while (i < n) {
    if (i + 6 <= n && copyQuad(tex, &scratch_[i], mode)) {  // sets its own blend mode
      i += 6;
      continue;
    }
    SDL_SetTextureBlendMode(tex.tex, mode);
    softwareTriangle(tex, &scratch_[i]);
    i += 3;
  }
}

void SdlRenderer::drawTriangles(Texture2D* texture, const Vertex* vertices, size_t count,
                                BlendMode blend) {
  count -= count % 3;
  if (!vertices || count == 0) return;
  TexRef tex;
  if (texture) {
    tex = textureFor(texture);
    if (!tex.tex) return;
  }
  submit(tex, vertices, count,
         blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND, false);
}

void SdlRenderer::drawText(const TextRun& run) { text_->draw(run); }

Size SdlRenderer::measureText(const TextRun& run) { return text_->measure(run); }

void SdlRenderer::setTextCacheLimit(size_t entries) { text_->setLimit(entries); }
size_t SdlRenderer::textCacheSize() const { return text_->size(); }

int SdlRenderer::beginOffscreen() {
  if (!targetsSupported_ || poolUsed_ >= kMaxOffscreen) {
    static bool told = false;
    if (!told) {
      told = true;
      ENGINE_LOGW("SdlRenderer: no offscreen picture available (%s)",
                  targetsSupported_ ? "too many this frame" : "render targets unsupported");
    }
    return -1;
  }
  // Pictures have the pixel size of the design area on the output, so a
  // transition looks as sharp as the scene.
  int w = std::max(1, viewport_.w), h = std::max(1, viewport_.h);
  size_t id = poolUsed_++;
  if (pool_.size() <= id) pool_.resize(id + 1);
  Offscreen& o = pool_[id];
  if (!o.texture || o.width != w || o.height != h) {
    SDL_DestroyTexture(o.texture);
    const int pad = software_ ? 1 : 0;  // see copyQuad()
    o.texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w + pad,
                                  h + pad);
    o.width = w;
    o.height = h;
    if (!o.texture) {
      ENGINE_LOGE("SdlRenderer: cannot make a %dx%d offscreen picture: %s", w, h, SDL_GetError());
      --poolUsed_;
      return -1;
    }
    SDL_SetTextureScaleMode(o.texture, SDL_ScaleModeLinear);
  }
  targets_.push_back(SavedTarget{SDL_GetRenderTarget(sdl_), map_, clips_});
  SDL_SetRenderTarget(sdl_, o.texture);
  SDL_RenderSetClipRect(sdl_, nullptr);
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
  SDL_RenderClear(sdl_);
  Size design = designSize();
  map_.ox = map_.oy = 0;
  map_.sx = w / design.width;
  map_.sy = h / design.height;
  map_.designH = design.height;
  clips_.assign(1, SDL_Rect{0, 0, w, h});
  applyClip();
  return static_cast<int>(id);
}

void SdlRenderer::endOffscreen() {
  if (targets_.empty()) {
    ENGINE_LOGW("SdlRenderer: endOffscreen without beginOffscreen");
    return;
  }
  SavedTarget s = std::move(targets_.back());
  targets_.pop_back();
  SDL_SetRenderTarget(sdl_, s.target);
  map_ = s.mapping;
  clips_ = std::move(s.clips);
  applyClip();
}

void SdlRenderer::drawOffscreen(int id, const Vertex* vertices, size_t count) {
  count -= count % 3;
  if (id < 0 || static_cast<size_t>(id) >= poolUsed_ || !vertices || count == 0) return;
  const Offscreen& o = pool_[id];
  const int pad = software_ ? 1 : 0;
  submit(TexRef{o.texture, o.width, o.height, o.width + pad, o.height + pad}, vertices, count,
         SDL_BLENDMODE_BLEND, true);
}

bool SdlRenderer::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  SDL_Rect all{0, 0, 0, 0};
  if (SDL_Texture* t = SDL_GetRenderTarget(sdl_)) {
    SDL_QueryTexture(t, nullptr, nullptr, &all.w, &all.h);
  } else {
    SDL_GetRendererOutputSize(sdl_, &all.w, &all.h);
  }
  if (all.w <= 0 || all.h <= 0) return false;
  rgba.resize(static_cast<size_t>(all.w) * all.h * 4);
  if (SDL_RenderReadPixels(sdl_, &all, SDL_PIXELFORMAT_RGBA32, rgba.data(), all.w * 4) != 0) {
    ENGINE_LOGE("SdlRenderer: cannot read pixels: %s", SDL_GetError());
    return false;
  }
  width = all.w;
  height = all.h;
  return true;
}

}  // namespace engine
