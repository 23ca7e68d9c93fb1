// A table view: a scroll view that shows a list of cells, one row (vertical)
// or one column (horizontal), built on demand by a data source. Only the
// cells that overlap the view are alive in the container; a cell that
// scrolls out of view is queued for reuse and handed back by dequeueCell(),
// so a data source fills a long list with a handful of nodes:
//
//   TableViewCell* cell = table->dequeueCell();
//   if (!cell) cell = MyCell::create();   // new cells: autoreleased
//   ...fill cell for idx...
//   return cell;
//
// Vertical tables fill top-down (index 0 at the top) or bottom-up. A touch
// that begins and ends on a cell without dragging (see ScrollView's move
// threshold) reports tableCellTouched.
//
// Lifetimes: the table retains the cells it shows and the queued ones; the
// data source and delegate are borrowed (clear them before they die).
#pragma once

#include <climits>
#include <deque>
#include <vector>

#include "engine/scroll_view.h"

namespace engine {

class TableView;

class TableViewCell : public Node {
 public:
  static constexpr unsigned kInvalidIndex = UINT_MAX;
  static TableViewCell* create();  // autoreleased
  const char* typeName() const override { return "TableViewCell"; }

  unsigned getIdx() const { return idx_; }
  void setIdx(unsigned i) { idx_ = i; }
  // Called when the cell is queued for reuse; forgets its index.
  virtual void reset() { idx_ = kInvalidIndex; }

 private:
  unsigned idx_ = kInvalidIndex;
};

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  // The size of every cell, unless tableCellSizeForIndex says otherwise.
  virtual Size cellSizeForTable(TableView*) { return Size(); }
  virtual Size tableCellSizeForIndex(TableView* table, unsigned) { return cellSizeForTable(table); }
  // A cell for `idx`: a dequeued one or a new autoreleased one.
  virtual TableViewCell* tableCellAtIndex(TableView* table, unsigned idx) = 0;
  virtual unsigned numberOfCellsInTableView(TableView* table) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual void tableCellTouched(TableView*, TableViewCell*) {}
  // The touch went down on the cell / left it (dragged, ended, cancelled).
  virtual void tableCellHighlight(TableView*, TableViewCell*) {}
  virtual void tableCellUnhighlight(TableView*, TableViewCell*) {}
  // The cell is about to leave the container for the reuse queue.
  virtual void tableCellWillRecycle(TableView*, TableViewCell*) {}
};

enum class VerticalFillOrder { TopDown, BottomUp };

class TableView : public ScrollView {
 public:
  static TableView* create(TableViewDataSource* source, const Size& viewSize,
                           Node* container = nullptr);
  const char* typeName() const override { return "TableView"; }

  void setDataSource(TableViewDataSource* s) { source_ = s; }
  TableViewDataSource* getDataSource() const { return source_; }
  // Also becomes the scroll view's delegate (it gets scrollViewDidScroll).
  void setDelegate(TableViewDelegate* d);
  TableViewDelegate* getDelegate() const { return tableDelegate_; }

  void setVerticalFillOrder(VerticalFillOrder o);
  VerticalFillOrder getVerticalFillOrder() const { return fillOrder_; }

  // Queues every cell, asks the data source again and lays the cells out.
  // The first load (and one after a change of direction) shows the start of
  // the list; later loads keep the scroll position (a top-down list its
  // distance from the top), clamped to the new content.
  void reloadData();
  // A queued cell or null; the caller gets it autoreleased.
  TableViewCell* dequeueCell();
  // The live cell showing `idx`, or null when it is out of view.
  TableViewCell* cellAtIndex(unsigned idx) const;
  // Asks the data source for `idx` again.
  void updateCellAtIndex(unsigned idx);
  // Call after the data source gained a cell at `idx`: later cells move on.
  void insertCellAtIndex(unsigned idx);
  // Call after the data source lost the cell at `idx`: later cells move up.
  void removeCellAtIndex(unsigned idx);

  // Live cells (in index order) and queued ones, for inspection.
  const std::vector<TableViewCell*>& getUsedCells() const { return used_; }
  size_t getQueuedCellCount() const { return freed_.size(); }
  // Index of the cell under a design point, or kInvalidIndex.
  unsigned indexAtLocation(const Vec2& designPoint) const;
  // Where a cell's bottom-left corner sits in the container.
  Vec2 offsetFromIndex(unsigned idx) const;

  bool onTouchBegan(Touch* touch) override;
  void onTouchMoved(Touch* touch) override;
  void onTouchEnded(Touch* touch) override;
  void onTouchCancelled(Touch* touch) override;
  void onExit() override;

 protected:
  TableView() = default;
  ~TableView() override;
  void didScroll() override;

 private:
  void updateCellPositions();
  void updateContentSize();
  // Queues cells out of view and loads the missing ones in view.
  void updateCells();
  void recycle(TableViewCell* cell);
  void placeCell(unsigned idx, TableViewCell* cell);
  void clearTouchedCell();
  bool isVertical() const;
  // Distance of a container point from the start of the list along the axis.
  float axisPosition(const Vec2& containerPoint) const;
  unsigned cellCount() const { return static_cast<unsigned>(positions_.size()) - 1; }

  TableViewDataSource* source_ = nullptr;
  TableViewDelegate* tableDelegate_ = nullptr;
  VerticalFillOrder fillOrder_ = VerticalFillOrder::TopDown;
  std::vector<float> positions_{0.f};  // start of each cell along the axis, then the end
  std::vector<TableViewCell*> used_;   // retained, sorted by index
  std::deque<TableViewCell*> freed_;   // retained
  RefPtr<TableViewCell> touched_;
  bool loaded_ = false;
  ScrollDirection loadedDirection_ = ScrollDirection::None;
  bool updating_ = false;
};

}  // namespace engine
