// Loading a node graph of 200 nodes with two timelines (sprites from a sheet,
// labels, colour layers, plain nodes; every fourth node animated), and running
// those timelines frame by frame.
//
// Goal: a screen's graph (the largest shipped ones hold fewer nodes) loads in
// well under a 16.7 ms frame, so a screen change shows no stall, and its
// timelines cost a small part of a frame. The load loops time the reading
// only (manual time): the graph is freed after the clock stops.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/animation_manager.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/node_graph.h"
#include "engine/png_writer.h"
#include "engine/ref.h"
#include "engine/sprite_frame_cache.h"

namespace {

constexpr int kNodes = 200;

// Describes 16 frames, f0.png to f15.png, as a 4 by 4 grid of 16 pixel cells, which fills the 64
// by 64 picture Setup writes. Frame 5, for example, sits at x 16, y 16.
std::string sheetPlist() {
  std::string s = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>";
  for (int i = 0; i < 16; ++i) {
    int x = (i % 4) * 16, y = (i / 4) * 16;
    s += "<key>f" + std::to_string(i) + ".png</key><dict><key>frame</key><string>{{" +
         std::to_string(x) + "," + std::to_string(y) +
         "},{16,16}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
         "<key>sourceSize</key><string>{16,16}</string></dict>";
  }
  return s +
         "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
         "<key>textureFileName</key><string>bench.png</string></dict></dict></plist>";
}

// 200 nodes: a root layer, 19 groups of 10 children (sprites, labels, colour
// layers, nodes), two sequences chained into each other.
std::string graphJson() {
  std::string j = R"({"format": "node-graph", "version": 1, "spriteSheets": ["bench.plist"],
    "sequences": [{"name": "in", "duration": 1, "next": "idle"},
                  {"name": "idle", "duration": 2, "next": "idle"}],
    "autoplay": "in", "root": {"type": "Layer", "children": [)";
  // Counts every node written, starting with the root. Each full group adds 11, itself and ten
  // children, so 18 groups bring the count to 199 and the nineteenth group node, left without
  // children, makes 200.
  int made = 1;
  for (int g = 0; made < kNodes; ++g) {
    if (g) j += ",";
    j += R"({"type": "Node", "tag": )" + std::to_string(1000 + g) + R"(, "position": [)" +
         std::to_string(g * 30) + R"(, 100], "children": [)";
    ++made;
    for (int c = 0; c < 10 && made < kNodes; ++c, ++made) {
      if (c) j += ",";
      // The running count serves as the child's tag and picks its type. It stays below 200, so it
      // cannot clash with the group tags, which start at 1000.
      int k = made;
      std::string common = R"("tag": )" + std::to_string(k) + R"(, "position": [)" +
                           std::to_string(c * 12) + ", " + std::to_string(c * 7) + "]";
      switch (k % 4) {
        case 0:
          j += R"({"type": "Sprite", "frame": "f)" + std::to_string(k % 16) + R"(.png", )";
          break;
        case 1:
          j +=
              R"({"type": "Label", "text": "Score )" + std::to_string(k) + R"(", "fontSize": 20, )";
          break;
        case 2:
          j += R"({"type": "LayerColor", "color": "#203040", "size": [40, 20], )";
          break;
        default:
          j += R"({"type": "Node", "anchor": [0.5, 0.5], )";
          break;
      }
      j += common;
      // Only sprites get timelines. Each has keys in both sequences, so there is work to do before
      // and after the switch from "in" to "idle".
      if (k % 4 == 0) {
        j += R"(, "animations": {
          "in": {"position": [{"time": 0, "value": [0, -50]}, {"time": 1, "value": [0, 0], "easing": "backOut"}],
                 "opacity": [{"time": 0, "value": 0}, {"time": 0.5, "value": 255}]},
          "idle": {"scale": [{"time": 0, "value": 1}, {"time": 1, "value": 1.2, "easing": "sineInOut"},
                             {"time": 2, "value": 1}],
                   "rotation": [{"time": 0, "value": 0}, {"time": 2, "value": 360}]}})";
      }
      j += "}";
    }
    j += "]}";
  }
  // Closes the root's child list, the root and the document.
  return j + "]}}";
}

