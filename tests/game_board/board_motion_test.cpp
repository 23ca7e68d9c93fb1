// Touches and swaps, swap-backs, falling (landing, resting on a falling
// jewel, the fade-in), sounds once per frame, the hint clock and dead boards.
#include <cmath>

#include "GameTables.h"
#include "Notify.h"
#include "board_fixture.h"

namespace boardtest {
namespace {

// Tests start from a settled 8 x 8 background, which holds no line and no possible move; a test
// that needs a move paints one first.
class Motion : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    Make(std::vector<std::string>(8, "........"));
    ASSERT_NE(nullptr, board);
    ASSERT_TRUE(Settle());
  }
  // A move: swapping (2, 0) and (2, 1) lines up three reds in row 0.
  void PaintMove() {
    // Only two reds are painted. The third already lies in row 0 of the background, and the red at
    // (2, 1) drops in beside it when the swap brings it down to (2, 0).
    J(1, 0)->SetJewelType(JEWEL_TYPE_RED);
    J(2, 1)->SetJewelType(JEWEL_TYPE_RED);
  }
};

TEST_F(Motion, TapThenTapANeighbourSwapsATapFartherMovesTheSelection) {
  Tap(2, 2);
  EXPECT_EQ(2, board->m_nSelX);
  EXPECT_EQ(2, board->m_nSelY);
  EXPECT_TRUE(board->m_pSelectedFrame->isVisible());
  Tap(4, 2);
  EXPECT_EQ(4, board->m_nSelX) << "two cells away: a new selection";
  Tap(5, 2);
  EXPECT_EQ(-1, board->m_nSelX);
  EXPECT_FALSE(board->m_pSelectedFrame->isVisible());
  EXPECT_EQ(CJewel::STATE_SWAPPING, J(4, 2)->m_eState);
  EXPECT_EQ(CJewel::STATE_SWAPPING, J(5, 2)->m_eState);
  // The swap began while the whole board was at rest, and the board remembers that.
  EXPECT_TRUE(board->m_bStaticAtSwap);
  // The swap of (4, 2) and (5, 2) is still running here, so (5, 2) is next to the new selection
  // but not free to move.
  Tap(6, 2);
  Tap(5, 2);
  EXPECT_EQ(6, board->m_nSelX) << "a swapping neighbour cannot swap; the selection stays";
  TouchDown(engine::Vec2(5, 5));  // off the board: claimed, nothing else
  TouchUp(engine::Vec2(5, 5));
  EXPECT_EQ(6, board->m_nSelX);
}

TEST_F(Motion, DragsPickTheirDirectionAtTheThreshold) {
  struct Case {
    engine::Vec2 d;
    int tx, ty;
  } cases[] = {{{30, 0}, 4, 3},    {{29.9f, 0}, -1, -1}, {{-31, 5}, 2, 3},
               {{20, 20}, -1, -1}, {{30, 30}, 3, 4},     {{-30, -30}, 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d.x << ", " << c.d.y);
    TouchDown(World(3, 3));
    TouchMove(World(3, 3, c.d));
    TouchUp(World(3, 3, c.d));
    if (c.tx < 0) {
      EXPECT_EQ(3, board->m_nSelX) << "below the threshold";
      EXPECT_EQ(CJewel::STATE_IDLE, J(3, 3)->m_eState);
      // A short drag acts as a tap and leaves (3, 3) selected; without this reset the next case
      // would start with a selection.
      board->m_nSelX = board->m_nSelY = -1;
      continue;
    }
    EXPECT_EQ(CJewel::STATE_SWAPPING, J(3, 3)->m_eState);
    EXPECT_EQ(CJewel::STATE_SWAPPING, J(c.tx, c.ty)->m_eState);
    // The swap has to finish before the next case, because a jewel that is still swapping would
    // not take part in another.
    ASSERT_TRUE(Settle());
  }
  // From an edge cell toward the edge: nothing, the selection stays.
  TouchDown(World(7, 3));
  // 50 is well past the threshold, but the target would be column 8, which does not exist.
  TouchMove(World(7, 3, engine::Vec2(50, 0)));
  TouchUp(World(7, 3, engine::Vec2(50, 0)));
  EXPECT_EQ(7, board->m_nSelX);
  EXPECT_EQ(CJewel::STATE_IDLE, J(7, 3)->m_eState);
}

