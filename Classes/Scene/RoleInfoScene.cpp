/*
 * Shows the player's skills and three kinds of equipment as a row of cells, and lets the player
 * equip, take off or buy them. init binds the graph, fills the texts and creates the table, which
 * asks numberOfCellsInTableView and tableCellAtIndex for the tab in m_nCurTab; a tab press changes
 * that value and reloads. Cells are recycled, so tableCellAtIndex sets their IDs and marks again
 * from the player record. Touches go through tableCellTouched to touchSkill or touchEquip, and a
 * purchase waits for the message box and ends in OnRecvMessage.
 */
#include "RoleInfoScene.h"

#include <algorithm>
#include <string>

#include "GameDialog.h"
#include "GameMessageBox.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "Notify.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "ScreenDirectory.h"
#include "Skill.h"
#include "StageService.h"
#include "engine/control_button.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/settings_store.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

BORRELS_TAP_MENU_CREATE(CRoleInfoMenu)

namespace {

enum {
  kBackTag = 1000,
  kNameTag = 1001,
  kHeadTag = 1002,
  kCoinTag = 1005,
  kDiamondTag = 1006,
  kHpTag = 1007,
  kMpTag = 1008,
  kAttackTag = 1009,
  kEntryNameTag = 1012,
  kEntryDescTag = 1013,
  // The first of four tags in a row: 1110 is the skills tab, 1111 to 1113 are the equipment tabs.
  kTab0Tag = 1110,
  kGuideTag = 4001,
  kCellButtonTag = 1024,
};

constexpr const char* kGraph = "scene/RWSX.ccbi";
constexpr const char* kCellFrames = "RWSX.plist";
constexpr const char* kGuideKey = "rwsxGuide";
constexpr int kBackPriority = -128;
// Choosing a fourth skill makes touchSkill take one of the three off.
constexpr int kMaxEquippedSkills = 3;
constexpr int kBonusText0 = 819;  // hit points, mana, attack
const engine::Color3B kValueColour(255, 0, 0);

CStageService* Stages() { return CSingleton<CStageService>::g_pSingleton; }
CGlobalConfig* Config() { return CSingleton<CGlobalConfig>::g_pSingleton; }

// Returns null and adds nothing when the frame is not found; build tests for this.
engine::Sprite* FrameSprite(const char* frame, engine::Node* parent, const engine::Vec2& at,
                            bool visible) {
  engine::Sprite* s = engine::Sprite::createWithSpriteFrameName(frame);
  if (!s) return nullptr;
  s->setPosition(at);
  s->setVisible(visible);
  parent->addChild(s);
  return s;
}

// A piece's instruction and what wearing it adds, so the change shows before
// the piece is bought or worn.
std::string EquipDescription(int equipID) {
  const char* text = GetEquipInstruction(static_cast<uint32_t>(equipID));
  std::string out = text ? text : "";
  CStageService* s = Stages();
  // The order has to match the strings that start at kBonusText0: 819 hit points, 820 mana, 821
  // attack.
  const int bonus[] = {s->getEquipHP(equipID), s->getEquipMP(equipID), s->getEquipAttack(equipID)};
  std::string adds;
  for (int k = 0; k < 3; ++k) {
    // A bonus of zero is left out: a piece with 20 hit points, no mana and 5 attack lists just +20
    // and +5, three spaces apart.
    if (bonus[k] == 0) continue;
    const char* what = GetString(kBonusText0 + k);
    adds += (adds.empty() ? "" : "   ") + std::string(what ? what : "") + " +" +
            std::to_string(bonus[k]);
  }
  // The line break is needed only when an instruction stands above the bonuses.
  if (!adds.empty()) out += (out.empty() ? "" : "\n") + adds;
  return out;
}

bool Contains(const std::vector<int>& v, int x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

// ------------------------------------------------------------ CRoleInfoCell

CRoleInfoCell* CRoleInfoCell::create() {
  // A new object starts with one reference. A failed build releases it at once; otherwise the
  // autorelease pool takes it over, so a caller that wants to keep the cell must retain it or add
  // it to a parent.
  auto* cell = new CRoleInfoCell();
  if (!cell->build()) {
    cell->release();
    return nullptr;
  }
  cell->autorelease();
  return cell;
}

CRoleInfoCell::~CRoleInfoCell() {
  // Takes the cell frames out of the shared cache; a cell built later loads them again in build.
  engine::SpriteFrameCache::instance().removeSpriteFramesFromFile(kCellFrames);
}

// Children are drawn in the order they are added, so the frame comes first, then the icons, the
// button and the marks on top. A false result makes create release the half-built cell.
bool CRoleInfoCell::build() {
  engine::SpriteFrameCache& frames = engine::SpriteFrameCache::instance();
  frames.addSpriteFramesWithFile(kCellFrames);
  frames.addSpriteFramesWithFile("TY.plist");
  const engine::Vec2 centre(75, 82);
  if (!FrameSprite("ZJSX_JiNengKuang_BT.png", this, centre, true)) return false;
  // Equipment uses this sprite and skills use the node below; setEquipIcon and setSkillIcon each
  // show one and hide the other, so one cell can serve any tab.
  m_pEquipIcon = engine::Sprite::create();
  m_pEquipIcon->setPosition(engine::Vec2(75, 88));
  addChild(m_pEquipIcon);
  m_pSkillIconParent = engine::Node::create();
  addChild(m_pSkillIconParent);
  m_pButton = engine::MenuItemImage::createWithSpriteFrameNames(
      "ZJSX_TouMingKuang_BT.png", "ZJSX_AnJianFaGuang_BT.png", "ZJSX_AnJianJinYong_BT.png",
      [this](engine::Ref* s) { menuClickHandle(s); });
  if (!m_pButton) return false;
  m_pButton->setTag(kCellButtonTag);
  m_pButton->setPosition(centre);
  CRoleInfoMenu* menu = CRoleInfoMenu::createWithArray({m_pButton});
  if (!menu) return false;
  menu->ignoreAnchorPointForPosition(true);
  // At zero, the menu's coordinates are the cell's own, so the button lands on the frame at the
  // same centre.
  menu->setPosition(engine::Vec2(0, 0));
  addChild(menu);
  m_pNotOwned = FrameSprite("ZJSX_AnJianJinYong_BT.png", this, centre, false);
  m_pOwnedFrame = FrameSprite("ZJSX_ShiYongZhuangTaiKuang_SL.png", this, {110, 126}, false);
  m_pInUseMark = FrameSprite("ZJSX_DuiGou1_SL.png", this, {110, 126}, false);
  m_pNotInUseMark = FrameSprite("ZJSX_DuiGou2_SL.png", this, {110, 126}, false);
  m_pDiamond = FrameSprite("TY_ZuanShi_PIC.png", this, {50, 100}, false);
  if (m_pDiamond) m_pDiamond->setScale(0.5f);
  m_pPrice = engine::Label::create("", "Minijiankatong.ttf", 30);
  if (m_pPrice) {
    m_pPrice->setPosition(engine::Vec2(100, 100));
    m_pPrice->setVisible(false);
    addChild(m_pPrice);
  }
  // The setters use these six pointers without null checks, so a cell that lacks one is refused
  // here.
  return m_pNotOwned && m_pOwnedFrame && m_pInUseMark && m_pNotInUseMark && m_pDiamond && m_pPrice;
}

// Also clears the in-use state, so setInUse has to follow it; in the other order a worn piece
// would look as if it had been taken off.
void CRoleInfoCell::setHave(bool have) {
  m_bHave = have;
  m_pNotOwned->setVisible(!have);
  m_pOwnedFrame->setVisible(have);
  m_pNotInUseMark->setVisible(have);
  m_pInUseMark->setVisible(false);
  m_bInUse = false;
  if (!have) m_pNotInUseMark->setVisible(false);
}

// Meant for owned entries: with false it shows the not-in-use mark, which setHave(false) keeps
// hidden.
void CRoleInfoCell::setInUse(bool inUse) {
  m_bInUse = inUse;
  m_pInUseMark->setVisible(inUse);
  m_pNotInUseMark->setVisible(!inUse);
}

void CRoleInfoCell::setCostVisible(bool visible, int price) {
  m_pDiamond->setVisible(visible);
  m_pPrice->setVisible(visible);
  m_pPrice->setString(std::to_string(price));
}

void CRoleInfoCell::setSkillIcon(engine::Node* icon) {
  // A recycled cell may still hold the icon of its last skill, which goes before the new one is
  // added.
  if (m_pSkillIcon) m_pSkillIcon->removeFromParentAndCleanup(true);
  m_pSkillIcon = icon;
  m_pEquipIcon->setVisible(false);
  m_pSkillIconParent->setVisible(true);
  if (!icon) return;
  // A node can have one parent only, so the icon is detached first; without cleanup its running
  // actions are kept.
  icon->removeFromParentAndCleanup(false);
  icon->ignoreAnchorPointForPosition(true);
  icon->setPosition(engine::Vec2(80, 80));
  m_pSkillIconParent->addChild(icon);
}

void CRoleInfoCell::setEquipIcon(const char* file) {
  if (m_pSkillIcon) m_pSkillIcon->removeFromParentAndCleanup(true);
  m_pSkillIcon = nullptr;
  m_pSkillIconParent->setVisible(false);
  m_pEquipIcon->setVisible(true);
  if (!file || !*file) return;
  if (engine::Texture2D* t = engine::TextureCache::instance().addImage(file)) {
    m_pEquipIcon->setTexture(t);
    m_pEquipIcon->setTextureRect(
        engine::Rect(0, 0, t->contentSize().width, t->contentSize().height));
  }
}

// ----------------------------------------------------------- CRoleInfoScene

const SGraphContract& CRoleInfoScene::GraphContract() {
  static const SGraphContract contract = {
      "CRoleInfoScene",
      kGraph,
      {
          {kBackTag, ENodeKind::ControlButton, "back"},
          {kNameTag, ENodeKind::Label, "player name"},
          {kHeadTag, ENodeKind::Node, "parent of the head"},
          {kCoinTag, ENodeKind::Label, "coins"},
          {kDiamondTag, ENodeKind::Label, "diamonds"},
          {kHpTag, ENodeKind::Label, "hit points"},
          {kMpTag, ENodeKind::Label, "mana"},
          {kAttackTag, ENodeKind::Label, "attack"},
          {kEntryNameTag, ENodeKind::Label, "touched entry's name"},
          {kEntryDescTag, ENodeKind::Label, "touched entry's description"},
          {kTab0Tag, ENodeKind::MenuItem, "skills tab"},
          {kTab0Tag + 1, ENodeKind::MenuItem, "equipment kind 1 tab"},
          {kTab0Tag + 2, ENodeKind::MenuItem, "equipment kind 2 tab"},
          {kTab0Tag + 3, ENodeKind::MenuItem, "equipment kind 3 tab"},
          {kGuideTag, ENodeKind::MenuItem, "guide button"},
      }};
  return contract;
}

// Covers a screen that is destroyed without onExit, such as when init fails after it has
// registered for the guide's end.
CRoleInfoScene::~CRoleInfoScene() { GameEvents::RemoveAllObservers(this); }

void CRoleInfoScene::onExit() {
  // The callbacks hold this screen's pointer, so they are removed before it goes.
  GameEvents::RemoveAllObservers(this);
  if (m_pTable) {
    // The table calls back into this screen for cells and touches; both links are cut here so that
    // it cannot do so after the screen has left.
    m_pTable->setDataSource(nullptr);
    m_pTable->setDelegate(nullptr);
    m_pTable = nullptr;
  }
  CMyLayerBase::onExit();
}

bool CRoleInfoScene::init() {
  CGraphBinder bind(GraphContract(), AddNodeGraphFromFile(kGraph));
  GameEvents::ObserveGuideEnd(this, [this] { OnRecvGameGuide(); });
  if (engine::ControlButton* back = bind.button(
          kBackTag, [this](engine::Ref* s, engine::ControlEvent e) { touchUpAction(s, e); }))
    back->setTouchPriority(kBackPriority);
  m_pGuideButton = bind.menuItem(kGuideTag, [this](engine::Ref* s) { clickGuideItemImage(s); });
  for (int t = 0; t < kTabs; ++t)
    m_pTabs[t] = bind.menuItem(kTab0Tag + t, [this](engine::Ref* s) { menuClickHandle(s); });
  engine::Label* name = bind.get<engine::Label>(kNameTag);
  engine::Node* head = bind.get<engine::Node>(kHeadTag);
  m_pCoin = bind.get<engine::Label>(kCoinTag);
  m_pDiamond = bind.get<engine::Label>(kDiamondTag);
  m_pHp = bind.get<engine::Label>(kHpTag);
  m_pMp = bind.get<engine::Label>(kMpTag);
  m_pAttack = bind.get<engine::Label>(kAttackTag);
  m_pEntryName = bind.get<engine::Label>(kEntryNameTag);
  m_pEntryDesc = bind.get<engine::Label>(kEntryDescTag);
  // From here on the bound nodes and the services are used without null checks.
  if (!bind.ok() || !g_playerAttribute || !Config() || !Stages()) return false;

  showEntry("", "");
  showTabs();
  name->setString(Config()->getPlayerName());
  // A head that cannot be loaded leaves its parent empty; the screen still opens.
  if (TRefCountPtr<engine::Node> picture = LoadNodeGraphFromFile(Config()->getPlayerHead().c_str()))
    head->addChild(picture.get());
  updateTxtInfo();
  // A copy, so the skills tab keeps its list and order for as long as the screen is open.
  m_vecSkills = g_playerAttribute->m_vecCanUseSkill;

  m_pTable = engine::TableView::create(this, engine::Size(600, 160));
  m_pTable->setDirection(engine::ScrollDirection::Horizontal);
  m_pTable->setPosition(engine::Vec2(16, 252));
  m_pTable->setTag(kTableTag);
  m_pTable->setDelegate(this);
  addChild(m_pTable);
  // Asks this screen for the cells at once, so m_vecSkills and the labels must be ready. Filling
  // cell 0 also describes the first skill.
  m_pTable->reloadData();

  engine::SettingsStore& store = engine::SettingsStore::instance();
  // The guide opens by itself the first time; once the key is stored, only the guide button opens
  // it.
  if (!store.getBool(kGuideKey, false)) {
    initGameGuide();
    store.setBool(kGuideKey, true);
  }
  const struct {
    const char* file;
    float x;
  } arrows[] = {{"scene/zuozuo.png", 53}, {"scene/youyou.png", 586}};
  for (const auto& a : arrows)
    if (engine::Sprite* arrow = engine::Sprite::create(a.file)) {
      arrow->setPosition(engine::Vec2(a.x, 260));
      arrow->setScale(0.5f);
      addChild(arrow);
    }
  setTouchPriority(1);
  setTouchEnabled(true);
  setKeypadEnabled(true);
  return true;
}

// Null becomes empty text, so callers can pass on what the name and description getters return.
void CRoleInfoScene::showEntry(const char* name, const char* desc) {
  m_pEntryName->setString(name ? name : "");
  m_pEntryDesc->setString(desc ? desc : "");
}

// A menu item loses its selected look when the finger lifts, so the current tab's look is set
// again after each press.
void CRoleInfoScene::showTabs() {
  for (int t = 0; t < kTabs; ++t) {
    if (t == m_nCurTab)
      m_pTabs[t]->selected();
    else
      m_pTabs[t]->unselected();
  }
}

// Reads the values afresh instead of keeping its own, so call it after any change to attributes,
// coins or diamonds.
void CRoleInfoScene::updateTxtInfo() {
  CGlobalConfig* c = Config();
  for (auto [label, value] :
       {std::pair{m_pHp, c->getPlayerHp()}, std::pair{m_pMp, c->getPlayerMaxMp()},
        std::pair{m_pAttack, c->getPlayerAttack()}}) {
    label->setString(std::to_string(value));
    label->setColor(kValueColour);
  }
  m_pDiamond->setString(std::to_string(g_playerAttribute->m_nDiamond));
  m_pCoin->setString(std::to_string(g_playerAttribute->m_nCoin));
}

void CRoleInfoScene::touchUpAction(engine::Ref* sender, engine::ControlEvent event) {
  auto* node = dynamic_cast<engine::Node*>(sender);
  // Only a finger lifted inside the button leaves the screen; the screen to return to is a code in
  // the player record.
  if (event != engine::ControlEvent::TouchUpInside || !node || node->getTag() != kBackTag) return;
  OpenReturnScreen(g_playerAttribute->m_nRoleInfoReturnScene);
}

void CRoleInfoScene::menuClickHandle(engine::Ref* sender) {
  auto* node = dynamic_cast<engine::Node*>(sender);
  if (!node) return;
  // Tag 1112 gives tab 2. The range check keeps m_nCurTab a valid index for m_pTabs and for the
  // equipment kinds.
  const int t = node->getTag() - kTab0Tag;
  if (t < 0 || t >= kTabs) return;
  m_nCurTab = t;
  showTabs();
  // The reload reuses cells for other entries, so the old pointer is dropped first;
  // tableCellAtIndex sets it again when it fills the worn piece's cell.
  m_pEquippedCell = nullptr;
  // Needed for a tab with no entries, where no cell 0 is filled to replace the old text.
  showEntry("", "");
  m_pTable->reloadData();
}

// At 150 wide, four cells fit the table's 600.
engine::Size CRoleInfoScene::cellSizeForTable(engine::TableView*) { return engine::Size(150, 165); }

unsigned CRoleInfoScene::numberOfCellsInTableView(engine::TableView*) {
  if (m_nCurTab == 0) return static_cast<unsigned>(m_vecSkills.size());
  // Tabs 1 to 3 stand for equipment kinds 0 to 2, hence the - 1 here and in the methods below.
  return static_cast<unsigned>(Stages()->getAllEquipID(m_nCurTab - 1).size());
}

engine::TableViewCell* CRoleInfoScene::tableCellAtIndex(engine::TableView* table, unsigned idx) {
  auto* cell = dynamic_cast<CRoleInfoCell*>(table->dequeueCell());
  if (!cell) cell = CRoleInfoCell::create();
  if (!cell) return nullptr;
  // A recycled cell must not keep the entry it showed before; the touch methods ignore an ID of
  // -1.
  cell->m_nSkillID = -1;
  cell->m_nEquipID = -1;
  if (m_nCurTab == 0) {
    if (idx >= m_vecSkills.size()) return cell;
    const int skill = m_vecSkills[idx];
    const std::vector<int>& equipped = g_playerAttribute->m_vecEquipedSkill;
    cell->setCostVisible(false, 0);
    cell->setHave(true);
    cell->setInUse(Contains(equipped, skill));
    // Made just for its icon node. It goes at the end of this branch, while the icon lives on as a
    // child of the cell; if it cannot be made, the null clears the old icon.
    TRefCountPtr<CSkill> made = CObjectFromTableRow<CSkill>::CreateInstance(skill);
    cell->setSkillIcon(made ? made->m_pIconNode.get() : nullptr);
    cell->m_nSkillID = skill;
    // Filling the cell of the first equipped skill marks that skill as the one to make room when a
    // fourth is chosen.
    if (!equipped.empty() && equipped.front() == skill) m_nReplaceSkill = skill;
    if (idx == 0) showEntry(GetSkillName(skill), GetSkillDescribe(skill));
    return cell;
  }
  const std::vector<int> pieces = Stages()->getAllEquipID(m_nCurTab - 1);
  if (idx >= pieces.size()) return cell;
  const int e = pieces[idx];
  const uint32_t id = static_cast<uint32_t>(e);
  if (g_playerAttribute->m_mapEquip.count(e)) {
    cell->setHave(true);
    const bool worn = g_playerAttribute->m_arrEquipedEquip[m_nCurTab - 1] == e;
    cell->setInUse(worn);
    // Remembered so that touchEquip can clear its mark when another piece is put on.
    if (worn) m_pEquippedCell = cell;
    cell->setCostVisible(false, 0);
  } else {
    cell->setHave(false);
    cell->setCostVisible(true, static_cast<int>(GetEquipCost(id)));
  }
  cell->setEquipIcon(GetEquipIconRes(id));
  cell->m_nEquipID = e;
  if (idx == 0) showEntry(GetEquipName(id), EquipDescription(e).c_str());
  return cell;
}

// Cells outside the view do not exist in the table, so null also means scrolled away; such a cell
// gets its right mark from tableCellAtIndex when it comes back.
CRoleInfoCell* CRoleInfoScene::cellWithSkill(int skillID) const {
  for (unsigned i = 0; i < m_vecSkills.size(); ++i)
    if (auto* c = dynamic_cast<CRoleInfoCell*>(m_pTable->cellAtIndex(i)))
      if (c->m_nSkillID == skillID) return c;
  return nullptr;
}

void CRoleInfoScene::tableCellTouched(engine::TableView*, engine::TableViewCell* touched) {
  auto* cell = dynamic_cast<CRoleInfoCell*>(touched);
  if (!cell) return;
  if (m_nCurTab == 0)
    touchSkill(cell);
  else
    touchEquip(cell);
}

void CRoleInfoScene::touchSkill(CRoleInfoCell* cell) {
  const int s = cell->m_nSkillID;
  if (s < 0) return;
  const int mode = Stages()->getGameMode();
  const bool wasInUse = cell->m_bInUse;
  cell->setInUse(!wasInUse);
  std::vector<int>& equipped = g_playerAttribute->m_vecEquipedSkill;
  if (wasInUse) {
    g_playerAttribute->delEquipedSkill(mode, s);
    // A skill that was taken off cannot make room for another; -1 means no replacement is known.
    if (m_nReplaceSkill == s) m_nReplaceSkill = -1;
  } else if (static_cast<int>(equipped.size()) >= kMaxEquippedSkills) {
    // Without a known replacement the first equipped skill makes room.
    const int out = m_nReplaceSkill != -1 && Contains(equipped, m_nReplaceSkill) ? m_nReplaceSkill
                                                                                 : equipped.front();
    // The swap is one write, so the removal is not stored without the addition.
    engine::SettingsStore::Batch batch;
    g_playerAttribute->delEquipedSkill(mode, out);
    g_playerAttribute->addEquipedSkill(mode, s);
    if (CRoleInfoCell* old = cellWithSkill(out)) old->setInUse(false);
    // The newcomer is the next to go: with 5, 7 and 9 equipped and 7 marked, touching 2 removes 7,
    // and touching 4 after that removes 2.
    m_nReplaceSkill = s;
  } else {
    g_playerAttribute->addEquipedSkill(mode, s);
    if (m_nReplaceSkill == -1) m_nReplaceSkill = s;
  }
  showEntry(GetSkillName(s), GetSkillDescribe(s));
}

// A worn piece is taken off, an owned one is put on in place of the slot's current piece, and one
// not owned opens a message box. Wearing is held in the player record, in the player entity if
// there is one, and as bonuses in the config totals, so the three have to change together.
void CRoleInfoScene::touchEquip(CRoleInfoCell* cell) {
  const int e = cell->m_nEquipID;
  if (e < 0) return;
  const int slot = m_nCurTab - 1;
  CPlayerEntity* entity = CSingleton<CPlayerEntity>::g_pSingleton;
  const uint32_t id = static_cast<uint32_t>(e);
  if (cell->m_bHave && cell->m_bInUse) {
    cell->setInUse(false);
    // -1 marks an empty slot.
    g_playerAttribute->m_arrEquipedEquip[slot] = -1;
    if (entity) entity->setPlayerEquipedEquipInfo(slot, -1);
    setPlayerEquipAttribute(e, false);
    m_pEquippedCell = nullptr;
  } else if (cell->m_bHave) {
    cell->setInUse(true);
    const int worn = g_playerAttribute->m_arrEquipedEquip[slot];
    // The bonuses are part of running totals, so the old piece's share comes off before the new
    // one is added: 100 hit points with 20 from the old piece and 30 from the new become 110. worn
    // has to be read before the slot is overwritten below.
    if (worn != -1 && worn != e) setPlayerEquipAttribute(worn, false);
    // The remembered cell may have been recycled for another piece, so it loses its mark only
    // while it still shows the worn one.
    if (m_pEquippedCell && m_pEquippedCell != cell && m_pEquippedCell->m_nEquipID == worn)
      m_pEquippedCell->setInUse(false);
    m_pEquippedCell = cell;
    g_playerAttribute->m_arrEquipedEquip[slot] = e;
    if (entity) entity->setPlayerEquipedEquipInfo(slot, e);
    setPlayerEquipAttribute(e, true);
  } else {
    // The answer comes later, through OnRecvMessage, which removes this observer again.
    GameEvents::ObserveMessageBoxAnswer(this, [this](int answer) { OnRecvMessage(answer); });
    if (CGameMessageBox* box = CGameMessageBox::create()) {
      const int price = static_cast<int>(GetEquipCost(id));
      if (g_playerAttribute->m_nDiamond < price) {
        // Too few diamonds still open a box, with another text; this flag makes OnRecvMessage buy
        // nothing whatever the answer.
        m_bNoDiamond = true;
        box->setTxtInfo(MESSAGE_BOX_NO_DIAMOND, "");
      } else {
        m_bNoDiamond = false;
        m_pBuyingCell = cell;
        box->setTxtInfo(MESSAGE_BOX_CONFIRM_PURCHASE, std::to_string(price).c_str());
      }
      addChild(box, 200);
    }
  }
  showEntry(GetEquipName(id), EquipDescription(e).c_str());
}

// Adds or subtracts a piece's bonuses on the totals in the config. Call it once with true when a
// piece goes on and once with false when it comes off, or the totals drift.
void CRoleInfoScene::setPlayerEquipAttribute(int equipID, bool on) {
  CGlobalConfig* c = Config();
  CStageService* s = Stages();
  const int sign = on ? 1 : -1;
  c->setPlayerHp(c->getPlayerHp() + sign * s->getEquipHP(equipID));
  c->setPlayerMaxMp(c->getPlayerMaxMp() + sign * s->getEquipMP(equipID));
  c->setPlayerAttack(c->getPlayerAttack() + sign * s->getEquipAttack(equipID));
  updateTxtInfo();
}

void CRoleInfoScene::OnRecvMessage(int answer) {
  GameEvents::RemoveObserver(this, GameEvents::kMessageBox);
  CRoleInfoCell* cell = m_pBuyingCell;
  // Cleared before the checks, so a refused or failed purchase leaves no cell behind for a later
  // answer.
  m_pBuyingCell = nullptr;
  // Only answer 0 goes on to buy.
  if (answer != 0 || m_bNoDiamond || !cell || cell->m_nEquipID < 0) return;
  const int e = cell->m_nEquipID;
  const int price = static_cast<int>(GetEquipCost(static_cast<uint32_t>(e)));
  if (g_playerAttribute->m_nDiamond < price) return;  // spent meanwhile
  // The bought piece is owned but not worn; another touch puts it on.
  cell->setHave(true);
  cell->setCostVisible(false, 0);
  {
    // The piece and its price are one write.
    engine::SettingsStore::Batch batch;
    g_playerAttribute->setEquipMap(e);
    g_playerAttribute->MoneyCost(MONEY_DIAMOND, price);
  }
  updateTxtInfo();
}

void CRoleInfoScene::initGameGuide() {
  // A second press on the guide button while the guide is up adds no second one.
  if (getChildByTag(kGameGuideTag)) return;
  // Drawn at 300, above a message box at 200; the tag lets OnRecvGameGuide find it again.
  if (CGameGuide* guide = CGameGuide::create(GUIDE_ROLE_INFO)) addChild(guide, 300, kGameGuideTag);
  if (m_pGuideButton) m_pGuideButton->selected();
}

void CRoleInfoScene::clickGuideItemImage(engine::Ref*) { initGameGuide(); }

// Runs when the guide ends: removes it and gives the guide button back the normal look that
// initGameGuide changed.
void CRoleInfoScene::OnRecvGameGuide() {
  if (engine::Node* guide = getChildByTag(kGameGuideTag)) guide->removeFromParentAndCleanup(true);
  if (m_pGuideButton) m_pGuideButton->unselected();
}

void CRoleInfoScene::scrollViewDidScroll(engine::ScrollView*) { ENGINE_LOGD("scroll"); }
