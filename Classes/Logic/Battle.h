// The battle's state: the three actors of a battle (player, NPC, jewel-skill
// holder), the game state, the NPC's behaviour once per battle step, the
// watch for a fallen side every frame, and the end of the game. The battle
// screen drives it (init, gameReady, gameStart, update every frame,
// onDoStep once per second).
//
// Lifetimes: one instance, created at launch and owned by the application
// object, reached through CSingleton<CBattle>::g_pSingleton. It owns its
// three actors; the release operations delete them.
#pragma once

#include <cstdint>

#include "Item.h"
#include "Singleton.h"
#include "Skill.h"
#include "TRefCountPtr.h"

class CCharacter;
class CJewelSkill;
class CNpc;
class CPlayer;

class CBattle : public CSingleton<CBattle> {
 public:
  enum { BATTLE_READY = 0, BATTLE_RUNNING = 1, BATTLE_OVER = 3 };
  // The menu music that plays after a battle.
  static constexpr int kAfterBattleMusicID = 11;

  CBattle();
  ~CBattle() override;

  // Makes the actors that are missing (an existing one is kept) and starts
  // the mode's music; always true. The two ints are not used.
  bool init(ENUM_ITEM_MODE_TYPE mode, int = 0, int = 0);
  void gameReady() { m_nGameState = BATTLE_READY; }
  void gameStart() { m_nGameState = BATTLE_RUNNING; }
  // State over, "Event_Game_End" with the result, then the menu music.
  void gameOver(bool win);

  int getGameState() const { return m_nGameState; }
  bool isWin() const { return m_bWin; }
  CCharacter* getPlayer() const;
  CCharacter* getNpc() const;
  CJewelSkill* getJewelSkill() const { return m_pJewelSkill; }

  // Once per frame while running: ends the game when a side has fallen (the
  // NPC is tested first) or lets the battle screen use a revive item.
  void update(float dt);
  // Once per second while running: the NPC attacks with whatever is ready.
  void onDoStep(float dt);
  // Announces an animated skill use with two "Notify_GameFight".
  void actionBySkill(uint32_t actorCRID, TRefCountPtr<CSkill> skill);

  void playerRelease();
  void npcRelease();
  void jewelSkillRelease();
  void release();

  CNpc* m_pNpc = nullptr;                // owned
  CPlayer* m_pPlayer = nullptr;          // owned
  CJewelSkill* m_pJewelSkill = nullptr;  // owned
  bool m_bWin = false;
  int m_nGameState = BATTLE_READY;
};
