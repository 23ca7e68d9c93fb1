// Particle systems: emission over time, life cycles, auto-removal, restart,
// determinism, the emitter modes, textures and drawing (batched).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/particle_system.h"
#include "engine/plist.h"
#include "engine/texture.h"
#include "graph_fixtures.h"

using namespace engine;
using graphs_test::GraphTest;

namespace {

using Settings = std::map<std::string, std::string>;

// A long-lived, slow emitter unless a test says otherwise.
Settings base(const Settings& over = {}) {
  // Particles live 100 s here, far longer than a test runs, so none dies and the count depends on
  // emission alone. Speed 0 leaves each particle where it was born, and a duration of -1 keeps the
  // system emitting.
  Settings s = {{"maxParticles", "50"},   {"particleLifespan", "100"}, {"emissionRate", "20"},
                {"duration", "-1"},       {"startParticleSize", "8"},  {"speed", "0"},
                {"startColorAlpha", "1"}, {"finishColorAlpha", "1"}};
  // Assigning through operator[] lets a test's value replace the one above, and adds keys that are
  // not listed there.
  for (const auto& [k, v] : over) s[k] = v;
  return s;
}

// Goes through plist text and the real parser, so every setting reaches the system as a string
// from a file would. The text stays in xml until the parser has returned.
ParticleSystem* make(const Settings& s) {
  std::string xml = graphs_test::plistDict(s);
  PlistValue dict = readPlistData(xml.data(), xml.size(), "test.plist");
  return ParticleSystem::createWithDictionary(dict);
}

// Packs three bytes into 24 bits and writes them as four 6-bit characters. Bytes past the end
// count as zero and their characters become '='. The single byte 1 gives "AQ==": the groups are 0
// ('A') and 16 ('Q'), then two fillers.
std::string base64(const std::vector<uint8_t>& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t v = in[i] << 16 | (i + 1 < in.size() ? in[i + 1] << 8 : 0) |
                 (i + 2 < in.size() ? in[i + 2] : 0);
    out += t[v >> 18 & 63];
    out += t[v >> 12 & 63];
    out += i + 1 < in.size() ? t[v >> 6 & 63] : '=';
    out += i + 2 < in.size() ? t[v & 63] : '=';
  }
  return out;
}

// Deflate "stored" blocks: valid compressed data without a compressor.
std::vector<uint8_t> storedDeflate(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  size_t pos = 0;
  // The body runs once even for empty data, since a deflate stream needs a final block to end on.
  do {
    // A stored block holds its length in 16 bits, hence the cap. 70000 bytes become a block of
    // 65535 and a last one of 4465.
    size_t n = std::min<size_t>(data.size() - pos, 65535);
    bool last = pos + n == data.size();
    // The lowest bit marks the final block and the two bits above it, zero, mean "stored". The
    // rest of the byte is padding, as the length starts on a byte boundary.
    out.push_back(last ? 1 : 0);
    out.push_back(n & 0xff);
    out.push_back(n >> 8);
    // The length is repeated with its bits inverted. A decoder compares the two and rejects the
    // block if they disagree.
    out.push_back(~n & 0xff);
    out.push_back((~n >> 8) & 0xff);
    out.insert(out.end(), data.begin() + pos, data.begin() + pos + n);
    pos += n;
  } while (pos < data.size());
  return out;
}

// Wraps the stored blocks as a gzip member: ten header bytes with no optional fields, the body,
// then the checksum and the length of the unpacked data.
std::vector<uint8_t> gzipStored(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff};
  auto body = storedDeflate(data);
  out.insert(out.end(), body.begin(), body.end());
  // CRC-32 starts with all bits set and is inverted at the end. Leaving out either step gives a
  // checksum that the unpacker refuses.
  uint32_t crc = 0xffffffffu;
  for (uint8_t b : data) {
    crc ^= b;
    // The subtraction yields all ones when the lowest bit is set and zero otherwise, so the
    // polynomial is mixed in only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xedb88320u & (0u - (crc & 1)));
  }
  crc = ~crc;
  uint32_t size = static_cast<uint32_t>(data.size());
  // Gzip stores both numbers lowest byte first, the reverse of the zlib trailer below.
  for (uint32_t v : {crc, size})
    for (int k = 0; k < 4; ++k) out.push_back(v >> (8 * k) & 0xff);
  return out;
}

