/*
 * Runs a scene through the director onto an offscreen canvas and measures the pixels that come
 * out. SetUp builds the canvas, show() switches scenes with one zero-length frame and then draws,
 * and the pixel helpers read what that draw left behind. TearDown saves the picture while the
 * canvas still exists and drops it before the base fixture tears down.
 */
#include "picture_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace pictures {

using namespace engine;

bool near(const Color4B& a, const Color4B& b, int tol) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

void PictureTest::SetUp() {
  EngineTest::SetUp();
  canvas = std::make_unique<OffscreenCanvas>(canvasW, canvasH);
  ASSERT_TRUE(canvas->ok());
}

void PictureTest::TearDown() {
  if (canvas && canvas->ok()) save();
  canvas.reset();
  EngineTest::TearDown();
}

void PictureTest::save(const std::string& suffix) {
  mkdir(BORRELS_PICTURE_DIR, 0755);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix;
  // Parameterised gtest names contain slashes, which would otherwise be read as directories in the
  // path.
  std::replace(name.begin(), name.end(), '/', '_');
  canvas->savePng(std::string(BORRELS_PICTURE_DIR) + "/" + name + ".png");
}

void PictureTest::show(Scene* scene) {
  Director::instance().runWithScene(scene);
  frame(0);
  draw();
}

int PictureTest::count(const Rect& r, const Color4B& c, int tol) const {
  int n = 0;
  // Samples sit at pixel centres: a range of 0..640 is read at 0.5 to 639.5, so 640 times.
  for (float y = r.minY() + 0.5f; y < r.maxY(); y += 1)
    for (float x = r.minX() + 0.5f; x < r.maxX(); x += 1)
      if (near(at(x, y), c, tol)) ++n;
  return n;
}

Rect PictureTest::inkBox(const Rect& r, const Color4B& bg, int tol) const {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (float y = r.minY() + 0.5f; y < r.maxY(); y += 1)
    for (float x = r.minX() + 0.5f; x < r.maxX(); x += 1)
      if (!near(at(x, y), bg, tol)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < x0) return Rect();
  // The corners are pixel centres, hence the + 1: centres 10.5 to 19.5 give a width of 10.
  return Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

Scene* solidScene(const Color4B& c) {
  Scene* s = Scene::create();
  s->addChild(LayerColor::create(c));
  return s;
}

Texture2D* twoColourTexture(int w, int h, Color4B left, Color4B right) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Color4B& c = x < w / 2 ? left : right;
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  return Texture2D::createWithRGBA(px.data(), w, h, "two-colour");
}

}  // namespace pictures
