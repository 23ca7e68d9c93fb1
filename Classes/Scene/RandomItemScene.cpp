/*
 * Grants an endless run's prizes and coins while the screen is being built, then shows them in
 * panels and on a scrolling grid. init binds the graph, adds an exit menu, then passes each drop
 * through renderSelectedItem and addItemToPlayer and the coins through setRewardInfo.
 * initScrollView works from the copy in m_vecPrizes, because the run's own map is empty by then.
 * scrollViewDidScroll keeps the thumb in step with the board, and both exits end in leave, which
 * resets the run before the mode screen opens.
 */
#include "RandomItemScene.h"

#include <algorithm>
#include <string>

#include "GameTables.h"
#include "ModeValues.h"
#include "PlayerAttrib.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/settings_store.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

BORRELS_TAP_MENU_CREATE(CRandomItemMenu)

namespace {

enum {
  kBoardParentTag = 1000,
  kHidden1Tag = 1002,
  kHidden2Tag = 1003,
  kHidden3Tag = 1004,
  kHidden4Tag = 1005,
  kTrackTag = 1006,
  kThumbTag = 1007,
  kNoPrizeTag = 2000,
  kExitTag = 2002,
  kDiamondTag = 3000,
  kCoinTag = 3001,
  kPanel0Tag = 3010,
  // Panels count from 1 here, so the pictures have tags 4000 to 4002 and the counts below 5000 to
  // 5002.
  kPanelPictureTag = 3999,  // + k
  kPanelCountTag = 4999,    // + k
  // Has the same number as kBoardParentTag, so look for it beneath a cell and not from the screen.
  kCellDimTag = 1000,
};

constexpr const char* kGraph = "scene/ChouJiang.ccbi";
// The view is three cells wide and high, 3 * 135 = 405, so nine prizes fit without scrolling.
constexpr float kView = 405, kCell = 135;
// The travel is top less bottom, 642 - 312 = 330; change the three together.
constexpr float kThumbTop = 642, kThumbBottom = 312, kThumbTravel = 330;
// IDs up to and including 100 are equipment; higher ones are items that are counted.
constexpr int kLastEquipID = 100;

CStageService* Stages() { return CSingleton<CStageService>::g_pSingleton; }

void ShowPicture(engine::Sprite* sprite, const std::string& file) {
  if (!sprite || file.empty()) return;
  if (engine::Texture2D* t = engine::TextureCache::instance().addImage(file)) {
    sprite->setTexture(t);
    // Setting a texture leaves the sprite's old rectangle in place, so it is set to the whole new
    // picture.
    sprite->setTextureRect(engine::Rect(0, 0, t->contentSize().width, t->contentSize().height));
  }
}

}  // namespace

const SGraphContract& CRandomItemScene::GraphContract() {
  static const SGraphContract contract = {
      "CRandomItemScene",
      kGraph,
      {
          {kBoardParentTag, ENodeKind::Node, "parent of the prize board"},
          {kNoPrizeTag, ENodeKind::Node, "shown when the run has no prize"},
          {kDiamondTag, ENodeKind::Label, "diamonds"},
          {kCoinTag, ENodeKind::Label, "run coins"},
          {kPanel0Tag, ENodeKind::Node, "result panel 1"},
          {kPanel0Tag + 1, ENodeKind::Node, "result panel 2"},
          {kPanel0Tag + 2, ENodeKind::Node, "result panel 3"},
          {kPanelPictureTag + 1, ENodeKind::Sprite, "panel 1 picture"},
          {kPanelPictureTag + 2, ENodeKind::Sprite, "panel 2 picture"},
          {kPanelPictureTag + 3, ENodeKind::Sprite, "panel 3 picture"},
          {kPanelCountTag + 1, ENodeKind::Label, "panel 1 count"},
          {kPanelCountTag + 2, ENodeKind::Label, "panel 2 count"},
          {kPanelCountTag + 3, ENodeKind::Label, "panel 3 count"},
          {kTrackTag, ENodeKind::Sprite, "scroll track"},
          {kThumbTag, ENodeKind::Sprite, "scroll thumb"},
          {kExitTag, ENodeKind::MenuItem, "exit"},
          {kHidden1Tag, ENodeKind::MenuItem, "unused button"},
          {kHidden2Tag, ENodeKind::MenuItem, "unused button"},
          {kHidden3Tag, ENodeKind::Label, "unused label"},
          {kHidden4Tag, ENodeKind::Label, "unused label"},
      }};
  return contract;
}

