// Shared set-up for engine tests: a clean director, scheduler, action manager,
// touch dispatcher and notification centre around each test, and a log catcher.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action_manager.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/notification_center.h"
#include "engine/ref.h"
#include "engine/scheduler.h"
#include "engine/touch.h"

namespace testsupport {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Director::instance().reset();
    engine::Director::instance().setFrameSize(engine::Size(640, 960));
    engine::Director::instance().setDesignResolutionSize(640, 960, engine::ResolutionPolicy::ShowAll);
  }
  void TearDown() override {
    engine::Director::instance().reset();
    engine::TouchDispatcher::instance().removeAllHandlers();
    engine::NotificationCenter::instance().purge();
    engine::AutoreleasePool::current().clear();
  }
  // One frame of the director.
  void frame(float dt = 1.0f / 60) { engine::Director::instance().mainLoop(dt); }
};

// Collects log lines while alive.
class LogCapture {
 public:
  LogCapture() {
    old_ = engine::setLogSink([this](engine::LogLevel, const std::string& s) { lines.push_back(s); });
  }
  ~LogCapture() { engine::setLogSink(old_); }
  bool contains(const std::string& needle) const {
    for (const auto& l : lines)
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  engine::LogSink old_;
};

}  // namespace testsupport
