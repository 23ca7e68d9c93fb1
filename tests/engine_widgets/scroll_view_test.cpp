/*
 * Checks how a scroll view moves its content, through set and timed offsets, drags, glides, edge
 * bounces and zoom. Touches are queued on the director and take effect in the next frame, so a
 * test alternates input and frames and then reads the offset. The fixture pairs one view with a
 * recording delegate; step() compares the two after a frame, and settle() repeats step() until
 * movement ends. With y pointing up, a growing offset moves the content up, towards its bottom
 * end.
 */
#include "engine/scroll_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/sprite.h"
#include "widget_test_util.h"

using namespace engine;
using widgettest::block;
using widgettest::CatchAll;

namespace {

// Stores the offset the view has at the time of each call, so a test can check both how often the
// view reported and what a listener would have read at that moment.
struct Recorder : ScrollViewDelegate {
  void scrollViewDidScroll(ScrollView* v) override { offsets.push_back(v->getContentOffset()); }
  void scrollViewDidZoom(ScrollView*) override { ++zooms; }
  std::vector<Vec2> offsets;
  int zooms = 0;
};

class ScrollViewTest : public widgettest::WidgetTest {
 protected:
  // A 200 x 200 view at (100, 100) over a 200 x 1000 content: offsets run
  // from -800 (content top in view) to 0 (content bottom in view).
  void SetUp() override {
    WidgetTest::SetUp();
    view = ScrollView::create(Size(200, 200));
    view->setPosition(Vec2(100, 100));
    view->setDirection(ScrollDirection::Vertical);
    view->setContentSize(Size(200, 1000));
    view->setDelegate(&rec);
    scene->addChild(view);
  }
  void TearDown() override {
    // rec is a member of the fixture, so the view lets go of it while it still exists.
    view->setDelegate(nullptr);
    WidgetTest::TearDown();
  }
  // Runs frames until nothing moves any more (at most `limit` frames);
  // checks on every frame that a moved offset was reported to the delegate.
  void settle(int limit = 600, float dt = 1.0f / 60) {
    // Running out of frames is not a failure here (600 make ten seconds at the default step), so
    // callers check the final state themselves.
    for (int i = 0; i < limit && (view->isAnimating() || view->isDecelerating()); ++i) step(dt);
  }
  void step(float dt = 1.0f / 60) {
    Vec2 before = view->getContentOffset();
    size_t calls = rec.offsets.size();
    frame(dt);
    if (view->getContentOffset() != before) {
      // The ASSERT also guards back(): a fatal failure returns from step() before an empty vector
      // could be read.
      ASSERT_GT(rec.offsets.size(), calls) << "offset changed without a delegate call";
      EXPECT_EQ(rec.offsets.back(), view->getContentOffset());
    }
  }
  float y() const { return view->getContentOffset().y; }

