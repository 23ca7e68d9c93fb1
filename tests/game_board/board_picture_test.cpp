// A settled board drawn offscreen with the shipped script and art: every
// cell centre shows a jewel picture, not the background or an empty tile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "GameApplication.h"
#include "JewelPanel.h"
#include "ParticleSystemManager.h"
#include "SceneObject.h"
#include "battle_globals.h"
#include "engine/audio_engine.h"
#include "engine/clock.h"
#include "engine/file_utils.h"
#include "engine/script_engine.h"
#include "picture_support.h"
#include "search_paths.h"

namespace {

using namespace engine;

const Color4B kBackground(28, 24, 48, 255);

class BoardPicture : public pictures::PictureTest {
 protected:
  // A set clock and a fixed seed give the same board, and so the same picture, in each run; the
  // silent audio engine takes the sound calls without a device.
  void SetUp() override {
    PictureTest::SetUp();
    particles = TRefCountPtr<CParticleSystemManager>::Attach(new CParticleSystemManager());
    script = std::make_unique<ScriptEngine>();
    ScriptEngine::setCurrent(script.get());
    AudioEngine::setInstance(std::make_unique<SilentAudioEngine>());
    Clock::set(TimeOfDay{1700000000, 0});
    srand48(11);
  }
  void TearDown() override {
    // The base class goes first, while the script engine, audio and particles that the shown board
    // uses still exist.
    PictureTest::TearDown();
    gJewelPanelForBullet = nullptr;
    Clock::useSystem();
    // The current engine is a plain pointer, so it is cleared before the engine behind it is
    // destroyed.
    ScriptEngine::setCurrent(nullptr);
    script.reset();
    AudioEngine::setInstance(nullptr);
    particles = nullptr;
  }
  testsupport::BattleGlobals globals;
  testsupport::GameSearchPaths paths;
  TRefCountPtr<CParticleSystemManager> particles;
  std::unique_ptr<ScriptEngine> script;
};

TEST_F(BoardPicture, SettledBoardShowsAJewelInEveryCell) {
  TRefCountPtr<CJewelPanel> board = CJewelPanel::Create("DefaultJewelPanel.lua");
  ASSERT_TRUE(board);
  Scene* scene = Scene::create();
  scene->addChild(LayerColor::create(kBackground));
  scene->addChild(board.get());
  show(scene);
  // The start delay, the fall and any cascades.
  for (int i = 0; i < 60 * 6; ++i) frame(1.0f / 60);
  draw();

  int checked = 0;
  for (int x = 0; x < board->m_nXCount; ++x) {
    for (int y = 0; y < board->m_nYCount; ++y) {
      CJewel* jewel = board->GetJewel(x, y).get();
      ASSERT_NE(jewel, nullptr) << "cell " << x << "," << y;
      EXPECT_EQ(jewel->m_eState, CJewel::STATE_IDLE) << "cell " << x << "," << y;
      // The cell centre is in the board's own coordinates and has to be turned into scene
      // coordinates before the pixel there can be read.
      Vec2 centre = board->convertToWorldSpace(board->ConvertCellCoordToPoint(x, y));
      Color4B c = at(centre.x, centre.y);
      EXPECT_FALSE(pictures::near(c, kBackground, 30))
          << "cell " << x << "," << y << " shows the background: " << int(c.r) << "," << int(c.g)
          << "," << int(c.b);
      ++checked;
    }
  }
  // The loops follow the board's own size, so an empty or smaller board would pass them unnoticed
  // without this count.
  EXPECT_EQ(checked, 64);
}

}  // namespace
