/*
 * Turns screen values and battle mode numbers into scenes through two tables of factory functions,
 * one searched by EScreen and one indexed by mode. Opening a screen looks up its row, calls the
 * row's function and hands the new scene to ChangeToScene. Settings and role info also store a
 * return code in the player's attributes before they open, and OpenReturnScreen turns such a code
 * back into a screen. Battle scenes are built and returned here but not opened.
 */
#include "ScreenDirectory.h"

#include "PlayerAttrib.h"
#include "ScreenKit.h"
#include "engine/log.h"

// Screens' headers, as each screen is built.
#include "ChallengeScene.h"
#include "ChapterScene.h"
#include "EndlessScene.h"
#include "ExitGameScene.h"
#include "GameAccounts.h"
#include "GameDialog.h"
#include "GameMessageBox.h"
#include "GameScene.h"
#include "ItemSelectScene.h"
#include "ModeScene.h"
#include "PVPScene.h"
#include "RandomItemScene.h"
#include "RoleInfoScene.h"
#include "SignIn.h"
#include "StageScene.h"
#include "StoryScene.h"
#include "SystemSet.h"
#include "TempScene.h"

namespace {

// One row of the screen table. The function pointer lets a screen be built on demand without an
// instance of its class; the name serves the log lines.
struct SScreenEntry {
  EScreen screen;
  const char* name;
  engine::Scene* (*scene)();
};

// One line per screen.
const SScreenEntry kScreens[] = {
    {EScreen::Mode, "CModeScene", &CModeScene::scene},
    {EScreen::Chapter, "CChapterScene", &CChapterScene::scene},
    {EScreen::Stage, "CStageScene", &CStageScene::scene},
    {EScreen::ItemSelect, "CItemSelectScene", &CItemSelectScene::scene},
    {EScreen::SystemSet, "CSystemSet", &CSystemSet::scene},
    {EScreen::RoleInfo, "CRoleInfoScene", &CRoleInfoScene::scene},
    {EScreen::SignIn, "MainSceneSignLayer", &MainSceneSignLayer::scene},
    {EScreen::ExitGame, "CExitGameScene", &CExitGameScene::scene},
    {EScreen::EndlessPause, "CTempScene", &CTempScene::scene},
    {EScreen::GameAccounts, "CGameAccounts", &CGameAccounts::scene},
    {EScreen::ChallengeAccount, "CChallengeAccount", &CChallengeAccount::scene},
    {EScreen::RandomItem, "CRandomItemScene", &CRandomItemScene::scene},
};

// The battle scene of each game mode, by ENUM_ITEM_MODE_TYPE.
engine::Scene* (*const kBattleScenes[])() = {
    &CStoryScene::scene,      // ITEM_MODE_STORY
    &CEndlessScene::scene,    // ITEM_MODE_ENDLESS
    &CChallengeScene::scene,  // ITEM_MODE_CHALLENGE
    &CPVPScene::scene,        // ITEM_MODE_PVP
};

// Linear search by value, so the rows need not follow the enum's order. The pointer refers to the
// constant table and stays valid for the whole run; a screen without a row gives null.
const SScreenEntry* Entry(EScreen screen) {
  for (const SScreenEntry& e : kScreens)
    if (e.screen == screen) return &e;
  return nullptr;
}

}  // namespace

const char* ScreenName(EScreen screen) {
  const SScreenEntry* e = Entry(screen);
  // The "?" keeps log calls usable for a value that has no row.
  return e ? e->name : "?";
}

std::vector<EScreen> AllScreens() {
  std::vector<EScreen> out;
  for (const SScreenEntry& e : kScreens) out.push_back(e.screen);
  return out;
}

engine::Scene* CreateScreenScene(EScreen screen) {
  const SScreenEntry* e = Entry(screen);
  // A missing row, a null function and a factory that returned null all end in the same null
  // result and the same log line.
  engine::Scene* scene = e && e->scene ? e->scene() : nullptr;
  if (!scene) ENGINE_LOGE("screens: %s could not be made", ScreenName(screen));
  return scene;
}

