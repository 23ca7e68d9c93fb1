/*
 * Runs the item choice before a battle, from binding the screen's nodes to handing over the chosen
 * items. init binds and checks the nodes, sets up the stage name, fills the slots and then writes
 * their counts or prices. A tap on a slot goes through itemRender, which moves coins and items and
 * flips the chosen flag, and then through applyModeEffect, which copies that flag into global mode
 * values. Start consumes the chosen items before the battle scene is created. Coins and items live
 * in g_playerAttribute, while the slots keep only the choice and a count taken at set-up.
 */
#include "ItemSelectScene.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "GameDialog.h"
#include "GameMessageBox.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "ModeValues.h"
#include "Notify.h"
#include "PlayerAttrib.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/clock.h"
#include "engine/control_button.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/plist.h"
#include "engine/settings_store.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"

namespace {

// The slot tags are bases of runs of three: slot i has its button at kSlot0Tag + i, its text at
// kSlotText0Tag + i, and icon and mark likewise. Slot 2 thus uses 1006, 2002, 2016 and 2026, and
// new tags must stay out of these runs.
enum {
  kBackTag = 1000,
  kCoinTag = 1001,
  kStageNameTag = 1002,
  kSlot0Tag = 1004,
  kItemDescTag = 1007,
  kStartTag = 1008,
  kSettingsTag = 1009,
  kRoleInfoTag = 1011,
  kShareTag = 1012,
  kItemNameTag = 1100,
  kSlotText0Tag = 2000,
  kSlotIcon0Tag = 2014,
  kSlotMark0Tag = 2024,
  kHintTag = 1013,
  kGuideTag = 4001,
};

const STopRow kTopRow = {kBackTag, kSettingsTag, kRoleInfoTag, kShareTag};
constexpr const char* kGraph = "scene/Item.ccbi";
constexpr const char* kGuideKey = "itemGuide";
constexpr int kBoughtTextID = 188;

CStageService* Stages() { return CSingleton<CStageService>::g_pSingleton; }

// The challenge battle's stage: the first stage-table row whose chapter
// column holds -1.
int ChallengeStageID() {
  CFSDExcelTable* stages = GetStageInfoTable();
  for (uint32_t r = 0; r < stages->GetItemCount(); ++r) {
    int chapter = 0, id = -1;
    stages->Get(static_cast<int>(r), 1, chapter, 0);
    if (chapter != -1) continue;
    stages->Get(static_cast<int>(r), 0, id, -1);
    return id;
  }
  return -1;
}

}  // namespace

const SGraphContract& CItemSelectScene::GraphContract() {
  static const SGraphContract contract = {
      "CItemSelectScene", kGraph,
      TopRowTags(kTopRow,
                 {
                     {kCoinTag, ENodeKind::Label, "coins"},
                     {kStageNameTag, ENodeKind::Label, "stage name"},
                     {kSlot0Tag, ENodeKind::MenuItem, "item slot 0"},
                     {kSlot0Tag + 1, ENodeKind::MenuItem, "item slot 1"},
                     {kSlot0Tag + 2, ENodeKind::MenuItem, "item slot 2"},
                     {kItemNameTag, ENodeKind::Label, "item name"},
                     {kItemDescTag, ENodeKind::Label, "item description"},
                     {kStartTag, ENodeKind::MenuItem, "start"},
                     {kSlotText0Tag, ENodeKind::Label, "slot 0 text"},
                     {kSlotText0Tag + 1, ENodeKind::Label, "slot 1 text"},
                     {kSlotText0Tag + 2, ENodeKind::Label, "slot 2 text"},
                     {kSlotIcon0Tag, ENodeKind::Sprite, "slot 0 icon"},
                     {kSlotIcon0Tag + 1, ENodeKind::Sprite, "slot 1 icon"},
                     {kSlotIcon0Tag + 2, ENodeKind::Sprite, "slot 2 icon"},
                     {kSlotMark0Tag, ENodeKind::Sprite, "slot 0 not-chosen mark"},
                     {kSlotMark0Tag + 1, ENodeKind::Sprite, "slot 1 not-chosen mark"},
                     {kSlotMark0Tag + 2, ENodeKind::Sprite, "slot 2 not-chosen mark"},
                     {kGuideTag, ENodeKind::MenuItem, "guide button"},
                     {kHintTag, ENodeKind::Label, "hint where the endless note goes", true},
                 })};
  return contract;
}

// The cells exist from construction on, so init can fill them by index and the destructor can
// delete them even when init has failed.
CItemSelectScene::CItemSelectScene() {
  for (int i = 0; i < kSlots; ++i) m_vecCells.push_back(new CItemCellInfo);
}

CItemSelectScene::~CItemSelectScene() {
  // init registers the guide observer before its checks, so a screen whose init fails may never
  // reach onExit. The observers capture this and must not outlive it.
  GameEvents::RemoveAllObservers(this);
  for (CItemCellInfo* c : m_vecCells) delete c;
}

