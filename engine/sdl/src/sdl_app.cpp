/*
 * Opens an SDL window, turns its events into Director input and paces the main loop. After open()
 * has set up the window and renderer, run() polls events, steps the Director, lets the overlay
 * draw, presents and sleeps until the next deadline. The left mouse button acts as a single touch,
 * and owner_ records whether the host's hook or the game receives the current press. Either quit_
 * or the Director's ended state stops the loop.
 */
#include "engine/sdl/sdl_app.h"

#include <algorithm>
#include <cmath>

#include "engine/director.h"
#include "engine/log.h"

namespace engine {

namespace {
// Who has the mouse button that is down.
enum Owner { kNobody = 0, kGame = 1, kHost = 2 };
}  // namespace

// Releases in reverse order of creation and tests each handle on its own, so it also cleans up
// after an open() that failed halfway. SdlRenderer goes first because its destructor still uses
// sdl_.
SdlApp::~SdlApp() {
  if (renderer_ && Director::instance().getRenderer() == renderer_.get()) {
    Director::instance().setRenderer(nullptr);
  }
  renderer_.reset();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlApp::open(const SdlAppOptions& o) {
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // we pace frames ourselves
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    ENGINE_LOGW("SdlApp: no display (%s)", SDL_GetError());
    return false;
  }
  videoStarted_ = true;
  Size design = Director::instance().getWinSize();
  int w = o.width, h = o.height;
  if (w <= 0 || h <= 0) {
    SDL_Rect usable{0, 0, 1280, 1024};
    SDL_GetDisplayUsableBounds(0, &usable);
    // Fits the design height into 90% of the usable height and derives the width from the design's
    // aspect ratio. With 1024 usable and a 640x960 design, h = min(960, 921) = 921 and w = 921 *
    // 640 / 960 = 614.
    h = std::min(static_cast<int>(design.height), static_cast<int>(usable.h * 0.9));
    w = static_cast<int>(std::lround(h * design.width / design.height));
  }
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    ENGINE_LOGE("SdlApp: cannot open a window: %s", SDL_GetError());
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 160, 240);
  if (!o.iconRgba.empty() && o.iconSize > 0 &&
      o.iconRgba.size() >= static_cast<size_t>(o.iconSize) * o.iconSize * 4) {
    // The surface borrows the option's pixels instead of copying them. SDL keeps its own copy of a
    // window icon, so the surface can be freed right after it is set.
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(o.iconRgba.data()), o.iconSize,
                                           o.iconSize, 32, o.iconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon) {
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    }
  }
  sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!sdl_) sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!sdl_) {
    ENGINE_LOGE("SdlApp: no renderer for the window: %s", SDL_GetError());
    return false;
  }
  renderer_ = std::make_unique<SdlRenderer>(sdl_);
  syncFrameSize();
  Director::instance().setRenderer(renderer_.get());
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(sdl_, &info);
  ENGINE_LOGI("SdlApp: window %dx%d, video driver %s, renderer %s", w, h,
              SDL_GetCurrentVideoDriver(), info.name ? info.name : "?");
  return true;
}

// Reports the size in window units, not output pixels, because mouse events use the same units and
// pointer() converts them with frameToDesign(). SdlRenderer::beginFrame() applies the high-DPI
// scale. A zero size is ignored, so the last usable one stays.
void SdlApp::syncFrameSize() {
  if (!window_) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w > 0 && h > 0)
    Director::instance().setFrameSize(Size(static_cast<float>(w), static_cast<float>(h)));
}

