// The particle definition cache: each particle file is read and parsed once,
// and new particle systems are built from the kept dictionary, so the board
// can make many identical bursts without touching the file again.
//
// One instance, created at launch and held (one reference) by the application
// object; reached through CSingleton<CParticleSystemManager>::g_pSingleton.
// Entries are keyed by the name exactly as the caller passes it; a failed load
// leaves an empty entry and the next request tries the file again.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Singleton.h"
#include "TRefCountPtr.h"
#include "engine/plist.h"
#include "engine/ref.h"

namespace engine {
class ParticleSystem;
}

// A parsed particle file: its dictionary and the folder its texture is looked
// for in first (the file's own folder).
struct SParticleDefinition {
  engine::PlistValue m_dict;
  std::string m_strFolder;
};

class CParticleSystemManager : public engine::Ref, public CSingleton<CParticleSystemManager> {
 public:
  // Shared with nobody outside the cache; empty after a failed load.
  using Entry = std::shared_ptr<const SParticleDefinition>;

  CParticleSystemManager() = default;
  ~CParticleSystemManager() override = default;

  // The cache entry for `name`, loaded now when it is empty; still empty (and
  // logged) when the file cannot be read.
  Entry& PreLoadParticleSystem(const std::string& name);
  // A new system from the cached definition, holding the only reference, or
  // an empty pointer (logged).
  TRefCountPtr<engine::ParticleSystem> CreateParticle(const std::string& name);
  void ClearCache() { m_mapCache.clear(); }

 private:
  std::map<std::string, Entry> m_mapCache;
};