bool CItemSelectScene::init() {
  // These globals outlast the screen and are otherwise written here only on a slot tap, so a
  // choice from an earlier visit would carry over without the reset.
  jiv_ten = 0;
  jiv_tunt = 0;
  scheduleUpdate();
  setKeypadEnabled(true);

  CGraphBinder bind(GraphContract(), AddNodeGraphFromFile(kGraph));
  GameEvents::ObserveGuideEnd(this, [this] { OnRecvGameGuide(); });

  auto onControl = [this](engine::Ref* s, engine::ControlEvent e) { touchUpAction(s, e); };
  auto onMenu = [this](engine::Ref* s) { menuClickCallback(s); };
  BindTopRow(bind, kTopRow, onControl);
  for (int i = 0; i < kSlots; ++i) bind.menuItem(kSlot0Tag + i, onMenu);
  bind.menuItem(kStartTag, onMenu);
  m_pGuideButton = bind.menuItem(kGuideTag, [this](engine::Ref* s) { clickGuideItemImage(s); });
  m_pCoinLabel = bind.get<engine::Label>(kCoinTag);
  m_pStageName = bind.get<engine::Label>(kStageNameTag);
  m_pItemName = bind.get<engine::Label>(kItemNameTag);
  m_pItemDesc = bind.get<engine::Label>(kItemDescTag);
  for (int i = 0; i < kSlots; ++i) {
    m_vecCells[i]->m_pText = bind.get<engine::Label>(kSlotText0Tag + i);
    m_vecCells[i]->m_pIcon = bind.get<engine::Sprite>(kSlotIcon0Tag + i);
    m_vecCells[i]->m_pNotChosenMark = bind.get<engine::Sprite>(kSlotMark0Tag + i);
  }
  // One check covers all the bindings above. It has to come before the first use of a bound label,
  // and later methods use Stages() and the player's data without testing them again.
  if (!bind.ok() || !Stages() || !g_playerAttribute) return false;
  m_pCoinLabel->setString(std::to_string(g_playerAttribute->m_nCoin));
  m_pItemName->setString("");
  m_pItemDesc->setString("");

  CStageService* stages = Stages();
  switch (stages->getGameMode()) {
    case ITEM_MODE_STORY:
      m_pStageName->setString(stages->getStageName(stages->m_nStageInfoID));
      break;
    case ITEM_MODE_ENDLESS: {
      srand48(engine::Clock::now().seconds);
      const long r = lrand48();
      // lrand48 is never negative, so the remainder is 0 to 9 and picks one of ten consecutive
      // stages: base 200 and r = 37 give 207. The pick is stored in the stage service, so later
      // readers of the id get the stage whose name is shown.
      stages->m_nStageInfoID = stages->m_nEndlessBaseID + static_cast<int>(r % 10);
      m_pStageName->setString(stages->getStageName(stages->m_nStageInfoID));
      break;
    }
    case ITEM_MODE_CHALLENGE:
      m_pStageName->setString(stages->getStageName(ChallengeStageID()));
      break;
    default:
      break;
  }

  // Matches the cells' initial state, in which nothing is chosen; from here on itemRender changes
  // mark and flag together.
  for (CItemCellInfo* c : m_vecCells) c->m_pNotChosenMark->setVisible(true);

  // Fetched after the ok() check and possibly null, so it is tested before use, unlike the labels
  // above.
  engine::Label* hint = bind.get<engine::Label>(kHintTag);
  if (_gold_mos == 2) {
    if (hint) hint->setVisible(false);  // the note takes its place
    engine::PlistValue words = engine::readPlistDictionaryFile("scene/wendnag.xml");
    const std::string hello = words.getString("Hello");
    if (engine::Label* note =
            engine::Label::create(hello, "Minijiankatong.ttf", 21, engine::Size(560, 0))) {
      note->setColor(engine::Color3B(0, 0, 0));
      note->setPosition(engine::Vec2(323, 673));
      addChild(note, 50);
    }
  }

  // The order matters: itemCheck skips slots without an item id, and initItemCell is what sets the
  // ids.
  initItemCell();
  itemCheck();

  engine::SettingsStore& store = engine::SettingsStore::instance();
  // The guide opens by itself only until the key is stored; after that the guide button opens it.
  if (!store.getBool(kGuideKey, false)) {
    initGameGuide();
    store.setBool(kGuideKey, true);
  }
  return true;
}

void CItemSelectScene::onExit() {
  GameEvents::RemoveAllObservers(this);
  CMyLayerBase::onExit();
}

// Refreshing the coins here means that buying and refunding need not touch the label.
void CItemSelectScene::update(float) {
  if (m_pCoinLabel && g_playerAttribute)
    m_pCoinLabel->setString(std::to_string(g_playerAttribute->m_nCoin));
}

