// The battle screen on the shipped data, played as a person plays it: the
// first story stage opened, its dialog tapped away, erasure reports from the
// board turned into coins, mana and attacks, the skill buttons, the pause
// panel and the back key, the first-fight tutorial, the floating texts, and
// whole battles won by the move-finding bot and lost by an idle player, each
// leaving nothing of the battle alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Battle.h"
#include "BufferAction.h"
#include "Bullet.h"
#include "Character.h"
#include "GameDialog.h"
#include "GameScene.h"
#include "GameTables.h"
#include "JewelBot.h"
#include "JewelPanel.h"
#include "JewelSkill.h"
#include "ModeValues.h"
#include "Notify.h"
#include "Npc.h"
#include "Player.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "SceneObject.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "StoryScene.h"
#include "engine/control_button.h"
#include "engine/label.h"
#include "engine/menu.h"
#include "engine/progress_timer.h"
#include "engine/script_engine.h"
#include "engine/settings_store.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"
#include "screen_fixture.h"

namespace {

using engine::Vec2;

class BattleScreenTest : public testsupport::ScreenTest {
 protected:
  void TearDown() override {
    _gold_kre = kFlagOff;
    ScreenTest::TearDown();
  }

  // The game launched on a blank scene; the tutorial marked as seen unless
  // the test is about the first fight.
  void launchGame(bool tutorialSeen = true) {
    launch();
    if (tutorialSeen) engine::SettingsStore::instance().setBool(CGameScene::kFightGuideKey, true);
  }

  static void chooseFirstStage() {
    CStageService* stage = CSingleton<CStageService>::g_pSingleton;
    stage->chooseFirstStoryStage();
  }

  // The battle screen of the first story stage, its opening dialog still up.
  CStoryScene* openBattle() {
    chooseFirstStage();
    return show(CreateBattleScene(ITEM_MODE_STORY)) ? current<CStoryScene>() : nullptr;
  }

  // Taps through the opening dialog; true once the game runs with a board.
  bool tapThroughDialog(CGameScene* screen) {
    for (int i = 0; i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i)
      tapAt(Vec2(320, 480));
    return !screen->getChildByTag(CGameScene::kDialogTag) && screen->jewelPanel() != nullptr;
  }

  // A running battle with the board's first jewels landed.
  CStoryScene* startBattle() {
    CStoryScene* screen = openBattle();
    if (!screen || !tapThroughDialog(screen)) return nullptr;
    runFor(3.0f);
    return screen;
  }

  static CBattle* battle() { return CSingleton<CBattle>::g_pSingleton; }
  static CCharacter* player() { return battle()->getPlayer(); }
  static CCharacter* npc() { return battle()->getNpc(); }

  // Bullets in flight to a target.
  static int bulletsTo(uint32_t crid) {
    CBulletManager* layer = CSingleton<CBulletManager>::g_pSingleton;
    if (!layer) return 0;
    int n = 0;
    for (engine::Node* child : layer->getChildren())
      if (auto* b = dynamic_cast<CBullet*>(child)) n += b->m_dwTargetCRID == crid ? 1 : 0;
    return n;
  }
  static int allBullets() {
    CBulletManager* layer = CSingleton<CBulletManager>::g_pSingleton;
    if (!layer) return 0;
    return static_cast<int>(
        std::count_if(layer->getChildren().begin(), layer->getChildren().end(),
                      [](engine::Node* n) { return dynamic_cast<CBullet*>(n); }));
  }

  // World points of n cells of the board in a row (horizontal) or a column.
  static std::vector<Vec2> linePoints(CJewelPanel* board, int n, bool horizontal, int x0 = 1,
                                      int y0 = 2) {
    std::vector<Vec2> points;
    for (int i = 0; i < n; ++i) {
      int x = horizontal ? x0 + i : x0, y = horizontal ? y0 : y0 + i;
      points.push_back(board->convertToWorldSpace(board->ConvertCellCoordToPoint(x, y)));
    }
    return points;
  }
  static void postErased(ENUM_JEWELS_TYPE type, const std::vector<Vec2>& points) {
    SJewelErasedInfo info;
    info.m_eType = type;
    info.m_vecPoints = points;
    GameEvents::PostJewelErased(info);
  }