  ScrollView* view = nullptr;
  Recorder rec;
};

TEST_F(ScrollViewTest, EveryOffsetChangeReachesTheDelegate) {
  view->setContentOffset(Vec2(0, -100));
  ASSERT_EQ(rec.offsets.size(), 1u);
  EXPECT_EQ(rec.offsets.back(), Vec2(0, -100));
  view->setContentOffset(Vec2(0, -100));
  EXPECT_EQ(rec.offsets.size(), 1u) << "no change, no call";

  view->setContentOffset(Vec2(0, -500), true);
  EXPECT_TRUE(view->isAnimating());
  float elapsed = 0;
  while (view->isAnimating() && elapsed < 1) {
    step();
    elapsed += 1.0f / 60;
  }
  EXPECT_FALSE(view->isAnimating());
  EXPECT_EQ(view->getContentOffset(), Vec2(0, -500));
  EXPECT_LE(elapsed, ScrollView::kAnimatedMoveDuration + 2.0f / 60);
  // An eased move: several steps, each further down, the first the longest.
  ASSERT_GE(rec.offsets.size(), 6u);
  for (size_t i = 2; i < rec.offsets.size(); ++i) EXPECT_LT(rec.offsets[i].y, rec.offsets[i - 1].y);
  // offsets[0] is the plain jump to -100, so offsets[1] is the first eased step. Both distances
  // are negative, so the longer one is the smaller number.
  float first = rec.offsets[1].y - (-100), last = rec.offsets.back().y - rec.offsets.end()[-2].y;
  EXPECT_LT(first, last) << "ease-out: big steps first (negative distances)";

  view->setContentOffsetInDuration(Vec2(0, -300), 1.0f);
  // Half of the one-second move must land strictly between both ends. The 32 frames after it make
  // 62, two more than a second needs, which leaves room for rounding.
  for (int i = 0; i < 30; ++i) step();
  EXPECT_GT(y(), -500);
  EXPECT_LT(y(), -300);
  for (int i = 0; i < 32; ++i) step();
  EXPECT_EQ(view->getContentOffset(), Vec2(0, -300));

  // A drag past the end, its glide and the spring back are all reported.
  view->setContentOffset(Vec2(0, -700));
  down(Vec2(200, 150));
  // The finger travels 180 points down from an offset of -700, enough to pull past the limit of
  // -800. Queueing the move and calling step(), not move(), keeps the delegate check on every
  // frame of the drag.
  for (int i = 1; i <= 12; ++i) {
    Director::instance().queueTouchMoved(Vec2(200, 150 - 15.f * i));
    step();
  }
  Director::instance().queueTouchEnded(Vec2(200, -30));
  step();
  settle();
  EXPECT_EQ(view->getContentOffset(), view->minContainerOffset());
}

TEST_F(ScrollViewTest, AnimatedOffsetSetBeforeEnteringStillArrives) {
  // The RefPtr holds the view while it has no parent. The target is exactly the lower limit, 600 -
  // 1200 = -600.
  RefPtr<ScrollView> v(ScrollView::create(Size(640, 600)));
  v->setContentSize(Size(530, 1200));
  v->setContentOffset(Vec2(0, -600), true);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(v->getContentOffset(), Vec2(0, 0)) << "not running yet";
  scene->addChild(v.get());
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(v->getContentOffset(), Vec2(0, -600));
}

TEST_F(ScrollViewTest, DragFollowsTheFingerAlongItsDirection) {
  view->setContentOffset(Vec2(0, -800));
  down(Vec2(200, 150));
  EXPECT_TRUE(view->isDragging());
  move(Vec2(203, 154));  // under the threshold: nothing moves yet
  EXPECT_FALSE(view->isTouchMoved());
  EXPECT_EQ(y(), -800);
  move(Vec2(205, 160));  // crosses it: the drag starts here
  EXPECT_TRUE(view->isTouchMoved());
  move(Vec2(240, 200));  // sideways part ignored
  move(Vec2(260, 230));
  // Travel counts from the move that crossed the threshold, at 160, not from the touch at 150: 230
  // - 160 = 70. The later 240 is 400 - 160 in the same way.
  EXPECT_EQ(view->getContentOffset(), Vec2(0, -800 + 70));
  // Still follows outside the view.
  move(Vec2(260, 400));
  EXPECT_EQ(y(), -800 + 240);
  // Hold still before lifting: no glide.
  frames(20);
  up(Vec2(260, 400));
  settle();
  EXPECT_EQ(y(), -800 + 240);
  EXPECT_FALSE(view->isDragging());
}

TEST_F(ScrollViewTest, TouchesOutsideTheViewPassOn) {
  CatchAll* below = CatchAll::create(10);
  scene->addChild(below);
  tap(Vec2(50, 50));
  EXPECT_EQ(below->began, 1);
  // Inside: claimed but not swallowed, so the layer after it still sees it.
  tap(Vec2(150, 150));
  EXPECT_EQ(below->began, 2);
  view->setSwallowsTouches(true);
  tap(Vec2(150, 150));
  EXPECT_EQ(below->began, 2);
  // The parent is the scene, which holds the catch-all too. The hidden view no longer claims the
  // touch, while the catch-all is still expected to count it.
  view->getParent()->setVisible(false);
  tap(Vec2(150, 150));
  EXPECT_EQ(below->began, 3);
}

// A glide after a quick flick: same finger speed, same distance, whatever
// the frame rate.
TEST_F(ScrollViewTest, GlideIsFrameRateIndependent) {
  // Returns how far the content glides after release. The finger moves 20 points a frame at 30 fps
  // and 5 at 120; n is cut to 7 and 30 frames, so the drags differ (140 and 150 points). Measuring
  // from the offset at release keeps that difference out of the result.
  auto flick = [this](float fps) {
    view->setContentOffset(Vec2(0, -800));
    float dt = 1 / fps;
    float speed = 600;  // points per second
    down(Vec2(200, 110));
    float fingerY = 110;
    int n = static_cast<int>(0.25f * fps);
    for (int i = 0; i < n; ++i) {
      fingerY += speed * dt;
      Director::instance().queueTouchMoved(Vec2(200, fingerY));
      frame(dt);
    }
    Director::instance().queueTouchEnded(Vec2(200, fingerY));
    frame(dt);
    float atRelease = y();
    EXPECT_TRUE(view->isDecelerating());
    settle(100000, dt);
    EXPECT_FALSE(view->isDecelerating());
    return y() - atRelease;
  };
  float slow = flick(30), fast = flick(120);
  // A glide of real length is required first, since the tolerance below is a share of it and would
  // mean little near zero.
  EXPECT_GT(slow, 100);
  EXPECT_NEAR(fast, slow, slow * 0.15f);
  EXPECT_LE(y(), 0);
}

TEST_F(ScrollViewTest, BouncesBackOrClampsAtTheEdges) {
  view->setContentOffset(Vec2(0, 0));  // bottom of the content
  down(Vec2(200, 150));
  move(Vec2(200, 160));
  move(Vec2(200, 260));  // pulls past the end
  // The drag starts at 160, so the content follows one to one past its end: 260 - 160 = 100.
  // Holding still afterwards leaves the spring back as the only movement.
  EXPECT_EQ(y(), 100);
  frames(20);
  up(Vec2(200, 260));
  EXPECT_TRUE(view->isAnimating());
  settle();
  EXPECT_EQ(y(), 0);

  view->setBounceable(false);
  down(Vec2(200, 150));
  move(Vec2(200, 160));
  move(Vec2(200, 260));
  EXPECT_EQ(y(), 0);
  move(Vec2(200, 60));
  // The 100 points refused at the edge are not saved up: turning back from 260 to 60 moves the
  // content by the full 200 at once.
  EXPECT_EQ(y(), -200);
  up(Vec2(200, 60));
  settle();
  EXPECT_GE(y(), -800);
  view->setContentOffset(Vec2(0, -5000));
  EXPECT_EQ(y(), -800) << "clamped without bounce";
}

TEST_F(ScrollViewTest, ShortContentSitsAtTheTop) {
  view->setContentSize(Size(100, 50));
  // Content shorter than the view has a single resting place, its top against the view's top: 200
  // - 50 = 150 for both limits.
  EXPECT_EQ(view->minContainerOffset(), Vec2(0, 150));
  EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 150));
  view->relocateContainer(false);
  EXPECT_EQ(view->getContentOffset(), Vec2(0, 150));
}

