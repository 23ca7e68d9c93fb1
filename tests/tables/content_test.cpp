// The shipped content holds together as a game: each chapter has its own
// picture and battle backdrop, each story monster its own graph; the story's
// stages exist at three difficulties with their monsters, texts and dialogs
// and can be walked from the first stage to the last through the stage
// service and the stored record; the endless levels are complete up to the
// generated maximum; items, equipment and drop boxes resolve; and the
// committed content generator still makes exactly the exported rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GameScene.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "PlayerEntity.h"
#include "StageService.h"
#include "engine/file_utils.h"
#include "engine/settings_store.h"
#include "shipped_tables.h"
#include "temp_dir.h"

namespace {

class Content : public testsupport::ShippedTablesTest {
 protected:
  // Every row's ID in table order.
  static std::vector<int> Ids(CFSDExcelTable* t) {
    std::vector<int> ids;
    for (uint32_t r = 0; r < t->GetItemCount(); ++r) {
      int id = 0;
      t->Get(static_cast<int>(r), 0, id, 0);
      ids.push_back(id);
    }
    return ids;
  }
  static bool Has(CFSDExcelTable* t, int id) { return id >= 0 && t->FindLn(0, id) >= 0; }
  static int Cell(CFSDExcelTable* t, int id, int col) {
    int v = -12345;
    t->Get(t->FindLn(0, id), col, v, -12345);
    return v;
  }
  static bool HasText(int id) {
    CFSDExcelTable* t = GetTxtInfoTable();
    if (!Has(t, id)) return false;
    const std::string* s =
        static_cast<CFlexiExcelTable*>(t)->GetStringFieldValue(t->FindLn(0, id), CTxtInfo::Text);
    return s && !s->empty();
  }

