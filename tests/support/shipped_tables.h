// For game tests that read the shipped data: the fifteen compiled tables,
// loaded once per test program through the game's own search paths, which
// are set again around each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "GameTables.h"
#include "engine_test_env.h"
#include "search_paths.h"

namespace testsupport {

class ShippedTablesTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    GameSearchPaths paths;
    loaded = LoadGameTables();
  }
  void SetUp() override {
    EngineTest::SetUp();
    paths_ = std::make_unique<GameSearchPaths>();
    ASSERT_EQ(15, loaded) << "the compiled tables did not all load";
  }
  void TearDown() override {
    EngineTest::TearDown();
    paths_.reset();
  }
  static inline int loaded = 0;

 private:
  std::unique_ptr<GameSearchPaths> paths_;
};

}  // namespace testsupport
