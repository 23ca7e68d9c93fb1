// Every file that a shipped table, script or graph names can be found through
// the game's search paths, as a sprite frame of a shipped sheet or as a file.
// A name nobody can find is a picture, effect or screen that silently does
// not show.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/file_utils.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"
#include "engine_test_env.h"
#include "search_paths.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The file names in a text: words ending in an extension the game loads.
std::set<std::string> namesInText(const std::string& text) {
  static const std::regex name(R"([A-Za-z0-9_./-]+\.(png|jpg|ccbi|plist|json|lua|mp3|ogg|ttf))");
  std::set<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it)
    out.insert(it->str());
  return out;
}

// Every string value of a graph, walked through its JSON.
void namesInJson(const nlohmann::json& j, std::set<std::string>& out) {
  if (j.is_string()) {
    for (const std::string& n : namesInText(j.get<std::string>())) out.insert(n);
  } else if (j.is_structured()) {
    for (const auto& v : j) namesInJson(v, out);
  }
}

bool isGraph(const fs::path& p) {
  return p.extension() == ".ccbi" ||
         (p.extension() == ".json" &&
          testsupport::readFile(p.string()).find("\"node-graph\"") != std::string::npos);
}

class NamedFiles : public testsupport::EngineTest {
 protected:
  void TearDown() override {
    engine::SpriteFrameCache::instance().removeSpriteFrames();
    engine::TextureCache::instance().removeAllTextures();
    EngineTest::TearDown();
  }
  testsupport::GameSearchPaths paths_;
};

TEST_F(NamedFiles, EveryNameInTablesScriptsAndGraphsIsFound) {
  const fs::path root = engine::FileUtils::instance().resourceRoot();
  ASSERT_TRUE(fs::is_directory(root)) << root;
  std::map<std::string, std::set<std::string>> namedBy;  // name -> the files naming it
  std::vector<std::string> sheets;
  int tables = 0, scripts = 0, graphs = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const fs::path& p = e.path();
    const std::string rel = fs::relative(p, root).string();
    std::set<std::string> names;
    if (p.parent_path() == root / "data" && p.extension() == ".txt") {
      names = namesInText(testsupport::readFile(p.string()));
      ++tables;
    } else if (p.extension() == ".lua") {
      names = namesInText(testsupport::readFile(p.string()));
      ++scripts;
    } else if (isGraph(p)) {
      nlohmann::json j = nlohmann::json::parse(testsupport::readFile(p.string()), nullptr, false);
      EXPECT_FALSE(j.is_discarded()) << rel << " is not JSON";
      namesInJson(j, names);
      ++graphs;
    } else if (p.extension() == ".plist" &&
               testsupport::readFile(p.string()).find("<key>frames</key>") != std::string::npos) {
      sheets.push_back(rel);
    }
    for (const std::string& n : names) namedBy[n].insert(rel);
  }
  EXPECT_GE(tables, 10);
  EXPECT_GE(scripts, 2);
  EXPECT_GE(graphs, 10);

  // Frame names are global once their sheet is loaded, as in the game.
  engine::SpriteFrameCache& frames = engine::SpriteFrameCache::instance();
  for (const std::string& s : sheets)
    EXPECT_TRUE(frames.addSpriteFramesWithFile(s)) << "sheet " << s << " or its picture";

  const engine::FileUtils& files = engine::FileUtils::instance();
  std::string missing;
  for (const auto& [name, by] : namedBy) {
    const bool found = frames.findSpriteFrame(name) ||
                       frames.findSpriteFrame(fs::path(name).filename().string()) ||
                       files.isFileExist(name);
    if (found) continue;
    missing += "\n  " + name + " named by";
    for (const std::string& b : by) missing += " " + b;
  }
  EXPECT_TRUE(missing.empty()) << "names that no search path or sheet holds:" << missing;
}

}  // namespace
