// The engine's drawing nodes through the SDL backend: sprites (plain,
// rotated, mirrored, batched), labels, bar and radial progress timers and a
// particle system, each checked at pixels that must hold.
#include "engine/label.h"
#include "engine/particle_system.h"
#include "engine/progress_timer.h"
#include "engine/sprite.h"
#include "picture_support.h"

namespace pictures {
namespace {

using namespace engine;

// The background matches none of the picture colours, so a pixel that was left uncovered can be
// told from a drawn one.
const Color4B kBg(30, 30, 40, 255), kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255);
const Color4B kWhite(255, 255, 255, 255), kGreen(0, 255, 0, 255);

using NodePictures = PictureTest;

// With the default centre anchor, (x, y) is the middle of the sprite. The caller still has to add
// it to a scene.
Sprite* spriteAt(Texture2D* t, float x, float y) {
  Sprite* s = Sprite::createWithTexture(t);
  s->setPosition(x, y);
  return s;
}

TEST_F(NodePictures, SpriteShowsItsColourAtItsCentreAndNothingOutside) {
  // Giving both halves the same colour makes a solid picture.
  RefPtr<Texture2D> green = twoColourTexture(100, 60, kGreen, kGreen);
  Scene* s = solidScene(kBg);
  s->addChild(spriteAt(green.get(), 320, 480));
  show(s);
  EXPECT_TRUE(near(at(320, 480), kGreen));
  // The sprite covers 270 to 370 across and 450 to 510 up, so this probe is 5 units inside a
  // corner. The two background probes lie 5 units beyond the top and right edges.
  EXPECT_TRUE(near(at(275, 455), kGreen));
  // The exact count works because the edges fall on whole pixels, leaving no blended border.
  EXPECT_EQ(count(Rect(0, 0, 640, 960), kGreen, 10), 100 * 60);
  EXPECT_TRUE(near(at(320, 515), kBg));
  EXPECT_TRUE(near(at(375, 480), kBg));
}

TEST_F(NodePictures, OpacityColourAndVisibilityApply) {
  RefPtr<Texture2D> white = twoColourTexture(80, 80, kWhite, kWhite);
  Scene* s = solidScene(Color4B(0, 0, 0, 255));
  Sprite* tinted = spriteAt(white.get(), 100, 100);
  tinted->setColor(Color3B(255, 128, 0));
  Sprite* faded = spriteAt(white.get(), 300, 100);
  faded->setOpacity(64);
  Sprite* hidden = spriteAt(white.get(), 500, 100);
  hidden->setVisible(false);
  for (Sprite* sp : {tinted, faded, hidden}) s->addChild(sp);
  show(s);
  // A white texture multiplied by the tint gives the tint itself.
  EXPECT_TRUE(near(at(100, 100), Color4B(255, 128, 0, 255), 3));
  // White at opacity 64 over black leaves 64 in each channel, so the black background makes the
  // opacity directly readable.
  EXPECT_TRUE(near(at(300, 100), Color4B(64, 64, 64, 255), 3));
  EXPECT_TRUE(near(at(500, 100), Color4B(0, 0, 0, 255), 3));
}

TEST_F(NodePictures, RotatedQuarterTurnMakesAWideBarTall) {
  RefPtr<Texture2D> red = twoColourTexture(200, 40, kRed, kRed);
  Scene* s = solidScene(kBg);
  Sprite* sp = spriteAt(red.get(), 320, 480);
  sp->setRotation(90);
  s->addChild(sp);
  show(s);
  // The search area is a square around the sprite's centre, large enough to hold the bar lying or
  // standing.
  Rect ink = inkBox(Rect(100, 260, 440, 440), kBg);
  EXPECT_NEAR(ink.size.width, 40, 2);
  EXPECT_NEAR(ink.size.height, 200, 2);
  // 90 above the centre is inside the turned bar, which reaches 100, but outside the unturned one,
  // which reaches 20. The next probe, 80 to the right, tests the opposite.
  EXPECT_TRUE(near(at(320, 570), kRed));
  EXPECT_TRUE(near(at(400, 480), kBg));
}

TEST_F(NodePictures, MirroredSpriteSwapsItsHalves) {
  RefPtr<Texture2D> tex = twoColourTexture(120, 80, kRed, kBlue);
  Scene* s = solidScene(kBg);
  s->addChild(spriteAt(tex.get(), 160, 700));  // as drawn: red left, blue right
  Sprite* flipped = spriteAt(tex.get(), 480, 700);
  flipped->setFlipX(true);
  s->addChild(flipped);
  Sprite* negative = spriteAt(tex.get(), 320, 300);  // a negative scale mirrors too
  negative->setScaleX(-1);
  s->addChild(negative);
  show(s);
  // Each probe lies 30 to one side of a sprite's centre, the middle of a 60 wide half, well clear
  // of the seam and the edges.
  EXPECT_TRUE(near(at(130, 700), kRed));
  EXPECT_TRUE(near(at(190, 700), kBlue));
  EXPECT_TRUE(near(at(450, 700), kBlue));
  EXPECT_TRUE(near(at(510, 700), kRed));
  EXPECT_TRUE(near(at(290, 300), kBlue));
  EXPECT_TRUE(near(at(350, 300), kRed));
}

TEST_F(NodePictures, ChildrenDrawInZOrder) {
  RefPtr<Texture2D> red = twoColourTexture(100, 100, kRed, kRed);
  RefPtr<Texture2D> blue = twoColourTexture(100, 100, kBlue, kBlue);
  Scene* s = solidScene(kBg);
  s->addChild(spriteAt(red.get(), 300, 480), 2);
  s->addChild(spriteAt(blue.get(), 340, 480), 1);  // added later, drawn first
  show(s);
  // Red covers 250 to 350 and blue 290 to 390, so this point lies in both and shows which is on
  // top. The next one lies in blue only and proves that blue was drawn at all.
  EXPECT_TRUE(near(at(330, 480), kRed));
  EXPECT_TRUE(near(at(370, 480), kBlue));
}

TEST_F(NodePictures, SpriteBatchDrawsItsChildren) {
  RefPtr<Texture2D> tex = twoColourTexture(64, 64, kRed, kBlue);
  Scene* s = solidScene(kBg);
  SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex.get());
  // The batch stays at the origin, so its children's positions are also scene positions: centres
  // at 100, 240, 380 and 520.
  for (int i = 0; i < 4; ++i) batch->addChild(spriteAt(tex.get(), 100 + i * 140, 480));
  s->addChild(batch);
  show(s);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(near(at(85 + i * 140, 480), kRed)) << i;
    EXPECT_TRUE(near(at(115 + i * 140, 480), kBlue)) << i;
  }
}

