#include "GlobalConfig.h"

#include <cstdint>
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
  if (!script || !script->executeString(text, path)) {
    ENGINE_LOGE("Execute jewelpanel config lua file(%s) failed!", path);
    return false;
  }
  lua_State* L = script->state();

  m_nPlayerHp = LuaReadGlobalInt(L, "gPlayerHp");
  m_nPlayerMp = LuaReadGlobalInt(L, "gPlayerMp");
  m_nPlayerMaxMp = LuaReadGlobalInt(L, "gPlayerMaxMp");
  m_nPlayerAttack = LuaReadGlobalInt(L, "gPlayerAttack");
  m_nPlayerCoin = LuaReadGlobalInt(L, "gPlayerCoin");
  m_nPlayerDiamond = LuaReadGlobalInt(L, "gPlayerDiamond");
  m_nDefaultSkillId = LuaReadGlobalInt(L, "gPlayerDefaultSkill");
  m_nChallengeTime = LuaReadGlobalInt(L, "gChallengeTime");

  executeGlobalFunction("GetPlayerHead", 0, &m_strPlayerHead);
  executeGlobalFunction("GetPlayerNormalHeadRes", 0, &m_strPlayerNormalHeadRes);
  executeGlobalFunction("GetPlayerAttackHeadRes", 0, &m_strPlayerAttackHeadRes);
  executeGlobalFunction("GetPlayerBeHitHeadRes", 0, &m_strPlayerBeHitHeadRes);
  executeGlobalFunction("GetPlayerDressRes", 0, &m_strPlayerDressRes);

  m_strPlayerName = GetString(20);

  m_nBGGameSoundId = LuaReadGlobalInt(L, "gBGGameSoundId");
  m_nBGStorySoundId = LuaReadGlobalInt(L, "gBGStorySoundId");
  m_nBGEndlessSoundId = LuaReadGlobalInt(L, "gBGEndlessSoundId");
  m_nBGChallengeSoundId = LuaReadGlobalInt(L, "gBGChallengeSoundId");
  m_nChallengeBuffDurationLevel2 = LuaReadGlobalInt(L, "gChallengeBuffDuration_Level2");
  m_nChallengeBuffDurationLevel3 = LuaReadGlobalInt(L, "gChallengeBuffDuration_Level3");
  m_nChallengeBuffDurationLevel4 = LuaReadGlobalInt(L, "gChallengeBuffDuration_Level4");
  m_nChallengeBuffDurationLevel5 = LuaReadGlobalInt(L, "gChallengeBuffDuration_Level5");
  m_nProcessValueReduceTime = LuaReadGlobalInt(L, "gProcessValueReduceTime");
  m_nIncreaseValueErased4Jewel = LuaReadGlobalInt(L, "gIncreaseValueErased4Jewel");
  m_nIncreaseValueErased5Jewel = LuaReadGlobalInt(L, "gIncreaseValueErased5Jewel");

  for (const char* fn : {"GetSoftWareProducer", "GetPlanProducer", "GetArtProducer"}) {
    std::string text;
    executeGlobalFunction(fn, 0, &text);
    analysisProducer(text);
  }
  return true;
}

void CGlobalConfig::analysisProducer(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) m_vecProducer.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
}
