// Child program of the record's crash test: runs the progress sequence on the
// store at argv[1] over the fixture tables and prints each operation's index
// once it has returned, then waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/log.h"
#include "engine/settings_store.h"
#include "progress_ops.h"
#include "progress_tables.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <store> <seed> <operations>\n", argv[0]);
    return 2;
  }
  engine::setLogSink([](engine::LogLevel, const std::string&) {});
  if (!progresstest::LoadFixtureTables()) return 3;
  engine::SettingsStore::resetForTesting(argv[1]);
  int count = std::atoi(argv[3]);
  {
    progresstest::ProgressRun run(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
    for (int i = 0; i < count; ++i) {
      run.Step(i);
      std::printf("%d\n", i);
      std::fflush(stdout);
    }
    for (;;) pause();
  }
}
