// Drawing speed of the SDL backend. Every engine figure stands beside a raw
// SDL peer written here that draws the same work, with the same kind of
// renderer, as a plain SDL program would (textures in the canvas format, the
// background cleared in its colour, rotated sprites through RenderCopyEx,
// text rendered once). Each iteration is one frame; "fps" is the frame rate.
//
// Offscreen, SDL's software renderer on a 640 x 960 ARGB8888 surface:
//   MovingSprites/Engine, /RawSdl: 1,000 moving 64 x 64 alpha sprites.
//     Goal: the engine at least as fast as raw SDL.
//   RotatingScene/Engine, /RawSdl: 200 rotating, swaying sprites (a third of
//     them faded), 20 labels and a full-screen colour layer. Goal: at least
//     2.5 times the engine's rate before rotated sprites took the copy path
//     (docs/performance.md keeps that figure).
// Window, 640 x 960 with the renderer SDL picks for a window (the label names
// it): the same scenes, engine and raw SDL, each frame presented. Goal: the
// window figure, on a real or a virtual display (xvfb-run -s "-screen 0
// 1024x1024x24" <this binary>; SDL_RENDER_DRIVER=software for SDL's software
// renderer). Without a display they are skipped with a message.
// The blit alone, 1,000 of the 64 x 64 sprites onto the canvas surface per
// iteration: SpriteBlit/Sdl (SDL_BlitSurface, what SDL's software renderer
// runs for such a copy) and /Own (our blitter, which the renderer uses);
// /SdlTinted and /OwnTinted the same with the sprites tinted and faded.
// BORRELS_BENCH_PICTURES=<dir> saves the last offscreen frame of each scene.
//
// The battle screen mid-fight needs the game library: bench/game_draw.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/sdl/alpha_blend.h"
#include "engine/sdl/offscreen.h"
#include "engine/sdl/sdl_app.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace {

using namespace engine;

constexpr int kW = 640, kH = 960;
constexpr float kDt = 1.0f / 60;
constexpr int kMovers = 1000, kMoverSide = 64;
constexpr int kTurners = 200, kTurnerSide = 48, kLabels = 20;
const Color4B kLayerColour(20, 30, 60, 255);

// ---- the pictures both sides draw ----

// A disc: opaque middle, an alpha ramp `rim` texels wide, transparent corners.
std::vector<uint8_t> discPixels(int s, float rim) {
  std::vector<uint8_t> px(static_cast<size_t>(s) * s * 4);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float d = std::hypot(x + 0.5f - s / 2.0f, y + 0.5f - s / 2.0f);
      uint8_t* p = &px[(static_cast<size_t>(y) * s + x) * 4];
      p[0] = 240, p[1] = static_cast<uint8_t>(80 + 144 * x / s), p[2] = 90;
      p[3] = static_cast<uint8_t>(std::clamp((s / 2.0f - d) / rim, 0.0f, 1.0f) * 255);
    }
  return px;
}

std::string labelText(int i) { return "Label number " + std::to_string(i); }
int labelSize(int i) { return 22 + i % 4 * 4; }

// ---- the motion both sides compute ----

struct Mover {
  float x, y, vx, vy;
};

std::vector<Mover> movers() {
  std::vector<Mover> m(kMovers);
  uint32_t seed = 12345;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (Mover& v : m) {
    v.x = next(32, kW - 32);
    v.y = next(32, kH - 32);
    v.vx = next(-200, 200);
    v.vy = next(-200, 200);
  }
  return m;
}

void step(Mover& m, float dt) {
  m.x += m.vx * dt;
  m.y += m.vy * dt;
  if ((m.x < 32 && m.vx < 0) || (m.x > kW - 32 && m.vx > 0)) m.vx = -m.vx;
  if ((m.y < 32 && m.vy < 0) || (m.y > kH - 32 && m.vy > 0)) m.vy = -m.vy;
}

// Turner i: starts at i * 7 degrees, turns 180 degrees a second, sways 30
// units right and back over two seconds.
struct Turner {
  float x, y, angle;
  uint8_t alpha;
};

Turner turnerAt(int i, float t) {
  float phase = std::fmod(t, 2.0f);
  float sway = phase < 1 ? 30 * phase : 30 * (2 - phase);
  return Turner{20.0f + (i * 37) % 600 + sway, 20.0f + (i * 53) % 920,
                std::fmod(i * 7 + 180 * t, 360.0f), static_cast<uint8_t>(i % 3 == 0 ? 160 : 255)};
}

