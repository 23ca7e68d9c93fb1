// The battle's arena backdrop: a story battle shows its chapter's own picture
// in place of the graph's (same node, place and size), the other modes keep
// the graph's, and a chapter without its picture falls back to the graph's
// with a log line. A chapter-4 battle is drawn and checked for its icy sky.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameScene.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/settings_store.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"
#include "log_capture.h"
#include "screen_pictures.h"
#include "temp_dir.h"

namespace {

constexpr int kBackdropTag = 1000;
constexpr const char* kGraphBackdrop = "scene/GS_Backdrop.png";

class ChapterBackdrop : public testsupport::ScreenPictureTest {
 protected:
  void SetUp() override {
    ScreenPictureTest::SetUp();
    launch();
    engine::SettingsStore::instance().setBool(CGameScene::kFightGuideKey, true);
  }
  static CStageService& stage() { return *CSingleton<CStageService>::g_pSingleton; }
  // A story battle of the chapter's first stage; `chapterShown` is the
  // chapter the stage service names (a chapter without art, for the fallback).
  CGameScene* openStory(int chapter, int chapterShown) {
    stage().setGameMode(ITEM_MODE_STORY);
    stage().m_nChapterID = chapter;
    stage().m_nStageID = stage().getStageID(chapter, 0);
    stage().m_nDifficulty = 1;
    stage().m_nStageInfoID = stage().m_nStageID;
    stage().m_nChapterID = chapterShown;
    return open(ITEM_MODE_STORY);
  }
  CGameScene* open(ENUM_ITEM_MODE_TYPE mode) {
    if (mode == ITEM_MODE_ENDLESS) stage().m_nStageInfoID = stage().m_nEndlessBaseID;
    stage().setGameMode(mode);
    return show(CreateBattleScene(mode)) ? current<CGameScene>() : nullptr;
  }
  // Taps the opening dialog away, so the arena shows undimmed.
  bool pastDialog(CGameScene* screen) {
    for (int i = 0; screen && i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i)
      tapAt(engine::Vec2(320, 480));
    return screen && !screen->getChildByTag(CGameScene::kDialogTag);
  }
  engine::Sprite* backdrop() const { return nodeAs<engine::Sprite>(kBackdropTag); }
  // The file the backdrop's texture was loaded from, as the cache knows it.
  static std::string textureFile(const engine::Sprite* s) {
    return s && s->getTexture() ? s->getTexture()->name() : std::string();
  }
  static std::string fullPath(const std::string& file) {
    return engine::FileUtils::instance().fullPathForFilename(file);
  }
};

TEST_F(ChapterBackdrop, EachStoryChapterShowsItsOwnAndTheOtherModesKeepTheGraphs) {
  struct Case {
    const char* what;
    ENUM_ITEM_MODE_TYPE mode;
    int chapter;
    std::string file;
  };
  // The graph's own first: the chapters' must take its place and size.
  const Case cases[] = {
      {"endless", ITEM_MODE_ENDLESS, 0, kGraphBackdrop},
      {"challenge", ITEM_MODE_CHALLENGE, 0, kGraphBackdrop},
      {"story, chapter 1", ITEM_MODE_STORY, 1, CGameScene::ChapterBackdropFile(1)},
      {"story, chapter 5", ITEM_MODE_STORY, 5, CGameScene::ChapterBackdropFile(5)},
  };
  engine::Vec2 graphPos;
  engine::Size graphSize;
  std::string storyShown;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(show(engine::Scene::create()));
    settle();
    testsupport::LogCapture log;
    CGameScene* screen = c.mode == ITEM_MODE_STORY ? openStory(c.chapter, c.chapter) : open(c.mode);
    ASSERT_NE(nullptr, screen);
    engine::Sprite* b = backdrop();
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(b, screen->rootNode()->getChildByTag(kBackdropTag));
    EXPECT_EQ(fullPath(c.file), textureFile(b));
    EXPECT_FALSE(log.contains("Battle backdrop")) << "no fallback when the file is there";
    const engine::Size size(b->getContentSize().width * b->getScaleX(),
                            b->getContentSize().height * b->getScaleY());
    EXPECT_EQ(-10, b->getZOrder());
    if (c.mode != ITEM_MODE_STORY) {
      graphPos = b->getPosition();
      graphSize = size;
      continue;
    }
    EXPECT_EQ(graphPos, b->getPosition());
    EXPECT_FLOAT_EQ(graphSize.width, size.width);
    EXPECT_FLOAT_EQ(graphSize.height, size.height);
    EXPECT_NE(storyShown, textureFile(b)) << "chapters 1 and 5 look different";
    storyShown = textureFile(b);
  }
}

// A chapter whose picture is missing, or is there but cannot be decoded (a
// broken file ahead of the shipped one in the search paths): the battle opens
// on the graph's picture and says why.
TEST_F(ChapterBackdrop, AChapterWithoutAUsablePictureKeepsTheGraphsWithALogLine) {
  testsupport::TempDir broken("chapter_backdrop");
  broken.write("scene/GS_Backdrop_2.png", "\x89PNG\r\n\x1a\n not really a picture");
  std::vector<std::string> paths = engine::FileUtils::instance().searchPaths();
  paths.insert(paths.begin(), broken.path() + "/");
  engine::FileUtils::instance().setSearchPaths(paths);
  struct Case {
    const char* what;
    int chapter;
  };
  const Case cases[] = {{"no file", 97}, {"a broken file", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(show(engine::Scene::create()));
    settle();
    const std::string file = CGameScene::ChapterBackdropFile(c.chapter);
    testsupport::LogCapture log;
    CGameScene* screen = openStory(1, c.chapter);
    ASSERT_NE(nullptr, screen) << "the battle still opens";
    EXPECT_EQ(fullPath(kGraphBackdrop), textureFile(backdrop()));
    EXPECT_EQ(1u, log.count({"Battle backdrop", file.c_str(), "missing"})) << log.all();
  }
}

// A chapter-4 battle as the player sees it: the Frost Hollow sky is a pale
// ice blue above the fighters, where the graph's night sky is a dark violet.
TEST_F(ChapterBackdrop, AFrostHollowBattleIsIcy) {
  ASSERT_TRUE(pastDialog(open(ITEM_MODE_ENDLESS)));
  runFor(1.0f);
  canvas().drawScene();
  // Left edge above the ground and on it: sky and ground only, no fighter or HUD.
  const engine::Color4B night = pixel(8, 780), nightGround = pixel(8, 660);
  ASSERT_TRUE(show(engine::Scene::create()));
  settle();
  ASSERT_TRUE(pastDialog(openStory(4, 4)));
  runFor(1.0f);
  snap("frost_hollow");
  const engine::Color4B ice = pixel(8, 780), snow = pixel(8, 660);
  EXPECT_GT(ice.b, ice.r + 40) << "an icy blue sky";
  EXPECT_GT(ice.r + ice.g + ice.b, (night.r + night.g + night.b) * 3 / 2) << "lighter than night";
  EXPECT_GT(std::min({snow.r, snow.g, snow.b}), 150) << "snow on the ground";
  EXPECT_LT(std::min({nightGround.r, nightGround.g, nightGround.b}), 100) << "the night's ground";
}

}  // namespace
