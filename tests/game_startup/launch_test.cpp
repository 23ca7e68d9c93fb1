// The launch, headless: its order, the stored first- and second-launch keys,
// the volumes, the first scene and the music; background, foreground and the
// teardown order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GameApplication.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "ParticleSystemManager.h"
#include "SoundHelper.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/script_engine.h"
#include "engine/settings_store.h"
#include "engine/transition.h"
#include "engine_test_env.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Also records the volumes handed over, in order.
class RecordingAudio : public engine::SilentAudioEngine {
 public:
  void setEffectsVolume(float v) override {
    // to_string writes six decimals, so four characters keep two of them: 0.9 becomes "0.900000"
    // and then "0.90". The call is also passed on, so the volume getters keep working.
    volumes.push_back("effects " + std::to_string(v).substr(0, 4));
    SilentAudioEngine::setEffectsVolume(v);
  }
  void setBackgroundMusicVolume(float v) override {
    volumes.push_back("music " + std::to_string(v).substr(0, 4));
    SilentAudioEngine::setBackgroundMusicVolume(v);
  }
  std::vector<std::string> volumes;
};

// Gives each launch a settings file of its own, a recording audio engine, default volumes and
// empty service hooks. These are process-wide, so they are put back after the test as well.
class LaunchTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The file sits in this test's own temporary directory, so the launch finds no stored keys
    // unless the test writes them first.
    engine::SettingsStore::resetForTesting(dir_.file("settings.sqlite"));
    auto silent = std::make_unique<RecordingAudio>();
    // Taken before the move. The audio engine slot owns the object; audio_ only borrows it and
    // must not be used once TearDown replaces the instance.
    audio_ = silent.get();
    engine::AudioEngine::setInstance(std::move(silent));
    gBGMVolume = 0.5f;
    gSoundEffectVolume = 0.5f;
    for (int i = 0; i < CGameServices::eSlotCount; ++i)
      CGameServices::Hook(static_cast<CGameServices::ESlot>(i)) = {};
    CGameServices::FirstSceneChooser() = nullptr;
  }
  void TearDown() override {
    // The hooks capture locals of the test body by reference, and those are gone by now. They are
    // cleared first so that nothing later in the teardown can call them.
    for (int i = 0; i < CGameServices::eSlotCount; ++i)
      CGameServices::Hook(static_cast<CGameServices::ESlot>(i)) = {};
    CGameServices::FirstSceneChooser() = nullptr;
    EngineTest::TearDown();
    engine::AudioEngine::setInstance(nullptr);
    engine::SettingsStore::resetForTesting();
    engine::FileUtils::instance().setSearchPaths({});
    gBGMVolume = 0.5f;
    gSoundEffectVolume = 0.5f;
  }
  engine::SettingsStore& store() { return engine::SettingsStore::instance(); }
  // Runs frames until the launch's fade has handed over to the first scene.
  void RunUntilFirstScene() {
    // 30 frames of 1/60 s make 0.5 s, comfortably longer than the 0.2 s fade.
    for (int i = 0; i < 30; ++i) frame(1.0f / 60);
  }

  testsupport::TempDir dir_{"borrels_launch"};
  RecordingAudio* audio_ = nullptr;
};

