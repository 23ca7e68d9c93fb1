// Kills the game at random moments of a story battle's ending (the win, the
// closing dialog read to its end, the progress stored) and checks after each
// kill that the store opens cleanly and holds either the record from before
// the ending or the one after it, never half of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "PlayerEntity.h"
#include "acking_child.h"
#include "engine/settings_store.h"
#include "engine_test_env.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace {

// The keys a story win writes, and those around them.
std::string Snapshot(const engine::SettingsStore& s) {
  std::string out;
  auto add = [&](const std::string& key) {
    out += key + "=" + std::to_string(s.getInt(key, -7)) + "\n";
  };
  for (const char* key : {"initXml", "playerCoin", "chapterCount", "chapterID", "stageID"})
    add(key);
  for (int c = 1; c <= 3; ++c) {
    add(CPlayerEntity::StageCountKey(c));
    for (int stage : {110, 120, 130, 140}) {
      add(CPlayerEntity::DifficultyKey(c, stage));
      add(CPlayerEntity::StarKey(c, stage));
    }
  }
  return out;
}

void RemoveStore(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(path + suffix);
}

// Runs the writer until it acknowledged `target`, waits `delay`, kills it;
// returns what it acknowledged last.
int RunAndKill(const std::string& store, int target, std::chrono::microseconds delay) {
  testsupport::AckingChild child(BATTLE_ENDING_WRITER, {store});
  if (!child.started()) return -2;
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (child.acked() < target && std::chrono::steady_clock::now() < giveUp) child.drain(100);
  EXPECT_GE(child.acked(), target) << "the writer stopped acknowledging";
  ::usleep(static_cast<useconds_t>(delay.count()));
  child.killAndWait();
  return static_cast<int>(child.acked());
}

std::string StoreAfterKill(const std::string& path) {
  testsupport::LogCapture quiet;
  engine::SettingsStore s(path);
  EXPECT_TRUE(s.isOpen());
  EXPECT_TRUE(s.setAsidePath().empty()) << "the store was damaged by a kill";
  return Snapshot(s);
}

TEST(BattleEndingCrash, AKillDuringTheEndingLeavesTheRecordBeforeOrAfterIt) {
  testsupport::TempDir scratch("borrels_ending_crash");
  const std::string path = (std::filesystem::path(scratch.path()) / "settings.sqlite").string();

  RemoveStore(path);
  RunAndKill(path, 0, std::chrono::microseconds(50000));
  const std::string before = StoreAfterKill(path);
  RemoveStore(path);
  ASSERT_EQ(100, RunAndKill(path, 100, std::chrono::microseconds(0)));
  const std::string after = StoreAfterKill(path);
  ASSERT_NE(before, after) << "the ending changes the record";

  std::mt19937 rng(20261226);
  // From the start of the ending (200 ms after 0) to past its end.
  std::uniform_int_distribution<int> delays(195000, 330000);
  int seenBefore = 0, seenAfter = 0;
  for (int round = 0; round < 16 && !testing::Test::HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RemoveStore(path);
    const int delay = delays(rng);
    RunAndKill(path, 0, std::chrono::microseconds(delay));
    const std::string got = StoreAfterKill(path);
    EXPECT_TRUE(got == before || got == after)
        << "killed " << delay << " us after the battle ran:\n"
        << got;
    seenBefore += got == before;
    seenAfter += got == after;
  }
  std::printf("battle ending crash test: %d kills before the write, %d after\n", seenBefore,
              seenAfter);
}

}  // namespace
