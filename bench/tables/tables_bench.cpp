// Loading the fifteen game tables three ways (the shipped binary files, the
// text conversion of their exports, and the same rows kept as JSON and read
// with nlohmann-json, what a team might pick instead), and ID lookups.
//
// Goal: the binary load at least ten times faster than the text conversion
// of the same tables. A load figure is the tables' construction (their
// schemas) and reading; their destruction falls outside it: the loops time
// themselves (manual time) and free the tables after the clock stops.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "GameTables.h"
#include "engine/log.h"

namespace {

std::string BinPath(const SGameTableInfo& t) {
  std::string name = t.file;
  return std::string(BORRELS_GENERATED_RESOURCES) + "/data/" + name.substr(0, name.size() - 4) +
         ".bin";
}
std::string TextPath(const SGameTableInfo& t) {
  return std::string(BORRELS_RESOURCES) + "/data/" + t.file;
}
std::string JsonPath(const SGameTableInfo& t) {
  std::string name = t.file;
  return std::string(TABLES_BENCH_JSON_DIR) + "/" + name.substr(0, name.size() - 4) + ".json";
}

using Clock = std::chrono::steady_clock;
using Tables = std::vector<std::unique_ptr<CFSDExcelTable>>;

// The binary files as the launch reads them.
void BM_LoadAllBinary(benchmark::State& state) {
  size_t rows = 0;
  const std::vector<SGameTableInfo>& list = GetGameTableList();
  std::vector<std::string> paths;
  for (const SGameTableInfo& info : list) paths.push_back(BinPath(info));
  Tables tables(list.size());
  for (auto _ : state) {
    rows = 0;
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < list.size(); ++i) {
      tables[i].reset(list[i].create());
      if (!LoadBinExcelTable(paths[i].c_str(), tables[i].get())) state.SkipWithError("load failed");
      rows += tables[i]->GetItemCount();
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    benchmark::DoNotOptimize(tables.data());
    for (auto& t : tables) t.reset();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LoadAllBinary)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The peer: the text exports converted into the same tables.
void BM_LoadAllText(benchmark::State& state) {
  size_t rows = 0;
  const std::vector<SGameTableInfo>& list = GetGameTableList();
  std::vector<std::string> paths;
  for (const SGameTableInfo& info : list) paths.push_back(TextPath(info));
  Tables tables(list.size());
  CExcelTableMng::m_bRemoveExcelQuotation = true;
  for (auto _ : state) {
    rows = 0;
    CExcelTableMng::m_bReadBinFile = false;
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < list.size(); ++i) {
      tables[i].reset(list[i].create());
      if (!tables[i]->ReadFromExcelTextFile(paths[i].c_str(), 1, -1))
        state.SkipWithError("conversion failed");
      rows += tables[i]->GetItemCount();
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    CExcelTableMng::m_bReadBinFile = true;
    benchmark::DoNotOptimize(tables.data());
    for (auto& t : tables) t.reset();
  }
  CExcelTableMng::m_bRemoveExcelQuotation = false;
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LoadAllText)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The JSON alternative: an array of objects keyed by column name, read into
// rows of typed values with a hash index by ID.
struct SJsonTable {
  struct Value {
    uint32_t bits = 0;
    std::string text;
  };
  std::vector<std::vector<Value>> rows;
  std::unordered_map<uint32_t, size_t> byID;
};

void LoadJson(const SGameTableInfo& info, SJsonTable& out) {
  std::ifstream in(JsonPath(info), std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  nlohmann::json doc = nlohmann::json::parse(buf.str());
  const std::vector<SGameTableColumn>& cols = info.columns();
  std::vector<std::string> names;
  for (size_t c = 0; c < cols.size(); ++c)
    names.push_back(cols[c].name.empty() ? "Unused" + std::to_string(c) : cols[c].name);
  out.rows.reserve(doc.size());
  for (const nlohmann::json& obj : doc) {
    std::vector<SJsonTable::Value> row(cols.size());
    for (size_t c = 0; c < cols.size(); ++c) {
      auto it = obj.find(names[c]);
      if (it == obj.end()) continue;
      switch (cols[c].type) {
        case 'u':
          row[c].bits = it->get<uint32_t>();
          break;
        case 'i':
          row[c].bits = static_cast<uint32_t>(it->get<int32_t>());
          break;
        case 'f': {
          float f = it->get<float>();
          std::memcpy(&row[c].bits, &f, 4);
          break;
        }
        default:
          row[c].text = it->get<std::string>();
          break;
      }
    }
    out.byID.emplace(row[0].bits, out.rows.size());
    out.rows.push_back(std::move(row));
  }
}

void BM_LoadAllJson(benchmark::State& state) {
  size_t rows = 0;
  const std::vector<SGameTableInfo>& list = GetGameTableList();
  for (auto _ : state) {
    rows = 0;
    std::vector<SJsonTable> tables(list.size());
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < list.size(); ++i) {
      LoadJson(list[i], tables[i]);
      rows += tables[i].rows.size();
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    benchmark::DoNotOptimize(tables.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LoadAllJson)->Unit(benchmark::kMicrosecond)->UseManualTime();

// FindLn(0, id) on a table loaded from its binary file, over its own IDs in a
// shuffled order; state.range(0) picks the table. Goal: a lookup by ID well
// under a microsecond, since screens and battles look up dozens at a time.
void BM_FindLn(benchmark::State& state) {
  const SGameTableInfo& info = GetGameTableList()[static_cast<size_t>(state.range(0))];
  std::unique_ptr<CFSDExcelTable> t(info.create());
  LoadBinExcelTable(BinPath(info).c_str(), t.get());
  std::vector<int> ids;
  for (uint32_t r = 0; r < t->GetItemCount(); ++r) {
    uint32_t id = 0;
    t->Get(static_cast<int>(r), 0, id, 0u);
    ids.push_back(static_cast<int>(id));
  }
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t->FindLn(0, ids[i]));
    if (++i == ids.size()) i = 0;
  }
  state.SetLabel(info.file);
}
BENCHMARK(BM_FindLn)->Arg(2)->Arg(5)->Arg(8);

// The same lookups in the JSON alternative's hash index, for comparison.
void BM_JsonFindByID(benchmark::State& state) {
  const SGameTableInfo& info = GetGameTableList()[static_cast<size_t>(state.range(0))];
  SJsonTable t;
  LoadJson(info, t);
  std::vector<uint32_t> ids;
  for (auto& r : t.rows) ids.push_back(r[0].bits);
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  size_t i = 0;
  for (auto _ : state) {
    auto it = t.byID.find(ids[i]);
    benchmark::DoNotOptimize(it);
    if (++i == ids.size()) i = 0;
  }
  state.SetLabel(info.file);
}
BENCHMARK(BM_JsonFindByID)->Arg(2)->Arg(5)->Arg(8);

struct QuietLogs {
  QuietLogs() {
    engine::setLogSink([](engine::LogLevel l, const std::string& s) {
      if (l >= engine::LogLevel::Warn) std::fprintf(stderr, "%s\n", s.c_str());
    });
  }
} quietLogs;

}  // namespace
