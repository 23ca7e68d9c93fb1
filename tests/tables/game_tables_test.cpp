// The fifteen game tables: their schemas, the three lookup patterns on a small
// fixture, and the table compiler's verdict on exports that do not fit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "GameTables.h"
#include "table_test_util.h"

namespace {

// The flexi flag is separate from the string columns because a table can be flexi without having
// any, as ChapterList, DialogInfo and DropBoxEndlessMode are.
struct ExpectedSchema {
  const char* file;
  int fields;
  bool flexi;
  // Zero-based column numbers. Columns not listed here are numeric and have their default checked;
  // string columns skip that check.
  std::set<int> strings;
  // Non-zero defaults: column -> default.
  std::map<int, double> defaults;
};

// Written from the data dictionary independently of GameTables.cpp.
const ExpectedSchema kSchemas[] = {
    {"ChapterInfo.txt", 4, true, {2}, {}},
    {"ChapterList.txt", 32, true, {}, {}},
    {"StageInfo.txt", 23, true, {3}, {}},
    {"NPCInfo.txt", 9, true, {3}, {}},
    {"DialogInfo.txt", 4, true, {}, {}},
    {"TxtInfo.txt", 2, true, {1}, {}},
    {"ItemInfo.txt", 8, true, {4}, {}},
    {"EquipInfo.txt", 14, true, {5, 6, 7, 8, 9}, {}},
    {"SkillTable.txt",
     19,
     true,
     {8},
     {{2, -1}, {3, -1}, {4, -1}, {9, 1}, {16, -1}, {17, -1}, {18, -1}}},
    {"BulletTable.txt", 7, false, {}, {{2, 1}, {3, 1}, {5, -1}, {6, -1}}},
    {"BufferTable.txt", 8, false, {}, {{5, -1}, {6, -1}, {7, -1}}},
    {"ActionTable.txt", 7, false, {}, {{5, -1}, {6, -1}}},
    {"GraphicEffectTable.txt", 5, true, {2, 3}, {{4, -1}}},
    {"DropBoxEndlessMode.txt", 41, true, {}, {}},
    {"SoundEffectTable.txt", 3, true, {2}, {}},
};

// Pairs the two lists by position, so start-up order is part of the check. A new table needs an
// entry at the same place in kSchemas and a higher count here.
TEST(GameTables, SchemasMatchTheDataDictionary) {
  const auto& list = GetGameTableList();
  // Must stop the test on a mismatch, because the loop indexes the fifteen entries of kSchemas by
  // the list's size.
  ASSERT_EQ(15u, list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const ExpectedSchema& want = kSchemas[i];
    const SGameTableInfo& info = list[i];
    EXPECT_STREQ(want.file, info.file) << "start-up order";
    CFSDExcelTable* t = info.accessor();
    EXPECT_EQ(t, info.accessor()) << "one instance";
    EXPECT_EQ(want.fields, t->GetFieldCount()) << info.file;
    EXPECT_EQ(0, t->GetIDColumn()) << info.file;
    // A column takes four bytes in the row, strings included, so StageInfo's 23 columns make 92
    // bytes. A string's characters are therefore not stored in the row itself.
    EXPECT_EQ(want.fields * 4, t->GetRowDataSize()) << info.file;
    EXPECT_EQ(want.flexi, dynamic_cast<CFlexiExcelTable*>(t) != nullptr) << info.file;
    EXPECT_EQ(static_cast<size_t>(want.fields), info.columns().size()) << info.file;
    for (int c = 0; c < t->GetFieldCount(); ++c) {
      const CFSDExcelTableFieldBase* f = t->GetField(c);
      ASSERT_NE(nullptr, f) << info.file << " column " << c;
      bool isString = want.strings.count(c) > 0;
      EXPECT_EQ(isString ? 0 : 1, f->GetType()) << info.file << " column " << c;
      if (isString) continue;
      // No expected default is 99, so a call that left the variable unwritten would fail. The
      // defaults in use, -1, 0 and 1, are exact in a float, which makes the plain comparison
      // sound.
      float def = 99;
      EXPECT_TRUE(f->GetDefaultValue(def));
      double expected = want.defaults.count(c) ? want.defaults.at(c) : 0.0;
      EXPECT_EQ(expected, def) << info.file << " column " << c;
    }
  }
  // Column types that matter to readers: skill IDs are int, the rest of IDs unsigned.
  EXPECT_NE(nullptr, dynamic_cast<const CFSDExcelTableField<int>*>(GetSkillTable()->GetField(0)));
  // GetType gives 1 for int, unsigned and float alike, so the casts are what tells these types
  // apart.
  EXPECT_NE(nullptr,
            dynamic_cast<const CFSDExcelTableField<uint32_t>*>(GetStageInfoTable()->GetField(1)));
  EXPECT_NE(nullptr, dynamic_cast<const CFSDExcelTableField<float>*>(GetSkillTable()->GetField(6)));
  EXPECT_NE(nullptr,
            dynamic_cast<const CFSDExcelTableField<float>*>(GetActionTable()->GetField(4)));
  EXPECT_EQ(nullptr, FindGameTable("Nope.txt"));
  // The search ignores the directory and the extension: this path finds the entry listed as
  // StageInfo.txt.
  EXPECT_STREQ("CStageInfoTable", FindGameTable("some/dir/StageInfo.bin")->className);
}

// Joins cells with tabs and ends the row with CR LF. Empty cells keep their tabs, so a vector of
// 19 cells still gives 19 columns.
std::string Line(const std::vector<std::string>& cells) {
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i) out += (i ? "\t" : "") + cells[i];
  return out + "\r\n";
}

