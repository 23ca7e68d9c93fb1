// Index tables: growth, clipping, merging with duplicate reports, the
// optimisation with its 4096 gap and the balanced write order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ExcelTableMng.h"
#include "table_test_util.h"

namespace {

// Input table with rows for the given IDs (row number = position in the list).
CETIndexTable* MakeTable(const std::vector<uint32_t>& ids, int firstRow = 0) {
  // The list must not be empty, because both results are dereferenced at once.
  uint32_t lo = *std::min_element(ids.begin(), ids.end());
  uint32_t hi = *std::max_element(ids.begin(), ids.end());
  CETIndexTable* t = new CETIndexTable;
  // The table spans every ID from lowest to highest, so holes take entries too: {5, 6, 7, 9} gives
  // base 5 and 4 + 1 = 5 entries, and ID 8 stays without a row.
  t->Init(lo, hi - lo + 1, 1024);
  for (size_t i = 0; i < ids.size(); ++i) t->SetIndex(ids[i], firstRow + static_cast<int>(i));
  return t;
}

struct Span {
  uint32_t base, last;
  bool operator==(const Span& o) const { return base == o.base && last == o.last; }
};
// gtest prints the spans through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Span& s) {
  return os << "[" << s.base << ".." << s.last << "]";
}

// Keeps the order of the list, so comparing the result checks the order of the tables as well as
// their extents.
std::vector<Span> Spans(const ETIndexTableList& list) {
  std::vector<Span> v;
  for (const CETIndexTable* t : list) v.push_back({t->m_dwBaseID, t->GetLastID()});
  return v;
}

// The list holds raw pointers that the test owns. Clearing it afterwards leaves no dangling
// entries behind.
void Free(ETIndexTableList& list) {
  for (CETIndexTable* t : list) delete t;
  list.clear();
}

TEST(IndexTable, SetIndexGrowsAndIgnoresNoRowBeyondCapacity) {
  CETIndexTable t;
  // Base 10 with two entries covers IDs 10 and 11; the 5 is the spare room added when the array
  // grows.
  t.Init(10, 2, 5);
  EXPECT_TRUE(t.SetIndex(50, -1));
  EXPECT_EQ(2u, t.m_dwCapacity) << "storing -1 beyond the capacity changes nothing";
  EXPECT_EQ(2u, t.m_dwCount);
  EXPECT_TRUE(t.SetIndex(0xFFFFFFFFu, 3)) << "the no-ID value is ignored";
  EXPECT_FALSE(t.SetIndex(9, 1)) << "below the base";
  EXPECT_TRUE(t.SetIndex(13, 4));
  // ID 13 has offset 3 and needs 3 + 1 entries; the growth step of 5 comes on top, which makes 9.
  EXPECT_EQ(5u + 3 + 1, t.m_dwCapacity);
  EXPECT_EQ(4u, t.m_dwCount);
  EXPECT_EQ(4, t.GetEntry(13));
  // ID 12 was skipped by the growth and ID 14 lies past the count but within the capacity, so both
  // must read as having no row.
  EXPECT_EQ(-1, t.GetEntry(12));
  EXPECT_EQ(-1, t.GetEntry(14));
  CETIndexTable empty;
  EXPECT_FALSE(empty.SetIndex(1, 1)) << "no array";
}

TEST(IndexTable, ClipLeftAndCopy) {
  // The rows are 5 to 0, 6 to 1, 7 to 2 and 9 to 3, with a hole at 8.
  std::unique_ptr<CETIndexTable> t(MakeTable({5, 6, 7, 9}));
  EXPECT_FALSE(t->ClipLeft(10)) << "past the last ID";
  // Clipping at an ID below the base succeeds and leaves the table as it is.
  EXPECT_TRUE(t->ClipLeft(3));
  EXPECT_EQ(5u, t->m_dwBaseID);
  EXPECT_TRUE(t->ClipLeft(7));
  EXPECT_EQ(7u, t->m_dwBaseID);
  // IDs 7, 8 and 9 remain; the hole at 8 still counts.
  EXPECT_EQ(3u, t->m_dwCount);
  EXPECT_EQ(2, t->GetEntry(7));
  EXPECT_EQ(3, t->GetEntry(9));
  EXPECT_EQ(-1, t->GetEntry(6));
  CETIndexTable copy;
  copy = *t;
  EXPECT_EQ(7u, copy.m_dwBaseID);
  EXPECT_EQ(3, copy.GetEntry(9));
  // Equal contents must sit in a separate array, or a change to one table would show in the other.
  EXPECT_NE(copy.m_pIndex, t->m_pIndex);
}