bool CRandomItemScene::init() {
  CGraphBinder bind(GraphContract(), AddNodeGraphFromFile(kGraph));
  m_pBoardParent = bind.get<engine::Node>(kBoardParentTag);
  m_pNoPrize = bind.get<engine::Node>(kNoPrizeTag);
  m_pDiamondLabel = bind.get<engine::Label>(kDiamondTag);
  m_pCoinLabel = bind.get<engine::Label>(kCoinTag);
  for (int k = 0; k < 3; ++k) m_pPanels[k] = bind.get<engine::Node>(kPanel0Tag + k);
  m_pTrack = bind.get<engine::Sprite>(kTrackTag);
  m_pThumb = bind.get<engine::Sprite>(kThumbTag);
  bind.menuItem(kExitTag, [this](engine::Ref* s) { menuClickHandle(s); });
  engine::MenuItem* unused1 = bind.get<engine::MenuItem>(kHidden1Tag);
  engine::MenuItem* unused2 = bind.get<engine::MenuItem>(kHidden2Tag);
  engine::Label* unused3 = bind.get<engine::Label>(kHidden3Tag);
  engine::Label* unused4 = bind.get<engine::Label>(kHidden4Tag);
  // Nothing is kept from these lookups; renderSelectedItem finds the nodes again by tag beneath
  // their panel.
  for (int k = 1; k <= 3; ++k) {
    bind.get<engine::Sprite>(kPanelPictureTag + k);
    bind.get<engine::Label>(kPanelCountTag + k);
  }
  // The code below uses the graph pointers without null checks. Nothing has been granted yet, so a
  // failure here leaves the run's prizes and coins in the record.
  if (!bind.ok() || !g_playerAttribute) return false;

  m_pBase = engine::Sprite::create("scene/db.png");
  if (m_pBase) {
    m_pBase->setPosition(engine::Vec2(320, 135));
    addChild(m_pBase, 5);
  }
  unused3->setVisible(false);
  unused4->setVisible(false);
  for (engine::MenuItem* b : {unused1, unused2}) {
    b->setEnabled(false);
    b->setVisible(false);
  }

  engine::SpriteFrameCache& frames = engine::SpriteFrameCache::instance();
  frames.addSpriteFramesWithFile("scene/rrrrrr.plist");
  engine::SpriteFrame* up = frames.spriteFrameByName("bbbbbb1.png");
  engine::SpriteFrame* down = frames.spriteFrameByName("bbbbbb2.png");
  // Without both frames m_pExitMenu stays null, which setRewardInfo allows for; the graph's exit
  // button, bound above, also leads to leave.
  if (up && down) {
    engine::MenuItemSprite* exit = engine::MenuItemSprite::create(
        engine::Sprite::createWithSpriteFrame(up), engine::Sprite::createWithSpriteFrame(down),
        [this](engine::Ref* s) { bbbbbb(s); });
    if (exit) {
      if (engine::Label* title = engine::Label::create(GetString(817), "Minijiankatong.ttf", 32)) {
        title->setPosition(
            engine::Vec2(exit->getContentSize().width / 2, exit->getContentSize().height / 2 + 3));
        exit->addChild(title);
      }
      m_pExitMenu = engine::Menu::create({exit});
      m_pExitMenu->setPosition(engine::Vec2(320, 165));
      addChild(m_pExitMenu, 5);
    }
  }
  if (!m_pExitMenu) ENGINE_LOGE("CRandomItemScene: no exit button frames in scene/rrrrrr.plist");

  m_pDiamondLabel->setString(std::to_string(g_playerAttribute->m_nDiamond));
  // Has to come before the grant, which shows one panel for each of the first three prizes.
  for (engine::Node* p : m_pPanels) p->setVisible(false);

  // Every prize and the coins reach the record together. The run's records
  // are emptied with the grant, so nothing of this run is granted twice.
  {
    engine::SettingsStore::Batch batch;
    for (const auto& drop : g_playerAttribute->m_mmapDropItem) {
      // This copy feeds the board later, after the run's map has been cleared.
      m_vecPrizes.push_back(drop);
      renderSelectedItem(drop.first, drop.second);
    }
    // Called after the loop because the number of prizes picks the look, and before the coins are
    // set to zero below.
    setRewardInfo(static_cast<int>(m_vecPrizes.size()), g_playerAttribute->m_nEndlessCoin);
    g_playerAttribute->m_mmapDropItem.clear();
    g_playerAttribute->m_nEndlessCoin = 0;
  }
  initScrollView();
  setKeypadEnabled(true);
  return true;
}

