#include <gtest/gtest.h>

#include "engine/audio_engine.h"
#include "engine/clock.h"
#include "engine/headless_host.h"
#include "engine/java_bridge.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine_test_env.h"

using namespace engine;
using testsupport::EngineTest;
using testsupport::LogCapture;

TEST(Logging, AssertLogsMessageThenPlace) {
  LogCapture cap;
  int line = __LINE__ + 1;
  bool ok = ENGINE_ASSERT(1 == 2, "Null Ptr!");
  EXPECT_FALSE(ok);
  ASSERT_EQ(cap.lines.size(), 2u);
  EXPECT_EQ(cap.lines[0], "Assert failed: Null Ptr!");
  EXPECT_EQ(cap.lines[1], std::string(__FILE__) + " function:TestBody line:" + std::to_string(line));
  cap.lines.clear();
  EXPECT_TRUE(ENGINE_ASSERT(true, "never"));
  logAssert(nullptr, "f.cpp", "fn", 3);
  EXPECT_EQ(cap.lines, std::vector<std::string>{"f.cpp function:fn line:3"});
}

TEST(ClockTest, SetAdvanceAndSystem) {
  Clock::set({1000, 999500});
  EXPECT_EQ(Clock::nowMillis(), 1000999);
  Clock::advanceMicros(600);
  EXPECT_EQ(Clock::now().seconds, 1001);
  EXPECT_EQ(Clock::now().microseconds, 100);
  Clock::advanceMillis(-2);
  EXPECT_EQ(Clock::now().seconds, 1000);
  EXPECT_EQ(Clock::now().microseconds, 998100);
  Clock::useSystem();
  EXPECT_FALSE(Clock::isSet());
  EXPECT_GT(Clock::now().seconds, 1700000000);
}

TEST(Audio, SilentEngineKeepsStateAndVolumes) {
  AudioEngine::setInstance(nullptr);
  auto& a = static_cast<SilentAudioEngine&>(AudioEngine::instance());
  a.playBackgroundMusic("m.mp3", true);
  EXPECT_TRUE(a.isBackgroundMusicPlaying());
  a.pauseBackgroundMusic();
  EXPECT_FALSE(a.isBackgroundMusicPlaying());
  a.resumeBackgroundMusic();
  EXPECT_TRUE(a.isBackgroundMusicPlaying());
  a.setEffectsVolume(1.5f);
  EXPECT_FLOAT_EQ(a.getEffectsVolume(), 1.0f);
  EXPECT_NE(a.playEffect("e.mp3", false), a.playEffect("e.mp3", false));
  a.stopBackgroundMusic(true);
  EXPECT_EQ(a.currentMusic(), "");
  EXPECT_EQ(a.calls().front(), "playMusic m.mp3");
}

TEST(Bridge, LocalMethodsByClassNameAndSignature) {
  LocalJavaBridge b;
  std::vector<std::string> got;
  b.registerStaticMethod("com/x/Y", "ShortText", "(Ljava/lang/String;)V",
                         [&](const std::vector<std::string>& a) { got = a; });
  EXPECT_TRUE(b.findStaticMethod("com/x/Y", "ShortText", "(Ljava/lang/String;)V"));
  EXPECT_FALSE(b.findStaticMethod("com/x/Y", "ShortText", "()V"));
  b.callStaticVoidMethod("com/x/Y", "ShortText", "(Ljava/lang/String;)V", {"hi"});
  EXPECT_EQ(got, std::vector<std::string>{"hi"});
}

class HeadlessTest : public EngineTest {};

TEST_F(HeadlessTest, DragIsDeliveredAsBeganMovesEndedAndClockFollowsFrames) {
  struct L : Layer {
    std::vector<Vec2> points;
    int ended = 0;
    bool onTouchBegan(Touch* t) override {
      points.push_back(t->getLocation());
      return true;
    }
    void onTouchMoved(Touch* t) override { points.push_back(t->getLocation()); }
    void onTouchEnded(Touch*) override { ++ended; }
  };
  Scene* s = Scene::create();
  auto* l = new L();
  l->setTouchEnabled(true);
  s->addChild(l);
  l->release();
  Director::instance().runWithScene(s);
  Clock::set({5000, 0});
  HeadlessHost host;
  host.setFixedFrameTime(0.5f);
  host.runFrame();
  host.drag(Vec2(0, 0), Vec2(40, 0), 4);
  EXPECT_EQ(l->points.size(), 5u);
  EXPECT_EQ(l->points.back(), Vec2(40, 0));
  EXPECT_EQ(l->ended, 1);
  EXPECT_EQ(Clock::nowMillis(), 5000 * 1000 + static_cast<int64_t>(host.frames()) * 500);
  Clock::useSystem();
}