// The hooks double as probes: each one notes its name and checks what must or must not exist at
// that moment of the launch. The end state is checked afterwards, while the application lives and
// again after its destruction.
TEST_F(LaunchTest, StepsRunInOrder) {
  std::vector<std::string> steps;
  std::vector<std::string> problems;
  // Collects failures instead of stopping, so one run reports every ordering problem together.
  auto expect = [&](bool ok, const char* what) {
    if (!ok) problems.push_back(what);
  };
  // The address of the singleton pointer, not its value: the object doesn't exist yet, and each
  // hook has to see the state at the time it runs.
  auto* cfg = &CSingleton<CGlobalConfig>::g_pSingleton;
  auto* particles = &CSingleton<CParticleSystemManager>::g_pSingleton;
  CGameServices::Hook(CGameServices::eBattle).create = [&] {
    steps.push_back("battle");
    expect(*cfg && (*cfg)->getPlayerHp() > 0, "configuration ready before the battle");
    expect(GetTxtInfoTable()->IsLoaded() && GetSoundEffectTable()->IsLoaded(),
           "tables loaded before the battle");
    expect(engine::ScriptEngine::current() != nullptr, "Lua engine before the battle");
    expect(store().getBool("first_pd_hh"), "first-launch key stored before the services");
    // Together with the checks in the next two hooks this pins the particle cache between two
    // steps: absent for battle and stage, present for the registry.
    expect(*particles == nullptr, "particle cache after the battle");
  };
  CGameServices::Hook(CGameServices::eStageService).create = [&] {
    steps.push_back("stage");
    expect(*particles == nullptr, "particle cache after the stage service");
  };
  CGameServices::Hook(CGameServices::eSceneObjectManager).create = [&] {
    steps.push_back("registry");
    expect(*particles != nullptr, "particle cache before the registry");
  };
  CGameServices::Hook(CGameServices::ePlayerEntity).create = [&] { steps.push_back("entity"); };
  CGameServices::Hook(CGameServices::ePlayerAttrib).create = [&] { steps.push_back("attrib"); };
  engine::Scene* chosen = nullptr;
  CGameServices::FirstSceneChooser() = [&] {
    steps.push_back("first scene");
    expect(engine::Director::instance().getRunningScene() == nullptr, "no scene before step 19");
    // The chooser runs before any music starts, so an empty name here and the menu track after the
    // launch prove the order.
    expect(audio_->currentMusic().empty(), "music after the first scene");
    chosen = engine::Scene::create();
    return chosen;
  };

  // Created before the application so that the lines logged during the launch are captured.
  testsupport::LogCapture log;
  {
    // The inner block ends the application's life early, so the checks after it see what its
    // destructor leaves behind.
    CGameApplication app;
    EXPECT_EQ(&app, engine::Application::current());
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ((std::vector<std::string>{"battle", "stage", "registry", "entity", "attrib",
                                        "first scene"}),
              steps);
    // Comparing with an empty list, rather than testing empty(), makes a failure print the
    // collected messages.
    EXPECT_EQ(std::vector<std::string>{}, problems);

    // Geometry and timing.
    engine::Director& d = engine::Director::instance();
    EXPECT_EQ(engine::Size(640, 960), d.getWinSize());
    EXPECT_FLOAT_EQ(1.0f, d.getContentScaleFactor());
    EXPECT_DOUBLE_EQ(1.0 / 60, d.getAnimationInterval());
    EXPECT_FALSE(d.isDisplayStats());

    // Log: the geometry line, then exactly the eight search paths in order.
    std::vector<std::string> dirs;
    int geometryLine = -1, firstDirLine = -1;
    for (size_t i = 0; i < log.lines.size(); ++i) {
      const std::string& l = log.lines[i];
      // rfind with position 0 can match only at the start of the line, so this is a prefix test.
      if (l.rfind("frameSize={640.0, 960.0}, visibleSize={640.0, 960.0}", 0) == 0)
        geometryLine = static_cast<int>(i);
      if (l.rfind("Resource directory : ", 0) == 0) {
        if (firstDirLine < 0) firstDirLine = static_cast<int>(i);
        // 21 is the length of "Resource directory : ", which leaves just the directory name.
        dirs.push_back(l.substr(21));
      }
    }
    const std::vector<std::string> expectedDirs = {"iphone4", "data",  "particles", "scene",
                                                   "effect",  "fonts", "skillIcon", "sounds/ogg"};
    EXPECT_EQ(expectedDirs, dirs);
    EXPECT_EQ(expectedDirs, engine::FileUtils::instance().searchPaths());
    // Needed before the comparison below: with no geometry line the index stays -1, which would
    // pass as smaller than any directory line.
    ASSERT_GE(geometryLine, 0);
    EXPECT_LT(geometryLine, firstDirLine);

    // The configuration came from the shipped script, the name from text 20.
    CGlobalConfig* config = app.getGlobalConfig();
    ASSERT_EQ(config, CSingleton<CGlobalConfig>::g_pSingleton);
    EXPECT_GT(config->getPlayerHp(), 0);
    EXPECT_EQ(std::string(GetString(20)), config->getPlayerName());
    EXPECT_NE("null", config->getPlayerName());
    EXPECT_FALSE(config->getProducer().empty());
    EXPECT_EQ(app.getParticleManager(), CSingleton<CParticleSystemManager>::g_pSingleton);
    for (const SGameTableInfo& t : GetGameTableList())
      EXPECT_TRUE(t.accessor()->IsLoaded()) << t.file;

    // The first scene arrives through a 0.2 s fade; then the menu music loops.
    auto* fade = dynamic_cast<engine::TransitionScene*>(d.getNextScene());
    ASSERT_NE(nullptr, fade);
    EXPECT_EQ(engine::TransitionType::Fade, fade->type());
    EXPECT_FLOAT_EQ(0.2f, fade->duration());
    EXPECT_EQ(chosen, fade->inScene());
    EXPECT_EQ("bgm_menu.mp3", audio_->currentMusic());
    EXPECT_TRUE(audio_->isMusicLooping());
    ASSERT_FALSE(audio_->calls().empty());
    EXPECT_EQ("playMusic bgm_menu.mp3", audio_->calls().back());
    frame();
    EXPECT_EQ(fade, d.getRunningScene());
    RunUntilFirstScene();
    EXPECT_EQ(chosen, d.getRunningScene());
  }
  EXPECT_EQ(nullptr, engine::Application::current());
  EXPECT_EQ(nullptr, CSingleton<CGlobalConfig>::g_pSingleton);
  EXPECT_EQ(nullptr, CSingleton<CParticleSystemManager>::g_pSingleton);
  EXPECT_EQ(nullptr, engine::ScriptEngine::current());
}

