// Timelines of graph files: keyframed values, easing, completion callbacks,
// chained and autoplay sequences, and what happens when the graph goes away.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation_manager.h"
#include "engine/node_graph.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "graph_fixtures.h"

using namespace engine;
using graphs_test::GraphTest;

namespace {

// One node (tag 1) under the root with a two-second "move" sequence.
const char* kMoveGraph = R"({
  "sequences": [{"name": "move", "duration": 2,
                 "callbacks": [{"time": 0.5, "name": "half"}, {"time": 2, "name": "end"}]},
                {"name": "rest", "duration": 1}],
  "root": {"type": "Node", "children": [{"type": "Node", "tag": 1, "opacity": 200,
    "position": [0, 0], "animations": {"move": {
      "position": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [100, 50]},
                   {"time": 2, "value": [100, 50]}],
      "scale": [{"time": 0, "value": 1, "easing": "easeIn", "rate": 2}, {"time": 1, "value": 3}],
      "rotation": [{"time": 0.5, "value": 10}, {"time": 1.5, "value": 30, "easing": "instant"},
                   {"time": 2, "value": 40}],
      "visible": [{"time": 0, "value": true}, {"time": 1, "value": false}],
      "color": [{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": "#ff0000"}]},
    "rest": {"position": [{"time": 0, "value": [5, 5]}]}}}]}})";

// Holds the graph of a test in root_ and lets go of it before the base class tears down the scene.
// Tests that drop their graph themselves leave root_ empty.
class TimelineTest : public GraphTest {
 protected:
  // Puts the root into the scene, so that its timeline advances with each frame. A failed load
  // adds nothing and is returned for the caller to check.
  NodeGraphResult loadAndShow(const std::string& json) {
    NodeGraphResult r = NodeGraphReader().readFromString(json, "timeline.ccbi");
    if (r) scene()->addChild(r.root.get());
    return r;
  }
  // The root is taken out of its parent first and released second, both while the scene still
  // exists. The parent check covers tests where the graph has already left.
  void TearDown() override {
    if (root_ && root_->getParent()) root_->removeFromParent();
    root_ = RefPtr<Node>();
    GraphTest::TearDown();
  }
  RefPtr<Node> root_;
};

TEST_F(TimelineTest, KeyframedValuesFollowTheirEasing) {
  auto r = loadAndShow(kMoveGraph);
  ASSERT_TRUE(r);
  root_ = r.root;
  Node* n = r.root->getChildByTag(1);
  ASSERT_TRUE(r.animationManager->runAnimationsForSequenceNamed("move"));
  // Values expected at one moment. With "easeIn" at rate 2 the scale is 1 + 2 * t^2, so 0.5 s
  // gives 1.5. Rotation runs from 10 at 0.5 s to 30 at 1.5 s, so 0.75 s gives 15. Red is 255 * t /
  // 2, or 64 at 0.5 s.
  struct Expect {
    float time, x, y, scale, rotation;
    bool visible;
    int red;
  };
  // Frames of 0.25 s; rotation before its first keyframe holds the first value.
  const Expect table[] = {
      {0.0f, 0, 0, 1, 10, true, 0},        {0.25f, 25, 12.5f, 1.125f, 10, true, 32},
      {0.5f, 50, 25, 1.5f, 10, true, 64},  {0.75f, 75, 37.5f, 2.125f, 15, true, 96},
      {1.0f, 100, 50, 3, 20, false, 128},  {1.5f, 100, 50, 3, 30, false, 191},
      {1.75f, 100, 50, 3, 30, false, 223},  // "instant" holds 30 until the next keyframe
  };
  float now = 0;
  for (const auto& e : table) {
    // Runs only the frames still needed to reach the row. The first row runs none, so it checks
    // that starting the sequence applies its first values at once. The small margin absorbs
    // rounding in the times.
    while (now < e.time - 1e-4f) {
      frame(0.25f);
      now += 0.25f;
    }
    SCOPED_TRACE("t=" + std::to_string(e.time));
    EXPECT_NEAR(n->getPositionX(), e.x, 1e-3);
    EXPECT_NEAR(n->getPositionY(), e.y, 1e-3);
    EXPECT_NEAR(n->getScaleX(), e.scale, 1e-3);
    EXPECT_NEAR(n->getRotation(), e.rotation, 1e-3);
    EXPECT_EQ(n->isVisible(), e.visible);
    // One step of slack, as a colour is rounded to a whole number.
    EXPECT_NEAR(n->getColor().r, e.red, 1);
  }
  // 1.75 s is short of the 2 s duration, so the sequence still counts as running.
  EXPECT_EQ(r.animationManager->getRunningSequenceName(), "move");
}