  // Every story stage in play order, with its chapter.
  static std::vector<std::pair<int, int>> StoryStages() {
    std::vector<std::pair<int, int>> out;
    CStageService stage;
    for (int c = 1; c <= stage.getChapterCountByMode(0); ++c)
      for (int k = 0; k < stage.getStageCount(c); ++k) out.push_back({c, stage.getStageID(c, k)});
    return out;
  }
};

TEST_F(Content, StoryChaptersStagesAndDialogs) {
  CFSDExcelTable* chapters = GetChapterTable();
  CFSDExcelTable* lists = GetChapterListTable();
  CFSDExcelTable* stages = GetStageInfoTable();
  CFSDExcelTable* dialogs = GetDialogInfoTable();
  ASSERT_GE(chapters->GetItemCount(), 5u) << "at least five chapters";
  ASSERT_EQ(chapters->GetItemCount(), lists->GetItemCount());
  std::vector<int> chapterIds = Ids(chapters), listIds = Ids(lists);
  std::set<std::string> pictures, backdrops;
  for (size_t i = 0; i < chapterIds.size(); ++i) {
    EXPECT_EQ(static_cast<int>(i) + 1, chapterIds[i]) << "chapter row " << i;
    EXPECT_EQ(chapterIds[i], listIds[i]) << "the chapter list keeps the chapter order";
    EXPECT_TRUE(HasText(Cell(chapters, chapterIds[i], CChapterTable::NameTextID)));
    // Each chapter has its own picture, and it ships.
    const std::string* picture = static_cast<CFlexiExcelTable*>(chapters)->GetStringFieldValue(
        chapters->FindLn(0, chapterIds[i]), CChapterTable::PictureRes);
    ASSERT_TRUE(picture && !picture->empty()) << "chapter " << chapterIds[i];
    EXPECT_TRUE(pictures.insert(*picture).second) << *picture << " is shared";
    EXPECT_TRUE(engine::FileUtils::instance().isFileExist("scene/" + *picture)) << *picture;
    // And its own battle backdrop: shipped, and not a copy of another chapter's.
    const std::string backdrop = CGameScene::ChapterBackdropFile(chapterIds[i]);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(engine::FileUtils::instance().getFileData(backdrop, bytes)) << backdrop;
    EXPECT_GT(bytes.size(), 1000u) << backdrop;
    EXPECT_TRUE(backdrops.insert(std::string(bytes.begin(), bytes.end())).second)
        << backdrop << " is the same picture as another chapter's";
    int count = Cell(lists, listIds[i], CChapterListTable::StageCount);
    EXPECT_GE(count, 4) << "chapter " << chapterIds[i];
    EXPECT_LE(count, 6) << "chapter " << chapterIds[i];
    // Cells after the last stage stay empty, so no stage hides behind the count.
    for (int k = count; k < 30; ++k)
      EXPECT_EQ(0, Cell(lists, listIds[i], CChapterListTable::StageColumn(k)))
          << "chapter " << chapterIds[i] << " column " << k;
  }

  std::set<int> dialogsUsed, monsterNames;
  std::map<std::string, std::string> graphOwner;  // graph file -> the monster's name
  for (auto [chapter, s] : StoryStages()) {
    SCOPED_TRACE("stage " + std::to_string(s));
    EXPECT_EQ(chapter * 100, s / 100 * 100) << "stage IDs c*100 + k*10";
    EXPECT_EQ(0, s % 10);
    int coins = 0, hp = 0, attack = -1;
    for (int d = 0; d < 3; ++d) {
      int row = s + d;
      ASSERT_TRUE(Has(stages, row)) << "difficulty " << d + 1;
      EXPECT_EQ(chapter, Cell(stages, row, CStageInfoTable::ChapterID));
      EXPECT_TRUE(HasText(Cell(stages, row, CStageInfoTable::StageName)));
      int npc = Cell(stages, row, CStageInfoTable::NpcID);
      ASSERT_TRUE(Has(GetNPCTable(), npc)) << "monster of row " << row;
      EXPECT_TRUE(HasText(Cell(GetNPCTable(), npc, CNPCTable::NameTextID)));
      const std::string* graph =
          static_cast<CFlexiExcelTable*>(GetNPCTable())
              ->GetStringFieldValue(GetNPCTable()->FindLn(0, npc), CNPCTable::NpcImage);
      ASSERT_TRUE(graph && !graph->empty()) << row;
      EXPECT_TRUE(engine::FileUtils::instance().isFileExist(*graph)) << *graph;
      if (d == 0) {
        int name = Cell(GetNPCTable(), npc, CNPCTable::NameTextID);
        EXPECT_TRUE(monsterNames.insert(name).second) << "a monster met twice: text " << name;
      }
      // Each monster has a look of its own: two names never share a graph.
      const char* text = GetString(Cell(GetNPCTable(), npc, CNPCTable::NameTextID));
      const std::string name = text ? text : "";
      auto [owner, fresh] = graphOwner.emplace(*graph, name);
      EXPECT_TRUE(fresh || owner->second == name)
          << name << " and " << owner->second << " share " << *graph;
      // Each difficulty pays more and fights harder than the one below.
      EXPECT_GT(Cell(stages, row, CStageInfoTable::StageCoin), coins) << row;
      EXPECT_GT(Cell(GetNPCTable(), npc, CNPCTable::HP), hp) << row;
      EXPECT_GT(Cell(GetNPCTable(), npc, CNPCTable::Attack), attack) << row;
      coins = Cell(stages, row, CStageInfoTable::StageCoin);
      hp = Cell(GetNPCTable(), npc, CNPCTable::HP);
      attack = Cell(GetNPCTable(), npc, CNPCTable::Attack);
      // A skill reward hides an equipment reward, so a stage gives one of them.
      int skill = Cell(stages, row, CStageInfoTable::StageSkillID);
      int equip = Cell(stages, row, CStageInfoTable::RewardEquipID);
      if (skill != -1) {
        EXPECT_GT(GetSkillTable()->FindLn(0, skill), 0) << "reward skill " << skill;
        EXPECT_EQ(-1, equip) << "row " << row << " would never give its equipment";
      } else {
        EXPECT_TRUE(equip == -1 || Has(GetEquipInfoTable(), equip)) << "reward equipment";
      }
      CStageService service;
      for (bool opening : {true, false}) {
        std::vector<int> ids = service.getDialogIDList(row, opening);
        EXPECT_GE(ids.size(), 2u) << (opening ? "opening" : "closing") << " of " << row;
        bool npcSpeaks = false, playerSpeaks = false;
        for (int id : ids) {
          ASSERT_TRUE(Has(dialogs, id)) << "dialog " << id;
          EXPECT_TRUE(HasText(service.getDialogTxtID(id))) << "dialog " << id;
          int who = service.getDialogRoleID(id);
          EXPECT_TRUE(who == 1 || Has(GetNPCTable(), who)) << "dialog " << id;
          playerSpeaks |= who == 1;
          npcSpeaks |= who == npc || who == s;
          dialogsUsed.insert(id);
        }
        EXPECT_TRUE(playerSpeaks && npcSpeaks) << "a talk between the hero and the monster";
      }
    }
  }
  // Every dialog line belongs to some stage (a line on no stage is a lost line).
  CStageService service;
  for (int id : Ids(dialogs)) {
    bool challenge = false;
    for (int c : service.getDialogIDList(900, true)) challenge |= c == id;
    EXPECT_TRUE(dialogsUsed.count(id) || challenge) << "dialog " << id << " is on no stage";
  }
  EXPECT_TRUE(HasText(20)) << "the player's name";
}

// Difficulty grows along the story: each stage's monster at difficulty 1 is
// at least as strong as the one before, and each chapter's first stage is
// clearly harder than the previous chapter's first stage.
TEST_F(Content, LaterStagesAndChaptersAreHarder) {
  CFSDExcelTable* npcs = GetNPCTable();
  CFSDExcelTable* stages = GetStageInfoTable();
  int lastHp = 0, lastAttack = 0, lastChapter = 0, chapterHp = 0;
  for (auto [chapter, s] : StoryStages()) {
    int npc = Cell(stages, s, CStageInfoTable::NpcID);
    int hp = Cell(npcs, npc, CNPCTable::HP), attack = Cell(npcs, npc, CNPCTable::Attack);
    EXPECT_GE(hp, lastHp) << "stage " << s;
    EXPECT_GE(attack, lastAttack) << "stage " << s;
    if (chapter != lastChapter) {
      EXPECT_GE(hp, chapterHp * 13 / 10) << "chapter " << chapter << " starts harder";
      chapterHp = hp;
      lastChapter = chapter;
    }
    lastHp = hp;
    lastAttack = attack;
  }
}

// The next-stage choice walks the whole story without a gap, and the stored
// record opens each stage in turn when the one before is won at difficulty 1.
TEST_F(Content, TheStoryWalksFromTheFirstStageToTheLast) {
  testsupport::TempDir dir("borrels_content");
  engine::SettingsStore::resetForTesting(dir.file("settings.sqlite"));
  std::vector<std::pair<int, int>> story = StoryStages();
  ASSERT_FALSE(story.empty());
  {
    CGlobalConfig config;
    CStageService stage;
    CPlayerEntity record;
    ASSERT_TRUE(record.init());
    EXPECT_EQ(story.front().second, stage.getFirstStageID(stage.getFirstChapterID()));
    EXPECT_EQ(story.front().second, record.getCurStageID());
    stage.m_eMode = ITEM_MODE_STORY;
    for (size_t i = 0; i < story.size(); ++i) {
      auto [chapter, s] = story[i];
      SCOPED_TRACE("stage " + std::to_string(s));
      ASSERT_EQ(s, record.getCurStageID()) << "the furthest open stage";
      ASSERT_EQ(1, record.getStageDifficuty(chapter, s));
      stage.m_nChapterID = chapter;
      stage.m_nStageID = s;
      stage.m_nDifficulty = 1;
      stage.m_nStageInfoID = s;
      bool last = i + 1 == story.size();
      EXPECT_EQ(last, stage.isLastStageID());
      int next = stage.getNextStageId();
      if (!last && story[i + 1].first == chapter) {
        EXPECT_EQ(story[i + 1].second, next);
      } else {
        EXPECT_EQ(-1, next) << "end of a chapter";
      }
      record.gameSuccessUpdatePlayerInfo();
      EXPECT_EQ(1, record.getStageStarNum(chapter, s));
      EXPECT_EQ(2, record.getStageDifficuty(chapter, s));
      if (!last) {
        EXPECT_EQ(story[i + 1].first, record.getCurChapterID());
        EXPECT_EQ(story[i + 1].first, record.getChapterCount(1));
      }
    }
    // The story is finished: nothing further opens.
    EXPECT_EQ(story.back().second, record.getCurStageID());
    EXPECT_EQ(story.back().first, record.getChapterCount(1));
  }
  engine::SettingsStore::resetForTesting();
}

TEST_F(Content, EndlessLevelsChallengeAndDrops) {
  CFSDExcelTable* stages = GetStageInfoTable();
  CFSDExcelTable* npcs = GetNPCTable();
  CFSDExcelTable* drops = GetDropBoxEndlessModeTable();
  int levels = 0, lastHp = 0;
  for (int base = CStageService::kFirstEndlessBaseID; Has(stages, base); base += 100) {
    ++levels;
    int levelHp = 0;
    for (int j = 0; j < 10; ++j) {
      int row = base + j;
      ASSERT_TRUE(Has(stages, row)) << "endless row " << row;
      EXPECT_EQ(0, Cell(stages, row, CStageInfoTable::ChapterID)) << row;
      EXPECT_TRUE(HasText(Cell(stages, row, CStageInfoTable::StageName))) << row;
      EXPECT_GT(Cell(stages, row, CStageInfoTable::StageCoin), 0) << row;
      EXPECT_TRUE(Has(drops, Cell(stages, row, CStageInfoTable::DropBoxID))) << row;
      int npc = Cell(stages, row, CStageInfoTable::NpcID);
      ASSERT_TRUE(Has(npcs, npc)) << row;
      EXPECT_TRUE(HasText(Cell(npcs, npc, CNPCTable::NameTextID))) << row;
      levelHp = std::max(levelHp, Cell(npcs, npc, CNPCTable::HP));
    }
    EXPECT_GT(levelHp, lastHp) << "endless level at " << base << " is harder";
    lastHp = levelHp;
    // No stray row past the tenth of a level.
    for (int j = 10; j < 100; ++j) EXPECT_FALSE(Has(stages, base + j)) << base + j;
  }
  EXPECT_GE(levels, 50) << "a long run never reaches a missing level";

  // Exactly one challenge row, with a monster that has no attack skill.
  int challenge = -1;
  for (int id : Ids(stages)) {
    int chapter = Cell(stages, id, CStageInfoTable::ChapterID);
    if (chapter == -1) {
      EXPECT_EQ(-1, challenge) << "a second challenge row " << id;
      challenge = id;
    }
  }
  ASSERT_NE(-1, challenge);
  int dummy = Cell(stages, challenge, CStageInfoTable::NpcID);
  ASSERT_TRUE(Has(npcs, dummy));
  EXPECT_GT(Cell(npcs, dummy, CNPCTable::HP), 0);

  // Every drop-box reference resolves; every group of a box is a real prize.
  for (int id : Ids(stages)) {
    int box = Cell(stages, id, CStageInfoTable::DropBoxID);
    EXPECT_TRUE(box == 0 || Has(drops, box)) << "stage row " << id;
  }
  for (int box : Ids(drops)) {
    for (int k = 0; k < CDropBoxEndlessMode::Groups; ++k) {
      int item = Cell(drops, box, CDropBoxEndlessMode::ItemIDColumn(k));
      EXPECT_TRUE(item <= 100 ? Has(GetEquipInfoTable(), item) : Has(GetItemInfoTable(), item))
          << "box " << box << " group " << k + 1;
    }
  }
}

TEST_F(Content, ItemsForEachModeAndEquipmentOfEachKind) {
  CFSDExcelTable* items = GetItemInfoTable();
  CStageService stage;
  for (int id : Ids(items)) {
    int mode = Cell(items, id, CItemInfo::Mode);
    EXPECT_TRUE(mode >= 1 && mode <= 4) << "item " << id;
    EXPECT_TRUE(HasText(Cell(items, id, CItemInfo::NameTextID))) << id;
    EXPECT_TRUE(HasText(Cell(items, id, CItemInfo::DescTextID))) << id;
  }
  // The screens show the first three of a mode; the mode effects go by slot.
  auto effects = [&](ENUM_ITEM_MODE_TYPE mode) {
    std::vector<int> list = stage.getItemListByMode(mode);
    EXPECT_GE(list.size(), 3u) << "mode " << mode;
    EXPECT_LE(list.size(), 3u) << "mode " << mode << ": a fourth item is never offered";
    return list;
  };
  std::vector<int> story = effects(ITEM_MODE_STORY);
  std::set<int> e5, e6;
  for (int id : story) {
    e5.insert(stage.getItemEffectID(id));
    e6.insert(stage.getBuffEffectID(id));
  }
  EXPECT_TRUE(e5.count(1) && e5.count(2)) << "story items: monster waits, magic box";
  EXPECT_TRUE(e6.count(15)) << "story item: revive";
  std::vector<int> endless = effects(ITEM_MODE_ENDLESS);
  ASSERT_EQ(3u, endless.size());
  // Slot 1 has no screen effect of its own, so it carries the fallen-monster bonus.
  EXPECT_EQ(16, stage.getBuffEffectID(endless[1]));
  effects(ITEM_MODE_CHALLENGE);

  std::vector<int> kinds[3];
  for (int k = 0; k < 3; ++k) {
    kinds[k] = stage.getAllEquipID(k);
    EXPECT_GE(kinds[k].size(), 3u) << "equipment kind " << k + 1;
    int price = 0;
    for (int id : kinds[k]) {
      EXPECT_TRUE(id >= 1 && id <= 100) << id;
      EXPECT_GT(GetEquipCost(static_cast<uint32_t>(id)), static_cast<uint32_t>(price))
          << "within a kind, a better piece costs more: " << id;
      price = static_cast<int>(GetEquipCost(static_cast<uint32_t>(id)));
      int bonus = stage.getEquipHP(id) + stage.getEquipMP(id) + stage.getEquipAttack(id);
      EXPECT_GT(bonus, 0) << "equipment " << id;
    }
  }
}

// The committed generator still makes exactly the committed endless rows.
TEST_F(Content, GeneratorOutputIsCommitted) {
  std::string cmd = std::string("python3 \"") + CONTENTGEN_SCRIPT + "\" --check --data \"" +
                    BORRELS_TABLE_TEXT_DIR + "\"";
  EXPECT_EQ(0, std::system(cmd.c_str())) << cmd;
}

}  // namespace
