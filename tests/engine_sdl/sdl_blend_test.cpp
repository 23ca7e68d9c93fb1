// Our own alpha blitter against SDL's: the kernels on their own (every alpha,
// texel and target value; mixed runs, odd widths, sub-rectangles), and whole
// frames drawn by the software renderer with it and without it (clipped and
// off-canvas sprites, tinted ones, additive ones in between, text), pixel for
// pixel.
#include <SDL.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/label.h"
#include "engine/sdl/alpha_blend.h"
#include "engine/sdl/offscreen.h"
#include "engine/texture.h"
#include "engine_test_env.h"

namespace {

using namespace engine;

uint32_t& at(SDL_Surface* s, int x, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

SDL_Surface* surface(int w, int h, uint32_t format = SDL_PIXELFORMAT_ARGB8888) {
  return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
}

// Texels in runs of transparent, opaque and in-between alphas, so groups of
// pixels are all of a kind as often as mixed.
uint32_t randomTexel(std::mt19937& rng, int& runLeft, int& kind) {
  if (runLeft-- <= 0) {
    runLeft = static_cast<int>(rng() % 20);
    kind = static_cast<int>(rng() % 4);
  }
  uint32_t rgb = rng() & 0xFFFFFF;
  uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? rng() % 256 : 1 + rng() % 254;
  return a << 24 | rgb;
}

void fillRandom(SDL_Surface* s, std::mt19937& rng) {
  int run = 0, kind = 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) at(s, x, y) = randomTexel(rng, run, kind);
}

// Tints as ARGB pixels: none, a general one, fading only, the extremes.
constexpr uint32_t kNoTint = 0xFFFFFFFFu;
const uint32_t kTints[] = {kNoTint, 0xB4C87825u, 0xB4FFFFFFu, 0x0100FF01u};

// What SDL's software blitter makes of src over dst for a blended (or
// additive) blit, the texels colour- and alpha-modulated by `tint`.
void sdlBlend(SDL_Surface* src, SDL_Rect from, SDL_Surface* dst, SDL_Rect to, uint32_t tint,
              bool additive) {
  SDL_SetSurfaceBlendMode(src, additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceColorMod(src, tint >> 16 & 255, tint >> 8 & 255, tint & 255);
  SDL_SetSurfaceAlphaMod(src, tint >> 24);
  ASSERT_EQ(SDL_BlitSurface(src, &from, dst, &to), 0) << SDL_GetError();
}

void ourBlend(const uint32_t* src, int srcPitch, uint32_t* dst, int dstPitch, int w, int h,
              uint32_t tint, bool additive) {
  if (additive) {
    addArgbRowsTinted(src, srcPitch, dst, dstPitch, w, h, tint);
  } else if (tint == kNoTint) {
    blendArgbRows(src, srcPitch, dst, dstPitch, w, h);
  } else {
    blendArgbRowsTinted(src, srcPitch, dst, dstPitch, w, h, tint);
  }
}

int differing(SDL_Surface* a, SDL_Surface* b, std::string* first) {
  int n = 0;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x)
      if (at(a, x, y) != at(b, x, y) && n++ == 0 && first) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "(%d,%d) 0x%08x, SDL 0x%08x", x, y, at(a, x, y),
                      at(b, x, y));
        *first = buf;
      }
  return n;
}

class BlendKernels : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!useBlendArgbKernel(GetParam())) GTEST_SKIP() << GetParam() << " not on this CPU";
  }
  void TearDown() override { useBlendArgbKernel("best"); }
};

