// The soak: the scripted player plays battle after battle across the modes
// (the first chapter of the story, endless runs, challenges), the game
// closed and launched again for a new player between rounds, until 100
// battles are played. Run by ./test --soak under AddressSanitizer (not part
// of the default run). It fails on a sanitizer finding or leak (the
// sanitizer's own exit), on an engine assert other than the board's known
// ones, on a goal that stalls, and when the memory grows from the tenth
// battle to the last: the peak of the heap in use (sampled every frame), and
// in the plain build the peak resident size too. The figures per battle, with
// what each cache holds, go to stdout and to soak.csv next to the program.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AutoPlayer.h"
#include "assert_guard.h"
#include "engine/animation.h"
#include "engine/ref.h"
#include "engine/script_engine.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"
#include "known_faults.h"
#include "screen_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (GCC installs no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using autoplay::CAutoPlayer;
using autoplay::EGoalState;
using autoplay::SBattle;
using autoplay::SGoal;

// Bytes the program's allocations hold now, in kB. Under the sanitizer its
// allocator keeps the books (glibc's see none of it); else glibc's chunks in
// use plus its mapped blocks (the large pictures).
long HeapInUseKb() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
  const struct mallinfo2 m = mallinfo2();
  return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
#endif
}

// VmRSS and VmHWM of this process, and the heap in use now and at its
// highest so far, in kB.
struct SMemory {
  long rss = 0, peak = 0;
  long heap = 0, heapPeak = 0;
};
SMemory ReadMemory(long heapPeak) {
  SMemory m;
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) m.rss = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) m.peak = std::atol(line.c_str() + 6);
  }
  m.heap = HeapInUseKb();
  m.heapPeak = std::max(heapPeak, m.heap);
  return m;
}

// What the engine's caches hold, to tell which one grows.
struct SCaches {
  long refs = 0;  // live engine objects
  size_t textures = 0, textureKb = 0, frames = 0, animations = 0;
  size_t luaKb = 0, sqliteKb = 0;
};
SCaches ReadCaches() {
  SCaches c;
  c.refs = engine::Ref::liveCount();
  c.textures = engine::TextureCache::instance().textureCount();
  c.textureKb = engine::TextureCache::instance().totalBytes() / 1024;
  c.frames = engine::SpriteFrameCache::instance().frameCount();
  c.animations = engine::AnimationCache::instance().animationCount();
  if (engine::ScriptEngine* lua = engine::ScriptEngine::current())
    c.luaKb = lua->memoryUsed() / 1024;
  c.sqliteKb = static_cast<size_t>(sqlite3_memory_used() / 1024);
  return c;
}

// Flat: the figure after the last battle is within 5% (and `floorKb`) of the
// figure after the tenth.
void ExpectFlat(const char* what, long at10, long atEnd, size_t battles, long floorKb) {
  std::printf("%s: %ld kB after battle 10, %ld kB after battle %zu (%+.1f%%)\n", what, at10, atEnd,
              battles, 100.0 * (atEnd - at10) / at10);
  EXPECT_LE(atEnd - at10, std::max(at10 / 20, floorKb)) << what << " grows";
}

class SoakTest : public testsupport::ScreenTest {};

