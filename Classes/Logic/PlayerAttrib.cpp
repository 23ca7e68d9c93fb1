/*
 * Keeps the player's possessions and skills in memory and passes changes on to storage. Loading
 * fills the lists first and then ensures the default skill. Later changes edit the list in memory
 * and then hand the whole list to the player record, while money goes to the settings store
 * directly. Learning a skill can also change the equipped list, with the replace fields carrying
 * the old and new IDs from one step to the next.
 */
#include "PlayerAttrib.h"

#include <algorithm>

#include "GameTables.h"
#include "GlobalConfig.h"
#include "PlayerEntity.h"
#include "engine/log.h"
#include "engine/settings_store.h"

namespace {

CPlayerEntity* Record() {
  // Looked up afresh on each call; callers skip the store when it is null, and the change in
  // memory stands.
  CPlayerEntity* entity = CSingleton<CPlayerEntity>::g_pSingleton;
  if (!entity) ENGINE_LOGE("CPlayerAttrib: no player record; the change is kept in memory only");
  return entity;
}

int SkillColumn(int skillID, int column, int preset) {
  CFSDExcelTable* skills = GetSkillTable();
  int row = skills->FindLn(0, skillID);
  // An ID without a row yields the preset, so an unknown skill has group -1 and level 0.
  int value = preset;
  if (row >= 0) skills->Get(row, column, value, preset);
  return value;
}

}  // namespace

// The maps hold raw pointers, so the records must be deleted here; the class forbids copying,
// which would otherwise delete them twice.
CPlayerAttrib::~CPlayerAttrib() {
  for (auto& e : m_mapItem) delete e.second;
  for (auto& e : m_mapEquip) delete e.second;
}

bool CPlayerAttrib::init(CGlobalConfig* config) {
  m_strName = "MyTestName";
  if (CPlayerEntity* entity = Record()) {
    entity->initPlayerItemInfo(this);
    entity->initPlayerCanUseSkillInfo(this);
    entity->initPlayerEquipedSkillInfo(this);
    entity->initPlayerEquipInfo(this);
    entity->initPlayerEquipedEquipInfo(this);
  }
  engine::SettingsStore& store = engine::SettingsStore::instance();
  m_nCoin = store.getInt("playerCoin", 0);
  m_nDiamond = store.getInt("playerDiamond", 0);
  // Runs after loading so that a default skill already in the record is recognised; with an empty
  // list it becomes both learned and equipped.
  if (config) AddCanUsedSkill(config->getDefaultSkillId());
  return true;
}

// ---------------------------------------------------------------- money

void CPlayerAttrib::MoneyIncome(int type, int amount) {
  engine::SettingsStore& store = engine::SettingsStore::instance();
  if (type == MONEY_COIN) {
    m_nCoin += amount;
    // The new total is stored, not the amount added.
    store.setInt("playerCoin", m_nCoin);
  } else if (type == MONEY_DIAMOND) {
    m_nDiamond += amount;
    store.setInt("playerDiamond", m_nDiamond);
  }
}

// A cost is a negative income: 100 coins less a cost of 30 adds -30 and stores 70.
void CPlayerAttrib::MoneyCost(int type, int amount) { MoneyIncome(type, -amount); }

// ---------------------------------------------------------------- items

int CPlayerAttrib::getItemCount(int itemID) const {
  auto it = m_mapItem.find(itemID);
  return it == m_mapItem.end() ? 0 : it->second->m_nCount;
}

void CPlayerAttrib::initItemMap(int itemID, int count) {
  // Indexing creates a null slot for a new ID, which is how the code below tells a new item from a
  // known one.
  CItem*& item = m_mapItem[itemID];
  // A damaged record may list an item twice; the later entry's count wins.
  if (!item) {
    item = new CItem;
    item->init(itemID);
  }
  item->m_nCount = count;
}

// Sets the count rather than adding to it; a count of 0 keeps the entry, and only delItem removes
// it.
void CPlayerAttrib::setItemMap(int itemID, int count) {
  initItemMap(itemID, count);
  writeItems();
}

bool CPlayerAttrib::delItem(int itemID) {
  auto it = m_mapItem.find(itemID);
  if (it == m_mapItem.end()) return false;
  // Erasing drops only the pointer, so the record is deleted first, while the iterator is still
  // valid.
  delete it->second;
  m_mapItem.erase(it);
  writeItems();
  return true;
}

bool CPlayerAttrib::delUsedItemID(int itemID) {
  auto it = std::find(m_vecUsedItem.begin(), m_vecUsedItem.end(), itemID);
  if (it == m_vecUsedItem.end()) return false;
  // Removes a single occurrence: an item listed twice stays listed once.
  m_vecUsedItem.erase(it);
  return true;
}

// ---------------------------------------------------------------- equipment

void CPlayerAttrib::setEquipMap(int equipID) {
  CEquip* equip = new CEquip;
  equip->init(equipID);
  CEquip*& slot = m_mapEquip[equipID];
  // For a new ID the slot is null and the delete does nothing.
  delete slot;
  slot = equip;
  writeEquips();
}

// ---------------------------------------------------------------- skills

int CPlayerAttrib::GetSkillGroup(int skillID) {
  return SkillColumn(skillID, CSkillTable::GroupID, -1);
}
int CPlayerAttrib::GetSkillLevel(int skillID) {
  return SkillColumn(skillID, CSkillTable::Level, 0);
}

