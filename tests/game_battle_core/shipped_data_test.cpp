// The shipped tables hold every buffer, action, skill and bullet the battle
// code names, and each builds through the battle classes.
#include <gtest/gtest.h>

#include "BufferAction.h"
#include "GameTables.h"
#include "Skill.h"
#include "SkillTarget.h"
#include "battle_globals.h"
#include "engine/file_utils.h"
#include "engine_test_env.h"
#include "shipped_tables.h"

namespace {

// Looks up fixed ids in the shipped tables and builds buffers and skills from them, so a missing
// or changed row fails here. Buffers and skills go through their CreateInstance factories, while
// bullets and the graphic effect are read straight from their tables.
class ShippedData : public testsupport::ShippedTablesTest {
 protected:
  testsupport::BattleGlobals globals;
};

TEST_F(ShippedData, NamedBuffersBuildWithTheirActions) {
  std::vector<int> ids = {4, 5, 15, 16, 33, 34, 35, 53, 54, 55, 56, 65, 66, 67, 68};
  for (int id = 126; id <= 130; ++id) ids.push_back(id);
  for (int id : ids) {
    TRefCountPtr<CSkillBuffer> b = CSkillBuffer::CreateInstance(1, id);
    ASSERT_FALSE(b.IsNull()) << "buffer " << id;
    EXPECT_FALSE(b->m_pAction[0].IsNull()) << "buffer " << id;
  }
  struct Role {
    int buffer;
    ENUM_ActionCondition condition;
    // An operation of -1 skips the operation check, so buffers 15 and 16 are tested for their
    // condition alone.
    int operation;
  } roles[] = {{33, eAC_AttackJewels, 13}, {34, eAC_MagicJewels, 15}, {35, eAC_CoinJewels, 14},
               {15, eAC_PlayerRevive, -1}, {16, eAC_NpcDied, -1},     {126, eAC_Activate, 17}};
  for (const Role& r : roles) {
    TRefCountPtr<CSkillBuffer> b = CSkillBuffer::CreateInstance(1, r.buffer);
    ASSERT_FALSE(b.IsNull());
    EXPECT_EQ(r.condition, b->m_pAction[0]->m_eCondition) << "buffer " << r.buffer;
    if (r.operation >= 0) {
      EXPECT_EQ(r.operation, b->m_pAction[0]->m_nOperationType) << r.buffer;
    }
  }
  // Attack and mana gains count uses.
  for (int id : {4, 53, 54, 55, 56, 5, 65, 66, 67, 68})
    EXPECT_EQ(2, CSkillBuffer::CreateInstance(1, id)->m_nDurationType) << "buffer " << id;
  // The rebound buffers answer a rebound hit by sending the attack back.
  TRefCountPtr<CSkillBuffer> rebound = CSkillBuffer::CreateInstance(1, 126);
  // Only buffer 126 has its second action checked; for 127 to 130 the first loop looks at slot 0
  // alone.
  ASSERT_FALSE(rebound->m_pAction[1].IsNull());
  EXPECT_EQ(eAC_ReboundHit, rebound->m_pAction[1]->m_eCondition);
  EXPECT_EQ(6, rebound->m_pAction[1]->m_nOperationType);
}

TEST_F(ShippedData, NamedSkillsAndBullets) {
  TRefCountPtr<CSkill> normal = CSkill::CreateInstance(1);
  ASSERT_FALSE(normal.IsNull());
  EXPECT_EQ(0, normal->m_fCostMP);
  EXPECT_EQ(0, normal->m_fCoolDownTime);
  for (int id : {31, 32}) {
    TRefCountPtr<CSkill> s = CSkill::CreateInstance(id);
    ASSERT_FALSE(s.IsNull()) << id;
    EXPECT_NE(-1, s->m_arrBulletID[0]) << id;
  }
  CFSDExcelTable* bullets = GetBulletTable();
  for (int id : {3, 45, 46, 47, 48, 116}) {
    int row = bullets->FindLn(0, id);
    // FindLn searches column 0 for the id and gives a negative row when it is absent, so the test
    // stops before reading from such a row.
    ASSERT_GE(row, 0) << "bullet " << id;
    int kind = 0;
    // Both the variable and the fallback are 0, so a cell that yields no value cannot pass as 3.
    bullets->Get(row, CBulletTable::TargetType, kind, 0);
    EXPECT_EQ(3, kind) << "bullet " << id << " aims at the board";
  }
  EXPECT_GE(GetGraphicEffectTable()->FindLn(0, 7), 0);
}

}  // namespace
