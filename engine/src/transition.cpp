/*
 * Runs an animated change from one scene to another, as a scene of its own that holds a reference
 * to both. onEnter starts the incoming scene while the outgoing one is still alive, update adds up
 * time, and finish retires the old scene and reports to the Director. On each visit both scenes
 * are rendered to offscreen pictures, which drawPicture then combines according to the type and a
 * progress value from 0 to 1. Within a picture, whatever is drawn later covers what came before.
 * The flags finished_ and outExited_ keep the exit calls from running twice.
 */
#include "engine/transition.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "engine/director.h"
#include "engine/log.h"
#include "engine/renderer.h"

namespace engine {

TransitionScene* TransitionScene::create(TransitionType type, float duration, Scene* inScene,
                                         const Color3B& fadeColor) {
  // The lifecycle methods use in_ without a null check, so a missing scene has to be refused here.
  if (!inScene) {
    ENGINE_LOGE("TransitionScene: no scene to go to");
    return nullptr;
  }
  auto* t = new TransitionScene();
  int ti = static_cast<int>(type);
  // A value outside the enum's range, such as one cast from an integer, falls back to RotoZoom.
  t->type_ = (ti >= 0 && ti < kTransitionTypeCount) ? type : TransitionType::RotoZoom;
  // A negative duration becomes 0, which progress reports as complete and the first update
  // finishes.
  t->duration_ = std::max(0.0f, duration);
  t->fadeColor_ = fadeColor;
  t->in_ = inScene;
  inScene->retain();
  t->autorelease();
  return t;
}

TransitionScene::~TransitionScene() {
  if (in_) in_->release();
  if (out_) out_->release();
}

float TransitionScene::progress() const {
  // Avoids dividing by zero when the duration is 0.
  if (duration_ <= 0) return 1;
  return std::min(1.0f, elapsed_ / duration_);
}

void TransitionScene::setOutScene(Scene* out) {
  // Retain comes before release so that passing the scene already held cannot drop its last
  // reference.
  if (out) out->retain();
  if (out_) out_->release();
  out_ = out;
  outExited_ = false;
}

// Both scenes are active from here until finish. The incoming one gets onEnter now, but its
// onEnterTransitionDidFinish waits for the end of the animation.
void TransitionScene::onEnter() {
  Node::onEnter();
  if (out_) out_->onExitTransitionDidStart();
  in_->onEnter();
  elapsed_ = 0;
  finished_ = false;
  scheduleUpdate();
}

void TransitionScene::update(float dt) {
  if (finished_) return;
  elapsed_ += dt;
  if (elapsed_ >= duration_) finish();
}

void TransitionScene::finish() {
  // Set before anything else, so that if this scene is exited as a result of finishTransition,
  // onExit stops early and leaves the incoming scene running.
  finished_ = true;
  unscheduleUpdate();
  if (out_ && !outExited_) {
    outExited_ = true;
    out_->onExit();
    out_->cleanup();
  }
  in_->onEnterTransitionDidFinish();
  Director::instance().finishTransition(this);
}

void TransitionScene::onExit() {
  Node::onExit();
  // After a normal finish the outgoing scene has already exited and the incoming one lives on, so
  // neither may be touched.
  if (finished_) return;
  // Replaced before the end: both scenes leave.
  if (out_ && !outExited_) {
    outExited_ = true;
    out_->onExit();
    out_->cleanup();
  }
  // The incoming scene may not have been entered or may have left already, and only a running
  // scene gets the exit calls.
  if (in_->isRunning()) {
    in_->onExitTransitionDidStart();
    in_->onExit();
    in_->cleanup();
  }
}

// The two scenes are not cleaned up from here; finish and onExit do that at the point where each
// one leaves.
void TransitionScene::cleanup() { Node::cleanup(); }

// ---- pictures ----

namespace {

struct Pic {
  Renderer* r;
  int id;
  Size size;

