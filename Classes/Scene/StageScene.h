// The stage grid of the chosen chapter: one tile per stage, three to a row,
// in a vertical scroll view, each with its number and stars; stages not yet
// open are disabled. A tap on a tile asks for the difficulty (CDifficuty, a
// modal dialog over the grid), which then opens the item screen.
#pragma once

#include "MyLayerBase.h"
#include "ScreenKit.h"
#include "TapMenu.h"
#include "engine/control.h"
#include "engine/scroll_view.h"

namespace engine {
class Label;
}

class CStageMenu : public CTapMenu {
 public:
  BORRELS_TAP_MENU_FACTORIES(CStageMenu, DRAG_VERTICAL_20)
};

class CStageScene : public CMyLayerBase, public engine::ScrollViewDelegate {
 public:
  BORRELS_SCREEN_FACTORIES(CStageScene)
  static const SGraphContract& GraphContract();
  static const SGraphContract& TileContract();

  bool init();
  ~CStageScene() override;
  void onExit() override;
  void touchUpAction(engine::Ref* sender, engine::ControlEvent event);
  // A stage tile's button; the sender's tag is the stage ID.
  void cellCallback(engine::Ref* sender);
  void keyBackClicked() override;

  engine::ScrollView* getScrollView() const { return m_pScrollView; }

 private:
  bool addTile(int chapter, int index, int open, int extra);

  engine::ScrollView* m_pScrollView = nullptr;  // a child
};

// Asks for the difficulty of the chosen stage; only the difficulties the
// record has opened are enabled. Takes every touch while shown.
class CDifficuty : public CMyLayerBase {
 public:
  static CDifficuty* create() { return CreateScreenLayer<CDifficuty>(); }
  static const SGraphContract& GraphContract();
  const char* typeName() const override { return "CDifficuty"; }

  bool init();
  void clickMenuCallback(engine::Ref* sender);
  void setStageDifficutyInfo(const int& difficulty);
  bool onTouchBegan(engine::Touch*) override { return true; }
};