// Runs two launches against the same settings file: the first writes the keys, the second reads
// them back.
TEST_F(LaunchTest, FirstAndSecondLaunchKeys) {
  {
    CGameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_TRUE(store().getBool("first_pd_hh"));
    // Settings are stored as percentages while the engine takes fractions, so 50 stands for 0.5.
    // The fallback of -1 tells an absent key from a stored value.
    EXPECT_FLOAT_EQ(50, store().getFloat("music", -1));
    EXPECT_FLOAT_EQ(50, store().getFloat("sound", -1));
    // The first run keeps the default volumes.
    EXPECT_FLOAT_EQ(0.5f, gBGMVolume);
    EXPECT_FLOAT_EQ(0.5f, gSoundEffectVolume);
    EXPECT_FLOAT_EQ(0.5f, audio_->getBackgroundMusicVolume());
    EXPECT_FLOAT_EQ(0.5f, audio_->getEffectsVolume());
    EXPECT_FALSE(store().hasKey(CGameApplication::kBGMVolumeKey)) << "only read, never written";
    EXPECT_FALSE(store().hasKey("gSoundEffectVolume"));
  }
  // Second launch: the settings screen's percentages apply.
  store().setFloat("music", 30);
  store().setFloat("sound", 80);
  // Put back to the defaults, as in a new process, so that the values checked below can only come
  // from the stored percentages: 30 gives 0.3 and 80 gives 0.8.
  gBGMVolume = 0.5f;
  gSoundEffectVolume = 0.5f;
  engine::Director::instance().reset();
  {
    CGameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_FLOAT_EQ(0.3f, gBGMVolume);
    EXPECT_FLOAT_EQ(0.8f, gSoundEffectVolume);
    EXPECT_FLOAT_EQ(0.3f, audio_->getBackgroundMusicVolume());
    EXPECT_FLOAT_EQ(0.8f, audio_->getEffectsVolume());
    EXPECT_FLOAT_EQ(30, store().getFloat("music", -1)) << "a later launch rewrites nothing";
  }
}

