// A spreadsheet export (tab-separated text, optionally scrambled) read into a
// grid of byte strings by row and column. The typed tables read one once,
// convert every row into their compact form and drop the grid.
//
// Format: TAB ends a cell, CR ends a cell and the line, LF is dropped while the
// current cell is empty (the LF of CR LF) and kept otherwise. A first byte of
// 0x80 marks a scrambled file: every later byte is XORed with a fixed key.
#pragma once

#include <string>
#include <vector>

// XORs one byte (held in an int) with the scramble key, in place.
void CharEncrypt(int& value);
// Strips spreadsheet quoting: an enclosing pair and doubled inner quotes.
void RemoveExcelQuotation(std::string& text);

class CExcelTextTable {
 public:
  enum { kScrambleMarker = 0x80 };

  CExcelTextTable(int initialRows = 1, int initialColumns = 1);
  virtual ~CExcelTextTable() {}

  // Rows are appended after those already held. lastLine counts all lines from
  // 0, skipped ones included; -1 reads to the end. The path is opened directly.
  bool ReadExcelTable(const char* path, int skipLines = 0, int lastLine = -1,
                      bool removeQuotation = false);

  bool SetCell(int row, int col, const char* text);
  // Empty string for any position outside the grid.
  const std::string& GetCell(int row, int col) const;

  // An empty cell gives the default; the typed reads use the C library's
  // decimal conversions (leading digits only).
  bool Get(int row, int col, std::string& text, const char* defaultText) const;
  bool Get(int row, int col, int& value, int defaultValue) const;
  bool Get(int row, int col, float& value, float defaultValue) const;
  bool Get(int row, int col, unsigned long& value, unsigned long defaultValue) const;
  bool Get(int row, int col, long long& value, long long defaultValue) const;

  int FindLn(int col, int value) const;
  int FindLn(int col, const char* text) const;
  int GetDupLns(int col, int value, int* rows, int capacity) const;
  int GetDupLns(int col, const char* text, int* rows, int capacity) const;
  // First row that repeats an earlier one exactly, or -1. The argument is unused.
  int CheckDup(int ignored = 0) const;

  void Reset();

  int GetRowCount() const { return m_nRowCount; }
  int GetColumnCount() const { return m_nColumnCount; }
  // Cells actually present in a row (rows may differ in length); 0 outside the grid.
  int GetRowLength(int row) const;

 private:
  int m_nRowCount = 0;
  int m_nColumnCount = 0;
  int m_nInitRowCount;
  int m_nInitColumnCount;
  std::vector<std::vector<std::string>> m_vecRows;
};
