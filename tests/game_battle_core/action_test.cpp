// Buffer actions: every operation's notification and target, damage and MP
// accounting, rebound records and cancellation, challenge-mode coins, the
// destroy pattern records, and action effects handed to the projectile layer.
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "BufferAction.h"
#include "JewelPanel.h"
#include "StageService.h"
#include "battle_fixture.h"

namespace {

using battletest::BattleTest;
using battletest::RecordingTarget;
using battletest::TestCharacter;
using testsupport::LoadTable;

// Most tests here build one action from its table row, execute it on a CRID and compare the
// recorded notifications with the expected name, target and value. The checks are on what is
// posted, so damage need not be applied to a character's HP. Player and NPC are found through the
// global CRIDs set in SetUp.
class Actions : public BattleTest {
 protected:
  // Rows 14 and 15 are broken on purpose, with operation 4 and condition -1, for the build failure
  // test. Row 16 is the only one that names an effect.
  void LoadTables() override {
    BattleTest::LoadTables();
    // ID, unused, condition, operation, parameter, effect, unused
    LoadTable(GetActionTable(), "ActionTable.txt",
              {"1\t0\t0\t0\t-5\t-1\t-1", "2\t0\t0\t1\t5\t-1\t-1", "3\t0\t0\t2\t4\t-1\t-1",
               "4\t0\t0\t5\t4\t-1\t-1", "5\t0\t1\t6\t0\t-1\t-1", "6\t0\t0\t7\t3\t-1\t-1",
               "7\t0\t0\t8\t-3\t-1\t-1", "8\t0\t0\t9\t0.1\t-1\t-1", "9\t0\t12\t13\t-10\t-1\t-1",
               "10\t0\t11\t14\t2\t-1\t-1", "11\t0\t13\t15\t2\t-1\t-1", "12\t0\t0\t16\t6\t-1\t-1",
               "13\t0\t0\t17\t3.7\t-1\t-1", "14\t0\t0\t4\t1\t-1\t-1", "15\t0\t-1\t0\t1\t-1\t-1",
               "16\t0\t0\t0\t-5\t1\t-1"});
    LoadTable(GetBufferTable(), "BufferTable.txt", {"1\t0\t0\t3\t1\t-1\t14\t1"});
  }
  void SetUp() override {
    BattleTest::SetUp();
    // Made after the registry, so that they get CRIDs.
    player = std::make_unique<TestCharacter>();
    npc = std::make_unique<TestCharacter>();
    // The three values differ so that a damage total shows who was taken as the attacker: the NPC
    // adds 20 + 5, the player 7.
    player->m_nAttack = 7;
    npc->m_nAttack = 20;
    npc->m_fAttackGain = 5;
    gLocalPlayerCRID = player->m_dwCRID;
    gNpcCRID = npc->m_dwCRID;
  }
  TRefCountPtr<CBufferAction> Make(int id) { return CBufferAction::CreateInstance(id); }
  // The characters are released before the base fixture, the reverse of SetUp, where the registry
  // had to come first.
  void TearDown() override {
    player.reset();
    npc.reset();
    BattleTest::TearDown();
  }
  std::unique_ptr<TestCharacter> player, npc;
};

TEST_F(Actions, EachOperationPostsItsNotificationForItsTarget) {
  RecordingTarget other;
  // No object has this CRID. It only has to turn up unchanged in the AttackGain notification.
  gOwnerCRID = 4242;
  struct Case {
    int action;
    const char* name;
    uint32_t crid;
    float value;
  } cases[] = {
      {1, "Notify_ModifyHP", other.m_dwCRID, -5},
      {2, "Notify_ModifyMP", other.m_dwCRID, 5},
      {3, "Notify_AttackGain", 4242, 4},  // fixed: the owner at build time
      {5, "Notify_ReboundAttack", other.m_dwCRID, 0},
      {6, "Notify_ModifyHP", player->m_dwCRID, 3},
      {7, "Notify_ModifyHP", npc->m_dwCRID, -3},
      {10, "Notify_ModifyCoin", other.m_dwCRID, 6},  // count 3 x 2
      {12, "Notify_MPGain", player->m_dwCRID, 6},
  };
  for (const Case& c : cases) {
    TRefCountPtr<CBufferAction> a = Make(c.action);
    ASSERT_FALSE(a.IsNull()) << c.action;
    gOwnerCRID = 1;  // a later change does not move a fixed target
    posted.clear();
    // Observers are added and removed around each execution, so a post is not recorded twice in
    // later rounds.
    Record();
    // The count of 3 shows which operations scale with it: action 10 posts 3 x 2 = 6, while action
    // 1 still posts -5 and action 2 still posts 5.
    EXPECT_TRUE(a->Exec(other.m_dwCRID, 3));
    engine::NotificationCenter::instance().removeAllObservers(this);
    ASSERT_EQ(1u, posted.size()) << "action " << c.action;
    EXPECT_EQ(c.name, posted[0].name) << "action " << c.action;
    EXPECT_EQ(c.crid, posted[0].crid) << "action " << c.action;
    EXPECT_FLOAT_EQ(c.value, posted[0].value) << "action " << c.action;
    // The next action must again be built with 4242 as its owner, since that is when the fixed
    // target is taken.
    gOwnerCRID = 4242;
  }
}

// The notification is still posted, with the invalid CRID; it does not fall back to the CRID given
// to Exec.
TEST_F(Actions, AttackGainBuiltWithoutAnOwnerPostsForNoOne) {
  gOwnerCRID = kInvalidCRID;
  TRefCountPtr<CBufferAction> a = Make(3);
  Record();
  a->Exec(player->m_dwCRID, 1);
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(kInvalidCRID, posted[0].crid);
}

TEST_F(Actions, DamageAccountingGrowsWithCountAttackAndGain) {
  TRefCountPtr<CBufferAction> a = Make(9);
  Record();
  a->Exec(player->m_dwCRID, 3);
  // A count of 1 gives 1 x -10 - 20 - 5 = -35: only the parameter is multiplied by the count,
  // while attack and gain are added once per firing.
  a->Exec(player->m_dwCRID, 1);
  ASSERT_EQ(2u, posted.size());
  EXPECT_EQ(player->m_dwCRID, posted[0].crid);
  EXPECT_FLOAT_EQ(-55, posted[0].value);  // 3 x -10 - 20 - 5
  EXPECT_FLOAT_EQ(-35, posted[1].value) << "the parameter is not changed by a firing";
  posted.clear();
  RecordingTarget jewel;  // any other CRID: the NPC is the victim, the player attacks
  a->Exec(jewel.m_dwCRID, 2);
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(npc->m_dwCRID, posted[0].crid);
  // 2 x -10 - 7 = -27, with the player's attack in place of the NPC's.
  EXPECT_FLOAT_EQ(-27, posted[0].value);
}

TEST_F(Actions, ReboundCancelsTheDamageAndSpendsOneRebound) {
  CStageService stage;
  // Challenge mode would add a coin notification for real damage, so the single post below proves
  // that a cancelled hit pays nothing.
  stage.setGameMode(ITEM_MODE_CHALLENGE);
  // The record names skill 51 and holds two rebounds. The cancelled hit still posts an HP change,
  // of 0, and leaves one rebound.
  player->SetReboundAttackData(new CReboundAttackData{51, 2});
  TRefCountPtr<CBufferAction> a = Make(9);
  Record();
  a->Exec(player->m_dwCRID, 3);
  ASSERT_EQ(1u, posted.size()) << "no coins for a cancelled hit";
  EXPECT_FLOAT_EQ(0, posted[0].value);
  EXPECT_EQ(1, player->m_pRebound->m_nCount);
  // A record that names no skill yet does not cancel.
  player->m_pRebound->m_nSkillID = -1;
  posted.clear();
  a->Exec(player->m_dwCRID, 3);
  // One rebound is still left, so it is the missing skill ID that lets the full -55 through. The
  // mode is still challenge, so only the first post is compared.
  EXPECT_FLOAT_EQ(-55, posted.at(0).value);
}

// The damage is the 55 worked out above. It pays 55 coins with _gold_kre at 1 and 110 at 0, and
// nothing in story mode, even at 0.
TEST_F(Actions, ChallengeModePaysCoinsForDamageDoubledByTheItem) {
  CStageService stage;
  TRefCountPtr<CBufferAction> a = Make(9);
  struct Case {
    ENUM_ITEM_MODE_TYPE mode;
    signed char goldKre;
    size_t posts;
    float coins;
  } cases[] = {{ITEM_MODE_STORY, 0, 1, 0},
               {ITEM_MODE_CHALLENGE, 1, 2, 55},
               {ITEM_MODE_CHALLENGE, 0, 2, 110}};
  for (const Case& c : cases) {
    stage.setGameMode(c.mode);
    _gold_kre = c.goldKre;
    posted.clear();
    Record();
    a->Exec(player->m_dwCRID, 3);
    engine::NotificationCenter::instance().removeAllObservers(this);
    ASSERT_EQ(c.posts, posted.size()) << "mode " << c.mode;
    if (c.posts == 2) {
      EXPECT_EQ("Notify_ModifyCoin", posted[1].name);
      EXPECT_EQ(player->m_dwCRID, posted[1].crid);
      EXPECT_FLOAT_EQ(c.coins, posted[1].value);
    }
  }
  // The flag is a global that outlives the test, so it is put back to 1 for the tests that follow.
  _gold_kre = 1;
}

TEST_F(Actions, PercentHpUsesThePlayersMaximumOnTheExecutingCrid) {
  gLocalPlayerMaxHP = 500;
  TRefCountPtr<CBufferAction> a = Make(8);
  Record();
  a->Exec(npc->m_dwCRID, 1);
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(npc->m_dwCRID, posted[0].crid);
  // 0.1 x 500 = 50, posted to the NPC although the maximum is the player's.
  EXPECT_FLOAT_EQ(50, posted[0].value);
}

TEST_F(Actions, MpAccountingAddsThePlayersMpGain) {
  player->m_fMPGain = 1.5f;
  TRefCountPtr<CBufferAction> a = Make(11);
  Record();
  RecordingTarget slot;
  a->Exec(slot.m_dwCRID, 4);
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(player->m_dwCRID, posted[0].crid) << "always the player";
  // 4 x 2 + 1.5 = 9.5: like the attack gain, the MP gain is added once and not per count.
  EXPECT_FLOAT_EQ(9.5f, posted[0].value);
}

TEST_F(Actions, ReboundCreateGivesTheCharacterATruncatedCount) {
  TRefCountPtr<CBufferAction> a = Make(13);
  // An earlier record with nine rebounds is replaced, not added to: the count below is 2 and the
  // remembered skill is gone.
  player->SetReboundAttackData(new CReboundAttackData{51, 9});
  a->Exec(player->m_dwCRID, 1);
  ASSERT_NE(nullptr, player->m_pRebound);
  EXPECT_EQ(2, player->m_pRebound->m_nCount);  // 3.7 -> 3, minus one
  EXPECT_EQ(-1, player->m_pRebound->m_nSkillID);
  RecordingTarget other;
  a->Exec(other.m_dwCRID, 1);  // not a character of the battle: nothing
  // Damage accounting treats an unknown CRID as a hit on the NPC; this operation must not, so the
  // NPC gets no record.
  EXPECT_EQ(nullptr, npc->m_pRebound);
  // Used up: the next question frees the record.
  player->m_pRebound->m_nCount = 0;
  EXPECT_FALSE(player->IsUseReboundAttackSkill());
  EXPECT_EQ(nullptr, player->m_pRebound);
}

// The count is the parameter cut to an int, minus one. 1e10 is clamped to INT_MAX and gives
// INT_MAX - 1, -1e10 stays at INT_MIN instead of wrapping round to a huge positive count, NaN
// counts as 0 and gives -1, and -2.9 is cut to -2 and gives -3.
TEST_F(Actions, ReboundCreateParametersBeyondAnIntAreClamped) {
  // A wrapped count would turn a broken parameter into endless rebounds.
  struct Case {
    float param;
    int count;
  } cases[] = {{1e10f, INT_MAX - 1},
               {-1e10f, INT_MIN},
               {std::numeric_limits<float>::quiet_NaN(), -1},
               {-2.9f, -3}};
  for (const Case& c : cases) {
    CReboundAttackCreate op;
    op.Init(c.param);
    op.Exec(player->m_dwCRID, 1);
    ASSERT_NE(nullptr, player->m_pRebound) << c.param;
    EXPECT_EQ(c.count, player->m_pRebound->m_nCount) << c.param;
  }
  // The record left by the last case has a count of -3, and a negative count must not allow a
  // rebound.
  EXPECT_FALSE(player->IsUseReboundAttackSkill());
}

TEST_F(Actions, BuildFailuresAreLogged) {
  testsupport::expectAsserts(6,
                             "four failed builds assert in the row loader, and row 14's bad "
                             "operation twice more in the action build");
  struct Case {
    int id;
    const char* message;
  } cases[] = {{14, "Invalid operation type (4) for action (ID = 14)"},
               {15, "Invalid condition type for action (ID = 15)"},
               {77, "Can't find action (ID = 77) in table!"}};
  for (const Case& c : cases) {
    // Each case has its own capture, so a message logged by an earlier build cannot satisfy a
    // later check.
    testsupport::LogCapture log;
    EXPECT_TRUE(Make(c.id).IsNull());
    EXPECT_TRUE(log.contains(c.message)) << c.message;
    EXPECT_TRUE(log.contains("ObjectFromTableRow function:CreateInstance line:48"));
  }
  testsupport::LogCapture log;
  // Row 14 is built again to check the second message: a bad operation is reported by the action's
  // own build as well as by the row loader.
  EXPECT_TRUE(Make(14).IsNull());
  EXPECT_TRUE(log.contains("SkillBufferAction function:Build line:311"));
}

// Patterns 3 and 4 are full squares and 5 is one cell wide and three high. Other numbers, such as
// 2 or 6, give a 0 x 0 pattern without a matrix, so the cell loop has to be skipped for them.
TEST_F(Actions, DestroyPatterns) {
  struct Case {
    int pattern, w, h;
  } cases[] = {{3, 3, 3}, {4, 4, 4}, {5, 1, 3}, {2, 0, 0}, {0, 0, 0}, {6, 0, 0}};
  for (const Case& c : cases) {
    CDestroyJewelData d(5);
    d.InitMatrix(c.pattern);
    EXPECT_EQ(c.w, d.m_nWidth) << "pattern " << c.pattern;
    EXPECT_EQ(c.h, d.m_nHeight) << "pattern " << c.pattern;
    if (c.w == 0) {
      EXPECT_EQ(nullptr, d.m_pMatrix);
      continue;
    }
    for (int i = 0; i < c.w * c.h; ++i) EXPECT_EQ(1, d.m_pMatrix[i]);
  }
}

// No board is set here. Exec still returns true, so its result does not tell whether a jewel was
// destroyed.
TEST_F(Actions, DestroyJewelWithoutABoardDoesNothing) {
  TRefCountPtr<CBufferAction> a = Make(4);
  Record();
  EXPECT_TRUE(a->Exec(player->m_dwCRID, 1));
  EXPECT_TRUE(posted.empty());
}

// The real board without a script: 8 x 8 cells of 10 points, jewels placed by hand.
class TestBoard : public CJewelPanel {
 public:
  TestBoard() {
    m_nXCount = m_nYCount = 8;
    m_fCellSize = 10;
    // All 64 slots exist from the start, so Place can fill them in any order; those not filled
    // stay null.
    m_pJewels.resize(64);
  }
  void Place(CJewel* j, int x, int y) {
    // Cells are stored column by column: (3, 6) is slot 3 x 8 + 6 = 30. Attach takes over the
    // reference that the new jewel was created with, so the caller must not release it.
    m_pJewels[x * m_nYCount + y] = TRefCountPtr<CJewel>::Attach(j);
  }
};

TEST_F(Actions, DestroyJewelLeavesARecordAtTheJewelsCellAndPostsThePattern) {
  auto* board = new TestBoard();
  gJewelPanelForBullet = TRefCountPtr<CJewelPanel>::Attach(board);
  auto* jewel = new CJewel();
  // With cells of 10 points, (35, 62) lies in column 3 and row 6, so the position agrees with the
  // slot used below.
  jewel->setPosition(35, 62);
  board->Place(jewel, 3, 6);
  TRefCountPtr<CBufferAction> a = Make(4);
  Record();
  a->Exec(jewel->m_dwCRID, 1);
  ASSERT_EQ(1u, board->m_vecDestroyJewelData.size());
  CDestroyJewelData* d = board->m_vecDestroyJewelData[0];
  EXPECT_EQ(jewel->m_dwCRID, d->m_dwCRID);
  EXPECT_EQ(3, d->m_nX);
  EXPECT_EQ(6, d->m_nY);
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ("Notify_DestroyJewel", posted[0].name);
  // The value posted is the pattern number, which is the parameter of action 4.
  EXPECT_EQ(4, static_cast<int>(posted[0].value));
  RecordingTarget notOnBoard;
  a->Exec(notOnBoard.m_dwCRID, 1);
  // A CRID that belongs to no jewel on the board adds no record.
  EXPECT_EQ(1u, board->m_vecDestroyJewelData.size());
  // The global holds the board's reference, so this lets it go. Left set, it would also give later
  // tests a board they do not expect.
  gJewelPanelForBullet = nullptr;
}

TEST_F(Actions, AnActionsEffectIsShownAtTheTargetOnTheProjectileLayer) {
  CBulletManager* l = MakeLayer();
  RecordingTarget t;
  // The target has to offer a point, since the effect is placed where its target says it is.
  t.hasPoint = true;
  t.point = engine::Vec2(120, 240);
  TRefCountPtr<CBufferAction> a = Make(16);
  ASSERT_FALSE(a->m_pEffect.IsNull());
  EXPECT_TRUE(a->m_pEffect->IsStoped()) << "built without playing";
  a->Exec(t.m_dwCRID, 1);
  EXPECT_EQ(l, a->m_pEffect->getParent());
  EXPECT_EQ(engine::Vec2(120, 240), a->m_pEffect->getPosition());
  EXPECT_FALSE(a->m_pEffect->IsStoped());
  // The sequence lasts 0.2 s; a sweep after that takes the effect off the layer.
  for (int i = 0; i < 20; ++i) frame(0.05f);
  // Twenty frames of 0.05 s make 1 s, well past the end of the sequence. The action keeps its own
  // reference, so the effect outlives its removal from the layer and the same object can be shown
  // again.
  EXPECT_EQ(nullptr, a->m_pEffect->getParent());
  EXPECT_TRUE(l->m_lstEffect.empty());
  // Fired again, it comes back.
  a->Exec(t.m_dwCRID, 1);
  EXPECT_EQ(l, a->m_pEffect->getParent());
}

}  // namespace