// Wraps the same blocks as a zlib stream. Its two header bytes, read as one number, must divide by
// 31: 0x7801 is 30721, or 31 * 991.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out = {0x78, 0x01};
  auto body = storedDeflate(data);
  out.insert(out.end(), body.begin(), body.end());
  // Adler-32 keeps a running sum and a sum of those sums, both modulo 65521. The first starts at
  // 1, so a single byte 5 gives a = 6 and b = 6, written as 00 06 00 06.
  uint32_t a = 1, b = 0;
  for (uint8_t c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  uint32_t adler = b << 16 | a;
  // Highest byte first, as zlib expects.
  for (int k = 3; k >= 0; --k) out.push_back(adler >> (8 * k) & 0xff);
  return out;
}

// Each quad takes six vertices, so quad 1 starts at vertex 6. The middle of a diagonal is the
// centre even if the quad is rotated. The index is not checked, so callers make sure that the quad
// exists.
Vec2 centre(const std::vector<Vertex>& v, size_t quad) {
  // Vertices 0 and 2 of a quad are opposite corners.
  return Vec2((v[quad * 6].pos.x + v[quad * 6 + 2].pos.x) / 2,
              (v[quad * 6].pos.y + v[quad * 6 + 2].pos.y) / 2);
}

class ParticleTest : public GraphTest {};

TEST_F(ParticleTest, EmitsAtItsRateAndNeverAboveMaxParticles) {
  ParticleSystem* ps = make(base());
  scene()->addChild(ps);
  // One second at 20 per second should give 20 particles. Adding 0.1 as a float may leave the last
  // one just short, so 19 passes too.
  frames(10, 0.1f);
  EXPECT_GE(ps->getParticleCount(), 19u);
  EXPECT_LE(ps->getParticleCount(), 20u);
  unsigned most = 0;
  // Five more seconds ask for 100 more particles, well past the limit of 50.
  for (int i = 0; i < 50; ++i) {
    frame(0.1f);
    // The count is read after every frame, so even a brief overshoot would show in the maximum.
    most = std::max(most, ps->getParticleCount());
  }
  EXPECT_EQ(most, 50u);
  EXPECT_TRUE(ps->isFull());
  // Being full is not being finished: without an end to its duration the system stays active.
  EXPECT_TRUE(ps->isActive());
}

TEST_F(ParticleTest, EmissionRateDefaultsToMaxParticlesOverLife) {
  // Neither a rate nor a duration is given. The rate comes from 30 particles over 3 s, which keeps
  // the system just full, and the duration falls back to endless.
  ParticleSystem* ps = make({{"maxParticles", "30"}, {"particleLifespan", "3"}});
  EXPECT_FLOAT_EQ(ps->getEmissionRate(), 10);
  EXPECT_FLOAT_EQ(ps->getDuration(), -1);
  ps->setEmissionRate(4);
  EXPECT_FLOAT_EQ(ps->getEmissionRate(), 4);
}

TEST_F(ParticleTest, DurationEndsEmissionThenParticlesDieOut) {
  ParticleSystem* ps = make(base({{"duration", "0.5"}, {"particleLifespan", "1"}}));
  scene()->addChild(ps);
  // 0.4 s is still inside the duration of 0.5 s; the two frames after it reach 0.6 s.
  frames(4, 0.1f);
  EXPECT_TRUE(ps->isActive());
  frames(2, 0.1f);
  EXPECT_FALSE(ps->isActive());
  unsigned left = ps->getParticleCount();
  EXPECT_GT(left, 0u);
  frames(5, 0.1f);
  EXPECT_LE(ps->getParticleCount(), left);
  // This reaches 1.7 s. The youngest particle was born by about 0.5 s and lives 1 s, so all are
  // gone by then.
  frames(6, 0.1f);
  EXPECT_EQ(ps->getParticleCount(), 0u);
  EXPECT_EQ(ps->getParent(), scene());  // not asked to remove itself
}

TEST_F(ParticleTest, StopThenAllDieThenResetStartsAgain) {
  ParticleSystem* ps = make(base({{"particleLifespan", "0.5"}}));
  scene()->addChild(ps);
  frames(3, 0.1f);
  ASSERT_GT(ps->getParticleCount(), 0u);
  ps->stopSystem();
  EXPECT_FALSE(ps->isActive());
  unsigned before = ps->getParticleCount();
  frame(0.1f);
  EXPECT_LE(ps->getParticleCount(), before);
  // 0.7 s have passed since the stop, more than the life of 0.5 s, so even a particle born in the
  // last frame before it has died.
  frames(6, 0.1f);
  EXPECT_EQ(ps->getParticleCount(), 0u);
  // Running empty must not start emission again; only the reset below does that.
  EXPECT_FALSE(ps->isActive());
  ps->resetSystem();
  EXPECT_TRUE(ps->isActive());
  EXPECT_FLOAT_EQ(ps->getElapsed(), 0);
  frames(3, 0.1f);
  EXPECT_GT(ps->getParticleCount(), 0u);
}

