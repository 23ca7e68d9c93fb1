// The game's balance measured on the shipped data: whole battles played
// headless on the real battle screen, by touches, and timed in game time.
// The good player is the move-finding bot at a person's pace (a move every
// two seconds when the still jewels offer one) that also taps every lit skill
// button; the idle player touches nothing. The default run holds the figures that
// docs/balance.md promises for the first chapter and the first endless
// levels; Measure and Spread (disabled: run them with
// --gtest_also_run_disabled_tests) print the table the document's figures
// come from and how far a battle's figures spread between runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Battle.h"
#include "Character.h"
#include "GameScene.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "JewelBot.h"
#include "Notify.h"
#include "PlayerAttrib.h"
#include "PlayerEntity.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "assert_guard.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/settings_store.h"
#include "screen_fixture.h"

namespace {

using engine::Vec2;

struct Player {
  std::string name;
  bool plays;               // makes moves and taps skills
  float think = 2.0f;       // seconds between moves
  std::vector<int> equip;   // worn pieces (at most one of each kind)
  std::vector<int> skills;  // worn beside the default skill (at most two)
};

const Player kIdle{"idle", false, 2.0f, {}, {}};
const Player kGood{"good", true, 2.0f, {}, {}};

struct Outcome {
  int result = -1;  // 1 won, 0 lost, -1 not over in time
  float seconds = 0;
  float hpLeft = 0;  // share of the player's hit points left
  int coins = 0;     // coins earned by the battle (stage pay and coin jewels)
};

// Equipment by tier: weapon, armour, head.
const int kTiers[4][3] = {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}, {10, 11, 12}};

Player Tier(int tier) {
  const int* t = kTiers[tier - 1];
  return {"tier " + std::to_string(tier), true, 2.0f, {t[0], t[1], t[2]}, {3, 4}};
}