// Rows of one alpha and texel value over every target value: all 2^24
// combinations per channel (the channels are blended alike but apart), plain
// and under each tint, blended and added.
TEST_P(BlendKernels, MatchSdlForEveryAlphaTexelAndTarget) {
  const int w = 256, h = 256 * 256;
  SDL_Surface* src = surface(w, h);
  SDL_Surface* ours = surface(w, h);
  SDL_Surface* sdl = surface(w, h);
  ASSERT_TRUE(src && ours && sdl);
  for (int k = 0; k < 8; ++k) {
    const uint32_t tint = kTints[k % 4];
    const bool additive = k >= 4;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t a = y >> 8, s = y & 255, d = x;
        at(src, x, y) = a << 24 | s << 16 | (255 - s) << 8 | (s * 7 & 255);
        at(ours, x, y) = at(sdl, x, y) = d << 24 | (255 - d) << 16 | (d * 13 & 255) << 8 | d;
      }
    ourBlend(static_cast<uint32_t*>(src->pixels), src->pitch, static_cast<uint32_t*>(ours->pixels),
             ours->pitch, w, h, tint, additive);
    sdlBlend(src, SDL_Rect{0, 0, w, h}, sdl, SDL_Rect{0, 0, w, h}, tint, additive);
    std::string first;
    EXPECT_EQ(differing(ours, sdl, &first), 0) << (additive ? "added" : "blended") << ", tint 0x"
                                               << std::hex << tint << ", first at " << first;
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(ours);
  SDL_FreeSurface(sdl);
}

// Mixed runs in blocks of every width from 1 to 40 (the vector loops and
// their tails) at odd places inside bigger surfaces (pitch, offsets), with
// each tint in turn, blended and added.
TEST_P(BlendKernels, MatchSdlOnMixedRunsAndOddBlocks) {
  std::mt19937 rng(7);
  SDL_Surface* src = surface(61, 47);
  SDL_Surface* ours = surface(83, 59);
  SDL_Surface* sdl = surface(83, 59);
  ASSERT_TRUE(src && ours && sdl);
  SDL_SetSurfaceBlendMode(ours, SDL_BLENDMODE_NONE);  // copied as it is
  for (int w = 1; w <= 40; ++w) {
    const uint32_t tint = kTints[w % 4];
    const bool additive = w % 3 == 0;
    fillRandom(src, rng);
    fillRandom(ours, rng);
    SDL_BlitSurface(ours, nullptr, sdl, nullptr);
    const int h = 1 + w % 9 * 5;
    SDL_Rect from{static_cast<int>(rng() % (62 - w)), static_cast<int>(rng() % (48 - h)), w, h};
    SDL_Rect to{static_cast<int>(rng() % (84 - w)), static_cast<int>(rng() % (60 - h)), w, h};
    ASSERT_EQ(differing(ours, sdl, nullptr), 0);
    ourBlend(&at(src, from.x, from.y), src->pitch, &at(ours, to.x, to.y), ours->pitch, w, h, tint,
             additive);
    sdlBlend(src, from, sdl, to, tint, additive);
    std::string first;
    EXPECT_EQ(differing(ours, sdl, &first), 0)
        << "width " << w << (additive ? ", added" : ", blended") << ", tint 0x" << std::hex << tint
        << ", first at " << first;
  }
  for (SDL_Surface* s : {src, ours, sdl}) SDL_FreeSurface(s);
}

INSTANTIATE_TEST_SUITE_P(Kernels, BlendKernels, ::testing::Values("scalar", "sse2", "avx2"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param);
                         });

// ---- whole frames ----

struct Quad {
  int texture;
  float x, y, w, h;  // design units, bottom-left corner
  Color4B colour;
  bool additive;
  bool clipped;
  bool fading;  // a new alpha every frame: never a tinted texel copy
};

