// Fixed-schema tables: text conversion, typed reads and defaults, the binary
// file (round trip, older versions, fewer stored fields) and what a damaged or
// cut-short file does.
#include <gtest/gtest.h>

#include "FSDExcelTable.h"
#include "table_test_util.h"

namespace {

// 0 ID (uint), 1 int def -1, 2 float def 1.5, 3 string "", 4 uint def 0,
// 5 int def 0, 6 string def "dflt".
class CTestTable : public CFlexiExcelTable {
 public:
  // The base gets the field count 7 and ID column 0. Each add then fills one slot, and EndAddField
  // has to come last, because an add after it is reported as a mistake even when the index is
  // valid.
  CTestTable() : CFlexiExcelTable(7, 0) {
    AddField<uint32_t>(0, 0u);
    AddField<int>(1, -1);
    AddField<float>(2, 1.5f);
    AddStringField(3, "");
    AddField<uint32_t>(4, 0u);
    AddField<int>(5, 0);
    AddStringField(6, "dflt");
    EndAddField();
  }
};

// A table without strings: 0 ID (int), 1 int def 1, 2 float def 0.
class CPlainTable : public CFSDExcelTable {
 public:
  // It derives from the base without string support, so its saved file goes straight from the
  // field count to the index tables. Field 1 has a default of 1, so a cell that was not stored can
  // be told from a stored or zeroed 0.
  CPlainTable() : CFSDExcelTable(3, 0) {
    AddField<int>(0, 0);
    AddField<int>(1, 1);
    AddField<float>(2, 0.f);
    EndAddField();
  }
};

// Seven names for the seven fields of CTestTable. LoadText treats this line as a heading, so the
// first line of a body becomes row 0.
const char* kHeader = "ID\tA\tB\tName\tC\tD\tTag\r\n";

// Holds the scratch file as a member, so the file lives as long as the fixture variable in the
// test. Keep the fixture named; a temporary would end before the load.
struct TextFixture {
  explicit TextFixture(const std::string& name, const std::string& body) : file(name) {
    file.Write(kHeader + body);
  }
  ScratchFile file;
};

// The switch between text and binary reading is static and therefore shared by all tables. It is
// off only during this call and is set to true afterwards, which the binary tests rely on.
bool LoadText(CFSDExcelTable& t, const char* path) {
  CExcelTableMng::m_bReadBinFile = false;
  bool ok = t.ReadFromExcelTextFile(path, 1, -1);
  CExcelTableMng::m_bReadBinFile = true;
  return ok;
}

// The -99 is no schema default of either table, so seeing it in a result means that the caller's
// default came back instead of a cell or a schema default.
int GetInt(const CFSDExcelTable& t, int row, int col, int def = -99) {
  int v = def;
  t.Get(row, col, v, def);
  return v;
}
// The output starts at 0 while the caller's default is 12345, so a call that leaves the output
// alone differs from one that writes the default.
uint32_t GetU(const CFSDExcelTable& t, int row, int col) {
  uint32_t v = 0;
  t.Get(row, col, v, 12345u);
  return v;
}
float GetF(const CFSDExcelTable& t, int row, int col) {
  float v = -99;
  t.Get(row, col, v, -99.f);
  return v;
}
// A null pointer from the table becomes the text <null>, which keeps it distinct from an empty
// string. The cut-short test searches for this marker.
std::string GetS(const CFlexiExcelTable& t, int row, int col) {
  const std::string* s = t.GetStringFieldValue(row, col);
  return s ? *s : "<null>";
}

// Every field of every row as text, for comparing two tables.
std::vector<std::string> Dump(const CTestTable& t) {
  // The order of rows is part of the result, so two dumps are equal only when the same rows stand
  // at the same positions.
  std::vector<std::string> out;
  for (uint32_t r = 0; r < t.GetItemCount(); ++r) {
    int row = static_cast<int>(r);
    out.push_back(std::to_string(GetU(t, row, 0)) + "|" + std::to_string(GetInt(t, row, 1)) + "|" +
                  std::to_string(GetF(t, row, 2)) + "|" + GetS(t, row, 3) + "|" +
                  std::to_string(GetU(t, row, 4)) + "|" + std::to_string(GetInt(t, row, 5)) + "|" +
                  GetS(t, row, 6));
  }
  return out;
}

// Rows 0 to 3 have the IDs 10, 11, 13 and 12, deliberately not ascending, so a row number cannot
// be mistaken for an ID offset. Many tests below depend on these positions, so new rows are
// appended after them.
const std::string kRows =
    "10\t5\t1.50005\tSword\t\t\tdflt\r\n"  // float near the default, tag equal to the default
    "11\t\t1.5002\tSword\t7\t-3\tX\r\n"    // same text as row 0: a second pool entry
    "13\t-1\t\t\t\t\t\r\n"                 // all defaults
    "12\t8\t2.25\t\xE6\x96\x87\t4294967295\t9\tY\r\n";

TEST(FSDTable, TextConversionStoresOnlyNonDefaults) {
  testsupport::expectAsserts(1, "converting a string field to float asserts");
  TextFixture fx("conv.txt", kRows);
  CTestTable t;
  ASSERT_TRUE(LoadText(t, fx.file.path()));
  ASSERT_EQ(4u, t.GetItemCount());
  EXPECT_TRUE(t.IsLoaded());

  // Row 0: ID, int 5 and "Sword" stored; the float within 0.0001 of its default is not.
  EXPECT_EQ(12, t.GetRow(0)->m_nDataSize);
  // The text said 1.50005, which is 0.00005 from the default. The exact value is lost and the
  // schema's 1.5 is read back.
  EXPECT_FLOAT_EQ(1.5f, GetF(t, 0, 2));
  // This offset marks a field that takes no space in the row. With columns 2 and 6 left out, the
  // 12 bytes are the ID, the int and the string's pool index, 4 bytes each.
  EXPECT_EQ(CFSDExcelTable::kDefaultOffset, t.GetRow(0)->GetOffset(2));
  EXPECT_EQ(CFSDExcelTable::kDefaultOffset, t.GetRow(0)->GetOffset(6));
  EXPECT_FLOAT_EQ(1.5002f, GetF(t, 1, 2)) << "0.0002 from the default is stored";
  EXPECT_EQ(0, t.GetRow(2)->m_nDataSize - 4) << "an all-default row stores only its ID";

  // A string equal to its default: the default text, and FindLn never finds it.
  EXPECT_EQ("dflt", GetS(t, 0, 6));
  // Row 0 wrote the text dflt and row 2 left the cell empty. Both end up unstored, so they read
  // alike and neither can be found by value.
  EXPECT_EQ("dflt", GetS(t, 2, 6));
  EXPECT_EQ(-1, t.FindLn(6, "dflt"));
  EXPECT_EQ(1, t.FindLn(6, "X"));
  EXPECT_EQ(0, t.FindLn(3, "Sword"));
  EXPECT_EQ("", GetS(t, 2, 3));

  // Typed fields yield the schema default, never the caller's.
  int v = 777;
  // For a typed field a default still counts as a successful read and returns true. The string
  // field further down returns false in the same situation.
  EXPECT_TRUE(t.Get(0, 5, v, -1));
  EXPECT_EQ(0, v) << "empty int cell with schema default 0 reads 0, not the caller's -1";
  EXPECT_EQ(-1, GetInt(t, 1, 1)) << "schema default -1";
  EXPECT_EQ(-3, GetInt(t, 1, 5));
  // The cell text 4294967295 sets all 32 bits. The same bits read as int give -1, so the type of
  // the output variable matters as well as the type of the field.
  EXPECT_EQ(0xFFFFFFFFu, GetU(t, 3, 4));
  EXPECT_EQ(-1, GetInt(t, 3, 4)) << "same 32 bits as int";
  long long ll = 0;
  t.Get(3, 4, ll, 0);
  EXPECT_EQ(4294967295LL, ll) << "unsigned widens with zeros";
  t.Get(1, 5, ll, 0);
  EXPECT_EQ(-3, ll) << "int widens with its sign";
  EXPECT_EQ(2, GetInt(t, 3, 2)) << "float 2.25 as int cuts toward zero";

  // String fields: the caller's default when the field holds its default.
  int idx = 42;
  // Row 2 has no name, so there is no pool index to hand out; the call returns false and the
  // output gets the caller's 42.
  EXPECT_FALSE(t.Get(2, 3, idx, 42));
  EXPECT_EQ(42, idx);
  float f = 3.f;
  LogCapture log;
  EXPECT_FALSE(t.Get(0, 3, f, 3.f)) << "string to float is not supported";
  EXPECT_EQ(3.f, f);

  // Two equal texts in different rows are two pool entries.
  int i0 = -1, i1 = -1;
  t.Get(0, 3, i0, -1);
  t.Get(1, 3, i1, -1);
  // Read as int, a string field gives its index in the pool. Pool entries are not merged, so equal
  // indices mean equal text but different indices prove nothing about the text.
  EXPECT_NE(i0, i1);
  EXPECT_EQ(t.GetStringFieldValue(i0), t.GetStringFieldValue(i1));
  EXPECT_EQ("\xE6\x96\x87", GetS(t, 3, 3));
}

TEST(FSDTable, LookupsByIdAndValue) {
  testsupport::expectAsserts(4, "each string lookup on a field that is not a string asserts");
  TextFixture fx("lookup.txt",
                 kRows +
                     "10\t99\t\t\t\t\t\r\n"  // same ID again: replaces row 0 in the index
                     "\t1\t\t\t\t\t\r\n");   // empty ID: not indexed
  CTestTable t;
  ASSERT_TRUE(LoadText(t, fx.file.path()));
  // The rows are now 10, 11, 13, 12, 10 and an empty ID, which makes six. Duplicates and rows
  // without an ID are still stored and counted; only the index treats them differently.
  ASSERT_EQ(6u, t.GetItemCount());
  EXPECT_EQ(4, t.FindLn(0, 10)) << "the later row with the same ID wins";
  EXPECT_EQ(1, t.FindLn(0, 11));
  EXPECT_EQ(3, t.FindLn(0, 12));
  EXPECT_EQ(2, t.FindLn(0, 13));
  // Row 5 reads 0 in its ID column because that is the default, but an empty ID is not indexed, so
  // looking up 0 finds nothing.
  EXPECT_EQ(-1, t.FindLn(0, 0));
  EXPECT_EQ(-1, t.FindLn(0, 14));
  EXPECT_EQ(-1, t.FindLn(0, -1));
  EXPECT_EQ(-1, t.FindLn(7, 1)) << "column past the schema";
  EXPECT_EQ(3, t.FindLn(1, 8)) << "other columns are scanned";
  int rows[3] = {5, 5, 5};
  // Going through the rows finds both 0 and 4, while the index knows only row 4 for this ID.
  EXPECT_EQ(2, t.GetDupLns(0, 10, rows, 3)) << "no index for GetDupLns";
  EXPECT_EQ(0, rows[0]);
  EXPECT_EQ(4, rows[1]);
  // The unused third slot changes from 5 to 0, which is also a valid row number. Callers have to
  // go by the returned count and not by the contents of the array.
  EXPECT_EQ(0, rows[2]);
  EXPECT_EQ(0, t.GetDupLns(0, 10, nullptr, 3));

  LogCapture log;
  int keep = 31;
  EXPECT_FALSE(t.Get(6, 1, keep, 0));
  // The two kinds of bad position differ: a bad row leaves the output as it was, a bad field
  // overwrites it with the caller's default.
  EXPECT_EQ(31, keep) << "a row outside the table leaves the output alone";
  EXPECT_FALSE(t.Get(0, 9, keep, 5));
  EXPECT_EQ(5, keep) << "a field outside the schema gives the caller's default";
  EXPECT_EQ(nullptr, t.GetStringFieldValue(0, 1)) << "not a string field";
  EXPECT_EQ(-1, t.FindLn(1, "x"));
  EXPECT_EQ("", t.GetStringFieldValue(999));
  EXPECT_GE(log.count("Assert failed"), 4u);
}

TEST(FSDTable, FarApartIdsStayCheap) {
  // IDs 1, 4000000000 and 4100 come unsorted. One array from the lowest to the highest ID would
  // need about four billion entries.
  ScratchFile f("far.txt");
  f.Write(std::string(kHeader) +
          "1\t\t\t\t\t\t\r\n4000000000\t2\t\t\t\t\t\r\n4100\t3\t\t\t\t\t\r\n");
  CTestTable t;
  t.m_bKeepIdxTabList = true;
  ASSERT_TRUE(LoadText(t, f.path()));
  EXPECT_EQ(0, t.FindLn(0, 1));
  // FindLn takes an int, so an ID above 2147483647 is passed as the negative number with the same
  // 32 bits and still has to match.
  EXPECT_EQ(1, t.FindLn(0, static_cast<int>(4000000000u)));
  EXPECT_EQ(2, t.FindLn(0, 4100));
  size_t entries = 0;
  for (auto& kv : t.GetIndexMap()) entries += kv.second->m_dwCapacity;
  // The capacities of all index tables are added up, so the limit covers reserved space and not
  // only entries in use.
  EXPECT_LT(entries, 20000u);
  EXPECT_EQ(3u, t.GetIndexMap().size()) << "4100 - 2 > 4096: three tables";
}

TEST(FSDTable, ColumnCountMismatchKeepsRowsButFails) {
  testsupport::expectAsserts(
      2, "a row with the wrong column count asserts, and so does the failed text read");
  ScratchFile f("wide.txt");
  // Eight cells against seven fields. The load reports failure, yet the row stays and the table
  // counts as loaded, so a false result does not mean an empty table.
  f.Write(std::string(kHeader) + "1\t2\t3\t4\t5\t6\t7\t8\r\n");
  CTestTable t;
  LogCapture log;
  EXPECT_FALSE(LoadText(t, f.path()));
  EXPECT_TRUE(t.IsLoaded());
  EXPECT_EQ(1u, t.GetItemCount());
  EXPECT_TRUE(log.contains("Assert failed"));

  CTestTable missing;
  EXPECT_FALSE(LoadText(missing, "no_such_table.txt"));
  EXPECT_TRUE(
      log.contains("CFSDExcelTable::ReadFromExcelTextFile()：打开数据表(no_such_table.txt)失败"));
  // The file exists and opens, but with nothing after the heading the read still returns false.
  ScratchFile h("headeronly.txt");
  h.Write(kHeader);
  EXPECT_FALSE(LoadText(missing, h.path())) << "no rows";
}

TEST(FSDTable, SchemaMistakesAreReported) {
  testsupport::expectAsserts(6,
                             "two late field adds, a field count below 1, a bad index, a used slot "
                             "and a read without a schema each assert");
  LogCapture log;
  CTestTable t;
  // Each of these two calls reports the late add plus its own mistake, four asserts in total.
  // Index 7 has no slot and is refused; slot 1 exists, so that add goes through.
  EXPECT_FALSE(t.AddField<int>(7, 0)) << "index past the field count";
  EXPECT_TRUE(t.AddField<int>(1, 3)) << "after EndAddField: reported, then done";
  EXPECT_EQ(4u, log.count("Assert failed")) << "late add twice, bad index, used slot";
  // A field count of 0 is reported by the constructor itself, after the count of four was checked.
  // The ID column -2 becomes -1, and the read without a schema below brings the total to six.
  struct CNone : CFSDExcelTable {
    CNone() : CFSDExcelTable(0, -2) {}
  } none;
  EXPECT_EQ(0, none.GetFieldCount());
  EXPECT_EQ(-1, none.GetIDColumn());
  ScratchFile f("none.txt");
  f.Write("1\r\n");
  EXPECT_FALSE(LoadText(none, f.path())) << "no schema";
}

// ---------------------------------------------------------------- binary files

std::string SaveToBytes(CFSDExcelTable& t, const char* name) {
  // The bytes are read back before the scratch file object goes out of scope, so the caller holds
  // a copy that does not depend on the file.
  ScratchFile out(name);
  EXPECT_TRUE(t.Save(out.path()));
  return out.ReadAll();
}

// The default name matters: the damage test looks for the path of load.bin in the log. Loading
// goes through LoadBinExcelTable, so its own failure message is covered along with the table's.
bool LoadBytes(CFSDExcelTable& t, const std::string& bytes, const char* name = "load.bin") {
  ScratchFile f(name);
  f.Write(bytes);
  return LoadBinExcelTable(f.path(), &t);
}

TEST(FSDBinary, RoundTripKeepsEveryFieldAndTheIndex) {
  testsupport::expectAsserts(1, "loading a table twice asserts");
  TextFixture fx("rt.txt", kRows + "70000\t1\t\t\t\t\t\r\n");
  CTestTable src;
  src.m_bKeepIdxTabList = true;
  ASSERT_TRUE(LoadText(src, fx.file.path()));
  std::string bytes = SaveToBytes(src, "rt.bin");
  // The table itself still answers after saving.
  EXPECT_EQ(4, src.FindLn(0, 70000));
  EXPECT_EQ(1, src.FindLn(0, 11));

  // Header: version 2, ID column 0, reserved, 7 fields, reserved, 5 strings.
  Bytes head;
  // The five strings are Sword twice, the name in row 3, and the tags X and Y. The tag of row 0
  // equals its default and the new row has no text, so neither adds one.
  head.u32(2).u32(0).u32(0).u32(7).u32(0).u32(5);
  ASSERT_GT(bytes.size(), head.s.size());
  EXPECT_EQ(head.s, bytes.substr(0, head.s.size()));

  CTestTable dst;
  ASSERT_TRUE(LoadBytes(dst, bytes));
  // The dump covers values and row order but not the index, so the IDs are looked up separately
  // below.
  EXPECT_EQ(Dump(src), Dump(dst));
  EXPECT_EQ(7, dst.GetStoredFieldCount());
  for (int id : {10, 11, 12, 13, 70000}) EXPECT_EQ(src.FindLn(0, id), dst.FindLn(0, id)) << id;
  EXPECT_EQ(2u, dst.GetIndexMap().size()) << "the gap to 70000 is split";
  EXPECT_EQ(-1, dst.FindLn(0, 14));

  LogCapture log;
  // Only the binary read refuses a loaded table. A second text load into the same table is allowed
  // and adds its rows, as StringPoolsAcrossTwoLoads shows.
  EXPECT_FALSE(dst.Read("whatever.bin")) << "a loaded table refuses a second load";
  EXPECT_TRUE(log.contains("Assert failed"));
}

TEST(FSDBinary, PlainTableHasNoStringSection) {
  ScratchFile f("plain.txt");
  f.Write("ID\tA\tB\r\n5\t1\t0.5\r\n6\t2\t\r\n");
  CPlainTable t;
  t.m_bKeepIdxTabList = true;
  ASSERT_TRUE(LoadText(t, f.path()));
  std::string bytes = SaveToBytes(t, "plain.bin");
  Bytes want;
  want.u32(2).u32(0).u32(0).u32(3);  // version, ID column, reserved, fields
  want.u32(1);                       // one index table, at offset 16
  // One index table: flag 1, first ID 5, grow step 4096, two entries, then the row for ID 5 and
  // the row for ID 6.
  want.u32(1).u32(5).u32(4096).u32(2).i32(0).i32(1);
  want.u32(2);                                             // rows
  // A row is its data size, the data, then one 16-bit offset per field, where 0xFFFF means the
  // default. The cell 1 equals the default of field 1, so the float follows the ID directly at
  // offset 4.
  want.u32(8).i32(5).f32(0.5f).u16(0).u16(0xFFFF).u16(4);  // 5, default 1, 0.5
  // Here the empty float is left out and the int 2 takes offset 4. The same offset holds different
  // fields in different rows, so data can be read only through the offsets.
  want.u32(8).i32(6).i32(2).u16(0).u16(4).u16(0xFFFF);
  EXPECT_EQ(want.s, bytes);
  CPlainTable back;
  ASSERT_TRUE(LoadBytes(back, bytes));
  EXPECT_EQ(1, GetInt(back, 0, 1));
  EXPECT_FLOAT_EQ(0.5f, GetF(back, 0, 2));
  EXPECT_EQ(1, back.FindLn(0, 6));
}

TEST(FSDBinary, SaveWithoutKeptListStillWritesTheIndex) {
  TextFixture fx("nokeep.txt", kRows);
  CTestTable src;  // m_bKeepIdxTabList stays false
  ASSERT_TRUE(LoadText(src, fx.file.path()));
  // With the flag off no list remains after the load, yet lookups work before and after saving,
  // and the saved file still carries an index.
  EXPECT_TRUE(src.GetIndexList().empty());
  std::string bytes = SaveToBytes(src, "nokeep.bin");
  EXPECT_EQ(3, src.FindLn(0, 12));
  CTestTable dst;
  ASSERT_TRUE(LoadBytes(dst, bytes));
  EXPECT_EQ(3, dst.FindLn(0, 12));
  CTestTable unloaded;
  ScratchFile never("never.bin");
  EXPECT_FALSE(unloaded.Save(never.path())) << "nothing loaded, nothing saved";
}

// Plain-table file with the given header, index tables and rows.
std::string PlainFile(int version, int storedFields, const std::string& index,
                      const std::string& rows) {
  // The sections have to follow in this order: header, index tables, rows. Nothing in the file
  // marks where one begins, so a wrong length in one shifts everything after it.
  Bytes b;
  b.u32(static_cast<uint32_t>(version));
  // Version 0 goes from the version number straight to the index tables. It carries no field
  // count, so its rows have to be read with the count of the table's own schema.
  if (version != 0) b.u32(0).u32(0).u32(static_cast<uint32_t>(storedFields));
  b.s += index;
  b.s += rows;
  return b.s;
}

// Entry i holds the row of ID base + i, so base 5 with {0, 1} maps ID 5 to row 0 and ID 6 to row
// 1. With flag 0 the grow step is not written.
std::string OneIndex(uint32_t flag, uint32_t base, std::vector<int32_t> rows) {
  Bytes b;
  b.u32(1).u32(flag).u32(base);
  if (flag) b.u32(4096);
  b.u32(static_cast<uint32_t>(rows.size()));
  for (int32_t r : rows) b.i32(r);
  return b.s;
}

std::string TwoPlainRows() {
  Bytes b;
  b.u32(2);
  // This row takes 22 bytes: 4 for the size, 12 of data and three 2-byte offsets. The damage test
  // cuts the file by that number, so a change here needs a change there.
  b.u32(12).i32(5).i32(7).f32(0.5f).u16(0).u16(4).u16(8);
  // Only the ID 6 is stored. Both other fields are marked as default, so field 1 reads 1.
  b.u32(4).i32(6).u16(0).u16(0xFFFF).u16(0xFFFF);
  return b.s;
}

TEST(FSDBinary, OlderVersionsAndIndexFormats) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"version 0", PlainFile(0, 0, OneIndex(1, 5, {0, 1}), TwoPlainRows())},
      {"version 1", PlainFile(1, 3, OneIndex(1, 5, {0, 1}), TwoPlainRows())},
      {"version 2, index without grow step",
       PlainFile(2, 3, OneIndex(0, 5, {0, 1}), TwoPlainRows())},
  };
  for (const Case& c : cases) {
    CPlainTable t;
    ASSERT_TRUE(LoadBytes(t, c.bytes)) << c.name;
    ASSERT_EQ(2u, t.GetItemCount()) << c.name;
    EXPECT_EQ(0, t.FindLn(0, 5)) << c.name;
    EXPECT_EQ(1, t.FindLn(0, 6)) << c.name;
    EXPECT_EQ(7, GetInt(t, 0, 1)) << c.name;
    EXPECT_FLOAT_EQ(0.5f, GetF(t, 0, 2)) << c.name;
    EXPECT_EQ(1, GetInt(t, 1, 1)) << c.name;
  }
  CPlainTable flag0;
  // Picked by position: entry 2 is the index without a grow step, and the table then uses 1024.
  // Reordering the cases would break this check.
  ASSERT_TRUE(LoadBytes(flag0, cases[2].bytes));
  EXPECT_EQ(1024u, flag0.GetIndexMap().begin()->second->m_dwGrowStep);
}

