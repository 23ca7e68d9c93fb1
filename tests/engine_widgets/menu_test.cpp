/*
 * Sends touches to Menu and MenuItemSprite in a scene and checks which item is selected, when its
 * callback runs and who else sees the touch. The fixture builds a menu with one item whose
 * callback counts activations and remembers the sender. A test puts the menu into the scene, often
 * beside a CatchAll layer that counts the touches reaching it, and then compares both counts.
 * Further tests cover a subclass that overrides touch handling, the picture shown for each state,
 * alignment and clipping by a scroll view.
 */
#include "engine/menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/scroll_view.h"
#include "widget_test_util.h"

using namespace engine;
using widgettest::block;
using widgettest::CatchAll;

namespace {

class MenuTest : public widgettest::WidgetTest {
 protected:
  // A menu at (320, 50) holding one 100 x 60 item at (-180, 40.5): the item
  // covers x 90..190, y 60.5..120.5 on screen.
  void SetUp() override {
    WidgetTest::SetUp();
    makeMenu();
  }
  // Replaces item and menu but leaves activations and the scene alone, so table tests reset the
  // count and clear the scene themselves. The menu is not yet in the scene; a test adds it where
  // it needs it.
  void makeMenu() {
    item = MenuItemSprite::create(block(100, 60), block(100, 60), [this](Ref* sender) {
      ++activations;
      lastSender = sender;
    });
    item->setPosition(Vec2(-180, 40.5f));
    menu = Menu::create({item});
    menu->setPosition(Vec2(320, 50));
  }