TEST_F(ScrollViewTest, ChildrenGoIntoTheContainerAndDrawClipped) {
  Node* holder = Node::create();
  holder->setPosition(Vec2(10, 20));
  view->removeFromParentAndCleanup(false);
  holder->addChild(view);
  scene->addChild(holder);
  Sprite* s = Sprite::create();
  s->setTextureRect(Rect(0, 0, 20, 20));
  view->addChild(s, 0, 77);
  EXPECT_EQ(s->getParent(), view->getContainer());
  EXPECT_EQ(view->getContainer()->getChildByTag(77), s);
  // On a scroll view, getContentSize() gives the size of the scrolled content. The call qualified
  // with Node:: reads the size of the view itself.
  EXPECT_EQ(view->getContentSize(), Size(200, 1000));
  EXPECT_EQ(view->Node::getContentSize(), Size(200, 200));

  EXPECT_EQ(view->getViewRect(), Rect(110, 120, 200, 200));
  // The renderer is a local, so the director's pointer is cleared right after the frame, before an
  // ASSERT can leave the test early.
  widgettest::RecordingRenderer r;
  Director::instance().setRenderer(&r);
  frame();
  Director::instance().setRenderer(nullptr);
  using C = widgettest::RecordingRenderer::Event;
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_EQ(r.events[0].kind, C::PushClip);
  EXPECT_EQ(r.events[0].clip, Rect(110, 120, 200, 200));
  EXPECT_EQ(r.events[1].kind, C::Triangles);
  EXPECT_EQ(r.events[2].kind, C::PopClip);
}

TEST_F(ScrollViewTest, ZoomKeepsTheViewCentre) {
  view->setDirection(ScrollDirection::Both);
  view->setContentOffset(Vec2(0, -400));
  // Content point under the view centre: (100, 500).
  view->setZoomScale(2);
  EXPECT_EQ(rec.zooms, 1);
  EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
  Vec2 o = view->getContentOffset();
  // At scale 2 the point (100, 500) lies at (200, 1000) in the container, so keeping it under the
  // centre takes an offset of (-100, -900).
  EXPECT_FLOAT_EQ(100 - o.x, 200);
  EXPECT_FLOAT_EQ(100 - o.y, 1000);
  view->setZoomScale(100);
  EXPECT_FLOAT_EQ(view->getZoomScale(), 2) << "clamped to the maximum";
}

}  // namespace