TEST_F(Motion, AMissedSwapPlaysUnswapGoesBackAndIsIdleOneFrameLater) {
  CJewel* a = J(0, 0);
  CJewel* b = J(1, 0);
  audio->clearCalls();
  Tap(0, 0);
  Tap(1, 0);
  float t = 0;
  // During the first move the state timer stays 0, since the move ends by a callback; a nonzero
  // timer marks the start of the way back. The bound of 1 s keeps a lost callback from looping
  // forever.
  while (a->m_fStateTime == 0 && t < 1) {  // the move ends; the swap-back starts with a timer
    frame(dt);
    t += dt;
  }
  EXPECT_EQ(1, SoundCount("sfx_unswap"));
  EXPECT_EQ(CJewel::STATE_SWAPPING, a->m_eState);
  // The timer starts in the frame of the callback and has run that frame already.
  EXPECT_NEAR(board->m_fSwapPosTime - dt, a->m_fStateTime, 1e-5);
  // t runs on from the loop above, so both halves of the swap together must end within 2 s.
  while (a->m_eState == CJewel::STATE_SWAPPING && t < 2) {
    frame(dt);
    t += dt;
  }
  EXPECT_EQ(CJewel::STATE_NEED_CHECK, a->m_eState);
  EXPECT_EQ(CJewel::STATE_NEED_CHECK, b->m_eState);
  // NEED_CHECK lasts one frame: the board looks for a line, finds none and sets both jewels idle.
  frame(dt);
  EXPECT_EQ(CJewel::STATE_IDLE, a->m_eState);
  EXPECT_EQ(CJewel::STATE_IDLE, b->m_eState);
  EXPECT_EQ(a, J(0, 0));
  EXPECT_EQ(engine::Vec2(20, 20), a->getPosition());
  EXPECT_EQ(engine::Vec2(60, 20), b->getPosition());
}

