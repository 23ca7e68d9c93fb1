/*
 * Drives the touch and back-key dispatchers and checks which handlers hear an event, in what order
 * and how often. Recorder handlers append "name.event" strings to a vector owned by the test, so a
 * whole dispatch is compared as one list. Three tests call the shared TouchDispatcher directly
 * with handlers that live on the stack, so they must unregister them before returning. The last
 * one sends events through the Director's queue to layers in a running scene.
 */
#include "engine/touch.h"

#include <gtest/gtest.h>

#include "engine/layer.h"
#include "engine_test_env.h"

using namespace engine;
using testsupport::EngineTest;

namespace {

class TouchTest : public EngineTest {};

// The log is borrowed and must outlive the recorder. onBegan runs after the entry is logged but
// before the claim is returned, which lets a test change the handler list in the middle of a
// dispatch.
struct Recorder : TouchDelegate {
  std::string name;
  bool claim;
  std::vector<std::string>* log;
  std::function<void()> onBegan;
  Recorder(std::string n, bool c, std::vector<std::string>* l)
      : name(std::move(n)), claim(c), log(l) {}
  bool onTouchBegan(Touch*) override {
    log->push_back(name + ".began");
    if (onBegan) onBegan();
    return claim;
  }
  void onTouchMoved(Touch*) override { log->push_back(name + ".moved"); }
  void onTouchEnded(Touch*) override { log->push_back(name + ".ended"); }
  void onTouchCancelled(Touch*) override { log->push_back(name + ".cancelled"); }
};

}  // namespace

TEST_F(TouchTest, PriorityOrderClaimingAndSwallowing) {
  std::vector<std::string> log;
  Recorder low("p5", true, &log), first("p-10", false, &log), claimKeep("p0a", true, &log),
      swallow("p0b", true, &log), after("p0c", true, &log);
  TouchDispatcher& d = TouchDispatcher::instance();
  // Sorted by priority the order is -10, 0, 0, 0, 5. "p-10" declines, so its swallow flag has no
  // effect; "p0b" claims and swallows, so "p0c" and "p5" hear nothing. Moves and the end then
  // reach the two claimers.
  d.addHandler(&low, 5, true);
  d.addHandler(&first, -10, true);
  d.addHandler(&claimKeep, 0, false);  // claims but lets others see it
  d.addHandler(&swallow, 0, true);     // same priority: registration order
  d.addHandler(&after, 0, true);
  d.touchBegan(Vec2(1, 1));
  d.touchMoved(Vec2(2, 2));
  d.touchEnded(Vec2(3, 3));
  EXPECT_EQ(log, (std::vector<std::string>{"p-10.began", "p0a.began", "p0b.began", "p0a.moved",
                                           "p0b.moved", "p0a.ended", "p0b.ended"}));
  d.removeAllHandlers();
}

TEST_F(TouchTest, HandlerRemovedDuringDispatchIsNotCalledAgain) {
  std::vector<std::string> log;
  Recorder a("a", true, &log), b("b", true, &log);
  TouchDispatcher& d = TouchDispatcher::instance();
  d.addHandler(&a, 0, false);
  d.addHandler(&b, 1, false);
  // "b" has the later priority, so it is removed before its turn in the same began dispatch and
  // must not be logged at all.
  a.onBegan = [&] { d.removeHandler(&b); };
  d.touchBegan(Vec2());
  d.touchEnded(Vec2());
  EXPECT_EQ(log, (std::vector<std::string>{"a.began", "a.ended"}));
  EXPECT_FALSE(d.hasHandler(&b));
  d.removeAllHandlers();
}

TEST_F(TouchTest, CancelGoesToClaimersAndTouchLocationTracksMoves) {
  std::vector<std::string> log;
  struct Tracker : Recorder {
    using Recorder::Recorder;
    Vec2 start, last, delta;
    void onTouchMoved(Touch* t) override {
      start = t->getStartLocation();
      last = t->getLocation();
      delta = t->getDelta();
    }
  } t("t", true, &log);
  TouchDispatcher& d = TouchDispatcher::instance();
  d.addHandler(&t, 0, true);
  d.touchBegan(Vec2(10, 10));
  d.touchMoved(Vec2(15, 12));
  d.touchMoved(Vec2(20, 20));
  EXPECT_EQ(t.start, Vec2(10, 10));
  EXPECT_EQ(t.last, Vec2(20, 20));
  // The delta is measured from the previous move, (20,20) - (15,12) = (5,8), not from the start
  // point.
  EXPECT_EQ(t.delta, Vec2(5, 8));
  d.touchCancelled();
  EXPECT_EQ(log.back(), "t.cancelled");
  d.removeAllHandlers();
}

TEST_F(TouchTest, LayersTakeTouchesAndBackKeyOnlyWhileRunning) {
  struct L : Layer {
    int touches = 0, backs = 0;
    bool onTouchBegan(Touch*) override {
      ++touches;
      return true;
    }
    void keyBackClicked() override { ++backs; }
  };
  auto* layer = new L();
  layer->setTouchEnabled(true);
  layer->setKeypadEnabled(true);
  auto* quiet = new L();  // touches and keys not enabled
  Scene* scene = Scene::create();
  scene->addChild(layer);
  scene->addChild(quiet);
  // Not running yet: nothing is registered.
  TouchDispatcher::instance().touchBegan(Vec2(1, 1));
  TouchDispatcher::instance().touchEnded(Vec2(1, 1));
  BackKeyDispatcher::instance().dispatchBack();
  EXPECT_EQ(layer->touches + layer->backs, 0);
  Director::instance().runWithScene(scene);
  frame();
  Director::instance().queueTouchBegan(Vec2(1, 1));
  Director::instance().queueTouchEnded(Vec2(1, 1));
  Director::instance().queueBackKey();
  frame();
  EXPECT_EQ(layer->touches, 1);
  EXPECT_EQ(layer->backs, 1);
  EXPECT_EQ(quiet->touches + quiet->backs, 0);
  layer->retain();
  layer->removeFromParent();
  EXPECT_FALSE(TouchDispatcher::instance().hasHandler(layer));
  EXPECT_FALSE(BackKeyDispatcher::instance().hasDelegate(layer));
  // Two releases balance the retain above and the reference from new; "quiet" has just the one
  // from new.
  layer->release();
  layer->release();
  quiet->release();
}
