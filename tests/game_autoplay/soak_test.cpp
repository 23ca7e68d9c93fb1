// The soak: the scripted player plays battle after battle across the modes
// (the first chapter of the story, endless runs, challenges), the game
// closed and launched again for a new player between rounds, until 100 battles are played. Run by
// ./test --soak under AddressSanitizer (not part of the default run). It
// fails on a sanitizer finding or leak (the sanitizer's own exit), on an
// engine assert other than the board's known ones, on a goal that stalls,
// and when the peak memory grows from the tenth battle to the last. The
// figures per battle go to stdout and to soak.csv next to the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AutoPlayer.h"
#include "assert_guard.h"
#include "known_faults.h"
#include "screen_fixture.h"

namespace {

using autoplay::CAutoPlayer;
using autoplay::EGoalState;
using autoplay::SBattle;
using autoplay::SGoal;

// VmRSS and VmHWM of this process, in kB.
struct SMemory {
  long rss = 0, peak = 0;
};
SMemory ReadMemory() {
  SMemory m;
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) m.rss = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) m.peak = std::atol(line.c_str() + 6);
  }
  return m;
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
    float gameSeconds;
  };
  std::vector<SRow> rows;
  uint64_t known = 0, knownTotal = 0;
  float gameTime = 0;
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
      rows.push_back({b, ReadMemory(), gameTime});
      std::printf("battle %3zu  mode %d  %-4s %6.1f s  rss %6ld kB  peak %6ld kB\n", rows.size(),
                  b.mode, b.won ? "won" : "lost", b.seconds, rows.back().memory.rss,
                  rows.back().memory.peak);
      std::fflush(stdout);
    };
    player.start();
    // Each round's goals end well within two hours of game time; more is a stall.
    for (float t = 0; t < 7200 && !player.finished() && rows.size() < target; t += dt) {
      frames(1);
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
  csv << "battle,mode,won,seconds,rss_kb,peak_kb,game_seconds\n";
  for (size_t i = 0; i < rows.size(); ++i)
    csv << i + 1 << ',' << rows[i].battle.mode << ',' << rows[i].battle.won << ','
        << rows[i].battle.seconds << ',' << rows[i].memory.rss << ',' << rows[i].memory.peak << ','
        << rows[i].gameSeconds << '\n';

  // Flat: the peak after the last battle is within 5% (and 8 MB) of the
  // peak after the tenth.
  if (rows.size() >= 10) {
    const long at10 = rows[9].memory.peak, atEnd = rows.back().memory.peak;
    std::printf("peak memory: %ld kB after battle 10, %ld kB after battle %zu (%+.1f%%)\n", at10,
                atEnd, rows.size(), 100.0 * (atEnd - at10) / at10);
    std::printf("battles: %d story, %d endless, %d challenge; %llu known game reports\n", modes[0],
                modes[1], modes[2], static_cast<unsigned long long>(knownTotal));
    EXPECT_LE(atEnd - at10, std::max(at10 / 20, 8L * 1024)) << "the peak memory grows";
  }
}

}  // namespace
