// The board's generated art as the game loads it: the jewel sheet with every
// frame of the type and cell tables, jewels that stay apart in greyscale, the
// per-type glint sheets, the four effect graphs with the timelines the board
// runs, and the erase sparkle in the board's particle batch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "assets_support.h"
#include "engine/layer.h"
#include "engine/node_graph.h"
#include "engine/particle_system.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

namespace gameassets {
namespace {

using namespace engine;

using BoardSheet = AssetTest;

// Grey level 0..1 and alpha 0..1 of one frame's pixels, row by row.
struct FramePixels {
  int w = 0, h = 0;
  std::vector<float> grey, alpha;
};

FramePixels pixelsOf(SpriteFrame* f) {
  FramePixels out;
  Rect r = f->rect();
  out.w = static_cast<int>(r.size.width), out.h = static_cast<int>(r.size.height);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      Color4B c =
          f->texture()->pixelAt(static_cast<int>(r.origin.x) + x, static_cast<int>(r.origin.y) + y);
      out.grey.push_back((0.299f * c.r + 0.587f * c.g + 0.114f * c.b) / 255);
      out.alpha.push_back(c.a / 255.0f);
    }
  return out;
}

TEST_F(BoardSheet, HoldsEveryFrameOfTheTypeAndCellTablesOverTheBatchTexture) {
  ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("jewels2.plist"));
  // The board's batch node is made over the texture by its own name.
  Texture2D* batchTexture = TextureCache::instance().addImage("jewels2.pvr.ccz");
  ASSERT_NE(batchTexture, nullptr);

  struct Case {
    std::string name;
    float size;
  };
  std::vector<Case> cases;
  for (const auto& n : jewelFrames()) cases.push_back({n, 72});
  cases.push_back({"GS_cuotu_PIC.png", 76});
  cases.push_back({"GS_JewelFrame_Pic.png", 76});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteFrame* f = SpriteFrameCache::instance().findSpriteFrame(c.name);
    ASSERT_NE(f, nullptr) << "missing frame";
    EXPECT_EQ(f->texture(), batchTexture) << "a frame outside the batch texture";
    EXPECT_EQ(f->originalSize().width, c.size);
    EXPECT_EQ(f->originalSize().height, c.size);
    // Opaque in the middle: the picture is really there.
    FramePixels px = pixelsOf(f);
    EXPECT_GT(px.alpha[(px.h / 2) * px.w + px.w / 2], 0.9f);
    // Jewels leave room around them inside their cell: their corners are clear.
    if (c.size == 72) {
      EXPECT_LT(px.alpha[0], 0.05f) << "jewel fills its corner";
    }
  }
}

// Colour-blind players tell the jewels apart by shape and shading: in
// greyscale every pair differs either in its outline or in its inside.
TEST_F(BoardSheet, JewelsDifferInGreyscalePairByPair) {
  ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("jewels2.plist"));
  std::vector<FramePixels> px;
  for (const auto& n : jewelFrames()) {
    SpriteFrame* f = SpriteFrameCache::instance().findSpriteFrame(n);
    ASSERT_NE(f, nullptr) << n;
    px.push_back(pixelsOf(f));
  }
  for (size_t i = 0; i < px.size(); ++i)
    for (size_t j = i + 1; j < px.size(); ++j) {
      int unionN = 0, xorN = 0;
      float greyDiff = 0;
      for (size_t k = 0; k < px[i].alpha.size(); ++k) {
        bool a = px[i].alpha[k] > 0.5f, b = px[j].alpha[k] > 0.5f;
        if (a || b) ++unionN;
        if (a != b) ++xorN;
        if (a && b) greyDiff += std::fabs(px[i].grey[k] - px[j].grey[k]);
      }
      float outline = static_cast<float>(xorN) / unionN;
      float inside = greyDiff / std::max(1, unionN - xorN);
      EXPECT_TRUE(outline > 0.12f || inside > 0.12f)
          << jewelFrames()[i] << " and " << jewelFrames()[j] << " look alike: outlines differ in "
          << outline * 100 << "% of their area, grey levels by " << inside << " on average";
    }
}

TEST_F(BoardSheet, GlintSheetsHoldSixFramesPerTypeAndTheGlintMoves) {
  struct Case {
    const char* plist;
    const char* stem;
  };
  const Case cases[] = {{"HongBaoShi.plist", "GS_hongbaoshi_PIC_"},
                        {"LvBaoShi.plist", "GS_lvbaoshi_PIC_"},
                        {"HuangBaoShi.plist", "GS_huangbaoshi_PIC_"},
                        {"LanBaoShi.plist", "GS_lanbaoshi_PIC_"},
                        {"ZiBaoShi.plist", "GS_zibaoshi_PIC_"},
                        {"JinBi.plist", "GS_jinbi_PIC_"},
                        {"KuLou.plist", "GS_kulou_PIC_"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plist);
    ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile(c.plist));
    std::vector<FramePixels> frames;
    for (int i = 0; i < 6; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "%s%02d.png", c.stem, i);
      SpriteFrame* f = SpriteFrameCache::instance().findSpriteFrame(name);
      ASSERT_NE(f, nullptr) << name;
      frames.push_back(pixelsOf(f));
    }
    // The brightest diagonal band sits further right-down in each later frame.
    float lastPos = -1e9f;
    for (int i = 1; i < 6; ++i) {
      const FramePixels& f = frames[i];
      float best = -1, bestPos = 0;
      for (int d = 0; d < f.w + f.h; ++d) {
        float sum = 0;
        int n = 0;
        for (int x = 0; x < f.w; ++x) {
          int y = d - x;
          if (y < 0 || y >= f.h) continue;
          size_t k = static_cast<size_t>(y) * f.w + x;
          if (f.alpha[k] > 0.9f) sum += f.grey[k] - frames[0].grey[k], ++n;
        }
        if (n > 4 && sum / n > best) best = sum / n, bestPos = static_cast<float>(d);
      }
      EXPECT_GT(best, 0.05f) << "frame " << i << " has no glint";
      EXPECT_GT(bestPos, lastPos) << "frame " << i;
      lastPos = bestPos;
    }
  }
}

