/*
 * Checks that a table view keeps cells just for the rows in view, reuses them while scrolling and
 * maps touches to the right row. The table asks Source for a cell by index; Source takes one from
 * the table's queue or creates one, then tags it with the row's value. Its counters show how cells
 * travel between use and queue. Most tests change the values or the offset and then let
 * expectVisibleCells() work out afresh which rows should exist and where. The values must change
 * before the table is told, because Source reads them during the update.
 */
#include "engine/table_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "widget_test_util.h"

using namespace engine;

namespace {

// A list of values shown one per cell (the value becomes the cell's tag).
struct Source : TableViewDataSource, TableViewDelegate {
  Size cellSizeForTable(TableView*) override { return cell; }
  TableViewCell* tableCellAtIndex(TableView* t, unsigned idx) override {
    ++asked;
    // The queue is tried first and a cell is created only when it is empty, so `created` shows the
    // largest number of cells ever needed at once.
    TableViewCell* c = t->dequeueCell();
    if (c) {
      ++reused;
      EXPECT_EQ(c->getIdx(), TableViewCell::kInvalidIndex) << "a queued cell is reset";
    } else {
      c = TableViewCell::create();
      ++created;
    }
    // Set on both paths, since a reused cell still carries the tag of the row it showed before.
    c->setTag(values[idx]);
    return c;
  }
  unsigned numberOfCellsInTableView(TableView*) override {
    return static_cast<unsigned>(values.size());
  }
  void tableCellTouched(TableView*, TableViewCell* c) override { touched.push_back(c->getIdx()); }
  void tableCellHighlight(TableView*, TableViewCell*) override { ++highlights; }
  void tableCellUnhighlight(TableView*, TableViewCell*) override { ++unhighlights; }
  void tableCellWillRecycle(TableView*, TableViewCell*) override { ++recycled; }
  void scrollViewDidScroll(ScrollView*) override { ++scrolls; }

  void fill(int n) {
    values.clear();
    // Values start at 1000 so that a tag can't be mistaken for a row index.
    for (int i = 0; i < n; ++i) values.push_back(1000 + i);
  }
  Size cell{300, 50};
  std::vector<int> values;
  int asked = 0, created = 0, reused = 0, recycled = 0, scrolls = 0;
  int highlights = 0, unhighlights = 0;
  std::vector<unsigned> touched;
};

class TableViewTest : public widgettest::WidgetTest {
 protected:
  // A 300 x 200 vertical table at (100, 100), 100 cells of 50: four rows fit.
  void SetUp() override {
    WidgetTest::SetUp();
    src.fill(100);
    table = TableView::create(&src, Size(300, 200));
    table->setDelegate(&src);
    table->setPosition(Vec2(100, 100));
    scene->addChild(table);
    table->reloadData();
  }
  void TearDown() override {
    // src belongs to the fixture and serves in both roles, so both pointers are cleared while it
    // still exists.
    table->setDelegate(nullptr);
    table->setDataSource(nullptr);
    WidgetTest::TearDown();
  }
  // The cells alive must be exactly those overlapping the view, each where
  // its index belongs, and nothing else in the container.
  void expectVisibleCells() {
    // Works for the fixture's sizes only (view height 200, rows of 50), filled from the top, with
    // at least one value. Example: content 5000 and offset -3575 give fromTop = 1225, so first =
    // floor(24.5) = 24 and last = ceil(28.5) - 1 = 28. With fromTop = 0, last is 4 - 1 = 3, so a
    // row that merely touches the edge is left out.
    float contentH = table->getContentSize().height;
    float oy = table->getContentOffset().y;
    float fromTop = contentH + oy - 200;  // distance of the view's top below the list's top
    unsigned first = static_cast<unsigned>(std::max(0.f, std::floor(fromTop / 50)));
    unsigned last = static_cast<unsigned>(std::ceil((fromTop + 200) / 50)) - 1;
    last = std::min<unsigned>(last, static_cast<unsigned>(src.values.size()) - 1);
    std::vector<unsigned> want, got;
    for (unsigned i = first; i <= last; ++i) want.push_back(i);
    for (TableViewCell* c : table->getUsedCells()) {
      got.push_back(c->getIdx());
      EXPECT_EQ(c->getParent(), table->getContainer());
      EXPECT_EQ(c->getPosition(), Vec2(0, contentH - 50.f * (c->getIdx() + 1)));
      EXPECT_EQ(c->getTag(), src.values[c->getIdx()]);
    }
    // Comparing vectors also checks the order: used cells must come sorted by index, without
    // duplicates.
    EXPECT_EQ(got, want) << "at offset " << oy;
    EXPECT_EQ(table->getContainer()->getChildrenCount(), got.size());
  }
  // The view's top edge is at y = 100 + 200 = 300 and y points up, so a distance down the view is
  // subtracted.
  Vec2 onRow(float fromViewTop) { return Vec2(250, 300 - fromViewTop); }

