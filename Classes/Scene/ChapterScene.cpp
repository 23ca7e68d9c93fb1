/*
 * Shows the chapters as a scrolling list and lets the player enter those already open. The screen
 * is both data source and delegate of its table view: the table asks it for the number of rows and
 * for each cell, and reports scrolling so that the thumb can follow. A cell's button carries its
 * chapter number as tag, and a tap reads that tag, checks it against the player's record and hands
 * the chapter to the stage service before the stage screen opens.
 */
#include "ChapterScene.h"

#include <cstdio>
#include <string>

#include "GameTables.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/control_button.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"

BORRELS_TAP_MENU_CREATE(CChapterMenu)

namespace {

// These numbers must match the tags in the two graph files, except kTableTag, which is given to
// the table view in init.
enum {
  kBackTag = 1001,
  kCoinTag = 1002,
  kSettingsTag = 1003,
  kRoleInfoTag = 1005,
  kShareTag = 1006,
  kThumbTag = 2001,
  kTrackTag = 2002,
  kTableTag = 3000,
  // Row graph.
  kPictureTag = 2000,
  kNameTag = 1030,
  kLockTag = 1031,
  kRowButtonTag = 1024,
};

const STopRow kTopRow = {kBackTag, kSettingsTag, kRoleInfoTag, kShareTag};
constexpr const char* kGraph = "scene/BGS.ccbi";
constexpr const char* kRowGraph = "scene/BGS01.ccbi";
constexpr float kRowWidth = 438, kRowHeight = 202, kListHeight = 606;
// The travel is one more than the distance between the ends (529), so the thumb is clamped at the
// bottom.
constexpr float kThumbTop = 249, kThumbBottom = -280, kThumbTravel = 530;

// Without a player record the answer is 0, which locks every chapter.
int OpenChapters() {
  CPlayerEntity* record = CSingleton<CPlayerEntity>::g_pSingleton;
  return record ? record->getChapterCount(1) : 0;
}

}  // namespace

// ---------------------------------------------------------------- row

const SGraphContract& CChapterCell::GraphContract() {
  static const SGraphContract contract = {"CChapterCell",
                                          kRowGraph,
                                          {
                                              {kPictureTag, ENodeKind::Sprite, "chapter picture"},
                                              {kNameTag, ENodeKind::Label, "chapter name"},
                                              {kLockTag, ENodeKind::Sprite, "lock mark"},
                                              {kRowButtonTag, ENodeKind::MenuItem, "row button"},
                                          }};
  return contract;
}

CChapterCell* CChapterCell::create() {
  auto* cell = new CChapterCell();
  // The cell is handed out autoreleased, so the caller must add it to a parent or retain it to
  // keep it.
  cell->autorelease();
  // The counted pointer holds the graph until it becomes a child of the cell; the bound pointers
  // are borrowed from that graph and live no longer than it does.
  TRefCountPtr<engine::Node> graph = LoadNodeGraphFromFile(kRowGraph);
  CGraphBinder bind(GraphContract(), graph.get());
  cell->m_pPicture = bind.get<engine::Sprite>(kPictureTag);
  cell->m_pName = bind.get<engine::Label>(kNameTag);
  cell->m_pLock = bind.get<engine::Sprite>(kLockTag);
  cell->m_pButton = bind.get<engine::MenuItem>(kRowButtonTag);
  if (graph) cell->addChild(graph.get());
  return cell;
}

// ---------------------------------------------------------------- screen

const SGraphContract& CChapterScene::GraphContract() {
  static const SGraphContract contract = {
      "CChapterScene", kGraph,
      TopRowTags(kTopRow, {
                              {kCoinTag, ENodeKind::Label, "coins"},
                              {kThumbTag, ENodeKind::Sprite, "scroll thumb"},
                              {kTrackTag, ENodeKind::Sprite, "scroll track"},
                          })};
  return contract;
}

CChapterScene::~CChapterScene() = default;

