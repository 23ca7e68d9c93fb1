// The whole launch, headless: constructing the application object, the launch
// sequence (tables, Lua configuration, services) and the frames until the
// first scene runs on its own, then the teardown.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "GameApplication.h"
#include "GameTables.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/ref.h"
#include "engine/settings_store.h"
#include "engine/transition.h"

namespace {

namespace fs = std::filesystem;

fs::path ScratchDir() {
  fs::path dir = fs::temp_directory_path() / ("borrels_startup_bench" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

// The tables are process-wide and load once per process; emptying them
// between runs (untimed) makes every timed launch load all fifteen again.
void EmptyTables() {
  for (const SGameTableInfo& t : GetGameTableList()) t.accessor()->Reset();
}

// One launch; returns the frames it took until the first scene ran.
int LaunchOnce() {
  engine::Director& d = engine::Director::instance();
  d.reset();
  d.setFrameSize(engine::Size(640, 960));
  int frames = 0;
  {
    CGameApplication app;
    app.applicationDidFinishLaunching();
    do {
      d.mainLoop(1.0f / 60);
      ++frames;
    } while (dynamic_cast<engine::TransitionScene*>(d.getRunningScene()) && frames < 600);
  }
  d.reset();
  engine::AutoreleasePool::current().clear();
  return frames;
}

void BM_LaunchToFirstScene(benchmark::State& state) {
  fs::path dir = ScratchDir();
  engine::SettingsStore::resetForTesting((dir / "settings.sqlite").string());
  engine::AudioEngine::setInstance(std::make_unique<engine::SilentAudioEngine>());
  LaunchOnce();  // the first-launch keys, so every timed run is a later launch
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyTables();
    state.ResumeTiming();
    frames = LaunchOnce();
  }
  state.counters["frames"] = frames;
  engine::SettingsStore::resetForTesting();
  fs::remove_all(dir);
}
BENCHMARK(BM_LaunchToFirstScene)->Unit(benchmark::kMillisecond);

void BM_FirstLaunchToFirstScene(benchmark::State& state) {
  fs::path dir = ScratchDir();
  engine::AudioEngine::setInstance(std::make_unique<engine::SilentAudioEngine>());
  for (auto _ : state) {
    state.PauseTiming();
    engine::SettingsStore::resetForTesting();
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::SettingsStore::resetForTesting((dir / "settings.sqlite").string());
    EmptyTables();
    state.ResumeTiming();
    LaunchOnce();
  }
  engine::SettingsStore::resetForTesting();
  fs::remove_all(dir);
}
BENCHMARK(BM_FirstLaunchToFirstScene)->Unit(benchmark::kMillisecond);

}  // namespace
