/*
 * Brings the game up in a fixed order and takes it down again. The launch sets geometry and search
 * paths, installs a fresh Lua engine, loads tables and config, then creates the services, because
 * later steps use what earlier ones made: the player attributes, for one, are initialised from the
 * config. Services are reached by slot through a table of create and destroy hooks that fills
 * itself on first use. A launch can be repeated on the same object, so each owned piece is
 * released or replaced before it is made anew. The destructor does its work only after a launch
 * got past the services.
 */
#include "GameApplication.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Battle.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "MyLayerBase.h"
#include "ParticleSystemManager.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "SceneManager.h"
#include "SceneObject.h"
#include "ScreenDirectory.h"
#include "ScreenKit.h"
#include "SoundHelper.h"
#include "StageService.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/notification_center.h"
#include "engine/script_engine.h"
#include "engine/settings_store.h"
#include "engine/transition.h"

// Null until the ePlayerAttrib slot is created and again after it is destroyed, so code that may
// run outside that span has to test it.
CPlayerAttrib* g_playerAttribute = nullptr;

namespace {

// Screen geometry: the design area and the one resource set ("iphone4").
constexpr float kDesignWidth = 640, kDesignHeight = 960;
constexpr float kResourceWidth = 640, kResourceHeight = 960;

// Shown only when the first screen cannot be made (its graph or pictures are
// missing or broken): a plain scene that says so instead of a black window.
engine::Scene* CreateBrokenDataScene() {
  engine::Size win = engine::Director::instance().getWinSize();
  engine::Scene* scene = engine::Scene::create();
  scene->addChild(engine::LayerColor::create(engine::Color4B(24, 18, 40, 255)));
  // The text box is 80 narrower than the window, so a 640 wide window gives lines of at most 560.
  engine::Label* note = engine::Label::create(
      "Borrels could not load its screens. The game data may be damaged; the log names the "
      "file. Your progress is safe.",
      engine::kDefaultFontFile, 28, engine::Size(win.width - 80, 0));
  note->setPosition(engine::Vec2(win.width / 2, win.height / 2));
  scene->addChild(note);
  return scene;
}

}  // namespace

// ---------------------------------------------------------------- service hooks

namespace {

// The hooks of the services this build has. Each service is a singleton that
// the application owns from its create to its destroy hook.
void FillServiceHooks(CGameServices::SHook* hooks) {
  // The new object's address is not kept here. The destroy hook finds it through g_pSingleton, so
  // this relies on the object having registered itself there. The test makes a second create
  // harmless, and deleting a null pointer makes a destroy without a create harmless too.
  hooks[CGameServices::eBattle] = {[] {
                                     if (!CSingleton<CBattle>::g_pSingleton) new CBattle();
                                   },
                                   [] { delete CSingleton<CBattle>::g_pSingleton; }};
  hooks[CGameServices::eStageService] = {[] {
                                           if (!CSingleton<CStageService>::g_pSingleton)
                                             new CStageService();
                                         },
                                         [] { delete CSingleton<CStageService>::g_pSingleton; }};
  // The registry is reference counted: the launch's one reference lives here
  // from step 16 to the teardown.
  static TRefCountPtr<CSceneObjectManager> registry;
  // When a registry already exists no reference is taken, so the destroy hook then has nothing to
  // drop. Otherwise it gives up this one reference, and the registry lives on for as long as
  // others hold theirs.
  hooks[CGameServices::eSceneObjectManager] = {[] {
                                                 if (!CSingleton<CSceneObjectManager>::g_pSingleton)
                                                   registry = CSceneObjectManager::CreateInstance();
                                               },
                                               [] { registry = nullptr; }};
  // The record writes a first record on a first launch, before the attributes load it.
  hooks[CGameServices::ePlayerEntity] = {[] {
                                           if (!CSingleton<CPlayerEntity>::g_pSingleton)
                                             new CPlayerEntity();
                                           // Runs on a repeated launch as well, when the record
                                           // object is kept from before and only initialised
                                           // again.
                                           CSingleton<CPlayerEntity>::g_pSingleton->init();
                                         },
                                         [] { delete CSingleton<CPlayerEntity>::g_pSingleton; }};
  hooks[CGameServices::ePlayerAttrib] = {
      [] {
        // Unlike the other slots, a second create replaces the object. The config singleton must
        // exist by now, because init receives it.
        delete g_playerAttribute;
        g_playerAttribute = new CPlayerAttrib;
        g_playerAttribute->init(CSingleton<CGlobalConfig>::g_pSingleton);
      },
      [] {
        delete g_playerAttribute;
        g_playerAttribute = nullptr;
      }};
}

}  // namespace