// Equipment is either owned or not, so its count is ignored and the result is 1. An item is stored
// as a new total: with 4 held and 3 dropped, 7 is stored and 3 returned.
int CRandomItemScene::addItemToPlayer(int prizeID, int count) {
  if (prizeID <= kLastEquipID) {
    g_playerAttribute->setEquipMap(prizeID);
    return 1;
  }
  g_playerAttribute->setItemMap(prizeID, g_playerAttribute->getItemCount(prizeID) + count);
  return count;
}

// Grants first and draws afterwards, so a prize past the third still reaches the player although
// no panel is left for it.
void CRandomItemScene::renderSelectedItem(int prizeID, int count) {
  const int given = addItemToPlayer(prizeID, count);
  m_vecGranted.push_back(prizeID);
  // Counts from 1, as the ID was added just before: the first prize gets k = 1, m_pPanels[0] and
  // the tags 4000 and 5000.
  const int k = static_cast<int>(m_vecGranted.size());
  if (k > 3) return;
  engine::Node* panel = m_pPanels[k - 1];
  panel->setVisible(true);
  if (Stages())
    ShowPicture(dynamic_cast<engine::Sprite*>(FindNodeByTag(panel, kPanelPictureTag + k)),
                Stages()->getDropItemIconRes(prizeID));
  // Shows the amount given, not the amount dropped: equipment dropped with a count of 5 reads 1.
  if (auto* label = dynamic_cast<engine::Label*>(FindNodeByTag(panel, kPanelCountTag + k)))
    label->setString(std::to_string(given));
}

// The prize count only picks the look; the coins are paid either way, so a run with no prizes and
// 50 coins still pays 50.
void CRandomItemScene::setRewardInfo(int prizeCount, int coins) {
  g_playerAttribute->MoneyIncome(MONEY_COIN, coins);
  const bool any = prizeCount != 0;
  m_pNoPrize->setVisible(!any);
  m_pBoardParent->setVisible(any);
  if (m_pBase) m_pBase->setVisible(any);
  if (m_pExitMenu) m_pExitMenu->setVisible(any);
  m_pCoinLabel->setString("X " + std::to_string(coins));
}

