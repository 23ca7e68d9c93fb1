/*
 * Simulates and draws 2D particle emitters configured from plist dictionaries. Creation fills
 * config_, finds a texture and calls resetSystem, so a new emitter starts active. While the node
 * is entered, update emits particles by rate, ages them and drops the dead; drawing then turns the
 * live list into textured quads without changing it. An emitter under a ParticleBatchNode skips
 * its own draw, and the batch gathers its children's vertices and sends them in runs. Each emitter
 * has its own random generator, seeded from a default seed and a serial shared by all emitters.
 */
#include "engine/particle_system.h"

#include <stb_image.h>  // only its inflate (the decoder itself is built in texture.cpp)

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/ref.h"
#include "engine/texture.h"
#include "engine/texture_cache.h"

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180.0f;
const char* const kDefaultTextureKey = "engine:particle-dot";
// Largest picture we inflate from textureImageData.
constexpr size_t kMaxInflatedBytes = 16u << 20;

uint32_t gDefaultSeed = 1;
uint32_t gSeedSerial = 0;

uint32_t mixSeed(uint32_t x) {
  // splitmix-style scramble so that consecutive serials give unrelated streams.
  x += 0x9e3779b9u;
  x = (x ^ (x >> 16)) * 0x85ebca6bu;
  x = (x ^ (x >> 13)) * 0xc2b2ae35u;
  x ^= x >> 16;
  // Zero would freeze the xorshift in random11, which maps 0 to 0 forever.
  return x ? x : 1u;
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// A number from the dictionary; anything not finite falls back to the default.
float num(const PlistValue& d, const char* key, float def) {
  const PlistValue* v = d.find(key);
  if (!v) return def;
  double x = v->asDouble(def);
  if (!std::isfinite(x) || std::fabs(x) > 1e7) return def;
  return static_cast<float>(x);
}

// Reads a setting that goes by two key names. The first wins whenever it is present, so a bad
// value there gives the default and not the other key's value.
float num2(const PlistValue& d, const char* key, const char* other, float def) {
  return d.contains(key) ? num(d, key, def) : num(d, other, def);
}

Color4F color(const PlistValue& d, const std::string& prefix, const Color4F& def) {
  return Color4F(num(d, (prefix + "Red").c_str(), def.r), num(d, (prefix + "Green").c_str(), def.g),
                 num(d, (prefix + "Blue").c_str(), def.b),
                 num(d, (prefix + "Alpha").c_str(), def.a));
}

int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// Collects six bits per character and emits a byte once eight are waiting. 'TW' is 19 and 22: 19 *
// 64 + 22 = 1238 in 12 bits, and 1238 >> 4 gives 77, with four bits carried over. Old bits higher
// up in acc do no harm, as the cast keeps the low eight. Padding and white space are skipped; any
// other character fails, and so does an empty result.
bool base64Decode(const std::string& in, std::vector<uint8_t>& out) {
  out.clear();
  out.reserve(in.size() / 4 * 3);
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : in) {
    if (c == '=' || std::isspace(c)) continue;
    int v = base64Value(c);
    if (v < 0) return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return !out.empty();
}

// Inflates gzip or zlib data with a hard cap on the output, so a small
// hostile plist cannot expand into gigabytes. Plain picture bytes pass as they are.
bool inflatePicture(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string& error) {
  if (in.size() >= 8 && in[0] == 0x89 && in[1] == 'P') {
    out = in;
    return true;
  }
  // 18 bytes are the ten-byte fixed header plus the eight-byte trailer; the in.size() - 8 below
  // relies on this check not to wrap around.
  if (in.size() >= 18 && in[0] == 0x1f && in[1] == 0x8b) {
    if (in[2] != 8) {
      error = "gzip data with an unknown method";
      return false;
    }
    uint8_t flags = in[3];
    size_t p = 10;
    auto need = [&](size_t n) { return p + n <= in.size() - 8; };
    // The optional header parts are skipped in their order in the data: extra field, zero-ended
    // name and comment, header checksum. The check after them makes sure that packed data is left
    // before the trailer.
    if (flags & 4) {
      if (!need(2)) return error = "broken gzip header", false;
      size_t xlen = in[p] | (in[p + 1] << 8);
      p += 2;
      if (!need(xlen)) return error = "broken gzip header", false;
      p += xlen;
    }
    for (int bit : {8, 16}) {
      if (flags & bit) {
        while (p < in.size() - 8 && in[p] != 0) ++p;
        ++p;
      }
    }
    if (flags & 2) p += 2;
    if (p >= in.size() - 8) return error = "broken gzip header", false;
    // The trailer's last four bytes give the unpacked size, low byte first: 00 10 00 00 is 4096.
    // The buffer is made exactly that large, so the size is held against the cap before the
    // allocation.
    size_t isize = in[in.size() - 4] | (in[in.size() - 3] << 8) | (in[in.size() - 2] << 16) |
                   (static_cast<size_t>(in[in.size() - 1]) << 24);
    if (isize == 0 || isize > kMaxInflatedBytes)
      return error = "gzip data of an unacceptable size", false;
    out.resize(isize);
    // The no-header variant fits because the gzip header was skipped by hand. A short result and a
    // negative error code both differ from the promised size and fail.
    int n = stbi_zlib_decode_noheader_buffer(
        reinterpret_cast<char*>(out.data()), static_cast<int>(isize),
        reinterpret_cast<const char*>(in.data() + p), static_cast<int>(in.size() - 8 - p));
    if (n != static_cast<int>(isize)) return error = "broken gzip data", false;
    return true;
  }
  // A zlib header has 8 in its low four bits and, read as a big-endian 16-bit number, divides by
  // 31: 78 9c is 30876, or 31 * 996.
  if (in.size() >= 2 && (in[0] & 0x0f) == 8 && ((in[0] << 8) | in[1]) % 31 == 0) {
    // zlib data does not tell its unpacked size, so the buffer grows until the data fits: 1000
    // bytes in means tries at 64 KiB, 256 KiB, 1 MiB, 4 MiB and 16 MiB. Broken data fails at each
    // size before the loop gives up.
    for (size_t cap = std::max<size_t>(in.size() * 4, 1 << 16); cap <= kMaxInflatedBytes;
         cap *= 4) {
      out.resize(cap);
      int n = stbi_zlib_decode_buffer(reinterpret_cast<char*>(out.data()), static_cast<int>(cap),
                                      reinterpret_cast<const char*>(in.data()),
                                      static_cast<int>(in.size()));
      if (n > 0) {
        out.resize(static_cast<size_t>(n));
        return true;
      }
    }
    return error = "broken or oversized zlib data", false;
  }
  error = "neither gzip, zlib nor PNG data";
  return false;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
}  // namespace

// ---- creation ----

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
  // A failed init drops the reference from construction and returns null. A good emitter is
  // autoreleased, so a caller that keeps it has to retain it.
  auto* p = new ParticleSystem();
  if (!p->initWithFile(plistFile)) {
    p->release();
    return nullptr;
  }
  p->autorelease();
  return p;
}

