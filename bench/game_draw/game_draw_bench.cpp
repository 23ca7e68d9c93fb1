// The battle screen mid-fight, drawn by SDL's software renderer into a
// 640 x 960 canvas: the first story stage launched headless on the shipped
// data, its dialog tapped away, then every iteration is one whole frame
// (input, actions, battle and board updates, drawing) while a bot drags a
// jewel every 40 frames, so lines erase, jewels fall and bullets fly. Both
// fighters are kept above half their health so the fight never ends.
// Goal: 60 frames a second or better ("fps").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Battle.h"
#include "Character.h"
#include "GameApplication.h"
#include "GameScene.h"
#include "JewelBot.h"
#include "JewelPanel.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/audio_engine.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/headless_host.h"
#include "engine/layer.h"
#include "engine/ref.h"
#include "engine/sdl/offscreen.h"
#include "engine/settings_store.h"
#include "engine/transition.h"

namespace {

namespace fs = std::filesystem;

// Null while no scene runs or a transition is still the running scene, so the wait below goes on
// until the battle scene itself has taken over.
CGameScene* runningBattle() {
  engine::Scene* s = engine::Director::instance().getRunningScene();
  if (!s || dynamic_cast<engine::TransitionScene*>(s)) return nullptr;
  return FindLayerOfType<CGameScene>(s);
}

// Called before each measured frame. Health refills to the maximum only once it is under half:
// with a maximum of 1000, 499 becomes 1000 and 500 stays. A fighter therefore enters each frame
// with at least half, and a null one is skipped.
void keepFighting(CCharacter* c) {
  if (c && c->m_fHP < c->m_fMaxHP / 2) c->m_fHP = c->m_fMaxHP;
}

void BM_BattleMidFight(benchmark::State& state) {
  fs::path dir = fs::temp_directory_path() / ("borrels_draw_bench" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Settings go to a folder named after the process ID, so runs side by side don't share a file.
  engine::SettingsStore::resetForTesting((dir / "settings.sqlite").string());
  engine::AudioEngine::setInstance(std::make_unique<engine::SilentAudioEngine>());
  engine::Clock::set(engine::TimeOfDay{1773482400, 0});
  {
    // The inner block makes the application, then the host, go away before the process-wide
    // services below are put back.
    engine::HeadlessHost host(engine::Size(640, 960));
    host.setFixedFrameTime(1.0f / 60);
    // An empty scene stands in for the usual first one during the launch; the chooser is cleared
    // right after it.
    CGameServices::FirstSceneChooser() = [] { return engine::Scene::create(); };
    CGameApplication app;
    bool launched = app.applicationDidFinishLaunching();
    CGameServices::FirstSceneChooser() = nullptr;
    engine::SettingsStore::instance().setBool(CGameScene::kFightGuideKey, true);
    host.runFor(1.0f);

    CStageService* stage = CSingleton<CStageService>::g_pSingleton;
    CGameScene* screen = nullptr;
    if (launched && stage) {
      stage->chooseFirstStoryStage();
      if (engine::Scene* s = CreateBattleScene(ITEM_MODE_STORY)) {
        engine::Director::instance().replaceScene(s);
        // Waits at most three simulated seconds. On a timeout the screen stays null, the dialog
        // loop is skipped and the benchmark ends with an error.
        host.runUntil([] { return runningBattle() != nullptr; }, 3.0f);
        screen = runningBattle();
      }
    }
    // Each tap gets two frames to take effect; the cap of 20 keeps a dialog that won't close from
    // looping forever.
    for (int i = 0; screen && i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i) {
      host.tap(engine::Vec2(320, 480));
      host.runFrames(2);
    }
    CBattle* battle = CSingleton<CBattle>::g_pSingleton;
    if (!screen || !screen->jewelPanel() || !battle) {
      state.SkipWithError("the battle screen could not be started");
    } else {
      host.runFor(3.0f);  // the board's first jewels land
      engine::OffscreenCanvas canvas(640, 960);
      canvas.attach();
      host.runFrames(2);
      // The two frames drawn since attaching are dropped from the counts, which are later divided
      // by the measured iterations alone.
      canvas.renderer().resetStats();
      CJewelBot bot(screen->jewelPanel());
      SJewelMove move;
      // -1 means no drag. A press on frame 0 sets 1, frames 1 to 4 move the finger, frame 5
      // releases it; the next search is on frame 40.
      int frame = 0, dragStep = -1;
      for (auto _ : state) {
        if (dragStep < 0 && frame % 40 == 0 && bot.FindMove(move)) {
          host.touchDown(bot.CellToWorld(move.x1, move.y1));
          dragStep = 1;
        } else if (dragStep >= 1 && dragStep <= 4) {
          engine::Vec2 a = bot.CellToWorld(move.x1, move.y1), b = bot.CellToWorld(move.x2, move.y2);
          // The float divisor matters: step 2 gives 0.5, halfway between the cells, where integer
          // division would give 0.
          host.touchMove(a + (b - a) * (dragStep / 4.0f));
          ++dragStep;
        } else if (dragStep == 5) {
          host.touchUp(bot.CellToWorld(move.x2, move.y2));
          dragStep = -1;
        }
        keepFighting(battle->getPlayer());
        keepFighting(battle->getNpc());
        host.runFrame();
        ++frame;
      }
      // A rate is divided by elapsed time, wall time here: 100 frames in 0.5 s show as 200.
      state.counters["fps"] =
          benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
      const engine::RenderStats& st = canvas.renderer().stats();
      double n = std::max<double>(1, static_cast<double>(state.iterations()));
      state.counters["copies"] = static_cast<double>(st.copies) / n;
      state.counters["fills"] = static_cast<double>(st.fills) / n;
      state.counters["submitted_tris"] = static_cast<double>(st.triangles) / n;
      if (const char* out = std::getenv("BORRELS_BENCH_PICTURES")) {
        fs::create_directories(out);
        canvas.savePng(std::string(out) + "/battle-mid-fight.png");
      }
    }
    // Scenes and autoreleased objects are let go while the host and application still exist.
    engine::Director::instance().reset();
    engine::AutoreleasePool::current().clear();
  }
  engine::AudioEngine::setInstance(nullptr);
  engine::SettingsStore::resetForTesting();
  engine::Clock::useSystem();
  fs::remove_all(dir);
}
// With repetitions, the fastest one beside the median.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
BENCHMARK(BM_BattleMidFight)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", fastest);

}  // namespace
