// For game tests that read the shipped data: the fifteen compiled tables,
// loaded once per test program through the game's own search paths.
#pragma once

#include <gtest/gtest.h>

#include "GameApplication.h"
#include "GameTables.h"
#include "engine/file_utils.h"
#include "engine_test_env.h"

namespace testsupport {

class ShippedTablesTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    engine::FileUtils::instance().setSearchPaths(CGameApplication::ResourceSearchPaths());
    loaded = LoadGameTables();
  }
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(15, loaded) << "the compiled tables did not all load";
  }
  static inline int loaded = 0;
};

}  // namespace testsupport
