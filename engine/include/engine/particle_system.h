// Particle systems: an emitter node that spawns textured quads (particles)
// from the settings of a property-list dictionary in the usual emitter
// vocabulary (maxParticles, duration, particleLifespan, startColorRed, ...),
// moves them each frame and draws all of them in one triangle list. Also the
// particle batch, a node whose particle-system children share one texture.
//
// Simulation: in the per-frame update while the node is running; emission
// stops after `duration` seconds (-1: never), and with auto-remove set the
// system takes itself out of its parent once emission has stopped and the
// last particle has died. Random values come from the system's own generator,
// so a fixed seed (setRandomSeed, or setDefaultRandomSeed before creating)
// and fixed frame times give the same particles every run.
//
// Lifetimes: create() functions return autoreleased nodes. A system retains
// its texture (which stays in the TextureCache as well).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/node.h"
#include "engine/plist.h"
#include "engine/renderer.h"

namespace engine {

class Texture2D;

// Where live particles are kept when the emitter moves.
enum class ParticlePositionType {
  Free,      // in the world: they stay where they were born (trails)
  Relative,  // relative to the emitter's parent: they follow the parent, not the emitter
  Grouped,   // relative to the emitter: they move with it
};

enum class ParticleEmitterMode { Gravity, Radius };

// The emitter settings (units: seconds, points, degrees; colours 0..1).
struct ParticleEmitterConfig {
  float duration = -1;     // emission time; -1 emits until stopSystem()
  float emissionRate = 0;  // particles per second; 0 means maxParticles / life
  float life = 1, lifeVar = 0;
  float startSize = 10, startSizeVar = 0;
  float endSize = -1, endSizeVar = 0;  // -1: the start size throughout
  Color4F startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0};
  Color4F endColor{1, 1, 1, 0}, endColorVar{0, 0, 0, 0};
  float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
  float angle = 90, angleVar = 0;  // direction of travel, counter-clockwise from +x
  Vec2 posVar;                     // spawn area half-extent around the emitter
  ParticleEmitterMode mode = ParticleEmitterMode::Gravity;
  // Gravity mode.
  Vec2 gravity;
  float speed = 0, speedVar = 0;
  float radialAccel = 0, radialAccelVar = 0;
  float tangentialAccel = 0, tangentialAccelVar = 0;
  bool rotationIsDir = false;
  // Radius mode.
  float startRadius = 0, startRadiusVar = 0;
  float endRadius = -1, endRadiusVar = 0;  // -1: the start radius throughout
  float rotatePerSecond = 0, rotatePerSecondVar = 0;
};

// One live particle (read-only view for tests and the batch).
struct Particle {
  Vec2 pos;       // offset from where the emitter was at birth (see ParticlePositionType)
  Vec2 startPos;  // the emitter at birth: world (Free) or parent space (Relative)
  Color4F color, deltaColor;
  float size = 0, deltaSize = 0;
  float rotation = 0, deltaRotation = 0;  // degrees, clockwise
  float timeToLive = 0;
  // Gravity mode.
  Vec2 dir;
  float radialAccel = 0, tangentialAccel = 0;
  // Radius mode.
  float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
};

class ParticleSystem : public Node {
 public:
  // Largest maxParticles we accept from a file.
  static constexpr unsigned kMaxTotalParticles = 10000;

  // Reads the dictionary through the search paths; null and a log line when
  // the file cannot be read.
  static ParticleSystem* create(const std::string& plistFile);
  // From a dictionary already read. `baseFolder` is where textureFileName is
  // looked for first (the plist's folder); empty for the search paths only.
  static ParticleSystem* createWithDictionary(const PlistValue& dict,
                                              const std::string& baseFolder = "");
  // An emitter set up in code (default settings, default texture).
  static ParticleSystem* createWithTotalParticles(unsigned total);

  ParticleSystem();
  ~ParticleSystem() override;

  bool initWithFile(const std::string& plistFile);
  // False (logged) when the dictionary is not a dictionary.
  bool initWithDictionary(const PlistValue& dict, const std::string& baseFolder = "");
  bool initWithTotalParticles(unsigned total);

