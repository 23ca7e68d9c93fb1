// Fixture for offscreen picture tests: a 640x960 software canvas (or another
// size), the director reset around each test, helpers to make textures and
// count pixels, and the test's picture saved under pictures/<test>.png.
#pragma once

#include <memory>
#include <string>

#include "engine/layer.h"
#include "engine/sdl/offscreen.h"
#include "engine/texture.h"
#include "engine_test_env.h"

namespace pictures {

class PictureTest : public testsupport::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes `scene` the running scene (one frame to switch) and draws it.
  void show(engine::Scene* scene);
  // Draws the running scene again.
  void draw() { canvas->drawScene(); }
  void save(const std::string& suffix = "");

  engine::Color4B at(float x, float y) const { return canvas->pixelAtDesign(engine::Vec2(x, y)); }
  // Pixels inside the design rectangle within `tol` of the colour.
  int count(const engine::Rect& r, const engine::Color4B& c, int tol = 24) const;
  // Bounding box (design units) of pixels in `r` that differ from `bg`.
  engine::Rect inkBox(const engine::Rect& r, const engine::Color4B& bg, int tol = 40) const;

  std::unique_ptr<engine::OffscreenCanvas> canvas;
  int canvasW = 640, canvasH = 960;
};

// A solid background scene of the given colour.
engine::Scene* solidScene(const engine::Color4B& c);
// A w x h texture whose left half is `left` and right half `right`.
engine::Texture2D* twoColourTexture(int w, int h, engine::Color4B left, engine::Color4B right);
bool near(const engine::Color4B& a, const engine::Color4B& b, int tol = 24);

}  // namespace pictures
