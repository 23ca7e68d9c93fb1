/*
 * Drives ControlButton and ControlSlider with simulated touches in a scene and checks the events
 * they raise, what they show and how large they are. The two fixtures build a widget before the
 * test body runs and register an action that appends to a list. Tests then press, move and release
 * through the helpers of the base fixture and compare that list with the expected one. Some tables
 * rebuild the widget for each row, while others share one, so there a row starts from the state
 * its predecessor left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/control_button.h"
#include "engine/control_slider.h"
#include "engine/label.h"
#include "engine/sprite.h"
#include "widget_test_util.h"

using namespace engine;
using widgettest::block;
using widgettest::CatchAll;

namespace {

// A solid sprite of a given size (no picture file needed).
Sprite* solid(float w, float h) {
  Sprite* s = Sprite::create();
  s->setTextureRect(Rect(0, 0, w, h));
  return s;
}

class ButtonTest : public widgettest::WidgetTest {
 protected:
  // A 100 x 50 button centred at (200, 300): x 150..250, y 275..325.
  void SetUp() override {
    WidgetTest::SetUp();
    makeButton();
  }
  // Points button at a new widget and forgets the recorded events, but does not take the old
  // button out of the scene; tests that call it again empty the scene first. The action captures
  // the fixture, so the sender is compared with whatever button points to when the event arrives.
  void makeButton() {
    events.clear();
    button = ControlButton::create(block(100, 50));
    button->setPosition(Vec2(200, 300));
    button->addTargetWithActionForControlEvents(
        nullptr,
        [this](Ref* sender, ControlEvent e) {
          EXPECT_EQ(sender, button);
          // Stored as a number so the expected lists can be plain integers, such as 1 and 32 for a
          // tap.
          events.push_back(static_cast<unsigned>(e));
        },
        ControlEvent::AllEvents);
  }

 public:
  // Public because table lambdas take a ButtonTest&, and the test classes derived from the fixture
  // cannot reach protected members through a base reference.
  const Vec2 kIn{200, 300};
  const Vec2 kOut{400, 600};
  ControlButton* button = nullptr;
  std::vector<unsigned> events;
};

// In the wandering row the press gives 1. The move to (400, 600) leaves the box and gives 16, and
// the move to (410, 600) stays outside and gives 4. The point (240, 320) is inside again and gives
// 8, (260, 320) is past the right edge at 250 and gives 16 once more, and the release out there
// gives 64. A touch that begins outside is not claimed, so its later move and release over the
// button raise nothing.
TEST_F(ButtonTest, RaisesTouchAndDragEvents) {
  struct Case {
    const char* name;
    std::vector<std::pair<char, Vec2>> steps;
    std::vector<unsigned> events;
  } cases[] = {
      {"tap", {{'d', {200, 300}}, {'u', {200, 300}}}, {1, 32}},
      {"drag inside", {{'d', {200, 300}}, {'m', {210, 305}}, {'u', {210, 305}}}, {1, 2, 32}},
      {"leave, wander, come back, leave, up outside",
       {{'d', {200, 300}},
        {'m', {400, 600}},
        {'m', {410, 600}},
        {'m', {240, 320}},
        {'m', {260, 320}},
        {'u', {260, 320}}},
       {1, 16, 4, 8, 16, 64}},
      {"ends outside without a move", {{'d', {200, 300}}, {'u', {400, 600}}}, {1, 64}},
      {"cancelled", {{'d', {200, 300}}, {'c', {}}}, {1, 128}},
      {"begins outside", {{'d', {400, 600}}, {'m', {200, 300}}, {'u', {200, 300}}}, {}},
  };
  // One button serves all rows. This works because every row ends in a release or a cancel, which
  // must leave it neither highlighted nor pushed.
  scene->addChild(button);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    for (const auto& s : c.steps) {
      if (s.first == 'd') down(s.second);
      if (s.first == 'm') move(s.second);
      if (s.first == 'u') up(s.second);
      if (s.first == 'c') cancel();
    }
    EXPECT_EQ(events, c.events);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isPushed());
  }
}

// Lower numbers are offered the touch first. At -128 the button comes before the layer at 0 and
// swallows the touch, so the layer counts 0. A layer at -256 comes before the button: it either
// keeps the touch or, when it does not swallow, both of them see it.
TEST_F(ButtonTest, PrioritiesDecideWhoGetsTheTouch) {
  struct Case {
    const char* name;
    int buttonPriority, layerPriority;
    bool layerSwallows;
    std::vector<unsigned> events;
    int layerTouches;
  } cases[] = {
      {"button before a layer at 0", -128, 0, true, {1, 32}, 0},
      {"swallowing layer at -256 first", -128, -256, true, {}, 1},
      {"non-swallowing layer at -256 first", -128, -256, false, {1, 32}, 1},
      {"equal priority: first registered wins", 0, 0, true, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous row's layer and button would otherwise still compete for the tap.
    scene->removeAllChildren();
    makeButton();
    button->setTouchPriority(c.buttonPriority);
    CatchAll* layer = CatchAll::create(c.layerPriority, c.layerSwallows);
    // The layer goes in before the button; the row with equal priorities depends on this order to
    // make the layer the first registered.
    scene->addChild(layer);
    scene->addChild(button);
    tap(kIn);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(layer->began, c.layerTouches);
  }
}

TEST_F(ButtonTest, DisabledOrHiddenButtonsClaimNothing) {
  struct Case {
    const char* name;
    std::function<void(ButtonTest&)> spoil;
  } cases[] = {
      {"disabled", [](ButtonTest& t) { t.button->setEnabled(false); }},
      {"hidden", [](ButtonTest& t) { t.button->setVisible(false); }},
      {"ancestor hidden", [](ButtonTest& t) { t.button->getParent()->setVisible(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene->removeAllChildren();
    makeButton();
    // Puts the button ahead of the layer at 0, so a tap that reaches the layer shows that the
    // button let it pass.
    button->setTouchPriority(-128);
    // The extra parent lets a row hide an ancestor of the button without hiding the layer, which
    // hangs directly from the scene.
    Node* holder = Node::create();
    scene->addChild(holder);
    holder->addChild(button);
    CatchAll* below = CatchAll::create(0);
    scene->addChild(below);
    // Runs after the button is attached, since one row reaches for its parent.
    c.spoil(*this);
    tap(kIn);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(below->began, 1);
  }
}

TEST_F(ButtonTest, ActionsByEventMaskAndRemoval) {
  scene->addChild(button);
  Ref* owner = Node::create();
  int ups = 0, downs = 0;
  button->addTargetWithActionForControlEvents(
      owner, [&](Ref*, ControlEvent e) { ups += e == ControlEvent::TouchUpInside; },
      ControlEvent::TouchUpInside);
  int downId = button->addTargetWithActionForControlEvents(
      nullptr, [&](Ref*, ControlEvent) { ++downs; }, ControlEvent::TouchDown);
  tap(kIn);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(downs, 1);
  // This action is found by owner and event, the next one by its returned id. The TouchDown action
  // has the same null owner as the fixture's action, and the id singles it out.
  button->removeTargetWithActionForControlEvents(owner, ControlEvent::TouchUpInside);
  button->removeActionById(downId);
  tap(kIn);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(events, (std::vector<unsigned>{1, 32, 1, 32}));  // the fixture's action stays
}

TEST_F(ButtonTest, ActionMayRemoveTheButton) {
  scene->addChild(button);
  // The lambda captures the fixture, which outlives the widget. After the tap, button points to
  // freed memory and must not be dereferenced, so the checks read the scene and the event list
  // instead.
  button->addTargetWithActionForControlEvents(
      nullptr, [this](Ref*, ControlEvent) { button->removeFromParent(); },
      ControlEvent::TouchUpInside);
  tap(kIn);
  EXPECT_EQ(scene->getChildrenCount(), 0u);  // removed (and freed) inside its action
  EXPECT_EQ(events, (std::vector<unsigned>{1, 32}));
}

TEST_F(ButtonTest, ZoomsWhilePressedAndBackAfter) {
  // A scale other than 1 shows that the zoom multiplies the button's own scale and that the way
  // back ends at 0.8, not at 1.
  button->setScale(0.8f);
  scene->addChild(button);
  down(kIn);
  // Gives the scale change enough frames to reach its end value.
  frames(6);
  EXPECT_FLOAT_EQ(button->getScaleX(), 0.8f * ControlButton::kZoomFactor);
  move(kOut);
  frames(6);
  EXPECT_FLOAT_EQ(button->getScaleX(), 0.8f);
  move(kIn);
  up(kIn);
  frames(6);
  EXPECT_FLOAT_EQ(button->getScaleX(), 0.8f);

  button->setZoomOnTouchDown(false);
  down(kIn);
  frames(6);
  EXPECT_FLOAT_EQ(button->getScaleX(), 0.8f);
  up(kIn);
}

TEST_F(ButtonTest, ShowsTheBackgroundAndTitleOfItsState) {
  Node* normal = block(100, 50);
  Node* pressed = block(100, 50);
  Node* disabled = block(100, 50);
  Label* title = Label::create("Go", kDefaultFontFile, 20);
  ControlButton* b = ControlButton::create(title, normal);
  b->setBackgroundSpriteForState(pressed, ControlState::Highlighted);
  b->setBackgroundSpriteForState(disabled, ControlState::Disabled);
  b->setTitleForState("Going", ControlState::Highlighted);
  b->setTitleColorForState(Color3B(255, 0, 0), ControlState::Highlighted);
  // Rows build on each other, so their order matters. The third drops the highlight before
  // selecting; no look was set for the selected state, so the normal one is used. The fourth
  // disables a button that is still selected, and the disabled background wins while title and
  // colour fall back to normal, because only a background was given for that state.
  struct Case {
    std::function<void()> set;
    Node* background;
    const char* title;
    Color3B color;
  } cases[] = {
      {[&] {}, normal, "Go", Color3B(255, 255, 255)},
      {[&] { b->setHighlighted(true); }, pressed, "Going", Color3B(255, 0, 0)},
      {[&] {
         b->setHighlighted(false);
         b->setSelected(true);
       },
       normal, "Go", Color3B(255, 255, 255)},
      {[&] { b->setEnabled(false); }, disabled, "Go", Color3B(255, 255, 255)},
  };
  for (const Case& c : cases) {
    c.set();
    EXPECT_EQ(b->getBackgroundSprite(), c.background);
    // One background may be visible at a time; the other two must be hidden, not merely covered.
    for (Node* n : {normal, pressed, disabled}) EXPECT_EQ(n->isVisible(), n == c.background);
    EXPECT_EQ(title->getString(), c.title);
    EXPECT_EQ(title->getColor(), c.color);
  }
  // Content: the background's size (the short title fits in it), title centred.
  EXPECT_EQ(b->getContentSize(), Size(100, 50));
  EXPECT_EQ(title->getPosition(), Vec2(50, 25));
}

TEST_F(ButtonTest, SizeFollowsPreferredSizeOrTheTitle) {
  Sprite* bg = solid(40, 20);
  ControlButton* b = ControlButton::create(nullptr, bg);
  EXPECT_EQ(b->getContentSize(), Size(40, 20));
  b->setPreferredSize(Size(98, 99));
  EXPECT_EQ(b->getContentSize(), Size(98, 99));
  // Each axis is stretched separately: 98 / 40 = 2.45 across and 99 / 20 = 4.95 up. The sprite is
  // then centred at half the preferred size.
  EXPECT_FLOAT_EQ(bg->getScaleX(), 98.f / 40);
  EXPECT_FLOAT_EQ(bg->getScaleY(), 99.f / 20);
  EXPECT_EQ(bg->getPosition(), Vec2(49, 49.5f));

  // A picture button made with an empty title is the picture's size.
  ControlButton* e = ControlButton::create("", kDefaultFontFile, 30);
  e->setBackgroundSpriteForState(solid(30, 20), ControlState::Normal);
  EXPECT_EQ(e->getContentSize(), Size(30, 20));

  ControlButton* t = ControlButton::create("A longer title", kDefaultFontFile, 30);
  const Size& ls = t->getTitleLabel()->getContentSize();
  // With an empty label the width check below would compare margins alone, so the test stops here.
  ASSERT_GT(ls.width, 0);
  EXPECT_FLOAT_EQ(t->getContentSize().width, ls.width + 2 * t->getHorizontalMargin());
  EXPECT_FLOAT_EQ(t->getContentSize().height, ls.height + 2 * t->getVerticalMargin());
  EXPECT_EQ(t->getCurrentTitle(), "A longer title");
}

// ---- slider ----

class SliderTest : public widgettest::WidgetTest {
 protected:
  // Track 200 x 20 centred at (320, 400): x 220..420 maps to min..max.
  void SetUp() override {
    WidgetTest::SetUp();
    progress = solid(200, 20);
    thumb = solid(30, 30);
    slider = ControlSlider::create(solid(200, 20), progress, thumb);
    // Ends the setup before a null slider is used.
    ASSERT_NE(slider, nullptr);
    slider->setPosition(Vec2(320, 400));
    slider->setMinimumValue(0);
    slider->setMaximumValue(100);
    // Registered after the range is set, so any events from that setup stay out of changes.
    slider->addTargetWithActionForControlEvents(
        nullptr,
        [this](Ref*, ControlEvent e) {
          EXPECT_EQ(e, ControlEvent::ValueChanged);
          // Reading the slider here also checks that the new value is already in place when the
          // event is raised.
          changes.push_back(slider->getValue());
        },
        ControlEvent::ValueChanged);
    scene->addChild(slider);
  }
  ControlSlider* slider = nullptr;
  Sprite* progress = nullptr;
  Sprite* thumb = nullptr;
  std::vector<float> changes;
};

TEST_F(SliderTest, SetValueClampsAndReportsChanges) {
  // The slider is shared, so whether an event is due depends on the row before. Setting 37 twice
  // reports once; -5 is clamped to 0 and 250 to 100, both changes; setting 100 again is none.
  struct Case {
    float set, value;
    bool event;
  } cases[] = {
      {37, 37, true},   {37, 37, false},   {-5, 0, true},
      {250, 100, true}, {100, 100, false}, {0.5f, 0.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    changes.clear();
    slider->setValue(c.set);
    EXPECT_FLOAT_EQ(slider->getValue(), c.value);
    EXPECT_EQ(changes.size(), c.event ? 1u : 0u);
  }
}

TEST_F(SliderTest, RangeChangesKeepTheValueInside) {
  slider->setValue(80);
  // Lowering the maximum pulls the value from 80 to 50. Raising the minimum to 60 then passes that
  // maximum, which moves to 60 + 1 = 61, and the value rises to 60.
  slider->setMaximumValue(50);
  EXPECT_FLOAT_EQ(slider->getValue(), 50);
  slider->setMinimumValue(60);  // above the maximum: the maximum follows
  EXPECT_FLOAT_EQ(slider->getMinimumValue(), 60);
  EXPECT_FLOAT_EQ(slider->getMaximumValue(), 61);
  EXPECT_FLOAT_EQ(slider->getValue(), 60);
}

TEST_F(SliderTest, TouchAndDragMoveTheValue) {
  // The value is the share of the track left of the touch: (270 - 220) / 200 gives 25 and (370 -
  // 220) / 200 gives 75. The move to (370, 500) keeps x and so raises no event, which is why the
  // list below has three entries for four touch positions.
  down(Vec2(270, 400));  // a quarter along the track
  EXPECT_FLOAT_EQ(slider->getValue(), 25);
  move(Vec2(370, 410));
  EXPECT_FLOAT_EQ(slider->getValue(), 75);
  move(Vec2(370, 500));  // off the track vertically still drags
  move(Vec2(600, 500));  // past the end clamps
  EXPECT_FLOAT_EQ(slider->getValue(), 100);
  up(Vec2(600, 500));
  EXPECT_EQ(changes, (std::vector<float>{25, 75, 100}));

  // The thumb and the progress bar follow the value.
  slider->setValue(40);
  // A value of 40 out of 100 on a track 200 wide lies 80 from its left end. The bar is cropped to
  // that width, so its texture rectangle is checked and not its scale.
  EXPECT_FLOAT_EQ(thumb->getPositionX(), 80);
  EXPECT_FLOAT_EQ(progress->getTextureRect().size.width, 80);

  changes.clear();
  tap(Vec2(320, 600));  // far from the track
  slider->setEnabled(false);
  tap(Vec2(300, 400));
  EXPECT_TRUE(changes.empty());
}

TEST(SliderCreate, MissingPictureGivesNullAndALogLine) {
  testsupport::LogCapture log;
  EXPECT_EQ(ControlSlider::create(solid(10, 10), nullptr, solid(5, 5)), nullptr);
  EXPECT_TRUE(log.contains("ControlSlider"));
  // This test has no fixture, so it empties the pool itself to let go of the sprites made above.
  AutoreleasePool::current().clear();
}

}  // namespace
