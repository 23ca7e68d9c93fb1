// The battle screen as a player sees it, drawn offscreen from the shipped
// graphs, art and tables: at the start of the first story battle, in the
// middle of the fight, under the pause panel, under the opening dialog and
// under the tutorial. Each picture is written under the build folder and
// checked for what must show where.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Battle.h"
#include "ChallengeScene.h"
#include "Character.h"
#include "EndlessScene.h"
#include "GameDialog.h"
#include "GameScene.h"
#include "GameTables.h"
#include "JewelPanel.h"
#include "Notify.h"
#include "PlayerAttrib.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "StoryScene.h"
#include "engine/label.h"
#include "engine/progress_timer.h"
#include "engine/settings_store.h"
#include "screen_pictures.h"

namespace {

using engine::Rect;
using engine::Vec2;

class BattlePictures : public testsupport::ScreenPictureTest {
 protected:
  void launchGame(bool tutorialSeen = true) {
    launch();
    if (tutorialSeen) engine::SettingsStore::instance().setBool(CGameScene::kFightGuideKey, true);
  }
  CStoryScene* openBattle() {
    CStageService* stage = CSingleton<CStageService>::g_pSingleton;
    stage->chooseFirstStoryStage();
    return show(CreateBattleScene(ITEM_MODE_STORY)) ? current<CStoryScene>() : nullptr;
  }
  bool tapThroughDialog(CGameScene* screen) {
    for (int i = 0; i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i)
      tapAt(Vec2(320, 480));
    return !screen->getChildByTag(CGameScene::kDialogTag) && screen->jewelPanel() != nullptr;
  }
  static CCharacter* player() { return CSingleton<CBattle>::g_pSingleton->getPlayer(); }
  static CCharacter* npc() { return CSingleton<CBattle>::g_pSingleton->getNpc(); }
  // Mean brightness (0-255) of a design rectangle, sampled every 2 points.
  float brightness(const Rect& r) const {
    double sum = 0;
    int n = 0;
    for (float y = r.minY() + 0.5f; y < r.maxY(); y += 2)
      for (float x = r.minX() + 0.5f; x < r.maxX(); x += 2) {
        engine::Color4B c = pixel(x, y);
        sum += (c.r + c.g + c.b) / 3.0;
        ++n;
      }
    return n ? static_cast<float>(sum / n) : 0;
  }
  void draw() { canvas().drawScene(); }
  // A node's box in design coordinates.
  static Rect worldBox(engine::Node* n) {
    engine::Size s = n->getContentSize();
    Vec2 a = n->convertToWorldSpace(Vec2(0, 0)),
         b = n->convertToWorldSpace(Vec2(s.width, s.height));
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
  }
};

// The first line of the opening dialog over the screen, then the battle at
// its start: the board full of jewels, both fighters, full bars, and a skill
// button drawn dark while the player lacks its mana.
TEST_F(BattlePictures, TheDialogAndTheStartOfTheBattle) {
  launchGame();
  CStoryScene* screen = openBattle();
  ASSERT_NE(nullptr, screen);
  frames(3);
  snap("dialog");
  // The text box and the speaker's name plate carry drawn text.
  EXPECT_GT(variety(Rect(40, 60, 560, 180)), 3) << "the line's text";
  EXPECT_GT(variety(Rect(30, 330, 280, 280)), 8) << "the speaker's picture";
  EXPECT_LT(variety(Rect(340, 330, 260, 280)), 4) << "nobody on the other side";

  ASSERT_TRUE(tapThroughDialog(screen));
  runFor(3.0f);
  player()->m_fMP = 0;
  frames(1);
  snap("start");
  CJewelPanel* board = screen->jewelPanel();
  const Rect boardBox = worldBox(board);
  EXPECT_GT(boardBox.size.width, 500);
  EXPECT_GT(variety(boardBox), 40) << "jewels on the board";
  EXPECT_GT(variety(Rect(40, 640, 130, 140)), 10) << "the player's head";
  EXPECT_GT(variety(Rect(480, 640, 130, 140)), 10) << "the monster";
  // Full bars: the right end of each bar is lit.
  const Rect playerBar = worldBox(screen->playerHpBar());
  const Rect npcBar = worldBox(screen->npcHpBar());
  const engine::Color4B playerFull = pixel(playerBar.minX() + playerBar.size.width * 0.9f,
                                           (playerBar.minY() + playerBar.size.height / 2));
  const engine::Color4B npcFull =
      pixel(npcBar.minX() + npcBar.size.width * 0.9f, (npcBar.minY() + npcBar.size.height / 2));
  EXPECT_GT(playerFull.g, playerFull.r + 40) << "the player's bar is green";
  EXPECT_GT(npcFull.r, npcFull.g + 60) << "the monster's bar is red";
  // Without mana the skill is drawn dark; with it, bright.
  const Rect skill0 = worldBox(node(1040));
  const float dark = brightness(skill0);
  player()->m_fMP = player()->m_fMaxMP;
  frames(1);
  draw();
  EXPECT_GT(brightness(skill0), dark * 1.3f) << "a usable skill looks usable";
}

// The fight under way: bars part full, the damage numbers beside both
// fighters, the fired skill's name, an erased line's value and the skill's
// cool-down sweeping over its button; then the pause panel over it all.
TEST_F(BattlePictures, MidFightAndThePausePanel) {
  launchGame();
  CStoryScene* screen = openBattle();
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(tapThroughDialog(screen));
  runFor(3.0f);
  const Rect skill0 = worldBox(node(1040));
  player()->m_fMP = player()->m_fMaxMP;
  frames(1);
  draw();
  const float ready = brightness(skill0);
  ASSERT_TRUE(tap(1041));
  npc()->m_fHP = npc()->m_fMaxHP * 0.4f;
  SNotifyModifyHP(npc()->m_dwCRID, -37).SendNofity();
  SNotifyModifyHP(player()->m_dwCRID, -300).SendNofity();
  std::vector<Vec2> coins;
  CJewelPanel* board = screen->jewelPanel();
  for (int x = 2; x < 5; ++x)
    coins.push_back(board->convertToWorldSpace(board->ConvertCellCoordToPoint(x, 2)));
  SJewelErasedInfo info;
  info.m_eType = JEWEL_TYPE_COIN;
  info.m_vecPoints = coins;
  GameEvents::PostJewelErased(info);
  frames(6);  // the texts have only begun to fade
  snap("midfight");

  const Rect playerBar = worldBox(screen->playerHpBar());
  const Rect npcBar = worldBox(screen->npcHpBar());
  // A bar shows its colour up to its percentage: well inside the filled part
  // there is far more of it than well beyond (the label over the bar is white).
  auto tint = [&](const Rect& bar, float f, bool red) {
    double sum = 0;
    const float x = bar.minX() + bar.size.width * f;
    for (float y = bar.minY() + 1.5f; y < bar.maxY() - 1; y += 1)
      for (float dx = -3; dx <= 3; dx += 1) {
        engine::Color4B c = pixel(x + dx, y);
        sum += red ? c.r - (c.g + c.b) / 2.0 : c.g - (c.r + c.b) / 2.0;
      }
    return sum;
  };
  EXPECT_GT(tint(playerBar, 0.5f, false), 2 * std::max(0.0, tint(playerBar, 0.9f, false)) + 100)
      << "three quarters of the player's hit points";
  EXPECT_GT(tint(npcBar, 0.2f, true), 2 * std::max(0.0, tint(npcBar, 0.6f, true)) + 100)
      << "a third of the monster's hit points";
  // The numbers in their red beside each fighter, the skill's name in yellow
  // in the middle, the coins' value in orange over the line.
  EXPECT_GT(countNear(Rect(134, 760, 100, 40), engine::Color4B(254, 24, 7, 255), 60), 20);
  EXPECT_GT(countNear(Rect(410, 760, 100, 40), engine::Color4B(254, 24, 7, 255), 60), 20);
  EXPECT_GT(countNear(Rect(220, 370, 200, 60), engine::Color4B(255, 202, 60, 255), 60), 30);
  const Vec2 coinText = CGameTips::EraseTipPosition(coins);
  EXPECT_GT(countNear(Rect(coinText.x - 50, coinText.y - 20, 100, 40),
                      engine::Color4B(250, 150, 29, 255), 60),
            10);
  // The cool-down darkens the fired skill's button.
  EXPECT_TRUE(screen->playerSkillCD(0).isShown());
  EXPECT_LT(brightness(skill0), ready * 0.8f);

  pressBack();
  frames(2);
  snap("pause");
  engine::Node* panel = screen->getChildByTag(CGameScene::kPausePanelTag);
  ASSERT_NE(nullptr, panel);
  engine::Node* resume = node(1001, panel);
  ASSERT_NE(nullptr, resume);
  const Rect resumeBox = worldBox(resume);
  EXPECT_GT(countNear(resumeBox,
                      pixel((resumeBox.minX() + resumeBox.size.width / 2),
                            (resumeBox.minY() + resumeBox.size.height / 2) - 10),
                      40),
            resumeBox.size.width * resumeBox.size.height * 0.3f)
      << "the resume button stands out in the panel";
  EXPECT_GT(variety(Rect(120, 300, 400, 400)), 8) << "the panel";
}

// The first fight's tutorial over the paused battle.
TEST_F(BattlePictures, TheFirstFightsTutorial) {
  launchGame(/*tutorialSeen=*/false);
  CStoryScene* screen = openBattle();
  ASSERT_NE(nullptr, screen);
  ASSERT_TRUE(tapThroughDialog(screen));
  frames(1);
  draw();
  const engine::Color4B before = pixel(320, 480);
  runFor(3.5f);
  ASSERT_NE(nullptr, screen->getChildByTag(CGameScene::kGuideTag));
  snap("tutorial");
  EXPECT_GT(variety(Rect(60, 200, 520, 560)), 12) << "the tutorial's pictures and words";
  const engine::Color4B after = pixel(320, 480);
  EXPECT_FALSE(before.r == after.r && before.g == after.g && before.b == after.b)
      << "the tutorial covers the board";
}

// The dialog's name plates hold every speaker's name on one line, inside
// the plate: the challenge's dummy says the first line of its dialog.
TEST_F(BattlePictures, SpeakersNamesFitTheirPlates) {
  launchGame();
  CSingleton<CStageService>::g_pSingleton->setGameMode(ITEM_MODE_CHALLENGE);
  ASSERT_TRUE(show(CreateBattleScene(ITEM_MODE_CHALLENGE)));
  auto* challenge = current<CChallengeScene>();
  ASSERT_NE(nullptr, challenge);
  frames(3);
  engine::Node* dialog = challenge->getChildByTag(CGameScene::kDialogTag);
  ASSERT_NE(nullptr, dialog);
  snap("challenge_dialog");
  std::vector<std::string> names;
  CFSDExcelTable* npcs = GetNPCTable();
  ASSERT_NE(nullptr, npcs);
  for (int row = 0; row < static_cast<int>(npcs->GetItemCount()); ++row) {
    int text = -1;
    npcs->Get(row, CNPCTable::NameTextID, text, -1);
    if (text >= 0 && !FindText(text).empty()) names.push_back(FindText(text));
  }
  ASSERT_FALSE(names.empty());
  ASSERT_NE(names.end(), std::find(names.begin(), names.end(), "Training Dummy"));
  for (int tag : {2006, 2007}) {
    auto* name = nodeAs<engine::Label>(tag, dialog);
    ASSERT_NE(nullptr, name) << tag;
    ASSERT_FALSE(name->getChildren().empty()) << "the plate";
    const Rect plate = worldBox(name->getChildren().front());
    for (const std::string& n : names) {
      name->setString(n);
      EXPECT_EQ(1u, name->lines().size()) << n << " wraps";
      EXPECT_LE(name->textSize().width, plate.size.width - 12) << n << " is wider than its plate";
      EXPECT_LE(name->textSize().height, plate.size.height) << n;
    }
  }
}

// The challenge under way: the process bar part full with its runner, the
// buff level, and the clock in its last seconds; then an endless win's prize card.
TEST_F(BattlePictures, TheChallengeBarAndTheEndlessPrizeCard) {
  launchGame();
  CSingleton<CStageService>::g_pSingleton->setGameMode(ITEM_MODE_CHALLENGE);
  ASSERT_TRUE(show(CreateBattleScene(ITEM_MODE_CHALLENGE)));
  auto* challenge = current<CChallengeScene>();
  ASSERT_NE(nullptr, challenge);
  ASSERT_TRUE(tapThroughDialog(challenge));
  runFor(2.0f);
  challenge->setProcessValue(30);
  challenge->UpdateChallengeBuffBar();
  challenge->UpdateBuffLevel();
  challenge->setBuffTimer(100);
  challenge->setRemainTime(8.5f);
  frames(3);
  snap("challenge");
  ASSERT_NE(nullptr, challenge->buffBar());
  const Rect bar = worldBox(challenge->buffBar());
  const float filled =
      brightness(Rect(bar.minX() + bar.size.width * 0.2f, bar.minY() + 2, 6, bar.size.height - 4));
  const float empty =
      brightness(Rect(bar.minX() + bar.size.width * 0.8f, bar.minY() + 2, 6, bar.size.height - 4));
  EXPECT_GT(filled, empty * 1.3f) << "half the level's bar is filled";
  auto* clock = nodeAs<engine::Label>(1070);
  ASSERT_NE(nullptr, clock);
  EXPECT_EQ("8", clock->getString());
  EXPECT_EQ(engine::Color3B(255, 70, 50), clock->getColor()) << "the last seconds are urgent";
  EXPECT_EQ("2", nodeAs<engine::Label>(1081)->getString());
  // The bar lies clear of the board's jewels and its runner's star stays
  // on screen from an empty bar to a full one.
  const float boardTop = worldBox(challenge->jewelPanel()).maxY();
  EXPECT_GE(bar.minY(), boardTop) << "the bar covers the top row";
  EXPECT_GE(worldBox(nodeAs<engine::Label>(1081)).minY(), boardTop) << "the level";
  ASSERT_NE(nullptr, challenge->runner());
  ASSERT_FALSE(challenge->runner()->getChildren().empty());
  for (int value : {0, 19}) {
    challenge->setProcessValue(value);
    challenge->UpdateChallengeBuffBar();
    const Rect star = worldBox(challenge->runner()->getChildren().front());
    EXPECT_GE(star.minX(), 0) << value;
    EXPECT_LE(star.maxX(), 640) << value;
    EXPECT_GE(star.minY(), boardTop - 1) << value;
  }

  // Battle screens follow each other through another screen (the results,
  // the interlude): the leaving one releases the battle.
  ASSERT_TRUE(show(engine::Scene::create()));
  settle();
  CSingleton<CStageService>::g_pSingleton->setGameMode(ITEM_MODE_ENDLESS);
  CSingleton<CStageService>::g_pSingleton->m_nStageInfoID =
      CSingleton<CStageService>::g_pSingleton->m_nEndlessBaseID;
  ASSERT_TRUE(show(CreateBattleScene(ITEM_MODE_ENDLESS)));
  auto* endless = current<CEndlessScene>();
  ASSERT_NE(nullptr, endless);
  ASSERT_TRUE(tapThroughDialog(endless));
  runFor(1.0f);
  npc()->m_fHP = 0;
  runFor(0.6f);
  ASSERT_NE(nullptr, endless->cardNode());
  snap("prize_card");
  EXPECT_GT(variety(Rect(200, 340, 240, 280)), 10) << "the card with its prize";
}

}  // namespace
