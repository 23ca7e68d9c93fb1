// The designers' tunables from "GlobalConfig.lua": the player's starting
// values, the challenge mode's timings, the background-music choices, the
// player's portrait images and the credits. One instance, created at launch
// and owned by the application object; everyone else reads it through
// CSingleton<CGlobalConfig>::g_pSingleton. Strings are copies owned here.
#pragma once

#include <string>
#include <vector>

#include "Singleton.h"

class CGlobalConfig : public CSingleton<CGlobalConfig> {
 public:
  CGlobalConfig() = default;
  ~CGlobalConfig() override = default;

  // Runs the script (through the search paths) and copies its globals; false
  // when the file cannot be read or run. A script that fails part-way still
  // gives the values it set before the error; the other fields keep theirs.
  bool init(const char* path);
  // Appends the ";"-separated non-empty pieces of `text` to the credits.
  void analysisProducer(const std::string& text);

  int getPlayerHp() const { return m_nPlayerHp; }
  void setPlayerHp(int v) { m_nPlayerHp = v; }
  int getPlayerMp() const { return m_nPlayerMp; }
  void setPlayerMp(int v) { m_nPlayerMp = v; }
  int getPlayerMaxMp() const { return m_nPlayerMaxMp; }
  void setPlayerMaxMp(int v) { m_nPlayerMaxMp = v; }
  int getPlayerAttack() const { return m_nPlayerAttack; }
  void setPlayerAttack(int v) { m_nPlayerAttack = v; }
  int getPlayerCoin() const { return m_nPlayerCoin; }
  void setPlayerCoin(int v) { m_nPlayerCoin = v; }
  int getPlayerDiamond() const { return m_nPlayerDiamond; }
  void setPlayerDiamond(int v) { m_nPlayerDiamond = v; }
  int getDefaultSkillId() const { return m_nDefaultSkillId; }
  void setDefaultSkillId(int v) { m_nDefaultSkillId = v; }
  const std::string& getPlayerHead() const { return m_strPlayerHead; }
  void setPlayerHead(const std::string& v) { m_strPlayerHead = v; }
  const std::string& getPlayerName() const { return m_strPlayerName; }
  void setPlayerName(const std::string& v) { m_strPlayerName = v; }
  int GetChallengeTime() const { return m_nChallengeTime; }
  void SetChallengeTime(int v) { m_nChallengeTime = v; }
  int GetChallengeBuffDurationLevel2() const { return m_nChallengeBuffDurationLevel2; }
  void SetChallengeBuffDurationLevel2(int v) { m_nChallengeBuffDurationLevel2 = v; }
  int GetChallengeBuffDurationLevel3() const { return m_nChallengeBuffDurationLevel3; }
  void SetChallengeBuffDurationLevel3(int v) { m_nChallengeBuffDurationLevel3 = v; }
  int GetChallengeBuffDurationLevel4() const { return m_nChallengeBuffDurationLevel4; }
  void SetChallengeBuffDurationLevel4(int v) { m_nChallengeBuffDurationLevel4 = v; }
  int GetChallengeBuffDurationLevel5() const { return m_nChallengeBuffDurationLevel5; }
  void SetChallengeBuffDurationLevel5(int v) { m_nChallengeBuffDurationLevel5 = v; }
  int GetProcessValueReduceTime() const { return m_nProcessValueReduceTime; }
  void SetProcessValueReduceTime(int v) { m_nProcessValueReduceTime = v; }
  int GetIncreaseValueErased4Jewel() const { return m_nIncreaseValueErased4Jewel; }
  void SetIncreaseValueErased4Jewel(int v) { m_nIncreaseValueErased4Jewel = v; }
  int GetIncreaseValueErased5Jewel() const { return m_nIncreaseValueErased5Jewel; }
  void SetIncreaseValueErased5Jewel(int v) { m_nIncreaseValueErased5Jewel = v; }
  const std::string& getPlayerNormalHeadRes() const { return m_strPlayerNormalHeadRes; }
  void setPlayerNormalHeadRes(const std::string& v) { m_strPlayerNormalHeadRes = v; }
  const std::string& getPlayerAttackHeadRes() const { return m_strPlayerAttackHeadRes; }
  void setPlayerAttackHeadRes(const std::string& v) { m_strPlayerAttackHeadRes = v; }
  const std::string& getPlayerBeHitHeadRes() const { return m_strPlayerBeHitHeadRes; }
  void setPlayerBeHitHeadRes(const std::string& v) { m_strPlayerBeHitHeadRes = v; }
  const std::string& getPlayerDressRes() const { return m_strPlayerDressRes; }
  void setPlayerDressRes(const std::string& v) { m_strPlayerDressRes = v; }
  int getBGGameSoundId() const { return m_nBGGameSoundId; }
  void setBGGameSoundId(int v) { m_nBGGameSoundId = v; }
  int getBGStorySoundId() const { return m_nBGStorySoundId; }
  void setBGStorySoundId(int v) { m_nBGStorySoundId = v; }
  int getBGEndlessSoundId() const { return m_nBGEndlessSoundId; }
  void setBGEndlessSoundId(int v) { m_nBGEndlessSoundId = v; }
  int getBGChallengeSoundId() const { return m_nBGChallengeSoundId; }
  void setBGChallengeSoundId(int v) { m_nBGChallengeSoundId = v; }
  // Software, planning and art credits, one list, never cleared.
  const std::vector<std::string>& getProducer() const { return m_vecProducer; }

 private:
  int m_nPlayerHp = 0;
  int m_nPlayerMp = 0;
  int m_nPlayerMaxMp = 0;
  int m_nPlayerAttack = 0;
  int m_nPlayerCoin = 0;
  int m_nPlayerDiamond = 0;
  int m_nDefaultSkillId = 0;
  std::string m_strPlayerHead;
  std::string m_strPlayerName;
  int m_nChallengeTime = 0;
  int m_nChallengeBuffDurationLevel2 = 0;
  int m_nChallengeBuffDurationLevel3 = 0;
  int m_nChallengeBuffDurationLevel4 = 0;
  int m_nChallengeBuffDurationLevel5 = 0;
  int m_nProcessValueReduceTime = 0;
  int m_nIncreaseValueErased4Jewel = 0;
  int m_nIncreaseValueErased5Jewel = 0;
  std::string m_strPlayerNormalHeadRes;
  std::string m_strPlayerAttackHeadRes;
  std::string m_strPlayerBeHitHeadRes;
  std::string m_strPlayerDressRes;
  int m_nBGGameSoundId = 0;
  int m_nBGStorySoundId = 0;
  int m_nBGEndlessSoundId = 0;
  int m_nBGChallengeSoundId = 0;
  std::vector<std::string> m_vecProducer;
};