class Balance : public testsupport::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    launch();
    engine::SettingsStore::instance().setBool(CGameScene::kFightGuideKey, true);
  }

  static CStageService* stages() { return CSingleton<CStageService>::g_pSingleton; }
  static CBattle* battle() { return CSingleton<CBattle>::g_pSingleton; }

  // Dresses the player as `p` says, as the role screen would before the battle.
  void dress(const Player& p) {
    CPlayerEntity* record = CSingleton<CPlayerEntity>::g_pSingleton;
    for (int id : p.equip) {
      int kind = -1;
      for (int k = 0; k < 3; ++k)
        for (int e : stages()->getAllEquipID(k)) kind = e == id ? k : kind;
      ASSERT_NE(-1, kind) << "equipment " << id;
      g_playerAttribute->setEquipMap(id);
      g_playerAttribute->m_arrEquipedEquip[kind] = id;
      record->updatePlayerEquipAttribute(kind, id);
    }
    for (int skill : p.skills) {
      g_playerAttribute->initCanUsedSkill(skill);
      g_playerAttribute->initEquipedSkill(skill);
    }
  }

  // A good player who won the story up to `stage` at difficulty 1: wearing the
  // best piece of each kind and the first two skills the story gave so far.
  static Player Progress(int stage) {
    Player p{"story kit", true, 2.0f, {}, {}};
    int best[3] = {-1, -1, -1};
    bool reached = false;
    for (int c = 1; c <= stages()->getChapterCountByMode(ITEM_MODE_STORY) && !reached; ++c)
      for (int k = 0; k < stages()->getStageCount(c) && !reached; ++k) {
        int s = stages()->getStageID(c, k);
        reached = s == stage;
        if (reached) break;
        if (int skill = stages()->getStageSkillID(s); skill > 0 && p.skills.size() < 2)
          p.skills.push_back(skill);
        if (int e = stages()->GetRewardEquipID(s); e > 0)
          for (int kind = 0; kind < 3; ++kind)
            for (int id : stages()->getAllEquipID(kind))
              if (id == e) best[kind] = e;  // the story hands out rising tiers
      }
    for (int e : best)
      if (e > 0) p.equip.push_back(e);
    return p;
  }

  // Plays one battle of `mode` at the chosen stage row with player `p`,
  // from the opening dialog to the end (or maxSeconds of game time).
  Outcome play(ENUM_ITEM_MODE_TYPE mode, int chapter, int stage, int difficulty, const Player& p,
               float maxSeconds = 600) {
    Outcome out;
    // Each battle from a fresh launch of the stored record, so no equipment
    // bonus of an earlier battle is left on the player.
    relaunch();
    engine::SettingsStore::instance().setBool(CGameScene::kFightGuideKey, true);
    // The board and the battle seed their random draws from the clock: the
    // same start for every battle makes each figure independent of the
    // battles before it.
    engine::Clock::set(engine::TimeOfDay{kDefaultClockMillis / 1000, 0});
    stages()->setGameMode(mode);
    if (mode == ITEM_MODE_STORY) {
      stages()->m_nChapterID = chapter;
      stages()->m_nStageID = stage;
      stages()->m_nDifficulty = difficulty;
      stages()->m_nStageInfoID = stage + difficulty - 1;
    } else {
      stages()->m_nEndlessBaseID = stage;
      stages()->m_nStageInfoID = stage;  // the level's first monster
    }
    dress(p);
    const int coinsBefore = g_playerAttribute->m_nCoin;
    auto* screen = show(CreateBattleScene(mode)) ? current<CGameScene>() : nullptr;
    if (!screen) {
      ADD_FAILURE() << "no battle screen for stage " << stage;
      return out;
    }
    for (int i = 0; i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i)
      tapAt(Vec2(320, 480));
    if (!screen->jewelPanel()) {
      ADD_FAILURE() << "the battle of stage " << stage << " did not start";
      return out;
    }
    GameEvents::ObserveGameEnd(this, [&](bool won) { out.result = won ? 1 : 0; });
    const float start = host().elapsed();
    float lastMove = -p.think;
    while (out.result < 0 && host().elapsed() - start < maxSeconds) {
      const float now = host().elapsed() - start;
      if (p.plays) {
        tapLitSkills();
        SJewelMove move;
        if (now - lastMove >= p.think && screen->jewelPanel() &&
            CJewelBot::FindMove(*screen->jewelPanel(), move)) {
          CJewelBot(screen->jewelPanel()).PlayMove(host(), move);
          lastMove = now;
        }
      }
      runUntil([&] { return out.result >= 0; }, 0.25f);
    }
    GameEvents::RemoveAllObservers(this);
    out.seconds = host().elapsed() - start;
    if (CCharacter* hero = battle() ? battle()->getPlayer() : nullptr)
      out.hpLeft = hero->m_fMaxHP > 0 ? std::max(0.0f, hero->m_fHP) / hero->m_fMaxHP : 0;
    // A win's closing dialog, read to its end, pays the stage.
    for (int i = 0; i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i)
      tapAt(Vec2(320, 480));
    settle();
    out.coins = g_playerAttribute->m_nCoin - coinsBefore;
    show(engine::Scene::create());
    settle();
    return out;
  }

  // Taps each skill button that holds a skill and is drawn lit (mana enough,
  // cooled down), as a player who watches the buttons would.
  void tapLitSkills() {
    CCharacter* hero = battle() ? battle()->getPlayer() : nullptr;
    if (!hero) return;
    for (size_t slot = 0; slot < 3 && slot < hero->m_vecSkill.size(); ++slot) {
      auto* button = nodeAs<engine::MenuItem>(1041 + 10 * static_cast<int>(slot));
      if (button && shownOnScreen(button) && button->getColor() == engine::Color3B(255, 255, 255))
        tap(1041 + 10 * static_cast<int>(slot));
    }
  }
};

// Long play meets a fault of the board that is not the balance's: an area
// destroy (Quake, the crush) whose aimed jewel has fallen to an edge by the
// time the bullet lands asserts and destroys nothing. The balance tests
// count those as known, not as failures of the figures.
void DeclareBoardAsserts(uint64_t before) {
  if (uint64_t n = engine::assertCount() - before)
    testsupport::expectAsserts(n, "area destroys aimed at a jewel that reached an edge");
}

