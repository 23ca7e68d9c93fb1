// Child program of the battle-ending kill test: launches the game headless on
// the store at argv[1], starts the first story battle, and reports on its
// standard output how far the battle's ending got: 0 once the battle runs
// (the ending starts 200 ms later), 1 once the battle is won and the closing
// dialog is up, 100 once the dialog has been read and the progress stored.
// Frames are paced at 2 ms so that a kill can land anywhere in the ending.
// Then it waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "Battle.h"
#include "Character.h"
#include "GameApplication.h"
#include "GameScene.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/audio_engine.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/headless_host.h"
#include "engine/log.h"
#include "engine/settings_store.h"

namespace {

void Ack(int step) {
  std::printf("%d\n", step);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <store>\n", argv[0]);
    return 2;
  }
  engine::setLogSink([](engine::LogLevel, const std::string&) {});
  // The host's part: where the project's files are.
  engine::FileUtils::instance().setResourceRoots({BORRELS_GENERATED_RESOURCES, BORRELS_RESOURCES});
  engine::SettingsStore::resetForTesting(argv[1]);
  engine::AudioEngine::setInstance(std::make_unique<engine::SilentAudioEngine>());
  engine::Director::instance().reset();
  engine::HeadlessHost host(engine::Size(640, 960));
  host.setFixedFrameTime(1.0f / 60);
  CGameServices::FirstSceneChooser() = [] { return engine::Scene::create(); };
  auto app = std::make_unique<CGameApplication>();
  if (!app->applicationDidFinishLaunching()) return 3;
  host.runFor(0.7f);
  engine::SettingsStore::instance().setBool(CGameScene::kFightGuideKey, true);

  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  stage->chooseFirstStoryStage();
  engine::Director::instance().replaceScene(CreateBattleScene(ITEM_MODE_STORY));
  host.runFrames(3);
  CGameScene* screen = FindLayerOfType<CGameScene>(engine::Director::instance().getRunningScene());
  if (!screen) return 4;
  for (int i = 0; i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i) {
    host.tap(engine::Vec2(320, 480));
    host.runFrames(2);
  }
  host.runFor(1.0f);
  if (!screen->jewelPanel()) return 5;
  Ack(0);
  ::usleep(200000);

  // The ending, paced: the win, the closing dialog read line by line.
  CSingleton<CBattle>::g_pSingleton->getNpc()->m_fHP = 0;
  for (int i = 0; i < 10; ++i) {
    host.runFrame();
    ::usleep(2000);
  }
  Ack(1);
  for (int i = 0; i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i) {
    host.touchDown(engine::Vec2(320, 480));
    host.runFrame();
    ::usleep(2000);
    host.touchUp(engine::Vec2(320, 480));
    host.runFrame();
    ::usleep(2000);
  }
  Ack(100);
  for (;;) pause();
}
