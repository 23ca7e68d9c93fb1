// The prize board that closes an endless run: every prize the run's won
// battles dropped and the run's coins are granted at once (one atomic write
// of the record), the first three prizes in result panels and all of them on
// a scrolling board of cells; the exits go back to the mode screen.
//
// Lifetimes: graph nodes are borrowed from the screen's loaded graph; the
// board, its cells and the exit menu are children of the screen.
#pragma once

#include <utility>
#include <vector>

#include "MyLayerBase.h"
#include "ScreenKit.h"
#include "TapMenu.h"
#include "engine/scroll_view.h"

namespace engine {
class Label;
class Menu;
class Sprite;
}  // namespace engine

// A prize cell's button; a vertical drag of more than 19 points scrolls the
// board instead of pressing it.
class CRandomItemMenu : public CTapMenu {
 public:
  BORRELS_TAP_MENU_FACTORIES(CRandomItemMenu, DRAG_VERTICAL_20)
};

class CRandomItemScene : public CMyLayerBase, public engine::ScrollViewDelegate {
 public:
  BORRELS_SCREEN_FACTORIES(CRandomItemScene)
  static const SGraphContract& GraphContract();
  static constexpr int kBoardTag = 9999;

  bool init();
  void keyBackClicked() override {}

  // Grants the run's coins; the with-prizes or the no-prize look.
  void setRewardInfo(int prizeCount, int coins);
  // Grants one prize and shows it in the next free result panel.
  void renderSelectedItem(int prizeID, int count);
  // Gives one prize to the player; the amount given.
  int addItemToPlayer(int prizeID, int count);
  void initScrollView();
  // 2002 leaves; other tags do nothing.
  void menuClickHandle(engine::Ref* sender);
  // The exit menu's button.
  void bbbbbb(engine::Ref* sender);
  void scrollViewDidScroll(engine::ScrollView* view) override;

  const std::vector<std::pair<int, int>>& prizes() const { return m_vecPrizes; }
  const std::vector<engine::Node*>& cells() const { return m_vecCells; }
  engine::ScrollView* board() const { return m_pBoard; }
  engine::Menu* exitMenu() const { return m_pExitMenu; }

 private:
  void leave();

  engine::Node* m_pNoPrize = nullptr;      // borrowed from the graph
  engine::Node* m_pBoardParent = nullptr;  // borrowed
  engine::Sprite* m_pBase = nullptr;       // "scene/db.png", a child
  engine::Menu* m_pExitMenu = nullptr;     // a child
  engine::Label* m_pCoinLabel = nullptr;   // borrowed
  engine::Label* m_pDiamondLabel = nullptr;
  engine::Node* m_pPanels[3] = {nullptr, nullptr, nullptr};
  engine::Sprite* m_pThumb = nullptr;
  engine::Sprite* m_pTrack = nullptr;
  engine::ScrollView* m_pBoard = nullptr;        // a child of the board parent
  std::vector<std::pair<int, int>> m_vecPrizes;  // (prize ID, count), in drop order
  std::vector<engine::Node*> m_vecCells;         // borrowed from the board
  std::vector<int> m_vecGranted;
};