// The value travels in place of the object pointer, both ways.
TEST_F(Motion, NeedSomethingCarriesItsValueAsThePointer) {
  std::vector<uintptr_t> seen;
  engine::NotificationCenter& nc = engine::NotificationCenter::instance();
  nc.addObserver(this, "Event_JewelNeedSomething",
                 [&](engine::Ref* o) { seen.push_back(reinterpret_cast<uintptr_t>(o)); });
  // Both timers are set to 0.01 s so that a single update ends them. The swapping jewel is updated
  // first and sends 1, the erasing one sends 0, hence the order {1, 0}.
  J(1, 1)->ChangeToState(CJewel::STATE_ERASING, 0.01f);
  J(5, 5)->ChangeToState(CJewel::STATE_SWAPPING, 0.01f);
  J(5, 5)->update(dt);
  J(1, 1)->update(dt);
  EXPECT_EQ((std::vector<uintptr_t>{1, 0}), seen);
  // This observer writes to the local vector, so it leaves before the board's own reaction is
  // tested with posted values.
  nc.removeAllObservers(this);

  struct Case {
    uintptr_t value;
    // 0 asks the board to erase and 1 to check; another value, such as 2, sets neither flag. The
    // pointer is only a number in disguise and must not be dereferenced.
    bool erase, check;
  } cases[] = {{0, true, false}, {1, false, true}, {2, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    board->m_bNeedErase = board->m_bNeedCheck = false;
    nc.postNotification("Event_JewelNeedSomething", reinterpret_cast<engine::Ref*>(c.value));
    EXPECT_EQ(c.erase, board->m_bNeedErase);
    EXPECT_EQ(c.check, board->m_bNeedCheck);
  }
}

TEST_F(Motion, ASwapThatMakesALineErasesItAndClearsTheHint) {
  PaintMove();
  ErasedLog log;
  // The hint is put on the very pair that is swapped next, so that its clearing can be seen.
  board->setPromptEffect(2, 0, 2, 1);
  TouchDown(World(2, 1));
  // 35 units down exceed the threshold of 30, so (2, 1) trades places with (2, 0).
  TouchMove(World(2, 1, engine::Vec2(0, -35)));
  TouchUp(World(2, 1, engine::Vec2(0, -35)));
  for (int i = 0; i < 30 && log.reports.empty(); ++i) frame(dt);
  ASSERT_EQ(1u, log.reports.size());
  EXPECT_EQ(JEWEL_TYPE_RED, log.reports[0].type);
  EXPECT_EQ(3u, log.reports[0].points.size());
  EXPECT_TRUE(log.reports[0].swap);
  EXPECT_FALSE(board->m_bPromptShown);
  EXPECT_FALSE(board->m_pPromptFrom->isVisible());
  ASSERT_TRUE(Settle());
}

TEST_F(Motion, FallingJewelsRestOnFallingJewelsAndLandOnlyBelowTheirTarget) {
  // The board's step is 0.003 s longer than the frame time, and the expected values must use the
  // same sum.
  const float t = dt + 0.003f;
  CJewel* low = J(0, 1);
  CJewel* high = J(0, 2);
  low->ChangeToState(CJewel::STATE_FALLING, 0);
  high->ChangeToState(CJewel::STATE_FALLING, 0);
  // The jewels start 10 units apart, less than the 40 of a cell, so the upper one has to be pushed
  // up onto the lower one.
  low->setPosition(20, 200);
  high->setPosition(20, 210);
  low->m_fFallSpeed = -100;
  high->m_fFallSpeed = -50;
  frame(dt);
  // Speed is advanced first and the new speed then moves the jewel, so gravity already counts in
  // the first frame.
  const float lowSpeed = -100 + t * -6000.0f;
  EXPECT_FLOAT_EQ(lowSpeed, low->m_fFallSpeed);
  EXPECT_NEAR(200 + t * lowSpeed, low->getPositionY(), 1e-3);
  EXPECT_FLOAT_EQ(lowSpeed, high->m_fFallSpeed) << "takes over the speed below";
  EXPECT_FLOAT_EQ(low->getPositionY() + 40, high->getPositionY()) << "one cell above";
  ASSERT_TRUE(Settle());

  // New y exactly on the target: not yet landed; it lands on the next frame.
  board->m_fGravity = 0;
  CJewel* j = J(5, 3);
  const float target = 3 * 40 + 20;
  // Rounding can make y0 + t * speed miss 140 by a hair. The loop below moves y0 one float at a
  // time until the sum is exactly 140, because the test is about equality.
  float speed = -100, y0 = target - t * speed;
  while (y0 + t * speed != target) y0 = std::nextafter(y0, y0 + t * speed < target ? 1e9f : -1e9f);
  j->ChangeToState(CJewel::STATE_FALLING, 0);
  j->setPosition(220, y0);
  j->m_fFallSpeed = speed;
  int bounces = LuaInt("bounces");
  frame(dt);
  // Landing needs a y strictly below the target, so an exact hit still counts as falling.
  EXPECT_EQ(CJewel::STATE_FALLING, j->m_eState);
  EXPECT_EQ(target, j->getPositionY());
  frame(dt);
  // This frame carries the jewel below 140; it is put back on the target, bounces once, and its
  // line check is done within the same frame.
  EXPECT_EQ(CJewel::STATE_IDLE, j->m_eState) << "landed, checked, no line";
  EXPECT_EQ(target, j->getPositionY());
  EXPECT_EQ(bounces + 1, LuaInt("bounces"));
}

TEST_F(Motion, JewelsFadeInAsTheyEnterTheBoard) {
  // No gravity and no speed: the jewel stays where each case puts it, and the opacity depends on
  // its height alone.
  board->m_fGravity = 0;
  struct Case {
    float c;  // centre above the top edge
    int opacity;
  } cases[] = {{30, 0}, {20.5f, 0}, {20, 0}, {10, 127}, {5, 191}, {0, 255}, {-10, 255}};
  CJewel* j = J(6, 7);
  j->ChangeToState(CJewel::STATE_FALLING, 0);
  j->m_fFallSpeed = 0;
  for (const auto& c : cases) {
    j->setPosition(260, 320 + c.c);
    // 77 is none of the expected values, so a frame that fails to write the opacity shows up.
    j->setOpacity(77);
    frame(dt);
    EXPECT_EQ(c.opacity, j->getOpacity()) << "c = " << c.c;
  }
  EXPECT_EQ(255, J(6, 6)->getOpacity()) << "below the first falling jewel: untouched";
}

TEST_F(Motion, OneSoundPerNamePerFrame) {
  // The inherited set-up has already let the jewels land. Calling the base class versions by name
  // starts over without the settling, so the landings happen inside the loop.
  BoardTest::TearDown();
  BoardTest::SetUp();
  Make(std::vector<std::string>(8, "........"));
  audio->clearCalls();
  int framesWithManyLandings = 0;
  for (int i = 0; i < 300; ++i) {
    int before = LuaInt("bounces");
    size_t calls = audio->calls().size();
    frame(dt);
    int landed = LuaInt("bounces") - before;
    int falls = 0;
    for (size_t k = calls; k < audio->calls().size(); ++k)
      falls += audio->calls()[k].find("sfx_fall") != std::string::npos;
    // However many jewels land in a frame, the sound plays once; with no landing it does not play.
    EXPECT_EQ(landed > 0 ? 1 : 0, falls) << "frame " << i;
    framesWithManyLandings += landed > 1;
  }
  // At least one frame must have had several landings, or the loop would not have tried the rule
  // at all.
  EXPECT_GT(framesWithManyLandings, 0);
}

TEST_F(Motion, TheHintAppearsFiveSecondsAfterTheLastTouchAndStaysUntilASwap) {
  PaintMove();
  Tap(6, 6);  // the hint clock starts again
  board->m_nSelX = board->m_nSelY = -1;
  board->m_pSelectedFrame->setVisible(false);
  const float t = dt + 0.003f;
  // The hint clock also advances by dt + 0.003. After frames - 1 steps it is still short of 5 s;
  // two more make frames + 1 steps, which is more than 5 s whatever the rounding.
  int frames = static_cast<int>(std::floor(5.0f / t));
  for (int i = 0; i < frames - 1; ++i) frame(dt);
  EXPECT_FALSE(board->m_bPromptShown) << CJewelPanel::m_fTime;
  frame(dt);
  frame(dt);
  ASSERT_TRUE(board->m_bPromptShown);
  EXPECT_TRUE(board->m_pPromptFrom->isVisible());
  EXPECT_TRUE(board->m_pPromptTo->isVisible());
  // The hinted cells are a move: swapping them makes a line.
  int x1 = static_cast<int>(board->m_ptPromptFrom.x),
      y1 = static_cast<int>(board->m_ptPromptFrom.y);
  int x2 = static_cast<int>(board->m_ptPromptTo.x), y2 = static_cast<int>(board->m_ptPromptTo.y);
  EXPECT_EQ(1, std::abs(x1 - x2) + std::abs(y1 - y2));
  EXPECT_EQ(board->ConvertCellCoordToPoint(x1, y1), board->m_pPromptFrom->getPosition());
  // The slots are exchanged directly, with no animation or state change, just to ask whether the
  // pair would make a line, and are exchanged back before any frame runs.
  std::swap(board->GetJewel(x1, y1), board->GetJewel(x2, y2));
  EXPECT_TRUE(board->CheckJewel(x2, y2));
  std::swap(board->GetJewel(x1, y1), board->GetJewel(x2, y2));
  for (int i = 0; i < 600; ++i) frame(dt);
  EXPECT_TRUE(board->m_bPromptShown) << "no swap, no clearing";
  Tap(0, 7);
  Tap(1, 7);  // a missed swap does not clear it either
  for (int i = 0; i < 60; ++i) frame(dt);
  EXPECT_TRUE(board->m_bPromptShown);
}

TEST_F(Motion, ADeadBoardPostsAndRebuildsWithNewJewelsFromAbove) {
  int died = 0;
  ObserveNotify<SNotifyJewelPanelDied>(this, [&](const SNotifyJewelPanelDied&) { ++died; });
  uint32_t newest = 0;
  for (auto& j : board->m_pJewels) newest = std::max(newest, j->m_dwCRID);
  EXPECT_FALSE(board->CheckJewel(0, 0)) << "no line anywhere";
  // The plain background has no move to hint at, so once the hint clock runs out the board
  // declares itself dead and is rebuilt.
  for (int i = 0; i < 400 && !died; ++i) frame(dt);
  ASSERT_EQ(1, died);
  EXPECT_FLOAT_EQ(0, CJewelPanel::m_fTime);
  EXPECT_FALSE(board->m_bPromptShown);
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) {
      CJewel* j = J(x, y);
      // Identifiers grow, so one above the newest old one proves a jewel made by the rebuild.
      EXPECT_GT(j->m_dwCRID, newest) << "a new jewel";
      EXPECT_EQ(CJewel::STATE_FALLING, j->m_eState);
      EXPECT_GT(j->getPositionY(), 320);
    }
  // 64 cells + 64 jewels: the old jewels have left the batch, or the count would be higher.
  EXPECT_EQ(128u, board->m_pJewelBatch->getChildrenCount());
  ASSERT_TRUE(Settle(2)) << "no start delay after a rebuild";
}