TEST_F(TimelineTest, EasingCurvesReachTheirEndsAndKnownMidpoints) {
  // param is the rate for the "ease" curves and the period for the elastic ones; curves that take
  // neither get 0. "easeOut" with rate 2 takes the square root, so 0.25 gives 0.5, and "easeInOut"
  // gives half of 0.5^2, or 0.125.
  struct Case {
    const char* name;
    float param, t, expected;
  } cases[] = {
      {"linear", 0, 0.3f, 0.3f},       {"instant", 0, 0.99f, 0},    {"instant", 0, 1, 1},
      {"easeIn", 2, 0.5f, 0.25f},      {"easeIn", 3, 0.5f, 0.125f}, {"easeOut", 2, 0.25f, 0.5f},
      {"easeInOut", 2, 0.25f, 0.125f}, {"sineOut", 0, 1, 1},        {"sineIn", 0, 0, 0},
      {"backIn", 0, 0.5f, -0.0877f},   {"bounceOut", 0, 1, 1},      {"expoOut", 0, 1, 1},
      {"elasticOut", 0.3f, 1, 1},      {"elasticIn", 0.3f, 0, 0},   {"bounceInOut", 0, 0.5f, 0.5f},
      {"expoInOut", 0, 0.5f, 0.5f},    {"backOut", 0, 1, 1},        {"sineInOut", 0, 0.5f, 0.5f},
      {"elasticInOut", 0.3f, 1, 1},    {"backInOut", 0, 0, 0},      {"expoIn", 0, 1, 1},
      {"bounceIn", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.t));
    TimelineEasing e;
    ASSERT_TRUE(TimelineEasing::fromName(c.name, e));
    // Set after the lookup, because fromName fills in the same object.
    e.param = c.param;
    // The tolerance leaves room for expected values given to four digits and for exponential
    // curves that come only close to their ends.
    EXPECT_NEAR(e.apply(c.t), c.expected, 2e-3);
  }
  TimelineEasing bad;
  EXPECT_FALSE(TimelineEasing::fromName("wobble", bad));
  // A zero period from a file must not give NaN.
  TimelineEasing elastic;
  TimelineEasing::fromName("elasticIn", elastic);
  // The elastic curves divide by the period, so a plain division would fail here.
  elastic.param = 0;
  EXPECT_TRUE(std::isfinite(elastic.apply(0.5f)));
}

TEST_F(TimelineTest, CompletionCallbackFiresOnceAtTheEnd) {
  auto r = loadAndShow(kMoveGraph);
  ASSERT_TRUE(r);
  root_ = r.root;
  AnimationManager* m = r.animationManager.get();
  int done = 0;
  std::string runningInCallback = "?";
  Vec2 posInCallback;
  // The lambda refers to locals of this test and to the manager by plain pointer. Both outlive the
  // frames that may call it.
  m->setAnimationCompletedCallback([&] {
    ++done;
    runningInCallback = m->getRunningSequenceName();
    posInCallback = r.root->getChildByTag(1)->getPosition();
  });
  std::vector<std::string> marks;
  m->setCallbackKeyframeHandler([&](const std::string& name) { marks.push_back(name); });
  m->runAnimationsForSequenceNamed("move");
  // 1.9 s lie between the two marks, so "half" has fired and "end" has not.
  frames(19, 0.1f);  // 1.9 s
  EXPECT_EQ(done, 0);
  EXPECT_EQ(marks, std::vector<std::string>{"half"});
  // Two frames rather than one: twenty floats of 0.1 may add up to just under 2.
  frames(2, 0.1f);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(marks, (std::vector<std::string>{"half", "end"}));
  // The running name is already cleared when the callback comes, which leaves the callback free to
  // start another sequence.
  EXPECT_EQ(runningInCallback, "");
  // The final keyframe values are applied before the callback, so code in it sees the node at its
  // end position.
  EXPECT_EQ(posInCallback, Vec2(100, 50));
  EXPECT_EQ(m->getRunningSequenceName(), "");
  // Three more seconds show that an ended sequence does not report its end again.
  frames(30, 0.1f);
  EXPECT_EQ(done, 1);
  // "instant" holds 30 from 1.5 s and jumps to 40 at 2 s, so 40 proves that the last keyframe was
  // reached.
  EXPECT_NEAR(r.root->getChildByTag(1)->getRotation(), 40, 1e-3);
}