// ---- the engine side ----

class Swarm : public Node {
 public:
  static Swarm* create(Texture2D* tex) {
    auto* s = new Swarm();
    s->m_ = movers();
    for (const Mover& m : s->m_) {
      Sprite* sp = Sprite::createWithTexture(tex);
      sp->setPosition(m.x, m.y);
      s->addChild(sp);
      s->sprites_.push_back(sp);
    }
    s->scheduleUpdate();
    s->autorelease();
    return s;
  }
  void update(float dt) override {
    for (size_t i = 0; i < m_.size(); ++i) {
      step(m_[i], dt);
      sprites_[i]->setPosition(m_[i].x, m_[i].y);
    }
  }

 private:
  std::vector<Mover> m_;
  std::vector<Sprite*> sprites_;  // children, owned by the node tree
};

Scene* movingScene(Texture2D* tex) {
  Scene* s = Scene::create();
  s->addChild(Swarm::create(tex));
  return s;
}

Scene* rotatingScene(Texture2D* tex) {
  Scene* s = Scene::create();
  s->addChild(LayerColor::create(kLayerColour));
  for (int i = 0; i < kTurners; ++i) {
    Turner t = turnerAt(i, 0);
    Sprite* sp = Sprite::createWithTexture(tex);
    sp->setPosition(t.x, t.y);
    sp->setRotation(t.angle);
    sp->setOpacity(t.alpha);
    sp->runAction(RepeatForever::create(RotateBy::create(2, 360)));
    sp->runAction(RepeatForever::create(
        Sequence::createTwo(MoveBy::create(1, Vec2(30, 0)), MoveBy::create(1, Vec2(-30, 0)))));
    s->addChild(sp);
  }
  for (int i = 0; i < kLabels; ++i) {
    Label* l = Label::create(labelText(i), kDefaultFontFile, static_cast<float>(labelSize(i)));
    l->setPosition(320, 30 + i * 46);
    s->addChild(l, 1);
  }
  return s;
}

using SceneMaker = Scene* (*)(Texture2D*);

// Movers have a soft rim; turners the one-texel rim the scene had from the start.
float rimFor(int side) { return side == kMoverSide ? 4.0f : 1.0f; }

RefPtr<Texture2D> engineTexture(int side) {
  std::vector<uint8_t> px = discPixels(side, rimFor(side));
  return RefPtr<Texture2D>(Texture2D::createWithRGBA(px.data(), side, side, "bench-disc"));
}