// Writes a scratch file and reads it as text, with the static binary switch off for the read. The
// header line is not counted as a row, so the first fixture row is row 0. The assertion leaves
// just this function: after a failed load the caller goes on to the next table.
void LoadFixture(CFSDExcelTable* t, const std::string& name, const std::string& rows) {
  ScratchFile f(name);
  f.Write("header\r\n" + rows);
  CExcelTableMng::m_bReadBinFile = false;
  ASSERT_TRUE(t->ReadFromExcelTextFile(f.path(), 1, -1)) << name;
  CExcelTableMng::m_bReadBinFile = true;
}

// The rows are shared by the whole suite and the tests only read them. Changing a row can affect
// any test below, because several rely on particular IDs being absent.
class GameTableLookups : public ::testing::Test {
 protected:
  // Runs once before the suite's first test and fills the shared instances behind the accessors,
  // which keep these rows afterwards.
  static void SetUpTestSuite() {
    // Text 0 is there on purpose: a name cell that reads as 0 then shows up as "zero" and cannot
    // be mistaken for a missing text.
    LoadFixture(GetTxtInfoTable(), "txt.txt",
                "0\tzero\r\n5\tFive\r\n7\tSeven\r\n20\tBorrel\r\n1001\tBlade\r\n1002\tA blade.\r\n"
                "1003\tPotion\r\n");
    // Skill columns: 2 name, 3 description, 15 animation flag, 16 sound.
    std::vector<std::string> s1(19), s2(19), s3(19);
    s1[0] = "1", s1[2] = "5", s1[3] = "7", s1[15] = "1", s1[16] = "3", s1[17] = "1";
    s2[0] = "2";                               // empty name: -1
    s3[0] = "3", s3[2] = "404", s3[15] = "2";  // a text that does not exist
    LoadFixture(GetSkillTable(), "skill.txt", Line(s1) + Line(s2) + Line(s3));
    LoadFixture(
        GetEquipInfoTable(), "equip.txt",
        Line({"1", "0", "1001", "1", "1002", "sword.png", "", "", "", "", "0", "0", "5", "300"}) +
            Line({"2", "0", "", "2", "", "", "", "", "", "", "10", "0", "0", ""}));
    LoadFixture(GetItemInfoTable(), "item.txt",
                Line({"101", "1003", "1", "5", "potion.png", "0", "15", "120"}) +
                    Line({"102", "999", "2", "", "", "", "", ""}));  // a missing text
    // Only action 34 exists, so 35 can serve as the absent one.
    LoadFixture(GetActionTable(), "action.txt", Line({"34", "0", "13", "15", "2.5", "", ""}));
    // Five filled cells and 27 tabs make the 32 columns that the schema asks for.
    LoadFixture(GetChapterListTable(), "chlist.txt",
                "1\t3\t110\t120\t130" + std::string(27, '\t') + "\r\n");
    // Apart from the ID and the unused column, the cells of this row and of the buffer row below
    // are empty, so reading them shows the schema defaults.
    LoadFixture(GetBulletTable(), "bullet.txt", Line({"9", "0", "", "", "", "", ""}));
    LoadFixture(GetBufferTable(), "buffer.txt", Line({"9", "0", "", "", "", "", "", ""}));
  }
};