TEST(FSDBinary, FewerStoredFieldsThanTheSchema) {
  // Written by a 5-field schema; read into the 7-field one.
  Bytes b;
  // Five stored fields and a pool with the single text Axe. A table with strings has its pool
  // between the header and the index tables.
  b.u32(2).u32(0).u32(0).u32(5).u32(0).u32(1).str("Axe");
  b.s += OneIndex(1, 40, {0});
  b.u32(1);
  // Sixteen bytes of data: ID 40, int 9, float 4.0 and pool index 0, which is Axe. Five offsets
  // follow instead of seven, and reading seven would run into whatever comes next.
  b.u32(16).u32(40).i32(9).f32(4.f).i32(0);
  b.u16(0).u16(4).u16(8).u16(12).u16(0xFFFF);
  CTestTable t;
  ASSERT_TRUE(LoadBytes(t, b.s));
  EXPECT_EQ(5, t.GetStoredFieldCount());
  EXPECT_EQ(9, GetInt(t, 0, 1));
  EXPECT_FLOAT_EQ(4.f, GetF(t, 0, 2));
  EXPECT_EQ("Axe", GetS(t, 0, 3));
  // The caller's 55 is not used, because a field missing from an older file is treated like a cell
  // that holds its default.
  EXPECT_EQ(0, GetInt(t, 0, 5, 55)) << "field 5 was not stored: schema default";
  EXPECT_EQ("dflt", GetS(t, 0, 6));
  // Saving writes the current schema's 7 offsets.
  t.m_bKeepIdxTabList = true;
  std::string again = SaveToBytes(t, "fewer.bin");
  CTestTable t2;
  ASSERT_TRUE(LoadBytes(t2, again));
  EXPECT_EQ(7, t2.GetStoredFieldCount());
  EXPECT_EQ(Dump(t), Dump(t2));
}

