// Small helpers for the node tests: the shared recording renderer, generated
// textures and triangle-list geometry.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/renderer.h"
#include "engine/texture.h"
#include "recording_renderer_support.h"

namespace nodetest {

using testsupport::DrawCall;
using testsupport::RecordingRenderer;

// Autoreleased texture; pixel (x, y) gets colour fn(x, y).
template <class Fn>
engine::Texture2D* makeTexture(int w, int h, Fn fn) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      engine::Color4B c = fn(x, y);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  return engine::Texture2D::createWithRGBA(px.data(), w, h, "generated");
}

inline engine::Texture2D* makeTexture(int w, int h) {
  return makeTexture(w, h, [](int, int) { return engine::Color4B(255, 255, 255, 255); });
}

inline float triangleArea(const engine::Vec2& a, const engine::Vec2& b, const engine::Vec2& c) {
  return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

inline float totalArea(const std::vector<engine::Vertex>& v) {
  float area = 0;
  for (size_t i = 0; i + 2 < v.size(); i += 3)
    area += triangleArea(v[i].pos, v[i + 1].pos, v[i + 2].pos);
  return area;
}

}  // namespace nodetest
