// The player's state in memory between and during battles: money, items,
// equipment owned and worn, skills learned and equipped, the items taken into
// the current battle and the values the screens hand to each other. Every
// change that belongs to the player's progress is written through at once to
// the stored record (CPlayerEntity), so the store is always current.
//
// One instance for the process, g_playerAttribute, created at launch after
// the record and deleted with the application object. It owns its CItem and
// CEquip records; m_pBattleLayer is borrowed from the battle screen.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Equip.h"
#include "Item.h"
#include "StageService.h"

namespace engine {
class Layer;
}
class CGlobalConfig;

enum ENUM_PLAYER_MONEY_TYPE {
  MONEY_COIN = 1,
  MONEY_DIAMOND = 2,
};

class CPlayerAttrib {
 public:
  CPlayerAttrib() = default;
  ~CPlayerAttrib();
  CPlayerAttrib(const CPlayerAttrib&) = delete;
  CPlayerAttrib& operator=(const CPlayerAttrib&) = delete;

  // Loads the record (items, skills, equipment, money) and makes sure the
  // default skill is learned. Always true.
  bool init(CGlobalConfig* config);

  // Money; other types do nothing. No floor: callers check the player can pay.
  void MoneyIncome(int type, int amount);
  void MoneyCost(int type, int amount);

  // Items.
  int getItemCount(int itemID) const;
  void setItemMap(int itemID, int count);   // writes the item list
  void initItemMap(int itemID, int count);  // loading: no write
  bool delItem(int itemID);                 // writes the item list
  bool delUsedItemID(int itemID);           // m_vecUsedItem only

  // Equipment: a fresh record under the ID (an earlier one is replaced), then
  // the equipment list is written.
  void setEquipMap(int equipID);

  // Skills. The mode argument of the equip calls is not used.
  bool AddCanUsedSkill(int skillID);
  void addEquipedSkill(int mode, int skillID);
  void delEquipedSkill(int mode, int skillID);
  void initCanUsedSkill(int skillID) { m_vecCanUseSkill.push_back(skillID); }
  void initEquipedSkill(int skillID) { m_vecEquipedSkill.push_back(skillID); }
  // Stable ascending sort by skill group.
  static void SortSkillListByGroupID(std::vector<int>& skills);
  static int GetSkillGroup(int skillID);
  static int GetSkillLevel(int skillID);

  int m_nDiamond = 0;
  int m_nCoin = 0;
  std::map<int, CItem*> m_mapItem;    // owned
  std::map<int, CEquip*> m_mapEquip;  // owned
  int m_arrEquipedEquip[3] = {-1, -1, -1};
  std::vector<int> m_vecUsedItem;
  std::string m_strName;
  std::vector<int> m_vecCanUseSkill;
  std::vector<int> m_vecEquipedSkill;
  bool m_bReplaceSkill = false;
  int m_nReplacedSkillID = -1;
  int m_nReplacingSkillID = -1;
  std::multimap<int, int> m_mmapDropItem;
  int m_nEndlessCoin = 0;
  int m_nCoinMultiple = 1;
  int m_nChallengeCoin = 0;
  int m_nRoleInfoReturnScene = 0;
  int m_nSystemSetReturnScene = 0;
  engine::Layer* m_pBattleLayer = nullptr;  // borrowed

 private:
  bool isLearned(int skillID) const;
  void writeItems();
  void writeEquips();
  void writeCanUseSkills();
  void writeEquipedSkills();
};

// The one CPlayerAttrib; null before launch and after teardown.
extern CPlayerAttrib* g_playerAttribute;
