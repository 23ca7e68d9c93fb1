// The board's hot paths, each beside what it serves.
//
// Goal: the match check (which waiting jewels stand in a line) and the move
// search (the first swap that makes a line) at least ten times faster than a
// plain peer over an 8 x 8 int grid that this file contains: every row and
// column scanned for runs of three or more, and every neighbour swap tried
// with such a scan. Both are measured on the same boards: the dead pattern
// (no line, no move), typical settled boards (five colours at random, no line,
// at least one move) and those boards after their move (exactly one line).
// Before any figure is taken, the board and the peer must agree on every
// benchmarked board, or the benchmark stops with an error.
//
// Beside them: the whole match pass a frame runs after a landing (the check,
// then every waiting jewel set to rest or erased), and the board's frames at
// rest and while its columns fall, both as the board's own update and as a
// whole frame through the director (the jewels' updates and actions too).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "JewelPanel.h"
#include "SceneObject.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/layer.h"
#include "engine/script_engine.h"

namespace {

// ---------------------------------------------------------------- the peer

namespace peer {

constexpr int kW = 8, kH = 8, kN = kW * kH;
using Grid = std::array<int, kN>;  // column by column, like the board: cell x * 8 + y

// Every column and row scanned for runs of three or more; the cells of those runs.
uint64_t Lines(const Grid& g) {
  uint64_t out = 0;
  for (int x = 0; x < kW; ++x) {
    int start = 0;
    for (int y = 1; y <= kH; ++y)
      if (y == kH || g[x * kH + y] != g[x * kH + start]) {
        if (y - start >= 3 && g[x * kH + start] > 0)
          for (int k = start; k < y; ++k) out |= uint64_t(1) << (x * kH + k);
        start = y;
      }
  }
  for (int y = 0; y < kH; ++y) {
    int start = 0;
    for (int x = 1; x <= kW; ++x)
      if (x == kW || g[x * kH + y] != g[start * kH + y]) {
        if (x - start >= 3 && g[start * kH + y] > 0)
          for (int k = start; k < x; ++k) out |= uint64_t(1) << (k * kH + y);
        start = x;
      }
  }
  return out;
}

// Every swap of two neighbours (each cell with the one right of and above it)
// tried with a full scan; the first that makes a line.
bool FindMove(Grid g, int* a, int* b) {
  for (int x = 0; x < kW; ++x)
    for (int y = 0; y < kH; ++y) {
      const int i = x * kH + y;
      const int nb[2] = {x + 1 < kW ? i + kH : -1, y + 1 < kH ? i + 1 : -1};
      for (int j : nb) {
        if (j < 0 || g[i] == g[j]) continue;
        std::swap(g[i], g[j]);
        const bool line = Lines(g) != 0;
        std::swap(g[i], g[j]);
        if (line) {
          *a = i;
          *b = j;
          return true;
        }
      }
    }
  return false;
}

Grid Dead() {
  Grid g{};
  for (int x = 0; x < kW; ++x)
    for (int y = 0; y < kH; ++y) g[x * kH + y] = (x + 2 * y) % 5 + 1;
  return g;
}

std::vector<Grid> Typical() {
  std::mt19937 rng(11);
  std::vector<Grid> out;
  while (out.size() < 8) {
    Grid g{};
    for (int i = 0; i < kN; ++i) {
      do g[i] = 1 + static_cast<int>(rng() % 5);
      while (Lines(g) & (uint64_t(1) << i));
    }
    int a, b;
    if (FindMove(g, &a, &b)) out.push_back(g);
  }
  return out;
}

std::vector<Grid> OneLine() {
  std::vector<Grid> out;
  for (Grid g : Typical()) {
    int a, b;
    FindMove(g, &a, &b);
    std::swap(g[a], g[b]);
    if (__builtin_popcountll(Lines(g)) == 3) out.push_back(g);
  }
  return out;
}

}  // namespace peer

enum Kind { kDead, kTypical, kOneLine };
const char* const kKindName[] = {"dead board", "typical boards", "one line"};

std::vector<peer::Grid> Boards(int kind) {
  if (kind == kDead) return {peer::Dead()};
  return kind == kTypical ? peer::Typical() : peer::OneLine();
}

// ---------------------------------------------------------------- the board

const char* kScript = R"(
gJewelCellSize = 76 gJewelXCount = 8 gJewelYCount = 8 gJewelPanelYOffset = 24
gStartFallSpeed = -300 gGravity = -3200 gSwapPosTime = 0.18 gSwapThreshold = 28
gJewelEraseTime = 0.3 gAttackParticleMoveSpeed = 600
function GetCellType(x, y) return 2 end
function GetNewJewelType(x, y) return (x + 2 * y) % 5 + 1 end
function AddBounceActionToJewel(j) end
)";

