// The characters and the battle over small fixture tables: NPC and player
// set-up, the NPC's battle step with its cool-downs, MP and rebounds, deaths
// and the revive item, the game states and the end of the game, the challenge
// NPC, the player's normal attack from skulls, and the actors' releases.
//
// A stand-in for the battle screen applies "Notify_ModifyHP" to the
// characters and uses the revive item, as the real screen does, so that the
// bullets, buffers and damage accounting all run for real.
#include "Battle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameApplication.h"
#include "GlobalConfig.h"
#include "JewelSkill.h"
#include "Notify.h"
#include "Npc.h"
#include "Player.h"
#include "PlayerAttrib.h"
#include "StageService.h"
#include "battle_fixture.h"

namespace {

using testsupport::LoadTable;

// A stage-table row of 23 columns naming the NPC in column 10.
std::string StageRow(int id, int npc) {
  std::string row = std::to_string(id) + "\t1\t0\t\t0\t0\t0\t0\t0\t0\t" + std::to_string(npc);
  for (int c = 11; c < 23; ++c) row += "\t0";
  return row;
}

// ID, -, name, desc, group, level, MP cost, cool-down, icon, -, rebound,
// four unused, animation, sound, bullet 1, bullet 2.
std::string SkillRow(int id, float cost, float coolDown, int rebound, int anim, int bullet) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%d\t0\t-1\t-1\t1\t1\t%g\t%g\t\t1\t%d\t0\t0\t0\t0\t%d\t-1\t%d\t-1",
                id, cost, coolDown, rebound, anim, bullet);
  return buf;
}

constexpr int kStageNpc = 110, kStageCostlyNpc = 120, kStageEmptyCellsNpc = 130;
constexpr int kReviveItem = 101, kPlainItem = 102;

class Battle : public battletest::BattleTest {
 protected:
  void LoadTables() override {
    BattleTest::LoadTables();
    LoadTable(GetSkillTable(), "SkillTable.txt",
              {SkillRow(1, 0, 0, 0, 0, 3),   // the player's normal attack: a flight to the NPC
               SkillRow(5, 10, 4, 1, 1, 1),  // an equipped player skill
               SkillRow(31, 0, 0, 0, 0, 3), SkillRow(32, 0, 0, 0, 0, -1),
               SkillRow(101, 0, 3, 1, 1, 1),     // NPC normal: reboundable, animated
               SkillRow(102, 0, 5, 1, 0, 1),     // reboundable, not animated
               SkillRow(103, 0, 2, 0, 1, 2),     // not reboundable, animated, its own blow
               SkillRow(104, 10, 1, 0, 0, 1)});  // a normal attack the NPC cannot pay
    // ID, -, target kind, flight kind, speed, effect, buffer
    LoadTable(GetBulletTable(), "BulletTable.txt",
              {"1\t0\t2\t1\t0\t-1\t1", "2\t0\t2\t1\t0\t-1\t2", "3\t0\t2\t1\t0\t-1\t-1"});
    // ID, -, round, duration type, duration, effect, action 1, action 2
    LoadTable(GetBufferTable(), "BufferTable.txt",
              {"1\t0\t0\t0\t0\t-1\t1\t-1",         // a blow: damage on activation
               "2\t0\t0\t0\t0\t-1\t1\t-1",         // the same blow under its own ID
               "33\t0\t1\t2\t1\t-1\t33\t-1",       // skulls: damage per erased skull
               "15\t0\t1\t3\t1\t-1\t15\t-1",       // revive, answers eAC_PlayerRevive
               "126\t0\t0\t3\t3\t-1\t126\t127",    // rebound, two rebounds
               "127\t0\t0\t3\t3\t-1\t128\t127"});  // rebound built from parameter 1
    // ID, -, condition, operation, parameter, effect, -
    LoadTable(GetActionTable(), "ActionTable.txt",
              {"1\t0\t0\t13\t-10\t-1\t-1", "33\t0\t12\t13\t-10\t-1\t-1", "15\t0\t9\t9\t0.5\t-1\t-1",
               "126\t0\t0\t17\t3\t-1\t-1", "127\t0\t1\t6\t0\t-1\t-1", "128\t0\t0\t17\t1\t-1\t-1"});
    // ID, -, name, image, HP, attack, normal skill, skill 2, skill 3
    LoadTable(GetNPCTable(), "NPCInfo.txt",
              {"1\t0\t0\tnpc.json\t200\t4\t101\t102\t103", "2\t0\t0\tnpc.json\t50\t0\t104\t-1\t-1",
               "3\t0\t0\tnpc.json\t80\t1\t101\t\t"});
    LoadTable(
        GetStageInfoTable(), "StageInfo.txt",
        {StageRow(kStageNpc, 1), StageRow(kStageCostlyNpc, 2), StageRow(kStageEmptyCellsNpc, 3)});
    // ID, name, mode + 1, desc, icon, item effect, buffer effect, cost
    LoadTable(GetItemInfoTable(), "ItemInfo.txt",
              {"101\t0\t1\t0\t\t-1\t15\t10", "102\t0\t1\t0\t\t-1\t-1\t10"});
  }

