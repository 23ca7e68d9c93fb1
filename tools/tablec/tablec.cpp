// tablec: compiles one spreadsheet export (Resources/data/*.txt) into its
// binary table file with the table library itself: the text conversion of the
// table's own class, then Save with the index kept. Before converting it checks
// every cell against the schema and names the table, line and column of each
// mistake; after saving it loads the file back and compares every field.
//
//   tablec IN.txt OUT.bin      compile (the build runs this for each table)
//   tablec --json IN.txt OUT   write the rows as JSON instead (benchmarks)
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "GameTables.h"
#include "engine/log.h"

namespace fs = std::filesystem;

namespace {

std::string g_table;  // file name of the table, for messages
int g_errors = 0;

void Error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Error(const char* fmt, ...) {
  ++g_errors;
  if (g_errors > 30) return;
  std::fprintf(stderr, "tablec: error: %s: ", g_table.c_str());
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
  std::fputc('\n', stderr);
}

std::string ColumnName(const SGameTableColumn& c, int index) {
  return c.name.empty() ? "Unused" + std::to_string(index) : c.name;
}

bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseFloat(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
  out = v;
  return true;
}

// Every row must have exactly the schema's columns and every typed cell must
// be empty or a number of its type; IDs must be present and unique.
void CheckText(const CExcelTextTable& text, const std::vector<SGameTableColumn>& cols) {
  int fields = static_cast<int>(cols.size());
  if (text.GetRowCount() < 1) {
    Error("the file is empty; the first line must name the columns");
    return;
  }
  if (text.GetRowLength(0) != fields)
    Error("line 1 (the column names) has %d columns, the schema has %d", text.GetRowLength(0),
          fields);
  for (int c = 0; c < fields && c < text.GetRowLength(0); ++c) {
    if (!cols[c].name.empty() && text.GetCell(0, c) != cols[c].name)
      Error("line 1, column %d: the name is \"%s\", the schema calls it %s", c + 1,
            text.GetCell(0, c).c_str(), cols[c].name.c_str());
  }
  std::set<long long> ids;
  for (int r = 1; r < text.GetRowCount(); ++r) {
    int line = r + 1;
    if (text.GetRowLength(r) != fields) {
      Error("line %d (row %d) has %d columns, the schema has %d", line, r, text.GetRowLength(r),
            fields);
      continue;
    }
    for (int c = 0; c < fields; ++c) {
      const std::string& cell = text.GetCell(r, c);
      std::string where = "line " + std::to_string(line) + " (row " + std::to_string(r) +
                          "), column " + std::to_string(c + 1) + " " + ColumnName(cols[c], c);
      if (c == 0 && cell.empty()) {
        Error("%s: the row has no ID", where.c_str());
        continue;
      }
      if (cell.empty()) continue;
      long long iv = 0;
      double fv = 0;
      bool parsed = true;
      switch (cols[c].type) {
        case 'u':
          // -1 is the tables' "none" (all bits set).
          parsed = ParseInt(cell, -1, 0xFFFFFFFFLL, iv);
          if (!parsed)
            Error("%s: \"%s\" is not an unsigned 32-bit number (or -1)", where.c_str(),
                  cell.c_str());
          break;
        case 'i':
          parsed = ParseInt(cell, INT32_MIN, INT32_MAX, iv);
          if (!parsed) Error("%s: \"%s\" is not a 32-bit integer", where.c_str(), cell.c_str());
          break;
        case 'f':
          parsed = ParseFloat(cell, fv);
          if (!parsed) Error("%s: \"%s\" is not a number", where.c_str(), cell.c_str());
          break;
        default:
          break;
      }
      if (c == 0 && parsed) {
        if (iv == -1 || (cols[0].type == 'u' && iv == 0xFFFFFFFFLL))
          Error("%s: -1 is not an ID", where.c_str());
        else if (!ids.insert(iv & 0xFFFFFFFFLL).second)
          Error("%s: ID %s appears twice", where.c_str(), cell.c_str());
      }
    }
  }
  if (text.GetRowCount() < 2) Error("the table has no rows");
}

// One row's fields as comparable text (strings by value, numbers by their bits).
std::string RowKey(const CFSDExcelTable& t, int row, const std::vector<SGameTableColumn>& cols) {
  std::string key;
  for (size_t c = 0; c < cols.size(); ++c) {
    int col = static_cast<int>(c);
    if (cols[c].type == 's') {
      const std::string* s = static_cast<const CFlexiExcelTable&>(t).GetStringFieldValue(row, col);
      key += s ? "\"" + *s + "\"" : "<null>";
    } else {
      uint32_t v = 0;
      t.Get(row, col, v, 0u);
      key += std::to_string(v);
    }
    key += '\t';
  }
  return key;
}

bool Verify(const CFSDExcelTable& made, const char* binPath, const SGameTableInfo& info) {
  std::unique_ptr<CFSDExcelTable> back(info.create());
  if (!LoadBinExcelTable(binPath, back.get())) {
    Error("the written file %s does not load", binPath);
    return false;
  }
  const std::vector<SGameTableColumn>& cols = info.columns();
  if (back->GetItemCount() != made.GetItemCount()) {
    Error("the written file has %u rows, the text %u", back->GetItemCount(), made.GetItemCount());
    return false;
  }
  for (uint32_t r = 0; r < made.GetItemCount(); ++r) {
    int row = static_cast<int>(r);
    if (RowKey(made, row, cols) != RowKey(*back, row, cols)) {
      Error("row %u reads back differently from the written file", r);
      return false;
    }
    uint32_t id = 0;
    made.Get(row, 0, id, 0u);
    if (back->FindLn(0, static_cast<int>(id)) != row) {
      Error("ID %u is not found at row %u in the written file", id, r);
      return false;
    }
  }
  return true;
}

int WriteJson(const CFSDExcelTable& t, const SGameTableInfo& info, const char* outPath) {
  const std::vector<SGameTableColumn>& cols = info.columns();
  nlohmann::json rows = nlohmann::json::array();
  for (uint32_t r = 0; r < t.GetItemCount(); ++r) {
    int row = static_cast<int>(r);
    nlohmann::json obj = nlohmann::json::object();
    for (size_t c = 0; c < cols.size(); ++c) {
      int col = static_cast<int>(c);
      std::string name = ColumnName(cols[c], col);
      switch (cols[c].type) {
        case 'u': {
          uint32_t v = 0;
          t.Get(row, col, v, 0u);
          obj[name] = v;
          break;
        }
        case 'i': {
          int v = 0;
          t.Get(row, col, v, 0);
          obj[name] = v;
          break;
        }
        case 'f': {
          float v = 0;
          t.Get(row, col, v, 0.f);
          obj[name] = v;
          break;
        }
        default: {
          const std::string* s =
              static_cast<const CFlexiExcelTable&>(t).GetStringFieldValue(row, col);
          obj[name] = s ? *s : "";
          break;
        }
      }
    }
    rows.push_back(std::move(obj));
  }
  std::ofstream out(outPath, std::ios::binary);
  out << rows.dump(1);
  if (!out) {
    Error("cannot write %s", outPath);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = argc == 4 && std::strcmp(argv[1], "--json") == 0;
  if (!(argc == 3 || json)) {
    std::fprintf(stderr, "usage: tablec IN.txt OUT.bin | tablec --json IN.txt OUT.json\n");
    return 2;
  }
  const char* inPath = argv[json ? 2 : 1];
  const char* outPath = argv[json ? 3 : 2];
  g_table = fs::path(inPath).filename().string();
  const SGameTableInfo* info = FindGameTable(g_table);
  if (!info) {
    Error("not one of the fifteen game tables");
    return 1;
  }
  const std::vector<SGameTableColumn>& cols = info->columns();

  // Spreadsheet exports quote cells that hold quotes, tabs or line breaks.
  CExcelTableMng::m_bRemoveExcelQuotation = true;
  CExcelTextTable text(1, 1);
  if (!text.ReadExcelTable(inPath, 0, -1, true)) {
    Error("cannot read %s", inPath);
    return 1;
  }
  CheckText(text, cols);
  if (g_errors) {
    std::fprintf(stderr, "tablec: %s: %d error(s); no binary file written\n", g_table.c_str(),
                 g_errors);
    return 1;
  }

  // The library reports through the logging assertion; any of it here is a failure.
  int libraryErrors = 0;
  engine::setLogSink([&](engine::LogLevel level, const std::string& line) {
    std::fprintf(stderr, "tablec: %s: %s\n", g_table.c_str(), line.c_str());
    if (level >= engine::LogLevel::Warn || line.rfind("Assert failed", 0) == 0) ++libraryErrors;
  });

  std::unique_ptr<CFSDExcelTable> table(info->create());
  table->m_bKeepIdxTabList = true;
  CExcelTableMng::m_bReadBinFile = false;
  bool ok = table->ReadFromExcelTextFile(inPath, 1, -1);
  CExcelTableMng::m_bReadBinFile = true;
  if (!ok || libraryErrors) {
    Error("the text conversion failed");
    return 1;
  }
  if (json) return WriteJson(*table, *info, outPath);

  fs::path out(outPath);
  std::error_code ec;
  if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
  // Written beside the target and renamed, so a failed build never leaves a
  // half-written table where the game would load it.
  std::string tmp = out.string() + ".tmp";
  if (!table->Save(tmp.c_str()) || libraryErrors) {
    Error("cannot write %s", tmp.c_str());
    fs::remove(tmp, ec);
    return 1;
  }
  if (!Verify(*table, tmp.c_str(), *info) || libraryErrors) {
    fs::remove(tmp, ec);
    return 1;
  }
  fs::rename(tmp, out, ec);
  if (ec) {
    Error("cannot rename %s to %s: %s", tmp.c_str(), outPath, ec.message().c_str());
    return 1;
  }
  return 0;
}