// The comma expression fills the table once, when the static is first initialised. The result is a
// reference, so a caller can put its own hook into a slot. The slot is not range checked and must
// be below eSlotCount.
CGameServices::SHook& CGameServices::Hook(ESlot slot) {
  static SHook hooks[eSlotCount];
  static const bool filled = (FillServiceHooks(hooks), true);
  (void)filled;
  return hooks[slot];
}

// The order has to match ESlot, since the slot number is the index.
const char* CGameServices::Name(ESlot slot) {
  static const char* const names[eSlotCount] = {"CBattle", "CStageService", "CSceneObjectManager",
                                                "CPlayerEntity", "CPlayerAttrib"};
  return names[slot];
}

void CGameServices::Create(ESlot slot) {
  SHook& hook = Hook(slot);
  // Calling an empty std::function throws, so an unfilled slot is tested for and only logged.
  if (hook.create)
    hook.create();
  else
    ENGINE_LOGI("launch: %s is not part of this build yet", Name(slot));
}

void CGameServices::Destroy(ESlot slot) {
  SHook& hook = Hook(slot);
  if (hook.destroy) hook.destroy();
}

// Handed out by reference so that a caller can assign a chooser; until someone does, it is empty
// and the launch skips it.
std::function<engine::Scene*()>& CGameServices::FirstSceneChooser() {
  static std::function<engine::Scene*()> chooser;
  return chooser;
}

// ---------------------------------------------------------------- application

CGameApplication::CGameApplication() = default;

CGameApplication::~CGameApplication() {
  // Set at launch once the services exist; without it nothing below was made, and the shared
  // engine singletons are left alone.
  if (!m_bLaunched) return;
  CGameServices::Destroy(CGameServices::ePlayerEntity);
  CGameServices::Destroy(CGameServices::eStageService);
  CGameServices::Destroy(CGameServices::eBattle);
  delete m_pGlobalConfig;
  m_pGlobalConfig = nullptr;
  CGameServices::Destroy(CGameServices::ePlayerAttrib);
  // Holds even if the slot's destroy hook was replaced or is empty.
  g_playerAttribute = nullptr;
  // Scripts may still hold the last references of scene objects (the board
  // script's bounce gets jewels); collect them while their registry exists.
  if (m_pScriptEngine) m_pScriptEngine->collectGarbage();
  CGameServices::Destroy(CGameServices::eSceneObjectManager);
  UnloadGameTables();

  engine::NotificationCenter::instance().purge();
  // Another engine may have been installed since, and that one stays current. Ours is uninstalled
  // before reset() destroys it, so the current pointer does not dangle.
  if (engine::ScriptEngine::current() == m_pScriptEngine.get())
    engine::ScriptEngine::setCurrent(nullptr);
  m_pScriptEngine.reset();
  // Our node-graph reader keeps no loader registry, so there is none to tear down.
  engine::AudioEngine::instance().end();
  if (m_pParticleManager) m_pParticleManager->release();
  m_pParticleManager = nullptr;
}

