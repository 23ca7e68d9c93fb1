// The main of every benchmark program: Google Benchmark, after telling the
// engine where the project's files are (the host's part).
#include <benchmark/benchmark.h>

#include "engine/file_utils.h"

int main(int argc, char** argv) {
  engine::FileUtils::instance().setResourceRoots({BORRELS_GENERATED_RESOURCES, BORRELS_RESOURCES});
  engine::FileUtils::instance().setApplicationName("borrels-bench");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