TEST_F(NodePictures, LabelInkStaysInsideItsBox) {
  Scene* s = solidScene(Color4B(0, 0, 0, 255));
  Label* l = Label::create("Borrels 123", kDefaultFontFile, 48);
  l->setPosition(320, 480);
  s->addChild(l);
  Label* dark = Label::create("dark", kDefaultFontFile, 40);
  dark->setColor(Color3B(0, 0, 0));
  LayerColor* paper = LayerColor::create(Color4B(255, 255, 255, 255), 300, 100);
  paper->setPosition(170, 100);
  // The paper has to be added before the dark label, as both have the same z order and the later
  // one is drawn on top.
  s->addChild(paper);
  dark->setPosition(320, 150);
  s->addChild(dark);
  show(s);
  const Size box = l->getContentSize();
  // The label is centred on its position, so half the content size to each side gives its box.
  Rect r(320 - box.width / 2, 480 - box.height / 2, box.width, box.height);
  // The wide tolerance also accepts the slightly grey pixels of smoothed glyph edges.
  int light = count(r, kWhite, 60);
  EXPECT_GT(light, 200);
  // Nothing outside the box (a few pixels of slack for the two rasterisers).
  Rect ink = inkBox(Rect(0, 300, 640, 400), Color4B(0, 0, 0, 255));
  // The ink was searched between y = 300 and 700 only, which keeps the white paper at 100 to 200
  // out of the result.
  EXPECT_GE(ink.minX(), r.minX() - 3);
  EXPECT_LE(ink.maxX(), r.maxX() + 3);
  EXPECT_GE(ink.minY(), r.minY() - 3);
  EXPECT_LE(ink.maxY(), r.maxY() + 3);
  // Dark text on light paper.
  EXPECT_GT(count(Rect(250, 120, 140, 60), Color4B(0, 0, 0, 255), 60), 100);
}

