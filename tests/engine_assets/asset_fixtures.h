// Helpers for the asset tests: a scratch folder, PNG files written on the fly,
// log capture, and a fixture that leaves the global caches as it found them.
#pragma once

#include <gtest/gtest.h>

#include "temp_dir.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/log.h"

namespace assets_test {


class TempDir : public testsupport::TempDir {
 public:
  TempDir() : testsupport::TempDir("engine_assets") {}
};

// PNG bytes of a width x height picture with `channels` (1-4) per pixel.
std::vector<uint8_t> encodePng(int width, int height, int channels,
                               const std::vector<uint8_t>& pixels);
// An RGBA picture where pixel (x, y) is (x * 16, y * 16, 100, 200).
std::vector<uint8_t> gradientRgba(int width, int height);

// Collects log lines while alive.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string> linesAtLeast(engine::LogLevel level) const;
  // Lines containing every one of the given pieces.
  size_t count(std::initializer_list<const char*> pieces) const;

 private:
  engine::LogSink old_;
  std::vector<std::string> lines_;
  std::vector<engine::LogLevel> levels_;
};

// Clears the texture and frame caches and the autorelease pool after each
// test, restores the search paths, and checks that no Ref object leaked.
class AssetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TempDir dir_;

 private:
  std::vector<std::string> searchPaths_;
  long liveBefore_ = 0;
};

}  // namespace assets_test
