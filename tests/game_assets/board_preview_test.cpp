// A picture of the generated board art as a player sees it: an 8 x 8 board of
// half-transparent cells with every jewel type, the selection and hint
// markers, and above it the strike, the electric zap and the erase sparkle
// caught mid-way. Saved as pictures/BoardPreview.AllJewelsOnABoard.png (and a
// greyscale copy) for people to look at; the checks hold what must be seen.
#include <sys/stat.h>

#include <cstdio>

#include "assets_support.h"
#include "engine/node_graph.h"
#include "engine/particle_system.h"
#include "engine/png_writer.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "picture_support.h"

namespace gameassets {
namespace {

using namespace engine;

constexpr float kCell = 76, kLeft = 16, kBottom = 40;
constexpr int kCount = 8;

Vec2 cellCentre(int x, int y) {
  return Vec2(kLeft + x * kCell + kCell / 2, kBottom + y * kCell + kCell / 2);
}
int typeAt(int x, int y) { return (x + y * 3) % 8; }  // each of the eight jewels eight times

class BoardPreview : public pictures::PictureTest {
 protected:
  void SetUp() override { PictureTest::SetUp(); }
  void TearDown() override {
    saveGrey();
    PictureTest::TearDown();
  }
  void saveGrey() {
    std::vector<uint8_t> px;
    for (int y = 0; y < canvas->height(); ++y)
      for (int x = 0; x < canvas->width(); ++x) {
        Color4B c = canvas->pixel(x, y);
        uint8_t l = static_cast<uint8_t>(0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
        px.insert(px.end(), {l, l, l, 255});
      }
    std::vector<uint8_t> png = encodePng(px.data(), canvas->width(), canvas->height());
    mkdir(BORRELS_PICTURE_DIR, 0755);
    std::string path = std::string(BORRELS_PICTURE_DIR) + "/BoardPreview.grey.png";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(png.data(), 1, png.size(), f);
      std::fclose(f);
    }
  }
  Node* effect(Scene* s, const char* file, Vec2 at) {
    NodeGraphResult g = NodeGraphReader::load(file);
    EXPECT_TRUE(g) << file;
    if (!g) return nullptr;
    g.root->setPosition(at);
    s->addChild(g.root.get(), 2);
    return g.root.get();
  }
  testsupport::GameSearchPaths paths_;
};

TEST_F(BoardPreview, AllJewelsOnABoard) {
  ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("jewels2.plist"));
  Scene* s = pictures::solidScene(Color4B(22, 14, 40, 255));
  SpriteBatchNode* batch = SpriteBatchNode::create("jewels2.pvr.ccz");
  ASSERT_NE(batch, nullptr);
  s->addChild(batch);
  for (int x = 0; x < kCount; ++x)
    for (int y = 0; y < kCount; ++y) {
      Sprite* cell = Sprite::createWithSpriteFrameName("GS_JewelFrame_Pic.png");
      ASSERT_NE(cell, nullptr);
      cell->setOpacity(128);  // as the board shows its cells
      cell->setPosition(cellCentre(x, y));
      batch->addChild(cell, 0);
      Sprite* jewel = Sprite::createWithSpriteFrameName(jewelFrames()[typeAt(x, y)]);
      ASSERT_NE(jewel, nullptr);
      jewel->setPosition(cellCentre(x, y));
      batch->addChild(jewel, 1);
    }
  effect(s, "effect/JewelSelectedFrame.ccbi", cellCentre(1, 1));
  effect(s, "effect/Clearprompt.ccbi", cellCentre(4, 6));
  effect(s, "effect/Clearprompt.ccbi", cellCentre(5, 6));

