/*
 * Drives sprite-frame animations with chosen time steps and checks which picture the sprite shows.
 * The fixture cuts four frames from one texture: three take turns in the animations, and the
 * fourth marks a sprite that is untouched or restored. Most tests call startWithTarget, then
 * step(0) to show the first frame, then timed steps. One runs through a scene and the director
 * instead, and the last fills the shared animation cache from a dictionary.
 */
#include "engine/animation.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/layer.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "engine_test_env.h"
#include "recording_renderer.h"

using namespace engine;

namespace {

class AnimationTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    tex = nodetest::makeTexture(64, 16);
    for (int i = 0; i < 4; ++i) {
      // The rects start at x = 0, 16, 32 and 48. The frames share one texture, so their rects are
      // what lets shown() tell them apart.
      frames.push_back(SpriteFrame::create(tex, Rect(16.0f * i, 0, 16, 16)));
      keep.emplace_back(frames.back());  // frames outlive the director's frames
    }
  }
  // Index of the frame the sprite shows, -1 for none of them.
  int shown(Sprite* s) const {
    for (size_t i = 0; i < frames.size(); ++i)
      if (s->isFrameDisplayed(frames[i])) return static_cast<int>(i);
    return -1;
  }
  Texture2D* tex = nullptr;
  std::vector<SpriteFrame*> frames;  // 0..2 animate, 3 is the sprite's own picture
  std::vector<RefPtr<SpriteFrame>> keep;
};

// One pass takes 3 x 0.1 = 0.3 s and two loops 0.6 s, so frame 0 returns at 0.3 s. The sample
// times keep clear of the change points, where float rounding could pick either neighbour. The
// last step overshoots to 0.65 s and must hold frame 2, not wrap around.
TEST_F(AnimationTest, FramesChangeAtTheirStartTimesAcrossLoops) {
  Animation* anim = Animation::createWithSpriteFrames({frames[0], frames[1], frames[2]}, 0.1f, 2);
  EXPECT_FLOAT_EQ(anim->getDuration(), 0.3f);
  Animate* animate = Animate::create(anim);
  EXPECT_FLOAT_EQ(animate->getDuration(), 0.6f);

  Sprite* s = Sprite::createWithSpriteFrame(frames[3]);
  animate->startWithTarget(s);
  animate->step(0);  // the first step shows the start
  EXPECT_EQ(shown(s), 0);
  // (step, frame expected after it), at elapsed 0.05, 0.12, 0.25, 0.32, 0.45, 0.55, 0.65
  const std::pair<float, int> steps[] = {{0.05f, 0}, {0.07f, 1}, {0.13f, 2}, {0.07f, 0},
                                         {0.13f, 1}, {0.10f, 2}, {0.10f, 2}};
  float elapsed = 0;
  for (const auto& st : steps) {
    elapsed += st.first;
    animate->step(st.first);
    EXPECT_EQ(shown(s), st.second) << "at " << elapsed << " s";
  }
  EXPECT_TRUE(animate->isDone());
}

// Units 1, 2 and 1 at 0.25 s put the changes at 0.25 s and 0.75 s. The step to 0.7 s passes over
// frame 0 into frame 1, and 0.1 s more lands in frame 2.
TEST_F(AnimationTest, DelayUnitsWeightFramesAndBigStepsLandOnTheDueFrame) {
  Animation* anim = Animation::create();
  anim->addSpriteFrame(frames[0], 1);
  anim->addSpriteFrame(frames[1], 2);
  anim->addSpriteFrame(frames[2], 1);
  anim->setDelayPerUnit(0.25f);  // frame 1 from 0.25 s to 0.75 s
  Sprite* s = Sprite::createWithSpriteFrame(frames[3]);
  Animate* animate = Animate::create(anim);
  animate->startWithTarget(s);
  animate->step(0);
  animate->step(0.7f);
  EXPECT_EQ(shown(s), 1);
  animate->step(0.1f);
  EXPECT_EQ(shown(s), 2);

  // One step over the whole animation ends on the last frame.
  Animate* jump = Animate::create(anim);
  jump->startWithTarget(s);
  // The sprite still shows frame 2 from the run above; this zero step returns it to frame 0, so
  // the check after the jump can't pass on the old picture.
  jump->step(0);
  jump->step(5);
  EXPECT_EQ(shown(s), 2);
}