 public:
  // Public so that table lambdas can reach the members through a MenuTest&, which protected access
  // would not allow from a derived test class.
  const Vec2 kOnItem{140, 90};
  const Vec2 kOffItem{400, 300};
  MenuItemSprite* item = nullptr;
  Menu* menu = nullptr;
  int activations = 0;
  Ref* lastSender = nullptr;
};

// The menu's default priority lies between -256 and 0, so it goes before a layer at 0 and after
// one at -256. Off its item it claims nothing, and the layer gets the touch. The point (90.5, 61)
// is half a unit inside the item's left and bottom edges, 90 and 60.5.
TEST_F(MenuTest, ClaimsBeforeOthersByPriorityAndOnlyOnItems) {
  struct Case {
    const char* name;
    int layerPriority;
    Vec2 point;
    int activations, layerTouches;
  } cases[] = {
      {"menu first, on item", 0, {140, 90}, 1, 0},
      {"menu first, off item", 0, {400, 300}, 0, 1},
      {"item edge inside", 0, {90.5f, 61}, 1, 0},
      {"layer at -256 swallows first", -256, {140, 90}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene->removeAllChildren();
    activations = 0;
    makeMenu();
    CatchAll* layer = CatchAll::create(c.layerPriority);
    scene->addChild(layer);
    scene->addChild(menu);
    EXPECT_EQ(menu->getTouchPriority(), Menu::kDefaultPriority);
    tap(c.point);
    EXPECT_EQ(activations, c.activations);
    EXPECT_EQ(layer->began, c.layerTouches);
  }
}

TEST_F(MenuTest, HiddenOrDisabledItemsAndMenusClaimNothing) {
  struct Case {
    const char* name;
    std::function<void(MenuTest&)> spoil;
  } cases[] = {
      {"item disabled", [](MenuTest& t) { t.item->setEnabled(false); }},
      {"item hidden", [](MenuTest& t) { t.item->setVisible(false); }},
      {"menu disabled", [](MenuTest& t) { t.menu->setEnabled(false); }},
      {"menu hidden", [](MenuTest& t) { t.menu->setVisible(false); }},
      {"ancestor hidden", [](MenuTest& t) { t.menu->getParent()->setVisible(false); }},
      {"menu off stage", [](MenuTest& t) { t.menu->removeFromParentAndCleanup(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeMenu();
    RefPtr<Menu> keep(menu);  // "off stage" leaves it to the pool otherwise
    // Hiding this parent affects the menu but not the layer, which is a direct child of the scene.
    Node* holder = Node::create();
    scene->addChild(holder);
    CatchAll* below = CatchAll::create(0);
    scene->addChild(below);
    holder->addChild(menu);
    // Runs once the menu has a parent, which the last two rows need.
    c.spoil(*this);
    activations = 0;
    tap(kOnItem);
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(below->began, 1) << "the touch should have passed on";
    // Takes this row's nodes out so that its layer cannot catch the next row's tap.
    scene->removeAllChildren();
  }
}

TEST_F(MenuTest, ActivatesOnlyWhenTheTouchEndsOnTheItem) {
  scene->addChild(menu);
  struct Step {
    char phase;  // d(own), m(ove), u(p), c(ancel)
    Vec2 p;
    bool selectedAfter;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int activations;
  } cases[] = {
      {"tap", {{'d', {140, 90}, true}, {'u', {140, 90}, false}}, 1},
      {"out and up outside",
       {{'d', {140, 90}, true}, {'m', {400, 300}, false}, {'u', {400, 300}, false}},
       0},
      {"out and back in",
       {{'d', {140, 90}, true},
        {'m', {400, 300}, false},
        {'m', {150, 100}, true},
        {'u', {150, 100}, false}},
       1},
      {"ends outside without a move", {{'d', {140, 90}, true}, {'u', {400, 300}, false}}, 0},
      {"cancelled", {{'d', {140, 90}, true}, {'c', {}, false}}, 0},
  };
  // The rows share one menu, so each must bring it back to Waiting before the next press. Leaving
  // the item deselects it and returning selects it again, so the row that goes out and back in
  // still activates once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    activations = 0;
    for (const Step& s : c.steps) {
      if (s.phase == 'd') down(s.p);
      if (s.phase == 'm') move(s.p);
      if (s.phase == 'u') up(s.p);
      if (s.phase == 'c') cancel();
      // Checked after every step, since the final count alone would miss a wrong highlight during
      // the drag.
      EXPECT_EQ(item->isSelected(), s.selectedAfter) << "after " << s.phase;
    }
    EXPECT_EQ(activations, c.activations);
    EXPECT_EQ(menu->getState(), Menu::State::Waiting);
  }
  EXPECT_EQ(lastSender, item);
}

TEST_F(MenuTest, CallbackMayTearDownTheMenu) {
  scene->addChild(menu);
  // Replaces the counting callback, so the count is raised here, and lastSender stays unset. The
  // lambda holds the fixture and not the menu, so that pointer stays good while the menu is torn
  // down around it.
  item->setCallback([this](Ref*) {
    ++activations;
    menu->removeFromParent();
  });
  tap(kOnItem);  // the menu is gone (and freed) by now
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
  // One more frame checks that the scene still runs after the removal.
  frame();
}

TEST_F(MenuTest, PriorityCanBeChangedWhileRunning) {
  scene->addChild(menu);
  CatchAll* layer = CatchAll::create(-200);
  scene->addChild(layer);
  tap(kOnItem);
  EXPECT_EQ(activations, 0);
  // The change must take effect without adding the menu again: -200 had put the layer first, and
  // -384 now puts the menu before it, so the layer's count stays at 1.
  menu->setHandlerPriority(-384);
  tap(kOnItem);
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(layer->began, 1);
}

TEST_F(MenuTest, HitTestFollowsScaleOfAncestors) {
  Node* holder = Node::create();
  holder->setScale(2);
  scene->addChild(holder);
  holder->addChild(menu);
  // The item now spans x 180..380, y 121..241 in the world.
  tap(Vec2(370, 230));
  EXPECT_EQ(activations, 1);
  // Halving the points gives the menu's unscaled space: (370, 230) becomes (185, 115), on the
  // item, while (170, 230) becomes (85, 115), left of its edge at 90.
  tap(Vec2(170, 230));
  EXPECT_EQ(activations, 1);
}

// Shows how a game menu tells drags from taps by overriding the handlers.
class DragAwareMenu : public Menu {
 public:
  // The menu is handed to the autorelease pool, so the caller must add it to a parent to keep it.
  static DragAwareMenu* create(MenuItem* item) {
    auto* m = new DragAwareMenu();
    m->addChild(item);
    m->autorelease();
    return m;
  }
  void onTouchEnded(Touch* t) override {
    // Compares the end with the start of the touch, vertically and in either direction. Above 19
    // the touch is dropped through cancelTracking() and the base handler, which would activate the
    // item, is skipped. Sideways movement does not count.
    float dy = t->getLocation().y - t->getStartLocation().y;
    if (std::abs(dy) > 19) {
      cancelTracking();
      return;
    }
    Menu::onTouchEnded(t);
  }
  MenuItem* itemUnder(Touch* t) { return itemForTouch(t); }
};

TEST_F(MenuTest, SubclassCanDropADragWithoutActivating) {
  // The item must leave the fixture's menu before it can become the child of another.
  item->removeFromParentAndCleanup(false);
  DragAwareMenu* m = DragAwareMenu::create(item);
  m->setPosition(Vec2(320, 50));
  scene->addChild(m);
  down(Vec2(140, 70));
  move(Vec2(140, 100));
  // A move from y 70 to 100 stays on the item, so it is still selected. The base class would
  // activate it on release; the distance of 30 makes the override drop it instead.
  EXPECT_EQ(m->getSelectedItem(), item);
  up(Vec2(140, 100));
  EXPECT_EQ(activations, 0);
  EXPECT_FALSE(item->isSelected());
  EXPECT_EQ(m->getState(), Menu::State::Waiting);
  // No distance is covered here, so the override passes the release on. It also shows that the
  // dropped drag left the menu usable.
  tap(Vec2(140, 90));
  EXPECT_EQ(activations, 1);
}

TEST_F(MenuTest, SpriteItemShowsThePictureOfItsState) {
  Node* n = block(10, 10);
  Node* s = block(10, 10);
  Node* d = block(10, 10);
  MenuItemSprite* full = MenuItemSprite::create(n, s, d);
  MenuItemSprite* plain = MenuItemSprite::create(block(10, 10), nullptr);
  // Spells out the visible pictures as letters, so one comparison also catches two showing at
  // once, as "ns" would.
  auto shown = [](MenuItemSprite* it) {
    std::string r;
    if (it->getNormalImage() && it->getNormalImage()->isVisible()) r += "n";
    if (it->getSelectedImage() && it->getSelectedImage()->isVisible()) r += "s";
    if (it->getDisabledImage() && it->getDisabledImage()->isVisible()) r += "d";
    return r;
  };
  EXPECT_EQ(shown(full), "n");
  full->selected();
  EXPECT_EQ(shown(full), "s");
  full->unselected();
  full->setEnabled(false);
  EXPECT_EQ(shown(full), "d");
  // This item has neither a selected nor a disabled picture, so the normal one must stay visible
  // in both states.
  plain->selected();
  EXPECT_EQ(shown(plain), "n");
  plain->setEnabled(false);
  EXPECT_EQ(shown(plain), "n");
  EXPECT_EQ(full->getContentSize(), Size(10, 10));

  // Replacing a picture takes the old one out of the tree.
  Node* s2 = block(10, 10);
  full->setSelectedImage(s2);
  EXPECT_EQ(s->getParent(), nullptr);
  EXPECT_EQ(s2->getParent(), full);
}

TEST_F(MenuTest, DisabledItemDoesNotFireWhenActivated) {
  item->setEnabled(false);
  // Calls the item directly, without a touch, so the item itself must refuse while disabled.
  item->activate();
  EXPECT_EQ(activations, 0);
  item->setEnabled(true);
  item->activate();
  EXPECT_EQ(activations, 1);
}

TEST_F(MenuTest, AlignsItemsAroundTheOrigin) {
  Menu* m = Menu::create();
  MenuItem* a = MenuItem::create();
  MenuItem* b = MenuItem::create();
  MenuItem* c = MenuItem::create();
  a->setContentSize(Size(40, 20));
  b->setContentSize(Size(60, 30));
  c->setContentSize(Size(20, 40));
  m->addChild(a);
  m->addChild(b);
  m->addChild(c);
  // Items run from the top down in the order they were added: a spans 55 to 35, b 25 to -5 and c
  // -15 to -55.
  m->alignItemsVertically(10);
  // 20 + 30 + 40 + 2 * 10 = 110 tall, centred on 0.
  EXPECT_FLOAT_EQ(a->rect().maxY(), 55);
  EXPECT_FLOAT_EQ(a->rect().minY() - b->rect().maxY(), 10);
  EXPECT_FLOAT_EQ(b->rect().minY() - c->rect().maxY(), 10);
  EXPECT_FLOAT_EQ(c->rect().minY(), -55);
  // Now they run left to right: a from -65 to -25, b from -20 to 40, c from 45 to 65. The heights
  // left by the vertical pass must be reset, hence the check that b is back at y 0.
  m->alignItemsHorizontally(5);
  // 40 + 60 + 20 + 2 * 5 = 130 wide.
  EXPECT_FLOAT_EQ(a->rect().minX(), -65);
  EXPECT_FLOAT_EQ(b->rect().minX() - a->rect().maxX(), 5);
  EXPECT_FLOAT_EQ(c->rect().maxX(), 65);
  EXPECT_FLOAT_EQ(b->getPositionY(), 0);
}

TEST_F(MenuTest, PartsClippedAwayByAScrollViewTakeNoTouches) {
  // A 200 x 100 view at (0, 0); the item straddles its top edge (y 60.5..120.5).
  ScrollView* view = ScrollView::create(Size(200, 100));
  view->setContentSize(Size(200, 100));
  scene->addChild(view);
  menu->setPosition(Vec2(320, 50));
  view->addChild(menu);
  // The item reaches up to 120.5 but the view ends at 100, so y 110 hits the clipped part and y 80
  // the visible one.
  tap(Vec2(140, 110));  // on the item, above the view
  EXPECT_EQ(activations, 0);
  tap(Vec2(140, 80));
  EXPECT_EQ(activations, 1);
}

}  // namespace
