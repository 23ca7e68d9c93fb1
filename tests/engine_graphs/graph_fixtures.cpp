#include "graph_fixtures.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/particle_system.h"
#include "engine/ref.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace fs = std::filesystem;

namespace graphs_test {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = (fs::temp_directory_path() /
           ("engine_graphs_" + std::to_string(::getpid()) + "_" + std::to_string(counter++)))
              .string();
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
  return write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::string full = file(name);
  fs::create_directories(fs::path(full).parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::vector<uint8_t> solidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> px;
  for (int i = 0; i < width * height; ++i) px.insert(px.end(), {r, g, b, a});
  std::vector<uint8_t> out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        auto* p = static_cast<uint8_t*>(data);
        v->insert(v->end(), p, p + size);
      },
      &out, width, height, 4, px.data(), width * 4);
  return out;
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
  engine::ParticleSystem::setDefaultRandomSeed(1);
  scene_ = engine::Scene::create();
  engine::Director::instance().runWithScene(scene_);
  frame();
}

void GraphTest::TearDown() {
  EngineTest::TearDown();
  engine::SpriteFrameCache::instance().removeSpriteFrames();
  engine::TextureCache::instance().removeAllTextures();
  engine::AutoreleasePool::current().clear();
  engine::FileUtils::instance().setSearchPaths(searchPaths_);
  EXPECT_EQ(engine::Ref::liveCount(), liveBefore_) << "Ref objects outlived the test";
}

}  // namespace graphs_test