TEST(FSDBinary, NoIndexTablesMeansNoLookups) {
  CPlainTable t;
  ASSERT_TRUE(LoadBytes(t, PlainFile(2, 3, Bytes().u32(0).s, TwoPlainRows())));
  EXPECT_EQ(2u, t.GetItemCount());
  EXPECT_EQ(7, GetInt(t, 0, 1));
  // Row 0 does have ID 5, but the ID column is answered from the index alone. Without index tables
  // there is no scan to fall back on, unlike for other columns.
  EXPECT_EQ(-1, t.FindLn(0, 5));
  EXPECT_EQ(-1, t.FindLn(0, 6));
}

TEST(FSDBinary, StringPoolsAcrossTwoLoads) {
  testsupport::expectAsserts(2, "the second load's duplicate ID asserts");
  TextFixture fx("pool.txt", kRows);
  CTestTable src;
  src.m_bKeepIdxTabList = true;
  ASSERT_TRUE(LoadText(src, fx.file.path()));
  std::string bytes = SaveToBytes(src, "pool.bin");

  // Strings already in the pool: the loaded indices are moved past them.
  CTestTable t;
  // Two entries occupy the pool before the load, so a stored string index n has to become n + 2.
  // Without that shift the loaded rows would show old0 and old1.
  EXPECT_EQ(0, t.AddStringFieldValue("old0"));
  EXPECT_EQ(1, t.AddStringFieldValue("old1"));
  ASSERT_TRUE(LoadBytes(t, bytes));
  EXPECT_EQ(2 + src.GetStringCount(), t.GetStringCount());
  EXPECT_EQ(Dump(src), Dump(t));
  EXPECT_EQ("old1", t.GetStringFieldValue(1));

  // Two text loads into one table: both files' rows and IDs, duplicates reported.
  ScratchFile second("pool2.txt");
  second.Write(std::string(kHeader) + "13\t1\t\tLate\t\t\t\r\n20\t2\t\tNew\t\t\tZ\r\n");
  // Both settings must give the same answers, as the second load has to extend the index whether
  // or not the list from the first was kept. Each pass raises one assert for ID 13, two in total.
  for (bool keep : {true, false}) {
    CTestTable two;
    two.m_bKeepIdxTabList = keep;
    ASSERT_TRUE(LoadText(two, fx.file.path()));
    LogCapture log;
    ASSERT_TRUE(LoadText(two, second.path()));
    // The duplicate is stored as row 4 although lookups by ID never return it. ID 20 therefore
    // lands in row 5.
    EXPECT_EQ(6u, two.GetItemCount());
    EXPECT_TRUE(log.contains("ID=13 !")) << keep;
    EXPECT_TRUE(log.contains("pool2.txt")) << keep;
    // Between two loads the earlier row keeps the ID, while inside a single file the later row
    // takes it, as LookupsByIdAndValue checks.
    EXPECT_EQ(2, two.FindLn(0, 13)) << "the first load's row wins";
    EXPECT_EQ(5, two.FindLn(0, 20)) << keep;
    EXPECT_EQ(0, two.FindLn(0, 10)) << "first load still indexed, keep=" << keep;
    EXPECT_EQ("New", GetS(two, 5, 3));
    EXPECT_EQ("Z", GetS(two, 5, 6));
    EXPECT_EQ("Sword", GetS(two, 0, 3));
  }
}