// Same frames drawn on two canvases, one with our blitter and one without:
// plain, tinted (a tinted texel copy from the second frame on) and fading
// quads, additive ones, some clipped, some off the canvas.
class BlendFrames : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::mt19937 rng(99);
    for (int i = 0; i < 3; ++i) {
      const int w = 8 + 29 * i, h = 70 - 23 * i;
      std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
      int run = 0, kind = 0;
      for (size_t p = 0; p < px.size(); p += 4) {
        uint32_t t = randomTexel(rng, run, kind);
        px[p] = t >> 16 & 255, px[p + 1] = t >> 8 & 255, px[p + 2] = t & 255, px[p + 3] = t >> 24;
      }
      textures.emplace_back(
          Texture2D::createWithRGBA(px.data(), w, h, "blend-" + std::to_string(i)));
    }
    for (int i = 0; i < 400; ++i) {
      Quad q;
      q.texture = i % 3;
      q.w = static_cast<float>(textures[q.texture]->pixelsWide());
      q.h = static_cast<float>(textures[q.texture]->pixelsHigh());
      // Whole and half-pixel places, some hanging over every edge.
      q.x = static_cast<float>(static_cast<int>(rng() % 760) - 80) + (i % 4 == 1 ? 0.5f : 0);
      q.y = static_cast<float>(static_cast<int>(rng() % 1100) - 80) + (i % 4 == 2 ? 0.25f : 0);
      q.colour = i % 7 == 3 ? Color4B(200, 120, 255, 180) : Color4B(255, 255, 255, 255);
      q.additive = i % 11 == 5;
      q.clipped = i % 5 == 0;
      q.fading = i % 13 == 6;
      quads.push_back(q);
    }
  }

  void drawFrame(SdlRenderer& r, int frame) {
    r.beginFrame();
    Vertex bg[6];
    const Vec2 corners[6] = {{0, 0}, {640, 0}, {640, 960}, {0, 0}, {640, 960}, {0, 960}};
    for (int i = 0; i < 6; ++i) bg[i] = Vertex{corners[i], {0, 0}, Color4B(30, 60, 90, 255)};
    r.drawTriangles(nullptr, bg, 6, BlendMode::Alpha);
    for (const Quad& q : quads) {
      if (q.clipped) r.pushClip(Rect(101.5f, 213, 377, 420));
      const Color4B c =
          q.fading ? Color4B(230, 255, 90, static_cast<uint8_t>(90 + 60 * frame)) : q.colour;
      Vertex v[4] = {{Vec2(q.x, q.y), {0, 1}, c},
                     {Vec2(q.x + q.w, q.y), {1, 1}, c},
                     {Vec2(q.x + q.w, q.y + q.h), {1, 0}, c},
                     {Vec2(q.x, q.y + q.h), {0, 0}, c}};
      Vertex tri[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
      r.drawTriangles(textures[q.texture].get(), tri, 6,
                      q.additive ? BlendMode::Additive : BlendMode::Alpha);
      if (q.clipped) r.popClip();
    }
    // Text over it all: white (ours to draw), tinted (SDL's), one clipped.
    for (int i = 0; i < 6; ++i) {
      TextRun run;
      run.text = "Blend " + std::to_string(i) + " gjQ";
      run.fontFile = kDefaultFontFile;
      run.fontSize = 20.0f + 6 * i;
      run.box = Size(300, 60);
      run.color = i == 4 ? Color4B(255, 200, 40, 255) : Color4B(255, 255, 255, 255);
      run.transform.tx = -40.0f + 130 * i;
      run.transform.ty = 150.0f * i;
      EXPECT_GT(r.measureText(run).width, 0) << "no font";
      if (i == 2) r.pushClip(Rect(250, 290, 40, 30));
      r.drawText(run);
      if (i == 2) r.popClip();
    }
    r.endFrame();
  }

  // Three frames (tinted copies are made at their second request).
  std::vector<uint8_t> frames(SdlRenderer& r, bool own, uint64_t& blends) {
    r.setOwnBlending(own);
    for (int f = 0; f < 3; ++f) drawFrame(r, f);
    blends = r.stats().blends;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(r.readPixels(rgba, w, h));
    EXPECT_EQ(w * h * 4, static_cast<int>(rgba.size()));
    return rgba;
  }

  std::vector<uint8_t> picture(bool own, uint64_t& blends) {
    OffscreenCanvas canvas(640, 960);
    EXPECT_TRUE(canvas.ok());
    return frames(canvas.renderer(), own, blends);
  }

  static void expectSame(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& sdl) {
    ASSERT_EQ(ours.size(), sdl.size());
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < ours.size(); ++i)
      if (ours[i] != sdl[i] && differ++ == 0) first = i / 4;
    EXPECT_EQ(differ, 0u) << "first at (" << first % 640 << "," << first / 640 << ")";
  }

  std::vector<RefPtr<Texture2D>> textures;
  std::vector<Quad> quads;
};