  void SetUp() override {
    BattleTest::SetUp();
    config = std::make_unique<CGlobalConfig>();
    config->setPlayerHp(500);
    config->setPlayerMp(20);
    config->setPlayerMaxMp(100);
    config->setPlayerAttack(20);
    stage = std::make_unique<CStageService>();
    stage->m_eMode = ITEM_MODE_STORY;
    stage->m_nStageInfoID = kStageNpc;
    attrib = std::make_unique<CPlayerAttrib>();
    attrib->m_vecEquipedSkill = {5};
    g_playerAttribute = attrib.get();
    battle = std::make_unique<CBattle>();
    MakeLayer();
    ActAsBattleScreen();
  }
  void TearDown() override {
    battle.reset();
    g_playerAttribute = nullptr;
    attrib.reset();
    stage.reset();
    config.reset();
    BattleTest::TearDown();
  }

  // init, gameReady, Build and gameStart, as the mode and battle screens do.
  void StartBattle() {
    ASSERT_TRUE(battle->init(stage->getGameMode()));
    battle->gameReady();
    ASSERT_TRUE(player()->Build(attrib.get(), stage->getGameMode()));
    gLocalPlayerCRID = player()->m_dwCRID;
    gNpcCRID = npc()->m_dwCRID;
    gLocalPlayerMaxHP = player()->m_fMaxHP;
    battle->gameStart();
  }

  // The battle screen's part: damage, the revive item, the fight notices.
  void ActAsBattleScreen() {
    auto& nc = engine::NotificationCenter::instance();
    nc.addObserver(this, SNotifyModifyHP::kName, [this](engine::Ref* o) {
      auto* p = static_cast<SNotifyModifyHP*>(o);
      hpChanges.push_back(p->m_fValue);
      if (CCharacter* c = FindSceneObj<CCharacter>(p->m_dwCRID)) c->ModifyHP(p->m_fValue);
    });
    nc.addObserver(this, SNotifyPlayerOrNpcDied::kName, [this](engine::Ref* o) {
      uint32_t crid = static_cast<SNotifyPlayerOrNpcDied*>(o)->m_dwCRID;
      died.push_back(crid);
      if (crid != player()->m_dwCRID) return;
      for (int id : attrib->m_vecUsedItem) {
        if (stage->getBuffEffectID(id) != 15) continue;
        player()->AddBuffer(15);
        player()->Exec(eAC_PlayerRevive, player()->m_dwCRID, 1);
        attrib->delUsedItemID(id);
        break;
      }
    });
    nc.addObserver(this, SNotifyGameFight::kName, [this](engine::Ref* o) {
      fights.push_back(static_cast<SNotifyGameFight*>(o)->m_nFightType);
    });
    GameEvents::ObserveGameEnd(this, [this](bool won) {
      ends.push_back(won);
      stateAtEnd = battle->getGameState();
    });
  }