TEST_F(ParticleTest, AutoRemoveTakesItOutOfItsParentOnceFinished) {
  Node* holder = Node::create();
  scene()->addChild(holder);
  // Both systems get the same settings and differ only in the flag, so the flag alone explains why
  // one leaves and the other stays.
  ParticleSystem* removed = make(base({{"duration", "0.2"}, {"particleLifespan", "0.3"}}));
  removed->setAutoRemoveOnFinish(true);
  ParticleSystem* kept = make(base({{"duration", "0.2"}, {"particleLifespan", "0.3"}}));
  holder->addChild(removed);
  holder->addChild(kept);
  // Emission ends at 0.2 s and the last particles live until about 0.5 s. At 0.3 s removal would
  // be too early; at 0.9 s it is due.
  frames(3, 0.1f);
  EXPECT_EQ(holder->getChildrenCount(), 2u);  // stopped emitting, particles still alive
  frames(6, 0.1f);
  // Stops the test on a wrong count, because the next line indexes the list. The removed system is
  // not touched again, as its parent no longer holds it.
  ASSERT_EQ(holder->getChildrenCount(), 1u);
  EXPECT_EQ(holder->getChildren()[0], kept);
  EXPECT_EQ(kept->getParticleCount(), 0u);
}

TEST_F(ParticleTest, TheSameSeedGivesTheSameParticles) {
  // The variances make each particle depend on random numbers. With none of them, two different
  // seeds would give the same result and the last comparison would fail.
  Settings s = base({{"speed", "50"},
                     {"speedVariance", "40"},
                     {"angleVariance", "180"},
                     {"particleLifespan", "1"},
                     {"particleLifespanVariance", "0.5"},
                     {"sourcePositionVariancex", "20"},
                     {"gravityy", "-30"}});
  // Builds a new system for each run and seeds it before the first update, since emission draws
  // from the seed.
  auto run = [&](uint32_t seed) {
    ParticleSystem* ps = make(s);
    ps->setRandomSeed(seed);
    std::vector<float> out;
    // 40 steps make 1.33 s, while lives last 0.5 to 1.5 s. Some particles have died by then, so
    // their removal must be repeatable too.
    for (int i = 0; i < 40; ++i) ps->update(1.0f / 30);
    for (const Particle& p : ps->particles()) out.insert(out.end(), {p.pos.x, p.pos.y, p.size});
    return out;
  };
  auto a = run(7), b = run(7), c = run(8);
  // Two empty lists would also be equal, so the comparison needs particles to mean anything.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Systems made in the same order after the same default seed match too.
  ParticleSystem::setDefaultRandomSeed(5);
  // The default seed is set again before the second system is made, so both start from the same
  // point of the sequence.
  ParticleSystem* d1 = make(s);
  ParticleSystem::setDefaultRandomSeed(5);
  ParticleSystem* d2 = make(s);
  for (int i = 0; i < 20; ++i) {
    d1->update(0.05f);
    d2->update(0.05f);
  }
  // The loop below indexes both lists by the length of the first.
  ASSERT_EQ(d1->getParticleCount(), d2->getParticleCount());
  for (size_t i = 0; i < d1->particles().size(); ++i)
    EXPECT_EQ(d1->particles()[i].pos, d2->particles()[i].pos);
}

TEST_F(ParticleTest, GravityModeMovesSizesAndColoursOverALife) {
  // The high rate fills the single place in the first step, and no second particle can appear
  // while the first lives.
  ParticleSystem* ps = make({{"maxParticles", "1"},
                             {"emissionRate", "1000"},
                             {"particleLifespan", "1"},
                             {"gravityy", "-100"},
                             {"startParticleSize", "10"},
                             {"finishParticleSize", "30"},
                             {"startColorRed", "1"},
                             {"startColorAlpha", "1"},
                             {"finishColorRed", "0"},
                             {"finishColorAlpha", "0"},
                             {"rotationStart", "0"},
                             {"rotationEnd", "90"}});
  // Half of the 1 s life has passed, so each value stands midway: size 10 to 30 gives 20, the
  // colours 0.5 and the rotation 45.
  for (int i = 0; i < 50; ++i) ps->update(0.01f);
  ASSERT_EQ(ps->getParticleCount(), 1u);
  const Particle& p = ps->particles()[0];
  EXPECT_NEAR(p.size, 20, 0.01);
  EXPECT_NEAR(p.color.r, 0.5f, 0.01);
  EXPECT_NEAR(p.color.a, 0.5f, 0.01);
  EXPECT_NEAR(p.rotation, 45, 0.1);
  EXPECT_NEAR(p.pos.x, 0, 1e-4);
  // The wide tolerance allows for stepwise motion. Adding speed before position at each 0.01 s
  // step would give -12.75.
  EXPECT_NEAR(p.pos.y, -12.5f, 0.5);  // -g t^2 / 2 at t = 0.5
}