TEST_F(LaunchTest, StoredVolumesAndMutedMusic) {
  // Volumes stored under the launch's own keys are read first; a stored music
  // percentage of 0 then mutes the menu music.
  store().setFloat("gSoundEffectVolume", 0.9f);
  store().setFloat(CGameApplication::kBGMVolumeKey, 0.7f);
  // Marks this as a later launch, so the stored percentages are applied and not overwritten by the
  // first-run defaults.
  store().setBool("first_pd_hh", true);
  store().setFloat("music", 0);
  store().setFloat("sound", 40);
  CGameApplication app;
  ASSERT_TRUE(app.applicationDidFinishLaunching());
  // The stored volumes go to the audio engine, effects first, before the
  // percentages replace them (music first there, as the settings apply them).
  EXPECT_EQ((std::vector<std::string>{"effects 0.90", "music 0.70", "music 0.00", "effects 0.40"}),
            audio_->volumes);
  // The percentages win over the launch's own keys: music goes from 0.7 to 0, effects from 0.9 to
  // 40 / 100 = 0.4.
  EXPECT_FLOAT_EQ(0, gBGMVolume);
  EXPECT_FLOAT_EQ(0.4f, gSoundEffectVolume);
  EXPECT_TRUE(audio_->currentMusic().empty()) << "muted: nothing plays";
}

TEST_F(LaunchTest, BackgroundAndForeground) {
  CGameApplication app;
  ASSERT_TRUE(app.applicationDidFinishLaunching());
  // Music must be playing first, or the check for silence in the background would prove nothing.
  ASSERT_TRUE(audio_->isBackgroundMusicPlaying());
  app.applicationDidEnterBackground();
  EXPECT_FALSE(engine::Director::instance().isAnimating());
  EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
  app.applicationWillEnterForeground();
  EXPECT_TRUE(engine::Director::instance().isAnimating());
  EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
}

// Each destroy hook records its name and which singletons still exist, so the list shows both the
// order of the services and where the shared objects go in between.
TEST_F(LaunchTest, TeardownOrder) {
  std::vector<std::string> order;
  auto* cfg = &CSingleton<CGlobalConfig>::g_pSingleton;
  auto* particles = &CSingleton<CParticleSystemManager>::g_pSingleton;
  auto destroy = [&](const char* name) {
    // name is captured by value because it is a parameter of the outer lambda and is gone when the
    // hook runs. The rest are locals of the test, which outlive the application.
    return [&, name] {
      order.push_back(std::string(name) + (*cfg ? " (config alive)" : "") +
                      (engine::ScriptEngine::current() ? " (lua alive)" : "") +
                      (*particles ? " (particles alive)" : ""));
    };
  };
  CGameServices::Hook(CGameServices::eBattle).destroy = destroy("battle");
  CGameServices::Hook(CGameServices::eStageService).destroy = destroy("stage");
  CGameServices::Hook(CGameServices::eSceneObjectManager).destroy = destroy("registry");
  CGameServices::Hook(CGameServices::ePlayerEntity).destroy = destroy("entity");
  CGameServices::Hook(CGameServices::ePlayerAttrib).destroy = destroy("attrib");
  {
    CGameApplication app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_TRUE(audio_->isBackgroundMusicPlaying());
  }
  // The config disappears after battle, so the first three entries mention it and attrib and
  // registry do not. Lua and the particle cache last through all five. The order is not simply the
  // launch order reversed: entity goes first, but attrib, created last, goes fourth.
  const char* alive = " (lua alive) (particles alive)";
  EXPECT_EQ(
      (std::vector<std::string>{std::string("entity (config alive)") + alive,
                                std::string("stage (config alive)") + alive,
                                std::string("battle (config alive)") + alive,
                                std::string("attrib") + alive, std::string("registry") + alive}),
      order);
  EXPECT_FALSE(audio_->isBackgroundMusicPlaying()) << "the audio engine was ended";
  EXPECT_EQ(nullptr, *particles);
  EXPECT_EQ(nullptr, g_playerAttribute);
}

}  // namespace