  // Above the board: the effects part-way through, over a jewel each.
  const Vec2 boom(120, 800), zap(320, 800), spark(520, 800);
  for (Vec2 at : {boom, zap, spark}) {
    Sprite* j = Sprite::createWithSpriteFrameName(jewelFrames()[at.x == 120 ? 3 : 0]);
    j->setPosition(at);
    s->addChild(j, 1);
  }
  Director::instance().runWithScene(s);
  frame(0);
  Node* zapRoot = effect(s, "effect/Effect_Gem_Electric_01.ccbi", zap);
  ASSERT_NE(zapRoot, nullptr);
  AnimationManager::forNode(zapRoot)->runAnimationsForSequenceNamed("DestroyJewelTimeline");
  for (int i = 0; i < 19; ++i) frame(0.02f);
  Node* boomRoot = effect(s, "effect/Effect_BOOM.ccbi", boom);
  ASSERT_NE(boomRoot, nullptr);
  AnimationManager::forNode(boomRoot)->runAnimationsForSequenceNamed("MoHeShanDianTimeline");
  ParticleSystem* ps = ParticleSystem::create("taken-gem.plist");
  ASSERT_NE(ps, nullptr);
  ps->setPosition(spark);
  s->addChild(ps, 3);
  for (int i = 0; i < 6; ++i) frame(0.02f);
  draw();

  // Every cell shows its jewel in its own colour at its centre.
  auto dominant = [](Color4B c, int type) {
    switch (type) {
      case 0:
        return c.r > c.g + 60 && c.r > c.b + 60;  // red
      case 1:
        return c.g > c.r + 40 && c.g > c.b + 20;  // green
      case 2:
        return c.r > c.b + 80 && c.g > c.b + 60;  // yellow
      case 3:
        return c.b > c.r + 60 && c.b > c.g + 20;  // blue
      case 4:
        return c.r > c.g + 30 && c.b > c.g + 50;  // purple
      case 5:
        return c.r > c.b + 80 && c.g > c.b + 40;  // gold coin
      case 6:
        return c.r > 150 && c.g > 140 && c.b > 120;  // bone-white skull
      default:
        return c.r > c.g + 40 && c.b > c.g + 40;  // magenta box
    }
  };
  for (int x = 0; x < kCount; ++x)
    for (int y = 0; y < kCount; ++y) {
      Vec2 c = cellCentre(x, y);
      // The skull's centre is its nose, the box's its question mark: look at
      // the brow and at the box's front instead.
      if (typeAt(x, y) == 6) c.y += 18;
      if (typeAt(x, y) == 7) c = c + Vec2(-20, -20);
      Color4B px = at(c.x, c.y);
      EXPECT_TRUE(dominant(px, typeAt(x, y)))
          << jewelFrames()[typeAt(x, y)] << " at cell " << x << "," << y << " shows " << int(px.r)
          << "," << int(px.g) << "," << int(px.b);
    }
  // Around a jewel the cell tile shows, lighter than the background; between
  // two tiles the background shows.
  Vec2 corner = cellCentre(0, 0) + Vec2(-30, -30);
  Color4B tile = at(corner.x, corner.y), bg(22, 14, 40, 255);
  EXPECT_GT(tile.r + tile.g + tile.b, bg.r + bg.g + bg.b + 30) << "cells do not show";
  EXPECT_TRUE(pictures::near(at(kLeft + kCell, kBottom + kCell * 0.5f), bg, 6)) << "cells touch";
  // The markers and effects are bright where they are.
  Rect selEdge(cellCentre(1, 1).x - 42, cellCentre(1, 1).y - 42, 84, 6);
  EXPECT_GT(count(selEdge, Color4B(255, 230, 140, 255), 60), 20) << "no selection frame";
  EXPECT_GT(count(Rect(boom.x - 10, boom.y + 60, 20, 100), Color4B(220, 235, 255, 255), 50), 10)
      << "no bolt above the struck jewel";
  EXPECT_GT(count(Rect(zap.x - 50, zap.y - 50, 100, 100), Color4B(230, 225, 255, 255), 40), 40)
      << "no zap over the destroyed jewel";
}

}  // namespace
}  // namespace gameassets
