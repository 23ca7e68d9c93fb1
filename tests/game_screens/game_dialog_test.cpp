// The story dialog and the tutorial guides on the launched game: lines,
// markers, speakers' sides and mirroring, timing, the end events and the
// touches they keep from the screen below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameDialog.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "Notify.h"
#include "StageService.h"
#include "engine/animation_manager.h"
#include "engine/label.h"
#include "engine/menu.h"
#include "engine/node_graph.h"
#include "engine/sprite.h"
#include "screen_fixture.h"
#include "table_loader.h"

namespace {

constexpr int kBack0 = 2000, kBack1 = 2001, kHolder1 = 2002, kHolder0 = 2003;
constexpr int kMoreMark = 2004, kLastMark = 2005, kName0 = 2006, kName1 = 2007, kText = 2009;

// A layer under the overlays that counts the touches reaching it.
class CountingLayer : public engine::Layer {
 public:
  static CountingLayer* create() {
    auto* l = new CountingLayer();
    l->autorelease();
    l->setTouchEnabled(true);
    return l;
  }
  bool onTouchBegan(engine::Touch*) override {
    ++touches;
    return true;
  }
  int touches = 0;
};

class GameDialogTest : public testsupport::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    launch();
    scene_ = engine::Scene::create();
    below_ = CountingLayer::create();
    scene_->addChild(below_);
    ASSERT_TRUE(show(scene_));
    // The battle screen's part: note the end and take the layer away.
    GameEvents::ObserveDialogEnd(this, [this](int event) {
      ends_.push_back(event);
      scene_->removeChildByTag(kGameDialogTag);
    });
    GameEvents::ObserveGuideEnd(this, [this] {
      ++guideEnds_;
      scene_->removeChildByTag(kGameGuideTag);
    });
  }
  void TearDown() override {
    GameEvents::RemoveAllObservers(this);
    ScreenTest::TearDown();
  }

  CGameDialog* openDialog(int stageInfoID, int event) {
    CGameDialog* d = CGameDialog::create();
    if (!d) return nullptr;
    d->setDialogInfo(stageInfoID, static_cast<ENUM_EVENT_GAME_DIALOG>(event));
    scene_->addChild(d, 10, kGameDialogTag);
    return d;
  }
  CGameDialog* dialog() const {
    return dynamic_cast<CGameDialog*>(scene_->getChildByTag(kGameDialogTag));
  }
  std::string text(int tag) const {
    auto* l = nodeAs<engine::Label>(tag, dialog());
    return l ? l->getString() : "<no label>";
  }
  bool visible(int tag) const {
    engine::Node* n = node(tag, dialog());
    return n && n->isVisible();
  }
  size_t pictures(int holderTag) const {
    engine::Node* n = node(holderTag, dialog());
    return n ? n->getChildren().size() : 0;
  }
  float holderScaleX(int holderTag) const {
    engine::Node* n = node(holderTag, dialog());
    return n ? n->getScaleX() : 0;
  }
  // Taps somewhere with no button: the overlays take touches anywhere.
  void tapScreen() { tapAt(engine::Vec2(320, 480)); }

  engine::Scene* scene_ = nullptr;
  CountingLayer* below_ = nullptr;
  std::vector<int> ends_;
  int guideEnds_ = 0;
};

// The first story stage's opening: three lines, the player on side 0, the
// slime on side 1, two touches through the lines and a third to end it.
TEST_F(GameDialogTest, ShippedOpeningDialogPlaysLineByLineAndEnds) {
  CStageService* stages = CSingleton<CStageService>::g_pSingleton;
  const std::vector<int> ids = stages->getDialogIDList(110, true);
  ASSERT_EQ(3u, ids.size());
  ASSERT_NE(nullptr, openDialog(110, DIALOG_EVENT_OPEN));
  frames(1);

  // Line 1: the player speaks on side 0.
  EXPECT_EQ(stages->getTxtString(stages->getDialogTxtID(ids[0])), text(kText));
  EXPECT_TRUE(visible(kMoreMark));
  EXPECT_FALSE(visible(kLastMark));
  EXPECT_TRUE(visible(kBack0));
  EXPECT_FALSE(visible(kBack1));
  EXPECT_TRUE(visible(kName0));
  EXPECT_EQ(CSingleton<CGlobalConfig>::g_pSingleton->getPlayerName(), text(kName0));
  EXPECT_EQ("", text(kName1));
  EXPECT_EQ(1u, pictures(kHolder0));
  EXPECT_EQ(0u, pictures(kHolder1));

  tapScreen();  // line 2: the slime on side 1, mirrored to face the player
  EXPECT_EQ(stages->getTxtString(stages->getDialogTxtID(ids[1])), text(kText));
  EXPECT_TRUE(visible(kMoreMark));
  EXPECT_TRUE(visible(kBack1));
  EXPECT_FALSE(visible(kBack0));
  EXPECT_EQ(FindText(1411), text(kName1));
  EXPECT_EQ("", text(kName0));
  EXPECT_EQ(0u, pictures(kHolder0));
  EXPECT_EQ(1u, pictures(kHolder1));
  EXPECT_EQ(-1.0f, holderScaleX(kHolder1));

  tapScreen();  // line 3, the last
  EXPECT_EQ(stages->getTxtString(stages->getDialogTxtID(ids[2])), text(kText));
  EXPECT_FALSE(visible(kMoreMark));
  EXPECT_TRUE(visible(kLastMark));
  EXPECT_TRUE(ends_.empty());

  tapScreen();  // the end
  EXPECT_EQ(std::vector<int>{DIALOG_EVENT_OPEN}, ends_);
  EXPECT_EQ(nullptr, dialog());
  EXPECT_EQ(0, below_->touches) << "the dialog let touches through";
  frames(5);
  EXPECT_EQ(1u, ends_.size());

  tapScreen();  // with the dialog gone the screen below gets its touches again
  EXPECT_EQ(1, below_->touches);
}

