// Binary table files from outside: the first byte picks one of the fifteen game
// tables, the rest is the file. Loads it with LoadBinExcelTable, reads every
// field of every row, looks up every ID, then saves and reloads the table.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "GameTables.h"
#include "engine/log.h"

namespace {

// tmpfs when there is one: the file is written and read on every input.
std::string ScratchPath(const char* what) {
  static const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(base) + "/fuzz_tables_bin_" + std::to_string(getpid()) + what;
}

void Exercise(CFSDExcelTable& t) {
  CFlexiExcelTable* flexi = dynamic_cast<CFlexiExcelTable*>(&t);
  for (uint32_t r = 0; r < t.GetItemCount(); ++r) {
    int row = static_cast<int>(r);
    for (int c = 0; c < t.GetFieldCount(); ++c) {
      int i = 0;
      float f = 0;
      uint32_t u = 0;
      long long ll = 0;
      t.Get(row, c, i, 0);
      t.Get(row, c, f, 0.f);
      t.Get(row, c, u, 0u);
      t.Get(row, c, ll, 0LL);
      if (flexi && t.GetField(c)->GetType() == 0) {
        const std::string* s = flexi->GetStringFieldValue(row, c);
        if (s && !s->empty()) flexi->FindLn(c, s->c_str());
      }
    }
    uint32_t id = 0;
    t.Get(row, 0, id, 0u);
    t.FindLn(0, static_cast<int>(id));
  }
  t.FindLn(0, 7);
  t.FindLn(1, 0);
  int rows[4];
  t.GetDupLns(1, 0, rows, 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::setLogSink([](engine::LogLevel, const std::string&) {}), true);
  (void)quiet;
  if (size < 1) return 0;
  const auto& tables = GetGameTableList();
  const SGameTableInfo& info = tables[data[0] % tables.size()];
  std::string path = ScratchPath(".bin");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);

  std::unique_ptr<CFSDExcelTable> t(info.create());
  t->m_bKeepIdxTabList = true;
  if (LoadBinExcelTable(path.c_str(), t.get())) {
    Exercise(*t);
    // What was kept must save and load again.
    std::string again = ScratchPath("_again.bin");
    if (t->Save(again.c_str())) {
      std::unique_ptr<CFSDExcelTable> back(info.create());
      if (!LoadBinExcelTable(again.c_str(), back.get()) ||
          back->GetItemCount() != t->GetItemCount())
        __builtin_trap();
      Exercise(*back);
    }
    std::remove(again.c_str());
  }
  std::remove(path.c_str());
  return 0;
}