TEST_F(ParticleTest, RadiusModeCirclesInwards) {
  ParticleSystem* ps = make({{"maxParticles", "1"},
                             {"emissionRate", "1000"},
                             {"particleLifespan", "1"},
                             {"emitterType", "1"},
                             {"maxRadius", "100"},
                             {"minRadius", "0"},
                             {"rotatePerSecond", "90"},
                             {"angle", "0"}});
  EXPECT_EQ(ps->config().mode, ParticleEmitterMode::Radius);
  // After half the life the radius has gone from 100 to 50, and 90 degrees per second have turned
  // the particle by 45.
  for (int i = 0; i < 50; ++i) ps->update(0.01f);
  // at() throws if nothing was emitted, which fails the test rather than reading past the end.
  const Particle& p = ps->particles().at(0);
  EXPECT_NEAR(p.radius, 50, 0.01);
  EXPECT_NEAR(std::hypot(p.pos.x, p.pos.y), 50, 0.01);
  // The file gives degrees while the particle keeps radians.
  EXPECT_NEAR(p.angle, 45 * 3.14159265f / 180, 1e-3);
}

TEST_F(ParticleTest, TexturesBesideThePlistEmbeddedOrTheDefaultDot) {
  // The plist names the picture without a folder, so it must be looked up beside the plist. A
  // width of 4 tells it from the default dot, which is 32 wide.
  dir_.write("particles/spark.png", graphs_test::solidPng(4, 4));
  dir_.write("particles/fx.plist",
             graphs_test::plistDict(base({{"textureFileName", "spark.png"}})));
  ParticleSystem* beside = ParticleSystem::create("particles/fx.plist");
  ASSERT_NE(beside, nullptr);
  EXPECT_EQ(beside->getTexture()->pixelsWide(), 4);

  auto png = graphs_test::solidPng(3, 5, 255, 0, 0, 255);
  // The first three cases hold one PNG, 3 wide, packed in different ways. "%%%%" fails as base64,
  // while the nine bytes decode but form no picture. Both failures must fall back to the 32-wide
  // default and say so in the log.
  struct Case {
    const char* name;
    std::string data;
    int width;    // expected texture width
    bool warned;  // a log line about the picture
  } cases[] = {
      {"gzip", base64(gzipStored(png)), 3, false},
      {"zlib", base64(zlibStored(png)), 3, false},
      {"plain png", base64(png), 3, false},
      {"not base64", "%%%%", 32, true},
      {"garbage", base64({1, 2, 3, 4, 5, 6, 7, 8, 9}), 32, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    // Each case has its own texture name, so a lookup by name cannot hand one case the picture of
    // another.
    ParticleSystem* ps = make(base(
        {{"textureFileName", std::string("embedded-") + c.name}, {"textureImageData", c.data}}));
    ASSERT_NE(ps, nullptr);
    ASSERT_NE(ps->getTexture(), nullptr);
    EXPECT_EQ(ps->getTexture()->pixelsWide(), c.width);
    // Checks both directions: a failure must be logged, and a good picture must log nothing.
    EXPECT_EQ(!log.lines.empty(), c.warned);
  }
  testsupport::LogCapture log;
  ParticleSystem* missing = make(base({{"textureFileName", "nowhere.png"}}));
  // Compares pointers: the fallback is the one shared default texture, not a copy.
  EXPECT_EQ(missing->getTexture(), ParticleSystem::defaultTexture());
  EXPECT_TRUE(log.contains("nowhere.png"));
  // The dot is opaque in the middle and fully transparent in the corner.
  Texture2D* dot = ParticleSystem::defaultTexture();
  EXPECT_GE(dot->pixelAt(16, 16).a, 250);
  EXPECT_EQ(dot->pixelAt(0, 0).a, 0);
}

TEST_F(ParticleTest, BadFilesAndHostileValuesAreSafe) {
  testsupport::LogCapture log;
  EXPECT_EQ(ParticleSystem::create("missing.plist"), nullptr);
  EXPECT_TRUE(log.contains("missing.plist"));
  // Each value can be read as a number but is unusable as it stands: too many particles, a life
  // that is not a number, an infinite angle and a negative rate.
  ParticleSystem* ps = make({{"maxParticles", "1000000000"},
                             {"particleLifespan", "nan"},
                             {"angle", "inf"},
                             {"emissionRate", "-5"}});
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->getTotalParticles(), ParticleSystem::kMaxTotalParticles);
  EXPECT_TRUE(log.contains("maxParticles"));
  EXPECT_TRUE(std::isfinite(ps->config().life));
  EXPECT_TRUE(std::isfinite(ps->config().angle));
  // A NaN or an infinity left in the settings would spread into the positions within these steps.
  for (int i = 0; i < 3; ++i) ps->update(0.1f);
  EXPECT_LE(ps->getParticleCount(), ParticleSystem::kMaxTotalParticles);
  for (const Particle& p : ps->particles()) ASSERT_TRUE(std::isfinite(p.pos.x));
  // An array has no keys to look up, so initialisation must report failure.
  EXPECT_FALSE(ParticleSystem().initWithDictionary(PlistValue::makeArray()));
}

