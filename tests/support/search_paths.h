// The game's search paths around a test: set as the game's start-up sets them
// (CGameApplication::ResourceSearchPaths, the one list), with optional extra
// folders after them, and the previous list put back when the object goes.
#pragma once

#include <string>
#include <vector>

#include "GameApplication.h"
#include "engine/file_utils.h"

namespace testsupport {

inline const std::vector<std::string>& gameSearchPaths() {
  return CGameApplication::ResourceSearchPaths();
}

class GameSearchPaths {
 public:
  explicit GameSearchPaths(const std::vector<std::string>& extra = {})
      : saved_(engine::FileUtils::instance().searchPaths()) {
    std::vector<std::string> paths = gameSearchPaths();
    paths.insert(paths.end(), extra.begin(), extra.end());
    engine::FileUtils::instance().setSearchPaths(paths);
  }
  ~GameSearchPaths() { engine::FileUtils::instance().setSearchPaths(saved_); }
  GameSearchPaths(const GameSearchPaths&) = delete;
  GameSearchPaths& operator=(const GameSearchPaths&) = delete;

 private:
  std::vector<std::string> saved_;
};

}  // namespace testsupport
