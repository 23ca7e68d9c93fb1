// Shared set-up for engine tests: a clean director with the game's frame and
// design size before each test, and the engine's reset for tests after it
// (engine_lifecycle.h: scenes, input, timers, actions, observers, sounds,
// caches, settings store, clock). The log catcher (log_capture.h) and the
// assert declaration (assert_guard.h) come with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "assert_guard.h"
#include "engine/action_manager.h"
#include "engine/director.h"
#include "engine/engine_lifecycle.h"
#include "engine/log.h"
#include "engine/notification_center.h"
#include "engine/ref.h"
#include "engine/scheduler.h"
#include "engine/touch.h"
#include "log_capture.h"

namespace testsupport {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Director::instance().reset();
    engine::Director::instance().setFrameSize(engine::Size(640, 960));
    engine::Director::instance().setDesignResolutionSize(640, 960,
                                                         engine::ResolutionPolicy::ShowAll);
  }
  void TearDown() override { engine::resetForTests(); }
  // One frame of the director.
  void frame(float dt = 1.0f / 60) { engine::Director::instance().mainLoop(dt); }
  // This test raises `count` engine asserts on purpose (see assert_guard.h).
  static void expectAsserts(uint64_t count, const std::string& reason) {
    testsupport::expectAsserts(count, reason);
  }
};

}  // namespace testsupport