// Fixture lines for the sides: who speaks where, who is mirrored, the
// narrator's line and a line with a side that does not exist.
class GameDialogSidesTest : public GameDialogTest {
 protected:
  void SetUp() override {
    GameDialogTest::SetUp();
    // Pictures every launch has: effect graphs stand in for portraits.
    CSingleton<CGlobalConfig>::g_pSingleton->setPlayerHead("effect/Hit.ccbi");
    CSingleton<CGlobalConfig>::g_pSingleton->setPlayerName("Hero");
    ASSERT_TRUE(testsupport::LoadTable(GetNPCTable(), "npc_fixture.txt",
                                       {"900\t0\t901\teffect/Heal.ccbi\t100\t1\t-1\t-1\t-1"}));
    ASSERT_TRUE(testsupport::LoadTable(GetTxtInfoTable(), "txt_fixture.txt",
                                       {"901\tOgre", "1\tplayer on 1", "2\tnpc on 1", "3\tnpc on 0",
                                        "4\tnarrator", "5\tnowhere", "6\tplayer on 0"}));
    ASSERT_TRUE(testsupport::LoadTable(GetDialogInfoTable(), "dialog_fixture.txt",
                                       {"1\t1\t1\t1", "2\t1\t900\t2", "3\t0\t900\t3", "4\t0\t-1\t4",
                                        "5\t7\t900\t5", "6\t0\t1\t6"}));
    ASSERT_TRUE(testsupport::LoadTable(
        GetStageInfoTable(), "stage_fixture.txt",
        {"50\t1\t0\t\t0\t1\t6\t0\t0\t0\t900", "51\t1\t0\t\t0\t0\t0\t0\t0\t0\t900",
         "52\t1\t0\t\t0\t1\t1\t3\t4\t0\t900"}));
  }
};

TEST_F(GameDialogSidesTest, SpeakersSitOnTheirSidesAndOnlyNpcsOnSideOneAreMirrored) {
  ASSERT_NE(nullptr, openDialog(50, DIALOG_EVENT_OPEN));
  struct Line {
    const char* text;
    bool back0, back1;
    const char* name0;
    const char* name1;
    size_t pictures0, pictures1;
    float scale1;
  } lines[] = {
      {"player on 1", false, true, "", "Hero", 0, 1, 1.0f},
      {"npc on 1", false, true, "", "Ogre", 0, 1, -1.0f},
      {"npc on 0", true, false, "Ogre", "", 1, 0, -1.0f},  // holder 1 keeps its last scale
      // The narrator changes the text only; the names are cleared.
      {"narrator", true, false, "", "", 1, 0, -1.0f},
      // A side that does not exist: the text changes, nothing else.
      {"nowhere", true, false, "", "", 1, 0, -1.0f},
      {"player on 0", true, false, "Hero", "", 1, 0, -1.0f},
  };
  frames(1);
  for (const Line& l : lines) {
    SCOPED_TRACE(l.text);
    EXPECT_EQ(l.text, text(kText));
    EXPECT_EQ(l.back0, visible(kBack0));
    EXPECT_EQ(l.back1, visible(kBack1));
    EXPECT_EQ(l.name0, text(kName0));
    EXPECT_EQ(l.name1, text(kName1));
    EXPECT_EQ(l.pictures0, pictures(kHolder0));
    EXPECT_EQ(l.pictures1, pictures(kHolder1));
    EXPECT_EQ(l.scale1, holderScaleX(kHolder1));
    EXPECT_EQ(1.0f, holderScaleX(kHolder0)) << "side 0 is never mirrored";
    tapScreen();
  }
  EXPECT_EQ(std::vector<int>{DIALOG_EVENT_OPEN}, ends_);
}

