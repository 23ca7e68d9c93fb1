#include "engine/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/director.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/texture_cache.h"
#include "text_cache.h"


namespace engine {

namespace {

constexpr size_t kMaxOffscreen = 8;

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r;
  if (!SDL_IntersectRect(&a, &b, &r)) r = SDL_Rect{a.x, a.y, 0, 0};
  return r;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : sdl_(renderer) {
  Texture2D::setBackendReleaser(&SdlRenderer::releaseHandle);
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(sdl_, &info) == 0) {
    targetsSupported_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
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
    SDL_DestroyTexture(h->texture);
  }
  delete h;
}

Size SdlRenderer::designSize() const { return Director::instance().getWinSize(); }

SDL_FPoint SdlRenderer::toPixel(const Vec2& p) const {
  return SDL_FPoint{map_.ox + p.x * map_.sx, map_.oy + (map_.designH - p.y) * map_.sy};
}

void SdlRenderer::beginFrame() {
  Director& d = Director::instance();
  int ow = 0, oh = 0;
  SDL_SetRenderTarget(sdl_, nullptr);
  targets_.clear();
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
    h->texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                   h->width + pad, h->height + pad);
    if (!h->texture) {
      ENGINE_LOGE("SdlRenderer: cannot make a %dx%d texture for \"%s\": %s", h->width, h->height,
                  t->name().c_str(), SDL_GetError());
    }
    handles_.insert(h);
    t->setBackendHandle(h);  // frees any older handle through the releaser
  }
  TexRef ref{h->texture, h->width, h->height, h->width + pad, h->height + pad};
  if (!h->texture) return ref;
  if (fresh || t->isDirty()) {
    const auto& px = t->pixels();
    if (pad) {
      // The edge texels repeated once more to the right and below.
      const int w = h->width, hh = h->height, tw = w + 1;
      padded_.resize(static_cast<size_t>(tw) * (hh + 1) * 4);
      for (int y = 0; y <= hh; ++y) {
        const uint8_t* src = &px[static_cast<size_t>(std::min(y, hh - 1)) * w * 4];
        uint8_t* dst = &padded_[static_cast<size_t>(y) * tw * 4];
        std::copy(src, src + w * 4, dst);
        std::copy(src + (w - 1) * 4, src + w * 4, dst + w * 4);
      }
      SDL_UpdateTexture(h->texture, nullptr, padded_.data(), tw * 4);
    } else {
      SDL_UpdateTexture(h->texture, nullptr, px.data(), h->width * 4);
    }
    SDL_SetTextureScaleMode(h->texture, t->filter() == Texture2D::Filter::Nearest
                                            ? SDL_ScaleModeNearest
                                            : SDL_ScaleModeLinear);
    t->markUploaded();
    stats_.textureUploads++;
  }
  return ref;
}

// SDL's software renderer (2.26) maps texture coordinates of triangles as if
// the far edge of the texel range were inclusive, which squeezes the picture
// by one texel; magnified small textures show it badly. On that renderer we
// draw axis-aligned quads with RenderCopy (exact) and stretch each other
// triangle's texel range by one texel, which the one-texel padding of our
// textures keeps in bounds.
bool SdlRenderer::copyQuad(const TexRef& tex, const SDL_Vertex* v, SDL_BlendMode mode) {
  float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
  for (int i = 1; i < 6; ++i) {
    x0 = std::min(x0, v[i].position.x);
    x1 = std::max(x1, v[i].position.x);
    y0 = std::min(y0, v[i].position.y);
    y1 = std::max(y1, v[i].position.y);
  }
  if (x1 - x0 < 0.5f || y1 - y0 < 0.5f) return false;
  const float eps = 0.01f;
  float uL = -1, uR = -1, vT = -1, vB = -1;
  int corners = 0;
  auto same = [&](float& slot, float value) {
    if (slot < 0) {
      slot = value;
      return true;
    }
    return std::fabs(slot - value) < 1e-4f;
  };
  for (int i = 0; i < 6; ++i) {
    const SDL_Vertex& p = v[i];
    bool left = std::fabs(p.position.x - x0) < eps, right = std::fabs(p.position.x - x1) < eps;
    bool top = std::fabs(p.position.y - y0) < eps, bottom = std::fabs(p.position.y - y1) < eps;
    if (!(left || right) || !(top || bottom)) return false;
    if (p.color.r != v[0].color.r || p.color.g != v[0].color.g || p.color.b != v[0].color.b ||
        p.color.a != v[0].color.a) {
      return false;
    }
    if (!same(left ? uL : uR, p.tex_coord.x) || !same(top ? vT : vB, p.tex_coord.y)) return false;
    corners |= (left ? 1 : 2) << (top ? 0 : 2);
  }
  if (corners != 15) return false;
  float sx = std::min(uL, uR) * tex.w, sw = std::fabs(uR - uL) * tex.w;
  float sy = std::min(vT, vB) * tex.h, sh = std::fabs(vB - vT) * tex.h;
  SDL_Rect src{static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)),
               static_cast<int>(std::lround(sw)), static_cast<int>(std::lround(sh))};
  if (std::fabs(src.x - sx) > 0.02f || std::fabs(src.y - sy) > 0.02f ||
      std::fabs(src.w - sw) > 0.02f || std::fabs(src.h - sh) > 0.02f || src.w <= 0 || src.h <= 0) {
    return false;
  }
  int flip = (uL > uR ? SDL_FLIP_HORIZONTAL : 0) | (vT > vB ? SDL_FLIP_VERTICAL : 0);
  SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
  SDL_SetTextureColorMod(tex.tex, v[0].color.r, v[0].color.g, v[0].color.b);
  SDL_SetTextureAlphaMod(tex.tex, v[0].color.a);
  SDL_SetTextureBlendMode(tex.tex, mode);
  SDL_RenderCopyExF(sdl_, tex.tex, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
  SDL_SetTextureColorMod(tex.tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex.tex, 255);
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
    SDL_SetRenderDrawBlendMode(sdl_, mode);
    SDL_RenderGeometry(sdl_, nullptr, scratch_.data(), static_cast<int>(n), nullptr, 0);
    return;
  }
  SDL_SetTextureBlendMode(tex.tex, mode);
  if (!software_) {
    SDL_RenderGeometry(sdl_, tex.tex, scratch_.data(), static_cast<int>(n), nullptr, 0);
    return;
  }
  size_t i = 0;
  while (i < n) {
    if (i + 6 <= n && copyQuad(tex, &scratch_[i], mode)) {
      i += 6;
      continue;
    }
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
