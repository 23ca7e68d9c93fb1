// The spreadsheet text reader: line ends, skipped lines, the scramble marker,
// quote removal, typed reads and searches.
#include <gtest/gtest.h>

#include "ExcelTextTable.h"
#include "table_test_util.h"

namespace {

// Rows can differ in length, so each is read to its own length and a comparison also catches
// missing or extra cells.
std::vector<std::vector<std::string>> Grid(const CExcelTextTable& t) {
  std::vector<std::vector<std::string>> g;
  for (int r = 0; r < t.GetRowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < t.GetRowLength(r); ++c) row.push_back(t.GetCell(r, c));
    g.push_back(row);
  }
  return g;
}

// Writing G({...}) in an EXPECT macro puts the braces inside parentheses; otherwise the
// preprocessor would split the argument at the commas.
typedef std::vector<std::vector<std::string>> G;

// CR ends a row, and LF is dropped only at the start of a cell. That is how the LF of a CR LF pair
// disappears: it comes first in the next row's first cell. A final line end adds no empty row.
TEST(ExcelTextTable, LineEnds) {
  struct Case {
    const char* name;
    std::string text;
    G expected;
  } cases[] = {
      {"CR LF, last line without CR", "a\tb\r\nc\td\r\ne\tf", {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
      {"LF alone never ends a line", "a\tb\nc\td\n", {{"a", "b\nc", "d\n"}}},
      {"LF at the start of a cell vanishes", "a\t\nb\r", {{"a", "b"}}},
      {"empty line is a row with one empty cell", "a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}},
      {"CR alone", "x\ry\r", {{"x"}, {"y"}}},
      {"empty cells are kept", "\t\tz\r\n", {{"", "", "z"}}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    ScratchFile f("lineends.txt");
    f.Write(c.text);
    CExcelTextTable t(1, 1);
    ASSERT_TRUE(t.ReadExcelTable(f.path())) << c.name;
    EXPECT_EQ(c.expected, Grid(t)) << c.name;
  }
}

TEST(ExcelTextTable, SkipAndLastLine) {
  ScratchFile f("skip.txt");
  f.Write("h0\r\nh1\r\nr2\r\nr3\r\nr4\r\nr5\r\n");
  CExcelTextTable t(1, 1);
  // Lines count from 0 and the last line is included: skipping 2 and ending at 4 keeps r2, r3 and
  // r4.
  ASSERT_TRUE(t.ReadExcelTable(f.path(), 2, 4));
  EXPECT_EQ(G({{"r2"}, {"r3"}, {"r4"}}), Grid(t));
  // Rows are appended after those already held.
  ASSERT_TRUE(t.ReadExcelTable(f.path(), 5, -1));
  // The second read skipped five lines and, with -1 as last line, ran to the end of the file,
  // adding r5 alone.
  EXPECT_EQ(G({{"r2"}, {"r3"}, {"r4"}, {"r5"}}), Grid(t));

  CExcelTextTable none(1, 1);
  EXPECT_FALSE(none.ReadExcelTable("this_file_does_not_exist.txt", 2, 1))
      << "last line before the skipped ones is refused before opening";
  EXPECT_FALSE(none.ReadExcelTable("this_file_does_not_exist.txt"));
}

TEST(ExcelTextTable, ScrambledFileReadsLikeItsPlainSource) {
  // Holds bytes above 0x7F, quotes and a last line without a line end, so the scrambled path is
  // tried on all of these.
  std::string plain = "ID\tText\r\n7\t\xE4\xBD\xA0\xE5\xA5\xBD \"x\"\r\n8\tend";
  // The marker is a single byte in front of the scrambled text and must not show up in the first
  // cell.
  std::string scrambled(1, static_cast<char>(CExcelTextTable::kScrambleMarker));
  // Unsigned, so that a byte such as 0xE4 reaches CharEncrypt as 228 and not as a negative number.
  for (unsigned char ch : plain) {
    int v = ch;
    CharEncrypt(v);
    scrambled.push_back(static_cast<char>(v));
  }
  ScratchFile a("plain.txt"), b("scrambled.txt");
  a.Write(plain);
  b.Write(scrambled);
  CExcelTextTable ta(1, 1), tb(1, 1);
  ASSERT_TRUE(ta.ReadExcelTable(a.path()));
  ASSERT_TRUE(tb.ReadExcelTable(b.path()));
  // Makes sure the grid comparison below does not pass on two empty tables.
  EXPECT_EQ(3, tb.GetRowCount());
  EXPECT_EQ(Grid(ta), Grid(tb));

  // A plain file whose first byte happens to be 0x80 is taken as scrambled.
  ScratchFile c("marker.txt");
  // The literal is split because a hex escape takes every hex digit that follows, and A and B are
  // hex digits.
  c.Write(
      "\x80"
      "AB");
  CExcelTextTable tc(1, 1);
  ASSERT_TRUE(tc.ReadExcelTable(c.path()));
  int x = 'A', y = 'B';
  CharEncrypt(x);
  CharEncrypt(y);
  // The reader is expected to apply CharEncrypt to the stored bytes, the same call that scrambled
  // the text above, so the function has to undo itself.
  EXPECT_EQ(std::string({static_cast<char>(x), static_cast<char>(y)}), tc.GetCell(0, 0));
}

// A single quote vanishes and a run of two or more becomes one quote. In "say ""hi""" the runs of
// 1, 2 and 3 give nothing, one quote and one quote.
TEST(ExcelTextTable, QuoteRemoval) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\"say \"\"hi\"\"\"", "say \"hi\""},
      {"\"\"\"\"", "\""},
      {"plain", "plain"},
      {"a\"\"b", "a\"b"},
      {"x\"\"\"\"\"y", "x\"y"},
      {"\"quoted\"", "quoted"},
      {"\"", ""},
      {"\"abc\"def", "abcdef"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    RemoveExcelQuotation(s);
    EXPECT_EQ(c.out, s) << "input: " << c.in;
  }
  ScratchFile f("quotes.txt");
  f.Write("\"a\"\"b\"\t\"\"\"\"\r\n");
  CExcelTextTable kept(1, 1), removed(1, 1);
  // The fourth argument turns quote removal on or off; the same file is read both ways.
  ASSERT_TRUE(kept.ReadExcelTable(f.path(), 0, -1, false));
  ASSERT_TRUE(removed.ReadExcelTable(f.path(), 0, -1, true));
  EXPECT_EQ("\"a\"\"b\"", kept.GetCell(0, 0));
  EXPECT_EQ("a\"b", removed.GetCell(0, 0));
  EXPECT_EQ("\"", removed.GetCell(0, 1));
}

TEST(ExcelTextTable, CellsAndTypedReads) {
  CExcelTextTable t(4, 3);
  ASSERT_TRUE(t.SetCell(0, 0, "12abc"));
  ASSERT_TRUE(t.SetCell(0, 1, "-7"));
  ASSERT_TRUE(t.SetCell(0, 2, "2.5"));
  // Row 1, column 4 lies outside the 3 columns given to the constructor, so the table has to grow.
  // The value is too large for a signed 32-bit number.
  ASSERT_TRUE(t.SetCell(1, 4, "4294967295"));
  EXPECT_FALSE(t.SetCell(-1, 0, "x"));
  EXPECT_FALSE(t.SetCell(0, -1, "x"));
  // The refused null must leave the cell alone: the read of 12 further down still finds the old
  // text.
  EXPECT_FALSE(t.SetCell(0, 0, nullptr));
  // The counts follow the highest cell written, (1, 4), and not the sizes 4 and 3 given to the
  // constructor.
  EXPECT_EQ(2, t.GetRowCount());
  EXPECT_EQ(5, t.GetColumnCount());
  EXPECT_EQ("", t.GetCell(-1, 0));
  EXPECT_EQ("", t.GetCell(0, 999));
  EXPECT_EQ("", t.GetCell(99, 0));

  int i = 0;
  // The number ends at the first character that is not a digit, so 12abc reads as 12 and the
  // default is not used.
  t.Get(0, 0, i, 5);
  EXPECT_EQ(12, i);
  t.Get(0, 1, i, 5);
  EXPECT_EQ(-7, i);
  t.Get(0, 3, i, 5);
  EXPECT_EQ(5, i) << "an empty cell gives the default";
  float f = 0;
  t.Get(0, 2, f, 1.f);
  EXPECT_FLOAT_EQ(2.5f, f);
  unsigned long u = 0;
  t.Get(1, 4, u, 0);
  EXPECT_EQ(4294967295ul, u);
  long long ll = 0;
  t.Get(0, 1, ll, 0);
  EXPECT_EQ(-7, ll);
  std::string s;
  t.Get(1, 0, s, "dflt");
  EXPECT_EQ("dflt", s);
  // A null default must give an empty string, since building a std::string from null is undefined.
  t.Get(1, 0, s, nullptr);
  EXPECT_EQ("", s);
}

TEST(ExcelTextTable, SearchesAndDuplicates) {
  ScratchFile f("search.txt");
  // The LF after the 3 has no CR before it, so it stays in that cell and row 2 holds "3\n" and
  // "c". Rows 1 and 3 are the equal pair, and row 4 has just one cell.
  f.Write("1\ta\r\n2\tb\r\n3\n\tc\r\n2\tb\r\n5\r\n");
  CExcelTextTable t(1, 1);
  ASSERT_TRUE(t.ReadExcelTable(f.path()));
  EXPECT_EQ(1, t.FindLn(0, 2));
  EXPECT_EQ(-1, t.FindLn(0, 9));
  EXPECT_EQ(1, t.FindLn(1, "b")) << "first match wins";
  EXPECT_EQ(-1, t.FindLn(1, "zz"));
  // Filled with 9 so that cleared entries can be told from untouched ones.
  int rows[4] = {9, 9, 9, 9};
  EXPECT_EQ(2, t.GetDupLns(0, 2, rows, 4));
  EXPECT_EQ(1, rows[0]);
  EXPECT_EQ(3, rows[1]);
  // The cleared value 0 is also a valid row number, so callers must go by the returned count.
  EXPECT_EQ(0, rows[2]) << "unused entries are cleared";
  // Two rows match, but the count returned is limited to the room in the array.
  EXPECT_EQ(1, t.GetDupLns(1, "b", rows, 1)) << "stops at the capacity";
  // The result is the later row of the pair; -1, as after the Reset, means no duplicate.
  EXPECT_EQ(3, t.CheckDup(0)) << "rows 1 and 3 are equal";
  t.Reset();
  EXPECT_EQ(0, t.GetRowCount());
  EXPECT_EQ(-1, t.CheckDup(0));
}

}  // namespace