void CChapterScene::onExit() {
  // The table goes with the children the layer base drops; it must not call
  // back into this layer on its way out.
  if (m_pTableView) {
    // Both links are cut because this layer serves as data source and as delegate.
    m_pTableView->setDataSource(nullptr);
    m_pTableView->setDelegate(nullptr);
    m_pTableView = nullptr;
  }
  CMyLayerBase::onExit();
}

// Binds the graph's nodes first and builds the table last. The thumb and track must be known by
// then, because reloadData asks for the number of rows and that answer shows or hides them.
bool CChapterScene::init() {
  CGraphBinder bind(GraphContract(), AddNodeGraphFromFile(kGraph));
  auto onTop = [this](engine::Ref* s, engine::ControlEvent e) { touchUpAction(s, e); };
  BindTopRow(bind, kTopRow, onTop);
  m_pCoinLabel = bind.get<engine::Label>(kCoinTag);
  if (m_pCoinLabel && g_playerAttribute)
    m_pCoinLabel->setString(std::to_string(g_playerAttribute->m_nCoin));
  m_pScrollThumb = bind.get<engine::Sprite>(kThumbTag);
  if (m_pScrollThumb) m_pScrollThumb->setPosition(engine::Vec2(8, kThumbTop));
  m_pScrollTrack = bind.get<engine::Sprite>(kTrackTag);
  // Checked after all nodes have been asked for. On failure no table exists, which is why onExit
  // tests the pointer.
  if (!bind.ok()) return false;

  setKeypadEnabled(true);
  m_pTableView = engine::TableView::create(this, engine::Size(kRowWidth, kListHeight));
  m_pTableView->setDirection(engine::ScrollDirection::Vertical);
  m_pTableView->setVerticalFillOrder(engine::VerticalFillOrder::TopDown);
  m_pTableView->setPosition(engine::Vec2(98, 185));
  m_pTableView->setTag(kTableTag);
  m_pTableView->setDelegate(this);
  addChild(m_pTableView);
  m_pTableView->reloadData();
  return true;
}

void CChapterScene::touchUpAction(engine::Ref* sender, engine::ControlEvent event) {
  // Only a finger lifted inside the button counts; other control events are ignored.
  if (event != engine::ControlEvent::TouchUpInside) return;
  auto* node = dynamic_cast<engine::Node*>(sender);
  if (!node || !g_playerAttribute) return;
  switch (node->getTag()) {
    case kBackTag:
      OpenScreen(EScreen::Mode);
      break;
    case kSettingsTag:
      OpenSettingsReturningTo(RETURN_TO_CHAPTER);
      break;
    case kRoleInfoTag:
      OpenRoleInfoReturningTo(RETURN_TO_CHAPTER);
      break;
    default:
      break;
  }
}

void CChapterScene::menuHandle(engine::Ref* sender) {
  auto* node = dynamic_cast<engine::Node*>(sender);
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  if (!node || !stage) return;
  const int chapter = node->getTag();
  // Locked rows can still be tapped, so the refusal happens here. With 3 chapters open, 3 passes
  // and 4 is turned away. The record is read again at each tap.
  if (OpenChapters() < chapter) return;  // locked
  // Set before the screen changes, so that the stage screen finds the chosen chapter in the
  // service.
  stage->m_nChapterID = chapter;
  OpenScreen(EScreen::Stage);
}

void CChapterScene::keyBackClicked() { OpenScreen(EScreen::Mode); }

engine::Size CChapterScene::cellSizeForTable(engine::TableView*) {
  return engine::Size(kRowWidth, kRowHeight);
}

unsigned CChapterScene::numberOfCellsInTableView(engine::TableView*) {
  const int n = static_cast<int>(GetChapterTable()->GetItemCount());
  // Three rows of 202 fill the height of 606 exactly, so the thumb and track are needed only from
  // the fourth row on.
  const bool scrolls = n > 3;
  if (m_pScrollThumb) m_pScrollThumb->setVisible(scrolls);
  if (m_pScrollTrack) m_pScrollTrack->setVisible(scrolls);
  return n > 0 ? static_cast<unsigned>(n) : 0u;
}