TEST_F(TimelineTest, ChainedSequencesLoopAtTheSamePaceWhateverTheFrameRate) {
  const char* graph = R"({
    "sequences": [{"name": "in", "duration": 0.5, "next": "loop"},
                  {"name": "loop", "duration": 1, "next": "loop"}],
    "autoplay": "in",
    "root": {"type": "Node", "animations": {
      "in": {"position": [{"time": 0, "value": [-100, 0]}, {"time": 0.5, "value": [0, 0]}]},
      "loop": {"rotation": [{"time": 0, "value": 0}, {"time": 1, "value": 360}]}}}})";
  // Two copies of one graph are advanced by hand, each with its own step. No scene frames run
  // here, so nothing else moves their time.
  auto coarse = loadAndShow(graph);
  auto fine = loadAndShow(graph);
  ASSERT_TRUE(coarse && fine);
  EXPECT_EQ(coarse.animationManager->getRunningSequenceName(), "in");
  std::vector<std::string> ends;
  coarse.animationManager->setAnimationCompletedCallback(
      [&] { ends.push_back(coarse.animationManager->getRunningSequenceName()); });
  // 2.2 s in frames of 0.55 s (coarse) and 0.01 s (fine).
  for (int i = 0; i < 220; ++i) fine.animationManager->update(0.01f);
  // The first step of 0.55 s passes the end of "in" at 0.5 s, and the 0.05 s left over must count
  // towards "loop". Dropping such remainders would slow the coarse copy down.
  for (int i = 0; i < 4; ++i) coarse.animationManager->update(0.55f);
  EXPECT_EQ(coarse.animationManager->getRunningSequenceName(), "loop");
  EXPECT_EQ(fine.animationManager->getRunningSequenceName(), "loop");
  // 2.2 s = 0.5 (in) + 1 (loop) + 0.7 into the second loop.
  EXPECT_NEAR(coarse.root->getRotation(), 252, 0.5);
  // 0.7 of a full turn is 252 degrees. One fine step turns by 3.6 degrees, so losing even a single
  // step would exceed the tolerance.
  EXPECT_NEAR(fine.root->getRotation(), 252, 0.5);
  // The coarse copy never stops exactly at the end of "in", yet it must not be left partway
  // between -100 and 0.
  EXPECT_EQ(coarse.root->getPosition(), Vec2(0, 0));
  // Ends of "in" and of the first loop, each before its successor started.
  EXPECT_EQ(ends, (std::vector<std::string>{"", ""}));
  coarse.root->removeFromParent();
  fine.root->removeFromParent();
}

TEST_F(TimelineTest, AutoplayRunsOnLoadAndAdvancesOnceShown) {
  const char* graph = R"({"sequences": [{"name": "pop", "duration": 1}], "autoplay": "pop",
    "root": {"type": "Node", "animations": {"pop": {"scale": [
      {"time": 0, "value": 0}, {"time": 1, "value": 1}]}}}})";
  // Read directly rather than through loadAndShow, which would put the graph into the scene at
  // once.
  NodeGraphResult r = NodeGraphReader().readFromString(graph, "auto.ccbi");
  ASSERT_TRUE(r);
  root_ = r.root;
  EXPECT_EQ(r.animationManager->getAutoPlaySequenceName(), "pop");
  EXPECT_EQ(r.animationManager->getRunningSequenceName(), "pop");
  // The first keyframe is already applied by the load, so the graph does not flash at full size
  // when it is shown.
  EXPECT_FLOAT_EQ(r.root->getScale(), 0);
  // Not in the scene: time stands still.
  frames(3, 0.1f);
  EXPECT_FLOAT_EQ(r.root->getScale(), 0);
  scene()->addChild(r.root.get());
  frames(5, 0.1f);
  // Only the 0.5 s in the scene count. Had the three earlier frames counted as well, the scale
  // would be 0.8.
  EXPECT_NEAR(r.root->getScale(), 0.5f, 1e-3);
}

