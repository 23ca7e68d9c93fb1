// Where each screen is reached from anywhere: one list of the game's screens,
// the scene each one opens with, the return-screen codes that the settings
// and role-info screens honour, and the battle scene of each game mode. A
// screen asks for "the mode screen" here instead of including every other
// screen's header, so the screens know each other only through this file.
#pragma once

#include <vector>

#include "StageService.h"

namespace engine {
class Scene;
}

enum class EScreen {
  Mode,          // CModeScene, the hub
  Chapter,       // CChapterScene
  Stage,         // CStageScene
  ItemSelect,    // CItemSelectScene
  SystemSet,     // CSystemSet
  RoleInfo,      // CRoleInfoScene
  SignIn,        // MainSceneSignLayer (showSign already run)
  ExitGame,      // CExitGameScene
  EndlessPause,  // CTempScene, between endless battles
  GameAccounts,  // CGameAccounts
  ChallengeAccount,
  RandomItem,  // CRandomItemScene, the endless prize board
};
const char* ScreenName(EScreen screen);
// Every screen, in the list's order (for the screen tests).
std::vector<EScreen> AllScreens();

// A new scene holding a new layer of the screen (autoreleased), or null
// (logged) when the screen could not be made.
engine::Scene* CreateScreenScene(EScreen screen);
// The launch's first scene: the daily sign-in when today's is still open,
// otherwise the mode screen. Null (logged) when neither can be made.
engine::Scene* CreateFirstScene();
// The usual screen change: a fade to a fresh scene of the screen.
void OpenScreen(EScreen screen);

// Return-screen codes, stored in CPlayerAttrib::m_nSystemSetReturnScene and
// m_nRoleInfoReturnScene by the screen that opens settings or role info.
enum EReturnScreenCode {
  RETURN_TO_MODE = 1,
  RETURN_TO_CHAPTER = 2,
  RETURN_TO_STAGE = 3,
  RETURN_TO_ITEM_SELECT = 4,
};
// The screen a code names; false (and nothing opened) for any other code.
bool ScreenForReturnCode(int code, EScreen* out);
bool OpenReturnScreen(int code);
// Opens the settings or the role-info screen, storing the code of the screen
// to come back to (CPlayerAttrib::m_nSystemSetReturnScene / m_nRoleInfoReturnScene).
void OpenSettingsReturningTo(EReturnScreenCode code);
void OpenRoleInfoReturningTo(EReturnScreenCode code);

// The battle scene of a game mode: 0 story, 1 endless, 2 challenge, 3 the
// player-against-player shell; null for any other value.
engine::Scene* CreateBattleScene(int mode);
std::vector<int> AllBattleModes();