void CRandomItemScene::initScrollView() {
  const int n = static_cast<int>(m_vecPrizes.size());
  // Nine cells fill the view, so the track and thumb appear from the tenth prize on.
  m_pThumb->setVisible(n > 9);
  m_pTrack->setVisible(n > 9);

  engine::SpriteFrameCache::instance().addSpriteFramesWithFile("TY.plist");
  engine::SpriteBatchNode* batch = engine::SpriteBatchNode::create("TY.pvr.ccz", 29);
  m_pBoard = engine::ScrollView::create(engine::Size(kView, kView));
  if (!m_pBoard) return;
  m_pBoard->setDirection(engine::ScrollDirection::Vertical);
  m_pBoard->setPosition(engine::Vec2(120, 285));
  m_pBoard->setDelegate(this);
  m_pBoard->setTag(kBoardTag);
  // Added before the cells, so the backs of all cells lie beneath their buttons and pictures.
  if (batch) m_pBoard->addChild(batch);
  // Rounds up: 10 prizes need (10 + 2) / 3 = 4 rows.
  const int rows = (n + 2) / 3;
  // One or two rows still get the full height of the view; three rows come to the same 405.
  m_pBoard->setContentSize(engine::Size(530, rows > 2 ? rows * kCell : kView));
  // Rows that do not fit the view. Offset 0 shows the bottom of the content, so 10 prizes start at
  // -135 to bring the first row into sight.
  const int extra = std::max(rows - 3, 0);
  m_pBoard->setContentOffset(engine::Vec2(0, -extra * kCell), true);

  for (int i = 0; i < n; ++i) {
    // y grows upwards, so the first row stands highest. With 10 prizes extra is 1: prize 0 lies at
    // (65, 472) and prize 9, in the fourth row, at (65, 67).
    const engine::Vec2 at((i % 3) * kCell + 65, (extra - i / 3) * kCell + 337);
    if (batch)
      if (engine::Sprite* back = engine::Sprite::createWithSpriteFrameName("TY_DiKuang_BT.png")) {
        back->setPosition(at);
        batch->addChild(back);
      }
    engine::Layer* cell = engine::Layer::create();
    cell->setPosition(at);
    cell->setTag(i);
    engine::MenuItemImage* button = engine::MenuItemImage::createWithSpriteFrameNames(
        "TY_DaoJuKuang_BT.png", "TY_AnZhongFaGuang_BT.png");
    if (button) {
      button->setTag(i);
      if (CRandomItemMenu* menu = CRandomItemMenu::createWithArray({button})) {
        // With the anchor ignored and the position at zero, the menu shares the cell's origin,
        // where the button and the picture are centred.
        menu->ignoreAnchorPointForPosition(true);
        menu->setPosition(engine::Vec2(0, 0));
        cell->addChild(menu);
      }
    }
    const std::string icon = Stages() ? Stages()->getDropItemIconRes(m_vecPrizes[i].first) : "";
    // A prize without an icon still gets its cell, so m_vecCells and m_vecPrizes keep the same
    // indexes.
    if (engine::Sprite* picture = icon.empty() ? nullptr : engine::Sprite::create(icon))
      cell->addChild(picture);
    if (engine::Sprite* dim = engine::Sprite::createWithSpriteFrameName("TY_JinYongKuang_BT.png")) {
      dim->setVisible(false);
      cell->addChild(dim, 0, kCellDimTag);
    }
    // Wide enough for the count to read at phone size.
    if (engine::Label* count =
            engine::Label::create(std::to_string(m_vecPrizes[i].second), "Minijiankatong.ttf", 30,
                                  engine::Size(60, 36))) {
      count->setPosition(engine::Vec2(40, -42));
      cell->addChild(count);
    }
    m_pBoard->addChild(cell);
    m_vecCells.push_back(cell);
  }
  // Hangs from the board parent, so it is hidden with it when the run has no prize.
  m_pBoardParent->addChild(m_pBoard);
}

void CRandomItemScene::scrollViewDidScroll(engine::ScrollView* view) {
  ENGINE_LOGD("scroll");
  const int n = static_cast<int>(m_vecPrizes.size());
  // Up to nine prizes there is nothing to scroll, and with three rows the divisor below, 135 * 3 -
  // 405, would be zero.
  if (n < 10 || !view || !m_pThumb) return;
  const float rows = static_cast<float>((n + 2) / 3);
  const float y = view->getContainer()->getPosition().y;
  // Maps the offset to the thumb. With 10 prizes the content is 540 high: y = -135 gives 642, the
  // top, and y = 0 gives 642 - 330 = 312, the bottom.
  float thumb = kThumbTop - (y - (kView - kCell * rows)) / (kCell * rows - kView) * kThumbTravel;
  // Keeps the thumb on its track when the board is dragged past either end.
  thumb = std::min(kThumbTop, std::max(kThumbBottom, thumb));
  m_pThumb->setPosition(engine::Vec2(m_pThumb->getPosition().x, thumb));
}

void CRandomItemScene::menuClickHandle(engine::Ref* sender) {
  auto* node = dynamic_cast<engine::Node*>(sender);
  if (node && node->getTag() == kExitTag) leave();
}

void CRandomItemScene::bbbbbb(engine::Ref*) { leave(); }

void CRandomItemScene::leave() {
  // The win count and the used items would otherwise carry over into the next run; the drops and
  // coins were already emptied in init.
  worinima = 0;
  g_playerAttribute->m_mmapDropItem.clear();
  g_playerAttribute->m_nEndlessCoin = 0;
  g_playerAttribute->m_vecUsedItem.clear();
  OpenScreen(EScreen::Mode);
}
