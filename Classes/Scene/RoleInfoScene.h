// The hero screen: the character's values (hit points, mana, attack), coins
// and diamonds, and four tabs in a horizontal table of cells: the skills the
// player can use (at most three go into battle; a fourth replaces one) and
// the three kinds of equipment (one piece of each kind is worn and adds its
// bonus; a piece not owned is bought with diamonds through the message box).
// Touching a piece shows what it would change before it is bought or worn.
// The back button returns to the screen that opened this one.
//
// Lifetimes: graph nodes are borrowed from the screen's graph; the table and
// its cells are children of the screen; a cell holds one reference to its
// skill's icon node.
#pragma once

#include <vector>

#include "MyLayerBase.h"
#include "ScreenKit.h"
#include "TRefCountPtr.h"
#include "TapMenu.h"
#include "engine/control.h"
#include "engine/table_view.h"

namespace engine {
class Label;
class MenuItem;
class MenuItemImage;
class Sprite;
}  // namespace engine

// A cell's button: any move makes the touch a drag of the table, not a press.
class CRoleInfoMenu : public CTapMenu {
 public:
  BORRELS_TAP_MENU_FACTORIES(CRoleInfoMenu, DRAG_ANY_MOVE)
};

class CRoleInfoCell : public engine::TableViewCell {
 public:
  static CRoleInfoCell* create();
  ~CRoleInfoCell() override;
  const char* typeName() const override { return "CRoleInfoCell"; }

  void setHave(bool have);
  void setCostVisible(bool visible, int price);
  void setSkillIcon(engine::Node* icon);
  void setEquipIcon(const char* file);
  // The in-use and not-in-use marks of an owned cell.
  void setInUse(bool inUse);
  void menuClickHandle(engine::Ref*) {}

  bool m_bInUse = false;
  bool m_bHave = false;
  int m_nSkillID = -1;
  int m_nEquipID = -1;

  engine::Sprite* m_pEquipIcon = nullptr;  // children of the cell
  engine::Node* m_pSkillIconParent = nullptr;
  engine::MenuItemImage* m_pButton = nullptr;
  engine::Sprite* m_pNotOwned = nullptr;
  engine::Sprite* m_pOwnedFrame = nullptr;
  engine::Sprite* m_pInUseMark = nullptr;
  engine::Sprite* m_pNotInUseMark = nullptr;
  engine::Sprite* m_pDiamond = nullptr;
  engine::Label* m_pPrice = nullptr;

 private:
  bool build();
  TRefCountPtr<engine::Node> m_pSkillIcon;
};

class CRoleInfoScene : public CMyLayerBase,
                       public engine::TableViewDataSource,
                       public engine::TableViewDelegate {
 public:
  BORRELS_SCREEN_FACTORIES(CRoleInfoScene)
  static const SGraphContract& GraphContract();
  static constexpr int kTabs = 4;
  static constexpr int kTableTag = 3000;

  ~CRoleInfoScene() override;
  bool init();
  void onExit() override;
  void keyBackClicked() override {}

  // The back button (touch-up inside): the screen the return code names.
  void touchUpAction(engine::Ref* sender, engine::ControlEvent event);
  // The tab buttons 1110-1113.
  void menuClickHandle(engine::Ref* sender);
  void updateTxtInfo();
  void setPlayerEquipAttribute(int equipID, bool on);
  void initGameGuide();
  void clickGuideItemImage(engine::Ref* sender);
  void OnRecvGameGuide();
  void OnRecvMessage(int answer);

  engine::Size cellSizeForTable(engine::TableView*) override;
  engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
  unsigned numberOfCellsInTableView(engine::TableView* table) override;
  void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
  void scrollViewDidScroll(engine::ScrollView* view) override;

  bool onTouchBegan(engine::Touch*) override { return true; }  // nothing below takes touches

  int currentTab() const { return m_nCurTab; }
  engine::TableView* table() const { return m_pTable; }
  int replacementSkill() const { return m_nReplaceSkill; }

 private:
  void touchSkill(CRoleInfoCell* cell);
  void touchEquip(CRoleInfoCell* cell);
  void showEntry(const char* name, const char* desc);
  void showTabs();
  CRoleInfoCell* cellWithSkill(int skillID) const;

  int m_nCurTab = 0;
  engine::MenuItem* m_pTabs[kTabs] = {nullptr, nullptr, nullptr, nullptr};  // borrowed
  engine::TableView* m_pTable = nullptr;                                    // a child
  std::vector<int> m_vecSkills;
  engine::Label* m_pHp = nullptr;  // borrowed from the graph
  engine::Label* m_pMp = nullptr;
  engine::Label* m_pAttack = nullptr;
  engine::Label* m_pDiamond = nullptr;
  engine::Label* m_pCoin = nullptr;
  engine::Label* m_pEntryName = nullptr;
  engine::Label* m_pEntryDesc = nullptr;
  CRoleInfoCell* m_pBuyingCell = nullptr;    // a cell of the table
  CRoleInfoCell* m_pEquippedCell = nullptr;  // a cell of the table; null after a tab change
  int m_nReplaceSkill = -1;
  bool m_bNoDiamond = false;
  engine::MenuItem* m_pGuideButton = nullptr;  // borrowed
};
