// The launch, headless, two ways. In process: constructing the application
// object, the launch sequence (tables, Lua configuration, services) and the
// frames until the first scene runs on its own, then the teardown; a later
// launch (settings already written) and a first one. As a whole process: the
// desktop host run for one headless frame, from spawn to exit, with its
// settings in a scratch folder.
//
// Goal: a one-frame headless run of the game under 50 ms as a whole process.
// The loops time themselves (manual time): emptying the tables, the picture
// caches and the settings between launches stays outside the figures, so each
// timed launch reads and decodes its pictures as a new process would.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GameApplication.h"
#include "GameTables.h"
#include "engine/animation.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/ref.h"
#include "engine/settings_store.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture.h"
#include "engine/texture_cache.h"
#include "engine/transition.h"

namespace {

namespace fs = std::filesystem;

fs::path ScratchDir() {
  fs::path dir = fs::temp_directory_path() / ("borrels_startup_bench" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The tables are process-wide and load once per process; emptying them
// between runs (untimed) makes every timed launch load all fifteen again.
void EmptyTables() {
  for (const SGameTableInfo& t : GetGameTableList()) t.accessor()->Reset();
}

// Pictures are cached process-wide too; a new process decodes them again.
void EmptyPictureCaches() {
  engine::AnimationCache::instance().removeAllAnimations();
  engine::SpriteFrameCache::instance().removeSpriteFrames();
  engine::TextureCache::instance().removeAllTextures();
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
    EmptyTables();
    EmptyPictureCaches();
    const Clock::time_point start = Clock::now();
    frames = LaunchOnce();
    state.SetIterationTime(Since(start));
  }
  state.counters["frames"] = frames;
  engine::SettingsStore::resetForTesting();
  fs::remove_all(dir);
}
BENCHMARK(BM_LaunchToFirstScene)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FirstLaunchToFirstScene(benchmark::State& state) {
  fs::path dir = ScratchDir();
  engine::AudioEngine::setInstance(std::make_unique<engine::SilentAudioEngine>());
  for (auto _ : state) {
    engine::SettingsStore::resetForTesting();
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::SettingsStore::resetForTesting((dir / "settings.sqlite").string());
    EmptyTables();
    EmptyPictureCaches();
    const Clock::time_point start = Clock::now();
    LaunchOnce();
    state.SetIterationTime(Since(start));
  }
  engine::SettingsStore::resetForTesting();
  fs::remove_all(dir);
}
BENCHMARK(BM_FirstLaunchToFirstScene)->Unit(benchmark::kMillisecond)->UseManualTime();

// The first screen's seven pictures (the sign-in and the kit's sheet it
// draws), decoded from bytes already in memory: the decoding a launch does
// before its first frame, without the file reads.
void BM_DecodeFirstScreenPictures(benchmark::State& state) {
  const char* const names[] = {"scene/UI.png",         "scene/wrinima.png", "scene/board.png",
                               "scene/SignIn.png",     "scene/sign.png",    "scene/signLock.png",
                               "scene/signDisable.png"};
  std::vector<std::vector<uint8_t>> files;
  size_t pixels = 0;
  for (const char* name : names) {
    files.emplace_back();
    engine::DecodedImage img;
    std::string error;
    if (!engine::FileUtils::instance().getFileData(name, files.back()) ||
        !engine::decodeImage(files.back().data(), files.back().size(), img, error)) {
      state.SkipWithError(name);
      return;
    }
    pixels += img.rgba.size() / 4;
  }
  for (auto _ : state) {
    for (const std::vector<uint8_t>& bytes : files) {
      engine::DecodedImage img;
      std::string error;
      benchmark::DoNotOptimize(engine::decodeImage(bytes.data(), bytes.size(), img, error));
      benchmark::DoNotOptimize(img.rgba.data());
    }
  }
  state.counters["pixels"] = static_cast<double>(pixels);
}
BENCHMARK(BM_DecodeFirstScreenPictures)->Unit(benchmark::kMillisecond);

#ifdef BORRELS_DESKTOP_BINARY
// The desktop host as a person starts it: `borrels --headless --frames 1`,
// its output discarded; a later launch after the first run below.
void BM_ProcessHeadlessOneFrame(benchmark::State& state) {
  fs::path dir = ScratchDir();
  const std::string out = (dir / "pictures").string();
  setenv("BORRELS_SAVE_DIR", dir.c_str(), 1);
  const char* argv[] = {
      BORRELS_DESKTOP_BINARY, "--headless", "--frames", "1", "--out", out.c_str(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  auto run = [&]() {
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &quiet, nullptr, const_cast<char**>(argv), environ) != 0)
      return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status);
  };
  if (!run()) state.SkipWithError("the host did not run");
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const bool ran = run();
    state.SetIterationTime(Since(start));
    if (!ran) state.SkipWithError("the host did not run");
  }
  posix_spawn_file_actions_destroy(&quiet);
  unsetenv("BORRELS_SAVE_DIR");
  fs::remove_all(dir);
}
BENCHMARK(BM_ProcessHeadlessOneFrame)->Unit(benchmark::kMillisecond)->UseManualTime();
#endif

}  // namespace