// The old jewels' buffers end with the rebuild, and their effects leave with them.
TEST_F(Motion, ARebuildTakesTheOldJewelsBufferEffectsOffTheBoard) {
  ASSERT_TRUE(LoadExcelTable("BufferTable.txt", GetBufferTable()));
  ASSERT_TRUE(LoadExcelTable("ActionTable.txt", GetActionTable()));
  ASSERT_TRUE(LoadExcelTable("GraphicEffectTable.txt", GetGraphicEffectTable()));
  CJewel* jewel = J(2, 2);
  ASSERT_TRUE(jewel->AddBuffer(4));  // the attack-gain buffer, with a looping effect
  // The effect does not appear at once with the buffer, so it gets up to three frames.
  for (int i = 0; i < 3 && jewel->m_lstActiveEffects.empty(); ++i) frame(dt);
  ASSERT_EQ(1u, jewel->m_lstActiveEffects.size());
  // This reference keeps the node alive after its jewel is gone, so that its parent can still be
  // asked for.
  engine::RefPtr<engine::Node> effect(jewel->m_lstActiveEffects.front());
  ASSERT_NE(nullptr, effect->getParent());
  int died = 0;
  ObserveNotify<SNotifyJewelPanelDied>(this, [&](const SNotifyJewelPanelDied&) { ++died; });
  for (int i = 0; i < 400 && !died; ++i) frame(dt);
  ASSERT_EQ(1, died);
  EXPECT_EQ(nullptr, effect->getParent()) << "the effect stayed on the rebuilt board";
  // The tables are global and would otherwise stay loaded for the tests that follow.
  for (CFSDExcelTable* t : {GetBufferTable(), GetActionTable(), GetGraphicEffectTable()})
    t->CleanUp();
}

