// The last screen before every battle: the stage about to be played and the
// three item slots of the current game mode. Choosing an item the player
// does not own buys it with coins on the spot (un-choosing it here refunds
// it); in the challenge and endless modes a chosen item also switches on its
// mode effect. The start button hands the chosen items to the battle and
// opens the battle of the current mode.
#pragma once

#include <vector>

#include "MyLayerBase.h"
#include "ScreenKit.h"
#include "engine/control.h"

namespace engine {
class Label;
class MenuItem;
class Sprite;
}  // namespace engine

// One item slot; owned by the screen.
struct CItemCellInfo {
  int m_nItemID = -1;
  bool m_bChosen = false;
  int m_nOwnedCount = -1;             // set only for items owned when the screen was set up
  engine::Label* m_pText = nullptr;   // borrowed from the graph
  engine::Sprite* m_pIcon = nullptr;  // borrowed
  engine::Sprite* m_pNotChosenMark = nullptr;  // borrowed
  bool m_bBoughtHere = false;
};

class CItemSelectScene : public CMyLayerBase {
 public:
  BORRELS_SCREEN_FACTORIES(CItemSelectScene)
  static const SGraphContract& GraphContract();
  static constexpr int kSlots = 3;

  CItemSelectScene();
  ~CItemSelectScene() override;
  bool init();
  void onExit() override;
  void update(float dt) override;
  void keyBackClicked() override;

  // Slot buttons (1004-1006) and the start button (1008), by tag.
  void menuClickCallback(engine::Ref* sender);
  // Back, settings, role info (control buttons), touch-up-inside only.
  void touchUpAction(engine::Ref* sender, engine::ControlEvent event);
  void initItemCell();
  void itemCheck();
  void itemRender(int index);
  void itemUsed();
  void initGameGuide();
  void clickGuideItemImage(engine::Ref* sender);
  void OnRecvGameGuide();
  void OnRecvMessage(int answer);

  const CItemCellInfo& slot(int i) const { return *m_vecCells[i]; }

 private:
  void applyModeEffect(int index);
  void setSlotText(int index, const char* format, int value);

  std::vector<CItemCellInfo*> m_vecCells;  // exactly three, owned
  engine::Label* m_pCoinLabel = nullptr;   // borrowed from the graph
  engine::Label* m_pStageName = nullptr;
  engine::Label* m_pItemName = nullptr;
  engine::Label* m_pItemDesc = nullptr;
  engine::MenuItem* m_pGuideButton = nullptr;
};