ParticleSystem* ParticleSystem::createWithDictionary(const PlistValue& dict,
                                                     const std::string& baseFolder) {
  auto* p = new ParticleSystem();
  if (!p->initWithDictionary(dict, baseFolder)) {
    p->release();
    return nullptr;
  }
  p->autorelease();
  return p;
}

ParticleSystem* ParticleSystem::createWithTotalParticles(unsigned total) {
  auto* p = new ParticleSystem();
  p->initWithTotalParticles(total);
  p->autorelease();
  return p;
}

ParticleSystem::ParticleSystem() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
  rng_ = mixSeed(gDefaultSeed + gSeedSerial++);
}

ParticleSystem::~ParticleSystem() {
  if (texture_) texture_->release();
}

// Restarting the serial as well makes a run repeatable: emitters created in the same order get the
// same seeds again. Existing emitters are not touched.
void ParticleSystem::setDefaultRandomSeed(uint32_t seed) {
  gDefaultSeed = seed;
  gSeedSerial = 0;
}

void ParticleSystem::setRandomSeed(uint32_t seed) { rng_ = mixSeed(seed); }

float ParticleSystem::random11() {
  // xorshift32: small, fast and the same on every platform.
  uint32_t x = rng_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rng_ = x;
  // The top 24 bits divided by 2^23 span 0 to just under 2, so the result lies in [-1, 1). 24 bits
  // fit a float exactly.
  return static_cast<float>(x >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
  PlistValue dict = readPlistDictionaryFile(plistFile);
  if (dict.isNull()) {
    ENGINE_LOGE("ParticleSystem: cannot read particle file '%s'", plistFile.c_str());
    return false;
  }
  // The resolved path gives the folder in which the texture is looked for first.
  return initWithDictionary(dict, folderOf(FileUtils::instance().fullPathForFilename(plistFile)));
}

bool ParticleSystem::initWithTotalParticles(unsigned total) {
  setTotalParticles(std::min(total, kMaxTotalParticles));
  emissionRate_ = config_.life > 0 ? totalParticles_ / config_.life : 0;
  setTexture(nullptr);
  resetSystem();
  return true;
}

// The settings are read into a fresh config and assigned in one step, so config_ keeps nothing
// from an earlier init. resetSystem comes last and restarts emission with the new values.
bool ParticleSystem::initWithDictionary(const PlistValue& d, const std::string& baseFolder) {
  if (!d.isDictionary()) {
    ENGINE_LOGE("ParticleSystem: the particle settings are not a dictionary");
    return false;
  }
  ParticleEmitterConfig c;
  // Read unclamped: a huge count is capped (and said so), not taken as absent.
  double maxParticles = d.find("maxParticles") ? d.find("maxParticles")->asDouble(0) : 0;
  if (!std::isfinite(maxParticles)) maxParticles = 0;
  if (maxParticles > kMaxTotalParticles) {
    ENGINE_LOGW("ParticleSystem: maxParticles %.0f capped at %u", maxParticles, kMaxTotalParticles);
    maxParticles = kMaxTotalParticles;
  }
  unsigned total = maxParticles > 0 ? static_cast<unsigned>(maxParticles) : 0;
  c.duration = num(d, "duration", -1);
  if (c.duration < 0) c.duration = -1;
  c.life = std::max(0.0f, num(d, "particleLifespan", 1));
  c.lifeVar = num(d, "particleLifespanVariance", 0);
  c.startSize = num(d, "startParticleSize", 10);
  c.startSizeVar = num(d, "startParticleSizeVariance", 0);
  // A negative end size means 'same as the start', and so does a negative minRadius below;
  // addParticle tests for both.
  c.endSize = num(d, "finishParticleSize", -1);
  c.endSizeVar = num2(d, "finishParticleSizeVariance", "FinishParticleSizeVariance", 0);
  c.startColor = color(d, "startColor", c.startColor);
  c.startColorVar = color(d, "startColorVariance", c.startColorVar);
  c.endColor = color(d, "finishColor", c.endColor);
  c.endColorVar = color(d, "finishColorVariance", c.endColorVar);
  c.startSpin = num(d, "rotationStart", 0);
  c.startSpinVar = num(d, "rotationStartVariance", 0);
  c.endSpin = num(d, "rotationEnd", 0);
  c.endSpinVar = num(d, "rotationEndVariance", 0);
  c.angle = num(d, "angle", 90);
  c.angleVar = num(d, "angleVariance", 0);
  c.posVar = Vec2(num(d, "sourcePositionVariancex", 0), num(d, "sourcePositionVariancey", 0));
  c.mode =
      num(d, "emitterType", 0) == 1 ? ParticleEmitterMode::Radius : ParticleEmitterMode::Gravity;
  c.gravity = Vec2(num(d, "gravityx", 0), num(d, "gravityy", 0));
  c.speed = num(d, "speed", 0);
  c.speedVar = num(d, "speedVariance", 0);
  c.radialAccel = num(d, "radialAcceleration", 0);
  c.radialAccelVar = num2(d, "radialAccelVariance", "radialAccelerationVariance", 0);
  c.tangentialAccel = num(d, "tangentialAcceleration", 0);
  c.tangentialAccelVar = num2(d, "tangentialAccelVariance", "tangentialAccelerationVariance", 0);
  c.rotationIsDir = d.getBool("rotationIsDir", false);
  c.startRadius = num(d, "maxRadius", 0);
  c.startRadiusVar = num(d, "maxRadiusVariance", 0);
  c.endRadius = num(d, "minRadius", -1);
  c.endRadiusVar = num(d, "minRadiusVariance", 0);
  c.rotatePerSecond = num(d, "rotatePerSecond", 0);
  c.rotatePerSecondVar = num(d, "rotatePerSecondVariance", 0);
  config_ = c;

  setTotalParticles(total);
  float rate = num(d, "emissionRate", 0);
  // Without a usable rate the emitter aims to keep the total alive: 100 particles living 2 seconds
  // give 50 per second. With no lifetime the total itself is the rate, which avoids dividing by
  // zero.
  emissionRate_ = rate > 0 ? rate : (c.life > 0 ? total / c.life : static_cast<float>(total));

  // The designer's emitter position is where the node starts.
  if (d.contains("sourcePositionx") || d.contains("sourcePositiony"))
    setPosition(num(d, "sourcePositionx", 0), num(d, "sourcePositiony", 0));

  const PlistValue* pt = d.find("positionType");
  if (pt) {
    std::string s = pt->asString();
    if (s == "free" || s == "0")
      positionType_ = ParticlePositionType::Free;
    else if (s == "relative" || s == "1")
      positionType_ = ParticlePositionType::Relative;
    else if (s == "grouped" || s == "2")
      positionType_ = ParticlePositionType::Grouped;
  }

  blend_ = num(d, "blendFuncDestination", 771) == 1 ? BlendMode::Additive : BlendMode::Alpha;

  // The picture: beside the plist, then the search paths, then the embedded
  // data, then the built-in dot.
  Texture2D* tex = nullptr;
  std::string texName = d.getString("textureFileName");
  if (!texName.empty()) {
    std::string beside = baseFolder.empty() ? texName : baseFolder + "/" + texName;
    std::error_code ec;
    if (!baseFolder.empty() && std::filesystem::is_regular_file(beside, ec))
      tex = TextureCache::instance().addImage(beside);
    else if (FileUtils::instance().isFileExist(texName))
      tex = TextureCache::instance().addImage(texName);
  }
  if (!tex) {
    std::string data = d.getString("textureImageData");
    if (!data.empty()) {
      std::string key =
          "particle-data:" + (texName.empty() ? baseFolder : baseFolder + "/" + texName);
      // With no texture name the key holds only the folder, which other plists may share, so the
      // cache is not asked.
      tex = texName.empty() ? nullptr : TextureCache::instance().textureForKey(key);
      if (!tex) {
        std::vector<uint8_t> packed, png;
        std::string error;
        if (!base64Decode(data, packed)) {
          ENGINE_LOGW("ParticleSystem: textureImageData is not base64; using the default dot");
        } else if (!inflatePicture(packed, png, error)) {
          ENGINE_LOGW("ParticleSystem: textureImageData: %s; using the default dot", error.c_str());
        } else {
          tex = TextureCache::instance().addImageData(key, png.data(), png.size());
        }
      }
    } else if (!texName.empty()) {
      ENGINE_LOGW("ParticleSystem: texture '%s' not found; using the default dot", texName.c_str());
    }
  }
  // tex may still be null here; setTexture then puts in the built-in dot.
  setTexture(tex);
  resetSystem();
  return true;
}

// ---- settings ----

void ParticleSystem::setTotalParticles(unsigned n) {
  totalParticles_ = std::min(n, kMaxTotalParticles);
  if (particles_.size() > totalParticles_) particles_.resize(totalParticles_);
  particles_.reserve(totalParticles_);
}

// Drawn once, then found in the cache by its key. Pixels are white, with alpha falling from the
// centre: at x = y = 15 the distance is about 0.044, alpha 0.956 and, smoothed, 254 of 255. In the
// corners the distance exceeds 1 and alpha is 0.
Texture2D* ParticleSystem::defaultTexture() {
  TextureCache& cache = TextureCache::instance();
  if (Texture2D* t = cache.textureForKey(kDefaultTextureKey)) return t;
  constexpr int kSide = 32;
  std::vector<uint8_t> px(kSide * kSide * 4);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      float dx = (x + 0.5f) / kSide * 2 - 1, dy = (y + 0.5f) / kSide * 2 - 1;
      float r = std::sqrt(dx * dx + dy * dy);
      float a = clamp01(1 - r);
      a = a * a * (3 - 2 * a);  // smooth falloff towards the rim
      uint8_t* p = &px[(y * kSide + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  }
  return cache.addRGBA(kDefaultTextureKey, px.data(), kSide, kSide);
}

// Null selects the built-in dot. Retaining before releasing keeps the texture alive when the same
// one is set again.
void ParticleSystem::setTexture(Texture2D* t) {
  if (!t) t = defaultTexture();
  if (t) t->retain();
  if (texture_) texture_->release();
  texture_ = t;
}

// ---- life cycle ----

void ParticleSystem::resetSystem() {
  active_ = true;
  elapsed_ = 0;
  emitCounter_ = 0;
  particles_.clear();
}

// Only emission ends; living particles stay in the list and update ages them until they die.
void ParticleSystem::stopSystem() {
  active_ = false;
  emitCounter_ = 0;
}

void ParticleSystem::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

void ParticleSystem::onExit() {
  unscheduleUpdate();
  Node::onExit();
}

// Draws a particle's random values at birth and turns start and end values into rates per second,
// so updateParticle can simply add them up. Each draw advances the emitter's stream; adding or
// removing one changes everything a seeded emitter produces after it.
void ParticleSystem::addParticle() {
  const ParticleEmitterConfig& c = config_;
  Particle p;
  p.timeToLive = std::max(0.0f, c.life + c.lifeVar * random11());
  p.pos = Vec2(c.posVar.x * random11(), c.posVar.y * random11());
  // Remembers where the emitter stood: in world space for free particles, in the parent's space
  // for relative ones. Grouped particles need nothing, as they move with the node.
  if (positionType_ == ParticlePositionType::Free)
    p.startPos = convertToWorldSpace(Vec2());
  else if (positionType_ == ParticlePositionType::Relative)
    p.startPos = getPosition();

  auto vary = [&](const Color4F& base, const Color4F& var) {
    return Color4F(clamp01(base.r + var.r * random11()), clamp01(base.g + var.g * random11()),
                   clamp01(base.b + var.b * random11()), clamp01(base.a + var.a * random11()));
  };
  Color4F start = vary(c.startColor, c.startColorVar);
  Color4F end = vary(c.endColor, c.endColorVar);
  // A particle born without lifetime gets rate 0 rather than a division by zero; the update that
  // made it also removes it.
  float inv = p.timeToLive > 0 ? 1.0f / p.timeToLive : 0.0f;
  p.color = start;
  p.deltaColor = Color4F((end.r - start.r) * inv, (end.g - start.g) * inv, (end.b - start.b) * inv,
                         (end.a - start.a) * inv);

  float startSize = std::max(0.0f, c.startSize + c.startSizeVar * random11());
  p.size = startSize;
  if (c.endSize < 0) {
    p.deltaSize = 0;
  } else {
    float endSize = std::max(0.0f, c.endSize + c.endSizeVar * random11());
    p.deltaSize = (endSize - startSize) * inv;
  }
  float startSpin = c.startSpin + c.startSpinVar * random11();
  float endSpin = c.endSpin + c.endSpinVar * random11();
  p.rotation = startSpin;
  p.deltaRotation = (endSpin - startSpin) * inv;

  float a = (c.angle + c.angleVar * random11()) * kDegToRad;
  if (c.mode == ParticleEmitterMode::Gravity) {
    float s = c.speed + c.speedVar * random11();
    p.dir = Vec2(std::cos(a) * s, std::sin(a) * s);
    p.radialAccel = c.radialAccel + c.radialAccelVar * random11();
    p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVar * random11();
    // Rotation counts clockwise, hence the minus: a particle flying straight up has an atan2 of 90
    // degrees and gets -90. This is set at birth and does not follow the path when gravity bends
    // it.
    if (c.rotationIsDir) p.rotation = -std::atan2(p.dir.y, p.dir.x) / kDegToRad;
  } else {
    float startRadius = c.startRadius + c.startRadiusVar * random11();
    float endRadius = c.endRadius < 0 ? startRadius : c.endRadius + c.endRadiusVar * random11();
    p.radius = startRadius;
    p.deltaRadius = (endRadius - startRadius) * inv;
    p.angle = a;
    // Holds radians per second despite the field's name, to match p.angle.
    p.degreesPerSecond = (c.rotatePerSecond + c.rotatePerSecondVar * random11()) * kDegToRad;
  }
  particles_.push_back(p);
}

void ParticleSystem::updateParticle(Particle& p, float dt) {
  if (config_.mode == ParticleEmitterMode::Gravity) {
    Vec2 radial;
    // At the emitter's centre there is no direction, so radial and tangential pull are zero there
    // and nothing is divided by zero.
    float len = std::sqrt(p.pos.x * p.pos.x + p.pos.y * p.pos.y);
    if (len > 0) radial = Vec2(p.pos.x / len, p.pos.y / len);
    Vec2 tangential(-radial.y * p.tangentialAccel, radial.x * p.tangentialAccel);
    Vec2 acc(radial.x * p.radialAccel + tangential.x + config_.gravity.x,
             radial.y * p.radialAccel + tangential.y + config_.gravity.y);
    // Velocity changes before position, so the step uses the new speed: 100 upwards under gravity
    // -50 for 0.1 s becomes 95 and moves 9.5.
    p.dir = Vec2(p.dir.x + acc.x * dt, p.dir.y + acc.y * dt);
    p.pos = Vec2(p.pos.x + p.dir.x * dt, p.pos.y + p.dir.y * dt);
  } else {
    p.angle += p.degreesPerSecond * dt;
    p.radius += p.deltaRadius * dt;
    p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
  }
  p.color.r += p.deltaColor.r * dt;
  p.color.g += p.deltaColor.g * dt;
  p.color.b += p.deltaColor.b * dt;
  p.color.a += p.deltaColor.a * dt;
  p.size = std::max(0.0f, p.size + p.deltaSize * dt);
  p.rotation += p.deltaRotation * dt;
}

void ParticleSystem::update(float dt) {
  if (!(dt > 0)) return;
  if (active_ && emissionRate_ > 0) {
    float interval = 1.0f / emissionRate_;
    // The counter stands still while the list is full; otherwise a long wait would come out as a
    // burst once places open up.
    if (particles_.size() < totalParticles_) emitCounter_ += dt;
    // Emits one particle per full interval and keeps the rest: at 50 per second, a dt of 0.05
    // gives two particles and leaves 0.01.
    while (particles_.size() < totalParticles_ && emitCounter_ > interval) {
      addParticle();
      emitCounter_ -= interval;
    }
    elapsed_ += dt;
    // A negative duration never ends; 0 stops emission after the first emitting update.
    if (config_.duration >= 0 && elapsed_ > config_.duration) stopSystem();
  }
  // Dead particles are replaced by the last one, so the list stays dense.
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    // Ageing comes before the move, so a particle takes no step past its end and its size and
    // colour do not overshoot.
    p.timeToLive -= dt;
    if (p.timeToLive > 0) {
      updateParticle(p, dt);
      ++i;
    } else {
      // i stays put, as the particle moved into this slot has not been aged in this pass yet.
      p = particles_.back();
      particles_.pop_back();
    }
  }
  if (autoRemove_ && !active_ && particles_.empty() && getParent()) {
    // Removing may drop the last reference; stay alive until we return.
    RefPtr<ParticleSystem> keep(this);
    unscheduleUpdate();
    removeFromParentAndCleanup(true);
  }
}

// ---- drawing ----

void ParticleSystem::appendVertices(std::vector<Vertex>& out, const AffineTransform& world) const {
  if (particles_.empty()) return;
  uint8_t opacity = getDisplayedOpacity();
  // Where the emitter is now, to place particles kept in world or parent space.
  AffineTransform toNode = world.inverted();
  Vec2 here = getPosition();
  out.reserve(out.size() + particles_.size() * 6);
  for (const Particle& p : particles_) {
    if (p.size <= 0) continue;
    Vec2 c = p.pos;
    // The birth place is brought back into node space so that it cancels the emitter's movement:
    // born at x 100 with the emitter now at 130 gives -30, and the world transform in corner lands
    // on 100 again.
    if (positionType_ == ParticlePositionType::Free) {
      Vec2 born = toNode.apply(p.startPos);
      c = Vec2(c.x + born.x, c.y + born.y);
    } else if (positionType_ == ParticlePositionType::Relative) {
      c = Vec2(c.x + p.startPos.x - here.x, c.y + p.startPos.y - here.y);
    }
    float h = p.size / 2;
    // Clockwise degrees, as node rotations.
    float r = -p.rotation * kDegToRad;
    float cr = std::cos(r), sr = std::sin(r);
    auto corner = [&](float x, float y) {
      return world.apply(Vec2(c.x + x * cr - y * sr, c.y + x * sr + y * cr));
    };
    Vec2 bl = corner(-h, -h), br = corner(h, -h), tr = corner(h, h), tl = corner(-h, h);
    // Alpha is scaled by the node's displayed opacity: 0.5 at opacity 128 gives 64.
    Color4B col(static_cast<uint8_t>(std::lround(clamp01(p.color.r) * 255)),
                static_cast<uint8_t>(std::lround(clamp01(p.color.g) * 255)),
                static_cast<uint8_t>(std::lround(clamp01(p.color.b) * 255)),
                static_cast<uint8_t>(std::lround(clamp01(p.color.a) * opacity)));
    // v = 0 is the picture's top row.
    out.push_back(Vertex{bl, Vec2(0, 1), col});
    out.push_back(Vertex{br, Vec2(1, 1), col});
    out.push_back(Vertex{tr, Vec2(1, 0), col});
    out.push_back(Vertex{bl, Vec2(0, 1), col});
    out.push_back(Vertex{tr, Vec2(1, 0), col});
    out.push_back(Vertex{tl, Vec2(0, 0), col});
  }
}

void ParticleSystem::draw(Renderer& r, const AffineTransform& world) {
  if (dynamic_cast<ParticleBatchNode*>(getParent())) return;  // the batch draws us
  vertices_.clear();
  appendVertices(vertices_, world);
  if (!vertices_.empty()) r.drawTriangles(texture_, vertices_.data(), vertices_.size(), blend_);
}

// ---- the batch ----

ParticleBatchNode* ParticleBatchNode::create(const std::string& imageFile, unsigned capacity) {
  Texture2D* t = TextureCache::instance().addImage(imageFile);
  if (!t) {
    ENGINE_LOGE("ParticleBatchNode: cannot load '%s'", imageFile.c_str());
    return nullptr;
  }
  return createWithTexture(t, capacity);
}

// Capacity only reserves memory, six vertices per particle for at most 100000 particles; the batch
// can grow past it.
ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* t, unsigned capacity) {
  auto* b = new ParticleBatchNode();
  b->setTexture(t);
  b->vertices_.reserve(static_cast<size_t>(std::min(capacity, 100000u)) * 6);
  b->autorelease();
  return b;
}