TEST_F(GameDialogSidesTest, NarratorKeepsThePreviousPicture) {
  // Stage 52 closes with lines 3 (the ogre on side 0) and 4 (the narrator).
  ASSERT_NE(nullptr, openDialog(52, DIALOG_EVENT_CLOSE));
  frames(1);
  engine::Node* ogre = dialog()->speaker();
  ASSERT_NE(nullptr, ogre);
  tapScreen();
  EXPECT_EQ("narrator", text(kText));
  ASSERT_EQ(1u, pictures(kHolder0));
  EXPECT_EQ(ogre, node(kHolder0, dialog())->getChildren()[0]);
  EXPECT_TRUE(visible(kLastMark));
  tapScreen();
  EXPECT_EQ(std::vector<int>{DIALOG_EVENT_CLOSE}, ends_);
}

// Without touches each line stays its 10 seconds (a little over: the timer
// counts whole milliseconds per frame), and the end follows the last line.
TEST_F(GameDialogSidesTest, EachLineStaysTenSecondsWithoutATouch) {
  ASSERT_NE(nullptr, openDialog(52, DIALOG_EVENT_CLOSE));
  frames(1);
  EXPECT_EQ("npc on 0", text(kText));
  runFor(9.9f);
  EXPECT_EQ("npc on 0", text(kText));
  ASSERT_TRUE(runUntil([this] { return text(kText) == "narrator"; }, 1.0f));
  runFor(9.9f);
  EXPECT_TRUE(ends_.empty());
  EXPECT_TRUE(runUntil([this] { return !ends_.empty(); }, 1.0f));
  EXPECT_EQ(std::vector<int>{DIALOG_EVENT_CLOSE}, ends_);
}

// A touch restarts the line's 10 seconds.
TEST_F(GameDialogSidesTest, ATouchRestartsTheLineTimer) {
  ASSERT_NE(nullptr, openDialog(50, DIALOG_EVENT_OPEN));
  frames(1);
  runFor(8.0f);
  tapScreen();
  EXPECT_EQ("npc on 1", text(kText));
  runFor(8.0f);
  EXPECT_EQ("npc on 1", text(kText));
  EXPECT_TRUE(runUntil([this] { return text(kText) == "npc on 0"; }, 3.0f));
}

// No lines: an opening whose first ID is 0, and an event that is neither
// opening nor closing. Each posts its end on the first frame.
TEST_F(GameDialogSidesTest, AnEmptyDialogEndsOnItsFirstFrame) {
  struct Case {
    int stage, event;
  } cases[] = {{51, DIALOG_EVENT_OPEN}, {50, 5}};
  for (const Case& c : cases) {
    ends_.clear();
    ASSERT_NE(nullptr, openDialog(c.stage, c.event));
    EXPECT_EQ(0u, dialog()->pendingDialogIDs().size());
    frames(1);
    EXPECT_EQ(std::vector<int>{c.event}, ends_) << "stage " << c.stage;
    EXPECT_EQ(nullptr, dialog());
  }
}

// The dialog sits above menus and guides: touches reach neither.
TEST_F(GameDialogSidesTest, TheDialogSwallowsEveryTouch) {
  int menuTaps = 0;
  auto* item = engine::MenuItem::create([&](engine::Ref*) { ++menuTaps; });
  item->setContentSize(engine::Size(640, 960));
  auto* menu = engine::Menu::create();
  menu->addChild(item);
  scene_->addChild(menu, 1);
  ASSERT_NE(nullptr, openDialog(50, DIALOG_EVENT_OPEN));
  frames(1);
  CGameDialog* d = dialog();
  EXPECT_EQ(kGameDialogTouchPriority, d->getTouchPriority());
  EXPECT_TRUE(d->isSwallowsTouches());
  tapScreen();
  host().drag(engine::Vec2(100, 100), engine::Vec2(500, 800), 6);
  frames(2);
  EXPECT_EQ(0, menuTaps);
  EXPECT_EQ(0, below_->touches);
  EXPECT_EQ("npc on 0", text(kText)) << "each touch shows one line";
}

// ---------------------------------------------------------------- guides

