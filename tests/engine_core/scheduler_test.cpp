/*
 * Checks when the scheduler runs updates, timers and actions: their order within a frame,
 * intervals and repeats, pausing, and changes made while a pass is running. Each test starts with
 * a scene already running, adds nodes to it and steps time with frame(), then compares counters or
 * a log. Nodes tick only while they are on the running tree, and callbacks capture locals of the
 * test by reference.
 */
#include <gtest/gtest.h>

#include "engine/action.h"
#include "engine/layer.h"
#include "engine_test_env.h"

using namespace engine;
using testsupport::EngineTest;

namespace {

class SchedulerTest : public EngineTest {
 protected:
  Scene* scene = nullptr;
  void SetUp() override {
    EngineTest::SetUp();
    scene = Scene::create();
    Director::instance().runWithScene(scene);
    // The scene starts running in this frame, so nodes added later enter at once and tick from the
    // next frame.
    frame();
  }
  // The scene holds the node, so the returned pointer stays usable until the node is removed.
  Node* addNode() {
    Node* n = Node::create();
    scene->addChild(n);
    return n;
  }
};

// Leaves a named entry for each update; nothing is logged until scheduleUpdate() has been called
// on it.
struct Updater : Node {
  std::vector<std::string>* log;
  std::string name;
  Updater(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  void update(float) override { log->push_back(name); }
};

}  // namespace

TEST_F(SchedulerTest, FrameOrderIsInputActionsUpdatesTimersPool) {
  std::vector<std::string> log;
  struct Toucher : Layer {
    std::vector<std::string>* log;
    bool onTouchBegan(Touch*) override {
      log->push_back("input");
      return true;
    }
  };
  auto* layer = new Toucher();
  layer->log = &log;
  layer->setTouchEnabled(true);
  scene->addChild(layer);
  layer->release();
  auto* second = new Updater(&log, "update second");
  auto* first = new Updater(&log, "update first");
  scene->addChild(second);
  scene->addChild(first);
  second->release();
  first->release();
  // Scheduling order, not tree order, decides.
  first->scheduleUpdate();
  second->scheduleUpdate();
  first->schedule("timer", [&](float) { log.push_back("timer"); });
  first->runAction(CallFunc::create([&] { log.push_back("action"); }));
  // Has only the pool's reference once autoreleased, so its destructor marks the moment in the
  // frame when the pool is emptied.
  struct Dying : Ref {
    std::vector<std::string>* log;
    ~Dying() override { log->push_back("pool"); }
  };
  auto* d = new Dying();
  d->log = &log;
  d->autorelease();
  // The touch is only queued here and is delivered at the start of the next frame, ahead of
  // actions and updates.
  Director::instance().queueTouchBegan(Vec2(5, 5));
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"input", "action", "update first", "update second",
                                           "timer", "pool"}));
}

TEST_F(SchedulerTest, IntervalRepeatDelayAndOneShot) {
  Node* n = addNode();
  std::vector<float> every, once;
  int limited = 0;
  // In steps of 0.1 s the 0.25 s interval is first reached on the third frame, with 0.3 s
  // gathered. It then fires every third frame, which makes 6 times in 20 frames.
  n->schedule(
      "every", [&](float dt) { every.push_back(dt); }, 0.25f);
  n->scheduleOnce(
      "once", [&](float dt) { once.push_back(dt); }, 0.5f);
  n->schedule(
      "limited", [&](float) { ++limited; }, 0.1f, 2, 0.3f);
  for (int i = 0; i < 20; ++i) frame(0.1f);  // 2 s
  // Fires with the time accumulated since its last firing.
  ASSERT_EQ(every.size(), 6u);
  EXPECT_NEAR(every[0], 0.3f, 1e-4);
  ASSERT_EQ(once.size(), 1u);
  EXPECT_EQ(limited, 3) << "first firing after the delay, then 2 repeats";
  // Timers that have used up their firings remove themselves; the unlimited one stays.
  EXPECT_FALSE(n->isScheduled("once"));
  EXPECT_FALSE(n->isScheduled("limited"));
  EXPECT_TRUE(n->isScheduled("every"));
}

TEST_F(SchedulerTest, PauseAndResumeStopUpdatesTimersAndActions) {
  std::vector<std::string> log;
  auto* u = new Updater(&log, "u");
  scene->addChild(u);
  u->release();
  u->scheduleUpdate();
  int timer = 0;
  u->schedule("t", [&](float) { ++timer; });
  u->runAction(MoveBy::create(10, Vec2(100, 0)));
  frame();
  frame();
  // Taken after two running frames, so that the paused frames can be shown to add nothing.
  size_t updates = log.size();
  float x = u->getPositionX();
  u->pauseSchedulerAndActions();
  frame();
  frame();
  EXPECT_EQ(log.size(), updates);
  EXPECT_EQ(timer, 2);
  EXPECT_EQ(u->getPositionX(), x);
  u->resumeSchedulerAndActions();
  frame();
  // One frame after resuming gives one update; those missed during the pause are not made up.
  EXPECT_EQ(log.size(), updates + 1);
  EXPECT_EQ(timer, 3);
  EXPECT_GT(u->getPositionX(), x);
}

TEST_F(SchedulerTest, NodesOffTheRunningTreeDoNotTick) {
  Node* loose = Node::create();
  int n = 0;
  loose->schedule("t", [&](float) { ++n; });
  // Nothing else owns the loose node, and the frame below empties the pool that would otherwise
  // have held the last reference.
  loose->retain();
  frame();
  EXPECT_EQ(n, 0);
  scene->addChild(loose);
  frame();
  EXPECT_EQ(n, 1);
  // Without clean-up the timer remains registered, so what stops it here is being off the running
  // tree.
  loose->removeFromParentAndCleanup(false);
  frame();
  EXPECT_EQ(n, 1);
  loose->release();
}

TEST_F(SchedulerTest, ChangesDuringAPassAreSafe) {
  Node* a = addNode();
  Node* b = addNode();
  Node* c = addNode();
  int aRuns = 0, bRuns = 0, cRuns = 0;
  // This timer was scheduled before b's and so runs first, changing the set of timers while the
  // pass is still going through it.
  a->schedule("a", [&](float) {
    ++aRuns;
    b->unschedule("b");                         // removed before its turn this frame
    c->schedule("c", [&](float) { ++cRuns; });  // added: runs from the next frame
    a->unschedule("a");                         // removing itself while running
  });
  b->schedule("b", [&](float) { ++bRuns; });
  frame();
  EXPECT_EQ(aRuns, 1);
  EXPECT_EQ(bRuns, 0);
  EXPECT_EQ(cRuns, 0);
  // The second frame shows that the changes lasted: a does not run again, and c gets its first
  // turn.
  frame();
  EXPECT_EQ(aRuns, 1);
  EXPECT_EQ(cRuns, 1);
}

TEST_F(SchedulerTest, DestroyedNodeLeavesNoTimers) {
  Node* n = addNode();
  int fired = 0;
  n->schedule("t", [&](float) { ++fired; });
  n->removeFromParent();  // the last reference goes with the pool
  // Two frames, so that the timer has a chance to fire both before and after the pool lets go of
  // the node.
  frame();
  frame();
  EXPECT_EQ(fired, 0);
}
