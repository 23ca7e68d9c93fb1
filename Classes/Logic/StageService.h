// The stage service: what the player has chosen to play. Only the game mode
// lives here so far; the battle's accounting reads it (challenge mode pays
// coins for damage).
//
// One instance, created at launch and owned by the application object;
// reached through CSingleton<CStageService>::g_pSingleton.
#pragma once

#include "Singleton.h"

// 0 story, 1 endless, 2 challenge, 3 player against player.
enum ENUM_ITEM_MODE_TYPE {
  ITEM_MODE_STORY = 0,
  ITEM_MODE_ENDLESS = 1,
  ITEM_MODE_CHALLENGE = 2,
  ITEM_MODE_PVP = 3,
};

class CStageService : public CSingleton<CStageService> {
 public:
  ENUM_ITEM_MODE_TYPE getGameMode() const { return m_eMode; }
  void setGameMode(ENUM_ITEM_MODE_TYPE mode) { m_eMode = mode; }

  ENUM_ITEM_MODE_TYPE m_eMode = static_cast<ENUM_ITEM_MODE_TYPE>(-1);
};
