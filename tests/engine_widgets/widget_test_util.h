// Shared set-up for widget tests: a running scene, touches fed through the
// director (so the real dispatcher runs), a plain node of a given size and a
// layer that records the touches it is offered.
#pragma once

#include <vector>

#include "engine/director.h"
#include "engine/layer.h"
#include "engine/renderer.h"
#include "engine_test_env.h"
#include "recording_renderer_support.h"

namespace widgettest {

class WidgetTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    scene = engine::Scene::create();
    engine::Director::instance().runWithScene(scene);
    frame();
  }
  // One touch phase, then one frame.
  void down(engine::Vec2 p) {
    engine::Director::instance().queueTouchBegan(p);
    frame();
  }
  void move(engine::Vec2 p) {
    engine::Director::instance().queueTouchMoved(p);
    frame();
  }
  void up(engine::Vec2 p) {
    engine::Director::instance().queueTouchEnded(p);
    frame();
  }
  void cancel() {
    engine::Director::instance().queueTouchCancelled();
    frame();
  }
  void tap(engine::Vec2 p) {
    down(p);
    up(p);
  }
  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  engine::Scene* scene = nullptr;
};

inline engine::Node* block(float w, float h) {
  engine::Node* n = engine::Node::create();
  n->setContentSize(engine::Size(w, h));
  return n;
}

// A full-screen layer that claims every touch offered and counts them.
class CatchAll : public engine::Layer {
 public:
  static CatchAll* create(int priority, bool swallows = true) {
    auto* l = new CatchAll();
    l->setTouchPriority(priority);
    l->setSwallowsTouches(swallows);
    l->setTouchEnabled(true);
    l->autorelease();
    return l;
  }
  bool onTouchBegan(engine::Touch*) override {
    ++began;
    return true;
  }
  int began = 0;
};

using testsupport::RecordingRenderer;

}  // namespace widgettest
