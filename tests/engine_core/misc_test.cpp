/*
 * Covers the smaller services: assert logging, the settable clock, the silent audio engine, the
 * local Java bridge and the headless host. The assert listener is tested from outside, by running
 * a probe program and reading its exit status and output, because a failing test is the result
 * wanted there. Clock and audio engine are shared state, so tests that set the clock return it to
 * system time at the end. The headless test joins the parts: its host advances the clock and
 * delivers touches while a scene runs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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

// A failed assert logs two lines, the message and then the place, and also keeps a one-line form
// that lastAssert() returns.
TEST(Logging, AssertLogsMessageThenPlace) {
  // Both the failing macro and the direct logAssert call count, and the listener would fail this
  // test for either if they were not declared.
  testsupport::expectAsserts(2, "the test raises two asserts to read their lines and count");
  LogCapture cap;
  const uint64_t before = assertCount();
  // The assert must stay on the very next line, since its reported line number is compared with
  // this value.
  int line = __LINE__ + 1;
  bool ok = ENGINE_ASSERT(1 == 2, "Null Ptr!");
  EXPECT_FALSE(ok);
  EXPECT_EQ(before + 1, assertCount());
  EXPECT_EQ("Null Ptr! (" + std::string(__FILE__) + ":" + std::to_string(line) + ")", lastAssert());
  ASSERT_EQ(cap.lines.size(), 2u);
  EXPECT_EQ(cap.lines[0], "Assert failed: Null Ptr!");
  EXPECT_EQ(cap.lines[1],
            std::string(__FILE__) + " function:TestBody line:" + std::to_string(line));
  cap.lines.clear();
  EXPECT_TRUE(ENGINE_ASSERT(true, "never"));
  // With a null message there is no "Assert failed" line, only the place, but the call still adds
  // to the count.
  logAssert(nullptr, "f.cpp", "fn", 3);
  EXPECT_EQ(cap.lines, std::vector<std::string>{"f.cpp function:fn line:3"});
  EXPECT_EQ(before + 2, assertCount()) << "a passing check is not counted";
}

// The listener of every test program: an undeclared assert fails its test, a
// declared one passes, and a declared one that never came fails too.
TEST(Logging, TestsFailOnAssertsTheyDidNotDeclare) {
  // Runs one probe test in a process of its own and returns its exit status, with both output
  // streams gathered in `out`. The filter matters: the other probe tests would change the status.
  auto run = [](const std::string& filter, std::string& out) {
    std::string cmd = std::string(ASSERT_GUARD_PROBE) + " --gtest_filter=" + filter + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    return ::pclose(p);
  };
  std::string out;
  // A status of -1 from a probe that could not start would also be non-zero, so the text checks
  // below confirm that the listener caused the failure.
  EXPECT_NE(0, run("Probe.Undeclared", out));
  EXPECT_NE(out.find("the test raised 1 engine assert(s), expected 0"), std::string::npos) << out;
  EXPECT_NE(out.find("latest: probe assert"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(0, run("Probe.Declared", out)) << out;
  out.clear();
  EXPECT_NE(0, run("Probe.DeclaredButNotRaised", out));
  EXPECT_NE(out.find("expected: 1: the probe forgets to raise it"), std::string::npos) << out;
}

TEST(ClockTest, SetAdvanceAndSystem) {
  Clock::set({1000, 999500});
  // 1000 s and 999500 µs are 1000999.5 ms, and the half is dropped.
  EXPECT_EQ(Clock::nowMillis(), 1000999);
  // 999500 + 600 = 1000100 µs, so one second is carried and 100 µs remain.
  Clock::advanceMicros(600);
  EXPECT_EQ(Clock::now().seconds, 1001);
  EXPECT_EQ(Clock::now().microseconds, 100);
  // Going back 2000 µs from 100 µs borrows a second: 1001.000100 becomes 1000.998100, and the
  // microseconds stay non-negative.
  Clock::advanceMillis(-2);
  EXPECT_EQ(Clock::now().seconds, 1000);
  EXPECT_EQ(Clock::now().microseconds, 998100);
  Clock::useSystem();
  EXPECT_FALSE(Clock::isSet());
  EXPECT_GT(Clock::now().seconds, 1700000000);
}

TEST(Audio, SilentEngineKeepsStateAndVolumes) {
  AudioEngine::setInstance(nullptr);
  // The cast relies on a null instance making the silent engine the current one.
  auto& a = static_cast<SilentAudioEngine&>(AudioEngine::instance());
  a.playBackgroundMusic("m.mp3", true);
  EXPECT_TRUE(a.isBackgroundMusicPlaying());
  a.pauseBackgroundMusic();
  EXPECT_FALSE(a.isBackgroundMusicPlaying());
  a.resumeBackgroundMusic();
  EXPECT_TRUE(a.isBackgroundMusicPlaying());
  // Volumes are limited to 1, so 1.5 is stored as 1.
  a.setEffectsVolume(1.5f);
  EXPECT_FLOAT_EQ(a.getEffectsVolume(), 1.0f);
  // Two plays of the same file get different ids, so each sound can be addressed on its own.
  EXPECT_NE(a.playEffect("e.mp3", false), a.playEffect("e.mp3", false));
  a.stopBackgroundMusic(true);
  EXPECT_EQ(a.currentMusic(), "");
  EXPECT_EQ(a.calls().front(), "playMusic m.mp3");
}

// A headless run plays for hours on the silent engine: its log keeps the
// latest calls, in order, and stays bounded.
TEST(Audio, SilentEngineLogKeepsTheLatestCallsAndStaysBounded) {
  SilentAudioEngine a;
  const size_t limit = SilentAudioEngine::kCallLogLimit;
  // Several times the limit plus a few, so the log has to drop old calls repeatedly and the count
  // does not end on a multiple of the limit.
  const size_t played = 5 * limit + 3;
  for (size_t i = 0; i < played; ++i) {
    a.playEffect("e" + std::to_string(i) + ".mp3", false);
    ASSERT_LE(a.calls().size(), 2 * limit) << "after call " << i;
  }
  const std::vector<std::string>& log = a.calls();
  ASSERT_GE(log.size(), limit);
  // The kept calls are the newest ones, oldest first, none missing.
  const size_t first = played - log.size();
  for (size_t k = 0; k < log.size(); ++k)
    ASSERT_EQ("playEffect e" + std::to_string(first + k) + ".mp3", log[k]) << "entry " << k;
  a.stopAllEffects();
  EXPECT_EQ("stopAllEffects", a.calls().back());
}

TEST(Bridge, LocalMethodsByClassNameAndSignature) {
  LocalJavaBridge b;
  std::vector<std::string> got;
  b.registerStaticMethod("com/x/Y", "ShortText", "(Ljava/lang/String;)V",
                         [&](const std::vector<std::string>& a) { got = a; });
  EXPECT_TRUE(b.findStaticMethod("com/x/Y", "ShortText", "(Ljava/lang/String;)V"));
  // The signature is part of the key; the same class and method name with another one is not
  // found.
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
  // Drops the reference from `new`; the scene keeps the layer alive, which the checks on `l` below
  // depend on.
  l->release();
  Director::instance().runWithScene(s);
  // Set before the host's first frame, so that every frame it counts also moves this clock.
  Clock::set({5000, 0});
  HeadlessHost host;
  host.setFixedFrameTime(0.5f);
  host.runFrame();
  host.drag(Vec2(0, 0), Vec2(40, 0), 4);
  // One point from the touch beginning plus four moves makes five, the last at the end of the
  // drag.
  EXPECT_EQ(l->points.size(), 5u);
  EXPECT_EQ(l->points.back(), Vec2(40, 0));
  EXPECT_EQ(l->ended, 1);
  // Each frame adds 500 ms to the 5000 s start. The drag runs frames of its own, so the number is
  // taken from the host.
  EXPECT_EQ(Clock::nowMillis(), 5000 * 1000 + static_cast<int64_t>(host.frames()) * 500);
  Clock::useSystem();
}