TEST_F(Motion, AJewelDestroyedDuringASwapIsNotRevivedAndItsPartnerGoesBack) {
  testsupport::expectAsserts(1, "the destroyed jewel's swap ends in an error state, which asserts");
  CJewel* a = J(3, 3);
  CJewel* b = J(4, 3);
  Tap(3, 3);
  Tap(4, 3);
  const int one = 1;
  // A 1 x 1 area hits just cell (4, 3), which still finds b while the swap is running.
  board->DestroyJewelInArea(4, 3, &one, 1, 1);
  testsupport::LogCapture log;
  for (int i = 0; i < 20; ++i) frame(dt);
  EXPECT_TRUE(log.contains("Error jewel state"));
  EXPECT_TRUE(b->m_eState == CJewel::STATE_ERASING || b->m_eState == CJewel::STATE_ERASED);
  ASSERT_TRUE(Settle());
  // The partner ends in its own cell, at 3 * 40 + 20 = 140 on both axes, though the other half of
  // the swap was destroyed.
  EXPECT_EQ(a, J(3, 3));
  EXPECT_EQ(engine::Vec2(140, 140), a->getPosition());
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) {
      EXPECT_EQ(board->ConvertCellCoordToPoint(x, y), J(x, y)->getPosition());
      EXPECT_EQ(255, J(x, y)->getOpacity()) << x << ", " << y;
    }
}

}  // namespace
}  // namespace boardtest