// The assertion count covers the whole test, so adding a lookup of an absent row may change it.
TEST_F(GameTableLookups, TextTableAndItemPattern) {
  testsupport::expectAsserts(
      3, "a missing text asserts, and two lookups of absent rows read rows out of range");
  LogCapture log;
  EXPECT_STREQ("Borrel", GetString(20));
  EXPECT_STREQ("null", GetString(21));
  EXPECT_TRUE(log.contains("Assert failed: String not exist !"));

  // Two steps: item 101 holds text ID 1003 in its name cell, and text 1003 is "Potion".
  EXPECT_STREQ("Potion", GetItemName(101));
  EXPECT_STREQ("Five", GetItemDesc(101));
  EXPECT_STREQ("potion.png", GetItemIconRes(101));
  EXPECT_EQ(120u, GetItemCost(101));
  // A missing item reads text ID 0 after the row assertion: text 0 here.
  EXPECT_STREQ("zero", GetItemName(555));
  EXPECT_STREQ("", GetItemIconRes(555));
  EXPECT_EQ(0u, GetItemCost(555));
  EXPECT_STREQ("", GetItemName(102)) << "a missing text gives the empty text";
}

// Unlike items, an absent equipment or skill row gives a plain "nothing" value: null, 0, -1 or
// false, depending on the getter.
TEST_F(GameTableLookups, EquipmentAndSkillPattern) {
  testsupport::expectAsserts(1, "the lookup of absent skill 99's sound reads a row out of range");
  LogCapture log;
  EXPECT_STREQ("Blade", GetEquipName(1));
  EXPECT_STREQ("A blade.", GetEquipInstruction(1));
  EXPECT_STREQ("sword.png", GetEquipIconRes(1));
  EXPECT_EQ(300u, GetEquipCost(1));
  EXPECT_STREQ("zero", GetEquipName(2)) << "an empty name column reads 0 and names text 0";
  EXPECT_STREQ("", GetEquipIconRes(2));
  // Null means that the equipment does not exist. Equipment 2 above exists with an empty icon cell
  // and gives an empty string, so a caller can tell the two apart.
  EXPECT_EQ(nullptr, GetEquipName(3));
  EXPECT_EQ(nullptr, GetEquipIconRes(3));
  EXPECT_EQ(0u, GetEquipCost(3));

  EXPECT_STREQ("Five", GetSkillName(1));
  EXPECT_STREQ("Seven", GetSkillDescribe(1));
  EXPECT_EQ(nullptr, GetSkillName(2)) << "empty name column reads the default -1";
  EXPECT_EQ(nullptr, GetSkillName(99));
  EXPECT_STREQ("", GetSkillName(3)) << "a missing text row reads the empty default text";
  EXPECT_EQ(3, GetSkillSoundEffect(1));
  EXPECT_EQ(-1, GetSkillSoundEffect(2)) << "schema default";
  // Gives the same answer as skill 2, whose sound cell is empty, so -1 alone does not show whether
  // the skill exists.
  EXPECT_EQ(-1, GetSkillSoundEffect(99));
  EXPECT_TRUE(CanPlayAnimation(1));
  EXPECT_FALSE(CanPlayAnimation(2));
  EXPECT_FALSE(CanPlayAnimation(3)) << "only the value 1 plays";
  EXPECT_FALSE(CanPlayAnimation(99));
  EXPECT_FLOAT_EQ(2.5f, GetActionOperate(34));
  EXPECT_EQ(0.f, GetActionOperate(35));
}

TEST_F(GameTableLookups, ColumnsReadersRelyOn) {
  CFSDExcelTable* list = GetChapterListTable();
  int row = list->FindLn(0, 1);
  ASSERT_EQ(0, row);
  uint32_t count = 0;
  list->Get(row, CChapterListTable::StageCount, count, 0u);
  ASSERT_EQ(3u, count);
  std::vector<uint32_t> stages;
  // The count limits the reading. The remaining 27 stage cells are empty and would add zeros.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t s = 0;
    list->Get(row, CChapterListTable::StageColumn(static_cast<int>(i)), s, 0u);
    stages.push_back(s);
  }
  EXPECT_EQ(std::vector<uint32_t>({110, 120, 130}), stages);
  // An empty cell takes the default from the column's schema, not the one passed to Get. The -5
  // passed here must not come back, nor the 0 passed for ActionID1 below.
  int v = -5;
  GetBulletTable()->Get(0, CBulletTable::TargetType, v, -5);
  EXPECT_EQ(1, v) << "an empty target type reads 1";
  GetBufferTable()->Get(0, CBufferTable::RoundType, v, -5);
  EXPECT_EQ(0, v) << "an empty round type reads 0";
  GetBufferTable()->Get(0, CBufferTable::ActionID1, v, 0);
  EXPECT_EQ(-1, v);
}