TEST_F(BlendFrames, OwnBlitterDrawsWhatSdlDraws) {
  uint64_t ownBlends = 0, sdlBlends = 0;
  std::vector<uint8_t> ours = picture(true, ownBlends);
  std::vector<uint8_t> sdl = picture(false, sdlBlends);
  // Of the 1,200 quads some are off the canvas or the clip; the rest went
  // through ours.
  EXPECT_GT(ownBlends, 600u);
  EXPECT_EQ(sdlBlends, 0u);
  expectSame(ours, sdl);
}

// In a window the software renderer draws into the window's surface (no
// alpha channel) and SDL batches its commands: ours must come after what SDL
// has queued. SDL's dummy video driver gives such a window without a
// display (the offscreen one would load the system's EGL, which leaks).
TEST_F(BlendFrames, OwnBlitterKeepsSdlsOrderInAWindow) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no dummy video: " << SDL_GetError();
  std::vector<uint8_t> pictures[2];
  uint64_t blends[2] = {0, 0};
  for (int own = 0; own < 2; ++own) {
    SDL_Window* w = SDL_CreateWindow("blend", 0, 0, 640, 960, SDL_WINDOW_HIDDEN);
    SDL_Renderer* sdl = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    ASSERT_TRUE(sdl) << SDL_GetError();
    {
      SdlRenderer r(sdl);
      pictures[own] = frames(r, own == 1, blends[own]);
    }
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(w);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  SDL_ResetHint(SDL_HINT_RENDER_BATCHING);
  EXPECT_GT(blends[1], 600u);
  EXPECT_EQ(blends[0], 0u);
  expectSame(pictures[1], pictures[0]);
}

// A canvas whose channels are laid out otherwise than the textures gets no
// blitter: SDL converts while it blends.
using BlendCanvas = testsupport::EngineTest;

TEST_F(BlendCanvas, OtherChannelOrderIsLeftToSdl) {
  SDL_Surface* s = surface(64, 64, SDL_PIXELFORMAT_RGBA8888);
  ASSERT_TRUE(s);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(s);
  ASSERT_TRUE(sdl);
  {
    SdlRenderer r(sdl, SDL_PIXELFORMAT_ARGB8888);  // textures in ARGB
    r.setCanvasSurface(s);
    Director::instance().setFrameSize(Size(64, 64));
    Director::instance().setDesignResolutionSize(64, 64, ResolutionPolicy::ShowAll);
    std::vector<uint8_t> px(16 * 16 * 4, 128);
    RefPtr<Texture2D> t(Texture2D::createWithRGBA(px.data(), 16, 16, "blend-order"));
    Vertex v[6] = {{Vec2(8, 8), {0, 1}, {}}, {Vec2(24, 8), {1, 1}, {}},  {Vec2(24, 24), {1, 0}, {}},
                   {Vec2(8, 8), {0, 1}, {}}, {Vec2(24, 24), {1, 0}, {}}, {Vec2(8, 24), {0, 0}, {}}};
    r.beginFrame();
    r.drawTriangles(t.get(), v, 6, BlendMode::Alpha);
    r.endFrame();
    EXPECT_EQ(r.stats().copies, 1u);
    EXPECT_EQ(r.stats().blends, 0u);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(s);
}

}  // namespace