  Source src;
  TableView* table = nullptr;
};

TEST_F(TableViewTest, StartsAtTheTopWithOnlyTheVisibleCells) {
  EXPECT_EQ(table->getContentSize(), Size(300, 5000));
  // The top of the list is the lowest offset: 200 - 100 * 50 = -4800.
  EXPECT_EQ(table->getContentOffset(), Vec2(0, -4800));
  EXPECT_EQ(src.created, 4);
  expectVisibleCells();
  ASSERT_NE(table->cellAtIndex(0), nullptr);
  EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0, 4950));
  EXPECT_EQ(table->cellAtIndex(4), nullptr);
}

TEST_F(TableViewTest, ScrollingALongListReusesAHandfulOfCells) {
  // Steps of 7 don't divide the row height of 50, so row edges meet the view's edges at many
  // different distances. Stopping at the first failure avoids hundreds of repeats.
  for (float y = -4800; y <= 0; y += 7) {
    table->setContentOffset(Vec2(0, y));
    expectVisibleCells();
    if (HasFailure()) return;
  }
  // Four rows fit; a fifth shows while straddling.
  EXPECT_LE(src.created, 5);
  // All 100 rows come into view at least once and at most 5 cells are created, so at least 95
  // requests are served from the queue.
  EXPECT_GT(src.reused, 90);
  EXPECT_EQ(src.asked, src.created + src.reused);
  // Every cell handed out is either still in use or has been reported as recycled.
  EXPECT_EQ(src.recycled + static_cast<int>(table->getUsedCells().size()), src.asked);
  // Dragging back up with the finger reuses too.
  down(Vec2(250, 290));
  for (int i = 1; i <= 20; ++i) move(Vec2(250, 290 - 20.f * i));
  up(Vec2(250, -110));
  for (int i = 0; i < 300; ++i) frame();
  expectVisibleCells();
  EXPECT_LE(src.created, 5);
}

TEST_F(TableViewTest, ReloadKeepsIndicesRightAndReusesCells) {
  table->setContentOffset(Vec2(0, -4800 + 1225));  // rows 24..28 in view
  expectVisibleCells();
  int created = src.created;

  src.fill(3);
  table->reloadData();
  EXPECT_EQ(table->getContentSize(), Size(300, 150));
  // Three rows make 150, so the offset is 200 - 150 = 50, which puts the first row at the view's
  // top.
  EXPECT_EQ(table->getContentOffset(), Vec2(0, 50)) << "short list at the top";
  expectVisibleCells();
  EXPECT_EQ(src.created, created) << "the queue should have served the reload";

  src.fill(100);
  src.values[0] = 7;
  table->reloadData();
  EXPECT_EQ(table->getContentOffset(), Vec2(0, -4800)) << "still at the top";
  expectVisibleCells();
  EXPECT_EQ(table->cellAtIndex(0)->getTag(), 7);

  table->setContentOffset(Vec2(0, -4000));
  src.values.resize(90);
  table->reloadData();
  // Offset -4000 is 800 below the old top at -4800. With 90 rows the top is at 200 - 4500 = -4300,
  // so the same distance gives -3500.
  EXPECT_EQ(table->getContentOffset(), Vec2(0, -4300 + 800)) << "same distance from the top";
  expectVisibleCells();

  table->setVerticalFillOrder(VerticalFillOrder::BottomUp);
  for (TableViewCell* c : table->getUsedCells())
    EXPECT_EQ(c->getPosition(), Vec2(0, 50.f * c->getIdx()));
}

TEST_F(TableViewTest, UpdateInsertAndRemoveShiftTheCells) {
  src.values[2] = 55;
  table->updateCellAtIndex(2);
  EXPECT_EQ(table->cellAtIndex(2)->getTag(), 55);

  // Inserting at 1 moves the value 55 from row 2 to row 3. Removing row 0 further down brings it
  // back to row 2 and puts 99 in row 0.
  src.values.insert(src.values.begin() + 1, 99);
  table->insertCellAtIndex(1);
  EXPECT_EQ(table->getContentSize().height, 101 * 50.f);
  expectVisibleCells();
  EXPECT_EQ(table->cellAtIndex(1)->getTag(), 99);
  EXPECT_EQ(table->cellAtIndex(3)->getTag(), 55);

  src.values.erase(src.values.begin());
  table->removeCellAtIndex(0);
  expectVisibleCells();
  EXPECT_EQ(table->cellAtIndex(0)->getTag(), 99);
  EXPECT_EQ(table->cellAtIndex(2)->getTag(), 55);
}

