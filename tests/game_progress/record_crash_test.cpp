// Kills a process in the middle of a long run of progress operations (wins,
// item, equipment, skill and money changes, worn equipment), many times, and
// checks after each kill that the store opens cleanly and holds exactly the
// record after some whole number of operations: never half an operation,
// never less than what the writer saw return.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "acking_child.h"
#include "engine_test_env.h"
#include "progress_ops.h"
#include "progress_tables.h"
#include "temp_dir.h"

namespace progresstest {
namespace {

constexpr unsigned kSeed = 20240917;
constexpr int kOperations = 250;

// Starts the writer, waits until it has acknowledged operation `target` (-1:
// not at all), lets it run `delay` more, then SIGKILLs it. Returns the
// highest operation index it acknowledged, -1 when none.
int RunAndKill(const std::string& store, int target, std::chrono::microseconds delay) {
  testsupport::AckingChild child(PROGRESS_CRASH_WRITER,
                                 {store, std::to_string(kSeed), std::to_string(kOperations)});
  if (!child.started()) return -2;
  // A writer that stops acknowledging (it should not) is killed after a minute.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (child.acked() < target && std::chrono::steady_clock::now() < giveUp) child.drain(100);
  EXPECT_GE(child.acked(), target) << "the writer stopped acknowledging";
  ::usleep(static_cast<useconds_t>(delay.count()));
  child.killAndWait();
  return static_cast<int>(child.acked());
}

void RemoveStore(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(path + suffix);
}

TEST(RecordCrash, EveryKillLeavesTheRecordAfterAWholeOperation) {
  ASSERT_TRUE(LoadFixtureTables());
  testsupport::TempDir scratch("borrels_crash");
  std::filesystem::path dir = scratch.path();

  // The record after every whole operation, from a run in this process.
  std::vector<std::string> after;  // after[k]: the record once operations 0..k-1 returned
  {
    testsupport::LogCapture quiet;
    std::string sim = (dir / "expected.sqlite").string();
    RemoveStore(sim);
    engine::SettingsStore::resetForTesting(sim);
    after.push_back(Snapshot(engine::SettingsStore::instance()));
    ProgressRun run(kSeed);
    for (int i = 0; i < kOperations; ++i) {
      run.Step(i);
      after.push_back(Snapshot(engine::SettingsStore::instance()));
    }
    engine::SettingsStore::resetForTesting();
  }
  ASSERT_NE(after[1], after[kOperations]) << "the sequence changes the record";

  std::string path = (dir / "settings.sqlite").string();
  std::mt19937 rng(kSeed);
  // Each kill follows a random acknowledged operation by a random delay of
  // up to a few operations; some land in the writer's start-up, its store's
  // creation and the first record.
  std::uniform_int_distribution<int> targets(-1, kOperations - 1);
  std::uniform_int_distribution<int> delays(0, 3000);
  const int kRounds = 50;
  int mid = 0;
  for (int round = 0; round < kRounds && !testing::Test::HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int target = round % 10 == 0 ? -1 : targets(rng);
    auto delay = std::chrono::microseconds(target == -1 ? delays(rng) * 8 : delays(rng));
    RemoveStore(path);
    int acked = RunAndKill(path, target, delay);
    testsupport::LogCapture log;
    engine::SettingsStore s(path);
    ASSERT_TRUE(s.isOpen());
    EXPECT_TRUE(s.setAsidePath().empty()) << "the store was damaged by a kill";
    std::string got = Snapshot(s);
    // Operations 0..acked returned; the one in flight may have landed too.
    int lo = acked + 1, hi = std::min(acked + 2, kOperations);
    int found = -1;
    for (int k = lo; k <= hi; ++k)
      if (got == after[static_cast<size_t>(k)]) found = k;
    EXPECT_NE(-1, found) << "after " << acked + 1 << " acknowledged operations the record is "
                         << "not the one after " << lo << " or " << hi << " operations:\n"
                         << got;
    if (acked > 0 && acked + 1 < kOperations) ++mid;
  }
  std::printf("record crash test: %d kills, %d in the middle of the sequence\n", kRounds, mid);
  EXPECT_GE(mid, kRounds / 3) << "too few kills landed inside the sequence";
}

}  // namespace
}  // namespace progresstest