#ifdef TABLEC_PATH
// Runs the table compiler on a fixture; returns its exit status and output.
int RunTablec(const std::string& name, const std::string& content, std::string& output) {
  // A directory of its own lets the input keep the exact table file name, which the compiler uses
  // to choose the schema.
  std::string dir = ScratchFile::PathFor("tablec");
  std::string mk = "mkdir -p " + dir;
  if (std::system(mk.c_str()) != 0) return -1;
  std::string in = dir + "/" + name;
  {
    // The inner block closes the stream, so the content is on disk before the compiler starts.
    // Binary mode keeps the CR LF line ends as written.
    std::ofstream f(in, std::ios::binary);
    f << content;
  }
  std::string out = dir + "/out.txt", bin = dir + "/" + name + ".bin";
  // Error output joins standard output in one file, so a message is found whichever stream it went
  // to.
  std::string cmd = std::string(TABLEC_PATH) + " " + in + " " + bin + " >" + out + " 2>&1";
  int rc = std::system(cmd.c_str());
  std::ifstream o(out);
  output.assign(std::istreambuf_iterator<char>(o), std::istreambuf_iterator<char>());
  bool made = std::ifstream(bin).good();
  std::system(("rm -rf " + dir).c_str());
  // Success without an output file becomes -2, so it cannot pass for a good run. The file is
  // looked for before the directory is removed.
  if (rc == 0 && !made) return -2;
  return rc;
}

TEST(Tablec, NamesTableRowAndColumnOfEveryMistake) {
  const std::string sound = "ID\tUnused1\tFileName\r\n";
  struct Case {
    const char* name;
    std::string file, content, message;
  } cases[] = {
      {"text in a number column", "SoundEffectTable.txt", sound + "1\t0\ta\r\n2\tx\tb\r\n",
       "SoundEffectTable.txt: line 3 (row 2), column 2 Unused1: \"x\" is not an unsigned"},
      {"too few columns", "SoundEffectTable.txt", sound + "1\t0\r\n",
       "line 2 (row 1) has 2 columns"},
      {"duplicate ID", "SoundEffectTable.txt", sound + "4\t0\ta\r\n4\t0\tb\r\n",
       "line 3 (row 2), column 1 ID: ID 4 appears twice"},
      {"missing ID", "SoundEffectTable.txt", sound + "\t0\ta\r\n", "the row has no ID"},
      {"wrong header", "SoundEffectTable.txt", "ID\tx\tFile\r\n1\t0\ta\r\n",
       "column 3: the name is \"File\", the schema calls it FileName"},
      {"float in an int column", "BulletTable.txt",
       "ID\tU\tTargetType\tFlyType\tSpeed\tFlyEffectID\tBufferID\r\n1\t0\t2.5\t1\t0\t-1\t-1\r\n",
       "column 3 TargetType: \"2.5\" is not a 32-bit integer"},
      {"unknown table", "Other.txt", sound, "not one of the fifteen game tables"},
  };
  for (const Case& c : cases) {
    std::string out;
    // A failed setup returns a non-zero value too, so the message check on the next line is what
    // shows that the compiler refused the file for the intended reason.
    EXPECT_NE(0, RunTablec(c.file, c.content, out)) << c.name;
    EXPECT_NE(std::string::npos, out.find(c.message)) << c.name << "\n" << out;
  }
  std::string out;
  // The accepted counterpart: an empty cell is allowed in a number column other than the ID, and
  // so is a quoted text with doubled quotes inside.
  EXPECT_EQ(0, RunTablec("SoundEffectTable.txt", sound + "1\t0\ta\r\n2\t\t\"b\"\"c\"\r\n", out))
      << out;
}
#endif

}  // namespace
