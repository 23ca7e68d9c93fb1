// The desktop window and its frame loop: a resizable SDL window with the
// director's design area letterboxed in it, frames paced at the director's
// animation interval, the left mouse button as the one touch, Escape and
// Backspace as the back key, and closing the window ending the application.
// Hosts hook in an overlay (drawn after the scene) that sees pointer events
// and the back key before the game.
//
// Lifetimes: owns the window, the SDL_Renderer and the SdlRenderer; it is the
// director's renderer while open and detaches itself when it goes away.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/sdl/sdl_renderer.h"

namespace engine {

struct SdlAppOptions {
  std::string title = "Borrels";
  // Window size in screen points; 0 picks a size that fits the display.
  int width = 0, height = 0;
  // RGBA8 rows, top to bottom; empty for none.
  std::vector<uint8_t> iconRgba;
  int iconSize = 0;
};

class SdlApp {
 public:
  enum class Pointer { Down, Move, Up, Cancel };
  // Design coordinates; return true when the host took the event.
  using PointerHook = std::function<bool(Pointer, const Vec2&)>;
  using KeyHook = std::function<bool()>;
  using FrameHook = std::function<void(SdlRenderer&, float dt)>;

  SdlApp() = default;
  ~SdlApp();
  SdlApp(const SdlApp&) = delete;
  SdlApp& operator=(const SdlApp&) = delete;

  // Starts SDL video and opens the window; false (logged) when there is no
  // display or the window cannot be made.
  bool open(const SdlAppOptions& options);
  bool isOpen() const { return window_ != nullptr; }
  SDL_Window* window() const { return window_; }
  SdlRenderer& renderer() { return *renderer_; }

  void setPointerHook(PointerHook h) { pointerHook_ = std::move(h); }
  void setBackKeyHook(KeyHook h) { backHook_ = std::move(h); }
  // Called each drawn frame after the scene, before the picture is shown.
  void setOverlay(FrameHook h) { overlay_ = std::move(h); }
  // Called with the window hidden or minimised (false) and shown again (true).
  void setVisibilityHook(std::function<void(bool visible)> h) { visibility_ = std::move(h); }

  // Runs frames until the director ends, the window closes or `maxFrames`
  // frames ran (0: no limit). Returns the number of frames run.
  uint64_t run(uint64_t maxFrames = 0);
  // One event as the loop would take it (tests feed synthetic events).
  void handleEvent(const SDL_Event& e);
  bool quitRequested() const { return quit_; }
  double measuredFps() const { return fps_; }

 private:
  void pointer(Pointer kind, int x, int y);
  void syncFrameSize();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  bool videoStarted_ = false;
  bool held_ = false;
  int owner_ = 0;  // who has the pressed button: none, the game, the host
  bool quit_ = false;
  double fps_ = 0;
  PointerHook pointerHook_;
  KeyHook backHook_;
  FrameHook overlay_;
  std::function<void(bool)> visibility_;
};

}  // namespace engine
