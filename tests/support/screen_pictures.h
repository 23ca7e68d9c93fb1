// Screen tests that also look: the running scene drawn into an offscreen
// software canvas (no display needed), saved under the test's picture folder
// (BORRELS_PICTURE_DIR) so a person can open it, with pixel probes in design
// coordinates for checks of what must show where. Link engine_sdl.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/sdl/offscreen.h"
#include "screen_fixture.h"

namespace testsupport {

class ScreenPictureTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    canvas_ = std::make_unique<engine::OffscreenCanvas>(640, 960);
    ASSERT_TRUE(canvas_->ok());
  }
  void TearDown() override {
    canvas_.reset();
    ScreenTest::TearDown();
  }
  // Draws the running scene and writes pictures/<suite>.<test>_<name>.png.
  void snap(const std::string& name) {
    canvas_->drawScene();
    mkdir(BORRELS_PICTURE_DIR, 0755);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file = std::string(info->test_suite_name()) + "." + info->name() + "_" + name;
    std::replace(file.begin(), file.end(), '/', '_');
    canvas_->savePng(std::string(BORRELS_PICTURE_DIR) + "/" + file + ".png");
  }
  engine::Color4B pixel(float x, float y) const {
    return canvas_->pixelAtDesign(engine::Vec2(x, y));
  }
  // Pixels in a design rectangle within `tol` of a colour.
  int countNear(const engine::Rect& r, const engine::Color4B& c, int tol = 32) const {
    int n = 0;
    for (float y = r.minY() + 0.5f; y < r.maxY(); y += 1)
      for (float x = r.minX() + 0.5f; x < r.maxX(); x += 1) {
        engine::Color4B p = pixel(x, y);
        if (std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol)
          ++n;
      }
    return n;
  }
  // Distinct-looking pixels in a rectangle: how much is drawn there (a flat
  // area gives 1); used to tell a drawn picture or text from a blank spot.
  int variety(const engine::Rect& r, int step = 4) const {
    std::vector<uint32_t> seen;
    for (float y = r.minY() + 0.5f; y < r.maxY(); y += step)
      for (float x = r.minX() + 0.5f; x < r.maxX(); x += step) {
        engine::Color4B p = pixel(x, y);
        uint32_t key = (p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4);
        if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
      }
    return static_cast<int>(seen.size());
  }
  engine::OffscreenCanvas& canvas() { return *canvas_; }

 private:
  std::unique_ptr<engine::OffscreenCanvas> canvas_;
};

}  // namespace testsupport
