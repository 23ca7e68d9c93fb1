/*
 * Checks that actions bring a node's properties to the right values over simulated frames. Each
 * test puts actions on a node in a running scene, steps time with frame() or run(), then reads the
 * node back. Because the start frame uses up no time, run(n) takes a new action (n - 1) x 0.1 s
 * forward, and the expected values are worked out from that.
 */
#include "engine/action.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ease.h"
#include "engine/layer.h"
#include "engine_test_env.h"

using namespace engine;
using testsupport::EngineTest;

namespace {

class ActionTest : public EngineTest {
 protected:
  Node* node = nullptr;
  void SetUp() override {
    EngineTest::SetUp();
    Scene* s = Scene::create();
    Director::instance().runWithScene(s);
    frame();
    node = Node::create();
    s->addChild(node);
  }
  // Runs frames of 0.1 s (the first frame of an action shows its start state).
  void run(int frames) {
    for (int i = 0; i < frames; ++i) frame(0.1f);
  }
};

}  // namespace

TEST_F(ActionTest, IntervalActionsReachTheirEndValues) {
  node->setPosition(10, 10);
  node->runAction(MoveTo::create(0.5f, Vec2(110, 60)));
  node->runAction(ScaleTo::create(0.5f, 2, 3));
  node->runAction(RotateBy::create(0.5f, 90));
  node->runAction(FadeTo::create(0.5f, 55));
  run(1);
  EXPECT_EQ(node->getPosition(), Vec2(10, 10)) << "first frame must show the start";
  run(3);
  EXPECT_NEAR(node->getPositionX(), 70, 1e-3);  // 0.3 of 0.5 s
  // This brings the time to 0.6 s, past the 0.5 s duration: values must stop exactly on target and
  // the finished actions must leave the node.
  run(3);
  EXPECT_EQ(node->getPosition(), Vec2(110, 60));
  EXPECT_FLOAT_EQ(node->getScaleX(), 2);
  EXPECT_FLOAT_EQ(node->getScaleY(), 3);
  EXPECT_FLOAT_EQ(node->getRotation(), 90);
  EXPECT_EQ(node->getOpacity(), 55);
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RelativeActionsAddUp) {
  node->runAction(MoveBy::create(0.4f, Vec2(40, 0)));
  // Both moves run at once on the same position, so each has to add its own change; writing start
  // plus offset would wipe out the other's.
  node->runAction(MoveBy::create(0.4f, Vec2(0, 20)));
  node->runAction(ScaleBy::create(0.4f, 3));
  run(6);
  EXPECT_NEAR(node->getPositionX(), 40, 1e-3);
  EXPECT_NEAR(node->getPositionY(), 20, 1e-3);
  EXPECT_FLOAT_EQ(node->getScale(), 3);
}

TEST_F(ActionTest, FadeInOutAndTint) {
  node->setOpacity(0);
  node->runAction(
      Sequence::create({FadeIn::create(0.2f), DelayTime::create(0.2f), FadeOut::create(0.2f)}));
  // At 0.2 s the fade-in is complete, and the delay then holds 255 until 0.4 s.
  run(3);
  EXPECT_EQ(node->getOpacity(), 255);
  run(5);
  EXPECT_EQ(node->getOpacity(), 0);
  node->runAction(TintTo::create(0.2f, Color3B(10, 20, 30)));
  run(4);
  EXPECT_EQ(node->getColor(), Color3B(10, 20, 30));
}

TEST_F(ActionTest, SequenceRunsPartsInOrderAndCallbacksGetTheNode) {
  std::vector<std::string> log;
  Node* seen = nullptr;
  node->runAction(Sequence::create({
      CallFunc::create([&] { log.push_back("start"); }),
      DelayTime::create(0.3f),
      CallFuncN::create([&](Node* n) {
        seen = n;
        log.push_back("after delay");
      }),
      MoveBy::create(0.2f, Vec2(10, 0)),
      CallFunc::create([&] { log.push_back("end"); }),
  }));
  // A callback takes no time, so the first one fires on the start frame, before any of the delay
  // has passed.
  run(1);
  EXPECT_EQ(log, std::vector<std::string>{"start"});
  run(3);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "after delay"}));
  EXPECT_EQ(seen, node);
  run(3);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "after delay", "end"}));
  EXPECT_NEAR(node->getPositionX(), 10, 1e-3);
}

TEST_F(ActionTest, LargeStepStillRunsEverySequencePart) {
  int calls = 0;
  node->runAction(
      Sequence::create({MoveBy::create(0.1f, Vec2(5, 0)), CallFunc::create([&] { ++calls; }),
                        MoveBy::create(0.1f, Vec2(5, 0)), CallFunc::create([&] { ++calls; })}));
  frame(0.01f);
  // One step of 10 s swallows the whole 0.2 s sequence, so both moves must reach their ends and
  // each callback must fire once within a single frame.
  frame(10.0f);
  EXPECT_EQ(calls, 2);
  EXPECT_NEAR(node->getPositionX(), 10, 1e-3);
}

