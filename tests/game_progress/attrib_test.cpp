// The player attributes: money, items and the used-item list, equipment
// records, and skills: learning with group and level replacement, the pending
// replacement, equipping and unequipping, and the stable group sort. Every
// change must reach the store at once.
#include "engine_test_env.h"
#include "progress_fixture.h"

namespace progresstest {
namespace {

using Attrib = PlayerTest;

std::vector<int> StoredList(engine::SettingsStore& s, const char* count, const char* entry) {
  std::vector<int> ids;
  for (int i = 0; i < s.getInt(count); ++i) ids.push_back(s.getInt(entry + std::to_string(i)));
  return ids;
}

TEST_F(Attrib, MoneyIsStoredAtOnce) {
  attrib_->MoneyIncome(MONEY_COIN, 100);
  attrib_->MoneyIncome(MONEY_DIAMOND, 3);
  attrib_->MoneyCost(MONEY_DIAMOND, 1);
  EXPECT_EQ(600, attrib_->m_nCoin);
  EXPECT_EQ(9, attrib_->m_nDiamond);
  EXPECT_EQ(600, store().getInt("playerCoin"));
  EXPECT_EQ(9, store().getInt("playerDiamond"));
  attrib_->MoneyIncome(3, 100);
  attrib_->MoneyCost(0, 100);
  EXPECT_EQ(600, attrib_->m_nCoin) << "other types select nothing";
  EXPECT_EQ(9, attrib_->m_nDiamond);
  attrib_->MoneyCost(MONEY_COIN, 700);
  EXPECT_EQ(-100, store().getInt("playerCoin")) << "no floor: callers check";
}

TEST_F(Attrib, ItemsAndTheUsedItemList) {
  attrib_->setItemMap(101, 2);
  attrib_->setItemMap(105, 1);
  attrib_->setItemMap(101, 3);
  EXPECT_EQ(3, attrib_->getItemCount(101));
  EXPECT_EQ(0, attrib_->getItemCount(106));
  EXPECT_EQ(2, store().getInt("itemTypeCount"));
  EXPECT_EQ(101, store().getInt("itemID0"));
  EXPECT_EQ(3, store().getInt("itemCount0")) << "a held item's new count is stored";
  EXPECT_EQ(150, attrib_->m_mapItem[101]->m_nCost);

  attrib_->initItemMap(106, 4);
  EXPECT_EQ(4, attrib_->getItemCount(106));
  EXPECT_EQ(2, store().getInt("itemTypeCount")) << "loading writes nothing";

  attrib_->m_vecUsedItem = {101, 105, 101};
  EXPECT_TRUE(attrib_->delUsedItemID(101));
  EXPECT_EQ((std::vector<int>{105, 101}), attrib_->m_vecUsedItem) << "first occurrence only";
  EXPECT_FALSE(attrib_->delUsedItemID(106));
}

TEST_F(Attrib, EquipmentRecordsReplaceTheirEarlierSelf) {
  attrib_->setEquipMap(4);
  attrib_->setEquipMap(2);
  attrib_->setEquipMap(4);
  EXPECT_EQ(2u, attrib_->m_mapEquip.size());
  EXPECT_EQ(20, attrib_->m_mapEquip[4]->m_nMP);
  EXPECT_EQ(250, attrib_->m_mapEquip[4]->m_nCost);
  EXPECT_EQ((std::vector<int>{2, 4}), StoredList(store(), "equipCount", "equipID"));
}

TEST_F(Attrib, FirstLaunchLearnsAndEquipsTheDefaultSkill) {
  EXPECT_EQ(std::vector<int>{1}, attrib_->m_vecCanUseSkill);
  EXPECT_EQ(std::vector<int>{1}, attrib_->m_vecEquipedSkill);
  EXPECT_EQ(std::vector<int>{1}, StoredList(store(), "canUseSkillCount", "canUseSkillID"));
  EXPECT_EQ(std::vector<int>{1}, StoredList(store(), "equipedSkillCount", "equipedSkillID"));
  Relaunch();
  EXPECT_EQ(std::vector<int>{1}, attrib_->m_vecCanUseSkill) << "later launches change nothing";
  EXPECT_EQ(std::vector<int>{1}, attrib_->m_vecEquipedSkill);
}

TEST_F(Attrib, LearningReplacesLowerLevelsOfTheGroup) {
  // Skills (group, level): 1 (1,1), 5 (2,1), 6 (2,1), 7 (2,2), 8 (3,1), 9 (4,1),
  // 10 (2,3), 11 (5,1), 12 (3,2).
  EXPECT_TRUE(attrib_->AddCanUsedSkill(5));
  EXPECT_EQ((std::vector<int>{1, 5}), attrib_->m_vecEquipedSkill);
  EXPECT_FALSE(attrib_->AddCanUsedSkill(5)) << "already learned";

  // 7 replaces 5 in place, in both lists (two learned: equipping runs at once).
  EXPECT_TRUE(attrib_->AddCanUsedSkill(7));
  EXPECT_EQ((std::vector<int>{1, 7}), attrib_->m_vecCanUseSkill);
  EXPECT_EQ((std::vector<int>{1, 7}), attrib_->m_vecEquipedSkill);
  EXPECT_FALSE(attrib_->m_bReplaceSkill);
  EXPECT_EQ(-1, attrib_->m_nReplacedSkillID);

  // 6 is below 7 in the same group: true, nothing added, the list written again.
  testsupport::LogCapture log;
  store().setInt("canUseSkillCount", 0);
  EXPECT_TRUE(attrib_->AddCanUsedSkill(6));
  EXPECT_EQ((std::vector<int>{1, 7}), attrib_->m_vecCanUseSkill);
  EXPECT_EQ((std::vector<int>{1, 7}), StoredList(store(), "canUseSkillCount", "canUseSkillID"));

  // A new group is inserted by group order; the third learned is equipped,
  // the fourth is not.
  EXPECT_TRUE(attrib_->AddCanUsedSkill(9));
  EXPECT_TRUE(attrib_->AddCanUsedSkill(8));
  EXPECT_EQ((std::vector<int>{1, 7, 8, 9}), attrib_->m_vecCanUseSkill);
  EXPECT_EQ((std::vector<int>{1, 7, 9}), attrib_->m_vecEquipedSkill);

  // With four learned, a replacement of an unequipped skill stays pending...
  EXPECT_TRUE(attrib_->AddCanUsedSkill(12));
  EXPECT_EQ((std::vector<int>{1, 7, 12, 9}), attrib_->m_vecCanUseSkill);
  EXPECT_TRUE(attrib_->m_bReplaceSkill);
  EXPECT_EQ(8, attrib_->m_nReplacedSkillID);
  EXPECT_EQ(12, attrib_->m_nReplacingSkillID);
  attrib_->addEquipedSkill(ITEM_MODE_STORY, 12);
  EXPECT_EQ((std::vector<int>{1, 7, 9}), attrib_->m_vecEquipedSkill) << "8 is not equipped";
  EXPECT_TRUE(attrib_->m_bReplaceSkill) << "still pending";

  // ...and a replacement of an equipped one is done by the next equip call,
  // instead of adding that call's own skill.
  attrib_->m_bReplaceSkill = false;
  EXPECT_TRUE(attrib_->AddCanUsedSkill(10));
  EXPECT_EQ((std::vector<int>{1, 10, 12, 9}), attrib_->m_vecCanUseSkill);
  EXPECT_EQ((std::vector<int>{1, 7, 9}), attrib_->m_vecEquipedSkill) << "pending";
  attrib_->addEquipedSkill(ITEM_MODE_STORY, 12);
  EXPECT_EQ((std::vector<int>{1, 10, 9}), attrib_->m_vecEquipedSkill);
  EXPECT_FALSE(attrib_->m_bReplaceSkill);
  EXPECT_EQ((std::vector<int>{1, 10, 9}),
            StoredList(store(), "equipedSkillCount", "equipedSkillID"));
}

TEST_F(Attrib, EquippingAndUnequipping) {
  testsupport::expectAsserts(
      2, "equipping an invalid skill and unequipping one not equipped each assert");
  attrib_->AddCanUsedSkill(5);
  attrib_->AddCanUsedSkill(8);
  attrib_->AddCanUsedSkill(11);  // fourth: learned, not equipped
  ASSERT_EQ((std::vector<int>{1, 5, 8}), attrib_->m_vecEquipedSkill);
  attrib_->delEquipedSkill(ITEM_MODE_STORY, 5);
  attrib_->addEquipedSkill(ITEM_MODE_STORY, 11);
  EXPECT_EQ((std::vector<int>{1, 8, 11}), attrib_->m_vecEquipedSkill);
  attrib_->addEquipedSkill(ITEM_MODE_STORY, 5);
  EXPECT_EQ((std::vector<int>{1, 5, 8, 11}), attrib_->m_vecEquipedSkill)
      << "sorted by group; no limit here";

  testsupport::LogCapture log;
  attrib_->addEquipedSkill(ITEM_MODE_STORY, 9);
  EXPECT_TRUE(log.contains("Shit!, the skill's id(9) is invalid!"));
  attrib_->addEquipedSkill(ITEM_MODE_STORY, 8);
  EXPECT_TRUE(log.contains("Player function:addEquipedSkill line:223"));
  EXPECT_TRUE(log.contains("the skill's id(8) is repeat!"));
  store().setInt("equipedSkillCount", 0);
  attrib_->delEquipedSkill(ITEM_MODE_STORY, -1);
  EXPECT_TRUE(log.contains("Player function:delEquipedSkill line:266"));
  EXPECT_EQ((std::vector<int>{1, 5, 8, 11}),
            StoredList(store(), "equipedSkillCount", "equipedSkillID"))
      << "written in both cases";
  attrib_->delEquipedSkill(ITEM_MODE_STORY, 9);
  EXPECT_EQ(4u, attrib_->m_vecEquipedSkill.size()) << "absent: nothing removed";
}

TEST_F(Attrib, GroupSortIsStable) {
  struct Case {
    std::vector<int> in, out;
  } cases[] = {
      {{}, {}},
      {{8}, {8}},
      {{8, 1, 5, 1}, {1, 1, 5, 8}},          // groups 3, 1, 2, 1
      {{12, 6, 8, 1, 5}, {1, 6, 5, 12, 8}},  // equal groups keep their order
      {{11, 9, 8, 5, 1}, {1, 5, 8, 9, 11}},  // reversed
      {{77, 1}, {77, 1}},                    // a missing skill's group is -1
  };
  for (const Case& c : cases) {
    std::vector<int> v = c.in;
    CPlayerAttrib::SortSkillListByGroupID(v);
    EXPECT_EQ(c.out, v);
  }
}

}  // namespace
}  // namespace progresstest