// ---- effect graphs ----

class EffectGraphs : public AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    scene = Scene::create();
    Director::instance().runWithScene(scene);
    frame(0);
  }
  Scene* scene = nullptr;
};

// Every sprite of the tree shows a picture (a missing frame leaves an empty sprite).
void expectAllSpritesHavePictures(Node* n, const std::string& file) {
  if (auto* s = dynamic_cast<Sprite*>(n)) {
    EXPECT_NE(s->getTexture(), nullptr) << file << ": a sprite without a picture";
  }
  for (Node* c : n->getChildren()) expectAllSpritesHavePictures(c, file);
}

TEST_F(EffectGraphs, PooledEffectsRunTheirTimelineOnceAndReportTheEnd) {
  // The board starts these timelines itself and frees the pool entry when the
  // completion callback comes, so they must not autoplay or chain.
  struct Case {
    const char* file;
    const char* timeline;
    float minSeconds, maxSeconds;  // long enough for the jewel's erase under it
  };
  const Case cases[] = {
      {"effect/Effect_BOOM.ccbi", "MoHeShanDianTimeline", 0.3f, 1.0f},
      {"effect/Effect_Gem_Electric_01.ccbi", "DestroyJewelTimeline", 1.305f, 1.6f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testsupport::LogCapture log;
    NodeGraphResult g = NodeGraphReader::load(c.file);
    ASSERT_TRUE(g);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    expectAllSpritesHavePictures(g.root.get(), c.file);
    AnimationManager* am = g.animationManager.get();
    EXPECT_FALSE(am->isRunning()) << "autoplays";
    ASSERT_TRUE(am->hasSequence(c.timeline));
    const float d = am->getSequenceDuration(c.timeline);
    EXPECT_GE(d, c.minSeconds);
    EXPECT_LE(d, c.maxSeconds);
    EXPECT_TRUE(am->findSequence(c.timeline)->next.empty()) << "chains into another sequence";

    int ended = 0;
    am->setAnimationCompletedCallback([&] { ++ended; });
    scene->addChild(g.root.get());
    ASSERT_TRUE(am->runAnimationsForSequenceNamed(c.timeline));
    float t = 0;
    while (t < d - 0.05f) frame(0.02f), t += 0.02f;
    EXPECT_EQ(ended, 0) << "ended early";
    for (int i = 0; i < 10; ++i) frame(0.02f);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(am->isRunning());
    for (int i = 0; i < 100; ++i) frame(0.02f);
    EXPECT_EQ(ended, 1) << "ran again";
    g.root->removeFromParent();
  }
}

TEST_F(EffectGraphs, MarkersPulseOnTheirOwnForAsLongAsTheyAreShown) {
  const char* files[] = {"effect/JewelSelectedFrame.ccbi", "effect/Clearprompt.ccbi"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    testsupport::LogCapture log;
    NodeGraphResult g = NodeGraphReader::load(file);
    ASSERT_TRUE(g);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    expectAllSpritesHavePictures(g.root.get(), file);
    ASSERT_EQ(g.root->getChildrenCount(), 1u);
    Node* marker = g.root->getChildren()[0];
    scene->addChild(g.root.get());
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 300; ++i) {  // five seconds
      frame(1.0f / 60);
      lo = std::min(lo, marker->getScaleX());
      hi = std::max(hi, marker->getScaleX());
    }
    EXPECT_TRUE(g.animationManager->isRunning()) << "stopped pulsing";
    EXPECT_GT(hi - lo, 0.04f) << "does not pulse";
    // The marker keeps to about one cell (76 points) across.
    EXPECT_LE(marker->getContentSize().width * hi, 96);
    g.root->removeFromParent();
  }
}

// ---- erase sparkle ----

TEST_F(EffectGraphs, EraseSparkleBurstsInTheBoardsBatchAndRemovesItself) {
  ParticleBatchNode* batch = ParticleBatchNode::create("taken-gem.png", 100);
  ASSERT_NE(batch, nullptr);
  testsupport::LogCapture log;
  ParticleSystem* ps = ParticleSystem::create("taken-gem.plist");
  ASSERT_NE(ps, nullptr);
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  EXPECT_EQ(ps->getTexture(), batch->getTexture()) << "the batch would draw it apart";
  EXPECT_EQ(ps->getBlendMode(), BlendMode::Additive);

  ps->setAutoRemoveOnFinish(true);
  ps->setPosition(200, 300);
  scene->addChild(ps);
  frame(1.0f / 60);
  frame(1.0f / 60);
  EXPECT_GT(ps->getParticleCount(), 5u);
  // A short burst: emission ends at once, the sparkles spread out, then it goes.
  for (int i = 0; i < 12; ++i) frame(1.0f / 60);
  EXPECT_FALSE(ps->isActive());
  float spread = 0;
  for (const Particle& p : ps->particles()) spread = std::max(spread, std::hypot(p.pos.x, p.pos.y));
  EXPECT_GT(spread, 20) << "the sparkles stay in a clump";
  RefPtr<ParticleSystem> keep(ps);
  for (int i = 0; i < 60; ++i) frame(1.0f / 60);
  EXPECT_EQ(ps->getParent(), nullptr) << "still on the board a second later";
}

}  // namespace
}  // namespace gameassets
