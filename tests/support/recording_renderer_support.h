// A renderer that keeps, in order, what the node tree asks it to draw: the
// triangle lists, the text runs, and every call as an event (clips and
// offscreen pictures included). Tests read it instead of pixels.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/renderer.h"

namespace testsupport {

struct DrawCall {
  engine::Texture2D* texture;  // borrowed; null draws solid colour
  std::vector<engine::Vertex> vertices;
  engine::BlendMode blend;
};

class RecordingRenderer : public engine::Renderer {
 public:
  struct Event {
    enum Kind {
      Triangles,
      Text,
      PushClip,
      PopClip,
      BeginOffscreen,
      EndOffscreen,
      DrawOffscreen
    } kind;
    engine::Rect clip;  // PushClip only
  };

  engine::Size designSize() const override { return engine::Size(640, 960); }
  void drawTriangles(engine::Texture2D* t, const engine::Vertex* v, size_t n,
                     engine::BlendMode b) override {
    calls.push_back(DrawCall{t, std::vector<engine::Vertex>(v, v + n), b});
    events.push_back({Event::Triangles, {}});
  }
  void drawText(const engine::TextRun& run) override {
    texts.push_back(run);
    events.push_back({Event::Text, {}});
  }
  void pushClip(const engine::Rect& r) override { events.push_back({Event::PushClip, r}); }
  void popClip() override { events.push_back({Event::PopClip, {}}); }
  int beginOffscreen() override {
    events.push_back({Event::BeginOffscreen, {}});
    return offscreens++;
  }
  void endOffscreen() override { events.push_back({Event::EndOffscreen, {}}); }
  void drawOffscreen(int, const engine::Vertex*, size_t) override {
    events.push_back({Event::DrawOffscreen, {}});
    ++offscreenDraws;
  }

  void clear() {
    calls.clear();
    texts.clear();
    events.clear();
    offscreens = offscreenDraws = 0;
  }

  std::vector<DrawCall> calls;
  std::vector<engine::TextRun> texts;
  std::vector<Event> events;
  int offscreens = 0, offscreenDraws = 0;
};

}  // namespace testsupport
