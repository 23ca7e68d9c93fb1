// The shipped tables: the compiled files load the way start-up loads them,
// hold exactly what their spreadsheet exports say, and keep the IDs and roles
// that the game's code names.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "GameTables.h"
#include "engine/file_utils.h"
#include "shipped_tables.h"
#include "table_test_util.h"

namespace {

using GameData = testsupport::ShippedTablesTest;

// The cast is unchecked, so the caller must know that the table is a CFlexiExcelTable. A column of
// type 0 is enough: tables without string columns are the ones that may be plain.
CFlexiExcelTable* Flexi(CFSDExcelTable* t) { return static_cast<CFlexiExcelTable*>(t); }

// Finds the row through the ID in column 0, then reads one cell. EXPECT_GE records a failure but
// does not return, so an absent ID still reaches Get with a negative row; the stage and dialog
// loops therefore assert Has first. The odd start value keeps an unread cell from passing for 0 or
// -1, which have meanings in these tables.
int I(CFSDExcelTable* t, int id, int col) {
  int row = t->FindLn(0, id);
  EXPECT_GE(row, 0) << "ID " << id;
  int v = -12345;
  t->Get(row, col, v, -12345);
  return v;
}
float F(CFSDExcelTable* t, int id, int col) {
  int row = t->FindLn(0, id);
  EXPECT_GE(row, 0) << "ID " << id;
  float v = -12345;
  t->Get(row, col, v, -12345.f);
  return v;
}
// Row 0 is a valid hit, so the test is for a non-negative row and not for a non-zero one.
bool Has(CFSDExcelTable* t, int id) { return t->FindLn(0, id) >= 0; }

// Reads each text export again and compares it cell by cell with the table that the fixture has
// already loaded, so changing an export without recompiling its table fails here.
TEST_F(GameData, EveryBinaryFileIsTheLibrarysConversionOfItsExport) {
  ASSERT_EQ(15, loaded);
  for (const SGameTableInfo& info : GetGameTableList()) {
    CFSDExcelTable* bin = info.accessor();
    ASSERT_TRUE(bin->IsLoaded()) << info.file;
    // A second instance, owned here, takes the text. Reading into accessor()'s shared table would
    // overwrite the very data under comparison.
    std::unique_ptr<CFSDExcelTable> text(info.create());
    std::string path = std::string(BORRELS_TABLE_TEXT_DIR) + "/" + info.file;
    // Both switches are static and so affect other table reads too. They are set just for this
    // text read and turned back before the next table.
    CExcelTableMng::m_bReadBinFile = false;
    CExcelTableMng::m_bRemoveExcelQuotation = true;
    ASSERT_TRUE(text->ReadFromExcelTextFile(path.c_str(), 1, -1)) << info.file;
    CExcelTableMng::m_bReadBinFile = true;
    CExcelTableMng::m_bRemoveExcelQuotation = false;
    // The loops below use the binary table's row count to index both tables, so unequal counts
    // must end the test here.
    ASSERT_EQ(text->GetItemCount(), bin->GetItemCount()) << info.file;
    for (uint32_t r = 0; r < bin->GetItemCount(); ++r) {
      int row = static_cast<int>(r);
      for (int c = 0; c < bin->GetFieldCount(); ++c) {
        // Type 0 marks a string column. Its text is compared through the string pointers, while
        // the other columns go through Get.
        if (bin->GetField(c)->GetType() == 0) {
          const std::string* a = Flexi(text.get())->GetStringFieldValue(row, c);
          const std::string* b = Flexi(bin)->GetStringFieldValue(row, c);
          ASSERT_TRUE(a && b) << info.file;
          EXPECT_EQ(*a, *b) << info.file << " row " << r << " column " << c;
        } else {
          // The two start values differ, so if neither Get wrote a value the comparison would fail
          // rather than pass.
          uint32_t a = 1, b = 2;
          text->Get(row, c, a, 0u);
          bin->Get(row, c, b, 0u);
          EXPECT_EQ(a, b) << info.file << " row " << r << " column " << c;
        }
      }
      // Looking the ID up must lead back to the same row. This also catches duplicates: if two
      // rows shared an ID, FindLn could return just one of them and the other row would fail.
      uint32_t id = 0;
      bin->Get(row, 0, id, 0u);
      EXPECT_EQ(row, bin->FindLn(0, static_cast<int>(id))) << info.file << " ID " << id;
    }
  }
}

TEST_F(GameData, TextsTheGameNames) {
  EXPECT_STREQ("Borrel", GetString(20));
  for (uint32_t id : {36u, 188u, 208u, 212u, 213u, 289u, 291u, 292u}) {
    // Existence is checked apart from the text because GetString answers "null" for a missing ID,
    // and that would pass the non-empty check below.
    EXPECT_TRUE(Has(GetTxtInfoTable(), static_cast<int>(id))) << id;
    EXPECT_STRNE("", GetString(id)) << id;
  }
}

// Follows the references from chapter to stage list, stage, dialog, speaker and text, and requires
// that each ID found on the way has a row in the table it points to.
TEST_F(GameData, ChaptersStagesDialogsAndMonsters) {
  CFSDExcelTable* chapters = GetChapterTable();
  CFSDExcelTable* lists = GetChapterListTable();
  CFSDExcelTable* stages = GetStageInfoTable();
  ASSERT_GE(chapters->GetItemCount(), 2u);
  // Both tables are read with the same row index below, so they must be equally long.
  ASSERT_EQ(chapters->GetItemCount(), lists->GetItemCount());
  for (uint32_t r = 0; r < chapters->GetItemCount(); ++r) {
    int row = static_cast<int>(r);
    uint32_t id = 0, listID = 0, count = 0;
    chapters->Get(row, CChapterTable::ID, id, 0u);
    lists->Get(row, CChapterListTable::ChapterID, listID, 0u);
    lists->Get(row, CChapterListTable::StageCount, count, 0u);
    EXPECT_EQ(r + 1, id) << "chapter row i has ID i + 1";
    EXPECT_EQ(id, listID) << "the chapter list follows the chapter order";
    EXPECT_TRUE(
        Has(GetTxtInfoTable(), I(chapters, static_cast<int>(id), CChapterTable::NameTextID)));
    ASSERT_GE(count, 1u);
    // The list has 32 columns: chapter ID, stage count and 30 stage cells. A larger count would
    // make StageColumn run past the row.
    ASSERT_LE(count, 30u);
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t s = 0;
      lists->Get(row, CChapterListTable::StageColumn(static_cast<int>(k)), s, 0u);
      // In chapter 2 the third stage has k = 2, which gives 200 + 30 = 230.
      EXPECT_EQ(id * 100 + (k + 1) * 10, s) << "stage IDs c*100 + k*10";
      // The list names the first of three consecutive stage rows. For 230 the rows 230, 231 and
      // 232 must all exist.
      for (uint32_t d = 0; d < 3; ++d) {
        int sid = static_cast<int>(s + d);
        ASSERT_TRUE(Has(stages, sid)) << "stage row " << sid;
        EXPECT_EQ(static_cast<int>(id), I(stages, sid, CStageInfoTable::ChapterID));
        EXPECT_TRUE(Has(GetNPCTable(), I(stages, sid, CStageInfoTable::NpcID))) << sid;
        EXPECT_TRUE(Has(GetTxtInfoTable(), I(stages, sid, CStageInfoTable::StageName))) << sid;
        EXPECT_GT(I(stages, sid, CStageInfoTable::StageCoin), 0) << sid;
        for (auto range :
             {std::make_pair(CStageInfoTable::OpenDialogFirst, CStageInfoTable::OpenDialogLast),
              std::make_pair(CStageInfoTable::CloseDialogFirst,
                             CStageInfoTable::CloseDialogLast)}) {
          // A stage stores its dialogs as an inclusive ID range, so a single dialog has first
          // equal to last. Asserting a positive start and an ordered pair means the loop visits at
          // least one dialog; an empty or reversed range would otherwise pass unchecked.
          int first = I(stages, sid, range.first), last = I(stages, sid, range.second);
          ASSERT_GT(first, 0) << sid;
          ASSERT_LE(first, last) << sid;
          for (int dlg = first; dlg <= last; ++dlg) {
            ASSERT_TRUE(Has(GetDialogInfoTable(), dlg)) << "dialog " << dlg;
            EXPECT_TRUE(Has(GetTxtInfoTable(), I(GetDialogInfoTable(), dlg, CDialogInfo::TxtID)));
            // Speaker 1 is accepted without an NPC row, which works because the end of this test
            // keeps ID 1 out of the NPC table.
            int speaker = I(GetDialogInfoTable(), dlg, CDialogInfo::RoleID);
            EXPECT_TRUE(speaker == 1 || Has(GetNPCTable(), speaker)) << "dialog " << dlg;
          }
        }
        // -1 is "none": the result screen grants a stage's equipment only when
        // its skill cell is -1.
        int skill = I(stages, sid, CStageInfoTable::StageSkillID);
        EXPECT_TRUE(skill == -1 || Has(GetSkillTable(), skill)) << sid;
        int equip = I(stages, sid, CStageInfoTable::RewardEquipID);
        EXPECT_TRUE(equip == -1 || Has(GetEquipInfoTable(), equip)) << sid;
      }
    }
  }
  // Endless levels: ten rows each, with an existing drop box; and the challenge row.
  for (int base = 1101; Has(stages, base); base += 100) {
    for (int j = 0; j < 10; ++j) {
      ASSERT_TRUE(Has(stages, base + j)) << base + j;
      EXPECT_TRUE(
          Has(GetDropBoxEndlessModeTable(), I(stages, base + j, CStageInfoTable::DropBoxID)));
      EXPECT_TRUE(Has(GetNPCTable(), I(stages, base + j, CStageInfoTable::NpcID)));
    }
  }
  // The loop above visits 1101, 1201 and so on until a base is missing, and it would pass without
  // running at all. This asks for the fifth base, 1501.
  EXPECT_TRUE(Has(stages, 1101 + 400)) << "several endless levels";
  int challenge = 0;
  for (uint32_t r = 0; r < stages->GetItemCount(); ++r) {
    uint32_t ch = 0;
    stages->Get(static_cast<int>(r), CStageInfoTable::ChapterID, ch, 0u);
    // A chapter of -1 read into an unsigned variable arrives as 0xFFFFFFFF. Rows are scanned
    // because the chapter is not the ID column and the number of matches matters.
    if (ch == 0xFFFFFFFFu) ++challenge;
  }
  EXPECT_EQ(1, challenge) << "one challenge row with chapter -1";
  // NPC IDs never collide with the player's speaker ID 1.
  EXPECT_FALSE(Has(GetNPCTable(), 1));
}

