/*
 * Builds the hub menu from a node graph, replaces the graph's bottom row with one made in code,
 * and routes button presses by tag. init binds and lowers the mode buttons, removes the graph's
 * own row and then creates a new menu that reuses three of its tags. Mode presses reach
 * menuClickHandle, which sets _gold_mos and the stage service's game mode before it opens the next
 * screen. Bottom-row presses reach touchUpAction, which opens a screen that is told to return
 * here.
 */
#include "ModeScene.h"

#include "ModeValues.h"
#include "PlayerAttrib.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/action.h"
#include "engine/menu.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"

namespace {

enum {
  kStoryTag = 1001,
  kEndlessTag = 1002,
  kChallengeTag = 1003,
  kUnusedTag = 1004,
  kSettingsTag = 1005,
  kEditorShareTag = 1006,
  kRoleInfoTag = 1007,
  kShareTag = 1008,
};

constexpr const char* kGraph = "scene/MS.ccbi";

}  // namespace

const SGraphContract& CModeScene::GraphContract() {
  static const SGraphContract contract = {
      "CModeScene",
      kGraph,
      {
          {kStoryTag, ENodeKind::MenuItem, "story button"},
          {kEndlessTag, ENodeKind::MenuItem, "endless button"},
          {kChallengeTag, ENodeKind::MenuItem, "challenge button"},
          {kUnusedTag, ENodeKind::MenuItem, "unused mode button", true},
          // The editor's own bottom row; the screen builds its own instead.
          {kSettingsTag, ENodeKind::Node, "editor settings button", true},
          {kEditorShareTag, ENodeKind::Node, "editor button", true},
          {kRoleInfoTag, ENodeKind::Node, "editor role-info button", true},
          {kShareTag, ENodeKind::Node, "editor share button", true},
      }};
  return contract;
}

bool CModeScene::init() {
  setKeypadEnabled(true);
  engine::SpriteFrameCache::instance().addSpriteFramesWithFile("scene/menubj.plist");
  if (engine::Sprite* back = engine::Sprite::createWithSpriteFrameName("asd.png")) {
    back->setPosition(engine::Vec2(320, 480));
    addChild(back);
  }
  if (engine::Sprite* light = engine::Sprite::create("scene/Light.png")) {
    light->setPosition(engine::Vec2(450, 770));
    // One turn of 360 degrees takes 100 seconds and then starts again, so the light moves at 3.6
    // degrees a second.
    light->runAction(engine::RepeatForever::create(engine::RotateBy::create(100, 360)));
    addChild(light);
  }

  CGraphBinder bind(GraphContract(), AddNodeGraphFromFile(kGraph));
  auto onMode = [this](engine::Ref* sender) { menuClickHandle(sender); };
  // Pairs with modes[] by index: story drops 41 points, endless 61 and challenge 85, each from
  // where the graph put it.
  const float drops[] = {41, 61, 85};
  const int modes[] = {kStoryTag, kEndlessTag, kChallengeTag};
  for (int i = 0; i < 3; ++i)
    if (engine::MenuItem* item = bind.menuItem(modes[i], onMode))
      item->setPositionY(item->getPosition().y - drops[i]);
  if (engine::MenuItem* unused = bind.get<engine::MenuItem>(kUnusedTag)) {
    unused->setEnabled(false);
    unused->setVisible(false);
  }
  // The new row below reuses the settings, role-info and share tags, so the graph's nodes with
  // those tags go first.
  for (int tag : {kSettingsTag, kEditorShareTag, kRoleInfoTag, kShareTag})
    if (engine::Node* editorButton = bind.get<engine::Node>(tag)) {
      editorButton->setVisible(false);
      editorButton->removeFromParentAndCleanup(true);
    }
  if (!bind.ok()) return false;

  auto onRow = [this](engine::Ref* sender) { touchUpAction(sender); };
  struct SRowButton {
    int tag;
    const char* normal;
    const char* pressed;
    // Offset from the menu's own position: -180 in a menu at 320 puts the settings button at 140.
    float x;
  } const row[] = {
      {kSettingsTag, "scene/TY_anniu1_BT.png", "scene/TY_anniu1jinyong_BT.png", -180},
      {kRoleInfoTag, "scene/TY_anniu3_BT.png", "scene/TY_anniu3jinyong_BT.png", -60},
      {kShareTag, "scene/TY_anniu4jinyong_BT.png", "scene/TY_anniu4_BT.png", 180},
  };
  engine::Menu* bottom = engine::Menu::create();
  for (const SRowButton& b : row) {
    engine::MenuItemImage* item = engine::MenuItemImage::create(b.normal, b.pressed, onRow);
    item->setTag(b.tag);
    item->setPosition(engine::Vec2(b.x, 40.5f));
    // The share button is shown but takes no presses, and touchUpAction has no case for it.
    if (b.tag == kShareTag) item->setEnabled(false);
    bottom->addChild(item);
  }
  bottom->setPosition(engine::Vec2(320, 50));
  addChild(bottom, 1);

  setTouchPriority(0);
  // Works with onTouchBegan, which returns true: a touch this layer claims is not passed on to
  // layers behind it.
  setSwallowsTouches(true);
  setTouchEnabled(true);
  return true;
}

void CModeScene::menuClickHandle(engine::Ref* sender) {
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  auto* node = dynamic_cast<engine::Node*>(sender);
  // Without a stage service the whole press is dropped, so _gold_mos does not change without the
  // matching game mode.
  if (!node || !stage) return;
  switch (node->getTag()) {
    case kStoryTag:
      _gold_mos = 0;
      stage->setGameMode(ITEM_MODE_STORY);
      OpenScreen(EScreen::Chapter);
      break;
    case kEndlessTag:
      _gold_mos = 2;
      stage->setGameMode(ITEM_MODE_ENDLESS);
      OpenScreen(EScreen::ItemSelect);
      break;
    case kChallengeTag:
      _gold_mos = 1;
      stage->setGameMode(ITEM_MODE_CHALLENGE);
      OpenScreen(EScreen::ItemSelect);
      break;
    default:
      break;
  }
}

void CModeScene::touchUpAction(engine::Ref* sender) {
  auto* node = dynamic_cast<engine::Node*>(sender);
  if (!node || !g_playerAttribute) return;
  switch (node->getTag()) {
    case kSettingsTag:
      OpenSettingsReturningTo(RETURN_TO_MODE);
      break;
    case kRoleInfoTag:
      OpenRoleInfoReturningTo(RETURN_TO_MODE);
      break;
    default:
      break;
  }
}

void CModeScene::keyBackClicked() { OpenScreen(EScreen::ExitGame); }