TEST_F(AnimationTest, RestoreFlagPutsTheOriginalFrameBackWhenStopped) {
  for (bool restore : {true, false}) {
    SCOPED_TRACE(restore ? "restore" : "keep");
    Animation* anim = Animation::createWithSpriteFrames({frames[0], frames[1]}, 0.1f);
    anim->setRestoreOriginalFrame(restore);
    Sprite* s = Sprite::createWithSpriteFrame(frames[3]);
    Animate* animate = Animate::create(anim);
    animate->startWithTarget(s);
    animate->step(0);
    animate->step(0.15f);
    EXPECT_EQ(shown(s), 1);
    // At 0.15 s the sprite is on frame 1. Stopping brings back frame 3, the picture from before
    // the start, if the flag is set.
    animate->stop();
    EXPECT_EQ(shown(s), restore ? 3 : 1);
  }
}

TEST_F(AnimationTest, RunsOnASpriteInTheTreeAndReverses) {
  RefPtr<Scene> scene(Scene::create());
  Director::instance().runWithScene(scene.get());
  Sprite* s = Sprite::createWithSpriteFrame(frames[3]);
  scene->addChild(s);
  frame(0);  // the scene enters
  Animation* anim = Animation::createWithSpriteFrames({frames[0], frames[1], frames[2]}, 0.1f);
  // Reversed, the order is 2, 1, 0. The zero-length frame shows the start, and the later ones
  // reach 0.15 s and 0.25 s, inside the second and third spans.
  s->runAction(Animate::create(anim)->reverse());
  frame(0.0f);
  EXPECT_EQ(shown(s), 2);
  frame(0.15f);
  EXPECT_EQ(shown(s), 1);
  frame(0.1f);
  EXPECT_EQ(shown(s), 0);
}

TEST_F(AnimationTest, CacheByNameAndFromADictionary) {
  SpriteFrameCache& frameCache = SpriteFrameCache::instance();
  frameCache.addSpriteFrame(frames[0], "anim_test_0.png");
  frameCache.addSpriteFrame(frames[1], "anim_test_1.png");

  PlistValue dict = PlistValue::makeDictionary();
  PlistValue& anims = dict.set("animations", PlistValue::makeDictionary());
  PlistValue& walk = anims.set("walk", PlistValue::makeDictionary());
  PlistValue& names = walk.set("frames", PlistValue::makeArray());
  // walk lists plain names while blink uses dictionaries with delay units, so both forms are
  // covered. The missing name must be logged and skipped, leaving two frames.
  names.append(PlistValue::makeString("anim_test_0.png"));
  names.append(PlistValue::makeString("anim_test_missing.png"));
  names.append(PlistValue::makeString("anim_test_1.png"));
  walk.set("delay", PlistValue::makeReal(0.2));
  PlistValue& blink = anims.set("blink", PlistValue::makeDictionary());
  PlistValue& units = blink.set("frames", PlistValue::makeArray());
  PlistValue one = PlistValue::makeDictionary();
  one.set("spriteframe", PlistValue::makeString("anim_test_1.png"));
  one.set("delayUnits", PlistValue::makeReal(3));
  units.append(one);
  blink.set("delayPerUnit", PlistValue::makeReal(0.5));
  blink.set("loops", PlistValue::makeInteger(4));
  blink.set("restoreOriginalFrame", PlistValue::makeBoolean(true));
  anims.set("empty", PlistValue::makeDictionary());

  AnimationCache& cache = AnimationCache::instance();
  testsupport::LogCapture log;
  cache.addAnimationsWithDictionary(dict, "test.plist");
  EXPECT_TRUE(log.contains("anim_test_missing.png"));

  Animation* w = cache.animationByName("walk");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->getFrames().size(), 2u);
  EXPECT_EQ(w->getFrames()[1].frame.get(), frames[1]);
  EXPECT_FLOAT_EQ(w->getDelayPerUnit(), 0.2f);
  Animation* b = cache.animationByName("blink");
  ASSERT_NE(b, nullptr);
  // 3 units x 0.5 s = 1.5 s is one pass; the four loops don't count here.
  EXPECT_FLOAT_EQ(b->getDuration(), 1.5f);
  EXPECT_EQ(b->getLoops(), 4u);
  EXPECT_TRUE(b->getRestoreOriginalFrame());
  EXPECT_EQ(cache.animationByName("empty"), nullptr) << "an animation without frames is dropped";

  // The caches are shared instances, so the entries are removed to keep them from other tests.
  cache.removeAnimationByName("walk");
  EXPECT_EQ(cache.animationByName("walk"), nullptr);
  cache.removeAllAnimations();
  frameCache.removeSpriteFrameByName("anim_test_0.png");
  frameCache.removeSpriteFrameByName("anim_test_1.png");
}

}  // namespace
