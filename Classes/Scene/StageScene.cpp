/*
 * Builds the scrolling grid of stage tiles for the chapter held in the stage service, and the
 * difficulty dialog that covers it. CStageScene::init binds the screen graph, works out rows and
 * scroll offset, then calls addTile once per stage; each tile button carries its stage ID as its
 * tag. A tap runs cellCallback, which stores that ID in CStageService and opens CDifficuty. The
 * dialog's choice adds the difficulty and the stage info ID before the item screen opens. The
 * service is the shared state, and the stage has to be stored before the dialog, which reads it.
 */
#include "StageScene.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "GameTables.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/control_button.h"
#include "engine/label.h"
#include "engine/menu.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"

BORRELS_TAP_MENU_CREATE(CStageMenu)

namespace {

// Tags are unique only within one graph, so the three groups reuse numbers: 1000 is the back
// button, a tile's button and the dialog's menu. Look a tag up only in its own graph.
enum {
  kBackTag = 1000,
  kCoinTag = 1001,
  kSettingsTag = 1003,
  kRoleInfoTag = 1005,
  kShareTag = 1006,
  // Tile graph.
  kTileButtonTag = 1000,
  kStar1Tag = 1001,
  kStar2Tag = 1002,
  kStar3Tag = 1003,
  kPlateTag = 1004,
  // Difficulty dialog.
  kDifficultyMenuTag = 1000,
  kEasyTag = 1001,
  kNormalTag = 1002,
  kHardTag = 1003,
};

const STopRow kTopRow = {kBackTag, kSettingsTag, kRoleInfoTag, kShareTag};
constexpr const char* kGraph = "scene/SGS.ccbi";
constexpr const char* kTileGraph = "scene/SGS01.ccbi";
constexpr const char* kTileFrames = "SGS01.plist";
constexpr const char* kDifficultyGraph = "scene/ND.ccbi";
constexpr float kTile = 150, kViewHeight = 600;

// Either singleton may be null; callers test for that or, like addTile, rely on a test made
// earlier.
CPlayerEntity* Record() { return CSingleton<CPlayerEntity>::g_pSingleton; }
CStageService* Stages() { return CSingleton<CStageService>::g_pSingleton; }

// Finds the frame by name in the sprite frame cache. d has to be 0 to 9, which the callers ensure
// with a remainder by 10.
engine::Sprite* Digit(int d) {
  char frame[32];
  std::snprintf(frame, sizeof frame, "SGS_shuzi%d_BT.png", d);
  return engine::Sprite::createWithSpriteFrameName(frame);
}

}  // namespace

// ---------------------------------------------------------------- grid

const SGraphContract& CStageScene::GraphContract() {
  static const SGraphContract contract = {
      "CStageScene", kGraph,
      TopRowTags(kTopRow, {
                              {kCoinTag, ENodeKind::Label, "coins"},
                          })};
  return contract;
}

const SGraphContract& CStageScene::TileContract() {
  static const SGraphContract contract = {"CStageScene tile",
                                          kTileGraph,
                                          {
                                              {kTileButtonTag, ENodeKind::MenuItem, "stage button"},
                                              {kStar1Tag, ENodeKind::Sprite, "first star"},
                                              {kStar2Tag, ENodeKind::Sprite, "second star"},
                                              {kStar3Tag, ENodeKind::Sprite, "third star"},
                                              {kPlateTag, ENodeKind::Node, "number plate"},
                                          }};
  return contract;
}

// The scroll view holds this scene as its delegate, so that link is cut before the base class
// drops the children. With the pointer cleared, a second call skips this part and getScrollView
// returns null.
void CStageScene::onExit() {
  // The view goes with the children the layer base drops.
  if (m_pScrollView) {
    m_pScrollView->setDelegate(nullptr);
    m_pScrollView = nullptr;
  }
  CMyLayerBase::onExit();
}

CStageScene::~CStageScene() {
  engine::SpriteFrameCache::instance().removeSpriteFramesFromFile(kTileFrames);
}

