// Buffers on a skill target: lifetimes of each duration type, activation and
// deactivation, passive buffers, replacement, and build failures.
#include <gtest/gtest.h>

#include "Notify.h"
#include "SkillTarget.h"
#include "battle_fixture.h"

namespace {

using battletest::BattleTest;
using battletest::RecordingTarget;
using testsupport::LoadTable;

// Each test adds rows from these tables to a RecordingTarget, drives it with update and Exec, and
// then compares the reported IDs with the notifications posted by the actions.
class Buffers : public BattleTest {
 protected:
  void LoadTables() override {
    // The base rows are needed here as well: buffer 16 refers to effect 2 from the effect table.
    BattleTest::LoadTables();
    // ID, unused, round type, duration type, duration, effect, action 1, action 2
    LoadTable(GetBufferTable(), "BufferTable.txt",
              {"10\t0\t0\t0\t0\t-1\t101\t102",   // seconds, 0: lives one update
               "11\t0\t0\t0\t1.5\t-1\t-1\t-1",   // seconds, 1.5
               "12\t0\t0\t2\t2\t-1\t103\t-1",    // uses, 2
               "13\t0\t1\t3\t3\t-1\t104\t-1",    // passive, counted by the holder
               "7\t0\t2\t0\t1\t-1\t-1\t-1",      // bad round type
               "14\t0\t-1\t0\t1\t-1\t-1\t-1",    // round type missing
               "15\t0\t0\t-1\t1\t-1\t-1\t-1",    // duration type missing
               "16\t0\t0\t3\t1\t2\t105\t106",    // bad action, effect without sequence
               "17\t0\t0\t3\t1\t-1\t107\t-1"});  // one action on attack jewels
    // ID, unused, condition, operation, parameter, effect, unused
    LoadTable(GetActionTable(), "ActionTable.txt",
              {"101\t0\t0\t0\t-1\t-1\t-1", "102\t0\t8\t0\t1\t-1\t-1", "103\t0\t12\t1\t5\t-1\t-1",
               "104\t0\t9\t1\t7\t-1\t-1", "105\t0\t0\t4\t1\t-1\t-1", "106\t0\t12\t1\t2\t-1\t-1",
               "107\t0\t12\t1\t3\t-1\t-1"});
  }
  // (name, value) of the posts so far.
  std::vector<std::pair<std::string, float>> Posts() const {
    // Drops the CRID so that a whole sequence can be compared at once; tests that care about the
    // receiver read posted directly.
    std::vector<std::pair<std::string, float>> r;
    for (const auto& p : posted) r.push_back({p.name, p.value});
    return r;
  }
};

using PostList = std::vector<std::pair<std::string, float>>;

// With a duration of 0, a single update does everything: action 101 posts -1 on activation, the
// buffer expires, and action 102 posts +1 on deactivation. Adding the buffer posts nothing by
// itself.
TEST_F(Buffers, ZeroSecondBufferActivatesExpiresAndDiesInOneUpdate) {
  Record();
  RecordingTarget t;
  ASSERT_TRUE(t.AddBuffer(10));
  EXPECT_TRUE(posted.empty());
  t.update(0.016f);
  EXPECT_EQ(std::vector<int>{10}, t.active);
  EXPECT_EQ(std::vector<int>{10}, t.died);
  EXPECT_EQ((PostList{{"Notify_ModifyHP", -1}, {"Notify_ModifyHP", 1}}), Posts());
  for (const auto& p : posted) EXPECT_EQ(t.m_dwCRID, p.crid) << "actions run on the holder";
  EXPECT_FALSE(t.FindBuffer(10));
}

// Three steps of 0.5 s add up to exactly 1.5 in floating point, so the third update meets the
// duration without a rounding margin.
TEST_F(Buffers, SecondsBufferExpiresWhenTheFrameTimesReachItsDuration) {
  RecordingTarget t;
  ASSERT_TRUE(t.AddBuffer(11));
  for (int i = 0; i < 2; ++i) t.update(0.5f);
  EXPECT_TRUE(t.died.empty()) << "1.0 s of 1.5 s";
  t.update(0.5f);
  EXPECT_EQ(std::vector<int>{11}, t.died);
}

// Duration type 2 counts executions that match an action's condition. Buffer 12 allows two, and
// its action 103 answers eAC_AttackJewels but not eAC_MagicJewels.
TEST_F(Buffers, UsesBufferExpiresAtTheUpdateAfterItsSecondMatchingExecution) {
  Record();
  RecordingTarget t;
  ASSERT_TRUE(t.AddBuffer(12));
  t.update(1.0f);
  t.Exec(eAC_MagicJewels, kInvalidCRID, 1);  // matches nothing: no use counted
  t.Exec(eAC_AttackJewels, 99, 1);
  t.update(1.0f);
  // Two seconds of updates have passed and the duration is 2, yet the buffer lives on, because
  // only one matching execution has been counted.
  EXPECT_TRUE(t.died.empty());
  t.Exec(eAC_AttackJewels, 99, 1);
  EXPECT_TRUE(t.died.empty()) << "expires in the holder's update, not in Exec";
  t.update(1.0f);
  EXPECT_EQ(std::vector<int>{12}, t.died);
  ASSERT_EQ(2u, posted.size());
  EXPECT_EQ(99u, posted[0].crid) << "an explicit target is passed on";
}

// Buffer 13 has duration type 3, so frame time does not wear it out: fifty seconds pass without
// effect. Its count of 3 falls by one for each updateBuffDuration call.
TEST_F(Buffers, PassiveBufferAnswersConditionsAndExpiresOnlyThroughItsHolder) {
  testsupport::expectAsserts(
      1, "a passive buffer deactivated by its holder's count asserts in OnDeactive");
  Record();
  RecordingTarget t;
  ASSERT_TRUE(t.AddBuffer(13));
  for (int i = 0; i < 5; ++i) t.update(10.0f);
  EXPECT_TRUE(t.active.empty()) << "a passive buffer is never reported active";
  EXPECT_TRUE(t.died.empty());
  t.Exec(eAC_PlayerRevive, kInvalidCRID, 1);
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(t.m_dwCRID, posted[0].crid);
  EXPECT_FLOAT_EQ(7, posted[0].value);
  t.updateBuffDuration(13);
  t.updateBuffDuration(13);
  t.update(0);
  // Two of the three counts are used, so an update here must still leave the buffer in place.
  EXPECT_TRUE(t.died.empty());
  testsupport::LogCapture log;
  // The third count deactivates the buffer inside this call, which is where the log line appears.
  // The death is reported to the holder only by the update that follows.
  t.updateBuffDuration(13);
  EXPECT_TRUE(log.contains("SkillBuffer function:OnDeactive line:256"));
  t.update(0);
  EXPECT_EQ(std::vector<int>{13}, t.died);
}

// The two reports come at different times: the old buffer's death during AddBuffer, the new
// buffer's activation at the next update. Between them active still holds a single 11.
TEST_F(Buffers, AddingAHeldIdReplacesTheOldBufferWithoutDeactivatingIt) {
  Record();
  RecordingTarget t;
  ASSERT_TRUE(t.AddBuffer(11));
  t.update(0.1f);
  ASSERT_TRUE(t.AddBuffer(11));
  EXPECT_EQ(std::vector<int>{11}, t.died) << "old one reported at once";
  EXPECT_EQ(std::vector<int>{11}, t.active);
  t.update(0.1f);
  EXPECT_EQ((std::vector<int>{11, 11}), t.active) << "new one at the next update";
  EXPECT_EQ(1u, t.m_lstBuffer.size());
  // An ID of -1 removes whatever the target holds, and the death is reported before the call
  // returns.
  t.RemoveBuffer(-1);
  EXPECT_EQ((std::vector<int>{11, 11}), t.died);
  EXPECT_TRUE(posted.empty()) << "removal runs no deactivation actions";
}

// One target takes all the failing IDs in turn, so a rejected row must also leave nothing behind
// that could disturb the next. Both lists are checked at the end because a buffer could be left
// over in either.
TEST_F(Buffers, RowsThatCannotBeBuiltAreNotAdded) {
  struct Case {
    int id;
    const char* message;
  } cases[] = {
      {7, "Invalid round type(2) in buffer (ID = 7)"},
      {14, "Invalid buffer round type, failed to create buffer (ID = 14)"},
      {15, "Invalid duration type (-1) in buffer (ID = 15)"},
      {999, "Can't find buffer (ID = 999) in buffer table."},
  };
  RecordingTarget t;
  for (const Case& c : cases) {
    // A fresh capture for each case keeps an earlier message from satisfying a later check.
    testsupport::LogCapture log;
    EXPECT_FALSE(t.AddBuffer(c.id)) << c.id;
    EXPECT_TRUE(log.contains(c.message)) << "expected log: " << c.message;
    EXPECT_FALSE(t.FindBuffer(c.id));
  }
  EXPECT_TRUE(t.m_lstBuffer.empty());
  EXPECT_TRUE(t.m_lstNewBuffer.empty());
}

// Row 16 pairs the unusable action 105 with the valid action 106. Code that walks m_pAction must
// therefore expect a null in slot 0 even when slot 1 is filled.
TEST_F(Buffers, ABadActionLeavesItsSlotEmptyAndTheBufferValid) {
  testsupport::expectAsserts(
      2,
      "action 105's bad operation type asserts in the action build, and again in the row loader");
  Record();
  RecordingTarget t;
  testsupport::LogCapture log;
  ASSERT_TRUE(t.AddBuffer(16));
  EXPECT_TRUE(log.contains("Invalid operation type (4) for action (ID = 105)"));
  // No update has run yet: AddBuffer puts the buffer in m_lstBuffer itself, and only the
  // activation waits.
  TRefCountPtr<CSkillBuffer> b = t.m_lstBuffer.front();
  EXPECT_TRUE(b->m_pAction[0].IsNull());
  ASSERT_FALSE(b->m_pAction[1].IsNull());
  EXPECT_FALSE(b->GetActiveEffect().IsNull()) << "effect 2 has a graph";
  // The empty slot is passed over and action 106 in the second slot posts its parameter, 2.
  t.Exec(eAC_AttackJewels, kInvalidCRID, 1);
  ASSERT_EQ(1u, posted.size());
  EXPECT_FLOAT_EQ(2, posted[0].value);
}

// Both targets hold a buffer built from the same row, so a holder mixed up between instances would
// show as a wrong CRID. kInvalidCRID stands for the holder, whereas an explicit CRID such as the
// 99 used earlier is passed through.
TEST_F(Buffers, ExecWithNoTargetHandsEachBufferItsOwnHolder) {
  Record();
  RecordingTarget a, b;
  ASSERT_TRUE(a.AddBuffer(17));
  ASSERT_TRUE(b.AddBuffer(17));
  a.Exec(eAC_AttackJewels, kInvalidCRID, 1);
  b.Exec(eAC_AttackJewels, kInvalidCRID, 1);
  ASSERT_EQ(2u, posted.size());
  EXPECT_EQ(a.m_dwCRID, posted[0].crid);
  EXPECT_EQ(b.m_dwCRID, posted[1].crid);
}

// Exec must work on a copy of the buffer list that holds references. The first notification
// empties the target's list while Exec is still running, and the second buffer must nevertheless
// survive long enough to run its action.
TEST_F(Buffers, AnObserverMayRemoveTheBuffersOfTheExecutingTarget) {
  RecordingTarget t;
  ASSERT_TRUE(t.AddBuffer(12));
  ASSERT_TRUE(t.AddBuffer(17));
  int calls = 0;
  // Actions 103 and 107 share operation 1, so each of the two buffers reaches this observer once.
  ObserveNotify<SNotifyModifyMP>(this, [&](const SNotifyModifyMP&) {
    ++calls;
    t.RemoveBuffer(-1);
  });
  t.Exec(eAC_AttackJewels, kInvalidCRID, 1);
  EXPECT_EQ(2, calls) << "both buffers of the snapshot still run";
  EXPECT_TRUE(t.m_lstBuffer.empty());
}

}  // namespace
