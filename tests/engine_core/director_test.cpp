/*
 * Drives the shared Director frame by frame and checks how it places the design area in the
 * window, when it switches scenes, and what a transition draws. Scenes that append to a log from
 * their lifecycle hooks make the order of calls comparable as a list of strings. A scene handed to
 * the Director takes effect in a later frame() call, so the tests clear the log between steps to
 * see just what one frame caused. Drawing is checked by visiting a transition with a renderer that
 * records calls.
 */
#include <gtest/gtest.h>

#include "engine/layer.h"
#include "engine/renderer.h"
#include "engine/transition.h"
#include "engine_test_env.h"
#include "recording_renderer_support.h"

using namespace engine;
using testsupport::EngineTest;

namespace {

class DirectorTest : public EngineTest {
 protected:
  // Outlives the scenes, which the fixture tears down after the test body.
  std::vector<std::string> log;
};

// Each hook logs before calling the base version, so a scene's own entry comes ahead of whatever
// the base class passes on. The log is borrowed and must outlive the scene.
struct ProbeScene : Scene {
  std::vector<std::string>* log;
  std::string name;
  ProbeScene(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  void onEnter() override {
    log->push_back(name + ".enter");
    Scene::onEnter();
  }
  void onEnterTransitionDidFinish() override {
    log->push_back(name + ".entered");
    Scene::onEnterTransitionDidFinish();
  }
  void onExitTransitionDidStart() override {
    log->push_back(name + ".exitStart");
    Scene::onExitTransitionDidStart();
  }
  void onExit() override {
    log->push_back(name + ".exit");
    Scene::onExit();
  }
};

// The scene is autoreleased, so a test must hand it to the Director or a transition before the
// next frame() empties the pool.
ProbeScene* probe(std::vector<std::string>* log, const char* name) {
  auto* s = new ProbeScene(log, name);
  s->autorelease();
  return s;
}

using testsupport::RecordingRenderer;

}  // namespace

TEST_F(DirectorTest, ShowAllLetterboxesAndMapsFramePointsToDesign) {
  Director& d = Director::instance();
  d.setFrameSize(Size(1280, 960));  // wider than 2:3
  d.setDesignResolutionSize(640, 960, ResolutionPolicy::ShowAll);
  // ShowAll takes the smaller of the two scales, min(1280/640, 960/960) = 1, so the picture is 640
  // wide and the spare 640 is split into bars of 320 on each side.
  Rect vp = d.getViewportInFrame();
  EXPECT_FLOAT_EQ(vp.size.width, 640);
  EXPECT_FLOAT_EQ(vp.origin.x, 320);
  EXPECT_EQ(d.getVisibleSize(), Size(640, 960));
  EXPECT_EQ(d.getVisibleOrigin(), Vec2(0, 0));
  // Frame points count down from the top while design points count up from the bottom, so y = 0 in
  // the frame becomes 960.
  Vec2 p = d.frameToDesign(Vec2(320, 0));  // top-left of the picture
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_FLOAT_EQ(p.y, 960);
  d.setFrameSize(Size(320, 480));
  // At half scale the centre stays the centre: 160 / 0.5 = 320 and (480 - 240) / 0.5 = 480.
  EXPECT_EQ(d.frameToDesign(Vec2(160, 240)), Vec2(320, 480));
  d.setFrameSize(Size(640, 960));
}

TEST_F(DirectorTest, PlainReplaceSwitchesAtTheEndOfTheFrame) {
  Director& d = Director::instance();
  d.runWithScene(probe(&log, "a"));
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "a.entered"}));
  log.clear();
  Scene* b = probe(&log, "b");
  d.replaceScene(b);
  // The replacement is only queued here; code that runs later in the same frame still sees the old
  // scene.
  EXPECT_NE(d.getRunningScene(), b);
  frame();
  EXPECT_EQ(d.getRunningScene(), b);
  EXPECT_EQ(log, (std::vector<std::string>{"a.exitStart", "a.exit", "b.enter", "b.entered"}));
}