  // One frame of the running battle screen: bullets (scheduler), then the
  // characters, the holder and the battle.
  void Tick(float dt) {
    frame(dt);
    if (player()) player()->update(dt);
    if (npc()) npc()->update(dt);
    if (battle->getJewelSkill()) battle->getJewelSkill()->update(dt);
    if (battle->getGameState() == CBattle::BATTLE_RUNNING) battle->update(dt);
  }
  // A second of play: the frame, then the once-per-second battle step.
  // Returns the bullets that the step fired.
  size_t Second() {
    Tick(1.0f);
    size_t before = layer->getChildrenCount();
    battle->onDoStep(1.0f);
    return layer->getChildrenCount() - before;
  }

  CPlayer* player() const { return battle->m_pPlayer; }
  CNpc* npc() const { return battle->m_pNpc; }

  std::unique_ptr<CGlobalConfig> config;
  std::unique_ptr<CStageService> stage;
  std::unique_ptr<CPlayerAttrib> attrib;
  std::unique_ptr<CBattle> battle;
  std::vector<float> hpChanges;
  std::vector<uint32_t> died;
  std::vector<int> fights;
  std::vector<bool> ends;
  int stateAtEnd = -1;
};

TEST_F(Battle, ActorsAreMadeFromConfigurationAndNpcRow) {
  StartBattle();
  EXPECT_EQ(500, player()->m_fHP);
  EXPECT_EQ(500, player()->m_fMaxHP);
  EXPECT_EQ(20, player()->m_fMP);
  EXPECT_EQ(100, player()->m_fMaxMP);
  EXPECT_EQ(15, player()->m_nAttack);  // configuration 20, minus 5
  ASSERT_TRUE(player()->m_pNormalSkill);
  EXPECT_EQ(CPlayer::kNormalSkillID, player()->m_pNormalSkill->m_nID);
  ASSERT_EQ(1u, player()->m_vecSkill.size());
  EXPECT_EQ(5, player()->m_vecSkill[0]->m_nID);

  EXPECT_EQ(200, npc()->m_fHP);
  EXPECT_EQ(200, npc()->m_fMaxHP);
  EXPECT_EQ(0, npc()->m_fMP);
  EXPECT_EQ(15, npc()->m_nAttack);  // table 4, plus 11
  ASSERT_TRUE(npc()->m_pNormalSkill);
  EXPECT_EQ(101, npc()->m_pNormalSkill->m_nID);
  ASSERT_EQ(2u, npc()->m_vecSkill.size());
  EXPECT_EQ(102, npc()->m_vecSkill[0]->m_nID);
  EXPECT_EQ(103, npc()->m_vecSkill[1]->m_nID);
  // Nothing is ready at the start: the NPC does not strike at once.
  EXPECT_EQ(3, npc()->m_pNormalSkill->m_fCurCoolDown);
  EXPECT_EQ(5, npc()->m_vecSkill[0]->m_fCurCoolDown);
  EXPECT_EQ(2, npc()->m_vecSkill[1]->m_fCurCoolDown);

  CJewelSkill* holder = battle->getJewelSkill();
  ASSERT_NE(nullptr, holder);
  EXPECT_TRUE(holder->GetJewelSkill(ERASE_SKILL_MAGIC));
  EXPECT_TRUE(holder->GetJewelSkill(ERASE_SKILL_COIN));
  EXPECT_FALSE(holder->GetJewelSkill(33));
}

TEST_F(Battle, EmptySkillCellsOfTheNpcRowNameNoSkill) {
  stage->m_nStageInfoID = kStageEmptyCellsNpc;
  StartBattle();
  ASSERT_TRUE(npc()->m_pNormalSkill);
  EXPECT_EQ(101, npc()->m_pNormalSkill->m_nID);
  EXPECT_TRUE(npc()->m_vecSkill.empty());
}

