// The board's model: building from the script, geometry, coordinate
// conversion, jewel types and identifiers, new-jewel choice and random targets.
#include <set>

#include "board_fixture.h"

namespace boardtest {
namespace {

using Board = BoardTest;

// Each string is a row, top row first, and a character's place in it is x. String i is therefore
// row y = 7 - i: a '#' as the fourth character of the second string makes a hole at (3, 6).
const std::vector<std::string> k8x8(8, "........");

TEST_F(Board, BuildsFromTheScriptCentredWithEveryJewelOneBoardHeightAbove) {
  ASSERT_NE(nullptr, Make(k8x8));
  EXPECT_EQ(8, board->m_nXCount);
  EXPECT_EQ(8, board->m_nYCount);
  EXPECT_FLOAT_EQ(40, board->m_fCellSize);
  EXPECT_FLOAT_EQ(-6000, board->m_fGravity);
  EXPECT_FLOAT_EQ(0.2f, board->m_fSwapPosTime);
  EXPECT_FLOAT_EQ(1.0f, board->m_fStartDelay);
  EXPECT_EQ(engine::Size(320, 320), board->getContentSize());
  EXPECT_EQ(engine::Vec2(160, 100), board->getPosition());
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) {
      CJewel* j = J(x, y);
      ASSERT_NE(nullptr, j);
      EXPECT_EQ(Background(x, y), j->m_eType);
      EXPECT_EQ(CJewel::STATE_FALLING, j->m_eState);
      // The start is the cell centre plus one board height: jewel (0, 0) begins at (20, 340) and
      // jewel (7, 7) at (300, 620). The whole pattern falls 320 units without changing its shape.
      EXPECT_EQ(engine::Vec2(x * 40 + 20, y * 40 + 20 + 320), j->getPosition());
      EXPECT_EQ(0, j->getOpacity());
      EXPECT_EQ(board->m_pJewelBatch.get(), j->getParent());
    }
  ASSERT_TRUE(Settle());
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) {
      EXPECT_EQ(engine::Vec2(x * 40 + 20, y * 40 + 20), J(x, y)->getPosition());
      EXPECT_EQ(255, J(x, y)->getOpacity());
    }
  // 8 * 8 landings, one for each jewel; a jewel that landed twice would push the count past 64.
  EXPECT_EQ(64, LuaInt("bounces"));
  EXPECT_EQ(10u, board->m_vecLightning.size());
  EXPECT_EQ(10u, board->m_vecDestroyEffects.size());
}

TEST_F(Board, SizeLimitAndBrokenScripts) {
  testsupport::expectAsserts(403,
                             "each of the oversized board's jewels past the registry's 200th "
                             "asserts (402), and its cell count once");
  {
    testsupport::LogCapture log;
    // 21 columns by 8 rows are only 168 cells, fewer than the 400 accepted below, so the refusal
    // comes from the length of a side and not from the total.
    EXPECT_EQ(nullptr, Make(std::vector<std::string>(8, std::string(21, '.'))));
    EXPECT_TRUE(log.contains("格子太多,配错了？"));
  }
  EXPECT_NE(nullptr, Make(std::vector<std::string>(20, std::string(20, '.'))));
  EXPECT_EQ(400u, board->m_pJewels.size());
  {
    testsupport::LogCapture log;
    EXPECT_TRUE(CJewelPanel::Create("no_such_board.lua").IsNull());
    EXPECT_TRUE(log.contains("Load jewelpanel config lua file(no_such_board.lua) failed!"));
    std::string bad = scratch.write("bad.lua", "this is not lua (");
    EXPECT_TRUE(CJewelPanel::Create(bad.c_str()).IsNull());
    EXPECT_TRUE(log.contains("Execute jewelpanel config lua file("));
    EXPECT_TRUE(CJewelPanel::Create(nullptr).IsNull());
  }
}

