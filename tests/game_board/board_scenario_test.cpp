// The bot plays the shipped board script for hundreds of moves, headless
// with a fixed frame time, a set clock and a fixed seed, and after every frame
// the board keeps its invariants. The same run twice gives the same board.
#include <map>
#include <set>

#include "JewelBot.h"
#include "Notify.h"
#include "board_fixture.h"
#include "engine/headless_host.h"

namespace boardtest {
namespace {

using Scenario = BoardTest;

struct RunResult {
  int moves = 0;
  int deaths = 0;
  int erasures = 0;
  uint64_t hash = 0;
};

// FNV-1a over every slot's type and state.
uint64_t BoardHash(const CJewelPanel& b) {
  uint64_t h = 1469598103934665603ull;
  // Each value goes in as four bytes, lowest first, whatever the machine's byte order. Every step
  // depends on the ones before it, so the same jewels in other slots give another hash.
  auto mix = [&h](int v) {
    for (int i = 0; i < 4; ++i) {
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 1099511628211ull;
    }
  };
  for (const auto& j : b.m_pJewels) {
    mix(j ? j->m_eType : -1);
    mix(j ? j->m_eState : -9);
  }
  return h;
}

RunResult PlayBot(BoardTest& t, int moves, long seed) {
  RunResult r;
  srand48(seed);
  engine::Clock::set(engine::TimeOfDay{1700000000, 0});
  // The hint clock is static and keeps its value from an earlier run; unless it is reset, a second
  // run with the same seed could differ.
  CJewelPanel::m_fTime = 0;
  t.board = CJewelPanel::Create("DefaultJewelPanel.lua");
  EXPECT_FALSE(t.board.IsNull());
  // ASSERT macros need a void function, so the failed creation is recorded above and left by hand
  // here.
  if (!t.board) return r;
  CJewelPanel* board = t.board.get();
  t.scene->addChild(board);
  engine::HeadlessHost host;
  host.setFixedFrameTime(1.0f / 60);
  CJewelBot bot(board);

  bool rebuilt = false;
  engine::NotificationCenter& nc = engine::NotificationCenter::instance();
  ObserveNotify<SNotifyJewelPanelDied>(&r, [&](const SNotifyJewelPanelDied&) {
    rebuilt = true;
    ++r.deaths;
  });
  GameEvents::ObserveJewelErased(&r, [&](const SJewelErasedInfo&) { ++r.erasures; });

  auto jewelSet = [board]() {
    std::set<CJewel*> s;
    for (auto& j : board->m_pJewels)
      if (j) s.insert(j.get());
    return s;
  };
  // Erased jewels are used again as the same objects, so the set of pointers may change only when
  // a dead board is rebuilt.
  std::set<CJewel*> known = jewelSet();
  std::map<CJewel*, float> busy;  // seconds since last idle
  float sinceMove = 0;
  int frames = 0;
  bool failed = false;
  auto check = [&]() {
    ++frames;
    const float dt = 1.0f / 60;
    sinceMove += dt;
    if (rebuilt) {
      // After a rebuild the old pointers mean nothing, and a new jewel could even get an old
      // address, so the busy times start over as well.
      known = jewelSet();
      busy.clear();
      rebuilt = false;
    }
    std::set<CJewel*> now;
    for (int x = 0; x < board->m_nXCount; ++x)
      for (int y = 0; y < board->m_nYCount; ++y) {
        CJewel* j = board->m_pJewels[x * board->m_nYCount + y].get();
        // A slot must be empty exactly where the board has a hole; a missing jewel and a jewel in
        // a hole both fail.
        if (board->IsHole(x, y) != (j == nullptr)) {
          ADD_FAILURE() << "frame " << frames << ": slot " << x << ", " << y;
          failed = true;
        }
        if (!j) continue;
        if (!now.insert(j).second) {
          ADD_FAILURE() << "frame " << frames << ": a jewel held twice at " << x << ", " << y;
          failed = true;
        }
        if (j->getParent() != board->m_pJewelBatch.get()) {
          ADD_FAILURE() << "frame " << frames << ": a jewel off the batch";
          failed = true;
        }
        float& b = busy[j];
        // A first look at a jewel starts from 0, and each idle frame puts it back to 0; 10 s in a
        // row without being idle counts as stuck.
        b = j->m_eState == CJewel::STATE_IDLE ? 0 : b + dt;
        if (b > 10) {
          ADD_FAILURE() << "frame " << frames << ": jewel at " << x << ", " << y
                        << " stuck in state " << j->m_eState;
          failed = true;
        }
      }
    if (now != known) {
      ADD_FAILURE() << "frame " << frames << ": jewels lost or replaced";
      failed = true;
    }
    if (sinceMove > 15) {
      ADD_FAILURE() << "frame " << frames << ": the board stalled";
      failed = true;
    }
  };

  int wait = 0;
  // The limit of 600 frames, or 10 s, per move ends the loop if moves stop coming.
  while (r.moves < moves && !failed && frames < moves * 600) {
    SJewelMove m;
    // The order matters: the wait does not count down during the start delay, and the move search
    // runs only once the wait is over. If no move is found, the search is repeated every frame.
    if (board->m_fStartDelay <= 0 && --wait <= 0 && bot.FindMove(m)) {
      bot.PlayMove(host, m, 3, check);
      ++r.moves;
      sinceMove = 0;
      // Play on while cascades fall now and then, so swaps meet busy columns.
      wait = (r.moves % 3 == 0) ? 2 : 25;
    } else {
      host.runFrame();
      check();
    }
  }
  // The hash is taken at rest, so the last cascade gets up to 600 more frames, still checked one
  // by one.
  for (int i = 0; i < 600 && !board->JewelPanelStaticCheck(); ++i) {
    host.runFrame();
    check();
  }
  EXPECT_TRUE(board->JewelPanelStaticCheck()) << "the board comes to rest";
  r.hash = BoardHash(*board);
  std::printf(
      "bot run (seed %ld): %d moves, %d erase reports, %d dead boards, %d frames (%.0f s)\n", seed,
      r.moves, r.erasures, r.deaths, frames, frames / 60.0);
  // The observers refer to locals of this function and must be gone before it returns.
  nc.removeAllObservers(&r);
  board->removeFromParent();
  t.board = nullptr;
  return r;
}

TEST_F(Scenario, TheBotPlaysHundredsOfMovesAndTheBoardKeepsItsInvariants) {
  RunResult r = PlayBot(*this, 400, 12345);
  // Reaching 400 also shows that neither a broken invariant nor the frame limit cut the run short.
  EXPECT_EQ(400, r.moves);
  EXPECT_GT(r.erasures, 400) << "moves make lines, cascades more";
}

TEST_F(Scenario, ASeededRunIsRepeatable) {
  RunResult a = PlayBot(*this, 120, 777);
  RunResult b = PlayBot(*this, 120, 777);
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_EQ(a.erasures, b.erasures);
  // Golden value of this run (seed 777, 1/60 s frames, clock at 1700000000 s).
  EXPECT_EQ(0x9894076043c8fec9ull, a.hash) << std::hex << a.hash;
}

}  // namespace
}  // namespace boardtest