bool CGameApplication::applicationDidFinishLaunching() {
  engine::Director& director = engine::Director::instance();
  // The host has given the director its drawing surface (the frame size).
  director.setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::ShowAll);
  engine::Size frame = director.getFrameSize();
  engine::Size visible = director.getVisibleSize();
  ENGINE_LOGI("frameSize={%.1f, %.1f}, visibleSize={%.1f, %.1f}", frame.width, frame.height,
              visible.width, visible.height);
  // Takes the smaller of the two ratios; with 960/960 and 640/640 the factor is 1.
  director.setContentScaleFactor(
      std::min(kResourceHeight / kDesignHeight, kResourceWidth / kDesignWidth));

  setupSearchPaths();

  director.setDisplayStats(false);
  director.setAnimationInterval(1.0 / 60);

  // On a repeated launch the assignment below destroys the old engine, so it must stop being the
  // current one first.
  if (engine::ScriptEngine::current() == m_pScriptEngine.get())
    engine::ScriptEngine::setCurrent(nullptr);
  m_pScriptEngine = std::make_unique<engine::ScriptEngine>();
  engine::ScriptEngine::setCurrent(m_pScriptEngine.get());

  loadSoundSettings();

  LoadGameTables();

  delete m_pGlobalConfig;
  m_pGlobalConfig = new CGlobalConfig;
  // Needs the search paths and the current script engine set up above, as the config is a Lua file
  // given by bare name.
  m_pGlobalConfig->init("GlobalConfig.lua");

  CGameServices::Create(CGameServices::eBattle);
  CGameServices::Create(CGameServices::eStageService);
  if (m_pParticleManager) m_pParticleManager->release();
  m_pParticleManager = new CParticleSystemManager;
  CGameServices::Create(CGameServices::eSceneObjectManager);
  CGameServices::Create(CGameServices::ePlayerEntity);
  CGameServices::Create(CGameServices::ePlayerAttrib);
  // From here on the destructor has services to take down.
  m_bLaunched = true;

  engine::Scene* first = nullptr;
  // Three tries in turn: the chooser if one is set, the game's own first scene if that gave null,
  // and the plain message scene last, so the transition below has a scene to show.
  if (CGameServices::FirstSceneChooser()) first = CGameServices::FirstSceneChooser()();
  if (!first) first = CreateFirstScene();
  if (!first) first = CreateBrokenDataScene();
  director.runWithScene(engine::TransitionScene::create(engine::TransitionType::Fade, 0.2f, first));

  playBGMusic(m_pGlobalConfig->getBGGameSoundId(), true);
  return true;
}

const std::vector<std::string>& CGameApplication::ResourceSearchPaths() {
  static const std::vector<std::string> paths = {"iphone4", "data",  "particles", "scene",
                                                 "effect",  "fonts", "skillIcon", "sounds/ogg"};
  return paths;
}

void CGameApplication::setupSearchPaths() {
  const std::vector<std::string>& paths = ResourceSearchPaths();
  for (const std::string& p : paths) ENGINE_LOGI("Resource directory : %s", p.c_str());
  engine::FileUtils::instance().setSearchPaths(paths);
}

void CGameApplication::loadSoundSettings() {
  engine::SettingsStore& store = engine::SettingsStore::instance();
  // The present value of each global doubles as the default, so a missing key leaves the built-in
  // volume as it is.
  gSoundEffectVolume = store.getFloat("gSoundEffectVolume", gSoundEffectVolume);
  gBGMVolume = store.getFloat(kBGMVolumeKey, gBGMVolume);
  engine::AudioEngine::instance().setEffectsVolume(gSoundEffectVolume);
  engine::AudioEngine::instance().setBackgroundMusicVolume(gBGMVolume);

  if (store.getBool("first_pd_hh", false)) {
    // On later launches the settings screen's percentages replace the volumes just read: a stored
    // 70 becomes 0.7. A missing key counts as 0, which is silence.
    setBGMVolume(store.getFloat("music", 0) / 100);
    setSoundEffectsVolume(store.getFloat("sound", 0) / 100);
  } else {
    // First launch: the settings screen's percentages start at 50; this run
    // keeps the volumes read above.
    engine::SettingsStore::Batch batch(store);
    store.setBool("first_pd_hh", true);
    store.setFloat("music", 50);
    store.setFloat("sound", 50);
  }
  // Comes after the batch's scope has closed, so the first-launch values are included in what is
  // written out.
  store.flush();
}

// Frames and music stop together; applicationWillEnterForeground starts both again.
void CGameApplication::applicationDidEnterBackground() {
  engine::Director::instance().stopAnimation();
  engine::AudioEngine::instance().pauseBackgroundMusic();
}

void CGameApplication::applicationWillEnterForeground() {
  engine::Director::instance().startAnimation();
  engine::AudioEngine::instance().resumeBackgroundMusic();
}
