// Frames per second of a 640x960 scene with 200 moving sprites and 20 labels:
// drawn offscreen by the software renderer, and in a window where a display
// exists (skipped with a message otherwise). Each iteration is one director
// frame (actions, scheduler, drawing); items_per_second is the frame rate.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/sdl/offscreen.h"
#include "engine/sdl/sdl_app.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace {

using namespace engine;

Texture2D* ball() {
  const int s = 48;
  std::vector<uint8_t> px(s * s * 4);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float d = std::hypot(x + 0.5f - s / 2.0f, y + 0.5f - s / 2.0f);
      uint8_t* p = &px[(y * s + x) * 4];
      p[0] = 240, p[1] = static_cast<uint8_t>(80 + 3 * x), p[2] = 90;
      p[3] = static_cast<uint8_t>(std::max(0.0f, std::min(1.0f, s / 2.0f - d)) * 255);
    }
  return Texture2D::createWithRGBA(px.data(), s, s, "bench-ball");
}

Scene* benchScene(Texture2D* tex) {
  Scene* s = Scene::create();
  s->addChild(LayerColor::create(Color4B(20, 30, 60, 255)));
  for (int i = 0; i < 200; ++i) {
    Sprite* sp = Sprite::createWithTexture(tex);
    sp->setPosition(20 + (i * 37) % 600, 20 + (i * 53) % 920);
    sp->setRotation(static_cast<float>(i * 7));
    if (i % 3 == 0) sp->setOpacity(160);
    sp->runAction(RepeatForever::create(RotateBy::create(2, 360)));
    sp->runAction(RepeatForever::create(
        Sequence::createTwo(MoveBy::create(1, Vec2(30, 0)), MoveBy::create(1, Vec2(-30, 0)))));
    s->addChild(sp);
  }
  for (int i = 0; i < 20; ++i) {
    Label* l = Label::create("Label number " + std::to_string(i), kDefaultFontFile, 22 + i % 4 * 4);
    l->setPosition(320, 30 + i * 46);
    s->addChild(l, 1);
  }
  return s;
}

void runFrames(benchmark::State& state) {
  Director& d = Director::instance();
  for (auto _ : state) d.mainLoop(1.0f / 60);
  state.SetItemsProcessed(state.iterations());
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OffscreenSoftware(benchmark::State& state) {
  Director& d = Director::instance();
  d.reset();
  d.setFrameSize(Size(640, 960));
  d.setDesignResolutionSize(640, 960, ResolutionPolicy::ShowAll);
  OffscreenCanvas canvas(640, 960);
  canvas.attach();
  RefPtr<Texture2D> tex = ball();
  d.runWithScene(benchScene(tex.get()));
  d.mainLoop(0);
  runFrames(state);
  d.reset();
  d.setRenderer(nullptr);
}
BENCHMARK(BM_OffscreenSoftware)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_Window(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    state.SkipWithError("no display (DISPLAY / WAYLAND_DISPLAY unset): window figure skipped");
    return;
  }
  Director& d = Director::instance();
  d.reset();
  d.setDesignResolutionSize(640, 960, ResolutionPolicy::ShowAll);
  SdlApp app;
  SdlAppOptions o;
  o.width = 640;
  o.height = 960;
  if (!app.open(o)) {
    state.SkipWithError("the window could not be opened");
    return;
  }
  RefPtr<Texture2D> tex = ball();
  d.runWithScene(benchScene(tex.get()));
  d.mainLoop(0);
  for (auto _ : state) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) app.handleEvent(e);
    d.mainLoop(1.0f / 60);
    app.renderer().present();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  d.reset();
}
BENCHMARK(BM_Window)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

}  // namespace
