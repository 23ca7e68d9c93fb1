// The particle definition cache: each file is read once, systems are built
// from the cached dictionary, failures are logged on every request.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ParticleSystemManager.h"
#include "engine/particle_system.h"
#include "engine_test_env.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Checks the particle cache with this small definition, written to a scratch folder.
// CreateParticle builds a new system from the cached entry and goes through PreLoadParticleSystem
// when there is none; ClearCache forgets the entries. Log lines, and deleting the file between two
// requests, show whether the cache or the disk was used. The manager is a singleton, so each test
// makes its own and gives it up before it ends.
const char* const kBurst = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>maxParticles</key><integer>40</integer>
  <key>duration</key><real>0.5</real>
  <key>particleLifespan</key><real>0.8</real>
  <key>startParticleSize</key><real>16</real>
  <key>emitterType</key><integer>0</integer>
  <key>speed</key><real>120</real>
</dict></plist>
)";

class ParticleCacheTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, because overriding SetUp would otherwise skip it.
    EngineTest::SetUp();
    burst_ = dir_.write("burst.plist", kBurst);
  }
  testsupport::TempDir dir_{"borrels_particles"};
  std::string burst_;
};

TEST_F(ParticleCacheTest, FileIsReadOnceAndSystemsAreIndependent) {
  TRefCountPtr<CParticleSystemManager> mgr =
      TRefCountPtr<CParticleSystemManager>::Attach(new CParticleSystemManager);
  EXPECT_EQ(mgr.get(), CSingleton<CParticleSystemManager>::g_pSingleton);
  testsupport::LogCapture log;
  TRefCountPtr<engine::ParticleSystem> a = mgr->CreateParticle(burst_);
  ASSERT_TRUE(a);
  // The file is gone: the second system can only come from the cache.
  fs::remove(burst_);
  TRefCountPtr<engine::ParticleSystem> b = mgr->CreateParticle(burst_);
  ASSERT_TRUE(b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(1u, a->referenceCount()) << "the caller holds the only reference";
  EXPECT_EQ(1u, b->referenceCount());
  // Exactly one miss for two requests: the first loaded the file, the second found the entry.
  EXPECT_EQ(1u, log.count("CreateParticle : CParticleSystemManager::CreateParticle: " + burst_ +
                          " cache missed!"));
  EXPECT_EQ(0u, log.count("failed!"));

  // Independent: stopping one leaves the other emitting.
  a->stopSystem();
  EXPECT_FALSE(a->isActive());
  EXPECT_TRUE(b->isActive());

  // After ClearCache the (now missing) file is asked for again, and fails.
  mgr->ClearCache();
  EXPECT_FALSE(mgr->CreateParticle(burst_));
  // The log has been running since the start of the test, so this is the early miss plus the one
  // after ClearCache.
  EXPECT_EQ(2u, log.count("cache missed!"));
}

TEST_F(ParticleCacheTest, PreloadFillsTheEntryAheadOfUse) {
  // Held by a raw pointer so that the test can release it itself and then see the registered
  // pointer cleared.
  CParticleSystemManager* mgr = new CParticleSystemManager;
  // A reference to the manager's own entry, not a copy; it must not be used once the manager is
  // released.
  CParticleSystemManager::Entry& entry = mgr->PreLoadParticleSystem(burst_);
  ASSERT_TRUE(entry);
  EXPECT_EQ(40, entry->m_dict.getInt("maxParticles"));
  EXPECT_EQ(entry.get(), mgr->PreLoadParticleSystem(burst_).get()) << "loaded once";
  testsupport::LogCapture log;
  EXPECT_TRUE(mgr->CreateParticle(burst_));
  EXPECT_FALSE(log.contains("cache missed!"));
  mgr->release();
  EXPECT_EQ(nullptr, CSingleton<CParticleSystemManager>::g_pSingleton);
}

TEST_F(ParticleCacheTest, MissingAndBrokenFilesFailOnEveryRequest) {
  std::string broken = dir_.file("broken.plist");
  // This text breaks off in the middle and cannot be parsed. The next file is well formed, but its
  // root is an array and not a dictionary.
  std::ofstream(broken) << "<plist><dict><key>maxParticles</key>";
  std::string notDict = dir_.file("array.plist");
  std::ofstream(notDict) << "<plist version=\"1.0\"><array><integer>1</integer></array></plist>";
  TRefCountPtr<CParticleSystemManager> mgr =
      TRefCountPtr<CParticleSystemManager>::Attach(new CParticleSystemManager);
  for (const std::string& name : {std::string("no_such_particle.plist"), broken, notDict}) {
    testsupport::LogCapture log;
    EXPECT_FALSE(mgr->CreateParticle(name)) << name;
    EXPECT_FALSE(mgr->CreateParticle(name)) << name;
    // Two requests, two load attempts: a failure is not remembered, so the file is tried again
    // each time. The direct preload comes after the counts, as it would add to them.
    EXPECT_EQ(2u, log.count("CParticleSystemManager::PreLoadParticleSystem: load ")) << name;
    EXPECT_EQ(2u, log.count("CParticleSystemManager::CreateParticle: load " + name + " failed!"))
        << name;
    EXPECT_EQ(2u, log.count("cache missed!")) << name;
    EXPECT_FALSE(mgr->PreLoadParticleSystem(name)) << "the entry stays empty";
  }
}

}  // namespace