  static std::vector<std::string> eventTexts(CGameTips* tips) {
    std::vector<std::string> out;
    for (engine::Label* l : tips->events()) out.push_back(l->getString());
    return out;
  }
  static bool hasEvent(CGameTips* tips, int textID) {
    std::vector<std::string> texts = eventTexts(tips);
    return std::find(texts.begin(), texts.end(), GetString(textID)) != texts.end();
  }
  // The tips layer's labels shown now, other than damage and event texts.
  static std::vector<engine::Label*> eraseTexts(CGameTips* tips) {
    std::vector<engine::Label*> out;
    for (const auto& l : tips->allLabels()) {
      if (!l->getParent()) continue;
      auto in = [&](const std::list<engine::Label*>& list) {
        return std::find(list.begin(), list.end(), l.get()) != list.end();
      };
      if (!in(tips->playerDamage()) && !in(tips->npcDamage()) && !in(tips->events()))
        out.push_back(l.get());
    }
    return out;
  }
};

// ---------------------------------------------------------------- the erase road

TEST_F(BattleScreenTest, ErasedLinesPayCoinsManaAndAttacksAlongTheirRoads) {
  launchGame();
  CStoryScene* screen = startBattle();
  ASSERT_NE(nullptr, screen);
  CJewelPanel* board = screen->jewelPanel();
  const float a33 = GetActionOperate(33), a34 = GetActionOperate(34), a35 = GetActionOperate(35);
  ASSERT_LT(a33, 0);
  ASSERT_GT(a34, 0);
  ASSERT_GT(a35, 0);

  struct Case {
    const char* what;
    ENUM_JEWELS_TYPE type;
    signed char kre;
  } cases[] = {
      {"coins", JEWEL_TYPE_COIN, kFlagOff},
      {"coins with the double-coins choice", JEWEL_TYPE_COIN, kFlagOn},
      {"skulls", JEWEL_TYPE_SKULL, kFlagOff},
      {"red jewels", JEWEL_TYPE_RED, kFlagOff},
      {"purple jewels", JEWEL_TYPE_PURPLE, kFlagOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runFor(2.0f);  // earlier bullets land
    _gold_kre = c.kre;
    const int coins = g_playerAttribute->m_nCoin;
    player()->m_fMP = 0;
    const float npcHp = npc()->m_fHP = npc()->m_fMaxHP;
    const int toCoins = bulletsTo(screen->coinSlot()->m_dwCRID);
    const int toMana = bulletsTo(screen->magicSlot()->m_dwCRID);
    const int toNpc = bulletsTo(npc()->m_dwCRID);

    postErased(c.type, linePoints(board, 3, true));

    const int k = c.kre == kFlagOn ? 2 : 1;
    const bool coin = c.type == JEWEL_TYPE_COIN, skull = c.type == JEWEL_TYPE_SKULL;
    EXPECT_EQ(coins + (coin ? static_cast<int>(3 * a35 * k) : 0), g_playerAttribute->m_nCoin);
    EXPECT_EQ(std::to_string(g_playerAttribute->m_nCoin), nodeAs<engine::Label>(1083)->getString());
    EXPECT_FLOAT_EQ(coin || skull ? 0.0f : 3 * a34, player()->m_fMP);
    const float damage = skull ? 3 * a33 - static_cast<float>(player()->m_nAttack) : 0;
    EXPECT_FLOAT_EQ(npcHp + damage, npc()->m_fHP);
    EXPECT_EQ(toCoins + (coin ? 3 : 0), bulletsTo(screen->coinSlot()->m_dwCRID));
    EXPECT_EQ(toNpc + (skull ? 3 : 0), bulletsTo(npc()->m_dwCRID));
    EXPECT_EQ(toMana + (coin || skull ? 0 : 3), bulletsTo(screen->magicSlot()->m_dwCRID));
  }
}

TEST_F(BattleScreenTest, AnAreaDestroyGivesSinglePointReportsWithoutBulletsOrSpentDurations) {
  launchGame();
  CStoryScene* screen = startBattle();
  ASSERT_NE(nullptr, screen);
  CJewelPanel* board = screen->jewelPanel();
  ASSERT_TRUE(screen->AddBuffer(4));  // a screen buffer whose duration erasures spend
  auto duration = [&] {
    for (auto& b : screen->m_lstBuffer)
      if (b->m_nID == 4) return b->m_fDuration;
    return -100.0f;
  };
  const float before = duration();
  ASSERT_GT(before, 1);

  std::vector<size_t> reports;
  GameEvents::ObserveJewelErased(
      this, [&](const SJewelErasedInfo& i) { reports.push_back(i.m_vecPoints.size()); });
  const int bulletsBefore = allBullets();
  TRefCountPtr<CJewel>& jewel = board->GetJewel(3, 3);
  ASSERT_TRUE(jewel);
  const uint32_t crid = jewel->m_dwCRID;
  auto* data = new CDestroyJewelData(crid);  // the board owns it from here
  data->m_nX = 3;
  data->m_nY = 3;
  board->m_vecDestroyJewelData.push_back(data);
  SNotifyDestroyJewel(crid, 5).SendNofity();  // a column of three
  GameEvents::RemoveAllObservers(this);

  EXPECT_EQ((std::vector<size_t>{1, 1, 1}), reports);
  EXPECT_EQ(bulletsBefore, allBullets());
  EXPECT_FLOAT_EQ(before, duration());

  // A line of three spends one.
  postErased(JEWEL_TYPE_BLUE, linePoints(board, 3, true));
  EXPECT_FLOAT_EQ(before - 1, duration());
}

TEST_F(BattleScreenTest, FiveJewelsShowTheFiveTipBesideTheEraseText) {
  launchGame();
  CStoryScene* screen = startBattle();
  ASSERT_NE(nullptr, screen);
  CGameTips* tips = screen->gameTips();
  ASSERT_NE(nullptr, tips);
  postErased(JEWEL_TYPE_GREEN, linePoints(screen->jewelPanel(), 4, true));
  EXPECT_FALSE(hasEvent(tips, CGameScene::TEXT_FIVE_JEWELS));
  postErased(JEWEL_TYPE_GREEN, linePoints(screen->jewelPanel(), 5, true));
  EXPECT_TRUE(hasEvent(tips, CGameScene::TEXT_FIVE_JEWELS));
  EXPECT_EQ(2u, eraseTexts(tips).size());
}

// ---------------------------------------------------------------- skills and coins

TEST_F(BattleScreenTest, SkillButtonsFireOnlyWithManaAndNoCoolDown) {
  launchGame();
  CStoryScene* screen = startBattle();
  ASSERT_NE(nullptr, screen);
  ASSERT_FALSE(player()->m_vecSkill.empty()) << "the player wears the default skill";
  CSkill* skill = player()->m_vecSkill[0].get();
  ASSERT_GT(skill->m_fCostMP, 0);
  ASSERT_GT(skill->m_fCoolDownTime, 1);
  auto* button = nodeAs<engine::MenuItem>(1041);
  ASSERT_NE(nullptr, button);
  CGameTips* tips = screen->gameTips();

  // No mana: the reason, nothing spent, the button drawn dark.
  player()->m_fMP = skill->m_fCostMP - 1;
  frames(1);
  EXPECT_NE(engine::Color3B(255, 255, 255), button->getColor());
  ASSERT_TRUE(tap(1041));
  EXPECT_TRUE(hasEvent(tips, CGameScene::TEXT_NO_MANA));
  EXPECT_FLOAT_EQ(skill->m_fCostMP - 1, player()->m_fMP);
  EXPECT_LE(skill->m_fCurCoolDown, 0);
  EXPECT_EQ(0, bulletsTo(npc()->m_dwCRID));

  // Enough mana: it fires, costs, cools down, and its overlay shows the cool-down.
  runFor(2.1f);  // the event texts fade
  player()->m_fMP = player()->m_fMaxMP;
  frames(1);
  EXPECT_EQ(engine::Color3B(255, 255, 255), button->getColor());
  ASSERT_TRUE(tap(1041));
  EXPECT_FLOAT_EQ(player()->m_fMaxMP - skill->m_fCostMP, player()->m_fMP);
  EXPECT_GT(skill->m_fCurCoolDown, skill->m_fCoolDownTime - 0.5f);
  EXPECT_TRUE(screen->playerSkillCD(0).isShown());
  EXPECT_GT(screen->playerSkillCD(0).percentage(), 90);
  std::vector<std::string> events = eventTexts(tips);
  EXPECT_NE(events.end(), std::find(events.begin(), events.end(), GetSkillName(skill->m_nID)));
  EXPECT_EQ(std::to_string(static_cast<int>(player()->m_fMP)),
            nodeAs<engine::Label>(1018)->getString());

  // Cooling down with mana: the reason, nothing spent, the button drawn dark.
  player()->m_fMP = player()->m_fMaxMP;
  const float cd = skill->m_fCurCoolDown;
  EXPECT_NE(engine::Color3B(255, 255, 255), button->getColor());
  ASSERT_TRUE(tap(1041));
  EXPECT_TRUE(hasEvent(tips, CGameScene::TEXT_NOT_READY));
  EXPECT_FLOAT_EQ(player()->m_fMaxMP, player()->m_fMP);
  EXPECT_LE(skill->m_fCurCoolDown, cd);
  EXPECT_GT(skill->m_fCurCoolDown, cd - 0.1f);

  // An empty slot only refreshes the HUD.
  ASSERT_LT(player()->m_vecSkill.size(), 3u);
  ASSERT_TRUE(tap(1061));
  EXPECT_FLOAT_EQ(player()->m_fMaxMP, player()->m_fMP);
}

TEST_F(BattleScreenTest, CoinChangesOfMinusFiveAndZero) {
  launchGame();
  CStoryScene* screen = startBattle();
  ASSERT_NE(nullptr, screen);
  const int coins = g_playerAttribute->m_nCoin;
  SNotifyModifyCoin(kInvalidCRID, -5).SendNofity();
  EXPECT_EQ(coins - 5, g_playerAttribute->m_nCoin);
  EXPECT_EQ(std::to_string(coins - 5), nodeAs<engine::Label>(1083)->getString());
  SNotifyModifyCoin(kInvalidCRID, 0).SendNofity();
  EXPECT_EQ(coins - 5, g_playerAttribute->m_nCoin);
  SNotifyModifyCoin(kInvalidCRID, 7.9f).SendNofity();
  EXPECT_EQ(coins + 2, g_playerAttribute->m_nCoin);
}

// ---------------------------------------------------------------- pause, back key, tutorial

TEST_F(BattleScreenTest, PauseStopsTheBattleAndResumeGoesOn) {
  launchGame();
  CStoryScene* screen = startBattle();
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(tap(1071));
  ASSERT_NE(nullptr, screen->getChildByTag(CGameScene::kPausePanelTag));
  EXPECT_FALSE(screen->jewelPanel()->isTouchEnabled());
  const float hp = player()->m_fHP;
  runFor(12.0f);  // the NPC would have struck more than once
  EXPECT_FLOAT_EQ(hp, player()->m_fHP);
  ASSERT_TRUE(tap(1001, screen->getChildByTag(CGameScene::kPausePanelTag)));  // resume
  EXPECT_EQ(nullptr, screen->getChildByTag(CGameScene::kPausePanelTag));
  EXPECT_TRUE(screen->jewelPanel()->isTouchEnabled());
  runFor(12.0f);
  EXPECT_LT(player()->m_fHP, hp);
}

TEST_F(BattleScreenTest, TheBackKeyShowsThePausePanelWhileTheBattleRunsOn) {
  launchGame();
  CStoryScene* screen = startBattle();
  ASSERT_NE(nullptr, screen);
  pressBack();
  ASSERT_NE(nullptr, screen->getChildByTag(CGameScene::kPausePanelTag));
  pressBack();  // a second press keeps one panel
  EXPECT_EQ(1, static_cast<int>(std::count_if(
                   screen->getChildren().begin(), screen->getChildren().end(),
                   [](engine::Node* n) { return n->getTag() == CGameScene::kPausePanelTag; })));
  const float hp = player()->m_fHP;
  runFor(12.0f);
  EXPECT_LT(player()->m_fHP, hp);
  ASSERT_TRUE(tap(1001, screen->getChildByTag(CGameScene::kPausePanelTag)));  // resume
  EXPECT_EQ(nullptr, screen->getChildByTag(CGameScene::kPausePanelTag));
}

TEST_F(BattleScreenTest, TheFirstBattleOpensTheTutorialAfterTwoAndAHalfSecondsLaterOnesDoNot) {
  launchGame(/*tutorialSeen=*/false);
  CStoryScene* screen = openBattle();
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(tapThroughDialog(screen));
  EXPECT_TRUE(engine::SettingsStore::instance().getBool(CGameScene::kFightGuideKey, false));
  runFor(2.3f);
  EXPECT_EQ(nullptr, screen->getChildByTag(CGameScene::kGuideTag));
  runFor(0.3f);
  ASSERT_NE(nullptr, screen->getChildByTag(CGameScene::kGuideTag));
  EXPECT_FALSE(screen->jewelPanel()->isTouchEnabled());
  // The battle stands still under the tutorial.
  const float hp = player()->m_fHP;
  runFor(5.0f);
  EXPECT_FLOAT_EQ(hp, player()->m_fHP);
  tapAt(Vec2(320, 480));
  EXPECT_TRUE(runUntil([&] { return !screen->getChildByTag(CGameScene::kGuideTag); }, 5.0f));
  EXPECT_TRUE(screen->jewelPanel()->isTouchEnabled());

  // The next battle (after a relaunch: the flag is stored) has none.
  relaunch();
  CStoryScene* again = openBattle();
  ASSERT_NE(nullptr, again);
  ASSERT_TRUE(tapThroughDialog(again));
  runFor(4.0f);
  EXPECT_EQ(nullptr, again->getChildByTag(CGameScene::kGuideTag));
}

// ---------------------------------------------------------------- floating texts

TEST_F(BattleScreenTest, DamageTextsStackBesideTheirFighter) {
  launchGame();
  CStoryScene* screen = startBattle();
  ASSERT_NE(nullptr, screen);
  CGameTips* tips = screen->gameTips();
  runFor(2.0f);
  ASSERT_TRUE(tips->npcDamage().empty());
  npc()->m_fHP = npc()->m_fMaxHP;
  SNotifyModifyHP(npc()->m_dwCRID, -12.5f).SendNofity();
  ASSERT_EQ(1u, tips->npcDamage().size());
  engine::Label* first = tips->npcDamage().front();
  EXPECT_EQ("-12.5", first->getString());
  EXPECT_EQ(engine::Color3B(254, 24, 7), first->getColor());
  EXPECT_EQ(Vec2(460, 780), first->getPosition());
  frames(6);
  SNotifyModifyHP(npc()->m_dwCRID, -3).SendNofity();
  ASSERT_EQ(2u, tips->npcDamage().size());
  EXPECT_EQ(Vec2(460, 830), first->getPosition());
  EXPECT_EQ(Vec2(460, 780), tips->npcDamage().back()->getPosition());
  EXPECT_FLOAT_EQ(npc()->m_fMaxHP - 15.5f, npc()->m_fHP);
  EXPECT_EQ(std::to_string(static_cast<int>(npc()->m_fHP)),
            nodeAs<engine::Label>(1012)->getString());

  const size_t shown = tips->playerDamage().size();  // the NPC strikes too
  SNotifyModifyHP(player()->m_dwCRID, -4).SendNofity();
  ASSERT_EQ(shown + 1, tips->playerDamage().size());
  EXPECT_EQ(Vec2(184, 780), tips->playerDamage().back()->getPosition());
  SNotifyModifyHP(player()->m_dwCRID, 0).SendNofity();
  SNotifyModifyHP(kInvalidCRID - 1, -9).SendNofity();
  EXPECT_EQ(shown + 1, tips->playerDamage().size());

  // They fade within a second and go back to the pool.
  runFor(1.2f);
  EXPECT_TRUE(tips->npcDamage().empty());
  EXPECT_TRUE(tips->playerDamage().empty());
}

TEST_F(BattleScreenTest, AtMostFiveEventTextsAndTwentyLabelsReused) {
  launchGame();
  CStoryScene* screen = startBattle();
  ASSERT_NE(nullptr, screen);
  CGameTips* tips = screen->gameTips();
  runFor(2.5f);
  std::vector<engine::Label*> labels;
  for (const auto& l : tips->allLabels()) labels.push_back(l.get());
  ASSERT_EQ(20u, labels.size());
  for (int i = 0; i < 6; ++i) tips->setEventTips(("event " + std::to_string(i)).c_str(), -1);
  EXPECT_EQ((std::vector<std::string>{"event 0", "event 1", "event 2", "event 3", "event 4"}),
            eventTexts(tips));
  const float mid = 640 / 2.0f;
  EXPECT_EQ(Vec2(mid, 400), tips->events().back()->getPosition());
  EXPECT_EQ(Vec2(mid, 600), tips->events().front()->getPosition());
  // A skill's name follows the text; a skill without a name says so.
  runFor(2.2f);
  ASSERT_TRUE(tips->events().empty());
  tips->setEventTips(nullptr, 2);
  tips->setEventTips("", 9999);
  EXPECT_EQ((std::vector<std::string>{GetSkillName(2), "not skill name"}), eventTexts(tips));
  // Twenty texts at once use every label; a twenty-first is not shown.
  for (int i = 0; i < 30; ++i) SNotifyModifyHP(npc()->m_dwCRID, -1).SendNofity();
  EXPECT_EQ(0u, tips->freeCount());
  EXPECT_EQ(18u, tips->npcDamage().size());
  runFor(2.5f);
  EXPECT_EQ(20u, tips->freeCount());
  for (const auto& l : tips->allLabels())
    EXPECT_NE(labels.end(), std::find(labels.begin(), labels.end(), l.get()));
}

TEST_F(BattleScreenTest, EraseTextsStandOverTheirLines) {
  launchGame();
  CStoryScene* screen = startBattle();
  ASSERT_NE(nullptr, screen);
  CGameTips* tips = screen->gameTips();
  CJewelPanel* board = screen->jewelPanel();
  struct Case {
    int n;
    bool horizontal;
    int at;      // the sorted point the text is placed from
    Vec2 shift;  // from that point's lower-left corner
  } cases[] = {
      {3, true, 1, Vec2(40, 40)}, {3, false, 1, Vec2(40, 40)}, {4, true, 2, Vec2(0, 40)},
      {4, false, 2, Vec2(40, 0)}, {5, true, 2, Vec2(40, 40)},  {5, false, 2, Vec2(40, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + (c.horizontal ? " across" : " down"));
    runFor(1.2f);
    ASSERT_TRUE(eraseTexts(tips).empty());
    std::vector<Vec2> points = linePoints(board, c.n, c.horizontal, 1, 1);
    std::vector<Vec2> shuffled = points;
    std::reverse(shuffled.begin(), shuffled.end());  // the report's order does not matter
    postErased(JEWEL_TYPE_BLUE, shuffled);
    std::vector<engine::Label*> shown = eraseTexts(tips);
    ASSERT_EQ(1u, shown.size());
    const Vec2 want(points[c.at].x + c.shift.x, points[c.at].y + c.shift.y);
    EXPECT_EQ(want, shown[0]->getPosition());
    EXPECT_EQ("+" + FormatDecimal(c.n * GetActionOperate(34)), shown[0]->getString());
    EXPECT_EQ(engine::Color3B(78, 210, 255), shown[0]->getColor());
  }
  runFor(1.2f);
  // Two points (never from the board) and one (an area destroy) show nothing.
  postErased(JEWEL_TYPE_RED, linePoints(board, 2, true));
  postErased(JEWEL_TYPE_RED, linePoints(board, 1, true));
  EXPECT_TRUE(eraseTexts(tips).empty());
  // Coins and skulls in their colours, with their values.
  postErased(JEWEL_TYPE_SKULL, linePoints(board, 3, true));
  std::vector<engine::Label*> shown = eraseTexts(tips);
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(FormatDecimal(3 * GetActionOperate(33) - player()->m_fAttackGain),
            shown[0]->getString());
  EXPECT_EQ(engine::Color3B(254, 24, 7), shown[0]->getColor());
}

// ---------------------------------------------------------------- whole battles

class WholeBattleTest : public BattleScreenTest {
 protected:
  // What the next screen's entry would drop: Lua's garbage (it holds the
  // board's bounce actions until it collects them) and unused cached pictures.
  static void settleCaches() {
    engine::ScriptEngine::current()->collectGarbage();
    engine::SpriteFrameCache::instance().removeUnusedSpriteFrames();
    engine::TextureCache::instance().removeUnusedTextures();
  }

  // Runs until the game ends; the result, or no value when it did not end in time.
  int playUntilEnd(CGameScene* screen, float maxSeconds, bool useBot) {
    int result = -1;
    GameEvents::ObserveGameEnd(this, [&](bool won) { result = won ? 1 : 0; });
    float played = 0;
    while (result < 0 && played < maxSeconds) {
      SJewelMove move;
      if (useBot && screen->jewelPanel() && CJewelBot::FindMove(*screen->jewelPanel(), move)) {
        CJewelBot(screen->jewelPanel()).PlayMove(host(), move);
        played += 6 / 60.0f;
      }
      // The swap, the erasure and the fall; stop at the end, before any screen change.
      runUntil([&] { return result >= 0; }, 0.5f);
      played += 0.5f;
    }
    GameEvents::RemoveAllObservers(this);
    return result;
  }

  // The game launched and standing on an empty screen: what is alive then is
  // what a battle must leave behind when it goes.
  void launchToABlankScreen(long& objects, size_t& sceneObjects) {
    launchGame();
    ASSERT_TRUE(show(engine::Scene::create()));
    settle();
    settleCaches();
    objects = engine::Ref::liveCount();
    sceneObjects = CSingleton<CSceneObjectManager>::g_pSingleton->GetSceneObjCount();
  }
  void leaveAndCheckNothingLives(long objectsBefore, size_t sceneObjectsBefore) {
    ASSERT_TRUE(show(engine::Scene::create()));
    settle();
    settleCaches();
    EXPECT_EQ(sceneObjectsBefore,
              CSingleton<CSceneObjectManager>::g_pSingleton->GetSceneObjCount());
    EXPECT_EQ(objectsBefore, engine::Ref::liveCount());
    EXPECT_EQ(kInvalidCRID, gLocalPlayerCRID);
    EXPECT_EQ(kInvalidCRID, gNpcCRID);
    EXPECT_EQ(kInvalidCRID, gSceneCRID);
    EXPECT_EQ(nullptr, gJewelPanelForBullet.get());
    EXPECT_EQ(nullptr, g_playerAttribute->m_pBattleLayer);
    EXPECT_EQ(nullptr, CSingleton<CBulletManager>::g_pSingleton);
    EXPECT_EQ(kFlagOff, _gold_kre);
  }
};

TEST_F(WholeBattleTest, TheBotWinsByDraggingJewelsAndTheScreenLeavesCleanly) {
  int chapter = -1, openStages = -1;
  long objectsBefore = 0;
  size_t sceneObjectsBefore = 0;
  ASSERT_NO_FATAL_FAILURE(launchToABlankScreen(objectsBefore, sceneObjectsBefore));
  {
    CStoryScene* screen = openBattle();
    ASSERT_NE(nullptr, screen);
    ASSERT_TRUE(tapThroughDialog(screen));
    runFor(3.0f);
    _gold_kre = kFlagOn;  // the exit puts it back
    const int coins = g_playerAttribute->m_nCoin;
    chapter = CSingleton<CStageService>::g_pSingleton->m_nChapterID;
    openStages = CSingleton<CPlayerEntity>::g_pSingleton->getStageCount(chapter, 1);
    EXPECT_EQ(1, playUntilEnd(screen, 600.0f, /*useBot=*/true));
    EXPECT_LE(npc()->m_fHP, 0);
    EXPECT_GT(player()->m_fHP, 0);
    EXPECT_GE(g_playerAttribute->m_nCoin, coins);
    EXPECT_TRUE(hasEvent(screen->gameTips(), CGameScene::TEXT_WIN));
    // The closing dialog follows a win; reading it to its end stores the progress.
    EXPECT_NE(nullptr, screen->getChildByTag(CGameScene::kDialogTag));
    for (int i = 0; i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i)
      tapAt(Vec2(320, 480));
    EXPECT_EQ(nullptr, screen->getChildByTag(CGameScene::kDialogTag));
    EXPECT_GT(CSingleton<CPlayerEntity>::g_pSingleton->getStageCount(chapter, 1), openStages);
  }
  const int openAfter = CSingleton<CPlayerEntity>::g_pSingleton->getStageCount(chapter, 1);
  leaveAndCheckNothingLives(objectsBefore, sceneObjectsBefore);
  relaunch();
  EXPECT_EQ(openAfter, CSingleton<CPlayerEntity>::g_pSingleton->getStageCount(chapter, 1))
      << "the won stage opened the next one in the stored record";
}

TEST_F(WholeBattleTest, AnIdlePlayerLosesAndTheScreenLeavesCleanly) {
  long objectsBefore = 0;
  size_t sceneObjectsBefore = 0;
  ASSERT_NO_FATAL_FAILURE(launchToABlankScreen(objectsBefore, sceneObjectsBefore));
  {
    CStoryScene* screen = openBattle();
    ASSERT_NE(nullptr, screen);
    ASSERT_TRUE(tapThroughDialog(screen));
    EXPECT_EQ(0, playUntilEnd(screen, 900.0f, /*useBot=*/false));
    EXPECT_LE(player()->m_fHP, 0);
    EXPECT_GT(npc()->m_fHP, 0);
    EXPECT_TRUE(hasEvent(screen->gameTips(), CGameScene::TEXT_LOSS));
    EXPECT_EQ(nullptr, screen->getChildByTag(CGameScene::kDialogTag));
  }
  leaveAndCheckNothingLives(objectsBefore, sceneObjectsBefore);
}

}  // namespace