bool CStageScene::init() {
  CGraphBinder bind(GraphContract(), AddNodeGraphFromFile(kGraph));
  auto onTop = [this](engine::Ref* s, engine::ControlEvent e) { touchUpAction(s, e); };
  BindTopRow(bind, kTopRow, onTop);
  if (engine::Label* coins = bind.get<engine::Label>(kCoinTag))
    if (g_playerAttribute) coins->setString(std::to_string(g_playerAttribute->m_nCoin));
  if (!bind.ok()) return false;

  // Loaded before the first addTile call, since Digit creates its sprites by frame name.
  engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kTileFrames);
  m_pScrollView = engine::ScrollView::create(engine::Size(640, kViewHeight));
  m_pScrollView->setDirection(engine::ScrollDirection::Vertical);
  m_pScrollView->setPosition(engine::Vec2(0, 200));
  m_pScrollView->setDelegate(this);

  CStageService* stages = Stages();
  CPlayerEntity* record = Record();
  // Without a stage service this is -1, which fails the range test below, so the service's
  // getStageCount is reached only when stages is not null.
  const int chapter = stages ? stages->m_nChapterID : -1;
  // No chapter chosen (nothing leads here without one): an empty grid.
  const bool known =
      chapter >= 1 && chapter <= static_cast<int>(GetChapterListTable()->GetItemCount());
  const int n = known ? std::max(0, stages->getStageCount(chapter)) : 0;
  // How many stages the record has opened; tiles with an index below it can be tapped. Without a
  // record it is 0 and the whole grid is disabled.
  const int open = record ? record->getStageCount(chapter, 1) : 0;
  // Rounds up to whole rows; extra counts the rows beyond the four that fill the view. With 14
  // stages rows is 16 / 3 = 5 and extra is 1, so the content is 750 high and the offset of -150
  // shows the top row first. Up to 12 stages, extra is 0 and the height stays 600.
  const int rows = (n + 2) / 3;
  const int extra = std::max(rows - 4, 0);
  m_pScrollView->setContentSize(engine::Size(530, std::max(rows * kTile, kViewHeight)));
  m_pScrollView->setContentOffset(engine::Vec2(0, -extra * kTile), true);
  for (int i = 0; i < n; ++i) addTile(chapter, i, open, extra);

  addChild(m_pScrollView);
  setKeypadEnabled(true);
  return true;
}

// Needs a stage service, which holds because init calls this only when the chapter is known. init
// ignores the result, so a tile graph that fails to load leaves a gap in the grid.
bool CStageScene::addTile(int chapter, int i, int open, int extra) {
  const int stage = Stages()->getStageID(chapter, i);
  engine::Layer* tile = engine::Layer::create();
  TRefCountPtr<engine::Node> graph = LoadNodeGraphFromFile(kTileGraph);
  CGraphBinder bind(TileContract(), graph.get());
  if (!graph) return false;
  graph->setPosition(engine::Vec2(-93, -90));

  engine::MenuItem* button = bind.get<engine::MenuItem>(kTileButtonTag);
  if (button) {
    if (auto* sprite = dynamic_cast<engine::MenuItemSprite*>(button))
      if (engine::Node* pressed = sprite->getSelectedImage())
        pressed->setPosition(pressed->getPosition() + engine::Vec2(-10, -11));
    // Keeps a reference while the button has no parent; otherwise taking it out of the graph could
    // free it before the menu holds it.
    engine::RefPtr<engine::MenuItem> keep(button);
    button->removeFromParentAndCleanup(false);
    // Replaces the graph's tag with the stage ID that cellCallback reads back, so the button must
    // be fetched by its graph tag before this.
    button->setTag(stage);
    button->setCallback([this](engine::Ref* s) { cellCallback(s); });
    if (CStageMenu* menu = CStageMenu::createWithArray({button})) {
      // Same offset as the graph, because the button has left it and must still line up with the
      // stars and the plate.
      menu->setPosition(engine::Vec2(-93, -90));
      tile->addChild(menu);
    }
  }

  engine::Sprite* stars[] = {bind.get<engine::Sprite>(kStar1Tag),
                             bind.get<engine::Sprite>(kStar2Tag),
                             bind.get<engine::Sprite>(kStar3Tag)};
  const int earned = Record() ? Record()->getStageStarNum(chapter, stage) : 0;
  // A count outside 0 to 3 leaves the stars as the graph has them. For 2, the test s < earned
  // holds for 0 and 1, so the first two show.
  if (earned >= 0 && earned <= 3)
    for (int s = 0; s < 3; ++s)
      if (stars[s]) stars[s]->setVisible(s < earned);

  tile->addChild(graph.get());

  engine::Node* plate = bind.get<engine::Node>(kPlateTag);
  if (i < open) {
    if (button) button->setEnabled(true);
    if (plate) plate->setVisible(true);
    const int k = i + 1;
    engine::Layer* digits = engine::Layer::create();
    digits->setPosition(engine::Vec2(0, 10));
    if (engine::Sprite* units = Digit(k % 10)) digits->addChild(units);
    if (k > 9) {
      // Two digits at most: the frames cover 0 to 9 and a chapter has at
      // most 30 stages.
      if (engine::Sprite* tens = Digit((k / 10) % 10)) {
        tens->setPosition(engine::Vec2(-26, 0));
        digits->addChild(tens);
      }
      // Stage 12 has its 2 at x 0 and its 1 at -26; moving the layer to 12 puts them at 12 and
      // -14, roughly around the spot of a single digit.
      digits->setPosition(engine::Vec2(12, 10));
    }
    tile->addChild(digits);
  } else {
    if (button) button->setEnabled(false);
    if (plate) plate->setVisible(false);
  }
  // Later rows sit lower. With 14 stages (extra 1), index 0 lands at (160, 670), which the scroll
  // offset of -150 brings to 520, and index 13, in row 4 and column 1, lands at (310, 70).
  tile->setPosition(engine::Vec2((i % 3) * kTile + 160, (extra - i / 3) * kTile + 520));
  m_pScrollView->addChild(tile);
  return true;
}