TEST_F(Board, MissingScriptFunctionsGiveErrorCellsAndInvalidJewels) {
  // 13 = 4 cells * 2 asserts (one when the type is read, one when it is drawn) + 5 missing values.
  testsupport::expectAsserts(13,
                             "without its script functions four cells get an invalid jewel type "
                             "(asserted when read and when drawn) and five values are missing");
  testsupport::LogCapture log;
  std::string s = scratch.write("bare.lua",
                                "gJewelCellSize = 40 gJewelXCount = 2 gJewelYCount = 2 "
                                "gGravity = -100 gSwapPosTime = 0.2");
  board = CJewelPanel::Create(s.c_str());
  // Missing functions and values do not stop the creation: the panel exists and its cells fall
  // back to type 0.
  ASSERT_FALSE(board.IsNull());
  EXPECT_TRUE(log.contains("The jewel type from lua is invalid"));
  EXPECT_TRUE(log.contains("Invalid jewel type!"));
  EXPECT_TRUE(log.contains("数据类型不正确!")) << "gStartFallSpeed and others are missing";
  CJewel* j = board->GetJewel(0, 0).get();
  ASSERT_NE(nullptr, j);
  EXPECT_EQ(0, j->m_eType);
  EXPECT_TRUE(
      j->isFrameDisplayed(engine::SpriteFrameCache::instance().findSpriteFrame("GS_cuotu_PIC.png")))
      << "type 0 shows the error picture";
  EXPECT_EQ(0, board->m_pCells[0]->m_nCellType);
}

TEST_F(Board, HolesHaveNoPictureAndNoJewel) {
  Make({"........", "...#....", "........", "........", "........", "........", "........",
        "........"});
  ASSERT_NE(nullptr, board);
  EXPECT_EQ(nullptr, J(3, 6));
  EXPECT_TRUE(board->IsHole(3, 6));
  // Cells are stored column by column, slot = x * 8 + y, so (3, 6) is slot 30. The hole still has
  // a cell object there; it just has no parent and so is not drawn.
  EXPECT_EQ(nullptr, board->m_pCells[3 * 8 + 6]->getParent());
  EXPECT_NE(nullptr, board->m_pCells[3 * 8 + 5]->getParent());
  EXPECT_EQ(128, board->m_pCells[3 * 8 + 5]->getOpacity());
  // 63 cells and 63 jewels in the batch.
  EXPECT_EQ(126u, board->m_pJewelBatch->getChildrenCount());
  ASSERT_TRUE(Settle());
  // The jewel above the hole stops at its own cell, y = 7 * 40 + 20 = 300, and does not sink into
  // the hole at 260.
  EXPECT_EQ(engine::Vec2(3 * 40 + 20, 7 * 40 + 20), J(3, 7)->getPosition())
      << "falls past the hole";
}

TEST_F(Board, PointToCellTruncatesTowardZero) {
  // Four of the points below convert to a -1 and are converted twice each, yet one assert is
  // expected in all; it belongs to the GetJewel(8, 0) at the end.
  testsupport::expectAsserts(1, "a point past the board asserts");
  Make(k8x8);
  struct Case {
    engine::Vec2 p;
    // Coordinates are divided by 40 and cut toward zero: -39.9 gives 0, so a strip almost one cell
    // wide left of and below the board still counts as column or row 0, while -40 gives -1. At the
    // far side 320 / 40 = 8 is past the last index and becomes -1; 319.9 is still 7.
    int x, y;
  } cases[] = {{{-39.9f, 5}, 0, 0},    {{-40, 5}, -1, 0},   {{-41, -41}, -1, -1},
               {{320, 319.9f}, -1, 7}, {{319.9f, 0}, 7, 0}, {{79.9f, 80}, 1, 2},
               {{0, 320}, 0, -1}};
  for (const auto& c : cases) {
    // 9 is no possible result on this board, so an output that was left unwritten fails the
    // comparison.
    int x = 9, y = 9;
    board->ConvertPointToCellCoord(c.p, &x, &y);
    EXPECT_EQ(c.x, x) << "x of (" << c.p.x << ", " << c.p.y << ")";
    EXPECT_EQ(c.y, y) << "y of (" << c.p.x << ", " << c.p.y << ")";
    board->ConvertPointToCellCoord(c.p, nullptr, &y);  // a null output is skipped
  }
  EXPECT_EQ(engine::Vec2(100, 140), board->ConvertCellCoordToPoint(2, 3));
  testsupport::LogCapture log;
  EXPECT_TRUE(board->GetJewel(8, 0).IsNull());
  EXPECT_TRUE(log.contains("Jewel position overflow!"));
}