bool CPlayerAttrib::isLearned(int skillID) const {
  return std::find(m_vecCanUseSkill.begin(), m_vecCanUseSkill.end(), skillID) !=
         m_vecCanUseSkill.end();
}

bool CPlayerAttrib::AddCanUsedSkill(int skillID) {
  // The learned and equipped lists change together; one atomic change.
  engine::SettingsStore::Batch batch;
  // The first skill needs no group comparison. It joins the learned list before being equipped
  // because addEquipedSkill refuses unlearned IDs.
  if (m_vecCanUseSkill.empty()) {
    m_vecCanUseSkill.push_back(skillID);
    addEquipedSkill(-1, skillID);
    writeCanUseSkills();
    return true;
  }
  if (isLearned(skillID)) return false;

  int group = GetSkillGroup(skillID);
  int level = GetSkillLevel(skillID);
  bool replaced = false, groupPresent = false;
  for (int& learned : m_vecCanUseSkill) {
    if (GetSkillGroup(learned) != group) continue;
    // A higher level takes over the slot of the lower one in its group: with a level 1 skill
    // learned, the level 2 skill of that group overwrites it and the list does not grow.
    if (GetSkillLevel(learned) < level) {
      // Left for addEquipedSkill, which needs the old ID to find the slot to exchange.
      m_nReplacedSkillID = learned;
      m_nReplacingSkillID = skillID;
      m_bReplaceSkill = true;
      learned = skillID;
      replaced = true;
      break;
    }
    groupPresent = true;
  }
  if (!replaced && !groupPresent) {
    m_vecCanUseSkill.push_back(skillID);
    SortSkillListByGroupID(m_vecCanUseSkill);
  }
  writeCanUseSkills();
  // Counted after the change: a third learned skill is still equipped automatically, a fourth is
  // not.
  if (m_vecCanUseSkill.size() <= 3) addEquipedSkill(-1, skillID);
  return true;
}

void CPlayerAttrib::addEquipedSkill(int /*mode*/, int skillID) {
  if (!isLearned(skillID)) {
    ENGINE_LOGE("Shit!, the skill's id(%d) is invalid!", skillID);
    return;
  }
  if (m_bReplaceSkill) {
    // The new skill goes into the old one's slot. Both share a group, so the list stays ordered
    // without sorting.
    auto it = std::find(m_vecEquipedSkill.begin(), m_vecEquipedSkill.end(), m_nReplacedSkillID);
    if (it != m_vecEquipedSkill.end()) {
      *it = m_nReplacingSkillID;
      m_bReplaceSkill = false;
      m_nReplacedSkillID = -1;
      m_nReplacingSkillID = -1;
    }
  } else if (std::find(m_vecEquipedSkill.begin(), m_vecEquipedSkill.end(), skillID) !=
             m_vecEquipedSkill.end()) {
    engine::logAssert(nullptr, "Player", "addEquipedSkill", 223);
    ENGINE_LOGE("the skill's id(%d) is repeat!", skillID);
  } else {
    m_vecEquipedSkill.push_back(skillID);
    SortSkillListByGroupID(m_vecEquipedSkill);
  }
  writeEquipedSkills();
}

// The list is written back even when nothing was removed.
void CPlayerAttrib::delEquipedSkill(int /*mode*/, int skillID) {
  if (skillID == -1) {
    engine::logAssert(nullptr, "Player", "delEquipedSkill", 266);
    ENGINE_LOGE("the skill's id(%d) is invalid!", skillID);
  } else {
    auto it = std::find(m_vecEquipedSkill.begin(), m_vecEquipedSkill.end(), skillID);
    if (it != m_vecEquipedSkill.end()) m_vecEquipedSkill.erase(it);
  }
  writeEquipedSkills();
}

void CPlayerAttrib::SortSkillListByGroupID(std::vector<int>& skills) {
  if (skills.size() < 2) return;
  // Groups are read once and swapped in step with the skills, which saves table lookups at each
  // comparison. Groups 3, 1, 2 become 1, 3, 2 and then 1, 2, 3 in the first pass; the second pass
  // swaps nothing and ends the sort.
  std::vector<int> groups;
  for (int s : skills) groups.push_back(GetSkillGroup(s));
  // Neighbour swaps only on a strictly greater group keep equal groups in order.
  for (size_t end = skills.size(); end > 1; --end) {
    bool swapped = false;
    // Each pass carries the greatest remaining group to the end, so the next pass can stop one
    // place earlier.
    for (size_t i = 0; i + 1 < end; ++i) {
      if (groups[i] > groups[i + 1]) {
        std::swap(groups[i], groups[i + 1]);
        std::swap(skills[i], skills[i + 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

// ---------------------------------------------------------------- write-through

void CPlayerAttrib::writeItems() {
  // Passes the complete map, not just the changed entry, so it must run after the change in
  // memory.
  if (CPlayerEntity* entity = Record()) entity->setPlayerItemInfo(m_mapItem);
}
void CPlayerAttrib::writeEquips() {
  if (CPlayerEntity* entity = Record()) entity->setPlayerEquipInfo(m_mapEquip);
}
void CPlayerAttrib::writeCanUseSkills() {
  if (CPlayerEntity* entity = Record()) entity->setPlayerCanUseSkillInfo(m_vecCanUseSkill);
}
void CPlayerAttrib::writeEquipedSkills() {
  if (CPlayerEntity* entity = Record()) entity->setPlayerEquipedSkillInfo(m_vecEquipedSkill);
}