void CItemSelectScene::keyBackClicked() { OpenScreen(EScreen::Mode); }

// Slots beyond the end of the mode's list keep the id -1, which the other methods treat as empty.
// An item without an icon still gets its id and can be chosen; the slot just keeps the picture it
// had.
void CItemSelectScene::initItemCell() {
  std::vector<int> items = Stages()->getItemListByMode(Stages()->getGameMode());
  for (int k = 0; k < kSlots && k < static_cast<int>(items.size()); ++k) {
    CItemCellInfo* c = m_vecCells[k];
    c->m_nItemID = items[k];
    const char* icon = GetItemIconRes(static_cast<uint32_t>(items[k]));
    if (!icon || !*icon) continue;
    if (engine::Texture2D* t = engine::TextureCache::instance().addImage(icon)) {
      c->m_pIcon->setTexture(t);
      // The rectangle is set to the whole new texture, so an icon of another size than the
      // previous picture is not cut by the old one.
      c->m_pIcon->setTextureRect(
          engine::Rect(0, 0, t->contentSize().width, t->contentSize().height));
    }
  }
}

// The format must take exactly one int, as "X %d" and "$ %d" do.
void CItemSelectScene::setSlotText(int index, const char* format, int value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  m_vecCells[index]->m_pText->setString(text);
}

void CItemSelectScene::itemCheck() {
  if (Stages()->getItemListByMode(Stages()->getGameMode()).empty()) return;
  for (int i = 0; i < kSlots; ++i) {
    CItemCellInfo* c = m_vecCells[i];
    if (c->m_nItemID < 0) continue;  // a mode with fewer than three items
    // Having an entry in the map is what counts as owning an item, here and in itemRender. An item
    // not owned leaves m_nOwnedCount at -1.
    if (g_playerAttribute->m_mapItem.count(c->m_nItemID)) {
      c->m_nOwnedCount = g_playerAttribute->getItemCount(c->m_nItemID);
      setSlotText(i, "X %d", c->m_nOwnedCount);
    } else {
      setSlotText(i, "$ %d", static_cast<int>(GetItemCost(static_cast<uint32_t>(c->m_nItemID))));
    }
  }
}

// Toggles one slot. Buying an item priced 120 with 500 coins leaves 380 and one item in the map;
// the next tap takes the item out and brings the coins back to 500. An item owned beforehand moves
// no coins either way.
void CItemSelectScene::itemRender(int index) {
  if (index < 0 || index >= kSlots) return;
  CItemCellInfo* c = m_vecCells[index];
  const int item = c->m_nItemID;
  // An empty slot holds nothing to buy or hand over.
  if (item < 0) return;
  const uint32_t id = static_cast<uint32_t>(item);
  // Remembered because the flag flips only at the very end; a return before that leaves the choice
  // as it was.
  const bool wasChosen = c->m_bChosen;
  const char* name = GetItemName(id);
  const char* desc = GetItemDesc(id);
  m_pItemName->setString(name ? name : "");
  m_pItemDesc->setString(desc ? desc : "");

  // Must come before the ownership test below: with the purchased item gone, that test yields
  // false and the un-choose branch refunds the price. Otherwise the item would look owned, and the
  // coins would stay spent.
  if (wasChosen && c->m_bBoughtHere) {
    g_playerAttribute->delItem(item);
    c->m_bBoughtHere = false;
  }
  const bool owned = g_playerAttribute->m_mapItem.count(item) != 0;
  const int price = static_cast<int>(GetItemCost(id));

  if (wasChosen) {
    c->m_pNotChosenMark->setVisible(true);
    if (owned) {
      setSlotText(index, "X %d", c->m_nOwnedCount);
    } else {
      setSlotText(index, "$ %d", price);
      g_playerAttribute->MoneyIncome(MONEY_COIN, price);
    }
  } else if (owned) {
    c->m_pNotChosenMark->setVisible(false);
    // Only the display counts down here; the map changes in itemUsed, so un-choosing merely
    // restores the text.
    setSlotText(index, "X %d", c->m_nOwnedCount - 1);
  } else {
    // A price equal to the coins held is still affordable.
    if (price > g_playerAttribute->m_nCoin) {
      GameEvents::ObserveMessageBoxAnswer(this, [this](int answer) { OnRecvMessage(answer); });
      if (CGameMessageBox* box = CGameMessageBox::create()) {
        box->setTxtInfo(MESSAGE_BOX_NO_COIN, "");
        addChild(box, 200);
      }
      return;  // stays un-chosen, no money moves
    }
    g_playerAttribute->MoneyCost(MONEY_COIN, price);
    g_playerAttribute->setItemMap(item, 1);
    // Marks the item as paid for during this choice, which is what separates a refund from simply
    // putting an owned item back.
    c->m_bBoughtHere = true;
    c->m_pText->setString(GetString(kBoughtTextID));
    c->m_pNotChosenMark->setVisible(false);
  }
  c->m_bChosen = !wasChosen;
}