TEST_F(Board, SetJewelTypeAlwaysGivesANewIdentifier) {
  Make(k8x8);
  CJewel* j = J(2, 2);
  uint32_t before = j->m_dwCRID;
  EXPECT_EQ(j, board->GetJewel(before).get());
  // Setting the type the jewel already has is enough to change the identifier, so a CRID kept
  // across a type change must be read again from the jewel.
  j->SetJewelType(j->m_eType);
  EXPECT_NE(before, j->m_dwCRID);
  EXPECT_TRUE(board->GetJewel(before).IsNull()) << "the old CRID finds nothing";
  EXPECT_EQ(j, board->GetJewel(j->m_dwCRID).get());
  EXPECT_EQ(j, FindSceneObj<CJewel>(j->m_dwCRID));
  j->SetJewelType(JEWEL_TYPE_SKULL);
  EXPECT_TRUE(j->isFrameDisplayed(
      engine::SpriteFrameCache::instance().findSpriteFrame("GS_kulou_PIC_00.png")));
}

TEST_F(Board, NewJewelTypesMagicColumnsBeforeTheRandomPosition) {
  Make(k8x8);
  // The position is a slot number, x * 8 + y = 29, for cell (3, 5).
  gMagicRandomPos = 3 * 8 + 5;
  board->m_lstMagicColumns = {3, 1, 3};
  // Both rules match this cell. The column list is asked first and gives up only one of its two
  // entries for column 3.
  EXPECT_EQ(JEWEL_TYPE_MAGIC_BOX, board->GetNewJewelType(3, 5));
  EXPECT_EQ((std::list<int32_t>{1, 3}), board->m_lstMagicColumns) << "first entry consumed";
  EXPECT_EQ(3 * 8 + 5, gMagicRandomPos) << "the column won; the position waits";
  // Column 2 is neither listed nor the random position, so the cell gets its background type and
  // both requests stay as they are.
  EXPECT_EQ(Background(2, 5), board->GetNewJewelType(2, 5));
  board->m_lstMagicColumns.clear();
  // With the list empty the position matches, and it is used up by going back to -1; the same call
  // afterwards gives the background type.
  EXPECT_EQ(JEWEL_TYPE_MAGIC_BOX, board->GetNewJewelType(3, 5));
  EXPECT_EQ(-1, gMagicRandomPos);
  EXPECT_EQ(Background(3, 5), board->GetNewJewelType(3, 5));
}

TEST_F(Board, RandomBoomJewelKeepsItsMargins) {
  Make(k8x8);
  ASSERT_TRUE(Settle());
  std::set<uint32_t> inner, seen;
  // Margins of 1 leave x and y from 1 to 6, which is 6 * 6 = 36 jewels.
  for (int x = 1; x < 7; ++x)
    for (int y = 1; y < 7; ++y) inner.insert(J(x, y)->m_dwCRID);
  for (int i = 0; i < 500; ++i) {
    uint32_t c = board->GetRandomBoomJewel(1, 1);
    EXPECT_TRUE(inner.count(c)) << c;
    seen.insert(c);
  }
  // 500 draws over 36 jewels are about 14 each, so more than 30 distinct ones is a loose bound
  // that still catches a choice stuck on a few cells.
  EXPECT_GT(seen.size(), 30u) << "spread over the inner 36";
  // With one idle jewel left, in the corner, the margin of 1 shuts it out and nothing can be
  // chosen; without margins it is the only candidate. Falling jewels are not picked.
  for (auto& j : board->m_pJewels) j->ChangeToState(CJewel::STATE_FALLING, 0);
  J(0, 0)->ChangeToState(CJewel::STATE_IDLE, 0);
  EXPECT_EQ(kInvalidCRID, board->GetRandomBoomJewel(1, 1));
  EXPECT_EQ(J(0, 0)->m_dwCRID, board->GetRandomBoomJewel(0, 0));
}

}  // namespace
}  // namespace boardtest
