// Small fixture tables for game tests: rows written as a spreadsheet export
// (tab-separated, a header line, CR LF line ends, each row padded with empty
// cells to the schema's width) into the program's scratch folder and loaded
// into one of the game's own table instances. No test framework here, so the
// helper programs that tests start can use it too.
#pragma once

#include <string>
#include <vector>

#include "GameTables.h"
#include "temp_dir.h"

namespace testsupport {

// Names of the fixture tables that failed to load since the last clear.
inline std::vector<std::string>& TableLoadFailures() {
  static std::vector<std::string> failures;
  return failures;
}

// Replaces the table's rows with `rows`; false (and the name recorded in
// TableLoadFailures) when the table did not load.
inline bool LoadTable(CFSDExcelTable* table, const std::string& name,
                      const std::vector<std::string>& rows) {
  auto pad = [table](std::string r) {
    int cells = 1;
    for (char c : r) cells += c == '\t';
    for (; cells < table->GetFieldCount(); ++cells) r += "\t";
    return r;
  };
  std::string text = pad("header") + "\r\n";
  for (const auto& r : rows) text += pad(r) + "\r\n";
  std::string path = processTempDir().file(name);
  writeFile(path, text);
  table->Reset();
  bool bin = CExcelTableMng::m_bReadBinFile;
  CExcelTableMng::m_bReadBinFile = false;
  bool ok = table->ReadExcelTable(path.c_str(), 1, -1);
  CExcelTableMng::m_bReadBinFile = bin;
  if (!ok) TableLoadFailures().push_back(name);
  return ok;
}

}  // namespace testsupport
