// Spreadsheet exports from outside: the first byte chooses the reader's options
// (skipped lines, last line, quote removal) and, for small inputs, a game
// table to convert the text into; the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "GameTables.h"
#include "engine/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::setLogSink([](engine::LogLevel, const std::string&) {}), true);
  (void)quiet;
  if (size < 1) return 0;
  uint8_t opts = data[0];
  // tmpfs when there is one: the file is written and read on every input.
  static const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string path = std::string(base) + "/fuzz_tables_text_" + std::to_string(getpid()) + ".txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);

  int skip = opts & 3;
  int last = (opts & 4) ? skip + ((opts >> 3) & 7) : -1;
  bool quotes = (opts & 0x40) != 0;
  CExcelTextTable text(1 + (opts >> 7), 1);
  if (text.ReadExcelTable(path.c_str(), skip, last, quotes)) {
    for (int r = 0; r < text.GetRowCount(); ++r) {
      for (int c = 0; c < text.GetRowLength(r); ++c) {
        int i;
        float fl;
        unsigned long u;
        long long ll;
        std::string s;
        text.Get(r, c, i, 0);
        text.Get(r, c, fl, 0.f);
        text.Get(r, c, u, 0ul);
        text.Get(r, c, ll, 0LL);
        text.Get(r, c, s, "d");
      }
    }
    text.FindLn(0, 1);
    text.FindLn(1, "a");
    int rows[3];
    text.GetDupLns(0, 0, rows, 3);
    if (text.GetRowCount() < 300) text.CheckDup(0);
  }

  // The text conversion of a game table, on inputs small enough to stay quick.
  if (size < 4096) {
    const auto& tables = GetGameTableList();
    std::unique_ptr<CFSDExcelTable> t(tables[(opts >> 2) % tables.size()].create());
    t->m_bKeepIdxTabList = (opts & 1) != 0;
    CExcelTableMng::m_bReadBinFile = false;
    CExcelTableMng::m_bRemoveExcelQuotation = quotes;
    t->ReadFromExcelTextFile(path.c_str(), skip, -1);
    CExcelTableMng::m_bReadBinFile = true;
    for (uint32_t r = 0; r < t->GetItemCount(); ++r) {
      uint32_t id = 0;
      t->Get(static_cast<int>(r), 0, id, 0u);
      int found = t->FindLn(0, static_cast<int>(id));
      if (found >= static_cast<int>(t->GetItemCount())) __builtin_trap();
    }
  }
  std::remove(path.c_str());
  return 0;
}
