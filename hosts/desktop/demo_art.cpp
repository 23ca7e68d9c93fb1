/*
 * Paints pictures from formulas and synthesises two sounds. Each texture function gives paint() a
 * per-pixel formula, and cached() files the resulting bytes in the texture cache under a fixed
 * key, so later calls get the same texture back. Sounds take a separate path: the float samples
 * are computed in full, then writeWav() turns them into 16-bit files.
 */
#include "demo_art.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/texture_cache.h"

namespace demo {

using engine::Color3B;
using engine::Texture2D;

namespace {

constexpr float kPi = 3.14159265f;

float clamp01(float v) { return std::max(0.0f, std::min(1.0f, v)); }

// Fills w x h RGBA from a function giving colour and coverage per pixel centre.
std::vector<uint8_t> paint(int w, int h,
                           const std::function<void(float, float, float*, float&)>& fn) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float rgb[3] = {1, 1, 1}, a = 0;
      fn(x + 0.5f, y + 0.5f, rgb, a);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      // Formulas may overshoot 0..1, as the jewel's highlight does, and the clamp keeps such
      // values inside a byte. 0.5 becomes 128.
      for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::lround(clamp01(rgb[i]) * 255));
      p[3] = static_cast<uint8_t>(std::lround(clamp01(a) * 255));
    }
  }
  return px;
}

// The key alone decides a hit and px is ignored then, so a changed picture or size needs a new
// key.
Texture2D* cached(const std::string& key, int w, int h, const std::vector<uint8_t>& px) {
  auto& cache = engine::TextureCache::instance();
  if (Texture2D* t = cache.textureForKey(key)) return t;
  return cache.addRGBA(key, px.data(), w, h);
}

const Color3B kJewels[6] = {{235, 60, 70},  {70, 200, 90},  {250, 205, 60},
                            {70, 140, 245}, {170, 90, 230}, {250, 140, 50}};

}  // namespace

std::vector<uint8_t> jewelPixels(int size, Color3B c) {
  const float r = size * 0.46f, cx = size / 2.0f, cy = size / 2.0f;
  return paint(size, size, [&](float x, float y, float* rgb, float& a) {
    // An octagon-ish gem: distance in a mix of round and diamond norms.
    float dx = (x - cx) / r, dy = (y - cy) / r;
    // d is 1 at the outline. For size 96, r is 44.16: along an axis the edge lies 48 pixels out,
    // on the picture's border, and on a diagonal about 42.
    float d = 0.6f * std::sqrt(dx * dx + dy * dy) + 0.4f * (std::fabs(dx) + std::fabs(dy)) * 0.8f;
    a = clamp01((1 - d) * r * 0.8f);
    // Light from the top-left, a bright facet and a darker rim.
    float light = 0.75f + 0.35f * (-dx - dy) * 0.5f - 0.35f * d * d;
    float facet = std::fabs(dx) + std::fabs(dy) < 0.45f ? 0.12f : 0;
    float specular =
        std::exp(-((dx + 0.32f) * (dx + 0.32f) + (dy + 0.38f) * (dy + 0.38f)) * 30) * 0.9f;
    for (int i = 0; i < 3; ++i) {
      float base = (i == 0 ? c.r : i == 1 ? c.g : c.b) / 255.0f;
      rgb[i] = base * (light + facet) + specular;
    }
  });
}

Texture2D* jewelTexture(int index) {
  // % keeps the sign of its left side, so negatives need the second step: -1 gives 5.
  index = ((index % 6) + 6) % 6;
  return cached("demo/jewel" + std::to_string(index), 96, 96, jewelPixels(96, kJewels[index]));
}

Texture2D* starTexture() {
  const int s = 128;
  return cached("demo/star", s, s, paint(s, s, [&](float x, float y, float* rgb, float& a) {
                  float dx = x - s / 2.0f, dy = s / 2.0f - y;
                  // atan2 can return -pi; the 10 * pi added below is five whole turns and keeps
                  // fmod's operand positive. k runs from 0 in a notch to 1 at a tip, so the edge
                  // lies 24 to 60 pixels out, inside the 64 available.
                  float ang = std::atan2(dy, dx), rad = std::sqrt(dx * dx + dy * dy);
                  // Five points: the edge radius swings between inner and outer.
                  float k = std::fabs(std::fmod(ang + kPi / 2 + 10 * kPi, 2 * kPi / 5) - kPi / 5) /
                            (kPi / 5);
                  float edge = 24 + 36 * k;
                  a = clamp01(edge - rad + 0.5f);
                  float glow = 1 - rad / 64;
                  rgb[0] = 1;
                  rgb[1] = 0.78f + 0.2f * glow;
                  rgb[2] = 0.25f + 0.6f * glow * glow;
                }));
}

