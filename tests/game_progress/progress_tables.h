// Fixture tables for the progress tests and the crash writer: a small story
// of three chapters, items, equipment, skills and drop boxes, loaded with
// testsupport::LoadTable. No test framework here, so the writer program can
// use it.
#pragma once

#include <string>
#include <vector>

#include "GameTables.h"
#include "table_loader.h"

namespace progresstest {

using testsupport::LoadTable;

// A stage-table row: ID, chapter, name text, open and close dialog ranges,
// NPC, coins, skill, equipment, drop box.
inline std::string StageRow(int id, int chapter, int name, int o1, int o2, int c1, int c2, int npc,
                            int coin, int skill, int equip, int box) {
  std::string s = std::to_string(id) + "\t" + std::to_string(chapter) + "\t" +
                  std::to_string(name) + "\t\t0\t" + std::to_string(o1) + "\t" +
                  std::to_string(o2) + "\t" + std::to_string(c1) + "\t" + std::to_string(c2) +
                  "\t0\t" + std::to_string(npc);
  for (int i = 11; i <= 17; ++i) s += "\t0";
  s += "\t" + std::to_string(coin) + "\t" + std::to_string(skill) + "\t" + std::to_string(equip) +
       "\t" + std::to_string(box) + "\t0";
  return s;
}

// The fixture story: chapter 1 with stages 110, 120, 130; chapter 2 with
// 210, 220; chapter 3 with 310. Each stage at difficulties s, s+1, s+2.
inline void LoadStoryTables() {
  LoadTable(GetChapterTable(), "ChapterInfo.txt",
            {"1\t1001\tc1.png\t0", "2\t1002\tc2.png\t0", "3\t4294967295\tc3.png\t0"});
  LoadTable(GetChapterListTable(), "ChapterList.txt",
            {"1\t3\t110\t120\t130", "2\t2\t210\t220", "3\t1\t310"});
  std::vector<std::string> stages;
  for (int s : {110, 120, 130, 210, 220, 310})
    for (int d = 0; d < 3; ++d)
      stages.push_back(StageRow(s + d, s / 100, 1100 + s / 10, s == 110 ? 3 : 0, 5, 6, 5, s + d,
                                100 * (d + 1), d == 2 ? -1 : 7, d + 1, 2));
  stages.push_back(StageRow(900, -1, 1900, 0, 0, 0, 0, 900, 0, 0, 0, 0));
  LoadTable(GetStageInfoTable(), "StageInfo.txt", stages);
  LoadTable(GetNPCTable(), "NPCInfo.txt",
            {"110\t0\t1411\tscene/NpcSlime.ccbi\t100\t5\t51", "111\t0\t1411\tscene/NpcBig.ccbi"});
  LoadTable(GetDialogInfoTable(), "DialogInfo.txt", {"3\t1\t110\t5003", "4\t0\t1\t5004"});
  LoadTable(GetTxtInfoTable(), "TxtInfo.txt",
            {"20\tBorrel", "1001\tThe Meadow", "1002\tThe Caves", "1111\tFirst Steps",
             "1501\tHourglass", "1551\tSlows the monster", "1601\tSword", "1651\tSharp"});
}

// Items 101-103 story (103 revives), 104-105 endless, 106 challenge, 107 none;
// equipment 1-2 weapons, 3 armour (own dress), 4-5 helmets (own heads).
inline void LoadItemTables() {
  LoadTable(GetItemInfoTable(), "ItemInfo.txt",
            {"101\t1501\t1\t1551\titem_101.png\t1\t-1\t150",
             "102\t1502\t1\t1552\titem_102.png\t2\t-1\t120",
             "104\t1504\t2\t1554\titem_104.png\t-1\t-1\t200",
             "103\t1503\t1\t1553\titem_103.png\t-1\t15\t300",
             "105\t1505\t2\t1555\titem_105.png\t-1\t16\t180",
             "106\t1506\t3\t1556\titem_106.png\t-1\t-1\t250", "107\t1507\t0\t1557\t\t\t\t10"});
  LoadTable(
      GetEquipInfoTable(), "EquipInfo.txt",
      {"1\t0\t1601\t1\t1651\tequip_1.png\t\t\t\t\t0\t0\t4\t300",
       "2\t0\t1602\t1\t1652\tequip_2.png\t\t\t\t\t0\t0\t8\t800",
       "3\t0\t1603\t2\t1653\tequip_3.png\t\t\t\tdress_chain.png\t90\t0\t0\t900",
       "4\t0\t1604\t3\t1654\tequip_4.png\thead_hood.png\thead_hood_a.png\thead_hood_h.png\t\t0"
       "\t20\t0\t250",
       "5\t0\t1605\t3\t1655\tequip_5.png\t\t\t\t\t5\t40\t2\t700"});
}

// Skills: ID, group, level. 1 (g1 l1), 5 (g2 l1), 6 (g2 l1), 7 (g2 l2),
// 8 (g3 l1), 9 (g4 l1), 10 (g2 l3), 11 (g5 l1), 12 (g3 l2).
inline void LoadSkillTable() {
  std::vector<std::string> rows;
  const int skills[][3] = {{1, 1, 1}, {5, 2, 1},  {6, 2, 1},  {7, 2, 2}, {8, 3, 1},
                           {9, 4, 1}, {10, 2, 3}, {11, 5, 1}, {12, 3, 2}};
  for (const auto& s : skills)
    rows.push_back(std::to_string(s[0]) + "\t0\t-1\t-1\t" + std::to_string(s[1]) + "\t" +
                   std::to_string(s[2]) + "\t0\t0");
  LoadTable(GetSkillTable(), "SkillTable.txt", rows);
}

// All of the above; false when a table failed to load (see
// testsupport::TableLoadFailures).
inline bool LoadFixtureTables() {
  testsupport::TableLoadFailures().clear();
  LoadStoryTables();
  LoadItemTables();
  LoadSkillTable();
  return testsupport::TableLoadFailures().empty();
}

}  // namespace progresstest
