/*
 * Supplies picture bytes for the asset tests and brackets each test with a snapshot and a check of
 * shared engine state. SetUp records the search paths and the number of live Ref objects; TearDown
 * empties the caches and the pool before it compares that number, so what they still held is not
 * taken for a leak.
 */
#include "asset_fixtures.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "engine/file_utils.h"
#include "engine/png_writer.h"
#include "engine/ref.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

namespace fs = std::filesystem;

namespace assets_test {

std::vector<uint8_t> encodePng(int width, int height, int channels,
                               const std::vector<uint8_t>& pixels) {
  return engine::encodePng(pixels.data(), width, height, channels);
}

std::vector<uint8_t> gradientRgba(int width, int height) {
  std::vector<uint8_t> px;
  // The products wrap at 256, so the pattern repeats every 16 pixels: x = 17 gives 272, which is
  // stored as 16.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      px.insert(px.end(), {static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16), 100, 200});
  return px;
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
