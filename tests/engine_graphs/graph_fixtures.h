// Helpers for the node-graph, timeline and particle tests: a scratch folder on
// the search path, PNG and property-list writers, a renderer that records what
// it is asked to draw, and a fixture with a running scene that checks that no
// Ref object outlives the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/layer.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine_test_env.h"
#include "recording_renderer_support.h"
#include "temp_dir.h"

namespace graphs_test {

// PNG bytes of a solid RGBA picture.
std::vector<uint8_t> solidPng(int width, int height, uint8_t r = 255, uint8_t g = 255,
                              uint8_t b = 255, uint8_t a = 255);
// An XML property list of one dictionary; values are written as <real> when
// they parse as numbers, <true/>/<false/> for "true"/"false", else <string>.
std::string plistDict(const std::map<std::string, std::string>& values);
// A sprite sheet with the given frames (name -> x, y, w, h) over `texture`.
std::string spriteSheet(const std::string& texture,
                        const std::map<std::string, std::vector<int>>& frames);

using testsupport::DrawCall;
using testsupport::RecordingRenderer;

// A running scene, the temp folder as the only search path, clean caches and
// a leak check afterwards.
class GraphTest : public testsupport::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs `n` frames of `dt` seconds.
  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  engine::Scene* scene() const { return scene_; }
  testsupport::TempDir dir_{"engine_graphs"};

 private:
  engine::Scene* scene_ = nullptr;
  std::vector<std::string> searchPaths_;
  long liveBefore_ = 0;
};

}  // namespace graphs_test