TEST_F(Battle, NpcStepFiresWhatIsReadyAndRestartsItsCoolDown) {
  StartBattle();
  // Cool-downs 3 (normal, animated), 5 (plain), 2 (animated), counted by the
  // NPC's update; the step after each second fires what has run out.
  struct Expect {
    size_t bullets;
    std::vector<int> fights;
  } seconds[] = {
      {0, {}},            // 2 4 1
      {1, {0, 3}},        // 1 3 0: skill 103
      {1, {0, 3}},        // 0 2 1: normal attack
      {1, {0, 3}},        // 2 1 0: 103
      {1, {}},            // 1 0 1: 102, not animated
      {2, {0, 3, 0, 3}},  // 0 4 0: normal and 103
  };
  int blows = 0;
  for (size_t s = 0; s < std::size(seconds); ++s) {
    fights.clear();
    EXPECT_EQ(seconds[s].bullets, Second()) << "second " << s + 1;
    EXPECT_EQ(seconds[s].fights, fights) << "second " << s + 1;
    blows += static_cast<int>(seconds[s].bullets);
  }
  Tick(0.0f);  // the last bullets land
  Tick(0.0f);  // their buffers strike
  // Each blow: -10 per unit minus the NPC's attack 15.
  EXPECT_EQ(500 - 25 * blows, player()->m_fHP);
  EXPECT_EQ(20, player()->m_fMP);  // NPC attacks cost the player nothing
  EXPECT_EQ(CBattle::BATTLE_RUNNING, battle->getGameState());
}

TEST_F(Battle, NpcNormalAttackItCannotPayFiresNothing) {
  testsupport::expectAsserts(1, "a normal attack that cannot be paid for asserts");
  stage->m_nStageInfoID = kStageCostlyNpc;
  StartBattle();
  testsupport::LogCapture log;
  Second();  // cool-down 1 runs out
  TRefCountPtr<CSkill> normal = npc()->m_pNormalSkill;
  EXPECT_EQ(0u, layer->getChildrenCount());
  EXPECT_TRUE(log.contains("NormalAttack"));
  EXPECT_EQ(0, npc()->m_fMP);
  EXPECT_LE(normal->m_fCurCoolDown, 0);  // unchanged: still waiting for MP
  Tick(0);
  Tick(0);
  EXPECT_EQ(500, player()->m_fHP);
}

TEST_F(Battle, HitPointsAndManaStayWithinTheirRange) {
  StartBattle();
  player()->m_fMaxHP = 100;
  struct Case {
    float hp, delta, want;
  } hp[] = {{20, -30, 0}, {90, 50, 100}, {100, -25, 75}, {0, 0, 0}};
  for (const Case& c : hp) {
    player()->m_fHP = c.hp;
    player()->ModifyHP(c.delta);
    EXPECT_EQ(c.want, player()->m_fHP) << c.hp << " + " << c.delta;
  }
  player()->m_fMP = 95;
  player()->ModifyMP(10);
  EXPECT_EQ(100, player()->m_fMP);
  player()->ModifyMP(-150);
  EXPECT_EQ(0, player()->m_fMP);
}

TEST_F(Battle, ReboundCancelsBlowsOfARememberedSkillUntilUsedUp) {
  StartBattle();
  // Only the normal attack (reboundable) is ever ready in this test.
  for (auto& s : npc()->m_vecSkill) s->m_fCurCoolDown = 1000;
  ASSERT_TRUE(player()->AddBuffer(126));
  Tick(0);  // activation: a record with two rebounds
  ASSERT_NE(nullptr, player()->m_pRebound);
  EXPECT_EQ(2, player()->m_pRebound->m_nCount);
  EXPECT_EQ(-1, player()->m_pRebound->m_nSkillID);

  std::vector<float> hpAfter;
  for (int blow = 0; blow < 3; ++blow) {
    npc()->m_pNormalSkill->m_fCurCoolDown = 0;
    ASSERT_EQ(1u, Second()) << "blow " << blow;
    if (blow < 2) {
      ASSERT_NE(nullptr, player()->m_pRebound);
      EXPECT_EQ(101, player()->m_pRebound->m_nSkillID);
    } else {
      // The used-up record was freed by the step's check and remembers nothing.
      EXPECT_EQ(nullptr, player()->m_pRebound);
    }
    Tick(0);
    Tick(0);
    hpAfter.push_back(player()->m_fHP);
  }
  EXPECT_EQ((std::vector<float>{500, 500, 475}), hpAfter);
  EXPECT_EQ((std::vector<float>{0, 0, -25}), hpChanges);
}

