/*
 * Draws Director scenes into a 32-bit memory surface through an SDL software renderer, so a
 * picture can be made and read back without a window. The Director draws with this canvas's
 * renderer swapped in, and pixel() and savePng() then read the same surface. SDL queues drawing
 * commands, so both readers flush before they touch the pixels. If the surface or its SDL renderer
 * could not be made, the drawing calls do nothing.
 */
#include "engine/sdl/offscreen.h"

#include <vector>

#include "engine/director.h"
#include "engine/log.h"

namespace engine {

OffscreenCanvas::OffscreenCanvas(int width, int height) : width_(width), height_(height) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdl_) {
    ENGINE_LOGE("OffscreenCanvas: no %dx%d software renderer: %s", width, height, SDL_GetError());
    return;
  }
  // The format is passed in because a renderer made for a surface has no window from which
  // SdlRenderer could look it up.
  renderer_ = std::make_unique<SdlRenderer>(sdl_, surface_->format->format);
  renderer_->setCanvasSurface(surface_);
}

OffscreenCanvas::~OffscreenCanvas() {
  if (renderer_ && Director::instance().getRenderer() == renderer_.get()) {
    Director::instance().setRenderer(nullptr);
  }
  // SdlRenderer destroys its textures here, which needs sdl_ alive, and sdl_ draws into surface_,
  // so the surface goes last.
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenCanvas::attach() {
  if (renderer_) Director::instance().setRenderer(renderer_.get());
}

void OffscreenCanvas::drawScene() {
  if (!renderer_) return;
  Director& d = Director::instance();
  Renderer* old = d.getRenderer();
  d.setRenderer(renderer_.get());
  d.drawScene();
  d.setRenderer(old);
}

Color4B OffscreenCanvas::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return Color4B(0, 0, 0, 0);
  if (sdl_) SDL_RenderFlush(sdl_);
  const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
  uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
  Color4B c;
  SDL_GetRGBA(v, surface_->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

Color4B OffscreenCanvas::pixelAtDesign(const Vec2& p) const {
  if (!renderer_) return Color4B(0, 0, 0, 0);
  SDL_FPoint q = renderer_->toPixel(p);
  // The casts drop the fraction: a mapped point of (10.7, 4.2) reads pixel (10, 4).
  return pixel(static_cast<int>(q.x), static_cast<int>(q.y));
}

bool OffscreenCanvas::savePng(const std::string& path) const {
  if (!surface_) return false;
  if (sdl_) SDL_RenderFlush(sdl_);
  std::vector<uint8_t> rgba(static_cast<size_t>(width_) * height_ * 4);
  if (SDL_ConvertPixels(width_, height_, surface_->format->format, surface_->pixels,
                        surface_->pitch, SDL_PIXELFORMAT_RGBA32, rgba.data(), width_ * 4) != 0) {
    ENGINE_LOGE("OffscreenCanvas: cannot convert pixels for %s: %s", path.c_str(), SDL_GetError());
    return false;
  }
  // The picture is opaque; the software renderer leaves alpha as blended.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return writePng(path, rgba.data(), width_, height_);
}

}  // namespace engine
