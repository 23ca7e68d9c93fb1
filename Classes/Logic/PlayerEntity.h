// The player's stored record: story progress (open chapters and stages, the
// highest open difficulty and the stars of each stage), money, items, skills,
// equipment and the first-time guide flags, all kept as keys of the engine's
// settings store. Nothing is held in memory: every call reads or writes the
// store at once. Each compound operation and each list write is one atomic
// batch of the store, so a kill never leaves half an operation behind.
//
// One instance, created at launch after the stage service and owned by the
// application object; reached through CSingleton<CPlayerEntity>::g_pSingleton.
// The list loaders fill a CPlayerAttrib (g_playerAttribute unless one is
// given); the progress operations read and move the stage service.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Singleton.h"

class CPlayerAttrib;
class CItem;
class CEquip;
extern CPlayerAttrib* g_playerAttribute;

class CPlayerEntity : public CSingleton<CPlayerEntity> {
 public:
  // Writes the starting record unless "initXml" says there is one. Always true.
  bool init();

  // Progress accessors; the arguments named `ignored` have no effect (callers pass 1).
  void setChapterCount(const int& count, const int& ignored);
  int getChapterCount(const int& ignored) const;
  void setStageCount(const int& chapter, const int& count, const int& ignored);
  int getStageCount(const int& chapter, const int& ignored) const;
  void setCurChapterID(const int& chapter);
  int getCurChapterID() const;
  void setCurStageID(const int& stage);
  int getCurStageID() const;
  void setStageDifficuty(const int& chapter, const int& stage, const int& difficulty);
  int getStageDifficuty(const int& chapter, const int& stage) const;
  void setStageStarNum(const int& chapter, const int& stage, const int& stars);
  int getStageStarNum(const int& chapter, const int& stage) const;

  // Opens the stage after the furthest open one, when the stage service's
  // choice is that stage at difficulty 1.
  void stageCountAdd(int chapter);
  // After a won story battle: stars, newly opened stages and difficulties.
  void gameSuccessUpdatePlayerInfo();
  // Moves the stage service to the next stage of the story.
  void setNextStageInfo();

  // Lists between the store and the attributes.
  void initPlayerItemInfo(CPlayerAttrib* attrib = g_playerAttribute);
  void setPlayerItemInfo(const std::map<int, CItem*>& items);
  void initPlayerCanUseSkillInfo(CPlayerAttrib* attrib = g_playerAttribute);
  void setPlayerCanUseSkillInfo(const std::vector<int>& skills);
  void initPlayerEquipedSkillInfo(CPlayerAttrib* attrib = g_playerAttribute);
  void setPlayerEquipedSkillInfo(const std::vector<int>& skills);
  void initPlayerEquipInfo(CPlayerAttrib* attrib = g_playerAttribute);
  void setPlayerEquipInfo(const std::map<int, CEquip*>& equips);
  // Also adds the worn pieces' bonuses to the configuration's player values.
  void initPlayerEquipedEquipInfo(CPlayerAttrib* attrib = g_playerAttribute);
  void setPlayerEquipedEquipInfo(int kind, int equipID);
  // Adds one piece's HP, MP and attack bonuses to the configuration; -1 adds nothing.
  void updatePlayerEquipAttribute(int kind, int equipID);

  // The record's key patterns.
  static std::string StageCountKey(int chapter);
  static std::string DifficultyKey(int chapter, int stage);
  static std::string StarKey(int chapter, int stage);
};