ParticleBatchNode::~ParticleBatchNode() {
  if (texture_) texture_->release();
}

void ParticleBatchNode::setTexture(Texture2D* t) {
  if (t) t->retain();
  if (texture_) texture_->release();
  texture_ = t;
}

// Refusing all but particle systems is what makes the static_cast in draw valid. A null child
// fails the cast too and is refused.
void ParticleBatchNode::addChild(Node* child, int zOrder, int tag) {
  auto* ps = dynamic_cast<ParticleSystem*>(child);
  if (!ps) {
    ENGINE_LOGE("ParticleBatchNode: only particle systems can be added (got a %s)",
                child ? child->typeName() : "null node");
    return;
  }
  if (texture_ && ps->getTexture() != texture_) {
    ENGINE_LOGW("ParticleBatchNode: a particle system with another texture is drawn on its own");
  }
  Node::addChild(child, zOrder, tag);
}

void ParticleBatchNode::draw(Renderer& r, const AffineTransform& world) {
  // Children in child order (already sorted by the visit), grouped into runs
  // of one texture and blend mode.
  Texture2D* runTexture = nullptr;
  BlendMode runBlend = BlendMode::Alpha;
  vertices_.clear();
  auto flush = [&] {
    if (!vertices_.empty())
      r.drawTriangles(runTexture, vertices_.data(), vertices_.size(), runBlend);
    vertices_.clear();
  };
  for (Node* child : getChildren()) {
    auto* ps = static_cast<ParticleSystem*>(child);
    if (!ps->isVisible() || ps->getParticleCount() == 0) continue;
    Texture2D* t = ps->getTexture();
    // A change of texture or blend mode ends the run, so alternating textures cost one draw call
    // per child, while matching neighbours share one.
    if (!vertices_.empty() && (t != runTexture || ps->getBlendMode() != runBlend)) flush();
    runTexture = t;
    runBlend = ps->getBlendMode();
    ps->appendVertices(vertices_, ps->nodeToParentTransform().concat(world));
  }
  // The last run has no following child to send it off.
  flush();
}

}  // namespace engine
