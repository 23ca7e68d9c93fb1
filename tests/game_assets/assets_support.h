// Shared by the board-asset tests: the game's search paths (as its start-up
// sets them) around each test, and the names the board and its effects use.
#pragma once

#include <string>
#include <vector>

#include "GameApplication.h"
#include "engine/file_utils.h"
#include "engine_test_env.h"

namespace gameassets {

// The search-path folders of the game's start-up, in its order.
inline const std::vector<std::string>& gameSearchPaths() { return CGameApplication::ResourceSearchPaths(); }

// Board frames of the jewel-type table, in type order 1-5, 10, 11, 12.
inline const std::vector<std::string>& jewelFrames() {
  static const std::vector<std::string> names = {
      "GS_hongbaoshi_PIC_00.png", "GS_lvbaoshi_PIC_00.png", "GS_huangbaoshi_PIC_00.png",
      "GS_lanbaoshi_PIC_00.png",  "GS_zibaoshi_PIC_00.png", "GS_jinbi_PIC_00.png",
      "GS_kulou_PIC_00.png",      "GS_mehe_PIC_00.png"};
  return names;
}

class AssetTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    saved_ = engine::FileUtils::instance().searchPaths();
    engine::FileUtils::instance().setSearchPaths(gameSearchPaths());
  }
  void TearDown() override {
    engine::FileUtils::instance().setSearchPaths(saved_);
    EngineTest::TearDown();
  }

 private:
  std::vector<std::string> saved_;
};

}  // namespace gameassets
