// The shared screen glue, and every screen of the build against the shipped
// data: each graph keeps its screen's contract, and each screen enters and
// leaves without leaving objects or textures behind.
#include <gtest/gtest.h>

#include "ScreenDirectory.h"
#include "ScreenKit.h"
#include "engine/label.h"
#include "engine/menu.h"
#include "engine/node_graph.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"
#include "screen_fixture.h"

namespace {

const SGraphContract kFixtureContract = {"CFixtureScreen",
                                         "fixture.ccbi",
                                         {
                                             {1, ENodeKind::Label, "title"},
                                             {2, ENodeKind::MenuItem, "start button"},
                                             {3, ENodeKind::Sprite, "badge", /*optional=*/true},
                                             {4, ENodeKind::Sprite, "picture"},
                                         }};

engine::NodeGraphResult FixtureGraph(const char* json) {
  return engine::NodeGraphReader().readFromString(json, "fixture.ccbi");
}

constexpr const char* kGoodGraph = R"({"root": {"type": "Layer", "children": [
  {"type": "Label", "tag": 1, "text": "Title"},
  {"type": "Menu", "children": [{"type": "MenuItemImage", "tag": 2, "normal": "fixture.png"}]},
  {"type": "Sprite", "tag": 4}]}})";

// Tag 2 is a label, tag 4 is missing, optional tag 3 is missing.
constexpr const char* kBrokenGraph = R"({"root": {"type": "Layer", "children": [
  {"type": "Label", "tag": 1, "text": "Title"},
  {"type": "Label", "tag": 2, "text": "not a button"}]}})";

using ScreenKitTest = testsupport::EngineTest;

TEST_F(ScreenKitTest, BinderHandsOutTypedNodesAndWiresButtons) {
  engine::NodeGraphResult g = FixtureGraph(kGoodGraph);
  ASSERT_TRUE(g);
  CGraphBinder bind(kFixtureContract, g.root.get());
  int clicks = 0;
  engine::Label* title = bind.get<engine::Label>(1);
  engine::MenuItem* start = bind.menuItem(2, [&](engine::Ref*) { ++clicks; });
  ASSERT_NE(nullptr, title);
  ASSERT_NE(nullptr, start);
  EXPECT_EQ(nullptr, bind.get<engine::Sprite>(3));  // optional and absent: fine
  EXPECT_NE(nullptr, bind.get<engine::Sprite>(4));
  EXPECT_TRUE(bind.ok());
  start->activate();
  EXPECT_EQ(1, clicks);
  EXPECT_TRUE(CheckGraphContract(kFixtureContract, g.root.get()).empty());
}

TEST_F(ScreenKitTest, MissingAndWrongKindNodesAreNamedAndFailTheSetUp) {
  engine::NodeGraphResult g = FixtureGraph(kBrokenGraph);
  ASSERT_TRUE(g);
  testsupport::LogCapture log;
  CGraphBinder bind(kFixtureContract, g.root.get());
  EXPECT_NE(nullptr, bind.get<engine::Label>(1));
  EXPECT_EQ(nullptr, bind.menuItem(2, nullptr));
  EXPECT_EQ(nullptr, bind.get<engine::Sprite>(3));
  EXPECT_EQ(nullptr, bind.get<engine::Sprite>(4));
  EXPECT_FALSE(bind.ok());
  EXPECT_TRUE(
      log.contains("CFixtureScreen: fixture.ccbi: tag 2 (start button) is a Label, "
                   "expected menu item"));
  EXPECT_TRUE(
      log.contains("CFixtureScreen: fixture.ccbi: tag 4 (picture, expected sprite) is "
                   "missing"));
  EXPECT_FALSE(log.contains("tag 3"));

  EXPECT_EQ((std::vector<std::string>{
                "fixture.ccbi (CFixtureScreen): tag 2 (start button) is a Label, expected a "
                "menu item",
                "fixture.ccbi (CFixtureScreen): tag 4 (picture) is missing, expected a sprite"}),
            CheckGraphContract(kFixtureContract, g.root.get()));
}

TEST_F(ScreenKitTest, AnUnreadableGraphFailsEveryRequiredLookup) {
  testsupport::LogCapture log;
  CGraphBinder bind(kFixtureContract, nullptr);
  EXPECT_FALSE(bind.ok());
  EXPECT_EQ(nullptr, bind.get<engine::Label>(1));
  EXPECT_TRUE(log.contains("CFixtureScreen: fixture.ccbi could not be loaded"));
  EXPECT_EQ(std::vector<std::string>{"fixture.ccbi (CFixtureScreen): cannot be read"},
            CheckGraphContract(kFixtureContract, nullptr));
}

TEST_F(ScreenKitTest, ReturnCodesNameTheirScreens) {
  struct Case {
    int code;
    bool known;
    EScreen screen;
  } cases[] = {{1, true, EScreen::Mode},  {2, true, EScreen::Chapter},
               {3, true, EScreen::Stage}, {4, true, EScreen::ItemSelect},
               {0, false, EScreen::Mode}, {5, false, EScreen::Mode},
               {-1, false, EScreen::Mode}};
  for (const Case& c : cases) {
    EScreen got = EScreen::RandomItem;
    EXPECT_EQ(c.known, ScreenForReturnCode(c.code, &got)) << "code " << c.code;
    if (c.known) {
      EXPECT_EQ(c.screen, got) << "code " << c.code;
    }
  }
}

class ShippedScreensTest : public testsupport::ScreenTest {};

TEST_F(ShippedScreensTest, EveryShippedGraphKeepsItsContract) {
  launch();
  std::vector<std::string> faults;
  for (const SGraphContract* c : AllGraphContracts())
    for (const std::string& f : CheckShippedGraph(*c)) faults.push_back(f);
  EXPECT_EQ(std::vector<std::string>{}, faults);
}

// Entering and then leaving a screen gives back the live objects and the
// textures it made (the layer base drops unused textures when it leaves).
TEST_F(ShippedScreensTest, EveryScreenEntersAndLeavesCleanly) {
  launch();
  // The next screen is what frees the last one's pictures (the layer base
  // drops unused textures when it enters), so leave for an empty screen.
  auto blank = [this] {
    auto* next = new CMyLayerBase();
    next->autorelease();
    ASSERT_TRUE(show(SceneWithLayer(next)));
    settle();
  };
  blank();
  const long objectsBefore = engine::Ref::liveCount();
  const size_t texturesBefore = engine::TextureCache::instance().textureCount();
  auto enterAndLeave = [&](const std::string& name, engine::Scene* scene) {
    ASSERT_NE(nullptr, scene) << name << " could not be made";
    ASSERT_TRUE(show(scene)) << name;
    runFor(1.0f);
    blank();
    EXPECT_EQ(objectsBefore, engine::Ref::liveCount()) << name << " left objects alive";
    EXPECT_EQ(texturesBefore, engine::TextureCache::instance().textureCount())
        << name << " left textures cached";
  };
  for (EScreen s : AllScreens())
    // The exit screen ends the application (its own test checks it leaves cleanly).
    if (s != EScreen::ExitGame) enterAndLeave(ScreenName(s), CreateScreenScene(s));
  for (int mode : AllBattleModes())
    enterAndLeave("battle of mode " + std::to_string(mode), CreateBattleScene(mode));
}

}  // namespace