void fpsCounter(benchmark::State& state) {
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// What the renderer did per frame: SDL calls by kind (of the copies, `blends`
// went through our own blitter), tinted copies made.
void drawCounters(benchmark::State& state, const RenderStats& st) {
  double n = std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["copies"] = static_cast<double>(st.copies) / n;
  state.counters["fills"] = static_cast<double>(st.fills) / n;
  state.counters["blends"] = static_cast<double>(st.blends) / n;
  state.counters["submitted_tris"] = static_cast<double>(st.triangles) / n;
  state.counters["variants"] = static_cast<double>(st.variantsMade);
}

void engineOffscreen(benchmark::State& state, SceneMaker make, int side, const char* tag) {
  Director& d = Director::instance();
  d.reset();
  d.setFrameSize(Size(kW, kH));
  d.setDesignResolutionSize(kW, kH, ResolutionPolicy::ShowAll);
  {
    OffscreenCanvas canvas(kW, kH);
    canvas.attach();
    RefPtr<Texture2D> tex = engineTexture(side);
    d.runWithScene(make(tex.get()));
    d.mainLoop(0);
    d.mainLoop(kDt);  // uploads and text renders happen here
    canvas.renderer().resetStats();
    for (auto _ : state) d.mainLoop(kDt);
    fpsCounter(state);
    drawCounters(state, canvas.renderer().stats());
    if (const char* dir = std::getenv("BORRELS_BENCH_PICTURES")) {
      mkdir(dir, 0755);
      canvas.savePng(std::string(dir) + "/" + tag + ".png");
    }
    d.reset();
  }
  d.setRenderer(nullptr);
}

// ---- the raw SDL side ----

std::string fontPath() {
  for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts/DejaVuSans.ttf"})
    if (FILE* f = std::fopen(p, "rb")) {
      std::fclose(f);
      return p;
    }
  return "";
}

// What a plain SDL program keeps for these scenes.
class RawScene {
 public:
  explicit RawScene(SDL_Renderer* r) : r_(r) {}
  ~RawScene() {
    for (auto& l : labels_) SDL_DestroyTexture(l.tex);
    if (tex_) SDL_DestroyTexture(tex_);
    if (ttf_) TTF_Quit();
  }

  bool load(int side, bool withLabels) {
    std::vector<uint8_t> px = discPixels(side, rimFor(side));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), side, side, 32, side * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    // Converted to the canvas's format, so copies need no conversion.
    SDL_Surface* c = s ? SDL_ConvertSurfaceFormat(s, canvasFormat(), 0) : nullptr;
    SDL_FreeSurface(s);
    if (!c) return false;
    tex_ = SDL_CreateTextureFromSurface(r_, c);
    SDL_FreeSurface(c);
    if (!tex_) return false;
    SDL_SetTextureBlendMode(tex_, SDL_BLENDMODE_BLEND);
    // Sampled as the engine samples: smoothly on a GPU renderer; on the
    // software one SDL's default, nearest (its smoothed rotation is slow).
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r_, &info);
    const bool smooth = !(info.flags & SDL_RENDERER_SOFTWARE);
    if (smooth) SDL_SetTextureScaleMode(tex_, SDL_ScaleModeLinear);
    side_ = side;
    if (!withLabels) return true;
    ttf_ = TTF_Init() == 0;
    std::string path = fontPath();
    if (!ttf_ || path.empty()) return false;
    for (int i = 0; i < kLabels; ++i) {
      TTF_Font* f = TTF_OpenFont(path.c_str(), labelSize(i));
      if (!f) return false;
      SDL_Surface* t =
          TTF_RenderUTF8_Blended(f, labelText(i).c_str(), SDL_Color{255, 255, 255, 255});
      TTF_CloseFont(f);
      if (!t) return false;
      Label l{SDL_CreateTextureFromSurface(r_, t), t->w, t->h};
      SDL_FreeSurface(t);
      if (!l.tex) return false;
      if (smooth) SDL_SetTextureScaleMode(l.tex, SDL_ScaleModeLinear);
      labels_.push_back(l);
    }
    return true;
  }

  // The window's format with alpha (the software canvas is ARGB8888).
  uint32_t canvasFormat() const {
    SDL_Window* w = SDL_RenderGetWindow(r_);
    const uint32_t argb = SDL_PIXELFORMAT_ARGB8888, abgr = SDL_PIXELFORMAT_ABGR8888;
    uint32_t f = w ? SDL_GetWindowPixelFormat(w) : argb;
    if (f == SDL_PIXELFORMAT_RGB888) return argb;
    if (f == SDL_PIXELFORMAT_BGR888) return abgr;
    return SDL_ISPIXELFORMAT_ALPHA(f) ? f : argb;
  }

  void drawMoving(std::vector<Mover>& m) {
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    const float h = side_ / 2.0f;
    for (Mover& v : m) {
      step(v, kDt);
      SDL_FRect dst{v.x - h, kH - v.y - h, static_cast<float>(side_), static_cast<float>(side_)};
      SDL_RenderCopyF(r_, tex_, nullptr, &dst);
    }
  }

  void drawRotating(float t) {
    SDL_SetRenderDrawColor(r_, kLayerColour.r, kLayerColour.g, kLayerColour.b, 255);
    SDL_RenderClear(r_);
    const float h = side_ / 2.0f;
    for (int i = 0; i < kTurners; ++i) {
      Turner s = turnerAt(i, t);
      SDL_FRect dst{s.x - h, kH - s.y - h, static_cast<float>(side_), static_cast<float>(side_)};
      SDL_SetTextureAlphaMod(tex_, s.alpha);
      SDL_RenderCopyExF(r_, tex_, nullptr, &dst, s.angle, nullptr, SDL_FLIP_NONE);
    }
    SDL_SetTextureAlphaMod(tex_, 255);
    for (int i = 0; i < kLabels; ++i) {
      const Label& l = labels_[i];
      SDL_Rect dst{320 - l.w / 2, kH - (30 + i * 46) - l.h / 2, l.w, l.h};
      SDL_RenderCopy(r_, l.tex, nullptr, &dst);
    }
  }

 private:
  struct Label {
    SDL_Texture* tex;
    int w, h;
  };
  SDL_Renderer* r_;
  SDL_Texture* tex_ = nullptr;
  int side_ = 0;
  bool ttf_ = false;
  std::vector<Label> labels_;
};