engine::Scene* CreateFirstScene() {
  if (MainSceneSignLayer::IsOpenToday()) return CreateScreenScene(EScreen::SignIn);
  return CreateScreenScene(EScreen::Mode);
}

void OpenScreen(EScreen screen) { ChangeToScene(CreateScreenScene(screen)); }

// Writes *out only when the code is known, so on false the caller's variable keeps its old value.
// A null out turns the call into a plain check of the code.
bool ScreenForReturnCode(int code, EScreen* out) {
  EScreen screen;
  switch (code) {
    case RETURN_TO_MODE:
      screen = EScreen::Mode;
      break;
    case RETURN_TO_CHAPTER:
      screen = EScreen::Chapter;
      break;
    case RETURN_TO_STAGE:
      screen = EScreen::Stage;
      break;
    case RETURN_TO_ITEM_SELECT:
      screen = EScreen::ItemSelect;
      break;
    default:
      return false;
  }
  if (out) *out = screen;
  return true;
}

void OpenSettingsReturningTo(EReturnScreenCode code) {
  // The code is stored before the screen is built, so it is already in place while the new scene
  // is being made. Without player attributes the screen still opens, but no code is stored.
  if (g_playerAttribute) g_playerAttribute->m_nSystemSetReturnScene = code;
  OpenScreen(EScreen::SystemSet);
}

void OpenRoleInfoReturningTo(EReturnScreenCode code) {
  if (g_playerAttribute) g_playerAttribute->m_nRoleInfoReturnScene = code;
  OpenScreen(EScreen::RoleInfo);
}

// True tells that the code named a screen and the change was requested. Code 3 opens the stage
// screen; code 0 or 5 logs a warning and changes nothing.
bool OpenReturnScreen(int code) {
  EScreen screen;
  if (!ScreenForReturnCode(code, &screen)) {
    ENGINE_LOGW("screens: return code %d names no screen; staying here", code);
    return false;
  }
  OpenScreen(screen);
  return true;
}

engine::Scene* CreateBattleScene(int mode) {
  constexpr int n = static_cast<int>(sizeof(kBattleScenes) / sizeof(kBattleScenes[0]));
  // The range test comes first, so the table is never indexed with a bad mode: -1 and 4 both fall
  // through to null. Entries must stay in mode order, because the position is the lookup key.
  engine::Scene* scene =
      mode >= 0 && mode < n && kBattleScenes[mode] ? kBattleScenes[mode]() : nullptr;
  if (!scene) ENGINE_LOGE("screens: no battle scene for game mode %d", mode);
  return scene;
}

std::vector<int> AllBattleModes() {
  std::vector<int> out;
  for (int m = 0; m < static_cast<int>(sizeof(kBattleScenes) / sizeof(kBattleScenes[0])); ++m)
    out.push_back(m);
  return out;
}

// The list is built on the first call and then shared, so the returned reference stays valid. It
// holds bare pointers, so each contract must outlive it, as the function-level static behind
// MainSceneSignLayer::Contract() does.
const std::vector<const SGraphContract*>& AllGraphContracts() {
  // Every screen's graph contracts, listed once.
  static const std::vector<const SGraphContract*> contracts = [] {
    std::vector<const SGraphContract*> all = {
        &CModeScene::GraphContract(),
        &CChapterScene::GraphContract(),
        &CChapterCell::GraphContract(),
        &CStageScene::GraphContract(),
        &CStageScene::TileContract(),
        &CDifficuty::GraphContract(),
        &CItemSelectScene::GraphContract(),
        &CGameDialog::Contract(),
        &MainSceneSignLayer::Contract(),
        &CSystemSet::Contract(),
        &CGameMessageBox::Contract(),
        &CTempScene::Contract(),
        &CGameScene::Contract(),
        &CGameScene::PausePanelContract(),
        &CGameAccounts::GraphContract(),
        &CChallengeAccount::GraphContract(),
        &CRandomItemScene::GraphContract(),
        &CRoleInfoScene::GraphContract(),
    };
    // The guide supplies a list of contracts rather than one, so they are appended after the fixed
    // entries.
    for (const SGraphContract* c : CGameGuide::Contracts()) all.push_back(c);
    return all;
  }();
  return contracts;
}
