#include "asset_fixtures.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "engine/file_utils.h"
#include "engine/ref.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

#include "engine/png_writer.h"

namespace fs = std::filesystem;

namespace assets_test {

std::vector<uint8_t> encodePng(int width, int height, int channels,
                               const std::vector<uint8_t>& pixels) {
  return engine::encodePng(pixels.data(), width, height, channels);
}

std::vector<uint8_t> gradientRgba(int width, int height) {
  std::vector<uint8_t> px;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      px.insert(px.end(), {static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16), 100, 200});
  return px;
}

LogCapture::LogCapture() {
  old_ = engine::setLogSink([this](engine::LogLevel level, const std::string& line) {
    lines_.push_back(line);
    levels_.push_back(level);
  });
}

LogCapture::~LogCapture() { engine::setLogSink(old_); }

std::vector<std::string> LogCapture::linesAtLeast(engine::LogLevel level) const {
  std::vector<std::string> out;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (levels_[i] >= level) out.push_back(lines_[i]);
  return out;
}

size_t LogCapture::count(std::initializer_list<const char*> pieces) const {
  size_t n = 0;
  for (const std::string& line : lines_) {
    bool all = true;
    for (const char* p : pieces) all = all && line.find(p) != std::string::npos;
    if (all) ++n;
  }
  return n;
}

void AssetTest::SetUp() {
  searchPaths_ = engine::FileUtils::instance().searchPaths();
  liveBefore_ = engine::Ref::liveCount();
}

void AssetTest::TearDown() {
  engine::SpriteFrameCache::instance().removeSpriteFrames();
  engine::TextureCache::instance().removeAllTextures();
  engine::AutoreleasePool::current().clear();
  engine::Texture2D::setBackendReleaser({});
  engine::FileUtils::instance().setSearchPaths(searchPaths_);
  EXPECT_EQ(engine::Ref::liveCount(), liveBefore_) << "Ref objects leaked";
}

}  // namespace assets_test