// Checks the chain skill, bullet, buffer, action. Each link may be -1 for none; otherwise it must
// name an existing row. After the general scans come the IDs whose exact roles are fixed.
TEST_F(GameData, SkillsBulletsBuffersActionsAndEffects) {
  CFSDExcelTable* skills = GetSkillTable();
  CFSDExcelTable* bullets = GetBulletTable();
  CFSDExcelTable* buffers = GetBufferTable();
  CFSDExcelTable* actions = GetActionTable();
  CFSDExcelTable* effects = GetGraphicEffectTable();
  EXPECT_EQ(0.f, F(skills, 1, CSkillTable::CostMP)) << "the normal attack costs nothing";
  EXPECT_EQ(0.f, F(skills, 1, CSkillTable::CoolDown));
  EXPECT_TRUE(Has(skills, 31));
  EXPECT_TRUE(Has(skills, 32));
  for (uint32_t r = 0; r < skills->GetItemCount(); ++r) {
    int row = static_cast<int>(r), id = 0, b = 0, snd = 0;
    skills->Get(row, CSkillTable::ID, id, 0);
    // The name is null when the skill's name cell is -1. A text ID without a row gives an empty
    // string instead, so this shows that the cell is filled, not that its text exists.
    EXPECT_NE(nullptr, GetSkillName(id)) << id;
    skills->Get(row, CSkillTable::SoundID, snd, 0);
    EXPECT_TRUE(snd == -1 || Has(GetSoundEffectTable(), snd)) << "skill " << id;
    for (int col :
         {static_cast<int>(CSkillTable::BulletID1), static_cast<int>(CSkillTable::BulletID2)}) {
      skills->Get(row, col, b, -1);
      EXPECT_TRUE(b == -1 || Has(bullets, b)) << "skill " << id << " bullet " << b;
    }
  }
  for (uint32_t r = 0; r < bullets->GetItemCount(); ++r) {
    int row = static_cast<int>(r), id = 0, buf = 0, eff = 0, kind = 0, fly = 0;
    bullets->Get(row, CBulletTable::ID, id, 0);
    bullets->Get(row, CBulletTable::BufferID, buf, -1);
    bullets->Get(row, CBulletTable::FlyEffectID, eff, -1);
    bullets->Get(row, CBulletTable::TargetType, kind, 0);
    bullets->Get(row, CBulletTable::FlyType, fly, 0);
    EXPECT_TRUE(buf == -1 || Has(buffers, buf)) << "bullet " << id;
    EXPECT_TRUE(eff == -1 || Has(effects, eff)) << "bullet " << id;
    // The schema's default for both the target type and the fly type is 1, which lies within the
    // accepted values.
    EXPECT_TRUE(kind >= 1 && kind <= 4) << "bullet " << id;
    EXPECT_TRUE(fly == 1 || fly == 2) << "bullet " << id;
  }
  for (int id : {3, 45, 46, 47, 48, 116})
    EXPECT_EQ(3, I(bullets, id, CBulletTable::TargetType)) << id;
  // Takes two steps: buffer 116 gives its first action ID, and that action's parameter must be 5.
  EXPECT_EQ(5.f, F(actions, I(buffers, 116, CBufferTable::ActionID1), CActionTable::Param))
      << "bullet 116's buffer destroys a 1 x 3 column";
  for (uint32_t r = 0; r < buffers->GetItemCount(); ++r) {
    int row = static_cast<int>(r), id = 0, a = 0;
    buffers->Get(row, CBufferTable::ID, id, 0);
    for (int col :
         {static_cast<int>(CBufferTable::ActionID1), static_cast<int>(CBufferTable::ActionID2)}) {
      buffers->Get(row, col, a, -1);
      EXPECT_TRUE(a == -1 || Has(actions, a)) << "buffer " << id;
    }
  }
  // These 20 buffers must exist. Ten of them must also count uses, and 15, 16 and 33 to 35 are
  // followed to their actions further down.
  std::vector<int> named = {4, 5, 15, 16, 33, 34, 35};
  for (int i = 53; i <= 56; ++i) named.push_back(i);
  for (int i = 65; i <= 68; ++i) named.push_back(i);
  for (int i = 126; i <= 130; ++i) named.push_back(i);
  for (int id : named) EXPECT_TRUE(Has(buffers, id)) << "buffer " << id;
  for (int id : {4, 5, 53, 54, 55, 56, 65, 66, 67, 68})
    EXPECT_EQ(2, I(buffers, id, CBufferTable::DurationType))
        << "gain buffer " << id << " counts uses";
  // One number serves as both buffer ID and action ID: buffer 33 must start action 33, which must
  // have condition 12 and operation 13.
  struct Role {
    int action, condition, operation;
  } roles[] = {{33, 12, 13}, {34, 13, 15}, {35, 11, 14}};
  for (const Role& r : roles) {
    EXPECT_EQ(r.action, I(buffers, r.action, CBufferTable::ActionID1));
    EXPECT_EQ(r.condition, I(actions, r.action, CActionTable::Condition)) << r.action;
    EXPECT_EQ(r.operation, I(actions, r.action, CActionTable::OperationType)) << r.action;
  }
  // Just the signs are fixed, so the amounts can be retuned in the export. GetActionOperate gives
  // 0 for an absent action, so the strict comparisons also fail if a row is lost.
  EXPECT_LT(GetActionOperate(33), 0.f) << "damage per skull is negative";
  EXPECT_GT(GetActionOperate(34), 0.f);
  EXPECT_GT(GetActionOperate(35), 0.f);
  EXPECT_EQ(9, I(actions, I(buffers, 15, CBufferTable::ActionID1), CActionTable::Condition));
  EXPECT_EQ(10, I(actions, I(buffers, 16, CBufferTable::ActionID1), CActionTable::Condition));
  EXPECT_TRUE(Has(effects, 7)) << "the magic box's burst";
  const std::string* burst =
      Flexi(effects)->GetStringFieldValue(effects->FindLn(0, 7), CGraphicEffectTable::GraphFile);
  // Ends the test on a null pointer, before the next check dereferences it.
  ASSERT_NE(nullptr, burst);
  EXPECT_NE("", *burst);
  EXPECT_TRUE(Has(GetSoundEffectTable(), 11)) << "the menu music";
}