// Writes the sheet, its picture and the graph to a directory of its own and removes them at the
// end. The JSON is also kept in memory for the benchmarks that read from a string.
struct Setup {
  std::string dir;
  std::string json;
  Setup() {
    // Drops messages below Warn, so that log output does not add to the measured times.
    engine::setLogSink([](engine::LogLevel level, const std::string& s) {
      if (level >= engine::LogLevel::Warn) fprintf(stderr, "%s\n", s.c_str());
    });
    // The process ID keeps two runs at the same time out of each other's files.
    dir = (std::filesystem::temp_directory_path() / ("graph_bench_" + std::to_string(::getpid())))
              .string();
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> px(64 * 64 * 4, 200);
    engine::writePng(dir + "/bench.png", px.data(), 64, 64);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything loads it.
    std::ofstream(dir + "/bench.plist") << sheetPlist();
    json = graphJson();
    std::ofstream(dir + "/bench.ccbi") << json;
    auto& fu = engine::FileUtils::instance();
    // Puts the directory ahead of the resource root, so the bench files are found by their bare
    // names.
    fu.setSearchPaths({dir, fu.resourceRoot()});
  }
  ~Setup() {
    // With an error code the call reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Built on the first call and shared by all benchmarks here; each calls it before its timed loop,
// so writing the files is not measured.
Setup& setup() {
  static Setup s;
  return s;
}

// Counts the node itself and everything below it; the "nodes" counter shows the result, which can
// be compared with kNodes.
size_t countNodes(engine::Node* n) {
  size_t c = 1;
  for (engine::Node* k : n->getChildren()) c += countNodes(k);
  return c;
}

void BM_LoadGraph200FromString(benchmark::State& state) {
  const std::string& json = setup().json;
  size_t nodes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    engine::NodeGraphResult r = engine::NodeGraphReader().readFromString(json, "bench.ccbi");
    // Taken right after the read, so that counting and freeing the nodes stay out of the reported
    // time.
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!r) state.SkipWithError("graph did not load");
    nodes = countNodes(r.root.get());
    benchmark::DoNotOptimize(r.root.get());
    // Releases the result first and then the pool's references, so each pass starts without the
    // previous graph and memory does not grow with the iterations.
    r = engine::NodeGraphResult();
    engine::AutoreleasePool::current().clear();
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["bytes"] = static_cast<double>(json.size());
}
// Manual time makes the report use the values given to SetIterationTime instead of the whole loop
// body.
BENCHMARK(BM_LoadGraph200FromString)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_LoadGraph200FromFile(benchmark::State& state) {
  // Called only for its effect: the files and search paths must exist before the load by name.
  setup();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    engine::NodeGraphResult r = engine::NodeGraphReader::load("bench.ccbi");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!r) state.SkipWithError("graph did not load");
    benchmark::DoNotOptimize(r.root.get());
    r = engine::NodeGraphResult();
    engine::AutoreleasePool::current().clear();
  }
}
BENCHMARK(BM_LoadGraph200FromFile)->Unit(benchmark::kMicrosecond)->UseManualTime();

// One frame of both timelines (50 animated nodes, two properties each).
void BM_TimelineFrame200(benchmark::State& state) {
  engine::NodeGraphResult r = engine::NodeGraphReader().readFromString(setup().json, "bench.ccbi");
  if (!r) {
    state.SkipWithError("graph did not load");
    return;
  }
  // At 1/60 s a step, "in" ends after about 60 updates and "idle" then repeats, so a long run
  // measures mostly "idle". The graph is loaded once before the loop and is not part of the time.
  for (auto _ : state) r.animationManager->update(1.0f / 60);
  engine::AutoreleasePool::current().clear();
}
BENCHMARK(BM_TimelineFrame200);

}  // namespace
