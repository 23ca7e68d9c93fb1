// Board hot paths: one frame at rest, one frame while every column falls, the
// match check after a landing, and the dead-board search on a board with no move.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "JewelPanel.h"
#include "SceneObject.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/layer.h"
#include "engine/script_engine.h"

namespace {

// The default geometry with the dead pattern (x + 2y) % 5 + 1: no line, no move.
const char* kScript = R"(
gJewelCellSize = 76 gJewelXCount = 8 gJewelYCount = 8 gJewelPanelYOffset = 24
gStartFallSpeed = -300 gGravity = -3200 gSwapPosTime = 0.18 gSwapThreshold = 28
gJewelEraseTime = 0.3 gAttackParticleMoveSpeed = 600
function GetCellType(x, y) return 2 end
function GetNewJewelType(x, y) return (x + 2 * y) % 5 + 1 end
function AddBounceActionToJewel(j) end
)";

struct World {
  TRefCountPtr<CSceneObjectManager> registry = CSceneObjectManager::CreateInstance();
  std::unique_ptr<engine::ScriptEngine> script = std::make_unique<engine::ScriptEngine>();
  engine::Scene* scene = nullptr;
  TRefCountPtr<CJewelPanel> board;
  World() {
    engine::Director& d = engine::Director::instance();
    d.setFrameSize(engine::Size(640, 960));
    d.setDesignResolutionSize(640, 960, engine::ResolutionPolicy::ShowAll);
    engine::ScriptEngine::setCurrent(script.get());
    engine::FileUtils& fu = engine::FileUtils::instance();
    std::vector<std::string> paths;
    for (const char* p : {"iphone4", "data", "particles", "effect"})
      paths.push_back(fu.resourceRoot() + "/" + p);
    paths.push_back(fu.resourceRoot());
    fu.setSearchPaths(paths);
    std::string path = "/tmp/borrels_board_bench.lua";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(kScript, f);
    std::fclose(f);
    scene = engine::Scene::create();
    d.runWithScene(scene);
    board = CJewelPanel::Create(path.c_str());
    scene->addChild(board.get());
    Settle();
  }
  ~World() {
    board->removeFromParent();
    board = nullptr;
    engine::Director::instance().reset();
    engine::ScriptEngine::setCurrent(nullptr);
  }
  void Settle() {
    for (int i = 0; i < 600 && !(board->m_fStartDelay <= 0 && board->JewelPanelStaticCheck()); ++i)
      engine::Director::instance().mainLoop(1.0f / 60);
  }
  // Every jewel one board height up, falling; the hint clock held back.
  void Lift() {
    const float h = board->m_nYCount * board->m_fCellSize;
    for (auto& j : board->m_pJewels) {
      j->setPositionY(j->getPositionY() + h);
      j->ChangeToState(CJewel::STATE_FALLING, 0);
      j->m_fFallSpeed = board->m_fStartFallSpeed;
    }
  }
};

void BM_BoardFrameAtRest(benchmark::State& st) {
  World w;
  w.board->m_bPromptShown = true;  // no dead-board search in this measurement
  for (auto _ : st) w.board->update(1.0f / 60);
}
BENCHMARK(BM_BoardFrameAtRest);

void BM_BoardFrameWhileColumnsFall(benchmark::State& st) {
  World w;
  w.board->m_bPromptShown = true;
  w.Lift();
  int frames = 0;
  for (auto _ : st) {
    w.board->update(1.0f / 60);
    if (++frames == 20) {  // well before any jewel lands
      st.PauseTiming();
      w.Settle();
      w.Lift();
      frames = 0;
      st.ResumeTiming();
    }
  }
}
BENCHMARK(BM_BoardFrameWhileColumnsFall);

// The whole-board match pass the frame runs after a landing: 64 waiting jewels, no line.
void BM_MatchCheckAfterLanding(benchmark::State& st) {
  World w;
  for (auto _ : st) {
    for (auto& j : w.board->m_pJewels) j->ChangeToState(CJewel::STATE_NEED_CHECK, 0);
    bool any = false;
    for (int x = 0; x < w.board->m_nXCount; ++x)
      for (int y = 0; y < w.board->m_nYCount; ++y) any |= w.board->CheckJewel(x, y, false);
    benchmark::DoNotOptimize(any);
  }
}
BENCHMARK(BM_MatchCheckAfterLanding);

// The full move search over a board with no move (every cell, every neighbour).
void BM_DeadBoardSearch(benchmark::State& st) {
  World w;
  std::vector<std::pair<int, int>> cells;
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) cells.emplace_back(x, y);
  for (auto _ : st) benchmark::DoNotOptimize(w.board->_CheckDied(0, 64, cells));
}
BENCHMARK(BM_DeadBoardSearch);

}  // namespace
