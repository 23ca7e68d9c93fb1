/*
 * Builds small test assets in memory and puts the engine into a known state around a test. The
 * picture and property-list writers return bytes or text, which a test writes into its temporary
 * folder before loading. The fixture's set-up and tear-down mirror each other: the live object
 * count is taken before anything else is created and compared after the caches and the autorelease
 * pool are emptied.
 */
#include "graph_fixtures.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/particle_system.h"
#include "engine/png_writer.h"
#include "engine/ref.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

namespace fs = std::filesystem;

namespace graphs_test {

std::vector<uint8_t> solidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> px;
  for (int i = 0; i < width * height; ++i) px.insert(px.end(), {r, g, b, a});
  return engine::encodePng(px.data(), width, height, 4);
}

std::string plistDict(const std::map<std::string, std::string>& values) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [k, v] : values) {
    s += "  <key>" + k + "</key>\n";
    char* end = nullptr;
    std::strtod(v.c_str(), &end);
    if (v == "true" || v == "false")
      s += "  <" + v + "/>\n";
    else if (!v.empty() && end && *end == '\0' && v.find_first_of("nN") == std::string::npos)
      s += "  <real>" + v + "</real>\n";
    else
      s += "  <string>" + v + "</string>\n";
  }
  return s + "</dict>\n</plist>\n";
}

std::string spriteSheet(const std::string& texture,
                        const std::map<std::string, std::vector<int>>& frames) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      "<key>frames</key>\n<dict>\n";
  for (const auto& [name, r] : frames) {
    // Each frame needs four numbers: {8, 0, 8, 6} gives the rect "{{8,0},{8,6}}" and the source
    // size "{8,6}".
    std::string rect = "{{" + std::to_string(r[0]) + "," + std::to_string(r[1]) + "},{" +
                       std::to_string(r[2]) + "," + std::to_string(r[3]) + "}}";
    std::string size = "{" + std::to_string(r[2]) + "," + std::to_string(r[3]) + "}";
    s += "<key>" + name + "</key>\n<dict>\n<key>frame</key><string>" + rect +
         "</string>\n<key>offset</key><string>{0,0}</string>\n<key>rotated</key><false/>\n"
         "<key>sourceSize</key><string>" +
         size + "</string>\n</dict>\n";
  }
  s += "</dict>\n<key>metadata</key>\n<dict>\n<key>format</key><integer>2</integer>\n"
       "<key>textureFileName</key><string>" +
       texture + "</string>\n</dict>\n</dict>\n</plist>\n";
  return s;
}

void GraphTest::SetUp() {
  liveBefore_ = engine::Ref::liveCount();
  EngineTest::SetUp();
  searchPaths_ = engine::FileUtils::instance().searchPaths();
  engine::FileUtils::instance().setSearchPaths({dir_.path()});
  // A fixed seed makes particle runs repeatable.
  engine::ParticleSystem::setDefaultRandomSeed(1);
  scene_ = engine::Scene::create();
  engine::Director::instance().runWithScene(scene_);
  frame();
}

void GraphTest::TearDown() {
  EngineTest::TearDown();
  // Cached frames and textures hold objects that would be counted as leaks, so they go before the
  // count is compared.
  engine::SpriteFrameCache::instance().removeSpriteFrames();
  engine::TextureCache::instance().removeAllTextures();
  engine::AutoreleasePool::current().clear();
  engine::FileUtils::instance().setSearchPaths(searchPaths_);
  EXPECT_EQ(engine::Ref::liveCount(), liveBefore_) << "Ref objects outlived the test";
}

}  // namespace graphs_test