TEST_F(TimelineTest, StartingAnotherSequenceResetsWhatItDoesNotAnimate) {
  auto r = loadAndShow(kMoveGraph);
  ASSERT_TRUE(r);
  root_ = r.root;
  Node* n = r.root->getChildByTag(1);
  AnimationManager* m = r.animationManager.get();
  m->runAnimationsForSequenceNamed("move");
  // At 1 s "move" has changed the position, scale, rotation, visibility and colour, so each reset
  // below has something to undo.
  frames(10, 0.1f);
  EXPECT_NE(n->getScaleX(), 1.0f);
  ASSERT_TRUE(m->runAnimationsForSequenceNamed("rest"));
  EXPECT_EQ(m->getRunningSequenceName(), "rest");
  EXPECT_EQ(n->getPosition(), Vec2(5, 5));
  EXPECT_FLOAT_EQ(n->getScaleX(), 1);  // the file's value
  EXPECT_FLOAT_EQ(n->getRotation(), 0);
  EXPECT_TRUE(n->isVisible());
  EXPECT_EQ(n->getColor(), Color3B(255, 255, 255));
  // No sequence touches the opacity, so it keeps the 200 of the file.
  EXPECT_EQ(n->getOpacity(), 200);  // never animated: untouched

  testsupport::LogCapture log;
  // A failed start leaves the running sequence alone.
  EXPECT_FALSE(m->runAnimationsForSequenceNamed("nope"));
  EXPECT_TRUE(log.contains("no sequence named 'nope'"));
  EXPECT_EQ(m->getRunningSequenceName(), "rest");
  EXPECT_EQ(m->getSequenceNames(), (std::vector<std::string>{"move", "rest"}));
  EXPECT_FLOAT_EQ(m->getSequenceDuration("move"), 2);
  // -1 marks an unknown name, as 0 could be mistaken for a real duration.
  EXPECT_FLOAT_EQ(m->getSequenceDuration("nope"), -1);
}

TEST_F(TimelineTest, TweenDurationMovesFromTheCurrentValues) {
  auto r = loadAndShow(kMoveGraph);
  ASSERT_TRUE(r);
  root_ = r.root;
  Node* n = r.root->getChildByTag(1);
  // Moved away from every keyframe, so the tween has to start from the node's present position and
  // not from a stored one.
  n->setPosition(40, 40);
  r.animationManager->runAnimationsForSequenceNamedTweenDuration("rest", 0.4f);
  // Starting with a tween does not jump to the first keyframe, unlike a plain start.
  EXPECT_EQ(n->getPosition(), Vec2(40, 40));
  frames(2, 0.1f);
  // Halfway through the 0.4 s, x is midway between 40 and 5, which is 22.5.
  EXPECT_NEAR(n->getPositionX(), 22.5f, 1e-3);
  frames(2, 0.1f);
  EXPECT_NEAR(n->getPositionX(), 5, 1e-3);
  EXPECT_EQ(r.animationManager->getRunningSequenceName(), "rest");
}