TEST_F(TableViewTest, TapOnAScrolledTablePicksTheCellUnderTheFinger) {
  table->setContentOffset(Vec2(0, -4800 + 1234));  // the view's top is 1234 down the list
  struct Case {
    Vec2 point;
    std::vector<unsigned> touched;
  } cases[] = {
      {onRow(10), {24}},   // 1244 down
      {onRow(16), {25}},   // 1250: the next row starts exactly here
      {onRow(199), {28}},  // 1433
      {{90, 250}, {}},     // left of the view
      {{250, 310}, {}},    // above the view
  };
  for (const Case& c : cases) {
    src.touched.clear();
    tap(c.point);
    EXPECT_EQ(src.touched, c.touched) << c.point.x << "," << c.point.y;
  }
  // The two taps outside the view highlight nothing, and each of the three inside gives its
  // highlight back.
  EXPECT_EQ(src.highlights, 3);
  EXPECT_EQ(src.unhighlights, 3);
}

TEST_F(TableViewTest, ADragIsNotATouchButAJitterIs) {
  table->setContentOffset(Vec2(0, -4000));
  float before = table->getContentOffset().y;
  down(onRow(100));
  move(onRow(90));
  move(onRow(60));
  EXPECT_EQ(src.unhighlights, 1) << "the press is dropped once the drag starts";
  up(onRow(60));
  EXPECT_TRUE(src.touched.empty());
  EXPECT_NE(table->getContentOffset().y, before);

  // Five seconds let any glide end, so the list is at rest for the press. The drag leaves it at an
  // offset not known here, so the expected row is looked up.
  for (int i = 0; i < 300; ++i) frame();
  unsigned expected = table->indexAtLocation(onRow(100));
  down(onRow(100));
  move(onRow(97));  // under the move threshold
  up(onRow(97));
  EXPECT_EQ(src.touched, (std::vector<unsigned>{expected}));
}

TEST_F(TableViewTest, HorizontalTableRunsLeftToRight) {
  Source h;
  h.cell = Size(150, 165);
  h.fill(10);
  TableView* t = TableView::create(&h, Size(600, 160));
  t->setDirection(ScrollDirection::Horizontal);
  t->setDelegate(&h);
  t->setPosition(Vec2(16, 252));
  scene->addChild(t);
  t->reloadData();
  // The width is 10 * 150; the height is the view's 160, not the cell's 165.
  EXPECT_EQ(t->getContentSize(), Size(1500, 160));
  EXPECT_EQ(t->getContentOffset(), Vec2(0, 0));
  ASSERT_EQ(t->getUsedCells().size(), 4u);
  EXPECT_EQ(t->cellAtIndex(3)->getPosition(), Vec2(450, 0));
  // 400 to 1000 along the list is in view: 400 / 150 = 2.67 and 1000 / 150 = 6.67, so cells 2 to 6
  // show, the outer two in part.
  t->setContentOffset(Vec2(-400, 0));
  std::vector<unsigned> idx;
  for (TableViewCell* c : t->getUsedCells()) idx.push_back(c->getIdx());
  EXPECT_EQ(idx, (std::vector<unsigned>{2, 3, 4, 5, 6}));
  tap(Vec2(16 + 10, 300));  // 410 along the list
  EXPECT_EQ(h.touched, (std::vector<unsigned>{2}));
  // h is a local and ends before the fixture's TearDown, so the table drops it as delegate and
  // leaves the scene here.
  t->setDelegate(nullptr);
  t->removeFromParent();
}

TEST(TableViewLifetime, CellsAndTableAreFreedTogether) {
  long before = Ref::liveCount();
  {
    // Declared before the table so that it outlives it: locals are destroyed in reverse order.
    Source s;
    s.fill(50);
    RefPtr<TableView> t(TableView::create(&s, Size(300, 200)));
    t->reloadData();
    // The last offset is -23 with rows 45 to 49 in use, so shrinking to two rows leaves spare
    // cells for the queue.
    for (float y = -2300; y <= 0; y += 33) t->setContentOffset(Vec2(0, y));
    s.fill(2);
    t->reloadData();  // leaves cells in the queue
    EXPECT_EQ(t->getUsedCells().size(), 2u);
    EXPECT_GE(t->getQueuedCellCount(), 2u);
    // Drops the pool's references while t still holds the table. The second clear, after the
    // block, releases whatever the table's end put into the pool before the count is compared.
    AutoreleasePool::current().clear();
  }
  AutoreleasePool::current().clear();
  EXPECT_EQ(Ref::liveCount(), before);
}

}  // namespace