// Builds a new cell only when the table has no used one to offer. A used cell may have shown
// another chapter, so the tag, tint, name and lock are set again on every call.
engine::TableViewCell* CChapterScene::tableCellAtIndex(engine::TableView* table, unsigned idx) {
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  // The picture is read by row position and the name by chapter ID, so this relies on each ID
  // being its row number plus one.
  const int chapter = static_cast<int>(idx) + 1;
  const std::string* picture =
      static_cast<CFlexiExcelTable*>(GetChapterTable())
          ->GetStringFieldValue(static_cast<int>(idx), CChapterTable::PictureRes);
  const char* name = stage ? stage->getChapterName(chapter) : nullptr;
  const bool locked = OpenChapters() < chapter;

  auto* cell = dynamic_cast<CChapterCell*>(table->dequeueCell());
  if (!cell) {
    cell = CChapterCell::create();
    if (engine::MenuItem* button = cell->m_pButton) {
      // Removing the button from its graph could drop its last reference; this one keeps it alive
      // until the menu holds it.
      engine::RefPtr<engine::MenuItem> keep(button);
      button->removeFromParentAndCleanup(false);
      button->setCallback([this](engine::Ref* s) { menuHandle(s); });
      if (CChapterMenu* menu = CChapterMenu::createWithArray({button})) {
        menu->setPosition(engine::Vec2(0, 0));
        menu->ignoreAnchorPointForPosition(true);
        cell->addChild(menu);
      }
    }
  }
  // menuHandle reads the chapter from this tag, so a reused cell must get its new number.
  if (cell->m_pButton) cell->m_pButton->setTag(chapter);
  if (cell->m_pPicture && picture && !picture->empty()) {
    if (engine::Texture2D* t = engine::TextureCache::instance().addImage(*picture)) {
      cell->m_pPicture->setTexture(t);
      // The rectangle is set to the whole of the new texture, since pictures may differ in size.
      cell->m_pPicture->setTextureRect(
          engine::Rect(0, 0, t->contentSize().width, t->contentSize().height));
    }
  }
  if (cell->m_pPicture)
    cell->m_pPicture->setColor(locked ? engine::Color3B(110, 110, 120)
                                      : engine::Color3B(255, 255, 255));
  if (cell->m_pName) {
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "Chapter %d", chapter);
    // A null or an empty name falls back to the numbered one; 32 characters are enough for any
    // int.
    cell->m_pName->setString(name && *name ? name : fallback);
    cell->m_pName->setColor(engine::Color3B(219, 219, 219));
    cell->m_pName->setScale(1.1f);
  }
  if (cell->m_pLock) cell->m_pLock->setVisible(locked);
  return cell;
}

// Turns the container's offset into a thumb position. With 5 rows the offset runs from 606 - 1010
// = -404 at the top to 0 at the bottom: -404 puts the thumb at 249, -202 at -16, and 0 at -281,
// which is clamped to -280.
void CChapterScene::scrollViewDidScroll(engine::ScrollView* view) {
  ENGINE_LOGI("scroll");
  engine::Node* container = view ? view->getContainer() : nullptr;
  if (!container) return;
  const int n = static_cast<int>(GetChapterTable()->GetItemCount());
  const float y = container->getPosition().y;
  // Three rows just fill the view, so the list is put back to 0 instead of being allowed to drift.
  if (n == 3) {
    if (y > -kListHeight) container->setPositionY(0);
    return;
  }
  // With four or more rows the divisor below is above zero; at three it would be zero.
  if (n < 4 || !m_pScrollThumb) return;
  const float top = kListHeight - kRowHeight * n;  // y with the list at its top
  float thumb = kThumbTop - (y - top) / (kRowHeight * n - kListHeight) * kThumbTravel;
  // The limits also hold the thumb in its track when the list is dragged past either end.
  if (thumb > kThumbTop) thumb = kThumbTop;
  if (thumb < kThumbBottom) thumb = kThumbBottom;
  m_pScrollThumb->setPositionY(thumb);
}
