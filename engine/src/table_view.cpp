/*
 * Shows a long list inside a scroll view while keeping cells only for the indexes in view.
 * positions_ holds where each cell starts along the list, with the total length as its last entry;
 * updateCells turns the scroll offset into an index range by searching it, recycles the cells
 * outside and asks the data source for the missing ones. Cells move between used_, sorted by
 * index, and freed_, and each list owns one reference per cell. A change of layout must run in
 * order: positions, then content size, then cells.
 */
#include "engine/table_view.h"

#include <algorithm>

#include "engine/log.h"

namespace engine {

TableViewCell* TableViewCell::create() {
  auto* c = new TableViewCell();
  c->autorelease();
  return c;
}

TableView* TableView::create(TableViewDataSource* source, const Size& viewSize, Node* container) {
  auto* t = new TableView();
  t->initWithViewSize(viewSize, container);
  t->setDirection(ScrollDirection::Vertical);
  t->setDataSource(source);
  t->autorelease();
  return t;
}

TableView::~TableView() {
  for (TableViewCell* c : used_) c->release();
  for (TableViewCell* c : freed_) c->release();
}

void TableView::setDelegate(TableViewDelegate* d) {
  tableDelegate_ = d;
  ScrollView::setDelegate(d);
}

// positions_ is the same in either order, but the offsets derived from it are not, so cells on
// show must be placed again.
void TableView::setVerticalFillOrder(VerticalFillOrder o) {
  if (fillOrder_ == o) return;
  fillOrder_ = o;
  if (!used_.empty()) reloadData();
}

bool TableView::isVertical() const { return getDirection() != ScrollDirection::Horizontal; }

// A top-down list measures from the top while y grows upwards: in a container 1000 high, y 900 is
// 100 along the list.
float TableView::axisPosition(const Vec2& p) const {
  if (!isVertical()) return p.x;
  if (fillOrder_ == VerticalFillOrder::BottomUp) return p.y;
  return getContainer()->getContentSize().height - p.y;
}

// Gives the cell's lower left corner, hence the end of the cell in a top-down list: with heights
// 100 and 50, cell 0 sits at y 50 and cell 1 at y 0.
Vec2 TableView::offsetFromIndex(unsigned idx) const {
  if (idx >= cellCount()) return Vec2();
  if (!isVertical()) return Vec2(positions_[idx], 0);
  if (fillOrder_ == VerticalFillOrder::BottomUp) return Vec2(0, positions_[idx]);
  return Vec2(0, getContainer()->getContentSize().height - positions_[idx + 1]);
}

// One entry more than there are cells: sizes 40 and 60 give 0, 40, 100. The extra one gives the
// last cell an end and an empty list a length of 0.
void TableView::updateCellPositions() {
  unsigned n = source_ ? source_->numberOfCellsInTableView(this) : 0;
  positions_.assign(n + 1, 0.f);
  float at = 0;
  for (unsigned i = 0; i < n; ++i) {
    positions_[i] = at;
    Size s = source_->tableCellSizeForIndex(this, i);
    at += isVertical() ? s.height : s.width;
  }
  positions_[n] = at;
}

void TableView::updateContentSize() {
  const Size& view = getViewSize();
  float total = positions_.back();
  Size size = isVertical() ? Size(view.width, total) : Size(total, view.height);
  // A top-down list keeps its distance from the top when its length changes.
  bool topDown = isVertical() && fillOrder_ == VerticalFillOrder::TopDown;
  // Must be read before the new content size is set, because the minimum offset depends on that
  // size; the distance is added to the new minimum below.
  float fromTop = getContentOffset().y - minContainerOffset().y;
  getContainer()->setContentSize(size);
  // Cells hang from the top in a top-down table: re-place them for the new height.
  for (TableViewCell* c : used_) c->setPosition(offsetFromIndex(c->getIdx()));
  // The first load and a change of direction jump to the start of the list; later calls keep the
  // reader's place.
  if (!loaded_ || loadedDirection_ != getDirection()) {
    loaded_ = true;
    loadedDirection_ = getDirection();
    Vec2 start = Vec2(0, 0);
    if (isVertical() && fillOrder_ == VerticalFillOrder::TopDown) start = minContainerOffset();
    setContentOffset(clampOffset(start));
  } else {
    Vec2 o = getContentOffset();
    if (topDown) o.y = minContainerOffset().y + fromTop;
    // A finger on the list keeps it; the release springs it back.
    setContentOffset(isDragging() ? o : clampOffset(o));
  }
}

void TableView::reloadData() {
  clearTouchedCell();
  // A copy, because recycle erases from used_ while the loop runs.
  std::vector<TableViewCell*> old = used_;
  for (TableViewCell* c : old) recycle(c);
  updateCellPositions();
  updateContentSize();
  updateCells();
}

void TableView::recycle(TableViewCell* cell) {
  auto it = std::find(used_.begin(), used_.end(), cell);
  if (it == used_.end()) return;
  // Told first, while the cell still has its index and its parent.
  if (tableDelegate_) tableDelegate_->tableCellWillRecycle(this, cell);
  used_.erase(it);
  freed_.push_back(cell);  // the reference moves from used_ to freed_
  if (touched_.get() == cell) clearTouchedCell();
  cell->reset();
  // The reference now in freed_ keeps the cell alive when its parent lets go.
  if (cell->getParent()) cell->removeFromParentAndCleanup(true);
}

// Passes the queue's reference to the autorelease pool, so the cell lives long enough for the data
// source to return it and placeCell to retain it. Null tells the source to create a cell.
TableViewCell* TableView::dequeueCell() {
  if (freed_.empty()) return nullptr;
  TableViewCell* c = freed_.front();
  freed_.pop_front();
  c->autorelease();
  return c;
}

TableViewCell* TableView::cellAtIndex(unsigned idx) const {
  for (TableViewCell* c : used_)
    if (c->getIdx() == idx) return c;
  return nullptr;
}

void TableView::placeCell(unsigned idx, TableViewCell* cell) {
  cell->setIdx(idx);
  cell->setAnchorPoint(Vec2(0, 0));
  cell->setPosition(offsetFromIndex(idx));
  if (cell->getParent() != getContainer()) {
    // No cleanup here: the cell is only changing parents and goes straight back into use.
    if (cell->getParent()) cell->removeFromParentAndCleanup(false);
    getContainer()->addChild(cell);
  }
  // This is the reference used_ owns; recycle later moves it to freed_, and the destructor
  // releases whatever remains.
  cell->retain();
  auto pos = std::lower_bound(used_.begin(), used_.end(), idx,
                              [](const TableViewCell* c, unsigned i) { return c->getIdx() < i; });
  used_.insert(pos, cell);
}

void TableView::updateCellAtIndex(unsigned idx) {
  if (!source_ || idx >= cellCount()) return;
  // Recycled before the source is asked, so the source can dequeue this same cell and refill it.
  if (TableViewCell* old = cellAtIndex(idx)) recycle(old);
  TableViewCell* cell = source_->tableCellAtIndex(this, idx);
  if (!cell) {
    ENGINE_LOGW("TableView: the data source gave no cell for index %u", idx);
    return;
  }
  // A data source handing back a cell that is still showing another index.
  if (std::find(used_.begin(), used_.end(), cell) != used_.end()) recycle(cell);
  // dequeueCell() did not take it out of the queue.
  auto q = std::find(freed_.begin(), freed_.end(), cell);
  if (q != freed_.end()) {
    // Left in the queue, the cell could be dequeued for another index while on show. This also
    // takes back a cell recycled just above.
    freed_.erase(q);
    cell->autorelease();
  }
  placeCell(idx, cell);
}

void TableView::insertCellAtIndex(unsigned idx) {
  if (!source_) return;
  updateCellPositions();
  if (idx >= cellCount()) return;
  // Inserting at 2 turns shown indexes 1, 2, 3 into 1, 3, 4. The order in used_ holds, so its
  // binary search stays valid.
  for (TableViewCell* c : used_)
    if (c->getIdx() >= idx) c->setIdx(c->getIdx() + 1);
  // The gap at idx is filled by updateCells() when it is in view.
  updateContentSize();
  updateCells();
}

void TableView::removeCellAtIndex(unsigned idx) {
  if (!source_) return;
  // Must go before the shift, or the next cell would move down onto the same index.
  if (TableViewCell* c = cellAtIndex(idx)) recycle(c);
  for (TableViewCell* c : used_)
    if (c->getIdx() > idx) c->setIdx(c->getIdx() - 1);
  updateCellPositions();
  updateContentSize();
  updateCells();
}

void TableView::updateCells() {
  // The flag stops a scroll raised from a source or delegate callback from re-entering through
  // didScroll and changing used_ midway.
  if (updating_ || !source_ || !getContainer()) return;
  updating_ = true;
  unsigned n = cellCount();
  // The view in container space, as distances along the list.
  Vec2 o = getContentOffset();
  float s = getZoomScale();
  const Size& view = getViewSize();
  // The offset is in view units, so it is divided by the zoom: an offset of -200 at zoom 2 is 100
  // in the container.
  float a = axisPosition(Vec2(-o.x / s, -o.y / s));
  float b = axisPosition(Vec2((view.width - o.x) / s, (view.height - o.y) / s));
  float lo = std::min(a, b), hi = std::max(a, b);
  bool any = n > 0 && hi > 0 && lo < positions_.back();
  unsigned first = 0, last = 0;
  if (any) {
    auto begin = positions_.begin(), end = positions_.end() - 1;  // cell starts only
    // Finds the last start at or before lo and the last start before hi. With starts 0, 40, 100
    // and a view from 40 to 100, both give 1: cells that merely touch an edge are left out.
    long f = static_cast<long>(std::upper_bound(begin, end, lo) - begin) - 1;
    long l = static_cast<long>(std::lower_bound(begin, end, hi) - begin) - 1;
    // Pulled past its start, the list has a negative lo and f is -1.
    first = static_cast<unsigned>(std::max(0L, f));
    last = static_cast<unsigned>(std::clamp(l, 0L, static_cast<long>(n) - 1));
    any = first <= last;
  }
  // Collected first because recycle changes used_, and recycled before the fill so those cells can
  // be reused at once.
  std::vector<TableViewCell*> out;
  for (TableViewCell* c : used_)
    if (!any || c->getIdx() < first || c->getIdx() > last) out.push_back(c);
  for (TableViewCell* c : out) recycle(c);
  if (any) {
    for (unsigned i = first; i <= last; ++i)
      if (!cellAtIndex(i)) updateCellAtIndex(i);
  }
  updating_ = false;
}

void TableView::didScroll() {
  if (loaded_) updateCells();
  ScrollView::didScroll();
}

unsigned TableView::indexAtLocation(const Vec2& p) const {
  if (!isInsideView(p) || cellCount() == 0) return TableViewCell::kInvalidIndex;
  float v = axisPosition(getContainer()->convertToNodeSpace(p));
  // Each cell owns its start but not its end: with starts 0 and 40, a touch at 40 belongs to cell
  // 1, and one at the total length to none.
  if (v < 0 || v >= positions_.back()) return TableViewCell::kInvalidIndex;
  auto begin = positions_.begin(), end = positions_.end() - 1;
  return static_cast<unsigned>(std::upper_bound(begin, end, v) - begin) - 1;
}

// ---- touches ----

void TableView::clearTouchedCell() {
  if (!touched_) return;
  // The local reference keeps the cell alive during the callback, and clearing touched_ first
  // makes a nested call return at once.
  RefPtr<TableViewCell> c = touched_;
  touched_.reset();
  if (tableDelegate_) tableDelegate_->tableCellUnhighlight(this, c.get());
}

bool TableView::onTouchBegan(Touch* touch) {
  if (!ScrollView::onTouchBegan(touch)) return false;
  unsigned idx = indexAtLocation(touch->getLocation());
  if (idx != TableViewCell::kInvalidIndex) {
    if (TableViewCell* c = cellAtIndex(idx)) {
      touched_.reset(c);
      if (tableDelegate_) tableDelegate_->tableCellHighlight(this, c);
    }
  }
  return true;
}

void TableView::onTouchMoved(Touch* touch) {
  ScrollView::onTouchMoved(touch);
  // Once the touch counts as a drag it can no longer select, so the highlight goes right away.
  if (touched_ && isTouchMoved()) clearTouchedCell();
}

void TableView::onTouchEnded(Touch* touch) {
  if (touched_ && !isTouchMoved()) {
    // Clearing drops touched_, so a reference is kept for the tap; the delegate hears the
    // unhighlight before the touch.
    RefPtr<TableViewCell> c = touched_;
    clearTouchedCell();
    // Still over the same cell where the finger lifted.
    if (indexAtLocation(touch->getLocation()) == c->getIdx() && tableDelegate_)
      tableDelegate_->tableCellTouched(this, c.get());
  } else {
    clearTouchedCell();
  }
  ScrollView::onTouchEnded(touch);
}

void TableView::onTouchCancelled(Touch* touch) {
  clearTouchedCell();
  ScrollView::onTouchCancelled(touch);
}

void TableView::onExit() {
  // Leaving in the middle of a touch must not leave a cell highlighted.
  clearTouchedCell();
  ScrollView::onExit();
}

}  // namespace engine