TEST(IndexTable, MergeReportsDuplicatesAndKeepsTheLowerTablesRow) {
  // One assert for ID 3 in the first merge and one for ID 8 in the second.
  testsupport::expectAsserts(2, "the duplicate ID asserts once per merge");
  // This global supplies the file name in the duplicate message checked below, so it must be set
  // before the merge.
  gstrCurrentFile = "Skills.bin";
  std::unique_ptr<CETIndexTable> low(MakeTable({1, 2, 3}, 0));
  // ID 3 is on row 10 here and on row 2 in the lower table; ID 4 is on row 11.
  std::unique_ptr<CETIndexTable> high(MakeTable({3, 4}, 10));
  LogCapture log;
  // The argument stays owned by its unique_ptr, so the merge must not delete it.
  ASSERT_TRUE(low->Merge(high.get()));
  EXPECT_TRUE(
      log.contains("操作Skills.bin时发现表中有重复的 ID=3 !\r\n\r\n忽略本文件中类似问题？"));
  EXPECT_EQ(1u, log.count("重复的"));
  EXPECT_EQ(2, low->GetEntry(3)) << "the row from the lower table wins";
  EXPECT_EQ(11, low->GetEntry(4));
  EXPECT_EQ(1u, low->m_dwBaseID);
  EXPECT_EQ(4u, low->m_dwCount);

  // Merging a lower table into a higher one keeps the lower one's rows too.
  std::unique_ptr<CETIndexTable> a(MakeTable({8, 9}, 0));
  // ID 8 is on row 21 here and on row 0 in the other table. This table has the smaller base, so 21
  // must win although it is the one passed in.
  std::unique_ptr<CETIndexTable> b(MakeTable({2, 8}, 20));
  ASSERT_TRUE(a->Merge(b.get()));
  EXPECT_EQ(2u, a->m_dwBaseID);
  EXPECT_EQ(20, a->GetEntry(2));
  EXPECT_EQ(21, a->GetEntry(8));
  EXPECT_EQ(1, a->GetEntry(9));
}

// The gap is the number of unused IDs between two used ones: from 3 to 4100 it is 4100 - 3 - 1 =
// 4096, which still stays together, while 4101 gives 4097 and splits.
TEST(IndexTable, OptimizeSplitsOnlyPastTheGap) {
  struct Case {
    const char* name;
    std::vector<std::vector<uint32_t>> inputs;
    std::vector<Span> expected;
  } cases[] = {
      {"gap 4996 splits", {{1, 2, 3, 5000}}, {{1, 3}, {5000, 5000}}},
      {"gap exactly 4096 stays", {{1, 2, 3, 4100}}, {{1, 4100}}},
      {"gap 4097 splits", {{1, 2, 3, 4101}}, {{1, 3}, {4101, 4101}}},
      {"dense", {{7, 8, 9}}, {{7, 9}}},
      {"overlapping inputs merge", {{1, 5}, {3, 4}}, {{1, 5}}},
      {"separate inputs far apart", {{1, 2, 3}, {5000}}, {{1, 3}, {5000, 5000}}},
      {"separate inputs close", {{1, 2, 3}, {100, 101}}, {{1, 101}}},
      {"unsorted input", {{90000}, {10, 11}}, {{10, 11}, {90000, 90000}}},
  };
  for (const Case& c : cases) {
    ETIndexTableList list;
    int row = 0;
    std::vector<std::pair<uint32_t, int>> want;
    for (const auto& ids : c.inputs) {
      list.push_back(MakeTable(ids, row));
      // Row numbers run on across the inputs, matching the first row handed to MakeTable: {1, 5}
      // and {3, 4} give rows 0, 1 and 2, 3.
      for (uint32_t id : ids) want.push_back({id, row++});
    }
    OptimizeETIndexTableList(list, 4096);
    EXPECT_EQ(c.expected, Spans(list)) << c.name;
    // Every row is still found in exactly the table that covers it.
    for (auto& w : want) {
      // Stays -1 when no table holds the ID, which then fails the comparison.
      int found = -1;
      for (const CETIndexTable* t : list)
        if (t->GetEntry(w.first) != -1) found = t->GetEntry(w.first);
      EXPECT_EQ(w.second, found) << c.name << " id " << w.first;
    }
    // The optimiser can change the number of tables, so what is in the list now is freed, not the
    // tables put in.
    Free(list);
  }
}