// Items start at ID 101 and equipment stays within 1 to 100. Drop boxes depend on that split,
// since one cell holds either kind and its ID alone tells which table to search.
TEST_F(GameData, ItemsEquipmentAndDrops) {
  CFSDExcelTable* items = GetItemInfoTable();
  std::map<int, int> perMode;
  std::set<int> effects5, effects6;
  for (uint32_t r = 0; r < items->GetItemCount(); ++r) {
    int row = static_cast<int>(r), id = 0, mode = 0, e5 = 0, e6 = 0;
    items->Get(row, CItemInfo::ID, id, 0);
    items->Get(row, CItemInfo::Mode, mode, 0);
    items->Get(row, CItemInfo::ItemEffectID, e5, 0);
    items->Get(row, CItemInfo::BuffEffectID, e6, 0);
    EXPECT_GE(id, 101);
    ++perMode[mode];
    // The first effect is gathered from mode 1 items alone, the buff effect from items of every
    // mode.
    if (mode == 1) effects5.insert(e5);
    effects6.insert(e6);
    // A name ID whose text row is missing comes back as an empty string, so this checks the link
    // to the text table as well.
    EXPECT_STRNE("", GetItemName(static_cast<uint32_t>(id)));
    EXPECT_STRNE("", GetItemDesc(static_cast<uint32_t>(id)));
    EXPECT_GT(GetItemCost(static_cast<uint32_t>(id)), 0u);
  }
  // The column counts modes from 1 while the message shows them from 0. A mode without items is
  // created with count 0 by operator[] and fails.
  for (int mode : {1, 2, 3}) EXPECT_EQ(3, perMode[mode]) << "three items for mode " << mode - 1;
  EXPECT_TRUE(effects5.count(1) && effects5.count(2)) << "story items with effects 1 and 2";
  EXPECT_TRUE(effects6.count(15) && effects6.count(16));

  CFSDExcelTable* equips = GetEquipInfoTable();
  std::set<int> kinds;
  for (uint32_t r = 0; r < equips->GetItemCount(); ++r) {
    int row = static_cast<int>(r), id = 0, kind = 0;
    equips->Get(row, CEquipInfo::ID, id, 0);
    equips->Get(row, CEquipInfo::EquipType, kind, 0);
    EXPECT_TRUE(id >= 1 && id <= 100) << id;
    kinds.insert(kind);
    EXPECT_NE(nullptr, GetEquipName(static_cast<uint32_t>(id)));
    EXPECT_NE(nullptr, GetEquipInstruction(static_cast<uint32_t>(id)));
    EXPECT_NE(nullptr, GetEquipIconRes(static_cast<uint32_t>(id)));
  }
  // Set equality works both ways: each of the three kinds must occur, and no fourth may appear.
  EXPECT_EQ(std::set<int>({1, 2, 3}), kinds);

  CFSDExcelTable* drops = GetDropBoxEndlessModeTable();
  ASSERT_GE(drops->GetItemCount(), 1u);
  for (uint32_t r = 0; r < drops->GetItemCount(); ++r) {
    int row = static_cast<int>(r);
    uint32_t last = 0;
    for (int k = 0; k < CDropBoxEndlessMode::Groups; ++k) {
      uint32_t item = 0, chance = 0, lo = 0, hi = 0;
      drops->Get(row, CDropBoxEndlessMode::ItemIDColumn(k), item, 0u);
      drops->Get(row, CDropBoxEndlessMode::ChanceColumn(k), chance, 0u);
      drops->Get(row, CDropBoxEndlessMode::MinCountColumn(k), lo, 0u);
      drops->Get(row, CDropBoxEndlessMode::MaxCountColumn(k), hi, 0u);
      // A miss falls back to any group, so every group must be a real prize.
      EXPECT_TRUE(item < 101 ? Has(equips, static_cast<int>(item))
                             : Has(items, static_cast<int>(item)))
          << "box row " << r << " group " << k;
      // Together with the next check this keeps both counts at 1 or more. Equal bounds mean a
      // fixed amount.
      EXPECT_GE(lo, 1u);
      EXPECT_GE(hi, lo);
      // Groups with chance 0 are left out of the order. The row 30, 0, 60 passes because 60 is
      // compared with 30, and 30, 30 passes too, but 30, 20 fails.
      if (chance) {
        EXPECT_GE(chance, last) << "chances are ascending thresholds";
        last = chance;
      }
    }
  }
}

}  // namespace
