// The battle screen, headless, on the shipped data: one frame in the middle of
// the first story battle (the board falling and checking, the HUD and its
// cool-down overlays, floating texts, effects and bullets in flight, a move
// being dragged now and then), with and without drawing it offscreen; and a
// whole battle won by the move-finding bot, reporting the process's peak
// resident memory (run that one alone to see the battle's own peak:
// --benchmark_filter=WholeBattle).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Battle.h"
#include "Character.h"
#include "GameApplication.h"
#include "GameScene.h"
#include "JewelBot.h"
#include "JewelPanel.h"
#include "Notify.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/audio_engine.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/headless_host.h"
#include "engine/ref.h"
#include "engine/settings_store.h"
#include "engine/transition.h"
#if BORRELS_BENCH_DRAW
#include "engine/sdl/offscreen.h"
#endif

namespace {

namespace fs = std::filesystem;
using engine::Vec2;

double PeakRssMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The game launched headless with the first story battle running and its
// first jewels landed.
class BattleWorld {
 public:
  BattleWorld() {
    dir_ = fs::temp_directory_path() / ("borrels_battle_bench" + std::to_string(getpid()));
    fs::create_directories(dir_);
    engine::SettingsStore::resetForTesting((dir_ / "settings.sqlite").string());
    engine::AudioEngine::setInstance(std::make_unique<engine::SilentAudioEngine>());
    engine::Clock::set(engine::TimeOfDay{1773482400, 0});
    engine::Director::instance().reset();
    host_ = std::make_unique<engine::HeadlessHost>(engine::Size(640, 960));
    host_->setFixedFrameTime(1.0f / 60);
    CGameServices::FirstSceneChooser() = [] { return engine::Scene::create(); };
    app_ = std::make_unique<CGameApplication>();
    app_->applicationDidFinishLaunching();
    CGameServices::FirstSceneChooser() = nullptr;
    host_->runFor(0.7f);
    engine::SettingsStore::instance().setBool(CGameScene::kFightGuideKey, true);

    CStageService* stage = CSingleton<CStageService>::g_pSingleton;
    stage->chooseFirstStoryStage();
    engine::Director::instance().replaceScene(CreateBattleScene(ITEM_MODE_STORY));
    host_->runFrames(3);
    screen_ = FindLayerOfType<CGameScene>(engine::Director::instance().getRunningScene());
    for (int i = 0; screen_ && i < 20 && screen_->getChildByTag(CGameScene::kDialogTag); ++i) {
      host_->tap(Vec2(320, 480));
      host_->runFrames(2);
    }
    host_->runFor(3.0f);
  }
  ~BattleWorld() {
    engine::Director::instance().reset();
    engine::AutoreleasePool::current().clear();
    app_.reset();
    host_.reset();
    engine::AudioEngine::setInstance(nullptr);
    engine::SettingsStore::resetForTesting();
    engine::FileUtils::instance().setSearchPaths({});
    engine::Clock::useSystem();
    fs::remove_all(dir_);
  }

  bool ok() const { return screen_ && screen_->jewelPanel(); }
  CGameScene* screen() const { return screen_; }
  engine::HeadlessHost& host() { return *host_; }
  static CCharacter* player() { return CSingleton<CBattle>::g_pSingleton->getPlayer(); }
  static CCharacter* npc() { return CSingleton<CBattle>::g_pSingleton->getNpc(); }

  // Frame k of a steady fight: nobody falls, the skill fires when it is
  // ready, and every 40 frames a move is dragged over six frames.
  void keepFighting(int k) {
    player()->m_fHP = player()->m_fMaxHP * 0.7f;
    npc()->m_fHP = npc()->m_fMaxHP * 0.4f;
    player()->m_fMP = player()->m_fMaxMP;
    if (k % 90 == 0) screen_->clickPlayerSkill(1041);
    const int phase = k % 40;
    if (phase == 0) {
      if (!CJewelBot::FindMove(*screen_->jewelPanel(), move_)) move_ = SJewelMove{};
      if (move_.x1 >= 0)
        host_->touchDown(CJewelBot(screen_->jewelPanel()).CellToWorld(move_.x1, move_.y1));
    } else if (move_.x1 >= 0 && phase <= 5) {
      CJewelBot bot(screen_->jewelPanel());
      Vec2 a = bot.CellToWorld(move_.x1, move_.y1), b = bot.CellToWorld(move_.x2, move_.y2);
      const float t = static_cast<float>(phase) / 5.0f;
      Vec2 p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
      if (phase < 5)
        host_->touchMove(p);
      else
        host_->touchUp(p);
    }
  }

 private:
  fs::path dir_;
  std::unique_ptr<engine::HeadlessHost> host_;
  std::unique_ptr<CGameApplication> app_;
  CGameScene* screen_ = nullptr;  // borrowed: the running scene's layer
  SJewelMove move_;
};

void BM_BattleFrameMidFight(benchmark::State& state) {
  BattleWorld world;
  if (!world.ok()) {
    state.SkipWithError("the battle did not start");
    return;
  }
  for (int k = 0; k < 300; ++k) {  // warm up into the fight
    world.keepFighting(k);
    world.host().runFrame();
  }
  int k = 300;
  for (auto _ : state) {
    world.keepFighting(k++);
    world.host().runFrame();
  }
  state.counters["live_objects"] = static_cast<double>(engine::Ref::liveCount());
}
BENCHMARK(BM_BattleFrameMidFight)->Unit(benchmark::kMicrosecond);

#if BORRELS_BENCH_DRAW
void BM_BattleFrameMidFightDrawn(benchmark::State& state) {
  BattleWorld world;
  engine::OffscreenCanvas canvas(640, 960);
  if (!world.ok() || !canvas.ok()) {
    state.SkipWithError("the battle did not start or no canvas");
    return;
  }
  for (int k = 0; k < 300; ++k) {
    world.keepFighting(k);
    world.host().runFrame();
  }
  int k = 300;
  for (auto _ : state) {
    world.keepFighting(k++);
    world.host().runFrame();
    canvas.drawScene();
  }
}
BENCHMARK(BM_BattleFrameMidFightDrawn)->Unit(benchmark::kMillisecond);
#endif

// A whole battle won by the bot through drags; the peak resident memory of
// the process at its end (launch included).
void BM_WholeBattle(benchmark::State& state) {
  double launched = 0, seconds = 0;
  bool won = false;
  for (auto _ : state) {
    BattleWorld world;
    launched = PeakRssMB();
    if (!world.ok()) {
      state.SkipWithError("the battle did not start");
      return;
    }
    int result = -1;
    GameEvents::ObserveGameEnd(&world, [&](bool w) { result = w ? 1 : 0; });
    seconds = 0;
    while (result < 0 && seconds < 900) {
      SJewelMove move;
      if (CJewelBot::FindMove(*world.screen()->jewelPanel(), move))
        CJewelBot(world.screen()->jewelPanel()).PlayMove(world.host(), move);
      world.host().runUntil([&] { return result >= 0; }, 0.5f);
      seconds += 0.6f;
    }
    GameEvents::RemoveAllObservers(&world);
    won = result == 1;
  }
  state.counters["won"] = won ? 1 : 0;
  state.counters["game_seconds"] = seconds;
  state.counters["rss_after_launch_MB"] = launched;
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_WholeBattle)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