// A saved test table with its rows; used by the damage tests.
std::string GoodFile() {
  // Built on the first call and kept for the whole process. Callers get a copy, so cutting or
  // changing it does not affect other tests.
  static std::string bytes;
  if (bytes.empty()) {
    TextFixture fx("good.txt", kRows + "9000\t1\t2\tLast\t3\t4\tW\r\n");
    CTestTable t;
    t.m_bKeepIdxTabList = true;
    LoadText(t, fx.file.path());
    bytes = SaveToBytes(t, "good.bin");
  }
  return bytes;
}

TEST(FSDBinary, EveryCutShortFileKeepsItsCompleteRows) {
  testsupport::expectAsserts(80, "each cut-short copy reads past the end of its data");
  std::string good = GoodFile();
  CTestTable full;
  ASSERT_TRUE(LoadBytes(full, good));
  std::vector<std::string> all = Dump(full);
  ASSERT_EQ(5u, all.size());
  size_t lastKept = 0;
  // Starts at length 0 and stops one byte short of the whole file, so a cut falls inside each
  // section and at each border between them.
  for (size_t len = 0; len < good.size(); ++len) {
    CTestTable t;
    LogCapture log;
    // A cut-short file still counts as loaded and returns true. The log line is the only sign of
    // the damage, so callers cannot detect it from the result.
    ASSERT_TRUE(LoadBytes(t, good.substr(0, len))) << len;
    EXPECT_TRUE(t.IsLoaded()) << len;
    EXPECT_TRUE(log.contains("is cut short or damaged")) << len;
    std::vector<std::string> kept = Dump(t);
    ASSERT_LE(kept.size(), all.size()) << len;
    EXPECT_GE(kept.size(), lastKept) << "a longer prefix never keeps fewer rows";
    lastKept = kept.size();
    // Rows kept are whole; strings cut off read as null, never as garbage.
    for (size_t r = 0; r < kept.size(); ++r) {
      if (kept[r].find("<null>") == std::string::npos) {
        EXPECT_EQ(all[r], kept[r]) << len;
      }
      uint32_t id = GetU(t, static_cast<int>(r), 0);
      // The index comes before the rows in the file, so a cut among the rows leaves entries for
      // rows that were lost. A lookup has to give -1 for those and not a row number past the end.
      int found = t.FindLn(0, static_cast<int>(id));
      EXPECT_TRUE(found == -1 || found < static_cast<int>(kept.size())) << len;
    }
  }
  EXPECT_EQ(4u, lastKept) << "only the last row is missing from the longest prefix";
}