TEST(IndexTable, OptimizeDuplicateAcrossTablesFirstInBaseOrderWins) {
  // One assert for ID 2 and one for ID 5, the two IDs held by more than one table.
  testsupport::expectAsserts(2, "the duplicate ID across tables asserts");
  gstrCurrentFile = "dup.bin";
  ETIndexTableList list;
  list.push_back(MakeTable({4, 5, 6}, 10));  // base 4
  list.push_back(MakeTable({2, 5}, 20));     // base 2: comes first in base order
  list.push_back(MakeTable({2, 3}, 30));     // equal base 2, later in the list
  LogCapture log;
  OptimizeETIndexTableList(list, 4096);
  EXPECT_TRUE(log.contains("ID=5 !"));
  EXPECT_TRUE(log.contains("ID=2 !"));
  // The used IDs 2 to 6 leave no gap, so everything ends up in one table.
  ASSERT_EQ(1u, list.size());
  const CETIndexTable* t = list.front();
  EXPECT_EQ(20, t->GetEntry(2)) << "equal bases: the earlier table wins";
  EXPECT_EQ(31, t->GetEntry(3));
  EXPECT_EQ(10, t->GetEntry(4));
  // Base 2 goes before base 4, so row 21 beats row 11 although the base 4 table was added first.
  EXPECT_EQ(21, t->GetEntry(5)) << "smaller base wins";
  EXPECT_EQ(12, t->GetEntry(6));
  Free(list);
}

TEST(IndexTable, SaveSortedListWritesBalancedTreeOrder) {
  for (size_t n : {1u, 2u, 3u, 4u, 7u}) {
    ETIndexTableList list;
    // One ID per table makes all records equally long, and base = i * 10 lets the reader recover
    // the position i.
    for (size_t i = 0; i < n; ++i) list.push_back(MakeTable({static_cast<uint32_t>(i * 10)}));
    ScratchFile sf("sorted.bin");
    uint32_t written = 0;
    {
      // The inner scope ends the archive and the file before the bytes are read back.
      CFile f;
      ASSERT_TRUE(f.Open(sf.path(), CFile::eOM_Write));
      CArchive ar(&f, 0, 1024, nullptr);
      SaveSortedList(ar, list, written);
      ar.Close();
    }
    EXPECT_EQ(n, written);
    std::string bytes = sf.ReadAll();
    std::vector<uint32_t> order;
    // Each record takes 20 bytes, with the base ID at offset 4.
    for (size_t off = 0; off + 20 <= bytes.size(); off += 20) {
      uint32_t base;
      std::memcpy(&base, bytes.data() + off + 4, 4);
      order.push_back(base / 10);
    }
    // The middle table (index n / 2) comes first, then the left half, then the right half, each by
    // the same rule. For 7 tables: 3, then 1, 0, 2 from the left and 5, 4, 6 from the right.
    std::vector<uint32_t> expected;
    if (n == 1) expected = {0};
    if (n == 2) expected = {1, 0};
    if (n == 3) expected = {1, 0, 2};
    if (n == 4) expected = {2, 1, 0, 3};
    if (n == 7) expected = {3, 1, 0, 2, 5, 4, 6};
    EXPECT_EQ(expected, order) << n << " tables";
    Free(list);
  }
}

}  // namespace