  // Draws the part `uv` (0..1, v up) of the picture over the design rectangle
  // `dest`, transformed about the rectangle's centre.
  void draw(const Rect& dest, const Rect& uv, float alpha, float scaleX = 1, float scaleY = 1,
            float rotationDeg = 0, Vec2 offset = {}) const {
    // An id of -1 marks a picture that does not exist, so a transition without an outgoing scene
    // simply draws nothing for it.
    if (id < 0 || alpha <= 0) return;
    Vec2 c(dest.origin.x + dest.size.width / 2, dest.origin.y + dest.size.height / 2);
    // Negated so that positive degrees turn clockwise with the y axis pointing up.
    float rad = -rotationDeg * 3.14159265f / 180;
    float cs = std::cos(rad), sn = std::sin(rad);
    // Scales about the centre, then rotates, then shifts. The offset is added last, so it stays in
    // design units whatever the scale or angle.
    auto map = [&](float x, float y) {
      float dx = (x - c.x) * scaleX, dy = (y - c.y) * scaleY;
      return Vec2(c.x + dx * cs - dy * sn + offset.x, c.y + dx * sn + dy * cs + offset.y);
    };
    // Only the upper end needs clamping because zero and below returned earlier. An alpha of 0.5
    // gives 127.5, which rounds to 128.
    uint8_t a = static_cast<uint8_t>(std::lround(std::min(1.0f, alpha) * 255));
    Color4B col(255, 255, 255, a);
    Vertex q[4] = {{map(dest.minX(), dest.minY()), {uv.minX(), uv.minY()}, col},
                   {map(dest.maxX(), dest.minY()), {uv.maxX(), uv.minY()}, col},
                   {map(dest.maxX(), dest.maxY()), {uv.maxX(), uv.maxY()}, col},
                   {map(dest.minX(), dest.maxY()), {uv.minX(), uv.maxY()}, col}};
    // Two triangles that share the diagonal from q[0] to q[2].
    Vertex tri[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    r->drawOffscreen(id, tri, 6);
  }
  void whole(float alpha, float sx = 1, float sy = 1, float rot = 0, Vec2 off = {}) const {
    draw(Rect(0, 0, size.width, size.height), Rect(0, 0, 1, 1), alpha, sx, sy, rot, off);
  }
};

// Fills the whole design area with one colour. No texture is bound, so the texture coordinates are
// left empty.
void solid(Renderer& r, const Size& s, const Color3B& c, float alpha) {
  if (alpha <= 0) return;
  Color4B col(c.r, c.g, c.b, static_cast<uint8_t>(std::lround(std::min(1.0f, alpha) * 255)));
  Vertex v[6] = {{{0, 0}, {}, col}, {{s.width, 0}, {}, col},        {{s.width, s.height}, {}, col},
                 {{0, 0}, {}, col}, {{s.width, s.height}, {}, col}, {{0, s.height}, {}, col}};
  r.drawTriangles(nullptr, v, 6, BlendMode::Alpha);
}

float clamp01(float v) { return std::max(0.0f, std::min(1.0f, v)); }

// Tiled fades: each tile shrinks and fades as the sweep passes it.
void tiles(const Pic& p, int nx, int ny, float t, const std::function<float(int, int)>& order) {
  float tw = p.size.width / nx, th = p.size.height / ny;
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < ny; ++j) {
      // The order value runs from 0 for the first tile to 1 for the last, and each tile takes half
      // the transition to vanish. A tile at 0.5 starts shrinking at t = 0.25 and is gone at 0.75;
      // the last one disappears exactly at t = 1.
      float k = clamp01(1 + order(i, j) - 2 * t);
      if (k <= 0) continue;
      p.draw(Rect(i * tw, j * th, tw, th), Rect(float(i) / nx, float(j) / ny, 1.0f / nx, 1.0f / ny),
             1, k, k);
    }
  }
}

}  // namespace

void TransitionScene::visit(Renderer& r) {
  // A hidden transition skips the offscreen passes too, so neither scene is visited.
  if (!isVisible()) return;
  drawPicture(r, progress());
}