enum class Work { Moving, Rotating };

// Runs the raw scene on `r`; `present` ends each frame (null offscreen).
void rawFrames(benchmark::State& state, SDL_Renderer* r, Work work,
               const std::function<void()>& present) {
  RawScene scene(r);
  int side = work == Work::Moving ? kMoverSide : kTurnerSide;
  if (!scene.load(side, work == Work::Rotating)) {
    state.SkipWithError("raw SDL scene could not be loaded");
    return;
  }
  std::vector<Mover> m = movers();
  float t = 0;
  for (auto _ : state) {
    if (work == Work::Moving) {
      scene.drawMoving(m);
    } else {
      t += kDt;
      scene.drawRotating(t);
    }
    if (present) present();
  }
  fpsCounter(state);
}

void rawOffscreen(benchmark::State& state, Work work, const char* tag) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
  if (!r) {
    state.SkipWithError("no software renderer");
  } else {
    rawFrames(state, r, work, nullptr);
    if (const char* dir = std::getenv("BORRELS_BENCH_PICTURES")) {
      mkdir(dir, 0755);
      std::vector<uint8_t> rgba(static_cast<size_t>(kW) * kH * 4);
      SDL_RenderFlush(r);
      SDL_ConvertPixels(kW, kH, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGBA32,
                        rgba.data(), kW * 4);
      for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
      writePng(std::string(dir) + "/" + tag + ".png", rgba.data(), kW, kH);
    }
    SDL_DestroyRenderer(r);
  }
  if (s) SDL_FreeSurface(s);
}

// ---- offscreen benchmarks ----

// With repetitions, the fastest one beside the median: on a shared machine
// other work only ever adds time.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void BM_MovingSprites_Engine(benchmark::State& state) {
  engineOffscreen(state, movingScene, kMoverSide, "moving-engine");
}
void BM_MovingSprites_RawSdl(benchmark::State& state) {
  rawOffscreen(state, Work::Moving, "moving-raw");
}
void BM_RotatingScene_Engine(benchmark::State& state) {
  engineOffscreen(state, rotatingScene, kTurnerSide, "rotating-engine");
}
void BM_RotatingScene_RawSdl(benchmark::State& state) {
  rawOffscreen(state, Work::Rotating, "rotating-raw");
}

BENCHMARK(BM_MovingSprites_Engine)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_MovingSprites_RawSdl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_RotatingScene_Engine)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_RotatingScene_RawSdl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

// ---- the blit alone ----

enum class Blit { Sdl, Own };

// Tinted and faded, as ARGB: alpha 200, colour (255, 160, 90).
constexpr uint32_t kBlitTint = 0xC8FFA05Au;

void spriteBlits(benchmark::State& state, Blit how, bool tinted) {
  std::vector<uint8_t> px = discPixels(kMoverSide, rimFor(kMoverSide));
  SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kMoverSide, kMoverSide, 32,
                                                         kMoverSide * 4, SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* src = rgba ? SDL_ConvertSurfaceFormat(rgba, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!src || !dst) {
    state.SkipWithError("no surfaces");
  } else {
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    if (tinted) {
      SDL_SetSurfaceColorMod(src, kBlitTint >> 16 & 255, kBlitTint >> 8 & 255, kBlitTint & 255);
      SDL_SetSurfaceAlphaMod(src, kBlitTint >> 24);
    }
    const auto* texels = static_cast<const uint32_t*>(src->pixels);
    std::vector<Mover> m = movers();
    for (auto _ : state) {
      for (Mover& v : m) {
        step(v, kDt);
        SDL_Rect to{static_cast<int>(v.x) - kMoverSide / 2,
                    kH - static_cast<int>(v.y) - kMoverSide / 2, kMoverSide, kMoverSide};
        if (how == Blit::Sdl) {
          SDL_BlitSurface(src, nullptr, dst, &to);
          continue;
        }
        // Clipped to the surface as SDL clips (movers overshoot the edge a little).
        SDL_Rect in;
        const SDL_Rect all{0, 0, kW, kH};
        if (!SDL_IntersectRect(&to, &all, &in)) continue;
        const int sx = in.x - to.x, sy = in.y - to.y;
        const uint32_t* from = texels + sy * (src->pitch / 4) + sx;
        auto* at =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + in.y * dst->pitch) +
            in.x;
        if (tinted) {
          blendArgbRowsTinted(from, src->pitch, at, dst->pitch, in.w, in.h, kBlitTint);
        } else {
          blendArgbRows(from, src->pitch, at, dst->pitch, in.w, in.h);
        }
      }
      benchmark::DoNotOptimize(dst->pixels);
    }
    state.SetLabel(how == Blit::Sdl ? "SDL_BlitSurface" : blendArgbKernel());
    fpsCounter(state);
  }
  SDL_FreeSurface(dst);
  SDL_FreeSurface(src);
  SDL_FreeSurface(rgba);
}

