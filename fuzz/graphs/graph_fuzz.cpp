// Node-graph reader on arbitrary text: must never crash, never allocate
// without bound, and whatever it builds must survive running every timeline
// it has, and leave no object behind. A few files that inputs may name (nested graphs, a picture, a
// sheet, a particle file, one graph that includes itself) are written to a scratch folder that is
// the only search path.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/animation_manager.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/node_graph.h"
#include "engine/ref.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

namespace {

void put(const std::string& dir, const std::string& name, const std::string& text) {
  std::ofstream(dir + "/" + name, std::ios::binary) << text;
}

// A 2x2 white PNG.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72,
    0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0x0f, 0x05, 0x0c, 0x30, 0x06, 0x00, 0x8f, 0x82, 0x0f, 0xf1, 0x3c, 0xa5, 0x56, 0x51, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

bool setUp() {
  engine::setLogSink([](engine::LogLevel, const std::string&) {});
  std::string dir =
      (std::filesystem::temp_directory_path() / ("fuzz_graphs_" + std::to_string(::getpid())))
          .string();
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/p.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
  put(dir, "s.plist",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>"
      "<key>f.png</key><dict><key>frame</key><string>{{0,0},{2,2}}</string>"
      "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
      "<key>sourceSize</key><string>{2,2}</string></dict></dict>"
      "<key>metadata</key><dict><key>format</key><integer>2</integer>"
      "<key>textureFileName</key><string>p.png</string></dict></dict></plist>");
  put(dir, "x.plist",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>maxParticles</key><real>20</real>"
      "<key>particleLifespan</key><real>0.5</real><key>duration</key><real>1</real>"
      "<key>textureFileName</key><string>p.png</string></dict></plist>");
  put(dir, "n.ccbi",
      R"({"sequences": [{"name": "a", "duration": 0.5, "next": "a"}], "autoplay": "a",
          "root": {"type": "Node", "tag": 1, "animations": {"a": {"rotation": [
            {"time": 0, "value": 0}, {"time": 0.5, "value": 90, "easing": "bounceOut"}]}}}})");
  put(dir, "c.ccbi", R"({"root": {"type": "graph", "file": "c.ccbi"}})");
  engine::FileUtils::instance().setResourceRoot(dir);
  engine::FileUtils::instance().setSearchPaths({dir});
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = setUp();
  (void)ready;
  std::string text(reinterpret_cast<const char*>(data), size);
  {
    engine::NodeGraphResult r = engine::NodeGraphReader().readFromString(text, "fuzz.ccbi");
    if (r) {
      engine::AnimationManager* m = r.animationManager.get();
      if (engine::AnimationManager::forNode(r.root.get()) != m) __builtin_trap();
      int ends = 0;
      m->setAnimationCompletedCallback([&ends] { ++ends; });
      m->setCallbackKeyframeHandler([](const std::string&) {});
      for (const std::string& name : m->getSequenceNames()) {
        m->runAnimationsForSequenceNamedTweenDuration(name, ends % 2 ? 0.1f : 0);
        for (int i = 0; i < 4; ++i) m->update(0.3f);
      }
      m->stopAnimations();
    }
  }
  engine::AutoreleasePool::current().clear();
  engine::SpriteFrameCache::instance().removeUnusedSpriteFrames();
  engine::TextureCache::instance().removeUnusedTextures();
  // Every node, manager, frame and texture the input made must be gone now
  // (a reference cycle between a root and its manager would show here).
  if (engine::Ref::liveCount() != 0) __builtin_trap();
  return 0;
}
