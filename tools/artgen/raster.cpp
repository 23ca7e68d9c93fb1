/*
 * Measures distances to outlines and fills pictures from shaders. A shader usually asks how far a
 * sample point lies from an outline; render() calls it on a grid of points inside each pixel and
 * averages the premultiplied results, and rgba8() turns the picture into straight-alpha bytes.
 * Nothing is kept between calls.
 */
#include "raster.h"

#include <cstdlib>

namespace artgen {

Rgb parseHex(const std::string& s) {
  if (s.size() != 7 || s[0] != '#') return {};
  char* end = nullptr;
  long v = std::strtol(s.c_str() + 1, &end, 16);
  if (*end != '\0') return {};
  return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}

float sdPolygon(V2 p, const std::vector<V2>& v) {
  float d = dot(p - v[0], p - v[0]);
  float s = 1;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    V2 e = v[j] - v[i], w = p - v[i];
    // Nearest point on the edge to p. Neighbouring vertices must differ, since the edge's squared
    // length is the divisor.
    V2 b = w - e * clamp01(dot(w, e) / dot(e, e));
    d = std::min(d, dot(b, b));
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    // Flips the sign at each edge that crosses p's height on one side of p, so an odd count ends
    // up inside.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

float sdPolyline(V2 p, const std::vector<V2>& v) {
  float d = 1e9f;
  for (size_t i = 1; i < v.size(); ++i) d = std::min(d, sdSegment(p, v[i - 1], v[i]));
  return d;
}

std::vector<V2> regularPolygon(int sides, float radius, float startDeg, V2 stretch) {
  std::vector<V2> v;
  for (int i = 0; i < sides; ++i) {
    float a = (startDeg + 360.0f * i / sides) * kPi / 180;
    v.push_back({std::cos(a) * radius * stretch.x, std::sin(a) * radius * stretch.y});
  }
  return v;
}

std::vector<V2> starPolygon(int points, float outer, float inner, float startDeg) {
  std::vector<V2> v;
  for (int i = 0; i < points * 2; ++i) {
    float a = (startDeg + 180.0f * i / points) * kPi / 180;
    float r = i % 2 ? inner : outer;
    v.push_back({std::cos(a) * r, std::sin(a) * r});
  }
  return v;
}

std::vector<uint8_t> Picture::rgba8() const {
  std::vector<uint8_t> out(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Px& p = pixels[i];
    float a = clamp01(p.a);
    auto ch = [&](float c) {
      // Divides alpha back out: 0.25 at alpha 0.5 becomes 0.5, stored as 128. Zero alpha gives
      // black instead of a division by zero.
      float v = a > 0 ? clamp01(c / a) : 0;
      return static_cast<uint8_t>(std::lround(v * 255));
    };
    out[i * 4 + 0] = ch(p.r);
    out[i * 4 + 1] = ch(p.g);
    out[i * 4 + 2] = ch(p.b);
    out[i * 4 + 3] = static_cast<uint8_t>(std::lround(a * 255));
  }
  return out;
}

Picture render(int w, int h, int ss, const Shader& shader) {
  Picture pic(w, h);
  float unit = std::min(w, h) / 2.0f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Px sum;
      for (int sy = 0; sy < ss; ++sy)
        for (int sx = 0; sx < ss; ++sx) {
          float fx = x + (sx + 0.5f) / ss, fy = y + (sy + 0.5f) / ss;
          // At 200 x 100 the unit is 50, so x spans -2 to 2 and y spans 1 to -1.
          V2 p{(fx - w / 2.0f) / unit, (h / 2.0f - fy) / unit};
          Px s = shader(p, unit);
          // Shaders may add light beyond 1; clamp per sample so a hot spot
          // does not bleed into its neighbours through the average.
          s.a = clamp01(s.a);
          s.r = std::min(s.r, s.a);
          s.g = std::min(s.g, s.a);
          s.b = std::min(s.b, s.a);
          sum.r += s.r, sum.g += s.g, sum.b += s.b, sum.a += s.a;
        }
      float k = 1.0f / (ss * ss);
      pic.at(x, y) = {sum.r * k, sum.g * k, sum.b * k, sum.a * k};
    }
  return pic;
}

}  // namespace artgen
