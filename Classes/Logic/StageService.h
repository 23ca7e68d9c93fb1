// The stage service: what the player has chosen to play (mode, chapter,
// stage, difficulty and the stage-table row the battle uses) and every
// lookup about chapters, stages, dialogs, NPCs, items and equipment. It keeps
// no table data: each query reads the tables anew, so reloaded tables are
// seen at once. Also draws the endless run's prize.
//
// One instance, created at launch and owned by the application object;
// reached through CSingleton<CStageService>::g_pSingleton. Nothing here is
// stored: after a restart the choice starts again from -1.
#pragma once

#include <string>
#include <vector>

#include "Singleton.h"

// 0 story, 1 endless, 2 challenge, 3 player against player.
enum ENUM_ITEM_MODE_TYPE : int {
  ITEM_MODE_STORY = 0,
  ITEM_MODE_ENDLESS = 1,
  ITEM_MODE_CHALLENGE = 2,
  ITEM_MODE_PVP = 3,
};

class CStageService : public CSingleton<CStageService> {
 public:
  // The first of the ten stage-table rows of endless level 1.
  static constexpr int kFirstEndlessBaseID = 1101;

  ENUM_ITEM_MODE_TYPE getGameMode() const { return m_eMode; }
  // The story's first stage of its first chapter at difficulty 1, chosen as
  // the chapter, stage and difficulty screens would choose it (mode 0).
  void chooseFirstStoryStage();
  void setGameMode(ENUM_ITEM_MODE_TYPE mode) { m_eMode = mode; }

  // Chapters and stages. A chapter's ID is its chapter-table row number + 1.
  int getStageID(int chapterID, int index) const;
  // The stage after m_nStageID in m_nChapterID, or -1.
  int getNextStageId() const;
  // By row position chapterID - 1 of the chapter list, not by ID.
  int getStageCount(int chapterID) const;
  int getChapterCountByMode(int mode) const;
  int getFirstChapterID() const;
  int getFirstStageID(int chapterID) const;
  bool isLastStageID() const;
  // Owned by the text table; null when the chapter or its text is missing.
  const char* getChapterName(int chapterID) const;

  // Stage-table rows (as a rule m_nStageInfoID).
  int getStageCoin(int stageInfoID) const;
  int getStageSkillID(int stageInfoID) const;
  int GetRewardEquipID(int stageInfoID) const;
  int getDropBoxID(int stageInfoID) const;
  std::string getStageName(int stageInfoID) const;
  std::vector<int> getDialogIDList(int stageInfoID, bool opening) const;
  int getCurNpcID() const;

  // NPCs, dialogs and texts.
  std::string getCurNpcImage();  // also sets m_nNpcID
  std::string getNpcImage(int npcID) const;
  int getDialogLeftOrRight(int dialogID) const;
  int getDialogRoleID(int dialogID) const;
  int getDialogTxtID(int dialogID) const;
  std::string getTxtString(int textID) const;

  // Items and equipment.
  int getItemEffectID(int itemID) const;
  int getBuffEffectID(int itemID) const;
  bool isHaveRelifeItem(std::vector<int> itemIDs) const;
  std::vector<int> getItemListByMode(ENUM_ITEM_MODE_TYPE mode) const;
  std::vector<int> getAllEquipID(int kind) const;
  int getEquipHP(int equipID) const;
  int getEquipMP(int equipID) const;
  int getEquipAttack(int equipID) const;
  // -1 or an empty cell: the configuration's image.
  std::string getDressRes(int equipID) const;
  std::string getHeadBeHitRes(int equipID) const;
  std::string getHeadAttackRes(int equipID) const;
  std::string getHeadNormalRes(int equipID) const;
  // Below 101 an equipment icon, otherwise an item icon.
  std::string getDropItemIconRes(int id) const;
  // {item ID, count} of the endless prize from a drop box; {-1, -1} for a
  // missing box. Reseeds the generator from the clock's whole seconds before
  // every draw, so calls within one second agree.
  std::vector<int> getRandomItemInfo(int dropBoxID) const;

  int m_nChapterID = -1;
  int m_nStageID = -1;
  int m_nStageInfoID = -1;
  int m_nNpcID = -1;
  ENUM_ITEM_MODE_TYPE m_eMode = static_cast<ENUM_ITEM_MODE_TYPE>(-1);
  int m_nDifficulty = -1;
  int m_nEndlessBaseID = kFirstEndlessBaseID;
};