Texture2D* arrowTexture() {
  const int w = 128, h = 64;
  return cached("demo/arrow", w, h, paint(w, h, [&](float x, float y, float* rgb, float& a) {
                  float cy = h / 2.0f;
                  bool shaft = x > 8 && x < 80 && std::fabs(y - cy) < 12;
                  // The half height shrinks towards the tip: about 30 at x = 76, 0 at 124. Head
                  // and shaft overlap by four columns, so no gap opens.
                  bool head = x >= 76 && x < 124 && std::fabs(y - cy) < (124 - x) * 0.62f;
                  a = (shaft || head) ? 1 : 0;
                  bool leftHalf = x < w / 2;
                  rgb[0] = leftHalf ? 0.25f : 1.0f;
                  rgb[1] = leftHalf ? 0.55f : 0.6f;
                  rgb[2] = leftHalf ? 1.0f : 0.15f;
                }));
}

Texture2D* barTexture() {
  const int w = 400, h = 36;
  return cached("demo/bar", w, h, paint(w, h, [&](float x, float y, float* rgb, float& a) {
                  // Measures from the nearest point of the centre line between x = 18 and 382,
                  // which gives half circles at the ends and straight edges between.
                  float r = h / 2.0f, cx = std::clamp(x, r, w - r);
                  float d = std::sqrt((x - cx) * (x - cx) + (y - r) * (y - r));
                  a = clamp01(r - d);
                  float t = x / w, shine = 1 - std::fabs(y - h * 0.35f) / h;
                  rgb[0] = 0.25f + 0.7f * t + 0.2f * shine;
                  rgb[1] = 0.85f + 0.1f * shine;
                  rgb[2] = 0.3f * (1 - t) + 0.2f * shine;
                }));
}

Texture2D* ringTexture() {
  const int s = 120;
  return cached("demo/ring", s, s, paint(s, s, [&](float x, float y, float* rgb, float& a) {
                  float d =
                      std::sqrt((x - s / 2.0f) * (x - s / 2.0f) + (y - s / 2.0f) * (y - s / 2.0f));
                  a = clamp01(std::min(d - 38, 58 - d) + 0.5f);
                  rgb[0] = 0.45f;
                  rgb[1] = 0.8f;
                  rgb[2] = 1.0f;
                }));
}

// ---- sounds ----

namespace {

void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(v & 0xff);
  b.push_back(v >> 8);
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}

bool writeWav(const std::string& path, const std::vector<float>& samples, int rate) {
  std::vector<uint8_t> b;
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // RIFF counts the bytes after this field: 36 of header plus the samples. 2756 samples take 5512
  // bytes, so 5548 goes here.
  put32(b, 36 + data);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, 1);  // PCM
  put16(b, 1);  // mono
  put32(b, rate);
  put32(b, rate * 2);
  put16(b, 2);
  put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, data);
  for (float s : samples)
    put16(b, static_cast<uint16_t>(
                 static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32000))));
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // fclose comes first so the file is closed even after a short write; its result also catches
  // data that fails to flush.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool writeDemoSounds(const std::string& folder) {
  // The result is not needed: the folder may exist already, and a failed creation shows up when
  // fopen fails.
  mkdir(folder.c_str(), 0755);
  const int rate = 22050;
  // Pop: a quick downward chirp.
  std::vector<float> pop(rate / 8);
  float phase = 0;
  for (size_t i = 0; i < pop.size(); ++i) {
    float t = static_cast<float>(i) / rate;
    // Adding up the phase keeps the wave continuous while the pitch falls, from 1200 Hz to about
    // 575 Hz at the end.
    phase += 2 * kPi * (1200 - 5000 * t) / rate;
    pop[i] = std::sin(phase) * std::exp(-t * 30) * 0.8f;
  }
  // Jingle: four bars of a small arpeggio with a soft bass, looping cleanly.
  const float notes[16] = {523.3f, 659.3f, 784.0f, 659.3f,  587.3f, 740.0f, 880.0f, 740.0f,
                           523.3f, 659.3f, 784.0f, 1046.5f, 784.0f, 659.3f, 587.3f, 493.9f};
  const float bass[4] = {130.8f, 146.8f, 130.8f, 123.5f};
  const float step = 0.25f;
  std::vector<float> jingle(static_cast<size_t>(rate * step * 16));
  for (size_t i = 0; i < jingle.size(); ++i) {
    float t = static_cast<float>(i) / rate;
    // At t = 1.3, n is 5 and local is 0.05: the 740 Hz note was just struck, over bass[1].
    int n = static_cast<int>(t / step) % 16;
    float local = t - n * step;
    float env = std::exp(-local * 9);
    // The three parts can reach 0.35 + 0.12 + 0.18 = 0.65 at most, so writeWav() does not clip
    // them.
    float v = 0.35f * env * std::sin(2 * kPi * notes[n] * t);
    v += 0.12f * env * std::sin(4 * kPi * notes[n] * t);
    v += 0.18f * std::sin(2 * kPi * bass[n / 4] * t);
    jingle[i] = v;
  }
  return writeWav(folder + "/pop.wav", pop, rate) && writeWav(folder + "/jingle.wav", jingle, rate);
}

}  // namespace demo