TEST_F(Battle, ReboundRemembersOnlyReboundableSkills) {
  StartBattle();
  npc()->m_pNormalSkill->m_fCurCoolDown = 1000;
  npc()->m_vecSkill[0]->m_fCurCoolDown = 1000;
  ASSERT_TRUE(player()->AddBuffer(126));
  Tick(0);
  npc()->m_vecSkill[1]->m_fCurCoolDown = 0;  // skill 103, not reboundable
  ASSERT_EQ(1u, Second());
  Tick(0);
  Tick(0);
  ASSERT_NE(nullptr, player()->m_pRebound);
  EXPECT_EQ(-1, player()->m_pRebound->m_nSkillID);
  EXPECT_EQ(2, player()->m_pRebound->m_nCount);  // nothing was cancelled
  EXPECT_EQ(475, player()->m_fHP);
}

TEST_F(Battle, ReboundFromParameterOneIsFreedBeforeItCancelsAnything) {
  StartBattle();
  for (auto& s : npc()->m_vecSkill) s->m_fCurCoolDown = 1000;
  ASSERT_TRUE(player()->AddBuffer(127));
  Tick(0);
  ASSERT_NE(nullptr, player()->m_pRebound);
  EXPECT_EQ(0, player()->m_pRebound->m_nCount);
  npc()->m_pNormalSkill->m_fCurCoolDown = 0;
  ASSERT_EQ(1u, Second());
  EXPECT_EQ(nullptr, player()->m_pRebound);
  Tick(0);
  Tick(0);
  EXPECT_EQ(475, player()->m_fHP);
}

