// The stored record: the first record, progress through a chapter, across a
// chapter boundary and at the story's end, difficulties opening, replays, the
// next-stage choice, and the lists read back after the store is reopened.
#include "engine_test_env.h"
#include "progress_fixture.h"

namespace progresstest {
namespace {

using Record = PlayerTest;

// The progress keys of the fixture story that a test looks at.
struct Progress {
  int chapters, chapterID, stageID;
  std::vector<int> stageCounts;  // chapters 1..3
};
Progress ReadProgress(CPlayerEntity& e) {
  return {e.getChapterCount(1),
          e.getCurChapterID(),
          e.getCurStageID(),
          {e.getStageCount(1, 1), e.getStageCount(2, 1), e.getStageCount(3, 1)}};
}
void ExpectProgress(const Progress& want, CPlayerEntity& e, const std::string& when) {
  Progress got = ReadProgress(e);
  EXPECT_EQ(want.chapters, got.chapters) << when << ": chapterCount";
  EXPECT_EQ(want.chapterID, got.chapterID) << when << ": chapterID";
  EXPECT_EQ(want.stageID, got.stageID) << when << ": stageID";
  EXPECT_EQ(want.stageCounts, got.stageCounts) << when << ": stage counts";
}

TEST_F(Record, FirstLaunchWritesTheStartingRecordOnce) {
  engine::SettingsStore& s = store();
  EXPECT_TRUE(s.getBool("initXml"));
  ExpectProgress({1, 1, 110, {1, 0, 0}}, *entity_, "first launch");
  EXPECT_EQ(1, entity_->getStageDifficuty(1, 110));
  EXPECT_EQ(0, entity_->getStageStarNum(1, 110));
  EXPECT_TRUE(s.hasKey(CPlayerEntity::StarKey(1, 110)));
  EXPECT_EQ(500, s.getInt("playerCoin"));
  EXPECT_EQ(7, s.getInt("playerDiamond"));
  for (const char* guide : {"rwsxGuide", "itemGuide", "fightGuide"}) {
    EXPECT_EQ(engine::SettingsStore::ValueType::Bool, s.typeOf(guide)) << guide;
    EXPECT_FALSE(s.getBool(guide, true)) << guide;
  }
  EXPECT_EQ(500, attrib_->m_nCoin);
  EXPECT_EQ(7, attrib_->m_nDiamond);
  EXPECT_EQ("MyTestName", attrib_->m_strName);

  // A later launch keeps what the player has.
  attrib_->MoneyCost(MONEY_COIN, 120);
  s.setBool("fightGuide", true);
  Relaunch();
  EXPECT_EQ(380, attrib_->m_nCoin);
  EXPECT_TRUE(s.getBool("fightGuide"));
  ExpectProgress({1, 1, 110, {1, 0, 0}}, *entity_, "second launch");
}

TEST_F(Record, ProgressThroughTheWholeStory) {
  // Each step wins the furthest open stage at difficulty 1, then checks the
  // counts, the new furthest stage and the difficulties opened.
  struct Step {
    int chapter, stage;
    Progress after;
    int nextChapter, nextStage;  // opened at difficulty 1
  } steps[] = {
      {1, 110, {1, 1, 120, {2, 0, 0}}, 1, 120}, {1, 120, {1, 1, 130, {3, 0, 0}}, 1, 130},
      {1, 130, {2, 2, 210, {3, 1, 0}}, 2, 210},  // chapter boundary
      {2, 210, {2, 2, 220, {3, 2, 0}}, 2, 220}, {2, 220, {3, 3, 310, {3, 2, 1}}, 3, 310},
      {3, 310, {3, 3, 310, {3, 2, 1}}, 0, 0},  // the story's end: no count moves
  };
  for (const Step& st : steps) {
    std::string when = "won " + std::to_string(st.stage);
    if (st.nextStage) {
      EXPECT_EQ(0, entity_->getStageDifficuty(st.nextChapter, st.nextStage)) << when;
    }
    Win(st.chapter, st.stage, 1);
    ExpectProgress(st.after, *entity_, when);
    EXPECT_EQ(1, entity_->getStageStarNum(st.chapter, st.stage)) << when;
    EXPECT_EQ(2, entity_->getStageDifficuty(st.chapter, st.stage)) << when;
    if (st.nextStage) {
      EXPECT_EQ(1, entity_->getStageDifficuty(st.nextChapter, st.nextStage)) << when;
    }
  }
  // The last stage again at its higher difficulties: stars follow, difficulty
  // opens up to 3, nothing else moves.
  Win(3, 310, 2);
  EXPECT_EQ(2, entity_->getStageStarNum(3, 310));
  EXPECT_EQ(3, entity_->getStageDifficuty(3, 310));
  Win(3, 310, 3);
  EXPECT_EQ(3, entity_->getStageStarNum(3, 310));
  EXPECT_EQ(3, entity_->getStageDifficuty(3, 310)) << "never above 3";
  ExpectProgress({3, 3, 310, {3, 2, 1}}, *entity_, "after the story");
  EXPECT_EQ(0, entity_->getStageDifficuty(4, 0)) << "no chapter 4 keys";
  EXPECT_FALSE(store().hasKey(CPlayerEntity::StageCountKey(4)));
}

TEST_F(Record, ReplaysOpenDifficultiesAndKeepCounts) {
  Win(1, 110, 1);
  Win(1, 120, 1);
  ASSERT_EQ(2, entity_->getStageDifficuty(1, 110));
  struct Case {
    int difficulty, stars, highest;
  } cases[] = {
      {2, 2, 3},  // a win at the highest open difficulty opens the next
      {1, 1, 3},  // below the highest: stars follow, difficulty stays
      {3, 3, 3},  // 3 stays 3
      {2, 2, 3},  // an earlier stage again at 2 with 3 open
  };
  for (const Case& c : cases) {
    Win(1, 110, c.difficulty);
    EXPECT_EQ(c.stars, entity_->getStageStarNum(1, 110)) << "difficulty " << c.difficulty;
    EXPECT_EQ(c.highest, entity_->getStageDifficuty(1, 110)) << "difficulty " << c.difficulty;
  }
  ExpectProgress({1, 1, 130, {3, 0, 0}}, *entity_, "replays open nothing");
  EXPECT_EQ(1, entity_->getStageDifficuty(1, 130));

  // stageCountAdd alone: only the furthest open stage at difficulty 1 opens more.
  Choose(1, 130, 2);
  entity_->stageCountAdd(1);
  ExpectProgress({1, 1, 130, {3, 0, 0}}, *entity_, "difficulty 2");
  Choose(1, 120, 1);
  entity_->stageCountAdd(1);
  ExpectProgress({1, 1, 130, {3, 0, 0}}, *entity_, "not the furthest");
}

TEST_F(Record, NextStageChoice) {
  Win(1, 110, 1);
  Win(1, 110, 2);  // 110 open to 3
  Win(1, 120, 1);
  Win(1, 130, 1);  // chapter 2 open, 210 at 1
  struct Case {
    const char* name;
    int chapter, stage, difficulty;
    int wantChapter, wantStage, wantDifficulty;
  } cases[] = {
      {"within a chapter, lower open difficulty", 1, 110, 3, 1, 120, 2},
      {"within a chapter, current is lower", 1, 110, 1, 1, 120, 1},
      {"across the chapter boundary", 1, 130, 2, 2, 210, 1},
  };
  for (const Case& c : cases) {
    Choose(c.chapter, c.stage, c.difficulty);
    entity_->setNextStageInfo();
    EXPECT_EQ(c.wantChapter, stage_->m_nChapterID) << c.name;
    EXPECT_EQ(c.wantStage, stage_->m_nStageID) << c.name;
    EXPECT_EQ(c.wantDifficulty, stage_->m_nDifficulty) << c.name;
    EXPECT_EQ(c.wantStage + c.wantDifficulty - 1, stage_->m_nStageInfoID) << c.name;
  }
  // After the story's last stage there is no next one: the choice stays.
  testsupport::LogCapture log;
  Choose(3, 310, 2);
  entity_->setNextStageInfo();
  EXPECT_EQ(3, stage_->m_nChapterID);
  EXPECT_EQ(310, stage_->m_nStageID);
  EXPECT_EQ(311, stage_->m_nStageInfoID);
  // A next stage not open yet plays at difficulty 1, never at a row before it.
  Choose(2, 210, 1);
  entity_->setNextStageInfo();
  EXPECT_EQ(220, stage_->m_nStageID);
  EXPECT_EQ(1, stage_->m_nDifficulty);
  EXPECT_EQ(220, stage_->m_nStageInfoID);
}

TEST_F(Record, ListsReadBackAfterTheStoreIsReopened) {
  attrib_->setItemMap(104, 2);
  attrib_->setItemMap(101, 5);
  attrib_->setItemMap(103, 1);
  attrib_->setEquipMap(3);
  attrib_->setEquipMap(1);
  attrib_->setEquipMap(5);
  attrib_->AddCanUsedSkill(8);
  attrib_->AddCanUsedSkill(5);
  entity_->setPlayerEquipedEquipInfo(1, 3);
  entity_->setPlayerEquipedEquipInfo(2, 5);
  EXPECT_EQ(3, store().getInt("itemTypeCount"));
  EXPECT_EQ(101, store().getInt("itemID0")) << "ascending ID order";
  EXPECT_EQ(5, store().getInt("itemCount0"));
  EXPECT_EQ(104, store().getInt("itemID2"));

  Relaunch();
  std::map<int, int> items;
  for (const auto& e : attrib_->m_mapItem) items[e.first] = e.second->m_nCount;
  EXPECT_EQ((std::map<int, int>{{101, 5}, {103, 1}, {104, 2}}), items);
  EXPECT_EQ("Hourglass", attrib_->m_mapItem[101]->m_strName) << "records made from the table";
  std::vector<int> equips;
  for (const auto& e : attrib_->m_mapEquip) equips.push_back(e.first);
  EXPECT_EQ((std::vector<int>{1, 3, 5}), equips);
  EXPECT_EQ(90, attrib_->m_mapEquip[3]->m_nHP);
  EXPECT_EQ((std::vector<int>{1, 5, 8}), attrib_->m_vecCanUseSkill);
  EXPECT_EQ((std::vector<int>{1, 5, 8}), attrib_->m_vecEquipedSkill);
  EXPECT_EQ(-1, attrib_->m_arrEquipedEquip[0]);
  EXPECT_EQ(3, attrib_->m_arrEquipedEquip[1]);
  EXPECT_EQ(5, attrib_->m_arrEquipedEquip[2]);
  // Worn bonuses: armour 3 (+90 HP), helmet 5 (+5 HP, +40 MP, +2 attack).
  EXPECT_EQ(300 + 95, config_->getPlayerHp());
  EXPECT_EQ(100 + 40, config_->getPlayerMaxMp());
  EXPECT_EQ(20 + 2, config_->getPlayerAttack());

  // A shorter list leaves its stale entries, which are not loaded.
  EXPECT_TRUE(attrib_->delItem(103));
  EXPECT_FALSE(attrib_->delItem(103));
  EXPECT_EQ(2, store().getInt("itemTypeCount"));
  EXPECT_EQ(104, store().getInt("itemID2")) << "stale entry stays";
  Relaunch();
  EXPECT_EQ(2u, attrib_->m_mapItem.size());
  EXPECT_EQ(0, attrib_->getItemCount(103));
  EXPECT_EQ(2, attrib_->getItemCount(104));
}

TEST_F(Record, DamagedCountsLoadOnlyTheEntriesPresent) {
  attrib_->setItemMap(101, 5);
  attrib_->setEquipMap(3);
  attrib_->AddCanUsedSkill(5);
  // Counts far beyond the entries written: loading must not read or hold
  // that many.
  for (const char* count : {"itemTypeCount", "equipCount", "canUseSkillCount", "equipedSkillCount"})
    store().setInt(count, 100000);
  testsupport::LogCapture log;
  Relaunch();
  EXPECT_EQ(1u, attrib_->m_mapItem.size());
  EXPECT_EQ(5, attrib_->getItemCount(101));
  EXPECT_EQ(1u, attrib_->m_mapEquip.size());
  EXPECT_EQ(1u, attrib_->m_mapEquip.count(3));
  EXPECT_EQ((std::vector<int>{1, 5}), attrib_->m_vecCanUseSkill);
  EXPECT_EQ((std::vector<int>{1, 5}), attrib_->m_vecEquipedSkill);
  EXPECT_TRUE(log.contains("\"canUseSkillCount\" is 100000 but \"canUseSkillID2\" is missing"));
  EXPECT_TRUE(log.contains("settings.sqlite")) << "the line names the store file";
}

TEST_F(Record, WornEquipment) {
  // Nothing stored: every slot empty, the configured values unchanged.
  EXPECT_EQ((std::vector<int>{-1, -1, -1}),
            std::vector<int>(attrib_->m_arrEquipedEquip, attrib_->m_arrEquipedEquip + 3));
  EXPECT_EQ(300, config_->getPlayerHp());
  EXPECT_EQ(100, config_->getPlayerMaxMp());
  EXPECT_EQ(20, config_->getPlayerAttack());

  entity_->updatePlayerEquipAttribute(0, -1);
  EXPECT_EQ(300, config_->getPlayerHp()) << "-1 adds nothing";
  entity_->updatePlayerEquipAttribute(7, 2);
  EXPECT_EQ(28, config_->getPlayerAttack()) << "the kind is not used";

  // A worn piece the table no longer has adds nothing (rather than -1 each).
  testsupport::LogCapture log;
  entity_->setPlayerEquipedEquipInfo(0, 77);
  entity_->setPlayerEquipedEquipInfo(1, -1);
  Relaunch();
  EXPECT_EQ(77, attrib_->m_arrEquipedEquip[0]);
  EXPECT_EQ(-1, attrib_->m_arrEquipedEquip[1]);
  EXPECT_EQ(300, config_->getPlayerHp());
  EXPECT_EQ(20, config_->getPlayerAttack());
}

}  // namespace
}  // namespace progresstest