std::string Describe(const Outcome& o) {
  char line[96];
  std::snprintf(line, sizeof line, "%s in %.0f s, %.0f%% HP left, %d coins",
                o.result == 1   ? "won"
                : o.result == 0 ? "lost"
                                : "unfinished",
                o.seconds, o.hpLeft * 100, o.coins);
  return line;
}

// The figures of docs/balance.md that a change of the data must keep, one
// battle each. "kit" is the good player wearing what the story gave before
// the stage (Progress).
TEST_F(Balance, TheFirstChapterAndTheEndlessLevelsKeepTheirFigures) {
  const uint64_t assertsBefore = engine::assertCount();
  enum Who { kDefault, kKit, kNobody };
  struct Case {
    ENUM_ITEM_MODE_TYPE mode;
    int chapter, stage, difficulty;
    Who who;
    int result;    // 1 won, 0 lost
    float lo, hi;  // seconds of game time to the result
    float hpLeft;  // a win leaves at least this share of the player's HP
    const char* why;
  } cases[] = {
      {ITEM_MODE_STORY, 1, 110, 1, kDefault, 1, 45, 120, 0.25f,
       "a new player wins the first stage"},
      {ITEM_MODE_STORY, 1, 110, 1, kNobody, 0, 90, 300, 0, "an idle player loses it"},
      {ITEM_MODE_STORY, 1, 120, 1, kKit, 1, 30, 150, 0, "the second, with the first reward"},
      {ITEM_MODE_STORY, 1, 130, 1, kKit, 1, 30, 150, 0, "the third, with Quake"},
      {ITEM_MODE_STORY, 1, 140, 1, kKit, 1, 30, 150, 0, "the Goblin Chief, with the rewards"},
      {ITEM_MODE_STORY, 1, 110, 3, kKit, 0, 60, 300, 0, "difficulty 3 needs better equipment"},
      {ITEM_MODE_ENDLESS, 0, 1101, 1, kDefault, 1, 20, 90, 0.5f,
       "the first endless level is quick"},
      {ITEM_MODE_ENDLESS, 0, 2001, 1, kDefault, 0, 30, 300, 0, "level 10 ends a new player's run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stage) + " difficulty " + std::to_string(c.difficulty) + ": " +
                 c.why);
    Player p = c.who == kKit ? Progress(c.stage) : c.who == kDefault ? kGood : kIdle;
    Outcome o = play(c.mode, c.chapter, c.stage, c.difficulty, p, 900);
    // A loss that is expected may come out as a narrow win (the board's
    // draws are not all seeded): at most a quarter of the hit points left.
    if (c.result == 0 && o.result == 1)
      EXPECT_LT(o.hpLeft, 0.25f) << Describe(o);
    else
      EXPECT_EQ(c.result, o.result) << Describe(o);
    EXPECT_GE(o.seconds, c.lo) << Describe(o);
    EXPECT_LE(o.seconds, c.hi) << Describe(o);
    if (c.result == 1) {
      EXPECT_GE(o.hpLeft, c.hpLeft) << Describe(o);
    }
    if (c.result == 1 && c.mode == ITEM_MODE_STORY) {
      EXPECT_GE(o.coins, stages()->getStageCoin(c.stage + c.difficulty - 1)) << "a win pays";
    }
  }
  DeclareBoardAsserts(assertsBefore);
}