void CStageScene::touchUpAction(engine::Ref* sender, engine::ControlEvent event) {
  if (event != engine::ControlEvent::TouchUpInside) return;
  auto* node = dynamic_cast<engine::Node*>(sender);
  if (!node || !g_playerAttribute) return;
  switch (node->getTag()) {
    case kBackTag:
      OpenScreen(EScreen::Chapter);
      break;
    case kSettingsTag:
      OpenSettingsReturningTo(RETURN_TO_STAGE);
      break;
    case kRoleInfoTag:
      OpenRoleInfoReturningTo(RETURN_TO_STAGE);
      break;
    default:
      break;
  }
}

void CStageScene::cellCallback(engine::Ref* sender) {
  auto* node = dynamic_cast<engine::Node*>(sender);
  if (!node || !Stages()) return;
  // Stored before the dialog is created, because CDifficuty::init reads it to find which
  // difficulties are open.
  Stages()->m_nStageID = node->getTag();
  if (CDifficuty* dialog = CDifficuty::create()) addChild(dialog, 10);
}

void CStageScene::keyBackClicked() { OpenScreen(EScreen::Chapter); }

// ---------------------------------------------------------------- difficulty

const SGraphContract& CDifficuty::GraphContract() {
  static const SGraphContract contract = {"CDifficuty",
                                          kDifficultyGraph,
                                          {
                                              {kDifficultyMenuTag, ENodeKind::Menu, "menu"},
                                              {kEasyTag, ENodeKind::MenuItem, "difficulty 1"},
                                              {kNormalTag, ENodeKind::MenuItem, "difficulty 2"},
                                              {kHardTag, ENodeKind::MenuItem, "difficulty 3"},
                                          }};
  return contract;
}

bool CDifficuty::init() {
  CGraphBinder bind(GraphContract(), AddNodeGraphFromFile(kDifficultyGraph));
  auto onClick = [this](engine::Ref* s) { clickMenuCallback(s); };
  engine::MenuItem* easy = bind.menuItem(kEasyTag, onClick);
  engine::MenuItem* normal = bind.menuItem(kNormalTag, onClick);
  engine::MenuItem* hard = bind.menuItem(kHardTag, onClick);
  // The menu needs its own priority ahead of the layer's -256 below: the layer swallows every
  // touch, so the buttons would get none if it came first.
  if (engine::Menu* menu = bind.get<engine::Menu>(kDifficultyMenuTag)) menu->setTouchPriority(-384);
  // The three buttons are used without null checks from here on, so a failed binding has to return
  // first.
  if (!bind.ok()) return false;

  CStageService* stages = Stages();
  // The highest difficulty opened for this stage: 1 enables only the first button, 2 the first
  // two, 3 all of them. Without a record or a service only the first is enabled.
  const int d = Record() && stages
                    ? Record()->getStageDifficuty(stages->m_nChapterID, stages->m_nStageID)
                    : 1;
  easy->setEnabled(true);
  if (d == 1) {
    normal->setEnabled(false);
    hard->setEnabled(false);
  } else {
    normal->setEnabled(true);
    hard->setEnabled(d != 2);
  }
  setKeypadEnabled(true);
  setTouchPriority(-256);
  setSwallowsTouches(true);
  setTouchEnabled(true);
  return true;
}

void CDifficuty::clickMenuCallback(engine::Ref* sender) {
  auto* node = dynamic_cast<engine::Node*>(sender);
  if (!node) return;
  int d = 0;
  switch (node->getTag()) {
    case kEasyTag:
      d = 1;
      break;
    case kNormalTag:
      d = 2;
      break;
    case kHardTag:
      d = 3;
      break;
    default:
      return;
  }
  setStageDifficutyInfo(d);
  OpenScreen(EScreen::ItemSelect);
}

void CDifficuty::setStageDifficutyInfo(const int& difficulty) {
  CStageService* stages = Stages();
  if (!stages) return;
  stages->m_nDifficulty = difficulty;
  // Each stage takes three consecutive info IDs, one per difficulty: stage 201 at difficulty 3
  // gives 201 + 3 - 1 = 203. Stage IDs therefore have to lie at least three apart.
  stages->m_nStageInfoID = stages->m_nStageID + difficulty - 1;
}