void TransitionScene::drawPicture(Renderer& r, float t) {
  Size s = r.designSize();
  Pic out{&r, -1, s}, in{&r, -1, s};
  if (out_) {
    // Each scene's visit has to sit between its own begin and end calls so that its output lands
    // in its own picture.
    out.id = r.beginOffscreen();
    out_->visit(r);
    r.endOffscreen();
  }
  in.id = r.beginOffscreen();
  in_->visit(r);
  r.endOffscreen();

  const float W = s.width, H = s.height;
  // Splits progress into two halves for effects that first remove one picture and then bring in
  // the other. At t = 0.25 the values are 0.5 and 0; at t = 0.75 they are 1 and 0.5.
  const float first = clamp01(t * 2), second = clamp01(t * 2 - 1);
  switch (type_) {
    // The old picture shrinks to nothing over two full turns, then the new one grows while
    // unwinding the same two turns. At t = 0.25 the old one is at half size after 360 degrees.
    case TransitionType::RotoZoom:
      if (t < 0.5f)
        out.whole(1, 1 - first, 1 - first, 720 * first);
      else
        in.whole(1, second, second, 720 * (1 - second));
      break;
    case TransitionType::JumpZoom: {
      // The sine makes one hop per half, peaking at a quarter of the height. At t = 0.25 the old
      // picture is at 0.75 scale, half a width to the left and at the top of its hop.
      float jump = std::sin(3.14159f * (t < 0.5f ? first : second)) * H / 4;
      if (t < 0.5f)
        out.whole(1, 1 - 0.5f * first, 1 - 0.5f * first, 0, Vec2(-W * first, jump));
      else
        in.whole(1, 0.5f + 0.5f * second, 0.5f + 0.5f * second, 0, Vec2(W * (1 - second), jump));
      break;
    }
    // In the MoveIn group the old picture stays still and the new one slides over it, so the new
    // one must be drawn second.
    case TransitionType::MoveInL:
      out.whole(1);
      in.whole(1, 1, 1, 0, Vec2(-W * (1 - t), 0));
      break;
    case TransitionType::MoveInR:
      out.whole(1);
      in.whole(1, 1, 1, 0, Vec2(W * (1 - t), 0));
      break;
    case TransitionType::MoveInT:
      out.whole(1);
      in.whole(1, 1, 1, 0, Vec2(0, H * (1 - t)));
      break;
    case TransitionType::MoveInB:
      out.whole(1);
      in.whole(1, 1, 1, 0, Vec2(0, -H * (1 - t)));
      break;
    // In the SlideIn group both pictures move by the same amount, one full width or height apart,
    // so their edges stay joined.
    case TransitionType::SlideInL:
      out.whole(1, 1, 1, 0, Vec2(W * t, 0));
      in.whole(1, 1, 1, 0, Vec2(-W * (1 - t), 0));
      break;
    case TransitionType::SlideInR:
      out.whole(1, 1, 1, 0, Vec2(-W * t, 0));
      in.whole(1, 1, 1, 0, Vec2(W * (1 - t), 0));
      break;
    case TransitionType::SlideInT:
      out.whole(1, 1, 1, 0, Vec2(0, -H * t));
      in.whole(1, 1, 1, 0, Vec2(0, H * (1 - t)));
      break;
    case TransitionType::SlideInB:
      out.whole(1, 1, 1, 0, Vec2(0, H * t));
      in.whole(1, 1, 1, 0, Vec2(0, -H * (1 - t)));
      break;
    case TransitionType::ShrinkGrow:
      // The new picture goes underneath. At t = 0.5 both are at half size, a tenth of the width to
      // either side, and the old one has alpha 0.75.
      in.whole(1, t, t, 0, Vec2(W * (1 - t) * 0.2f, 0));
      out.whole(1 - t * 0.5f, 1 - t, 1 - t, 0, Vec2(-W * t * 0.2f, 0));
      break;
    case TransitionType::FlipX:
    case TransitionType::ZoomFlipX: {
      // The zoom variant dips to half size at the midpoint and is back to full size at the end;
      // the plain flip keeps 1.
      float z = type_ == TransitionType::ZoomFlipX ? 1 - 0.5f * std::sin(3.14159f * t) : 1;
      // Cosine narrows the old picture to zero width at the midpoint and sine widens the new one
      // from zero, so the swap happens while nothing is visible.
      if (t < 0.5f)
        out.whole(1, std::cos(first * 1.5708f) * z, z);
      else
        in.whole(1, std::sin(second * 1.5708f) * z, z);
      break;
    }
    case TransitionType::FlipY:
    case TransitionType::ZoomFlipY: {
      float z = type_ == TransitionType::ZoomFlipY ? 1 - 0.5f * std::sin(3.14159f * t) : 1;
      if (t < 0.5f)
        out.whole(1, z, std::cos(first * 1.5708f) * z);
      else
        in.whole(1, z, std::sin(second * 1.5708f) * z);
      break;
    }
    case TransitionType::FlipAngular:
    case TransitionType::ZoomFlipAngular: {
      float z = type_ == TransitionType::ZoomFlipAngular ? 1 - 0.5f * std::sin(3.14159f * t) : 1;
      // The angle jumps from 45 to -45 degrees at the midpoint, which does not show because the
      // width is zero there.
      if (t < 0.5f)
        out.whole(1, std::cos(first * 1.5708f) * z, z, 45 * first);
      else
        in.whole(1, std::sin(second * 1.5708f) * z, z, -45 * (1 - second));
      break;
    }
    // The colour layer reaches full alpha at the midpoint and hides the switch between the
    // pictures.
    case TransitionType::Fade:
      if (t < 0.5f) {
        out.whole(1);
        solid(r, s, fadeColor_, first);
      } else {
        in.whole(1);
        solid(r, s, fadeColor_, 1 - second);
      }
      break;
    case TransitionType::CrossFade:
      out.whole(1);
      in.whole(t);
      break;
    case TransitionType::TurnOffTiles: {
      const int nx = 12, ny = 18, n = nx * ny;
      std::vector<int> order(n);
      std::iota(order.begin(), order.end(), 0);
      // Seeding again on each frame with an unchanged seed_ gives the same shuffle, so a tile that
      // is gone stays gone.
      std::mt19937 rng(seed_);
      std::shuffle(order.begin(), order.end(), rng);
      in.whole(1);
      // Tiles before this position in the shuffled list are off. Of the 216 tiles, 108 are left at
      // t = 0.5 and none at t = 1.
      int off = static_cast<int>(t * n);
      float tw = W / nx, th = H / ny;
      for (int k = off; k < n; ++k) {
        // Turns a tile number into column and row: 25 becomes column 1, row 2.
        int i = order[k] % nx, j = order[k] / nx;
        out.draw(Rect(i * tw, j * th, tw, th),
                 Rect(float(i) / nx, float(j) / ny, 1.0f / nx, 1.0f / ny), 1);
      }
      break;
    }
    case TransitionType::SplitCols: {
      in.whole(1);
      const int cols = 3;
      float cw = W / cols;
      for (int i = 0; i < cols; ++i) {
        // Even columns move up and odd ones down, each by a full height at t = 1, which takes them
        // off the screen.
        float dy = (i % 2 ? -1 : 1) * H * t;
        out.draw(Rect(i * cw, 0, cw, H), Rect(float(i) / cols, 0, 1.0f / cols, 1), 1, 1, 1, 0,
                 Vec2(0, dy));
      }
      break;
    }
    case TransitionType::SplitRows: {
      in.whole(1);
      const int rows = 3;
      float rh = H / rows;
      for (int j = 0; j < rows; ++j) {
        // Even rows move right and odd rows left, by a full width at the end.
        float dx = (j % 2 ? -1 : 1) * W * t;
        out.draw(Rect(0, j * rh, W, rh), Rect(0, float(j) / rows, 1, 1.0f / rows), 1, 1, 1, 0,
                 Vec2(dx, 0));
      }
      break;
    }
    case TransitionType::FadeTR:
      in.whole(1);
      // Dividing by the largest index sum, 28, scales the order to 0..1 from the bottom left tile
      // to the top right one.
      tiles(out, 12, 18, t, [](int i, int j) { return float(i + j) / (11 + 17); });
      break;
    case TransitionType::FadeBL:
      in.whole(1);
      tiles(out, 12, 18, t, [](int i, int j) { return float((11 - i) + (17 - j)) / (11 + 17); });
      break;
    case TransitionType::FadeUp:
      in.whole(1);
      // One column of 16 full-width strips; the bottom strip has order 0 and goes first.
      tiles(out, 1, 16, t, [](int, int j) { return float(j) / 15; });
      break;
    case TransitionType::FadeDown:
      in.whole(1);
      tiles(out, 1, 16, t, [](int, int j) { return float(15 - j) / 15; });
      break;
  }
}

}  // namespace engine