TEST_F(Battle, FallenSidesEndTheGameOrCallForTheReviveItem) {
  struct Case {
    const char* name;
    float playerHP, npcHP;
    std::vector<int> items;
    bool npcDied, playerDied;
    std::vector<bool> ends;
  } cases[] = {
      {"npc falls", 100, 0, {}, true, false, {true}},
      {"both fall in one frame: the player wins", 0, 0, {}, true, false, {true}},
      {"player falls", 0, 10, {}, false, false, {false}},
      {"player falls without a revive item", 0, 10, {kPlainItem}, false, false, {false}},
      {"player falls with a revive item", 0, 10, {kPlainItem, kReviveItem}, false, true, {}},
      {"nobody falls", 1, 1, {}, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartBattle();
    attrib->m_vecUsedItem = c.items;
    died.clear();
    ends.clear();
    stateAtEnd = -1;
    player()->m_fHP = c.playerHP;
    npc()->m_fHP = c.npcHP;
    battle->update(0);
    EXPECT_EQ(c.npcDied, std::count(died.begin(), died.end(), npc()->m_dwCRID) == 1);
    EXPECT_EQ(c.playerDied, std::count(died.begin(), died.end(), player()->m_dwCRID) == 1);
    EXPECT_EQ(c.ends, ends);
    if (!c.ends.empty()) {
      EXPECT_EQ(CBattle::BATTLE_OVER, battle->getGameState());
      EXPECT_EQ(CBattle::BATTLE_OVER, stateAtEnd);  // already over when observers run
      EXPECT_EQ(c.ends[0], battle->isWin());
    } else {
      EXPECT_EQ(CBattle::BATTLE_RUNNING, battle->getGameState());
    }
    battle->release();
  }
}

TEST_F(Battle, ReviveItemIsUsedOnceAndKeepsTheBattleGoing) {
  StartBattle();
  attrib->m_vecUsedItem = {kReviveItem};
  player()->m_fHP = 0;
  Tick(0);  // the screen uses the item: buffer 15 heals half the maximum
  EXPECT_EQ(std::vector<uint32_t>{player()->m_dwCRID}, died);
  EXPECT_TRUE(attrib->m_vecUsedItem.empty());
  EXPECT_EQ(250, player()->m_fHP);
  Tick(0);
  EXPECT_EQ(CBattle::BATTLE_RUNNING, battle->getGameState());
  EXPECT_TRUE(ends.empty());
  player()->m_fHP = 0;  // a second fall: no item left
  Tick(0);
  EXPECT_EQ(std::vector<bool>{false}, ends);
}

TEST_F(Battle, OnlyARunningBattleStepsAndEnds) {
  ASSERT_TRUE(battle->init(ITEM_MODE_STORY));
  battle->gameReady();
  EXPECT_EQ(CBattle::BATTLE_READY, battle->getGameState());
  npc()->m_fHP = 0;
  npc()->m_pNormalSkill->m_fCurCoolDown = 0;
  battle->update(0);
  battle->onDoStep(1);
  EXPECT_TRUE(ends.empty());
  EXPECT_EQ(0u, layer->getChildrenCount());
  battle->gameStart();
  battle->update(0);
  ASSERT_EQ(std::vector<bool>{true}, ends);
  // Over: neither another end nor another blow.
  battle->update(0);
  battle->onDoStep(1);
  EXPECT_EQ(1u, ends.size());
  EXPECT_EQ(0u, layer->getChildrenCount());
}

TEST_F(Battle, ChallengeNpcNeverAttacks) {
  stage->m_eMode = ITEM_MODE_CHALLENGE;
  StartBattle();
  EXPECT_EQ(200, npc()->m_fHP);
  EXPECT_FALSE(npc()->m_pNormalSkill);
  EXPECT_TRUE(npc()->m_vecSkill.empty());
  size_t bullets = 0;
  for (int s = 0; s < 20; ++s) bullets += Second();
  EXPECT_EQ(0u, bullets);
  EXPECT_TRUE(fights.empty());
  EXPECT_EQ(500, player()->m_fHP);
}

TEST_F(Battle, ChallengeModeStepDoesNothingEvenWithSkills) {
  StartBattle();  // built in story mode
  for (auto& s : npc()->m_vecSkill) s->m_fCurCoolDown = 0;
  npc()->m_pNormalSkill->m_fCurCoolDown = 0;
  stage->m_eMode = ITEM_MODE_CHALLENGE;
  EXPECT_EQ(0u, Second());
}

TEST_F(Battle, PlayerAttacksFromEverySkull) {
  StartBattle();
  std::vector<uint32_t> hits;
  engine::NotificationCenter::instance().addObserver(
      this, "Event_Game_Bullet_Hit",
      [&](engine::Ref* o) { hits.push_back(*reinterpret_cast<uint32_t*>(o)); });
  // As the battle screen does for three erased skulls: a normal attack from
  // each, then the holder's skull buffer with the count.
  std::vector<engine::Vec2> skulls = {{100, 100}, {150, 100}, {200, 100}};
  for (const auto& p : skulls) EXPECT_TRUE(player()->NormalAttack(npc()->m_dwCRID, p));
  CJewelSkill* holder = battle->getJewelSkill();
  ASSERT_TRUE(holder->AddBuffer(33));
  holder->Exec(eAC_AttackJewels, npc()->m_dwCRID, 3);
  EXPECT_EQ(3u, layer->getChildrenCount());
  EXPECT_EQ(20, player()->m_fMP);  // skill 1 costs nothing and is always ready
  Tick(0);
  EXPECT_EQ(std::vector<uint32_t>(3, npc()->m_dwCRID), hits);
  // Three skulls of -10, minus the player's attack 15.
  EXPECT_EQ(std::vector<float>{-45}, hpChanges);
  EXPECT_EQ(155, npc()->m_fHP);
}

TEST_F(Battle, NormalAttackThatIsNotReadyOrNotAffordableFiresNothing) {
  testsupport::expectAsserts(1, "a normal attack that cannot be paid for asserts");
  StartBattle();
  CPlayer* p = player();
  TRefCountPtr<CSkill> normal = p->m_pNormalSkill;
  normal->m_fCostMP = 10;
  normal->m_fCoolDownTime = 2;
  p->m_fMP = 5;
  {
    testsupport::LogCapture log;
    EXPECT_FALSE(p->NormalAttack(npc()->m_dwCRID, engine::Vec2()));
    EXPECT_TRUE(log.contains("NormalAttack"));
  }
  EXPECT_EQ(5, p->m_fMP);
  EXPECT_LE(normal->m_fCurCoolDown, 0);
  p->m_fMP = 15;
  EXPECT_TRUE(p->NormalAttack(npc()->m_dwCRID, engine::Vec2()));
  EXPECT_EQ(5, p->m_fMP);
  EXPECT_EQ(2, normal->m_fCurCoolDown);
  p->m_fMP = 15;
  EXPECT_FALSE(p->NormalAttack(npc()->m_dwCRID, engine::Vec2()));  // cooling down
  EXPECT_EQ(15, p->m_fMP);
  EXPECT_EQ(1u, layer->getChildrenCount());
}

TEST_F(Battle, AnimatedSkillsAnnounceTheFight) {
  StartBattle();
  TRefCountPtr<CSkill> animated = npc()->m_pNormalSkill;  // 101
  TRefCountPtr<CSkill> plain = npc()->m_vecSkill[0];      // 102
  struct Case {
    uint32_t actor;
    TRefCountPtr<CSkill> skill;
    std::vector<int> want;
  } cases[] = {
      {gLocalPlayerCRID, animated, {2, 1}},
      {gNpcCRID, animated, {0, 3}},
      {battle->getJewelSkill()->m_dwCRID, animated, {}},
      {gNpcCRID, plain, {}},
      {gNpcCRID, TRefCountPtr<CSkill>(), {}},
  };
  for (const Case& c : cases) {
    fights.clear();
    battle->actionBySkill(c.actor, c.skill);
    EXPECT_EQ(c.want, fights) << "actor " << c.actor;
  }
}

TEST_F(Battle, EndlessWinKeepsThePlayerForTheNextBattle) {
  StartBattle();
  CPlayer* first = player();
  CNpc* firstNpc = npc();
  uint32_t npcCRID = firstNpc->m_dwCRID;
  first->m_fHP = 321;
  first->m_vecSkill[0]->m_fCurCoolDown = 2.5f;
  battle->npcRelease();
  battle->jewelSkillRelease();
  EXPECT_EQ(nullptr, battle->getNpc());
  EXPECT_EQ(nullptr, battle->getJewelSkill());
  EXPECT_EQ(nullptr, FindSceneObj<CCharacter>(npcCRID));  // gone from the registry
  battle->npcRelease();                                   // nothing left to release
  stage->m_nStageInfoID = kStageEmptyCellsNpc;
  ASSERT_TRUE(battle->init(ITEM_MODE_ENDLESS));
  EXPECT_EQ(first, battle->getPlayer());
  EXPECT_EQ(321, first->m_fHP);
  EXPECT_EQ(80, npc()->m_fHP);  // the next stage's NPC
  ASSERT_NE(nullptr, battle->getJewelSkill());
  // Build does nothing for a player already built.
  CPlayerAttrib other;
  other.m_vecEquipedSkill = {};
  EXPECT_TRUE(first->Build(&other, ITEM_MODE_ENDLESS));
  EXPECT_EQ(attrib.get(), first->m_pAttrib);
  ASSERT_EQ(1u, first->m_vecSkill.size());
  EXPECT_EQ(2.5f, first->m_vecSkill[0]->m_fCurCoolDown);
  battle->release();
  EXPECT_EQ(nullptr, battle->getPlayer());
  EXPECT_EQ(nullptr, battle->getNpc());
  EXPECT_EQ(nullptr, battle->getJewelSkill());
}

TEST_F(Battle, JewelSkillsFireOnlyWhenHeld) {
  StartBattle();
  CJewelSkill* holder = battle->getJewelSkill();
  EXPECT_TRUE(holder->UseJewelSkill(npc()->m_dwCRID, engine::Vec2(10, 10), ERASE_SKILL_MAGIC));
  EXPECT_EQ(1u, layer->getChildrenCount());
  EXPECT_FALSE(holder->UseJewelSkill(npc()->m_dwCRID, engine::Vec2(10, 10),
                                     static_cast<ENUM_ERASE_SKILL_ID>(40)));
  EXPECT_EQ(1u, layer->getChildrenCount());
}

TEST_F(Battle, LaunchHookOwnsTheBattle) {
  battle.reset();
  CGameServices::Create(CGameServices::eBattle);
  CBattle* made = CSingleton<CBattle>::g_pSingleton;
  ASSERT_NE(nullptr, made);
  ASSERT_TRUE(made->init(ITEM_MODE_STORY));
  CGameServices::Destroy(CGameServices::eBattle);
  EXPECT_EQ(nullptr, CSingleton<CBattle>::g_pSingleton);
  battle = std::make_unique<CBattle>();
}

}  // namespace
