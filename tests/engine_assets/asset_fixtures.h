// Helpers for the asset tests: a scratch folder, PNG files written on the fly,
// and a fixture that leaves the global caches as it found them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/log.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace assets_test {

// PNG bytes of a width x height picture with `channels` (1-4) per pixel.
std::vector<uint8_t> encodePng(int width, int height, int channels,
                               const std::vector<uint8_t>& pixels);
// An RGBA picture where pixel (x, y) is (x * 16, y * 16, 100, 200).
std::vector<uint8_t> gradientRgba(int width, int height);

using testsupport::LogCapture;

// Clears the texture and frame caches and the autorelease pool after each
// test, restores the search paths, and checks that no Ref object leaked.
class AssetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  testsupport::TempDir dir_{"engine_assets"};

 private:
  std::vector<std::string> searchPaths_;
  long liveBefore_ = 0;
};

}  // namespace assets_test