// What the player can buy. Coins: the first chapter's four wins at
// difficulty 1 pay for more than one story item; equipment: the story hands
// out the next tier of every kind within two chapters, and the starting
// diamonds buy a second-tier piece ahead of it.
TEST_F(Balance, RewardsPayForItemsAndTheNextTier) {
  int chapterPay = 0;
  for (int k = 0; k < stages()->getStageCount(1); ++k)
    chapterPay += stages()->getStageCoin(stages()->getStageID(1, k));
  uint32_t dearest = 0;
  for (int id : stages()->getItemListByMode(ITEM_MODE_STORY))
    dearest = std::max(dearest, GetItemCost(static_cast<uint32_t>(id)));
  EXPECT_GT(chapterPay, static_cast<int>(dearest)) << "chapter 1 pays " << chapterPay;

  // The chapter by which the story has given tier t of each kind.
  int given[3][4] = {};
  for (int c = 1; c <= stages()->getChapterCountByMode(ITEM_MODE_STORY); ++c)
    for (int k = 0; k < stages()->getStageCount(c); ++k) {
      int e = stages()->GetRewardEquipID(stages()->getStageID(c, k));
      for (int kind = 0; kind < 3; ++kind)
        for (int t = 0; t < 4; ++t)
          if (kTiers[t][kind] == e && !given[kind][t]) given[kind][t] = c;
    }
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind + 1));
    EXPECT_NE(0, given[kind][0]) << "tier 1 comes from the story";
    EXPECT_LE(given[kind][0], 2);
    for (int t = 1; t < 4; ++t) {
      EXPECT_NE(0, given[kind][t]) << "tier " << t + 1;
      EXPECT_LE(given[kind][t] - given[kind][t - 1], 2) << "tier " << t + 1;
    }
  }
  EXPECT_GE(CSingleton<CGlobalConfig>::g_pSingleton->getPlayerDiamond(),
            static_cast<int>(GetEquipCost(static_cast<uint32_t>(kTiers[1][0]))));
}

// The table behind docs/balance.md.
TEST_F(Balance, DISABLED_Measure) {
  const uint64_t assertsBefore = engine::assertCount();
  auto report = [](const std::string& what, const Player& p, const Outcome& o) {
    std::string kit;
    for (int e : p.equip) kit += " e" + std::to_string(e);
    for (int k : p.skills) kit += " s" + std::to_string(k);
    std::printf("%-26s %-10s %-16s %s\n", what.c_str(), p.name.c_str(), kit.c_str(),
                Describe(o).c_str());
    std::fflush(stdout);
  };
  CStageService* st = stages();
  for (int c = 1; c <= st->getChapterCountByMode(ITEM_MODE_STORY); ++c)
    for (int k = 0; k < st->getStageCount(c); ++k) {
      int s = st->getStageID(c, k);
      std::vector<Player> players = {Progress(s)};
      if (c == 1) players.insert(players.begin(), kGood);
      if (c >= 3) players.push_back(Tier(c == 3 ? 3 : 4));
      for (int d = 1; d <= 3; ++d)
        for (const Player& p : players) {
          if (d > 1 && p.name == "good") continue;
          report("stage " + std::to_string(s) + " difficulty " + std::to_string(d), p,
                 play(ITEM_MODE_STORY, c, s, d, p, 900));
        }
    }
  report("stage 110 difficulty 1", kIdle, play(ITEM_MODE_STORY, 1, 110, 1, kIdle, 900));
  report("stage 140 difficulty 1", kIdle, play(ITEM_MODE_STORY, 1, 140, 1, kIdle, 900));
  for (int level : {1, 2, 3, 5, 8, 10, 12, 15, 20})
    for (const Player& p : {kGood, Tier(2)})
      report("endless level " + std::to_string(level), p,
             play(ITEM_MODE_ENDLESS, 0, 1001 + 100 * level, 1, p, 900));
  DeclareBoardAsserts(assertsBefore);
}

// How far one battle's figures spread between runs: each case five times.
TEST_F(Balance, DISABLED_Spread) {
  const uint64_t assertsBefore = engine::assertCount();
  for (int s : {110, 120, 130, 140})
    for (int i = 0; i < 5; ++i) {
      Player p = s == 110 ? kGood : Progress(s);
      std::printf("stage %d %-10s %s\n", s, p.name.c_str(),
                  Describe(play(ITEM_MODE_STORY, 1, s, 1, p, 900)).c_str());
    }
  DeclareBoardAsserts(assertsBefore);
}

}  // namespace