TEST_F(GameDialogTest, EveryGuideGraphHasItsInAndOutSequences) {
  for (int type = GUIDE_ROLE_INFO; type <= GUIDE_GAME_SCENE; ++type) {
    SCOPED_TRACE(GameGuideGraphFile(type));
    engine::NodeGraphResult g = engine::NodeGraphReader::load(GameGuideGraphFile(type));
    ASSERT_TRUE(g);
    ASSERT_NE(nullptr, g.animationManager.get());
    EXPECT_GT(g.animationManager->getSequenceDuration("in"), 0.0f);
    EXPECT_GT(g.animationManager->getSequenceDuration("out"), 0.0f);
  }
  EXPECT_EQ(nullptr, GameGuideGraphFile(3));
  EXPECT_EQ(nullptr, GameGuideGraphFile(-1));
  EXPECT_EQ(nullptr, CGameGuide::create(static_cast<ENUM_GAME_GUIDE_TYPE>(3)));
}

TEST_F(GameDialogTest, AGuideTouchedAtOncePlaysOutThenEnds) {
  for (int type = GUIDE_ROLE_INFO; type <= GUIDE_GAME_SCENE; ++type) {
    SCOPED_TRACE(GameGuideGraphFile(type));
    guideEnds_ = 0;
    CGameGuide* guide = CGameGuide::create(static_cast<ENUM_GAME_GUIDE_TYPE>(type));
    ASSERT_NE(nullptr, guide);
    scene_->addChild(guide, 10, kGameGuideTag);
    frames(1);
    EXPECT_EQ("in", guide->animationManager()->getRunningSequenceName());
    EXPECT_EQ(kGameGuideTouchPriority, guide->getTouchPriority());
    const float out = guide->animationManager()->getSequenceDuration("out");

    tapScreen();
    EXPECT_EQ("out", guide->animationManager()->getRunningSequenceName());
    EXPECT_EQ(0, guideEnds_) << "the end waits for \"out\"";
    tapScreen();  // a second touch during "out" does not start it again
    EXPECT_EQ(0, guideEnds_);
    EXPECT_TRUE(runUntil([this] { return guideEnds_ > 0; }, out + 0.5f));
    EXPECT_EQ(1, guideEnds_);
    EXPECT_EQ(0.0f, CGameGuide::elapsedMillis());
    EXPECT_EQ(nullptr, scene_->getChildByTag(kGameGuideTag));
    // The touch during "out" was no longer the guide's.
    EXPECT_EQ(1, below_->touches);
    below_->touches = 0;
  }
}

TEST_F(GameDialogTest, AnUntouchedGuideClosesAfterTenSeconds) {
  CGameGuide* guide = CGameGuide::create(GUIDE_GAME_SCENE);
  ASSERT_NE(nullptr, guide);
  scene_->addChild(guide, 10, kGameGuideTag);
  runFor(9.9f);
  EXPECT_FALSE(guide->isEnding());
  EXPECT_TRUE(runUntil([guide] { return guide->isEnding(); }, 0.5f));
  EXPECT_EQ("out", guide->animationManager()->getRunningSequenceName());
  EXPECT_TRUE(runUntil([this] { return guideEnds_ > 0; }, 5.0f));
  EXPECT_EQ(1, guideEnds_);
  EXPECT_EQ(0, below_->touches);
}

// A guide taken away before it ended (its screen was left) does not cut the
// next guide short.
TEST_F(GameDialogTest, AGuideLeftHalfWayDoesNotShortenTheNext) {
  CGameGuide* first = CGameGuide::create(GUIDE_GAME_SCENE);
  ASSERT_NE(nullptr, first);
  scene_->addChild(first, 10, kGameGuideTag);
  runFor(8.0f);
  scene_->removeChildByTag(kGameGuideTag);
  CGameGuide* next = CGameGuide::create(GUIDE_ITEM_SELECT);
  ASSERT_NE(nullptr, next);
  scene_->addChild(next, 10, kGameGuideTag);
  runFor(9.9f);
  EXPECT_FALSE(next->isEnding());
  EXPECT_TRUE(runUntil([next] { return next->isEnding(); }, 0.5f));
}

// A guide keeps touches from the menus below; a dialog opened over it takes
// them first.
TEST_F(GameDialogTest, TheDialogTakesTouchesBeforeTheGuide) {
  CGameGuide* guide = CGameGuide::create(GUIDE_ITEM_SELECT);
  ASSERT_NE(nullptr, guide);
  scene_->addChild(guide, 10, kGameGuideTag);
  ASSERT_NE(nullptr, openDialog(110, DIALOG_EVENT_OPEN));
  frames(1);
  tapScreen();
  EXPECT_FALSE(guide->isEnding());
  EXPECT_EQ(0, below_->touches);
}

}  // namespace
