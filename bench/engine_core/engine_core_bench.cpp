// Frame cost of the engine's core: the action manager and scheduler with many
// nodes, and a notification delivered to several observers.
//
// Goal: the core's share of a frame stays small beside the 16.7 ms of a
// 60 fps frame with far more nodes than a screen holds (a battle has a few
// hundred), and a notification (the battle posts dozens per erase) costs
// well under a microsecond.
#include <benchmark/benchmark.h>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/ease.h"
#include "engine/layer.h"
#include "engine/notification_center.h"

using namespace engine;

namespace {

struct Ticker : Node {
  float total = 0;
  void update(float dt) override { total += dt; }
};

}  // namespace

// One frame through the director with 1,000 running nodes, each with a
// repeating eased action, a per-frame update and an interval timer; no drawing.
static void BM_FrameWith1000Nodes(benchmark::State& state) {
  Director& d = Director::instance();
  d.reset();
  Scene* scene = Scene::create();
  d.runWithScene(scene);
  d.mainLoop(0);
  for (int i = 0; i < 1000; ++i) {
    auto* n = new Ticker();
    scene->addChild(n);
    n->release();
    n->runAction(RepeatForever::create(
        Sequence::create({EaseSineInOut::create(MoveBy::create(0.5f, Vec2(10, 0))),
                          MoveBy::create(0.5f, Vec2(-10, 0))})));
    n->scheduleUpdate();
    n->schedule(
        "t", [](float) {}, 0.1f);
  }
  d.mainLoop(0);
  for (auto _ : state) d.mainLoop(1.0f / 60);
  state.SetItemsProcessed(state.iterations() * 1000);
  d.reset();
}
BENCHMARK(BM_FrameWith1000Nodes);

// One post reaching ten observers of its name (an eleventh observes another).
static void BM_NotificationTenObservers(benchmark::State& state) {
  NotificationCenter& nc = NotificationCenter::instance();
  nc.purge();
  int targets[10];
  long sum = 0;
  for (int& t : targets) nc.addObserver(&t, "Notify_ModifyHP", [&sum](Ref*) { ++sum; });
  nc.addObserver(&sum, "Other", [](Ref*) {});
  for (auto _ : state) {
    nc.postNotification("Notify_ModifyHP");
    benchmark::DoNotOptimize(sum);
  }
  nc.purge();
}
BENCHMARK(BM_NotificationTenObservers);
