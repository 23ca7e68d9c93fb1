// The picture caches stay the size of what is on show: a battle of every
// story chapter (each with its own monster and backdrop) and of the other
// modes, entered and left one after another, gives back its textures, sprite
// frames, animations and live objects. Content met for the first time must
// not stay cached once no screen shows it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "GameScene.h"
#include "MyLayerBase.h"
#include "ScreenDirectory.h"
#include "ScreenKit.h"
#include "StageService.h"
#include "engine/animation.h"
#include "engine/ref.h"
#include "engine/script_engine.h"
#include "engine/settings_store.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"
#include "screen_fixture.h"

namespace {

struct SCacheSizes {
  long objects = 0;
  size_t textures = 0, textureBytes = 0, frames = 0, animations = 0;
  bool operator==(const SCacheSizes& o) const {
    return objects == o.objects && textures == o.textures && textureBytes == o.textureBytes &&
           frames == o.frames && animations == o.animations;
  }
};

std::ostream& operator<<(std::ostream& out, const SCacheSizes& s) {
  return out << "{objects " << s.objects << ", textures " << s.textures << " ("
             << s.textureBytes / 1024 << " KB), frames " << s.frames << ", animations "
             << s.animations << "}";
}

class ScreenCachesTest : public testsupport::ScreenTest {
 protected:
  static CStageService& stage() { return *CSingleton<CStageService>::g_pSingleton; }
  // Leaves for an empty screen, as the next screen frees the last one's
  // pictures; Lua's collection in between lets go of what scripts made.
  void leave() {
    showBlank();
    engine::ScriptEngine::current()->collectGarbage();
    showBlank();
  }
  void showBlank() {
    auto* next = new CMyLayerBase();
    next->autorelease();
    ASSERT_TRUE(show(SceneWithLayer(next)));
    settle();
  }
  static SCacheSizes sizes() {
    SCacheSizes s;
    s.objects = engine::Ref::liveCount();
    s.textures = engine::TextureCache::instance().textureCount();
    s.textureBytes = engine::TextureCache::instance().totalBytes();
    s.frames = engine::SpriteFrameCache::instance().frameCount();
    s.animations = engine::AnimationCache::instance().animationCount();
    return s;
  }
  // The battle of the chapter's first stage at difficulty 1, or of a mode.
  bool openStory(int chapter) {
    stage().setGameMode(ITEM_MODE_STORY);
    stage().m_nChapterID = chapter;
    stage().m_nStageID = stage().getStageID(chapter, 0);
    stage().m_nDifficulty = 1;
    stage().m_nStageInfoID = stage().m_nStageID;
    return stage().m_nStageID >= 0 && openMode(ITEM_MODE_STORY);
  }
  bool openMode(ENUM_ITEM_MODE_TYPE mode) {
    if (mode == ITEM_MODE_ENDLESS) stage().m_nStageInfoID = stage().m_nEndlessBaseID;
    stage().setGameMode(mode);
    return show(CreateBattleScene(mode)) && current<CGameScene>() != nullptr;
  }
};

TEST_F(ScreenCachesTest, BattlesOfEveryChapterAndModeGiveBackWhatTheyCached) {
  launch();
  engine::SettingsStore::instance().setBool(CGameScene::kFightGuideKey, true);
  leave();
  const SCacheSizes before = sizes();

  struct SVisit {
    std::string what;
    int chapter;  // 0: a battle of `mode`
    ENUM_ITEM_MODE_TYPE mode;
  };
  std::vector<SVisit> visits;
  const int chapters = stage().getChapterCountByMode(ITEM_MODE_STORY);
  ASSERT_GE(chapters, 2) << "the story has several chapters";
  for (int c = 1; c <= chapters; ++c)
    visits.push_back({"story, chapter " + std::to_string(c), c, ITEM_MODE_STORY});
  visits.push_back({"endless", 0, ITEM_MODE_ENDLESS});
  visits.push_back({"challenge", 0, ITEM_MODE_CHALLENGE});
  // Back to the first chapter: a second visit finds nothing left from the first.
  visits.push_back({"story, chapter 1 again", 1, ITEM_MODE_STORY});

  for (const SVisit& v : visits) {
    SCOPED_TRACE(v.what);
    ASSERT_TRUE(v.chapter ? openStory(v.chapter) : openMode(v.mode));
    runFor(1.0f);
    EXPECT_GT(engine::TextureCache::instance().textureCount(), before.textures)
        << "the battle shows its own pictures";
    leave();
    EXPECT_EQ(before, sizes());
  }
}

}  // namespace
