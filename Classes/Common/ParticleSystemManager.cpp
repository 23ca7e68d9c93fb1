/*
 * Builds new particle systems from parsed particle files cached by name. Creation looks in the
 * cache first and falls back to the loader, which parses the file and stores the result. Loaded
 * definitions stay until the cache is cleared, and a failure yields an empty entry or pointer.
 */
#include "ParticleSystemManager.h"

#include <cstdio>

#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/particle_system.h"

CParticleSystemManager::Entry& CParticleSystemManager::PreLoadParticleSystem(
    const std::string& name) {
  // Indexing inserts an empty entry for a new name; the returned reference survives later
  // insertions but not ClearCache.
  Entry& entry = m_mapCache[name];
  if (!entry) {
    std::string full = engine::FileUtils::instance().fullPathForFilename(name);
    engine::PlistValue dict = engine::readPlistDictionaryFile(full);
    if (dict.isNull()) {
      ENGINE_LOGE("CParticleSystemManager::PreLoadParticleSystem: load %s failed!", full.c_str());
    } else {
      auto def = std::make_shared<SParticleDefinition>();
      def->m_dict = std::move(dict);
      size_t slash = full.find_last_of('/');
      // The slash is kept: "fx/boom.plist" gives "fx/", and a path without one leaves the folder
      // empty.
      if (slash != std::string::npos) def->m_strFolder = full.substr(0, slash + 1);
      entry = std::move(def);
    }
  }
  return entry;
}

TRefCountPtr<engine::ParticleSystem> CParticleSystemManager::CreateParticle(
    const std::string& name) {
  Entry entry = m_mapCache[name];
  if (!entry) {
    char missed[512];
    snprintf(missed, sizeof(missed), "CParticleSystemManager::CreateParticle: %s cache missed!",
             name.c_str());
    ENGINE_LOGI("%s : %s", "CreateParticle", missed);
    entry = PreLoadParticleSystem(name);
    if (!entry) {
      ENGINE_LOGE("CParticleSystemManager::CreateParticle: load %s failed!", name.c_str());
      return {};
    }
  }
  auto* system = new engine::ParticleSystem;
  if (!system->initWithDictionary(entry->m_dict, entry->m_strFolder)) {
    ENGINE_LOGE("CParticleSystemManager::CreateParticle: initWithDictionary %s failed!",
                name.c_str());
    system->release();
    return {};
  }
  // The system's first reference goes to the caller's pointer.
  return TRefCountPtr<engine::ParticleSystem>::Attach(system);
}
