// Shared by the board-asset tests: the game's search paths (as its start-up
// sets them) around each test, and the names the board and its effects use.
#pragma once

#include <string>
#include <vector>

#include "engine_test_env.h"
#include "search_paths.h"

namespace gameassets {

using testsupport::gameSearchPaths;

// Board frames of the jewel-type table, in type order 1-5, 10, 11, 12.
inline const std::vector<std::string>& jewelFrames() {
  static const std::vector<std::string> names = {
      "GS_hongbaoshi_PIC_00.png", "GS_lvbaoshi_PIC_00.png", "GS_huangbaoshi_PIC_00.png",
      "GS_lanbaoshi_PIC_00.png",  "GS_zibaoshi_PIC_00.png", "GS_jinbi_PIC_00.png",
      "GS_kulou_PIC_00.png",      "GS_mehe_PIC_00.png"};
  return names;
}

class AssetTest : public testsupport::EngineTest {
 private:
  testsupport::GameSearchPaths paths_;
};

}  // namespace gameassets
