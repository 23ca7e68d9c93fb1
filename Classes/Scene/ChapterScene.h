// The story's chapter list: one row per chapter of the chapter table, with
// its picture, name and a lock while it is not yet open; a tap on an open
// row opens that chapter's stage grid. The rows live in a table view that
// reuses them, so each row's button takes its chapter's ID again whenever
// the row is filled.
#pragma once

#include "MyLayerBase.h"
#include "ScreenKit.h"
#include "TapMenu.h"
#include "engine/control.h"
#include "engine/table_view.h"

namespace engine {
class Label;
class Sprite;
class MenuItem;
}  // namespace engine

// A row's button; a drag of more than 19 points that scrolls the list does
// not press it.
class CChapterMenu : public CTapMenu {
 public:
  BORRELS_TAP_MENU_FACTORIES(CChapterMenu, DRAG_VERTICAL_20)
};

// One row: the graph "scene/BGS01.ccbi" (picture 2000, name 1030, lock 1031,
// button 1024 moved into a CChapterMenu). Its nodes are borrowed from it.
class CChapterCell : public engine::TableViewCell {
 public:
  static CChapterCell* create();
  static const SGraphContract& GraphContract();
  const char* typeName() const override { return "CChapterCell"; }

  engine::Sprite* m_pPicture = nullptr;
  engine::Label* m_pName = nullptr;
  engine::Sprite* m_pLock = nullptr;
  engine::MenuItem* m_pButton = nullptr;
};

class CChapterScene : public CMyLayerBase,
                      public engine::TableViewDataSource,
                      public engine::TableViewDelegate {
 public:
  BORRELS_SCREEN_FACTORIES(CChapterScene)
  static const SGraphContract& GraphContract();

  bool init();
  ~CChapterScene() override;
  void onExit() override;
  // The top buttons: back, settings, role info (share does nothing).
  void touchUpAction(engine::Ref* sender, engine::ControlEvent event);
  // A chapter row's button; the sender's tag is the chapter ID.
  void menuHandle(engine::Ref* sender);
  void keyBackClicked() override;

  engine::Size cellSizeForTable(engine::TableView*) override;
  engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
  unsigned numberOfCellsInTableView(engine::TableView* table) override;
  void scrollViewDidScroll(engine::ScrollView* view) override;

  engine::TableView* getTableView() const { return m_pTableView; }
  engine::Sprite* getScrollThumb() const { return m_pScrollThumb; }

 private:
  engine::Label* m_pCoinLabel = nullptr;      // borrowed from the graph
  engine::Sprite* m_pScrollThumb = nullptr;   // borrowed
  engine::Sprite* m_pScrollTrack = nullptr;   // borrowed
  engine::TableView* m_pTableView = nullptr;  // a child
};