TEST_F(DirectorTest, TransitionEntersNewSceneAtStartAndLeavesOldAtEnd) {
  Director& d = Director::instance();
  d.runWithScene(probe(&log, "old"));
  frame();
  log.clear();
  Scene* next = probe(&log, "new");
  d.replaceScene(TransitionScene::create(TransitionType::Fade, 0.5f, next));
  // The old scene is told it is about to leave and the new one enters in the same frame, but
  // neither "exit" nor "entered" may come until the effect is over.
  frame(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"old.exitStart", "new.enter"}));
  log.clear();
  // Together with the first frame this makes at most 0.4 s of the 0.5 s effect, so it must still
  // be under way.
  for (int i = 0; i < 3; ++i) frame(0.1f);
  EXPECT_TRUE(log.empty()) << "nothing happens mid-transition";
  EXPECT_TRUE(dynamic_cast<TransitionScene*>(d.getRunningScene()) != nullptr);
  // These frames pass the 0.5 s mark, after which the transition gives way to the scene it
  // wrapped.
  for (int i = 0; i < 3; ++i) frame(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"old.exit", "new.entered"}));
  EXPECT_EQ(d.getRunningScene(), next);
  EXPECT_TRUE(next->isRunning());
}

TEST_F(DirectorTest, ReplacingDuringATransitionLeavesBothScenes) {
  Director& d = Director::instance();
  d.runWithScene(probe(&log, "a"));
  frame();
  d.replaceScene(TransitionScene::create(TransitionType::CrossFade, 1.0f, probe(&log, "b")));
  frame(0.1f);
  log.clear();
  Scene* c = probe(&log, "c");
  d.replaceScene(c);
  frame(0.1f);
  // Scene a already had its exitStart when the transition began, so only its exit is left. Scene b
  // had entered without reaching "entered", yet it still gets both exit calls before c enters.
  EXPECT_EQ(log,
            (std::vector<std::string>{"a.exit", "b.exitStart", "b.exit", "c.enter", "c.entered"}));
  EXPECT_EQ(d.getRunningScene(), c);
}

TEST_F(DirectorTest, FirstSceneThroughATransitionAndOutOfRangeType) {
  Director& d = Director::instance();
  // A number outside the enum must give a usable transition, here RotoZoom.
  auto* t = TransitionScene::create(static_cast<TransitionType>(26), 0.2f, probe(&log, "first"));
  EXPECT_EQ(t->type(), TransitionType::RotoZoom);
  d.runWithScene(t);
  // Twenty steps of 0.05 s make 1 s, well past the 0.2 s duration. With no old scene to leave,
  // only the new scene's two entries appear.
  for (int i = 0; i < 20; ++i) frame(0.05f);
  EXPECT_EQ(log, (std::vector<std::string>{"first.enter", "first.entered"}));
}

TEST_F(DirectorTest, EveryTransitionDrawsThroughOffscreenPictures) {
  RecordingRenderer r;
  Director& d = Director::instance();
  d.runWithScene(Scene::create());
  frame();
  for (int type = 0; type < kTransitionTypeCount; ++type) {
    auto* t = TransitionScene::create(static_cast<TransitionType>(type), 1.0f, Scene::create());
    d.replaceScene(t);
    // The zero-length frame makes the switch without advancing time, so the next one puts the
    // effect at a quarter of its length.
    frame(0.0f);
    frame(0.25f);
    r.clear();
    t->visit(r);
    // Both scenes are drawn to a picture of their own, and at least one of the pictures must then
    // reach the screen.
    EXPECT_EQ(r.offscreens, 2) << "type " << type;
    EXPECT_GT(r.offscreenDraws, 0) << "type " << type;
    // Another 1.25 s finishes the effect, so the next type starts from a plain scene and not from
    // a running transition.
    for (int i = 0; i < 5; ++i) frame(0.25f);
  }
  // Fade through black: fully black at the midpoint.
  auto* fade = TransitionScene::create(TransitionType::Fade, 1.0f, Scene::create());
  d.replaceScene(fade);
  frame(0.0f);
  frame(0.5f);
  r.clear();
  fade->visit(r);
  // Stops the test if the list is empty, since the lines below index the first call.
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].texture, nullptr) << "a solid black cover";
  EXPECT_EQ(r.calls[0].vertices[0].color.a, 255);
}

TEST_F(DirectorTest, StopAnimationFreezesFramesAndEndLeavesTheScene) {
  Director& d = Director::instance();
  d.runWithScene(probe(&log, "a"));
  frame();
  uint64_t frames = d.getTotalFrames();
  d.stopAnimation();
  frame();
  EXPECT_EQ(d.getTotalFrames(), frames);
  d.startAnimation();
  frame();
  EXPECT_EQ(d.getTotalFrames(), frames + 1);
  log.clear();
  d.end();
  EXPECT_TRUE(d.isEnded());
  EXPECT_EQ(d.getRunningScene(), nullptr);
  // The exit calls come from end() itself, with no further frame needed.
  EXPECT_EQ(log, (std::vector<std::string>{"a.exitStart", "a.exit"}));
}
