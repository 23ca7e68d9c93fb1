// Particle definitions from outside: the input is read as a property list and,
// when it is a dictionary, made into an emitter that then runs for a few
// frames and draws. Whatever the settings, the emitter must stay within its
// capacity (at most kMaxTotalParticles) and every drawn list must be whole
// triangles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/plist.h"
#include "engine/ref.h"
#include "engine/renderer.h"
#include "engine/texture_cache.h"

namespace {

class CountingRenderer : public engine::Renderer {
 public:
  size_t vertices = 0;
  engine::Size designSize() const override { return engine::Size(640, 960); }
  void drawTriangles(engine::Texture2D*, const engine::Vertex* v, size_t count,
                     engine::BlendMode) override {
    if (count % 3 != 0 || (count && !v)) std::abort();
    vertices += count;
  }
  void drawText(const engine::TextRun&) override {}
  void pushClip(const engine::Rect&) override {}
  void popClip() override {}
  int beginOffscreen() override { return 0; }
  void endOffscreen() override {}
  void drawOffscreen(int, const engine::Vertex*, size_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    engine::setLogSink([](engine::LogLevel, const std::string&) {});
    engine::ParticleSystem::setDefaultRandomSeed(1);
    return true;
  }();
  (void)quiet;
  engine::PlistValue dict = engine::readPlistData(data, size, "fuzz-particle.plist");
  if (!dict.isDictionary()) return 0;
  engine::ParticleSystem* ps = engine::ParticleSystem::createWithDictionary(dict, "");
  if (ps) {
    ps->retain();
    CountingRenderer renderer;
    // Frames of the usual length, one long stall and a zero-length frame.
    const float frames[] = {1.0f / 60, 1.0f / 60, 0.5f, 0.0f, 1.0f / 30, 2.0f, 1.0f / 60};
    for (float dt : frames) {
      ps->update(dt);
      if (ps->getParticleCount() > ps->getTotalParticles() ||
          ps->getTotalParticles() > engine::ParticleSystem::kMaxTotalParticles)
        std::abort();
      ps->draw(renderer, engine::AffineTransform());
    }
    if (renderer.vertices > 6 * 7 * size_t{engine::ParticleSystem::kMaxTotalParticles})
      std::abort();
    ps->stopSystem();
    ps->update(1.0f);
    ps->release();
  }
  engine::AutoreleasePool::current().clear();
  // Pictures decoded from the input must not pile up from one input to the next.
  engine::TextureCache::instance().removeUnusedTextures();
  return 0;
}
