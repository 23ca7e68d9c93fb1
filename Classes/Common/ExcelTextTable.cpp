/*
 * Parses tab-separated text byte by byte into rows of strings and answers lookups on them.
 * ReadExcelTable unscrambles, splits and unquotes the bytes and hands each finished cell to
 * SetCell, which grows the grid and raises the row and column counts. The typed reads and the
 * searches go through GetCell or GetRowLength, so positions outside the grid are handled there.
 * Row lengths can differ, and the searches pass over rows too short for the column.
 */
#include "ExcelTextTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The scramble key; the writer (tools) and this reader share it.
const int kCharKey = 0x5A;
// GetCell returns a reference, so its empty result must outlive the call.
const std::string kEmpty;
}  // namespace

// XOR undoes itself, so the same call scrambles and unscrambles: 0x41 becomes 0x1B, and 0x1B
// becomes 0x41 again.
void CharEncrypt(int& value) { value = (value ^ kCharKey) & 0xFF; }

// The cell "a ""b""" loses its first and last quote, then the doubled ones shrink, which leaves a
// "b". A cell that does not open with a quote still has its runs of quotes collapsed.
void RemoveExcelQuotation(std::string& text) {
  if (!text.empty() && text[0] == '"') {
    text.erase(0, 1);
    // A malformed cell ("abc"def) keeps what follows its last quote.
    size_t last = text.rfind('"');
    if (last != std::string::npos) text.erase(last, 1);
  }
  // Collapse every run of quotes to one; a single left-to-right pass gives the
  // same result as restarting the search after each replacement.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '"' && !out.empty() && out.back() == '"') continue;
    out.push_back(c);
  }
  text.swap(out);
}

CExcelTextTable::CExcelTextTable(int initialRows, int initialColumns)
    : m_nInitRowCount(initialRows < 1 ? 1 : initialRows),
      m_nInitColumnCount(initialColumns < 1 ? 1 : initialColumns) {}

bool CExcelTextTable::ReadExcelTable(const char* path, int skipLines, int lastLine,
                                     bool removeQuotation) {
  if (lastLine >= 0 && skipLines > 0 && lastLine < skipLines) return false;
  if (!path) return false;
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;

  int c = std::fgetc(f);
  bool scrambled = c == kScrambleMarker;
  // Without the marker the first byte belongs to the first cell and must go back.
  if (!scrambled && c != EOF) std::ungetc(c, f);

  std::string cell;
  int col = 0;
  int row = m_nRowCount;
  int toSkip = skipLines > 0 ? skipLines : 0;
  int linesDone = 0;
  bool ok = true;
  while ((c = std::fgetc(f)) != EOF) {
    if (scrambled) CharEncrypt(c);
    if (c == '\n') {
      if (!cell.empty()) cell.push_back('\n');
    } else if (c == '\t') {
      if (removeQuotation) RemoveExcelQuotation(cell);
      if (toSkip == 0 && !SetCell(row, col, cell.c_str())) {
        ok = false;
        break;
      }
      cell.clear();
      ++col;
    } else if (c == '\r') {
      if (removeQuotation) RemoveExcelQuotation(cell);
      if (toSkip > 0) {
        --toSkip;
      } else {
        if (!SetCell(row, col, cell.c_str())) {
          ok = false;
          break;
        }
        // Skipped lines do not advance the row, so the lines kept fill consecutive rows.
        ++row;
      }
      cell.clear();
      ++linesDone;
      col = 0;
      if (lastLine >= 0 && linesDone > lastLine) break;
    } else {
      cell.push_back(static_cast<char>(c));
    }
  }
  // A last line without a CR still has its final cell pending here; an empty one is dropped.
  if (ok && c == EOF && !cell.empty()) {
    if (removeQuotation) RemoveExcelQuotation(cell);
    if (toSkip == 0) ok = SetCell(row, col, cell.c_str());
  }
  std::fclose(f);
  if (!ok) return false;
  // SetCell may have added blank rows up to the initial size; those past the last filled row go.
  if (linesDone > 0 && static_cast<int>(m_vecRows.size()) > m_nRowCount)
    m_vecRows.resize(static_cast<size_t>(m_nRowCount));
  return true;
}

bool CExcelTextTable::SetCell(int row, int col, const char* text) {
  if (row < 0 || col < 0 || !text) return false;
  size_t r = static_cast<size_t>(row);
  if (r >= m_vecRows.size()) {
    if (row + 1 < m_nInitRowCount) {
      m_vecRows.resize(static_cast<size_t>(m_nInitRowCount));
    } else {
      // Appending one by one and growing to row + 1 end in the same grid.
      m_vecRows.resize(r + 1);
    }
  }
  std::vector<std::string>& cells = m_vecRows[r];
  size_t cc = static_cast<size_t>(col);
  if (cc >= cells.size()) {
    if (col + 1 < m_nInitColumnCount) {
      cells.resize(static_cast<size_t>(m_nInitColumnCount));
    } else {
      cells.resize(cc + 1);
    }
  }
  cells[cc] = text;
  // The counts follow written cells, not padding: with 10 initial rows, a write to row 0 gives 10
  // rows in the grid but a count of 1.
  if (m_nColumnCount < col + 1) m_nColumnCount = col + 1;
  if (m_nRowCount < row + 1) m_nRowCount = row + 1;
  return true;
}