TEST_F(ParticleTest, DrawsAllParticlesInOneCallAndBatchesSystems) {
  ParticleSystem* ps = make(base({{"blendFuncSource", "770"}, {"blendFuncDestination", "1"}}));
  ps->setPosition(100, 200);
  scene()->addChild(ps);
  frames(3, 0.1f);
  unsigned n = ps->getParticleCount();
  ASSERT_GT(n, 0u);
  graphs_test::RecordingRenderer r;
  scene()->visit(r);
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].vertices.size(), n * 6);
  EXPECT_EQ(r.calls[0].texture, ps->getTexture());
  EXPECT_EQ(r.calls[0].blend, BlendMode::Additive);
  // With speed 0 the particle stays at the emitter, so its quad is centred on the system's own
  // position.
  Vec2 c = centre(r.calls[0].vertices, 0);
  EXPECT_NEAR(c.x, 100, 1e-3);
  EXPECT_NEAR(c.y, 200, 1e-3);
  // Vertices 0 and 1 share a horizontal edge, whose length is the startParticleSize of 8.
  EXPECT_NEAR(r.calls[0].vertices[1].pos.x - r.calls[0].vertices[0].pos.x, 8, 1e-3);
  // Taken out so that the next visit records the calls of the batch alone.
  ps->removeFromParent();

  ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(ParticleSystem::defaultTexture());
  ParticleSystem* a = make(base());
  ParticleSystem* b = make(base());
  batch->addChild(a);
  batch->addChild(b);
  {
    testsupport::LogCapture log;
    // The plain node is refused with a log line, and the child count below stays at two.
    batch->addChild(Node::create());
    EXPECT_TRUE(log.contains("only particle systems"));
  }
  EXPECT_EQ(batch->getChildrenCount(), 2u);
  scene()->addChild(batch);
  frames(3, 0.1f);
  graphs_test::RecordingRenderer rb;
  scene()->visit(rb);
  // Both systems share a texture and a blend mode, so their quads fit into a single call.
  ASSERT_EQ(rb.calls.size(), 1u);
  EXPECT_EQ(rb.calls[0].vertices.size(), (a->getParticleCount() + b->getParticleCount()) * 6);
  EXPECT_EQ(rb.calls[0].texture, ParticleSystem::defaultTexture());
}

TEST_F(ParticleTest, PositionTypesDecideWhetherParticlesFollowTheEmitter) {
  struct Case {
    ParticlePositionType type;
    float expectedX;  // after the emitter moved from x 100 to x 300
  } cases[] = {{ParticlePositionType::Free, 100},
               {ParticlePositionType::Relative, 100},
               {ParticlePositionType::Grouped, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // The holder stands at x 10, which is added to each expected value: 110 for particles that
    // stay behind and 310 for those that follow.
    Node* holder = Node::create();
    holder->setPosition(10, 0);
    scene()->addChild(holder);
    ParticleSystem* ps = make(base({{"maxParticles", "1"}}));
    ps->setPositionType(c.type);
    ps->setPosition(100, 50);
    holder->addChild(ps);
    // The one allowed particle must be born before the emitter moves. It lives 100 s, so the same
    // particle is drawn afterwards.
    frames(2, 0.1f);
    ASSERT_EQ(ps->getParticleCount(), 1u);
    // No frame runs between the move and the visit, so the drawing itself has to place the
    // particle correctly.
    ps->setPosition(300, 50);
    graphs_test::RecordingRenderer r;
    scene()->visit(r);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_NEAR(centre(r.calls[0].vertices, 0).x, c.expectedX + 10, 1e-3);
    // Leaves the scene empty, so the next case again sees exactly one draw call.
    holder->removeFromParent();
  }
}

}  // namespace