// A press belongs to whoever took its Down, but the host can still claim it later. If the hook
// declines Down and accepts a Move, the game gets began then cancelled, and the host gets the rest
// up to Up.
void SdlApp::pointer(Pointer kind, int x, int y) {
  Director& d = Director::instance();
  Vec2 p = d.frameToDesign(Vec2(static_cast<float>(x), static_cast<float>(y)));
  auto hook = [&](Pointer k) { return pointerHook_ && pointerHook_(k, p); };
  switch (kind) {
    case Pointer::Down:
      if (owner_ == kGame) d.queueTouchCancelled();  // a lost button-up
      if (hook(Pointer::Down)) {
        owner_ = kHost;
      } else {
        owner_ = kGame;
        d.queueTouchBegan(p);
      }
      break;
    case Pointer::Move:
    case Pointer::Up:
      if (owner_ == kHost) {
        hook(kind);
      } else if (owner_ == kGame) {
        // The host took over mid-press (a dialog opened): the game's touch ends.
        if (hook(kind)) {
          d.queueTouchCancelled();
          owner_ = kind == Pointer::Up ? kNobody : kHost;
          break;
        }
        if (kind == Pointer::Move)
          d.queueTouchMoved(p);
        else
          d.queueTouchEnded(p);
      }
      if (kind == Pointer::Up) owner_ = kNobody;
      break;
    case Pointer::Cancel:
      if (owner_ == kHost) hook(Pointer::Cancel);
      if (owner_ == kGame) d.queueTouchCancelled();
      owner_ = kNobody;
      break;
  }
  // Reached from each case, the early break included. handleEvent() uses held_ to drop moves and
  // releases that belong to no press.
  held_ = owner_ != kNobody;
}

void SdlApp::handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      Director::instance().end();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          syncFrameSize();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_LEAVE:
          // The position is a placeholder: the game's cancel carries none, and a host hook should
          // not read a place into it. Later moves are ignored until a new Down.
          if (held_) pointer(Pointer::Cancel, 0, 0);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          if (held_) pointer(Pointer::Cancel, 0, 0);
          if (visibility_) visibility_(false);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          if (visibility_) visibility_(true);
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) pointer(Pointer::Down, e.button.x, e.button.y);
      break;
    case SDL_MOUSEMOTION:
      if (held_ && (e.motion.state & SDL_BUTTON_LMASK))
        pointer(Pointer::Move, e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && held_) pointer(Pointer::Up, e.button.x, e.button.y);
      break;
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE ||
          e.key.keysym.sym == SDLK_AC_BACK) {
        if (!(backHook_ && backHook_())) Director::instance().queueBackKey();
      }
      break;
    default:
      break;
  }
}

uint64_t SdlApp::run(uint64_t maxFrames) {
  Director& d = Director::instance();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  auto now = [&] { return SDL_GetPerformanceCounter() / freq; };
  double last = now(), deadline = last, fpsStart = last;
  uint64_t frames = 0, fpsFrames = 0;
  while (!quit_ && !d.isEnded()) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
    if (quit_ || d.isEnded()) break;
    double t = now();
    // A stall of 3 s reaches the game as a step of 0.25 s, so timers and movement do not leap.
    float dt = static_cast<float>(std::min(0.25, t - last));
    last = t;
    // Sampled before mainLoop(), so a change made during that call affects presenting from the
    // next frame on. While another renderer is attached, the window is not presented.
    bool drawing = d.isAnimating() && d.getRenderer() == renderer_.get();
    d.mainLoop(dt);
    if (d.isEnded()) break;
    if (drawing && renderer_) {
      if (overlay_) overlay_(*renderer_, dt);
      renderer_->present();
    }
    ++frames;
    ++fpsFrames;
    if (t - fpsStart >= 1.0) {
      // Averaged over at least one second: 30 frames in 1.2 s give 25.
      fps_ = fpsFrames / (t - fpsStart);
      fpsStart = t;
      fpsFrames = 0;
    }
    if (maxFrames && frames >= maxFrames) break;
    // Pace at the animation interval; a frame that ran long is not made up for.
    double interval = std::max(0.001, d.getAnimationInterval());
    deadline += interval;
    double n = now();
    // With a 16 ms interval and a deadline of 100 ms, waking at 110 keeps the deadline, so the
    // next wait is shorter; at 130 the lag exceeds one interval and the schedule restarts from
    // now.
    if (deadline < n - interval) deadline = n;
    if (deadline > n) SDL_Delay(static_cast<Uint32>((deadline - n) * 1000));
  }
  return frames;
}

}  // namespace engine