// Writes the effect for the slot's current state, so it must follow itemRender; after a refused
// purchase it writes the "off" value. Effects hang on the slot's position and not on the item id,
// so the order of the mode's item list must match these branches. Slot 1 has no effect when
// _gold_mos is 2.
void CItemSelectScene::applyModeEffect(int index) {
  const bool chosen = m_vecCells[index]->m_bChosen;
  CGlobalConfig* config = CSingleton<CGlobalConfig>::g_pSingleton;
  if (index == 0 && _gold_mos == 1) {
    if (config) config->SetChallengeTime(chosen ? 72 : 62);
  } else if (index == 0 && _gold_mos == 2) {
    jiv_ten = chosen ? 10 : 0;
  } else if (index == 1 && _gold_mos == 1) {
    _gold_pd = chosen ? kFlagOn : kFlagOff;
  } else if (index == 2 && _gold_mos == 1) {
    _gold_kre = chosen ? kFlagOn : kFlagOff;
  } else if (index == 2 && _gold_mos == 2) {
    jiv_tunt = chosen ? 20 : 0;
  }
}

void CItemSelectScene::menuClickCallback(engine::Ref* sender) {
  auto* node = dynamic_cast<engine::Node*>(sender);
  if (!node) return;
  const int tag = node->getTag();
  if (tag >= kSlot0Tag && tag < kSlot0Tag + kSlots) {
    itemRender(tag - kSlot0Tag);
    applyModeEffect(tag - kSlot0Tag);
  } else if (tag == kStartTag) {
    // Before the battle scene is created, so that m_vecUsedItem is already filled while the scene
    // is being built.
    itemUsed();
    if (engine::Scene* battle = CreateBattleScene(Stages()->getGameMode())) ChangeToScene(battle);
  }
}

void CItemSelectScene::touchUpAction(engine::Ref* sender, engine::ControlEvent event) {
  if (event != engine::ControlEvent::TouchUpInside) return;
  auto* node = dynamic_cast<engine::Node*>(sender);
  if (!node) return;
  switch (node->getTag()) {
    case kBackTag:
      // The way back depends on how the player got here: story goes to the stage screen, the other
      // two modes to the mode screen.
      switch (Stages()->getGameMode()) {
        case ITEM_MODE_STORY:
          OpenScreen(EScreen::Stage);
          break;
        case ITEM_MODE_ENDLESS:
        case ITEM_MODE_CHALLENGE:
          OpenScreen(EScreen::Mode);
          break;
        default:
          break;
      }
      break;
    case kSettingsTag:
      OpenSettingsReturningTo(RETURN_TO_ITEM_SELECT);
      break;
    case kRoleInfoTag:
      OpenRoleInfoReturningTo(RETURN_TO_ITEM_SELECT);
      break;
    default:
      break;
  }
}

// Owned and just purchased items are used up alike, one of each: a count of 3 becomes 2, and a
// count of 1 removes the entry, since an entry left at 0 would still count as owned.
void CItemSelectScene::itemUsed() {
  for (CItemCellInfo* c : m_vecCells) {
    if (!c->m_bChosen || c->m_nItemID < 0) continue;
    g_playerAttribute->m_vecUsedItem.push_back(c->m_nItemID);
    const int n = g_playerAttribute->getItemCount(c->m_nItemID);
    if (n == 1)
      g_playerAttribute->delItem(c->m_nItemID);
    else
      g_playerAttribute->setItemMap(c->m_nItemID, n - 1);
  }
}

void CItemSelectScene::initGameGuide() {
  // Keeps a single guide open however often the button is pressed. The guide lies at order 300,
  // above the message box at 200.
  if (getChildByTag(kGameGuideTag)) return;
  if (CGameGuide* guide = CGameGuide::create(GUIDE_ITEM_SELECT))
    addChild(guide, 300, kGameGuideTag);
  // The button stays highlighted while the guide is open; OnRecvGameGuide resets it.
  if (m_pGuideButton) m_pGuideButton->selected();
}

void CItemSelectScene::clickGuideItemImage(engine::Ref*) { initGameGuide(); }

void CItemSelectScene::OnRecvGameGuide() {
  if (engine::Node* guide = getChildByTag(kGameGuideTag)) guide->removeFromParentAndCleanup(true);
  if (m_pGuideButton) m_pGuideButton->unselected();
}

void CItemSelectScene::OnRecvMessage(int) {
  // Either answer closes the box (it removes itself). Only the box's answer
  // is dropped: a guide opened later must still be closed by its end.
  GameEvents::RemoveObserver(this, GameEvents::kMessageBox);
}
