// Line scans (distance and side order, lines of five, L shapes), the swap
// test with the magic box, area destroys, the refill around busy jewels and
// the effect pools.
#include "board_fixture.h"

namespace boardtest {
namespace {

// Each test starts from a settled 8 x 8 board of the background pattern, which has no line, so a
// test paints the jewels it needs and calls the board's check, destroy or refill methods directly.
// Results are read from the jewels' states, the slots they sit in and the erase reports kept in
// log.
class Match : public BoardTest {
 protected:
  // The log registers in its constructor, which runs before this method, so it has to register
  // again once the base set-up is done. Listen removes its earlier observers first, so one erase
  // still gives one report.
  void SetUp() override {
    BoardTest::SetUp();
    Make(std::vector<std::string>(8, "........"));
    ASSERT_NE(nullptr, board);
    ASSERT_TRUE(Settle());
    log.Listen();
  }
  // Changes the jewel in place, leaving its slot and position alone. The cell must hold a jewel,
  // since a hole gives a null pointer here. With the default idle state a painted jewel can be
  // part of a line but does not start a check; the jewel under test needs STATE_NEED_CHECK.
  void Paint(int x, int y, int type, CJewel::EJewelState s = CJewel::STATE_IDLE) {
    J(x, y)->SetJewelType(static_cast<ENUM_JEWELS_TYPE>(type));
    J(x, y)->ChangeToState(s, 0);
  }
  // World position of the jewel's own origin, the point that line reports carry. Area destroys
  // report the bullet hit point instead.
  engine::Vec2 Origin(int x, int y) { return J(x, y)->convertToWorldSpace(engine::Vec2()); }
  ErasedLog log;
};

// Row 1 patterns of skulls (S), erasing skulls (e), falling skulls (f); the
// background has no skull, so only the painted cells can match.
TEST_F(Match, RowScansCollectNearestFirstLeftBeforeRight) {
  // The scan steps outwards one distance at a time, left before right, closes a side at the first
  // jewel that does not match and stops at four neighbours; the checked jewel comes last. For
  // "SSSSSS.." checked at 2, distance 1 gives 1 and 3, distance 2 gives 0 and 4, then 2 itself;
  // the skull in column 5 is left over and stays idle.
  struct Case {
    const char* row;
    int checked;
    std::vector<int> erased;  // in report order; empty: no line
    bool five;
  } cases[] = {
      {"SSS.....", 0, {1, 2, 0}, false},
      {".SSS....", 2, {1, 3, 2}, false},
      {"SSS.S...", 1, {0, 2, 1}, false},
      {"SSSSS...", 0, {1, 2, 3, 4, 0}, true},
      {"SSSSSSS.", 3, {2, 4, 1, 5, 3}, true},
      {"SSSSSS..", 2, {1, 3, 0, 4, 2}, true},
      {"SS.SS...", 1, {}, false},
      {"SSeSS...", 1, {}, false},
      {"SSfS....", 3, {}, false},
      {"eSSS....", 1, {2, 3, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // These calls rebuild the board but not the fixture object, so log and its reports live on
    // from case to case; that is why the loop ends by clearing them.
    TearDown();  // a fresh settled board per case
    SetUp();
    for (int x = 0; x < 8; ++x) {
      char ch = c.row[x];
      if (ch == 'S') Paint(x, 1, JEWEL_TYPE_SKULL);
      if (ch == 'e') Paint(x, 1, JEWEL_TYPE_SKULL, CJewel::STATE_ERASING);
      if (ch == 'f') Paint(x, 1, JEWEL_TYPE_SKULL, CJewel::STATE_FALLING);
    }
    // Only the checked jewel waits; its idle neighbours can join the line without being checked
    // themselves.
    J(c.checked, 1)->ChangeToState(CJewel::STATE_NEED_CHECK, 0);
    std::vector<engine::Vec2> expected;
    for (int x : c.erased) expected.push_back(Origin(x, 1));
    bool found = board->CheckJewel(c.checked, 1, false);
    EXPECT_EQ(!c.erased.empty(), found);
    if (c.erased.empty()) {
      EXPECT_TRUE(log.reports.empty());
      EXPECT_EQ(CJewel::STATE_IDLE, J(c.checked, 1)->m_eState);
    } else {
      ASSERT_EQ(1u, log.reports.size());
      EXPECT_EQ(JEWEL_TYPE_SKULL, log.reports[0].type);
      EXPECT_EQ(expected, log.reports[0].points);
      EXPECT_FALSE(log.reports[0].swap);
      for (int x : c.erased) EXPECT_EQ(CJewel::STATE_ERASING, J(x, 1)->m_eState) << x;
      for (int x = 0; x < 8; ++x)
        if (c.row[x] == 'S' && std::find(c.erased.begin(), c.erased.end(), x) == c.erased.end()) {
          EXPECT_EQ(CJewel::STATE_IDLE, J(x, 1)->m_eState) << "column " << x << " stays";
        }
    }
    // A line of five notes the column of the checked jewel, not of the line's first or middle one;
    // the refill later uses this list to place a magic box. Shorter lines leave it empty.
    EXPECT_EQ(c.five ? std::list<int32_t>{c.checked} : std::list<int32_t>{},
              board->m_lstMagicColumns);
    log.reports.clear();
  }
}

// One check scans both axes, the row first, and merges what it finds into a single report. The
// last argument of CheckJewel is passed through as the report's swap flag, hence true for the
// column and false for the L.
TEST_F(Match, ColumnScanLowerFirstAndLShapeInOneReportCornerLast) {
  for (int y : {0, 1, 2}) Paint(1, y, JEWEL_TYPE_COIN);
  J(1, 1)->ChangeToState(CJewel::STATE_NEED_CHECK, 0);
  std::vector<engine::Vec2> column = {Origin(1, 0), Origin(1, 2), Origin(1, 1)};
  EXPECT_TRUE(board->CheckJewel(1, 1, true));
  ASSERT_EQ(1u, log.reports.size());
  EXPECT_EQ(column, log.reports[0].points);
  EXPECT_TRUE(log.reports[0].swap);

  // Corner (4, 4), arms right and up.
  for (auto p : {std::pair<int, int>{4, 4}, {5, 4}, {6, 4}, {4, 5}, {4, 6}})
    Paint(p.first, p.second, JEWEL_TYPE_SKULL);
  J(4, 4)->ChangeToState(CJewel::STATE_NEED_CHECK, 0);
  // Row arm by distance (5, 6), then the column arm (5, 6), then the shared corner once. That
  // makes five jewels, but each axis has only three, so no magic box column is noted.
  std::vector<engine::Vec2> l = {Origin(5, 4), Origin(6, 4), Origin(4, 5), Origin(4, 6),
                                 Origin(4, 4)};
  EXPECT_TRUE(board->CheckJewel(4, 4, false));
  ASSERT_EQ(2u, log.reports.size());
  EXPECT_EQ(l, log.reports[1].points);
  EXPECT_TRUE(board->m_lstMagicColumns.empty()) << "two arms of three are not a line of five";
  EXPECT_FALSE(board->CheckJewel(4, 4, false)) << "only a waiting jewel is checked";
}

// The four-number CheckJewel takes two cells and tries the swap. Equal types or cells that are not
// neighbours are turned down before anything is touched, so the jewels keep waiting; a swap
// without a line is really tried, which uses up the waiting state, and then undone.
TEST_F(Match, SwapTestRefusesEqualAndDistantJewelsAndUndoesAMiss) {
  Paint(2, 2, JEWEL_TYPE_SKULL, CJewel::STATE_NEED_CHECK);
  Paint(3, 2, JEWEL_TYPE_SKULL, CJewel::STATE_NEED_CHECK);
  CJewel* a = J(2, 2);
  EXPECT_FALSE(board->CheckJewel(3, 2, 2, 2));
  EXPECT_EQ(a, J(2, 2));
  EXPECT_EQ(CJewel::STATE_NEED_CHECK, a->m_eState) << "nothing changes";
  EXPECT_FALSE(board->CheckJewel(4, 2, 2, 2)) << "not neighbours";
  // Different types, no line: both checked (now idle), slots back.
  CJewel* b = J(2, 3);
  b->ChangeToState(CJewel::STATE_NEED_CHECK, 0);
  EXPECT_FALSE(board->CheckJewel(2, 3, 2, 2));
  EXPECT_EQ(a, J(2, 2));
  EXPECT_EQ(b, J(2, 3));
  EXPECT_EQ(CJewel::STATE_IDLE, a->m_eState);
  EXPECT_TRUE(log.reports.empty());
}

// The pattern gives the partner at (4, 3) type (4 + 6) % 5 + 1 = 1, a colour found 13 times on the
// board. One of those is set falling and must be spared, so 12 jewels, the partner included, are
// struck, each with its own lightning.
TEST_F(Match, MagicBoxWithACommonJewelStrikesEveryJewelOfItsColour) {
  Paint(3, 3, JEWEL_TYPE_MAGIC_BOX, CJewel::STATE_NEED_CHECK);
  CJewel* box = J(3, 3);
  CJewel* partner = J(4, 3);  // the box is dragged onto it
  partner->ChangeToState(CJewel::STATE_NEED_CHECK, 0);
  const int colour = partner->m_eType;
  ASSERT_TRUE(IsCommonJewelType(colour));
  CJewel* falling = nullptr;
  std::vector<CJewel*> struck;
  for (auto& j : board->m_pJewels)
    if (j->m_eType == colour && j != partner) {
      if (!falling) {
        falling = j;
        j->ChangeToState(CJewel::STATE_FALLING, 0);
      } else {
        struck.push_back(j);
      }
    }
  struck.push_back(partner);
  EXPECT_TRUE(board->CheckJewel(4, 3, 3, 3));
  EXPECT_EQ(box, J(4, 3)) << "the swap stands";
  EXPECT_EQ(partner, J(3, 3));
  for (CJewel* j : struck) {
    EXPECT_EQ(CJewel::STATE_ERASING, j->m_eState);
    // The script's erase time of 0.3 s is the lower bound; the struck jewels may differ from each
    // other by up to 2 s.
    EXPECT_GE(j->m_fStateTime, 0.3f);
    EXPECT_LT(j->m_fStateTime, 2.3f);
  }
  EXPECT_EQ(CJewel::STATE_FALLING, falling->m_eState) << "a falling jewel is skipped";
  EXPECT_EQ(CJewel::STATE_ERASING, box->m_eState);
  ASSERT_EQ(1u, log.reports.size());
  EXPECT_EQ(JEWEL_TYPE_MAGIC_BOX, log.reports[0].type);
  // The box's report carries no positions, so a listener cannot count the struck jewels from it.
  EXPECT_TRUE(log.reports[0].points.empty());
  EXPECT_TRUE(log.reports[0].swap);
  size_t busy = 0;
  for (auto& e : board->m_vecLightning) busy += !e->m_bIdle;
  EXPECT_EQ(struck.size(), busy);
  EXPECT_GE(board->m_vecLightning.size(), std::max<size_t>(10, struck.size()));
  EXPECT_TRUE(board->m_setPendingSounds.empty()) << "no particles, no erase sounds";
}

TEST_F(Match, MagicBoxWithACoinSkullOrBoxIsAnOrdinarySwap) {
  for (int partner : {JEWEL_TYPE_COIN, JEWEL_TYPE_SKULL, JEWEL_TYPE_MAGIC_BOX}) {
    SCOPED_TRACE(partner);
    // The failed swap of the previous round leaves its jewels checked, so both are put back to
    // waiting before the next try.
    Paint(3, 3, JEWEL_TYPE_MAGIC_BOX, CJewel::STATE_NEED_CHECK);
    Paint(4, 3, partner, CJewel::STATE_NEED_CHECK);
    CJewel* box = J(3, 3);
    EXPECT_FALSE(board->CheckJewel(4, 3, 3, 3));
    EXPECT_EQ(box, J(3, 3)) << "undone";
    EXPECT_TRUE(log.reports.empty());
  }
  // A coin that makes a coin line where the box was: the swap stands, the box stays.
  Paint(3, 3, JEWEL_TYPE_MAGIC_BOX, CJewel::STATE_NEED_CHECK);
  // The swap brings this coin to (3, 3), under the coins at (3, 4) and (3, 5): a column of three.
  // The box moves to (4, 3), finds no line there and comes to rest.
  Paint(4, 3, JEWEL_TYPE_COIN, CJewel::STATE_NEED_CHECK);
  Paint(3, 4, JEWEL_TYPE_COIN);
  Paint(3, 5, JEWEL_TYPE_COIN);
  CJewel* box = J(3, 3);
  EXPECT_TRUE(board->CheckJewel(4, 3, 3, 3));
  EXPECT_EQ(box, J(4, 3));
  EXPECT_EQ(CJewel::STATE_IDLE, box->m_eState);
  ASSERT_EQ(1u, log.reports.size());
  EXPECT_EQ(JEWEL_TYPE_COIN, log.reports[0].type);
  EXPECT_EQ(3u, log.reports[0].points.size());
}

// The first two arguments are the centre of the area: (1, 4) with 3 x 3 covers columns 0 to 2 and
// rows 3 to 5. The mask runs column by column, from the bottom up, so entry i * 3 + j belongs to
// cell (i, 3 + j), and its zero in the middle spares (1, 4). Each destroyed jewel sends its own
// report.
TEST_F(Match, AreaDestroyCoversItsCellsAndRefusesTheLeftAndBottomEdges) {
  testsupport::expectAsserts(1, "an area destroy past the left and bottom edges asserts");
  const int mask[9] = {1, 1, 1, 1, 0, 1, 1, 1, 1};
  board->DestroyJewelInArea(1, 4, mask, 3, 3);
  ASSERT_EQ(8u, log.reports.size());
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      CJewel* jewel = J(i, 3 + j);
      EXPECT_EQ(mask[i * 3 + j] ? CJewel::STATE_ERASING : CJewel::STATE_IDLE, jewel->m_eState);
      if (mask[i * 3 + j]) {
        EXPECT_FLOAT_EQ(1.305f, jewel->m_fStateTime);
      }
    }
  for (const auto& r : log.reports) {
    EXPECT_EQ(1u, r.points.size());
    EXPECT_FALSE(r.swap);
  }
  engine::Vec2 hit;
  J(0, 3)->GetBulletHitPoint(hit);
  EXPECT_EQ(hit, log.reports[0].points[0]);
  size_t busy = 0;
  for (auto& e : board->m_vecDestroyEffects) busy += !e->m_bIdle;
  EXPECT_EQ(8u, busy);

  log.reports.clear();
  {
    testsupport::LogCapture logs;
    // Centred on column 0 the area would begin at column -1, and the whole call is refused,
    // including the cells that lie on the board.
    board->DestroyJewelInArea(0, 4, mask, 3, 3);
    EXPECT_TRUE(logs.contains("JewelPanel.cpp function:DestroyJewelInArea"));
  }
  EXPECT_TRUE(log.reports.empty());
  EXPECT_EQ(CJewel::STATE_IDLE, J(0, 6)->m_eState);
  const int all[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // Here the area spans columns and rows 6 to 8; only 6 and 7 exist, which leaves 2 x 2 = 4
  // jewels.
  board->DestroyJewelInArea(7, 7, all, 3, 3);
  EXPECT_EQ(4u, log.reports.size()) << "cells past the right and top edges are skipped";
}

TEST_F(Match, RefillWaitsForABusyJewelAboveAnErasedOne) {
  CJewel* erased = J(2, 0);
  CJewel* busy = J(2, 1);
  erased->ChangeToState(CJewel::STATE_ERASED, 0);
  busy->ChangeToState(CJewel::STATE_SWAPPING, 0);
  // Cleared first so that the check below proves EraseJewel itself asks for another run when a
  // busy jewel blocks the column.
  board->m_bNeedErase = false;
  board->EraseJewel();
  EXPECT_TRUE(board->m_bNeedErase);
  EXPECT_EQ(erased, J(2, 0));
  EXPECT_EQ(busy, J(2, 1));
  EXPECT_EQ(CJewel::STATE_ERASED, erased->m_eState);

  busy->ChangeToState(CJewel::STATE_IDLE, 0);
  frame(dt);  // the refill runs again on the next frame
  EXPECT_EQ(busy, J(2, 0));
  EXPECT_EQ(CJewel::STATE_FALLING, busy->m_eState);
  EXPECT_EQ(erased, J(2, 7)) << "recycled at the top";
  EXPECT_EQ(JEWEL_TYPE_WHITE != erased->m_eType, true);
  // The recycled jewel takes the type the script gives for its new slot: (2 + 14) % 5 + 1 = 2.
  EXPECT_EQ(Background(2, 7), erased->m_eType);
  EXPECT_EQ(0, erased->getOpacity());
  ASSERT_TRUE(Settle());
  for (int y = 0; y < 8; ++y) EXPECT_EQ(engine::Vec2(100, y * 40 + 20), J(2, y)->getPosition());
}

TEST_F(Match, RecycledJewelsStackAboveTheColumnAndTheLowestBecomesTheMagicBox) {
  for (int x = 0; x < 5; ++x) Paint(x, 0, JEWEL_TYPE_SKULL);
  J(0, 0)->ChangeToState(CJewel::STATE_NEED_CHECK, 0);
  ASSERT_TRUE(board->CheckJewel(0, 0, false));
  EXPECT_EQ(std::list<int32_t>{0}, board->m_lstMagicColumns);
  // Up to 30 frames, or 0.5 s, which is longer than the script's erase time of 0.3 s.
  for (int i = 0; i < 30 && J(0, 0)->m_eState != CJewel::STATE_ERASED; ++i) frame(dt);
  // The frame that sees the erase finished recycles at once.
  frame(dt);
  EXPECT_EQ(JEWEL_TYPE_MAGIC_BOX, J(0, 7)->m_eType);
  EXPECT_TRUE(board->m_lstMagicColumns.empty());
  for (int x = 1; x < 5; ++x) {
    EXPECT_EQ(CJewel::STATE_FALLING, J(x, 7)->m_eState);
    // The eight rows end at 320, so 320 + 20 is the centre of the first cell above the board,
    // where a recycled jewel starts its fall.
    EXPECT_GT(J(x, 7)->getPositionY(), 320 + 20 - 1);
  }
  ASSERT_TRUE(Settle());
}

TEST_F(Match, RefillPassesOverHoles) {
  // The base versions are named on purpose: Match::SetUp would build the full board, while this
  // test needs its own with a hole. The second layout row from the top is y = 6, so the hole is at
  // (3, 6).
  BoardTest::TearDown();
  BoardTest::SetUp();
  Make({"........", "...#....", "........", "........", "........", "........", "........",
        "........"});
  ASSERT_TRUE(Settle());
  testsupport::LogCapture logs;
  CJewel* above = J(3, 7);
  J(3, 2)->ChangeToState(CJewel::STATE_ERASED, 0);
  board->EraseJewel();
  // With (3, 2) erased, the jewels from rows 3, 4, 5 and 7 move into rows 2, 3, 4 and 5; the
  // hole's slot stays empty.
  EXPECT_EQ(above, J(3, 5)) << "the top jewel moves down past the hole";
  EXPECT_EQ(nullptr, J(3, 6));
  EXPECT_FALSE(logs.contains("Big trouble!"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(engine::Vec2(140, 5 * 40 + 20), above->getPosition());
}

TEST_F(Match, LightningWithDelayZeroShowsOnTheNextFrameAndFreesItself) {
  // The effect is taken from the pool at once, but its node stays hidden until a frame has counted
  // the delay down, even a delay of zero.
  board->ShowLightning(engine::Vec2(20, 20), 0);
  auto& e = board->m_vecLightning[0];
  EXPECT_FALSE(e->m_bIdle);
  EXPECT_FALSE(e->m_pNode->isVisible());
  frame(dt);
  EXPECT_TRUE(e->m_pNode->isVisible());
  EXPECT_EQ(engine::Vec2(20, 20), e->m_pNode->getPosition());
  for (int i = 0; i < 120 && !e->m_bIdle; ++i) frame(dt);
  EXPECT_TRUE(e->m_bIdle);
  EXPECT_FALSE(e->m_pNode->isVisible());
  // No frame runs between these calls, so none of the effects is freed and the twelve must all
  // exist at the same time.
  for (int i = 0; i < 12; ++i) board->ShowLightning(engine::Vec2(), 1);
  EXPECT_EQ(12u, board->m_vecLightning.size()) << "grows only when all are busy";
}

}  // namespace
}  // namespace boardtest