TEST_F(SoakTest, AHundredBattlesAcrossTheModes) {
  const char* env = std::getenv("BORRELS_SOAK_BATTLES");
  const size_t target = env && *env ? std::strtoul(env, nullptr, 10) : 100;
  const char* one = std::getenv("BORRELS_SOAK_ONE_LAUNCH");
  const bool oneLaunch = one && std::string(one) == "1";
  struct SRow {
    SBattle battle;
    SMemory memory;
    SCaches caches;
    float gameSeconds;
  };
  std::vector<SRow> rows;
  uint64_t known = 0, knownTotal = 0;
  float gameTime = 0;
  long heapPeak = 0;
  const float dt = 1.0f / 60;
  launch(/*realFirst=*/true);
  for (int round = 0; rows.size() < target; ++round) {
    if (round > 0 && oneLaunch) {
      // One launch all through (BORRELS_SOAK_ONE_LAUNCH=1): tells growth of
      // the running game from growth across launches.
    } else if (round > 0) {
      // A new player each round, so every round plays the whole first chapter.
      quit();
      engine::SettingsStore::resetForTesting(
          storeDir().file("round" + std::to_string(round) + ".sqlite"));
      launch(/*realFirst=*/true);
    }
    // Rounds alternate their order so every mode follows every other.
    std::vector<SGoal> script =
        round % 2 == 0 ? std::vector<SGoal>{SGoal::Story(1), SGoal::Endless(3), SGoal::Challenge()}
                       : std::vector<SGoal>{SGoal::Challenge(), SGoal::Endless(2), SGoal::Story(1)};
    CAutoPlayer player(script, 100 + round);
    std::string log;
    player.onLog = [&log](const std::string& line) { log += line + "\n"; };
    player.onBattleEnd = [&](const SBattle& b) {
      rows.push_back({b, ReadMemory(heapPeak), ReadCaches(), gameTime});
      const SRow& r = rows.back();
      std::printf(
          "battle %3zu  mode %d  %-4s %6.1f s  rss %6ld kB  peak %6ld kB  heap %6ld kB  heap peak"
          " %6ld kB  refs %5ld  textures %3zu (%6zu kB)  frames %4zu  animations %3zu  lua %5zu kB"
          "  sqlite %4zu kB\n",
          rows.size(), b.mode, b.won ? "won" : "lost", b.seconds, r.memory.rss, r.memory.peak,
          r.memory.heap, r.memory.heapPeak, r.caches.refs, r.caches.textures, r.caches.textureKb,
          r.caches.frames, r.caches.animations, r.caches.luaKb, r.caches.sqliteKb);
      std::fflush(stdout);
    };
    player.start();
    // Each round's goals end well within two hours of game time; more is a stall.
    for (float t = 0; t < 7200 && !player.finished() && rows.size() < target; t += dt) {
      frames(1);
      heapPeak = std::max(heapPeak, HeapInUseKb());
      gameTime += dt;
      player.update(dt);
    }
    player.noteAsserts();
    for (const std::string& a : player.asserts()) {
      if (autoplaytest::KnownGameAssert(a))
        ++known;
      else
        ADD_FAILURE() << "round " << round << ": engine assert " << a;
    }
    if (known) testsupport::expectAsserts(known, autoplaytest::kKnownFaults);
    knownTotal += known;
    known = 0;
    if (rows.size() >= target) break;
    for (const auto& g : player.goals())
      ASSERT_EQ(EGoalState::Done, g.state)
          << "round " << round << ": " << g.goal.describe() << ": " << g.note << "\n"
          << log;
  }
  ASSERT_GE(rows.size(), target);
  int modes[3] = {0, 0, 0};
  for (const SRow& r : rows)
    if (r.battle.mode >= 0 && r.battle.mode < 3) ++modes[r.battle.mode];
  for (int m = 0; m < 3; ++m) EXPECT_GT(modes[m], 0) << "no battle of mode " << m;

  std::ofstream csv("soak.csv");
  csv << "battle,mode,won,seconds,rss_kb,peak_kb,game_seconds,heap_kb,heap_peak_kb,refs,textures,"
         "texture_kb,frames,animations,lua_kb,sqlite_kb\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const SRow& r = rows[i];
    csv << i + 1 << ',' << r.battle.mode << ',' << r.battle.won << ',' << r.battle.seconds << ','
        << r.memory.rss << ',' << r.memory.peak << ',' << r.gameSeconds << ',' << r.memory.heap
        << ',' << r.memory.heapPeak << ',' << r.caches.refs << ',' << r.caches.textures << ','
        << r.caches.textureKb << ',' << r.caches.frames << ',' << r.caches.animations << ','
        << r.caches.luaKb << ',' << r.caches.sqliteKb << '\n';
  }

  if (rows.size() >= 10) {
    std::printf("battles: %d story, %d endless, %d challenge; %llu known game reports\n", modes[0],
                modes[1], modes[2], static_cast<unsigned long long>(knownTotal));
    const SMemory &at10 = rows[9].memory, &atEnd = rows.back().memory;
    ExpectFlat("peak heap in use", at10.heapPeak, atEnd.heapPeak, rows.size(), 2L * 1024);
#if defined(__SANITIZE_ADDRESS__)
    // The resident size is the sanitizer's more than the game's: it keeps up
    // to 256 MB of freed blocks in its quarantine, so the high-water mark
    // follows its recycling and creeps while the heap in use stays flat.
    std::printf(
        "peak resident (not checked under the sanitizer): %ld kB after battle 10, %ld kB"
        " after battle %zu\n",
        at10.peak, atEnd.peak, rows.size());
#else
    ExpectFlat("peak resident", at10.peak, atEnd.peak, rows.size(), 8L * 1024);
#endif
  }
}

}  // namespace