ProgressTimer* timer(Texture2D* t, ProgressTimer::Type type, float pct) {
  ProgressTimer* p = ProgressTimer::create(Sprite::createWithTexture(t));
  p->setType(type);
  p->setPercentage(pct);
  p->setPosition(320, 480);
  return p;
}

TEST_F(NodePictures, BarAtHalfFillsTheLeftHalfOnly) {
  RefPtr<Texture2D> green = twoColourTexture(400, 60, kGreen, kGreen);
  Scene* s = solidScene(kBg);
  ProgressTimer* bar = timer(green.get(), ProgressTimer::Type::Bar, 50);
  // A midpoint x of 0 holds the left edge in place, and a rate y of 0 keeps the full height.
  bar->setMidpoint(Vec2(0, 0.5f));
  bar->setBarChangeRate(Vec2(1, 0));
  s->addChild(bar);
  show(s);
  EXPECT_TRUE(near(at(130, 480), kGreen));
  // The bar spans 120 to 520, so half ends at 320; this probe and the next sit 10 to either side
  // of that edge.
  EXPECT_TRUE(near(at(310, 480), kGreen));
  EXPECT_TRUE(near(at(330, 480), kBg));
  EXPECT_TRUE(near(at(510, 480), kBg));
  // The allowance of 200 pixels is about three columns of a 60 high bar.
  EXPECT_NEAR(count(Rect(0, 0, 640, 960), kGreen, 10), 200 * 60, 200);
}

TEST_F(NodePictures, RadialAtAQuarterShowsTheTopRightQuadrantOnly) {
  RefPtr<Texture2D> green = twoColourTexture(200, 200, kGreen, kGreen);
  Scene* s = solidScene(kBg);
  s->addChild(timer(green.get(), ProgressTimer::Type::Radial, 25));
  show(s);
  // A quarter is 90 degrees clockwise from twelve around the default centre pivot, which is
  // exactly this quadrant. The four probes lie 50 from the centre along both axes.
  EXPECT_TRUE(near(at(370, 530), kGreen));  // top right
  EXPECT_TRUE(near(at(270, 530), kBg));     // top left
  EXPECT_TRUE(near(at(270, 430), kBg));     // bottom left
  EXPECT_TRUE(near(at(370, 430), kBg));     // bottom right
  EXPECT_NEAR(count(Rect(0, 0, 640, 960), kGreen, 10), 100 * 100, 400);
}

TEST_F(NodePictures, ParticlesShowNearTheirEmitter) {
  // Seeded before the system is created, so that the particles are the same on each run.
  ParticleSystem::setDefaultRandomSeed(7);
  Scene* s = solidScene(Color4B(0, 0, 0, 255));
  ParticleSystem* p = ParticleSystem::createWithTotalParticles(120);
  ParticleEmitterConfig& c = p->config();
  c.life = 1;
  c.speed = 60;
  // A variation of 180 to both sides spreads the particles in all directions.
  c.angleVar = 180;
  c.startSize = 16;
  c.startColor = Color4F(1, 0.8f, 0.2f, 1);
  // Equal start and end colours keep particles from fading, so they stay bright enough to be
  // counted.
  c.endColor = Color4F(1, 0.8f, 0.2f, 1);
  p->setBlendMode(BlendMode::Additive);
  p->setPosition(200, 700);
  s->addChild(p);
  Director::instance().runWithScene(s);
  // Thirty frames make half a second, half of a particle's life. At speed 60 that is a path of
  // about 30 units, far within the radius of 120 used below.
  for (int i = 0; i < 30; ++i) frame(1.0f / 60);
  ASSERT_GT(p->getParticleCount(), 10u);
  draw();
  int nearEmitter = 0, farAway = 0;
  // Samples sit on pixel centres, every second pixel both ways, so one counted sample stands for
  // about four pixels.
  for (float y = 0.5f; y < 960; y += 2)
    for (float x = 0.5f; x < 640; x += 2) {
      Color4B px = at(x, y);
      // The scene is black, so a channel sum below 60 is taken as background.
      if (px.r + px.g + px.b < 60) continue;
      if (Vec2(x, y).distance(Vec2(200, 700)) < 120)
        ++nearEmitter;
      else
        ++farAway;
    }
  EXPECT_GT(nearEmitter, 100);
  EXPECT_EQ(farAway, 0);
}

}  // namespace
}  // namespace pictures