TEST(FSDBinary, DamagedFilesAreReportedAndSafe) {
  testsupport::expectAsserts(5,
                             "of the damaged files that do not load, two read past their end, two "
                             "fail the read and one stores a field count below 1");
  Bytes rowsHuge;
  // The file ends right after this count, so it must not be used to reserve memory or to loop
  // before it is compared with the bytes that remain.
  rowsHuge.u32(0x7FFFFFFF);
  Bytes negSize;
  negSize.u32(1).i32(-8);
  Bytes badOffset;
  // The row itself is complete: 4 bytes of data with ID 5. Field 1 claims offset 200, far past
  // those 4 bytes, so the row is kept and that field falls back to its default.
  badOffset.u32(1).u32(4).i32(5).u16(0).u16(200).u16(0xFFFF);
  Bytes badIndex;
  // ID 5 points to row 0 and ID 6 to row 7. The file holds one complete row, so the entry for ID 6
  // has to be dropped.
  badIndex.u32(1).u32(1).u32(5).u32(4096).u32(2).i32(0).i32(7);
  Bytes hugeIndex;
  // 0x40000000 entries of 4 bytes are 0x100000000 bytes, which becomes 0 in 32 bits. A size check
  // done in 32 bits would let this count pass.
  hugeIndex.u32(1).u32(1).u32(5).u32(4096).u32(0x40000000);
  Bytes wrapIndex;
  // Base 0xFFFFFFF0 plus 0x20 entries ends at 0x100000010, which wraps to 0x10 in 32 bits, so the
  // end of the range would lie below its start.
  wrapIndex.u32(1).u32(1).u32(0xFFFFFFF0u).u32(4096).u32(0x20);
  Bytes manyTables;
  manyTables.u32(0xFFFFFFFFu);
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
    const char* log;
    // Zero means that the row count is not checked, not that the table has to be empty; the loop
    // below compares only values other than zero.
    uint32_t rows;
  } cases[] = {
      {"row count past the end", PlainFile(2, 3, Bytes().u32(0).s, rowsHuge.s), true,
       "cut short or damaged", 0},
      {"negative data size", PlainFile(2, 3, Bytes().u32(0).s, negSize.s), true,
       "cut short or damaged", 0},
      {"offset outside the data", PlainFile(2, 3, Bytes().u32(0).s, badOffset.s), true,
       "offsets outside", 1},
      {"index names a missing row",
       PlainFile(2, 3, badIndex.s, TwoPlainRows().substr(0, 4) + TwoPlainRows().substr(4, 22)),
       true, "name rows that do not exist", 1},
      {"index entry count past the end", PlainFile(2, 3, hugeIndex.s, ""), true,
       "cut short or damaged", 0},
      {"index runs past the last ID", PlainFile(2, 3, wrapIndex.s, ""), true,
       "cut short or damaged", 0},
      {"index table count past the end", PlainFile(2, 3, manyTables.s, ""), true,
       "cut short or damaged", 0},
      {"stored field count huge", PlainFile(2, 0x7FFFFFFF, Bytes().u32(0).s, TwoPlainRows()), true,
       "cut short or damaged", 0},
      {"stored field count negative", PlainFile(2, -3, Bytes().u32(0).s, TwoPlainRows()), true,
       "stored field count below 1", 0},
      {"unknown version", PlainFile(3, 3, Bytes().u32(0).s, TwoPlainRows()), false,
       "/load.bin) failed!", 0},
      {"negative version", Bytes().i32(-1).s, false, "version -1", 0},
  };
  for (const Case& c : cases) {
    // A new table for each case, since a loaded one refuses a second binary load.
    CPlainTable t;
    LogCapture log;
    EXPECT_EQ(c.loads, LoadBytes(t, c.bytes)) << c.name;
    EXPECT_TRUE(log.contains(c.log)) << c.name;
    if (!c.loads) {
      EXPECT_TRUE(log.contains("Load excel file(" + ScratchFile::PathFor("load.bin") + ") failed!"))
          << c.name;
    }
    if (c.rows) {
      EXPECT_EQ(c.rows, t.GetItemCount()) << c.name;
    }
    // Whatever was kept reads safely.
    for (uint32_t r = 0; r < t.GetItemCount(); ++r)
      for (int col = 0; col < 3; ++col) GetInt(t, static_cast<int>(r), col);
    // No case leaves a usable entry for ID 6, so this holds for all of them, including the one
    // whose index names row 7 for it.
    EXPECT_EQ(-1, t.FindLn(0, 6)) << c.name;
  }
  // The offset pointing outside the data reads as the default.
  CPlainTable t;
  LogCapture quiet;
  // Entry 2 is the case with offset 200. The ID next to the bad field still reads 5, so one bad
  // offset does not spoil the rest of the row.
  ASSERT_TRUE(LoadBytes(t, cases[2].bytes));
  EXPECT_EQ(5, GetInt(t, 0, 0));
  EXPECT_EQ(1, GetInt(t, 0, 1));
}

