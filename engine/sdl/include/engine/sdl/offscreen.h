// A picture drawn with SDL's software renderer into memory: no window, no
// display, no video driver. Picture tests, the headless demo and benchmarks
// draw the director's scene into it and read pixels or write a PNG.
//
// Lifetimes: owns its surface, SDL_Renderer and SdlRenderer. While drawing it
// is the director's renderer; it detaches itself when it goes away.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/geometry.h"
#include "engine/sdl/sdl_renderer.h"

namespace engine {

class OffscreenCanvas {
 public:
  // width x height output pixels; the director's frame size is not changed
  // (the design area is fitted into the canvas as in a window of that size).
  explicit OffscreenCanvas(int width = 640, int height = 960);
  ~OffscreenCanvas();
  OffscreenCanvas(const OffscreenCanvas&) = delete;
  OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

  // False (logged) when SDL could not make the software renderer.
  bool ok() const { return renderer_ != nullptr; }
  SdlRenderer& renderer() { return *renderer_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Draws the director's running scene as one frame (begin .. end).
  void drawScene();
  // Makes this the director's renderer, so Director::mainLoop draws here.
  void attach();

  // Output pixel, origin top-left; transparent black outside.
  Color4B pixel(int x, int y) const;
  // The pixel under a design point (origin bottom-left).
  Color4B pixelAtDesign(const Vec2& p) const;
  bool savePng(const std::string& path) const;

 private:
  int width_, height_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
};

}  // namespace engine
