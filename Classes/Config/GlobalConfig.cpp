/*
 * Fills the singleton with values taken from a Lua script, in one pass of init. The file's bytes
 * are read into a string, run by the current script engine, and the globals and text functions
 * left behind are copied into the members. The player's name is the exception: it comes from the
 * text table, so the tables must be loaded before init runs. The credit texts pass through
 * analysisProducer, which splits them and appends to one shared list.
 */
#include "GlobalConfig.h"

#include <cstdint>
#include <lua.hpp>
#include <vector>

#include "GameTables.h"
#include "LuaHelper.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/script_engine.h"

bool CGlobalConfig::init(const char* path) {
  if (!path) return false;
  std::vector<uint8_t> data;
  if (!engine::FileUtils::instance().getFileData(path, data)) {
    ENGINE_LOGE("Load jewelpanel config lua file(%s) failed!", path);
    return false;
  }
  engine::ScriptEngine* script = engine::ScriptEngine::current();
  std::string text(data.begin(), data.end());
  // A null engine makes ran false as well, so the failure is logged before the early return below,
  // and script is not dereferenced.
  const bool ran = script && script->executeString(text, path);
  if (!ran) ENGINE_LOGE("Execute jewelpanel config lua file(%s) failed!", path);
  if (!script) return false;
  lua_State* L = script->state();
  // A script that failed part-way still set what came before the error: the
  // game goes on with those, and the rest keep their values. After a clean
  // run a missing value is reported (the type assertion) and reads as 0.
  auto readInt = [&](const char* name, int& field) {
    if (!ran) {
      // Pushes one value and pops it again, so the Lua stack is left balanced. lua_isnumber also
      // accepts a string that converts to a number.
      lua_getfield(L, LUA_GLOBALSINDEX, name);
      const bool set = lua_isnumber(L, -1);
      lua_pop(L, 1);
      if (!set) return;
    }
    field = LuaReadGlobalInt(L, name);
  };
  auto callText = [&](const char* name, std::string& field) {
    if (!ran) {
      lua_getfield(L, LUA_GLOBALSINDEX, name);
      const bool set = lua_isfunction(L, -1);
      lua_pop(L, 1);
      if (!set) return;
    }
    executeGlobalFunction(name, 0, &field);
  };

  readInt("gPlayerHp", m_nPlayerHp);
  readInt("gPlayerMp", m_nPlayerMp);
  readInt("gPlayerMaxMp", m_nPlayerMaxMp);
  readInt("gPlayerAttack", m_nPlayerAttack);
  readInt("gPlayerCoin", m_nPlayerCoin);
  readInt("gPlayerDiamond", m_nPlayerDiamond);
  readInt("gPlayerDefaultSkill", m_nDefaultSkillId);
  readInt("gChallengeTime", m_nChallengeTime);

  callText("GetPlayerHead", m_strPlayerHead);
  callText("GetPlayerNormalHeadRes", m_strPlayerNormalHeadRes);
  callText("GetPlayerAttackHeadRes", m_strPlayerAttackHeadRes);
  callText("GetPlayerBeHitHeadRes", m_strPlayerBeHitHeadRes);
  callText("GetPlayerDressRes", m_strPlayerDressRes);

  // Not guarded by ran, because it does not depend on the script. Without row 20 in the text
  // table, GetString asserts and the name becomes "null".
  m_strPlayerName = GetString(20);

  readInt("gBGGameSoundId", m_nBGGameSoundId);
  readInt("gBGStorySoundId", m_nBGStorySoundId);
  readInt("gBGEndlessSoundId", m_nBGEndlessSoundId);
  readInt("gBGChallengeSoundId", m_nBGChallengeSoundId);
  readInt("gChallengeBuffDuration_Level2", m_nChallengeBuffDurationLevel2);
  readInt("gChallengeBuffDuration_Level3", m_nChallengeBuffDurationLevel3);
  readInt("gChallengeBuffDuration_Level4", m_nChallengeBuffDurationLevel4);
  readInt("gChallengeBuffDuration_Level5", m_nChallengeBuffDurationLevel5);
  readInt("gProcessValueReduceTime", m_nProcessValueReduceTime);
  readInt("gIncreaseValueErased4Jewel", m_nIncreaseValueErased4Jewel);
  readInt("gIncreaseValueErased5Jewel", m_nIncreaseValueErased5Jewel);

  // The order here is the order of the credits. After a failed run a missing function leaves text
  // empty, and an empty text adds nothing.
  for (const char* fn : {"GetSoftWareProducer", "GetPlanProducer", "GetArtProducer"}) {
    std::string text;
    callText(fn, text);
    analysisProducer(text);
  }
  return ran;
}

void CGlobalConfig::analysisProducer(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) m_vecProducer.push_back(text.substr(pos, end - pos));
    // Steps over the separator. For "A;;B": "A" is stored and pos becomes 2, the empty piece at 2
    // is skipped, "B" is stored from 3, and pos 5 ends the loop.
    pos = end + 1;
  }
}
