/*
 * Shows a toast and a modal dialog on top of the scene and turns pointer and back-key input into
 * the dialog's answer. showDialog stores the texts and the callback and has layoutDialog fix the
 * panel and button rectangles; draw paints those rectangles and pointer tests against the same
 * ones, so what is seen and what is pressed agree. update only ages the toast. In these
 * coordinates y grows upward, so the buttons sit at the panel's lowest y and the title near its
 * highest.
 */
#include "host_overlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/director.h"

namespace host {

using engine::Color4B;
using engine::Rect;
using engine::Size;
using engine::TextAlignH;
using engine::TextAlignV;
using engine::TextRun;
using engine::Vec2;
using engine::Vertex;

namespace {

constexpr float kPanelWidth = 540, kPad = 32, kButtonH = 76, kTitleSize = 34, kMessageSize = 27;
constexpr float kButtonTextSize = 28, kToastTextSize = 26;

uint8_t scaled(uint8_t a, float f) {
  return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * a));
}

TextRun makeRun(const std::string& text, const std::string& font, float size, const Rect& box,
                Color4B color, TextAlignH h, bool wrap) {
  TextRun run;
  run.text = text;
  run.fontFile = font;
  run.fontSize = size;
  run.box = box.size;
  run.wrap = wrap;
  run.alignH = h;
  run.alignV = TextAlignV::Center;
  run.color = color;
  run.transform.tx = box.origin.x;
  run.transform.ty = box.origin.y;
  return run;
}

}  // namespace

// The radius is cut to half the shorter side so that neighbouring corners cannot overlap. The
// strips and corner fans only touch, so a translucent colour is blended once at each point.
void fillRoundedRect(engine::Renderer& r, const Rect& rc, float radius, const Color4B& c) {
  radius = std::max(0.0f, std::min({radius, rc.size.width / 2, rc.size.height / 2}));
  std::vector<Vertex> v;
  auto quad = [&](float x0, float y0, float x1, float y1) {
    // With a zero radius the two side strips have no width and are dropped here, leaving a plain
    // rectangle.
    if (x1 <= x0 || y1 <= y0) return;
    Vertex a{{x0, y0}, {}, c}, b{{x1, y0}, {}, c}, d{{x1, y1}, {}, c}, e{{x0, y1}, {}, c};
    v.insert(v.end(), {a, b, d, a, d, e});
  };
  float x0 = rc.minX(), y0 = rc.minY(), x1 = rc.maxX(), y1 = rc.maxY();
  quad(x0 + radius, y0, x1 - radius, y1);
  quad(x0, y0 + radius, x0 + radius, y1 - radius);
  quad(x1 - radius, y0 + radius, x1, y1 - radius);
  const int steps = 8;
  // The order matters: corner k is swept from k to k + 1 quarter turns, so the first centre has to
  // be the one at the largest x and y, the second at the smallest x and largest y, and so on
  // round.
  const Vec2 centres[4] = {{x1 - radius, y1 - radius},
                           {x0 + radius, y1 - radius},
                           {x0 + radius, y0 + radius},
                           {x1 - radius, y0 + radius}};
  for (int k = 0; k < 4 && radius > 0; ++k) {
    for (int i = 0; i < steps; ++i) {
      float a0 = (k + float(i) / steps) * 1.5707963f, a1 = (k + float(i + 1) / steps) * 1.5707963f;
      Vec2 m = centres[k];
      v.push_back({m, {}, c});
      v.push_back({{m.x + radius * std::cos(a0), m.y + radius * std::sin(a0)}, {}, c});
      v.push_back({{m.x + radius * std::cos(a1), m.y + radius * std::sin(a1)}, {}, c});
    }
  }
  r.drawTriangles(nullptr, v.data(), v.size(), engine::BlendMode::Alpha);
}

Size HostOverlay::measure(const TextRun& run) const {
  if (measure_) {
    Size s = measure_(run);
    // A width of zero or less counts as no measurement and falls through to the estimate.
    if (s.width > 0) return s;
  }
  // Rough: average glyph width about half the size.
  float w = run.fontSize * 0.55f * static_cast<float>(run.text.size());
  // At size 27, 40 bytes give 27 * 0.55 * 40 = 594; with a wrap width of 476 that makes two lines,
  // so 476 wide and 2 * 27 * 1.2 = 64.8 high. Bytes are counted, so multi-byte characters make the
  // estimate wider.
  float lines = 1;
  if (run.wrap && run.box.width > 0 && w > run.box.width) {
    lines = std::ceil(w / run.box.width);
    w = run.box.width;
  }
  return Size(w, lines * run.fontSize * 1.2f);
}

void HostOverlay::showToast(const std::string& text) {
  toast_ = text;
  toastTime_ = 0;
}

void HostOverlay::showDialog(const DialogTexts& texts, std::function<void(bool)> onAnswer) {
  dialog_ = texts;
  if (dialog_.positive.empty()) dialog_.positive = "OK";
  if (dialog_.negative.empty()) dialog_.negative = "Cancel";
  onAnswer_ = std::move(onAnswer);
  dialogOpen_ = true;
  // Forgets a press begun on a replaced dialog, so that its release cannot answer the new one.
  pressed_ = 0;
  layoutDialog(engine::Director::instance().getWinSize());
}