// The reference points into the grid and is good only until the next SetCell, read or Reset.
const std::string& CExcelTextTable::GetCell(int row, int col) const {
  if (row < 0 || col < 0 || static_cast<size_t>(row) >= m_vecRows.size()) return kEmpty;
  const std::vector<std::string>& cells = m_vecRows[static_cast<size_t>(row)];
  if (static_cast<size_t>(col) >= cells.size()) return kEmpty;
  return cells[static_cast<size_t>(col)];
}

int CExcelTextTable::GetRowLength(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= m_vecRows.size()) return 0;
  return static_cast<int>(m_vecRows[static_cast<size_t>(row)].size());
}

bool CExcelTextTable::Get(int row, int col, std::string& text, const char* defaultText) const {
  const std::string& cell = GetCell(row, col);
  if (cell.empty()) {
    text = defaultText ? defaultText : "";
  } else {
    text = cell;
  }
  return true;
}

bool CExcelTextTable::Get(int row, int col, int& value, int defaultValue) const {
  const std::string& cell = GetCell(row, col);
  // Only an empty cell takes the default: 12abc reads as 12 and abc as 0.
  value = cell.empty() ? defaultValue : static_cast<int>(std::strtol(cell.c_str(), nullptr, 10));
  return true;
}

bool CExcelTextTable::Get(int row, int col, float& value, float defaultValue) const {
  const std::string& cell = GetCell(row, col);
  value = cell.empty() ? defaultValue : static_cast<float>(std::strtod(cell.c_str(), nullptr));
  return true;
}

bool CExcelTextTable::Get(int row, int col, unsigned long& value,
                          unsigned long defaultValue) const {
  const std::string& cell = GetCell(row, col);
  // strtoul accepts a minus sign, so -1 becomes the largest unsigned long.
  value = cell.empty() ? defaultValue : std::strtoul(cell.c_str(), nullptr, 10);
  return true;
}

bool CExcelTextTable::Get(int row, int col, long long& value, long long defaultValue) const {
  const std::string& cell = GetCell(row, col);
  value = cell.empty() ? defaultValue : std::strtoll(cell.c_str(), nullptr, 10);
  return true;
}

int CExcelTextTable::FindLn(int col, int value) const {
  for (int r = 0; r < static_cast<int>(m_vecRows.size()); ++r) {
    if (col < 0 || col >= GetRowLength(r)) continue;
    int v = 0;
    // An empty cell within the row reads as 0, so a search for 0 matches it.
    Get(r, col, v, 0);
    if (v == value) return r;
  }
  return -1;
}

int CExcelTextTable::FindLn(int col, const char* text) const {
  if (!text) return -1;
  for (int r = 0; r < static_cast<int>(m_vecRows.size()); ++r) {
    if (col < 0 || col >= GetRowLength(r)) continue;
    if (GetCell(r, col) == text) return r;
  }
  return -1;
}

// Unused entries are 0, which is also a valid row, so read only as many as the result says.
int CExcelTextTable::GetDupLns(int col, int value, int* rows, int capacity) const {
  if (!rows || capacity <= 0) return 0;
  std::memset(rows, 0, sizeof(int) * static_cast<size_t>(capacity));
  int n = 0;
  for (int r = 0; r < static_cast<int>(m_vecRows.size()) && n < capacity; ++r) {
    if (col < 0 || col >= GetRowLength(r)) continue;
    int v = 0;
    Get(r, col, v, 0);
    if (v == value) rows[n++] = r;
  }
  return n;
}

int CExcelTextTable::GetDupLns(int col, const char* text, int* rows, int capacity) const {
  if (!rows || capacity <= 0 || !text) return 0;
  std::memset(rows, 0, sizeof(int) * static_cast<size_t>(capacity));
  int n = 0;
  for (int r = 0; r < static_cast<int>(m_vecRows.size()) && n < capacity; ++r) {
    if (col < 0 || col >= GetRowLength(r)) continue;
    if (GetCell(r, col) == text) rows[n++] = r;
  }
  return n;
}

// Tries each row against all later ones, comparing length and every cell. Rows A, B, B, A give 3,
// because row 0 is tried first.
int CExcelTextTable::CheckDup(int) const {
  for (size_t a = 0; a < m_vecRows.size(); ++a)
    for (size_t b = a + 1; b < m_vecRows.size(); ++b)
      if (m_vecRows[a] == m_vecRows[b]) return static_cast<int>(b);
  return -1;
}

void CExcelTextTable::Reset() {
  m_vecRows.clear();
  m_nRowCount = 0;
  m_nColumnCount = 0;
}