TEST_F(TimelineTest, CallbackMayStartAnotherSequenceOrRemoveTheGraph) {
  auto r = loadAndShow(kMoveGraph);
  ASSERT_TRUE(r);
  // A plain pointer is enough, since r holds the manager for the whole test.
  AnimationManager* m = r.animationManager.get();
  int calls = 0;
  m->setAnimationCompletedCallback([&] {
    ++calls;
    if (calls == 1) {
      // Starts a sequence from inside the callback. The manager must not clear the running name
      // after the callback returns, or "rest" would be lost.
      m->runAnimationsForSequenceNamed("rest");
    } else {
      // Clear ourselves and drop the graph from the scene in the middle of its update.
      m->setAnimationCompletedCallback(nullptr);
      // Reads the captured r after the callback has been replaced, so it relies on the manager
      // keeping the running callback alive until it returns.
      r.root->removeFromParent();
    }
  });
  m->runAnimationsForSequenceNamed("move");
  // "move" ends at 2 s. The second call comes about a second later, when "rest" with its duration
  // of 1 s has ended too.
  frames(21, 0.1f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(m->getRunningSequenceName(), "rest");
  frames(11, 0.1f);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(r.root->getParent(), nullptr);
  EXPECT_EQ(m->getRunningSequenceName(), "");
}

TEST_F(TimelineTest, CleanupStopsTheTimelineAndAManagerMayOutliveItsRoot) {
  auto r = loadAndShow(kMoveGraph);
  ASSERT_TRUE(r);
  Node* n = r.root->getChildByTag(1);
  // A counted reference, because the manager has to outlive r further down.
  RefPtr<AnimationManager> m = r.animationManager;
  m->runAnimationsForSequenceNamed("move");
  frames(5, 0.1f);
  float x = n->getPositionX();
  r.root->removeFromParent();  // with clean-up
  // Removal with clean-up stops the sequence, and adding the root again does not resume it: x
  // stays where it was.
  EXPECT_EQ(m->getRunningSequenceName(), "");
  scene()->addChild(r.root.get());
  frames(5, 0.1f);
  EXPECT_FLOAT_EQ(n->getPositionX(), x);
  r.root->removeFromParent();

  // Drop the graph while the manager is still held and running.
  m->runAnimationsForSequenceNamed("move");
  // Releases the root held by the result. Clearing the pool then drops references still waiting
  // for the end of the frame, so the root really dies here. n must not be used from now on.
  r = NodeGraphResult();
  AutoreleasePool::current().clear();
  // The manager must notice the death of its root; an old pointer here would be used by the calls
  // below.
  EXPECT_EQ(m->getRootNode(), nullptr);
  EXPECT_EQ(m->getRunningSequenceName(), "");
  m->runAnimationsForSequenceNamed("move");  // nothing to run on; must not crash
  m->update(0.5f);
}

TEST_F(TimelineTest, SpriteFrameKeyframesSwapTheShownFrame) {
  // 16 by 8 pixels hold two frames of 8 by 8 side by side.
  dir_.write("sheet.png", graphs_test::solidPng(16, 8));
  dir_.write("sheet.plist", graphs_test::spriteSheet(
                                "sheet.png", {{"f1.png", {0, 0, 8, 8}}, {"f2.png", {8, 0, 8, 8}}}));
  auto r = loadAndShow(R"({"spriteSheets": ["sheet.plist"],
    "sequences": [{"name": "blink", "duration": 1}],
    "root": {"type": "Sprite", "frame": "f1.png", "animations": {"blink": {"spriteFrame": [
      {"time": 0, "value": "f1.png"}, {"time": 0.5, "value": "f2.png"}]}}}})");
  ASSERT_TRUE(r);
  root_ = r.root;
  // The cast is not checked at run time. It relies on the root's type "Sprite" in the text above.
  auto* s = static_cast<Sprite*>(r.root.get());
  SpriteFrame* f1 = SpriteFrameCache::instance().findSpriteFrame("f1.png");
  SpriteFrame* f2 = SpriteFrameCache::instance().findSpriteFrame("f2.png");
  // Screens drop the frames nobody holds as they come and go; a frame that
  // only a keyframe shows must survive that while its graph lives.
  SpriteFrameCache::instance().removeUnusedSpriteFrames();
  // Compares the pointer before using it: had the frame been dropped, the lookup would not return
  // the same object.
  ASSERT_EQ(f2, SpriteFrameCache::instance().findSpriteFrame("f2.png"));
  r.animationManager->runAnimationsForSequenceNamed("blink");
  EXPECT_TRUE(s->isFrameDisplayed(f1));
  // 0.4 s is before the keyframe at 0.5 s, and the next two frames pass it.
  frames(4, 0.1f);
  EXPECT_TRUE(s->isFrameDisplayed(f1));
  frames(2, 0.1f);
  EXPECT_TRUE(s->isFrameDisplayed(f2));
}

}  // namespace
