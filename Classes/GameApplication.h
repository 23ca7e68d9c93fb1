// The application object: the launch sequence (geometry, search paths, the
// Lua engine, the stored sound settings, the fifteen tables, the services,
// the first screen, the menu music), background and foreground, and the
// teardown of everything the launch made. It owns the services until it is
// destroyed; other code reaches them through their singletons.
//
// Services whose classes come with later modules (the battle, the stage
// service, the scene-object registry, the player record, the player
// attributes) are created and destroyed through CGameServices hooks at their
// fixed places in the launch; until a module fills its hook, the slot logs
// that it is empty and the launch goes on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"

namespace engine {
class ScriptEngine;
class Scene;
}  // namespace engine

class CGlobalConfig;
class CParticleSystemManager;
class CPlayerAttrib;

// The player's attributes in memory; created at launch, deleted with the
// application object (through its service hook).
extern CPlayerAttrib* g_playerAttribute;

class CGameServices {
 public:
  // In launch order.
  enum ESlot {
    eBattle,              // CBattle, launch step 15
    eStageService,        // CStageService, step 15
    eSceneObjectManager,  // CSceneObjectManager::CreateInstance, step 16
    ePlayerEntity,        // CPlayerEntity + init, step 17 (writes a first record)
    ePlayerAttrib,        // g_playerAttribute + init(CGlobalConfig), step 18
    eSlotCount
  };
  struct SHook {
    std::function<void()> create;
    std::function<void()> destroy;
  };
  static SHook& Hook(ESlot slot);
  static const char* Name(ESlot slot);
  static void Create(ESlot slot);
  static void Destroy(ESlot slot);

  // Step 19: a chooser that replaces the game's own choice of first scene
  // (the sign-in when it is due, else the mode screen); tests set it.
  static std::function<engine::Scene*()>& FirstSceneChooser();
};

class CGameApplication : public engine::Application {
 public:
  // The key of the stored background-music volume read at launch (nothing
  // in the game writes it).
  static constexpr const char* kBGMVolumeKey = "gBGMVolume";
  // The folders every file name resolves against, in order (set at launch;
  // tools and tests that read game data use the same list).
  static const std::vector<std::string>& ResourceSearchPaths();

  CGameApplication();
  ~CGameApplication() override;

  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;

  CGlobalConfig* getGlobalConfig() const { return m_pGlobalConfig; }
  CParticleSystemManager* getParticleManager() const { return m_pParticleManager; }

 private:
  void setupSearchPaths();
  void loadSoundSettings();

  CGlobalConfig* m_pGlobalConfig = nullptr;               // owned
  CParticleSystemManager* m_pParticleManager = nullptr;   // one reference held
  std::unique_ptr<engine::ScriptEngine> m_pScriptEngine;  // installed as current
  bool m_bLaunched = false;
};