// One process-wide world; boards for the checks stay out of the scene (so no
// frame updates them), the frame benchmarks put theirs in.
struct World {
  TRefCountPtr<CSceneObjectManager> registry = CSceneObjectManager::CreateInstance();
  std::unique_ptr<engine::ScriptEngine> script = std::make_unique<engine::ScriptEngine>();
  engine::Scene* scene = nullptr;
  std::string path = "/tmp/borrels_board_bench.lua";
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
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(kScript, f);
    std::fclose(f);
    scene = engine::Scene::create();
    d.runWithScene(scene);
  }
  // A board holding the grid's jewels, all in one state.
  TRefCountPtr<CJewelPanel> Board(const peer::Grid& g, CJewel::EJewelState s) {
    TRefCountPtr<CJewelPanel> b = CJewelPanel::Create(path.c_str());
    for (int i = 0; i < peer::kN; ++i) {
      b->m_pJewels[i]->SetJewelType(static_cast<ENUM_JEWELS_TYPE>(g[i]));
      b->m_pJewels[i]->ChangeToState(s, 0);
    }
    b->m_fStartDelay = 0;
    b->m_bPromptShown = true;  // no hint search inside frame figures
    return b;
  }
};

World& TheWorld() {
  static World* w = new World();  // lives to the end of the process
  return *w;
}

std::vector<TRefCountPtr<CJewelPanel>> BoardsOf(const std::vector<peer::Grid>& grids,
                                                CJewel::EJewelState s) {
  std::vector<TRefCountPtr<CJewelPanel>> out;
  for (const peer::Grid& g : grids) out.push_back(TheWorld().Board(g, s));
  return out;
}