void HostOverlay::layoutDialog(const Size& design) {
  float inner = kPanelWidth - 2 * kPad;
  TextRun t =
      makeRun(dialog_.title, font_, kTitleSize, Rect(0, 0, inner, 0), {}, TextAlignH::Center, true);
  TextRun m = makeRun(dialog_.message, font_, kMessageSize, Rect(0, 0, inner, 0), {},
                      TextAlignH::Center, true);
  // A height of 0 marks an absent text; draw tests these heights to decide what to paint.
  titleH_ = dialog_.title.empty() ? 0 : measure(t).height;
  messageH_ = dialog_.message.empty() ? 0 : measure(m).height;
  // A title 40 high and a message 60 high give 32 + 40 + 18 + 60 + 28 + 76 + 32 = 286. The gap of
  // 18 exists only with a title, and draw has to step down by the same amounts.
  float h = kPad + titleH_ + (titleH_ > 0 ? 18 : 0) + messageH_ + 28 + kButtonH + kPad;
  panel_ = Rect((design.width - kPanelWidth) / 2, (design.height - h) / 2, kPanelWidth, h);
  // The inner width is 540 - 64 = 476, so each button is (476 - 24) / 2 = 226 wide.
  float bw = (inner - 24) / 2;
  negRect_ = Rect(panel_.minX() + kPad, panel_.minY() + kPad, bw, kButtonH);
  posRect_ = Rect(negRect_.maxX() + 24, panel_.minY() + kPad, bw, kButtonH);
}

void HostOverlay::update(float dt) {
  if (isToastVisible()) toastTime_ += dt;
}

void HostOverlay::draw(engine::Renderer& r) {
  const Size design = r.designSize();
  if (dialogOpen_) {
    fillRoundedRect(r, Rect(0, 0, design.width, design.height), 0, Color4B(0, 0, 0, 150));
    fillRoundedRect(
        r, Rect(panel_.minX() + 4, panel_.minY() - 6, panel_.size.width, panel_.size.height), 22,
        Color4B(0, 0, 0, 90));
    fillRoundedRect(r, panel_, 22, Color4B(38, 41, 52, 245));
    float inner = kPanelWidth - 2 * kPad;
    float top = panel_.maxY() - kPad;
    if (titleH_ > 0) {
      r.drawText(makeRun(dialog_.title, font_, kTitleSize,
                         Rect(panel_.minX() + kPad, top - titleH_, inner, titleH_),
                         Color4B(255, 236, 170, 255), TextAlignH::Center, true));
      top -= titleH_ + 18;
    }
    if (messageH_ > 0) {
      r.drawText(makeRun(dialog_.message, font_, kMessageSize,
                         Rect(panel_.minX() + kPad, top - messageH_, inner, messageH_),
                         Color4B(230, 232, 240, 255), TextAlignH::Center, true));
    }
    auto button = [&](const Rect& b, const std::string& text, Color4B fill, bool down) {
      if (down) fill = Color4B(fill.r * 3 / 4, fill.g * 3 / 4, fill.b * 3 / 4, fill.a);
      fillRoundedRect(r, b, 16, fill);
      r.drawText(makeRun(text, font_, kButtonTextSize, b, Color4B(255, 255, 255, 255),
                         TextAlignH::Center, false));
    };
    button(negRect_, dialog_.negative, Color4B(88, 92, 110, 255), pressed_ == 1);
    button(posRect_, dialog_.positive, Color4B(46, 140, 230, 255), pressed_ == 2);
  }
  if (isToastVisible() && !toast_.empty()) {
    // Full strength up to 2 s, then linear to nothing at 2.4 s: at 2.1 s the fade is 0.75, so the
    // text's alpha is 191 and the box's 161.
    float fade =
        toastTime_ <= kToastSeconds ? 1 : 1 - (toastTime_ - kToastSeconds) / kToastFadeSeconds;
    TextRun run = makeRun(toast_, font_, kToastTextSize, Rect(0, 0, design.width - 120, 0),
                          Color4B(255, 255, 255, scaled(255, fade)), TextAlignH::Center, true);
    // The box is built from the measured text, with 28 of padding at each side and 15 above and
    // below, so the run is measured at the full wrap width first and then narrowed to fit.
    Size s = measure(run);
    Rect box((design.width - s.width) / 2 - 28, 110, s.width + 56, s.height + 30);
    fillRoundedRect(r, box, std::min(28.0f, box.size.height / 2),
                    Color4B(24, 24, 28, scaled(215, fade)));
    run.box = s;
    run.transform.tx = box.minX() + 28;
    run.transform.ty = box.minY() + 15;
    r.drawText(run);
  }
}

void HostOverlay::answer(bool positive) {
  dialogOpen_ = false;
  pressed_ = 0;
  // The callback is taken out and the state cleared before the call, so the callback may itself
  // open another dialog without this function wiping it afterwards.
  auto fn = std::move(onAnswer_);
  onAnswer_ = nullptr;
  if (fn) fn(positive);
}

bool HostOverlay::pointer(PointerPhase phase, const Vec2& p) {
  if (!dialogOpen_) return false;
  // Uses the same numbers as pressed_: 1 negative, 2 positive, 0 neither.
  int over = negRect_.containsPoint(p) ? 1 : posRect_.containsPoint(p) ? 2 : 0;
  switch (phase) {
    case PointerPhase::Down:
      pressed_ = over;
      break;
    case PointerPhase::Move:
      // A press stays armed only over its own button.
      if (pressed_ != 0 && over != pressed_)
        pressed_ = -pressed_;
      else if (pressed_ < 0 && over == -pressed_)
        pressed_ = over;
      break;
    case PointerPhase::Up:
      // Only a release over the button that was pressed answers; pressing one button and releasing
      // on the other does nothing.
      if (pressed_ > 0 && over == pressed_) {
        answer(pressed_ == 2);
        return true;
      }
      pressed_ = 0;
      break;
    case PointerPhase::Cancel:
      pressed_ = 0;
      break;
  }
  // Taken even when no button was hit, which is what keeps the game from getting input under the
  // dialog.
  return true;
}

bool HostOverlay::backKey() {
  if (!dialogOpen_) return false;
  answer(false);
  return true;
}

}  // namespace host