void BM_SpriteBlit_Sdl(benchmark::State& state) { spriteBlits(state, Blit::Sdl, false); }
void BM_SpriteBlit_Own(benchmark::State& state) { spriteBlits(state, Blit::Own, false); }
void BM_SpriteBlit_SdlTinted(benchmark::State& state) { spriteBlits(state, Blit::Sdl, true); }
void BM_SpriteBlit_OwnTinted(benchmark::State& state) { spriteBlits(state, Blit::Own, true); }

BENCHMARK(BM_SpriteBlit_Sdl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_SpriteBlit_Own)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_SpriteBlit_SdlTinted)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_SpriteBlit_OwnTinted)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

// ---- window benchmarks ----

bool haveDisplay(benchmark::State& state) {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return true;
  state.SkipWithError("no display (DISPLAY / WAYLAND_DISPLAY unset): window figure skipped");
  return false;
}

// SDL falls back to its offscreen driver when the display cannot be opened;
// that is no window figure.
bool realVideo(benchmark::State& state) {
  const char* v = SDL_GetCurrentVideoDriver();
  std::string name = v ? v : "";
  if (name == "x11" || name == "wayland") return true;
  state.SkipWithError(("no real display (video driver '" + name + "')").c_str());
  return false;
}

std::string rendererName(SDL_Renderer* r) {
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r, &info);
  return std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?") + "/" +
         (info.name ? info.name : "?");
}

void engineWindow(benchmark::State& state, SceneMaker make, int side) {
  if (!haveDisplay(state)) return;
  Director& d = Director::instance();
  d.reset();
  d.setDesignResolutionSize(kW, kH, ResolutionPolicy::ShowAll);
  {
    SdlApp app;
    SdlAppOptions o;
    o.width = kW;
    o.height = kH;
    if (!app.open(o)) {
      state.SkipWithError("the window could not be opened");
      return;
    }
    if (!realVideo(state)) return;
    state.SetLabel(rendererName(app.renderer().sdlRenderer()));
    RefPtr<Texture2D> tex = engineTexture(side);
    d.runWithScene(make(tex.get()));
    d.mainLoop(0);
    d.mainLoop(kDt);
    app.renderer().resetStats();
    for (auto _ : state) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) app.handleEvent(e);
      d.mainLoop(kDt);
      app.renderer().present();
    }
    fpsCounter(state);
    drawCounters(state, app.renderer().stats());
    d.reset();
  }
}

void rawWindow(benchmark::State& state, Work work) {
  if (!haveDisplay(state)) return;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no video");
    return;
  }
  SDL_Window* w =
      SDL_CreateWindow("raw", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH, 0);
  SDL_Renderer* r =
      w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE)
        : nullptr;
  if (w && !r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    state.SkipWithError("the window could not be opened");
  } else if (realVideo(state)) {
    state.SetLabel(rendererName(r));
    rawFrames(state, r, work, [r] {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
      }
      SDL_RenderPresent(r);
    });
    SDL_DestroyRenderer(r);
  }
  if (w) SDL_DestroyWindow(w);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_WindowMovingSprites_Engine(benchmark::State& state) {
  engineWindow(state, movingScene, kMoverSide);
}
void BM_WindowMovingSprites_RawSdl(benchmark::State& state) { rawWindow(state, Work::Moving); }
void BM_WindowRotatingScene_Engine(benchmark::State& state) {
  engineWindow(state, rotatingScene, kTurnerSide);
}
void BM_WindowRotatingScene_RawSdl(benchmark::State& state) { rawWindow(state, Work::Rotating); }

BENCHMARK(BM_WindowMovingSprites_Engine)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_WindowMovingSprites_RawSdl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_WindowRotatingScene_Engine)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_WindowRotatingScene_RawSdl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

}  // namespace
