// Kills a writer process at random moments in a long run of settings writes
// and checks after each kill that the store opens cleanly, that every key holds
// its old or its new value in write order, that batches are all-or-nothing and
// that every write the child saw return is still there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "acking_child.h"
#include "crash_scheme.h"
#include "engine/settings_store.h"
#include "log_capture.h"
#include "temp_dir.h"

using engine::SettingsStore;
using namespace crash_scheme;

namespace {

// Runs the writer until `runFor` has passed, then SIGKILLs it. Returns the
// highest op count it acknowledged (-1 when none).
long long runAndKill(const std::string& store, std::chrono::microseconds runFor) {
  testsupport::AckingChild child(SETTINGS_CRASH_WRITER, {store, "run"});
  if (!child.started()) return -2;
  auto deadline = std::chrono::steady_clock::now() + runFor;
  while (std::chrono::steady_clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    child.drain(static_cast<int>(left.count()));
  }
  child.killAndWait();
  return child.acked();
}

bool holds(const SettingsStore& s, int g, int i) {
  std::string key = singleKey(i);
  if (g == 0) return !s.hasKey(key);
  switch (i % 3) {
    case 0:
      return s.typeOf(key) == SettingsStore::ValueType::Int && s.getInt(key) == g;
    case 1:
      return s.getString(key) == text(g, i);
    default:
      return s.typeOf(key) == SettingsStore::ValueType::Double && s.getDouble(key) == number(g, i);
  }
}

// Checks the store and returns how many ops of the write sequence it holds.
long long checkStore(const std::string& path) {
  testsupport::LogCapture log;
  SettingsStore s(path);
  EXPECT_TRUE(s.isOpen());
  EXPECT_TRUE(s.setAsidePath().empty()) << "store was damaged by a kill:\n" << log.all();
  int g = s.getInt("gen", 0);
  for (int j = 0; j < kBatchPairs; ++j) {
    if (g == 0) {
      EXPECT_FALSE(s.hasKey(batchIntKey(j)) || s.hasKey(batchStrKey(j))) << "half a batch, j=" << j;
    } else {
      EXPECT_EQ(s.getInt(batchIntKey(j)), g) << "half a batch, j=" << j;
      EXPECT_EQ(s.getString(batchStrKey(j)), text(g, j)) << "half a batch, j=" << j;
    }
  }
  // Singles: a prefix of generation g+1, the rest still generation g.
  int prefix = 0;
  while (prefix < kSingles && holds(s, g + 1, prefix)) ++prefix;
  for (int i = prefix; i < kSingles; ++i)
    EXPECT_TRUE(holds(s, g, i)) << "key " << i << " holds neither gen " << g << " nor " << g + 1
                                << " in order (prefix " << prefix << ")";
  return static_cast<long long>(g) * kOpsPerGeneration + prefix;
}

TEST(SettingsCrashTest, KilledWriterAlwaysLeavesOldOrNewValues) {
  testsupport::TempDir dir;
  std::string path = dir.file("settings.sqlite");
  std::mt19937 rng(20240611);
  // Mostly short runs, so kills land during open and creation too.
  std::uniform_int_distribution<int> runMicros(0, 40000);
  const int kRounds = 80;
  // On a slow disk the short runs may not reach the batches; longer extra
  // rounds make sure kills land in and around them too.
  const int kMaxExtraRounds = 40;
  long long stored = 0;
  int round = 0;
  for (; round < kRounds + kMaxExtraRounds && !testing::Test::HasFailure(); ++round) {
    if (round >= kRounds && stored / kOpsPerGeneration >= 3) break;
    SCOPED_TRACE("round " + std::to_string(round));
    auto runFor = std::chrono::microseconds(round < kRounds ? runMicros(rng) : 200000);
    long long acked = runAndKill(path, runFor);
    long long now = checkStore(path);
    EXPECT_GE(now, stored) << "writes from an earlier round were lost";
    EXPECT_GE(now, acked) << "a write that returned was lost";
    // At most the op in flight at the kill landed without its acknowledgement.
    EXPECT_LE(now, std::max(acked, stored) + 1);
    stored = now;
  }
  std::printf("crash test: %d rounds, %lld ops stored (%lld generations)\n", round, stored,
              stored / kOpsPerGeneration);
  EXPECT_GE(stored / kOpsPerGeneration, 3) << "writer made too little progress to test batches";
}

}  // namespace
