/*
 * Checks the triangles a progress timer produces and the actions that animate it. The bar and
 * radial tests each run a table of cases, building a new timer per case and reading its triangle
 * list directly in the sprite's own space, where positions start at (0, 0) in the bottom-left
 * corner. The drawing test instead puts a timer in a node tree and visits it with a recorder, so
 * its vertices arrive in world space with texture and colour. The action test steps actions by
 * hand, so the elapsed time is exact.
 */
#include "engine/progress_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine_test_env.h"
#include "recording_renderer.h"

using namespace engine;
using nodetest::totalArea;

namespace {

constexpr float kPi = 3.14159265f;

class ProgressTimerTest : public testsupport::EngineTest {
 protected:
  // Keeps the texture in `tex` so that a test can compare it with the one drawn; each call
  // replaces it.
  ProgressTimer* timerOver(float w, float h) {
    tex = nodetest::makeTexture(int(w), int(h));
    return ProgressTimer::create(Sprite::createWithTexture(tex));
  }
  static Rect bounds(const std::vector<Vertex>& vs) {
    // The limits start inverted so that the first vertex sets all four. An empty list would yield
    // a negative size, which is why the bar test checks the vertex count before calling this.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Vertex& v : vs) {
      x0 = std::min(x0, v.pos.x);
      y0 = std::min(y0, v.pos.y);
      x1 = std::max(x1, v.pos.x);
      y1 = std::max(y1, v.pos.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
  }
  // Every vertex shows the texel under it (whole texture, v down).
  static void expectUvsFollowPositions(const std::vector<Vertex>& vs, float w, float h) {
    // Positions run upwards while v runs downwards: in a 50 high picture, y = 12.5 must carry v =
    // 1 - 0.25 = 0.75.
    for (const Vertex& v : vs) {
      EXPECT_NEAR(v.uv.x, v.pos.x / w, 1e-4) << "at " << v.pos.x << "," << v.pos.y;
      EXPECT_NEAR(v.uv.y, 1 - v.pos.y / h, 1e-4) << "at " << v.pos.x << "," << v.pos.y;
    }
  }
  Texture2D* tex = nullptr;
};

TEST_F(ProgressTimerTest, BarShowsTheSubRectangleGrownFromTheMidpoint) {
  struct Case {
    const char* name;
    Vec2 midpoint, rate;
    float percent;
    // On an axis with rate 1 the shown length is the percentage of the full length, and the
    // midpoint splits what is left over. Centre at 50%: 50 of 100 wide, starting at 0.5 * (100 -
    // 50) = 25. Right at 25%: starting at 1 * (100 - 25) = 75. An axis with rate 0 keeps its full
    // length.
    Rect expect;  // empty: nothing drawn
  } cases[] = {
      {"left, 0%", {0, 0}, {1, 0}, 0, Rect()},
      {"left, 25%", {0, 0}, {1, 0}, 25, Rect(0, 0, 25, 50)},
      {"left, 50%", {0, 0}, {1, 0}, 50, Rect(0, 0, 50, 50)},
      {"left, 100%", {0, 0}, {1, 0}, 100, Rect(0, 0, 100, 50)},
      {"right, 25%", {1, 0}, {1, 0}, 25, Rect(75, 0, 25, 50)},
      {"centre, both axes, 50%", {0.5f, 0.5f}, {1, 1}, 50, Rect(25, 12.5f, 50, 25)},
      {"bottom up, 25%", {0, 0}, {0, 1}, 25, Rect(0, 0, 100, 12.5f)},
      {"top down, 25%", {0, 1}, {0, 1}, 25, Rect(0, 37.5f, 100, 12.5f)},
      {"top down, 0%", {0, 1}, {0, 1}, 0, Rect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgressTimer* t = timerOver(100, 50);
    t->setType(ProgressTimer::Type::Bar);
    t->setMidpoint(c.midpoint);
    t->setBarChangeRate(c.rate);
    t->setPercentage(c.percent);
    std::vector<Vertex> vs = t->visibleTriangles();
    if (c.expect.size.width == 0) {
      EXPECT_TRUE(vs.empty());
      continue;
    }
    ASSERT_EQ(vs.size(), 6u);
    Rect b = bounds(vs);
    EXPECT_NEAR(b.minX(), c.expect.minX(), 1e-3);
    EXPECT_NEAR(b.minY(), c.expect.minY(), 1e-3);
    EXPECT_NEAR(b.maxX(), c.expect.maxX(), 1e-3);
    EXPECT_NEAR(b.maxY(), c.expect.maxY(), 1e-3);
    // The bounds alone would still pass if one of the two triangles collapsed; for a 25x50 bar the
    // sum would then be 625 instead of 1250.
    EXPECT_NEAR(totalArea(vs), c.expect.size.width * c.expect.size.height, 1e-2);
    expectUvsFollowPositions(vs, 100, 50);
  }
}

TEST_F(ProgressTimerTest, RadialSweepsClockwiseFromTwelve) {
  struct Case {
    const char* name;
    Vec2 midpoint;
    bool reverse;
    // The area comes from cutting the square along the percentage's angle. 30% is 108 degrees: one
    // full 50x50 quadrant plus a triangle 18 degrees past it, with legs 50 and 50 * tan 18 = 16.2,
    // so about 2906. From a corner pivot the square fills only 90 degrees, so 25% already shows
    // all 10000.
    float percent, area;
    Rect within;  // every vertex lies in it
  } cases[] = {
      {"0%", {0.5f, 0.5f}, false, 0, 0, Rect()},
      {"12.5%", {0.5f, 0.5f}, false, 12.5f, 1250, Rect(50, 50, 50, 50)},
      {"25%", {0.5f, 0.5f}, false, 25, 2500, Rect(50, 50, 50, 50)},
      {"30%",
       {0.5f, 0.5f},
       false,
       30,
       2500 + 0.5f * 50 * 50 * std::tan(18 * kPi / 180),
       Rect(50, 0, 50, 100)},
      {"50%", {0.5f, 0.5f}, false, 50, 5000, Rect(50, 0, 50, 100)},
      {"75%", {0.5f, 0.5f}, false, 75, 7500, Rect(0, 0, 100, 100)},
      {"100%", {0.5f, 0.5f}, false, 100, 10000, Rect(0, 0, 100, 100)},
      {"reversed 25%", {0.5f, 0.5f}, true, 25, 2500, Rect(0, 50, 50, 50)},
      {"reversed 50%", {0.5f, 0.5f}, true, 50, 5000, Rect(0, 0, 50, 100)},
      {"corner pivot 12.5%", {0, 0}, false, 12.5f, 5000, Rect(0, 0, 100, 100)},
      {"corner pivot 25%", {0, 0}, false, 25, 10000, Rect(0, 0, 100, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgressTimer* t = timerOver(100, 100);
    // The type is not set in this test, so the cases rely on radial being the default.
    EXPECT_EQ(t->getType(), ProgressTimer::Type::Radial);
    t->setMidpoint(c.midpoint);
    t->setReverseDirection(c.reverse);
    t->setPercentage(c.percent);
    std::vector<Vertex> vs = t->visibleTriangles();
    EXPECT_EQ(vs.size() % 3, 0u);
    EXPECT_NEAR(totalArea(vs), c.area, 0.5f);
    // With nothing drawn there is no leading edge to measure.
    if (c.area == 0) continue;
    Vec2 centre(c.midpoint.x * 100, c.midpoint.y * 100);
    float lead = 0;
    for (const Vertex& v : vs) {
      EXPECT_TRUE(v.pos.x >= c.within.minX() - 1e-3f && v.pos.x <= c.within.maxX() + 1e-3f &&
                  v.pos.y >= c.within.minY() - 1e-3f && v.pos.y <= c.within.maxY() + 1e-3f)
          << "vertex " << v.pos.x << "," << v.pos.y;
      Vec2 d = v.pos - centre;
      // A vertex on the pivot has no direction, so it can't take part in the angle search.
      if (d.length() < 1e-3f) continue;
      // Passing x before y measures the angle clockwise from straight up: (50, 0) gives 90.
      // Negating x for the reversed case lets both directions share one expectation.
      float angle = std::atan2(c.reverse ? -d.x : d.x, d.y) * 180 / kPi;
      // The small tolerance keeps a starting edge that rounds just below zero from becoming almost
      // 360, which would win the maximum.
      if (angle < -1e-3f) angle += 360;
      lead = std::max(lead, angle);
    }
    // The leading edge sits at the percentage's angle (a corner pivot sees only 0..90).
    if (c.percent < 100 && c.midpoint.x == 0.5f) {
      // 100% is left out because its closing edge lies at twelve again, which reads as 0 and not
      // 360.
      EXPECT_NEAR(lead, 3.6f * c.percent, 1e-2);
    }
    expectUvsFollowPositions(vs, 100, 100);
  }
}

TEST_F(ProgressTimerTest, DrawsInWorldSpaceWithTheSpritesTextureAndCombinedOpacity) {
  ProgressTimer* t = timerOver(100, 100);
  t->getSprite()->setColor(Color3B(255, 0, 0));
  t->setOpacity(128);
  t->setType(ProgressTimer::Type::Bar);
  t->setPercentage(100);
  t->setPosition(200, 300);
  EXPECT_EQ(t->getContentSize(), Size(100, 100));
  RefPtr<Node> root(Node::create());
  root->addChild(t);
  nodetest::RecordingRenderer r;
  root->visit(r);
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].texture, tex);
  Rect b = bounds(r.calls[0].vertices);
  // The timer is 100x100 and centred on (200, 300), so its bottom-left corner lands at (150, 250).
  EXPECT_EQ(b, Rect(150, 250, 100, 100));
  // Red comes from the inner sprite, the alpha of 128 from the timer's own opacity.
  for (const Vertex& v : r.calls[0].vertices) EXPECT_TRUE(v.color == Color4B(255, 0, 0, 128));

  // Out-of-range input is clamped; 0% draws nothing.
  t->setPercentage(250);
  EXPECT_EQ(t->getPercentage(), 100);
  t->setPercentage(-3);
  EXPECT_EQ(t->getPercentage(), 0);
  // The recorder gathers calls over successive visits, so the earlier draw has to go first.
  r.calls.clear();
  root->visit(r);
  EXPECT_TRUE(r.calls.empty());
  t->setMidpoint(Vec2(2, -1));
  EXPECT_EQ(t->getMidpoint(), Vec2(1, 0));
}

TEST_F(ProgressTimerTest, ProgressActionsMoveThePercentage) {
  ProgressTimer* t = timerOver(10, 10);
  t->setPercentage(20);
  ProgressTo* to = ProgressTo::create(1, 80);
  to->startWithTarget(t);
  to->step(0);
  // The action starts from the timer's current 20. Half of its one second then covers half of the
  // 60 points left, giving 50.
  EXPECT_FLOAT_EQ(t->getPercentage(), 20);
  to->step(0.5f);
  EXPECT_FLOAT_EQ(t->getPercentage(), 50);
  to->step(0.5f);
  EXPECT_FLOAT_EQ(t->getPercentage(), 80);
  EXPECT_TRUE(to->isDone());

  ProgressFromTo* down = ProgressFromTo::create(2, 100, 0);
  down->startWithTarget(t);
  down->step(0);
  // Unlike the action above, this one brings its own start value: the timer stands at 80 and jumps
  // to 100.
  EXPECT_FLOAT_EQ(t->getPercentage(), 100);
  down->step(1);
  EXPECT_FLOAT_EQ(t->getPercentage(), 50);
  ProgressFromTo* up = down->reverse();
  up->startWithTarget(t);
  up->step(0);
  up->step(0.5f);
  // Reversed, it runs from 0 to 100 over the same 2 seconds, so half a second is a quarter of the
  // way.
  EXPECT_FLOAT_EQ(t->getPercentage(), 25);

  testsupport::LogCapture log;
  RefPtr<Node> plain(Node::create());
  ProgressTo* wrong = ProgressTo::create(1, 50);
  wrong->startWithTarget(plain.get());
  wrong->step(0);
  wrong->step(1);
  EXPECT_TRUE(log.contains("not a ProgressTimer"));
}

}  // namespace