TEST(FSDBinary, DamagedStringSection) {
  Bytes huge;
  // The header promises 0x10000000 strings and then ends, so no string can be read.
  huge.u32(2).u32(0).u32(0).u32(7).u32(0).u32(0x10000000);
  Bytes longString;
  // One string claims 0x7FFFFFF0 bytes but only three follow. The partial text is not added to the
  // pool, which stays at 0 strings.
  longString.u32(2).u32(0).u32(0).u32(7).u32(0).u32(1).u32(0x7FFFFFF0).s += "abc";
  for (const std::string& bytes : {huge.s, longString.s}) {
    CTestTable t;
    LogCapture log;
    EXPECT_TRUE(LoadBytes(t, bytes));
    EXPECT_TRUE(log.contains("cut short or damaged"));
    EXPECT_EQ(0u, t.GetItemCount());
    EXPECT_EQ(0, t.GetStringCount());
  }
}

TEST(FSDBinary, StartUpLoaders) {
  testsupport::expectAsserts(2, "the empty binary file reads past its end and fails the read");
  std::string good = GoodFile();
  ScratchFile bin("startup.bin");
  bin.Write(good);
  CTestTable t;
  {
    LogCapture log;
    // Only startup.bin was written, so a successful load proves that the name was changed before
    // the file was looked up.
    std::string txt = ScratchFile::PathFor("startup.txt");
    EXPECT_TRUE(LoadExcelTable(txt.c_str(), &t)) << ".txt becomes .bin";
    EXPECT_TRUE(log.lines.empty());
  }
  EXPECT_EQ(5u, t.GetItemCount());
  CTestTable missing;
  LogCapture log;
  // The log has to be compared before the next loader call, because the check expects exactly one
  // line and LoadBinExcelTable adds its own messages to the same capture.
  EXPECT_FALSE(LoadExcelTable("scratch_no_such_table.txt", &missing));
  // Not an error that stops the launch, but a player's broken install must
  // say which table it lacks: one line, naming the file.
  EXPECT_EQ(
      (std::vector<std::string>{
          "Load excel file(scratch_no_such_table.bin) failed: not found in the search paths"}),
      log.lines);
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_FALSE(LoadBinExcelTable("scratch_no_such_table.bin", &missing));
  EXPECT_TRUE(
      log.contains("CFSDExcelTable::Read() : Open the file (scratch_no_such_table.bin) failed!"));
  EXPECT_TRUE(log.contains("Load excel file(scratch_no_such_table.bin) failed!"));
  ScratchFile empty("empty.bin");
  empty.Write("");
  CTestTable e;
  // A file of zero bytes loads as an empty table and returns true, while a missing file returns
  // false and leaves the table unloaded. The two cases have to stay distinct.
  EXPECT_TRUE(LoadBinExcelTable(empty.path(), &e));
  EXPECT_TRUE(e.IsLoaded());
  EXPECT_EQ(0u, e.GetItemCount());
}

}  // namespace