// The board and the peer agree on every board: the same line cells, and a
// move exactly when the peer finds one, the board's move making a line.
bool Agree(const std::vector<peer::Grid>& grids) {
  for (const peer::Grid& g : grids) {
    TRefCountPtr<CJewelPanel> waiting = TheWorld().Board(g, CJewel::STATE_NEED_CHECK);
    uint64_t cells = 0;
    if (!waiting->FindWaitingInLine(cells) || cells != peer::Lines(g)) return false;
    TRefCountPtr<CJewelPanel> idle = TheWorld().Board(g, CJewel::STATE_IDLE);
    int a, b, x1, y1, x2, y2;
    const bool peerMove = peer::FindMove(g, &a, &b);
    if (peerMove != idle->FindMove(0, peer::kN, x1, y1, x2, y2)) return false;
    if (peerMove) {
      peer::Grid s = g;
      std::swap(s[x1 * peer::kH + y1], s[x2 * peer::kH + y2]);
      if (!(peer::Lines(s) >> (x2 * peer::kH + y2) & 1)) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- checks

// The peer's scan of the same boards: what the match check is measured against.
void BM_PeerScan(benchmark::State& st) {
  const std::vector<peer::Grid> grids = Boards(static_cast<int>(st.range(0)));
  size_t k = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(peer::Lines(grids[k]));
    if (++k == grids.size()) k = 0;
  }
  st.SetLabel(kKindName[st.range(0)]);
}
BENCHMARK(BM_PeerScan)->Arg(kDead)->Arg(kTypical)->Arg(kOneLine);

// Which waiting jewels stand in a line, every jewel waiting (a whole board
// landed). Goal: ten times the peer's scan or better.
void BM_MatchCheck(benchmark::State& st) {
  const std::vector<peer::Grid> grids = Boards(static_cast<int>(st.range(0)));
  if (!Agree(grids)) return st.SkipWithError("the board and the peer disagree");
  const auto boards = BoardsOf(grids, CJewel::STATE_NEED_CHECK);
  size_t k = 0;
  for (auto _ : st) {
    uint64_t cells = 0;
    benchmark::DoNotOptimize(boards[k]->FindWaitingInLine(cells));
    benchmark::DoNotOptimize(cells);
    if (++k == boards.size()) k = 0;
  }
  st.SetLabel(kKindName[st.range(0)]);
}
BENCHMARK(BM_MatchCheck)->Arg(kDead)->Arg(kTypical)->Arg(kOneLine);

// The peer's search (every swap tried with a full scan) of the same boards.
void BM_PeerMoveSearch(benchmark::State& st) {
  const std::vector<peer::Grid> grids = Boards(static_cast<int>(st.range(0)));
  size_t k = 0;
  for (auto _ : st) {
    int a, b;
    benchmark::DoNotOptimize(peer::FindMove(grids[k], &a, &b));
    if (++k == grids.size()) k = 0;
  }
  st.SetLabel(kKindName[st.range(0)]);
}
BENCHMARK(BM_PeerMoveSearch)->Arg(kDead)->Arg(kTypical);

// The dead-board search of the hint: the first move among idle jewels.
// Goal: ten times the peer's search or better.
void BM_MoveSearch(benchmark::State& st) {
  const std::vector<peer::Grid> grids = Boards(static_cast<int>(st.range(0)));
  if (!Agree(grids)) return st.SkipWithError("the board and the peer disagree");
  const auto boards = BoardsOf(grids, CJewel::STATE_IDLE);
  size_t k = 0;
  for (auto _ : st) {
    int x1, y1, x2, y2;
    benchmark::DoNotOptimize(boards[k]->FindMove(0, peer::kN, x1, y1, x2, y2));
    if (++k == boards.size()) k = 0;
  }
  st.SetLabel(kKindName[st.range(0)]);
}
BENCHMARK(BM_MoveSearch)->Arg(kDead)->Arg(kTypical);

// The whole pass after a whole board landed: every jewel marked waiting (64
// state changes, part of the figure), then checked; with a line, its three
// jewels start erasing (fade actions, the erased notification) and are
// stopped again at the next mark. What a landing frame pays for its check; no
// goal of its own (most of it is the state changes).
void BM_MatchPassAfterLanding(benchmark::State& st) {
  const auto boards = BoardsOf(Boards(static_cast<int>(st.range(0))), CJewel::STATE_IDLE);
  const bool line = st.range(0) == kOneLine;
  size_t k = 0;
  for (auto _ : st) {
    CJewelPanel* b = boards[k].get();
    for (auto& j : b->m_pJewels) {
      if (line) j->stopAllActions();
      j->ChangeToState(CJewel::STATE_NEED_CHECK, 0);
    }
    benchmark::DoNotOptimize(b->CheckAllJewels());
    if (++k == boards.size()) k = 0;
  }
  st.SetLabel(kKindName[st.range(0)]);
}
BENCHMARK(BM_MatchPassAfterLanding)->Arg(kDead)->Arg(kTypical)->Arg(kOneLine);

// ---------------------------------------------------------------- frames

// A typical settled board alone in the running scene.
struct FrameBoard {
  TRefCountPtr<CJewelPanel> board = TheWorld().Board(peer::Typical()[0], CJewel::STATE_IDLE);
  FrameBoard() {
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y)
        board->m_pJewels[x * 8 + y]->setPosition(board->ConvertCellCoordToPoint(x, y));
    TheWorld().scene->addChild(board.get());
  }
  ~FrameBoard() { board->removeFromParent(); }
  // Every jewel one board height above its cell, falling: about 20 frames
  // before the first lands, so the loops lift again every 20th frame (the
  // lift, 64 moves and state changes, is part of those figures).
  void Lift() {
    const float h = board->m_nYCount * board->m_fCellSize;
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y) {
        CJewel* j = board->m_pJewels[x * 8 + y].get();
        j->setPosition(board->ConvertCellCoordToPoint(x, y) + engine::Vec2(0, h));
        j->ChangeToState(CJewel::STATE_FALLING, 0);
        j->m_fFallSpeed = board->m_fStartFallSpeed;
      }
  }
};

// Goal: a board at rest costs next to nothing in a 16.7 ms frame.
void BM_BoardUpdateAtRest(benchmark::State& st) {
  FrameBoard f;
  for (auto _ : st) f.board->update(1.0f / 60);
}
BENCHMARK(BM_BoardUpdateAtRest);

// The same through the director: the jewels' own updates and actions too.
void BM_BoardFrameAtRest(benchmark::State& st) {
  FrameBoard f;
  for (auto _ : st) engine::Director::instance().mainLoop(1.0f / 60);
}
BENCHMARK(BM_BoardFrameAtRest);

// Goal: falling columns (the busiest moments of the board) stay far below a frame.
void BM_BoardUpdateWhileColumnsFall(benchmark::State& st) {
  FrameBoard f;
  int frames = 0;
  for (auto _ : st) {
    if (frames++ % 20 == 0) f.Lift();
    f.board->update(1.0f / 60);
  }
}
BENCHMARK(BM_BoardUpdateWhileColumnsFall);

// The same through the director: the jewels' own updates and actions too.
void BM_BoardFrameWhileColumnsFall(benchmark::State& st) {
  FrameBoard f;
  int frames = 0;
  for (auto _ : st) {
    if (frames++ % 20 == 0) f.Lift();
    engine::Director::instance().mainLoop(1.0f / 60);
  }
}
BENCHMARK(BM_BoardFrameWhileColumnsFall);

}  // namespace