  // Kills every particle and starts emitting again from time 0.
  void resetSystem();
  // Stops emission; live particles finish their lives.
  void stopSystem();
  // Still emitting.
  bool isActive() const { return active_; }
  unsigned getParticleCount() const { return static_cast<unsigned>(particles_.size()); }
  bool isFull() const { return particles_.size() >= totalParticles_; }
  const std::vector<Particle>& particles() const { return particles_; }

  void setAutoRemoveOnFinish(bool r) { autoRemove_ = r; }
  bool isAutoRemoveOnFinish() const { return autoRemove_; }
  void setPositionType(ParticlePositionType t) { positionType_ = t; }
  ParticlePositionType getPositionType() const { return positionType_; }
  void setDuration(float d) { config_.duration = d; }
  float getDuration() const { return config_.duration; }
  void setEmissionRate(float r) { emissionRate_ = r > 0 ? r : 0; }
  float getEmissionRate() const { return emissionRate_; }
  // Capacity; live particles beyond a smaller total are dropped.
  void setTotalParticles(unsigned n);
  unsigned getTotalParticles() const { return totalParticles_; }
  float getElapsed() const { return elapsed_; }

  // The other settings; changes apply to particles born afterwards.
  ParticleEmitterConfig& config() { return config_; }
  const ParticleEmitterConfig& config() const { return config_; }

  // Null texture means the built-in soft round dot.
  void setTexture(Texture2D* t);
  Texture2D* getTexture() const { return texture_; }
  void setBlendMode(BlendMode m) { blend_ = m; }
  BlendMode getBlendMode() const { return blend_; }

  void setRandomSeed(uint32_t seed);
  // Seeds of systems created from now on: derived from this and their order of creation.
  static void setDefaultRandomSeed(uint32_t seed);

  const char* typeName() const override { return "ParticleSystem"; }
  void onEnter() override;
  void onExit() override;
  void update(float dt) override;
  // One quad per live particle in one drawTriangles call (skipped inside a
  // ParticleBatchNode, which draws its children itself).
  void draw(Renderer& r, const AffineTransform& world) override;
  // Appends 6 vertices per live particle in design space, `world` being this
  // node's world transform.
  void appendVertices(std::vector<Vertex>& out, const AffineTransform& world) const;

  // The built-in 32x32 soft white dot (cached in the TextureCache).
  static Texture2D* defaultTexture();

 private:
  float random11();  // uniform in [-1, 1]
  void addParticle();
  void updateParticle(Particle& p, float dt);

  ParticleEmitterConfig config_;
  std::vector<Particle> particles_;
  unsigned totalParticles_ = 0;
  float emissionRate_ = 0;
  float emitCounter_ = 0;
  float elapsed_ = 0;
  bool active_ = true;
  bool autoRemove_ = false;
  ParticlePositionType positionType_ = ParticlePositionType::Free;
  Texture2D* texture_ = nullptr;  // retained
  BlendMode blend_ = BlendMode::Alpha;
  uint32_t rng_ = 1;
  mutable std::vector<Vertex> vertices_;  // reused between frames
};

// A node whose children are particle systems drawn with one texture: each run
// of children with the same texture and blend mode goes out as one
// drawTriangles call, in child order. A child with another texture is logged
// and drawn in a run of its own.
//
// Lifetimes: the batch retains its texture and (as any node) its children.
class ParticleBatchNode : public Node {
 public:
  // Null + log when the picture cannot be loaded. The capacity is a hint.
  static ParticleBatchNode* create(const std::string& imageFile, unsigned capacity = 500);
  static ParticleBatchNode* createWithTexture(Texture2D* t, unsigned capacity = 500);
  ~ParticleBatchNode() override;

  Texture2D* getTexture() const { return texture_; }
  void setTexture(Texture2D* t);

  using Node::addChild;
  // Only particle systems; anything else is logged and not added.
  void addChild(Node* child, int zOrder, int tag) override;

  const char* typeName() const override { return "ParticleBatchNode"; }
  void draw(Renderer& r, const AffineTransform& world) override;

 private:
  Texture2D* texture_ = nullptr;  // retained
  mutable std::vector<Vertex> vertices_;
};

}  // namespace engine