TEST_F(ActionTest, RepeatAndRepeatForever) {
  int calls = 0;
  node->runAction(Repeat::create(
      Sequence::create({DelayTime::create(0.2f), CallFunc::create([&] { ++calls; })}), 3));
  // Three rounds need 0.6 s and 1.1 s pass, so a fourth call would show.
  run(12);
  EXPECT_EQ(calls, 3);
  Action* forever = node->runAction(RepeatForever::create(RotateBy::create(0.5f, 90)));
  // 2 s is four rounds of 0.5 s at 90 degrees each, 360 in all, provided each round starts where
  // the last one ended.
  run(21);  // one start frame, then 2 s
  EXPECT_NEAR(std::fmod(node->getRotation(), 360.0f), 0, 1e-2);
  EXPECT_NEAR(node->getRotation(), 360, 1e-2);
  EXPECT_FALSE(forever->isDone());
  node->stopAction(forever);
  EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, SpawnLastsAsLongAsTheLongest) {
  FiniteTimeAction* s = Spawn::create({MoveBy::create(0.2f, Vec2(10, 0)), FadeTo::create(0.4f, 0)});
  EXPECT_FLOAT_EQ(s->getDuration(), 0.4f);
  node->runAction(s);
  // At 0.2 s the move is done but the fade is only halfway, so the spawn must go on with its
  // longer part.
  run(3);
  EXPECT_NEAR(node->getPositionX(), 10, 1e-3);
  EXPECT_GT(node->getOpacity(), 0);
  run(3);
  EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(ActionTest, EasingCurvesKeepEndpointsAndShape) {
  struct Curve {
    const char* name;
    // A plain function pointer; the lambdas in the table convert to it because they capture
    // nothing.
    float (*f)(float);
  };
  const Curve curves[] = {
      {"sineIn", easing::sineIn},
      {"sineOut", easing::sineOut},
      {"sineInOut", easing::sineInOut},
      {"bounceIn", easing::bounceIn},
      {"bounceOut", easing::bounceOut},
      {"bounceInOut", easing::bounceInOut},
      {"backIn", easing::backIn},
      {"backOut", easing::backOut},
      {"expoOut", easing::expoOut},
      {"elasticOut", [](float t) { return easing::elasticOut(t, 0.3f); }},
      {"elasticIn", [](float t) { return easing::elasticIn(t, 0.3f); }},
  };
  for (const Curve& c : curves) {
    EXPECT_NEAR(c.f(0), 0, 2e-3) << c.name;
    EXPECT_NEAR(c.f(1), 1, 2e-3) << c.name;
  }
  // Shapes: bounce-out touches 1 before the end, elastic-out overshoots, back-in dips below 0.
  EXPECT_NEAR(easing::bounceOut(1 / 2.75f), 1.0f * 7.5625f / (2.75f * 2.75f), 1e-4);
  EXPECT_GT(easing::elasticOut(0.1f, 0.3f), 1.0f);
  EXPECT_LT(easing::backIn(0.2f), 0.0f);
  // The two bounds bracket 0.25, which is 0.5 squared.
  EXPECT_GT(easing::quadIn(0.5f, 2), 0.2f);
  EXPECT_LT(easing::quadIn(0.5f, 2), 0.3f);

  node->runAction(EaseBounceOut::create(MoveTo::create(0.4f, Vec2(100, 0))));
  run(6);
  EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
  node->runAction(EaseElasticOut::create(MoveTo::create(0.4f, Vec2(0, 0)), 0.3f));
  run(6);
  EXPECT_NEAR(node->getPositionX(), 0, 1e-3);
}

TEST_F(ActionTest, CallbackThatRemovesItsNodeIsSafe) {
  long live = Ref::liveCount();
  Node* n = Node::create();
  node->addChild(n);
  n->runAction(Sequence::create(
      {DelayTime::create(0.1f), RemoveSelf::create(), MoveBy::create(1, Vec2(1, 1))}));
  // Drops the pool's references, so they cannot keep the new node alive. RemoveSelf then takes it
  // out in the middle of its own sequence, and the 1 s move queued behind must not hold on to it.
  AutoreleasePool::current().clear();
  run(5);
  EXPECT_EQ(node->getChildrenCount(), 0u);
  EXPECT_EQ(Ref::liveCount(), live) << "the removed node should be gone";
}

TEST_F(ActionTest, PausedTargetsHoldStill) {
  // Nine frames give the move at most 0.8 s of its 1 s, so it cannot finish and pass for paused.
  node->runAction(MoveBy::create(1, Vec2(100, 0)));
  run(3);
  float x = node->getPositionX();
  node->pauseSchedulerAndActions();
  run(3);
  EXPECT_FLOAT_EQ(node->getPositionX(), x);
  node->resumeSchedulerAndActions();
  run(3);
  EXPECT_GT(node->getPositionX(), x);
}
