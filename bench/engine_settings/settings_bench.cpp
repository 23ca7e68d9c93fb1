// Cost of a durable settings write, of a batch of ten and of a read. The store
// lives in a scratch folder under $TMPDIR (default /tmp), so the figures
// include that disk's fsync.
//
// Goal: saving after a battle or a purchase (a few keys, each durable) never
// costs a visible frame, and a batch of keys costs about one write, not ten;
// a read is cheap enough for any screen to ask on entry.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/settings_store.h"

using engine::SettingsStore;

namespace {

class ScratchStore {
 public:
  ScratchStore() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/settings-bench-XXXXXX";
    dir_ = ::mkdtemp(tmpl.data());
    store.open(dir_ + "/settings.sqlite");
  }
  ~ScratchStore() {
    store.close();
    std::filesystem::remove_all(dir_);
  }
  SettingsStore store;

 private:
  std::string dir_;
};

void BM_SettingsWriteDurable(benchmark::State& state) {
  ScratchStore s;
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(s.store.setInt("score", ++i));
}
BENCHMARK(BM_SettingsWriteDurable)->Unit(benchmark::kMicrosecond);

void BM_SettingsBatchOf10(benchmark::State& state) {
  ScratchStore s;
  static const std::string keys[] = {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9"};
  int i = 0;
  for (auto _ : state) {
    SettingsStore::Batch batch(s.store);
    ++i;
    for (const std::string& k : keys) s.store.setInt(k, i);
  }
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_SettingsBatchOf10)->Unit(benchmark::kMicrosecond);

void BM_SettingsRead(benchmark::State& state) {
  ScratchStore s;
  for (int i = 0; i < 200; ++i) s.store.setInt("key" + std::to_string(i), i);
  const std::string key = "key117";
  for (auto _ : state) benchmark::DoNotOptimize(s.store.getInt(key));
}
BENCHMARK(BM_SettingsRead);

}  // namespace
