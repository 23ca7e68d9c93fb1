// Small software rasteriser for the art generator: 2D/3D vectors, signed
// distance functions for the shapes our pictures are made of, premultiplied
// colours and a picture that is filled by evaluating a "shader" at several
// sample points per pixel (supersampling gives every edge its anti-aliasing).
//
// Lifetimes: plain values; a Picture owns its pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace artgen {

constexpr float kPi = 3.14159265358979f;

struct V2 {
  float x = 0, y = 0;
  V2() = default;
  V2(float x_, float y_) : x(x_), y(y_) {}
  V2 operator+(V2 o) const { return {x + o.x, y + o.y}; }
  V2 operator-(V2 o) const { return {x - o.x, y - o.y}; }
  V2 operator*(float s) const { return {x * s, y * s}; }
};
inline float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
inline float len(V2 a) { return std::sqrt(dot(a, a)); }
inline V2 norm(V2 a) {
  float l = len(a);
  return l > 0 ? a * (1 / l) : V2();
}
inline V2 rot(V2 a, float deg) {
  float r = deg * kPi / 180, c = std::cos(r), s = std::sin(r);
  return {a.x * c - a.y * s, a.x * s + a.y * c};
}

struct V3 {
  float x = 0, y = 0, z = 0;
};
inline V3 norm3(V3 a) {
  float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : V3{0, 0, 1};
}
inline float dot3(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
inline float mix(float a, float b, float t) { return a + (b - a) * t; }
inline float smoothstep(float e0, float e1, float x) {
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Straight (not premultiplied) colour, channels 0..1.
struct Rgb {
  float r = 0, g = 0, b = 0;
};
inline Rgb mix(Rgb a, Rgb b, float t) {
  return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}
inline Rgb scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
// "#rrggbb"; black when malformed.
Rgb parseHex(const std::string& s);

// Premultiplied colour with alpha, the value a shader gives for one sample.
struct Px {
  float r = 0, g = 0, b = 0, a = 0;
  static Px of(Rgb c, float a = 1) { return {c.r * a, c.g * a, c.b * a, a}; }
};
// `top` drawn over `below`.
inline Px over(Px top, Px below) {
  float k = 1 - top.a;
  return {top.r + below.r * k, top.g + below.g * k, top.b + below.b * k, top.a + below.a * k};
}

// ---- signed distances (negative inside) ----
inline float sdCircle(V2 p, V2 c, float r) { return len(p - c) - r; }
inline float sdBox(V2 p, V2 c, V2 half, float round) {
  V2 d{std::fabs(p.x - c.x) - half.x + round, std::fabs(p.y - c.y) - half.y + round};
  V2 o{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
  return len(o) + std::min(std::max(d.x, d.y), 0.0f) - round;
}
inline float sdSegment(V2 p, V2 a, V2 b) {
  V2 pa = p - a, ba = b - a;
  float h = clamp01(dot(pa, ba) / std::max(1e-9f, dot(ba, ba)));
  return len(pa - ba * h);
}
// Any simple polygon, vertices in order.
float sdPolygon(V2 p, const std::vector<V2>& v);
// Distance to an open polyline.
float sdPolyline(V2 p, const std::vector<V2>& v);
inline float smin(float a, float b, float k) {
  float h = clamp01(0.5f + 0.5f * (b - a) / k);
  return mix(b, a, h) - k * h * (1 - h);
}
// Regular polygon, first vertex at `startDeg` (counter-clockwise from +x).
std::vector<V2> regularPolygon(int sides, float radius, float startDeg, V2 stretch = {1, 1});
// Five-pointed star with the given outer and inner radius, a point upwards.
std::vector<V2> starPolygon(int points, float outer, float inner, float startDeg = 90);

// ---- pictures ----

// Shader input: p in picture units (origin at the centre, y up, one unit =
// half the smaller side), `px` = pixels per unit (for widths given in pixels).
using Shader = std::function<Px(V2 p, float px)>;

struct Picture {
  int w = 0, h = 0;
  std::vector<Px> pixels;  // row 0 at the top
  Picture() = default;
  Picture(int w_, int h_) : w(w_), h(h_), pixels(static_cast<size_t>(w_) * h_) {}
  Px& at(int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; }
  const Px& at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
  // Straight-alpha RGBA8.
  std::vector<uint8_t> rgba8() const;
};

// Fills a w x h picture with `ss` x `ss` samples per pixel.
Picture render(int w, int h, int ss, const Shader& shader);

}  // namespace artgen
