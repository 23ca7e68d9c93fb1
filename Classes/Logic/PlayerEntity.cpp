/*
 * Turns the player's progress, money, items, skills and equipment into flat string keys of the
 * settings store, and back. The first launch seeds a record; later launches keep the one they
 * find. After a won story battle gameSuccessUpdatePlayerInfo must run before setNextStageInfo: the
 * first treats the stage service's choice as the stage just won, the second moves that choice on
 * and reads the difficulties stored by the first. Lists are stored as numbered entries under a
 * count, and their loaders hand each entry to a CPlayerAttrib.
 */
#include "PlayerEntity.h"

#include <algorithm>

#include "Equip.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "Item.h"
#include "PlayerAttrib.h"
#include "StageService.h"
#include "engine/log.h"
#include "engine/settings_store.h"

namespace {

engine::SettingsStore& Store() { return engine::SettingsStore::instance(); }

// The index follows the prefix directly: "itemID" and 3 give "itemID3".
std::string Indexed(const char* prefix, int i) { return prefix + std::to_string(i); }

// May return null after logging, so callers test the result before using it.
CStageService* Stage() {
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  if (!stage) ENGINE_LOGE("CPlayerEntity: no stage service");
  return stage;
}

bool HaveAttrib(CPlayerAttrib* attrib, const char* what) {
  if (!attrib) ENGINE_LOGE("CPlayerEntity::%s: no player attributes to load into", what);
  return attrib != nullptr;
}

// A list as its count key plus one key per entry; entries beyond a shorter
// new count stay in the store and are never read.
void WriteList(const char* countKey, const char* entryPrefix, const std::vector<int>& ids) {
  // Holds entries and count together. Writing {7, 9} over a stored list of three sets entries 0
  // and 1 and the count 2; an empty list writes just the count 0.
  engine::SettingsStore::Batch batch;
  for (size_t i = 0; i < ids.size(); ++i)
    Store().setInt(Indexed(entryPrefix, static_cast<int>(i)), ids[i]);
  Store().setInt(countKey, static_cast<int>(ids.size()));
}

// Entries are written before their count in one batch, so a whole record has
// every entry below the count. A damaged count (say two billion) must not
// make the loader read and hold that many: reading stops at the first
// missing entry.
bool EntryPresent(const char* countKey, int count, const char* entryPrefix, int i) {
  if (Store().hasKey(Indexed(entryPrefix, i))) return true;
  // Indexes start at 0, so i is also the number of entries already read: a gap at index 3 means 0,
  // 1 and 2 were loaded.
  ENGINE_LOGE("%s: \"%s\" is %d but \"%s%d\" is missing; the first %d entries are loaded",
              Store().path().c_str(), countKey, count, entryPrefix, i, i);
  return false;
}

std::vector<int> ReadList(const char* countKey, const char* entryPrefix) {
  std::vector<int> ids;
  int count = Store().getInt(countKey, 0);
  // The count is compared before the key is probed, so a whole list ends without logging a missing
  // entry. A missing, zero or negative count gives an empty list.
  for (int i = 0; i < count && EntryPresent(countKey, count, entryPrefix, i); ++i)
    ids.push_back(Store().getInt(Indexed(entryPrefix, i), 0));
  return ids;
}

}  // namespace

// ---------------------------------------------------------------- keys and accessors

std::string CPlayerEntity::StageCountKey(int chapter) {
  return "chapter" + std::to_string(chapter) + "StageCount";
}
// Chapter 1, stage 12 gives "chapter1stage12difficuty"; the word between the numbers keeps it
// apart from chapter 11, stage 2. The spelling is part of the stored key, so changing it would
// lose the difficulties in existing records.
std::string CPlayerEntity::DifficultyKey(int chapter, int stage) {
  return "chapter" + std::to_string(chapter) + "stage" + std::to_string(stage) + "difficuty";
}
std::string CPlayerEntity::StarKey(int chapter, int stage) {
  return "chapter" + std::to_string(chapter) + "stage" + std::to_string(stage) + "starnum";
}

void CPlayerEntity::setChapterCount(const int& count, const int&) {
  Store().setInt("chapterCount", count);
}
int CPlayerEntity::getChapterCount(const int&) const { return Store().getInt("chapterCount", 0); }
void CPlayerEntity::setStageCount(const int& chapter, const int& count, const int&) {
  Store().setInt(StageCountKey(chapter), count);
}
int CPlayerEntity::getStageCount(const int& chapter, const int&) const {
  return Store().getInt(StageCountKey(chapter), 0);
}
void CPlayerEntity::setCurChapterID(const int& chapter) { Store().setInt("chapterID", chapter); }
int CPlayerEntity::getCurChapterID() const { return Store().getInt("chapterID", 0); }
void CPlayerEntity::setCurStageID(const int& stage) { Store().setInt("stageID", stage); }
int CPlayerEntity::getCurStageID() const { return Store().getInt("stageID", 0); }
void CPlayerEntity::setStageDifficuty(const int& chapter, const int& stage, const int& d) {
  Store().setInt(DifficultyKey(chapter, stage), d);
}
// The default 0 stands for a stage that is not open; setNextStageInfo relies on it.
int CPlayerEntity::getStageDifficuty(const int& chapter, const int& stage) const {
  return Store().getInt(DifficultyKey(chapter, stage), 0);
}
void CPlayerEntity::setStageStarNum(const int& chapter, const int& stage, const int& stars) {
  Store().setInt(StarKey(chapter, stage), stars);
}
int CPlayerEntity::getStageStarNum(const int& chapter, const int& stage) const {
  return Store().getInt(StarKey(chapter, stage), 0);
}

// ---------------------------------------------------------------- progress

bool CPlayerEntity::init() {
  if (Store().getBool("initXml", false)) return true;
  CGlobalConfig* config = CSingleton<CGlobalConfig>::g_pSingleton;
  CStageService* stage = Stage();
  {
    // The inner scope ends the batch before flush is called.
    engine::SettingsStore::Batch batch;
    Store().setInt("playerCoin", config ? config->getPlayerCoin() : 0);
    Store().setInt("playerDiamond", config ? config->getPlayerDiamond() : 0);
    // Without a stage service both IDs become -1.
    int c = stage ? stage->getFirstChapterID() : -1;
    int s = stage ? stage->getFirstStageID(c) : -1;
    const int one = 1;
    setStageDifficuty(c, s, 1);
    setChapterCount(1, one);
    // The record starts with one open chapter holding one open stage, and the current IDs name
    // that stage. stageCountAdd later advances counts and IDs together, so the IDs keep naming the
    // furthest open stage.
    setStageCount(c, 1, one);
    setCurChapterID(c);
    setCurStageID(s);
    setStageStarNum(c, s, 0);
    Store().setBool("rwsxGuide", false);
    Store().setBool("itemGuide", false);
    Store().setBool("fightGuide", false);
    // Set in the same batch as the starting values, so a record that carries the flag also carries
    // them.
    Store().setBool("initXml", true);
  }
  Store().flush();
  return true;
}

void CPlayerEntity::stageCountAdd(int c) {
  CStageService* stage = Stage();
  if (!stage) return;
  if (stage->m_nDifficulty >= 2) return;
  // Only a win on the furthest open stage opens a new one.
  if (stage->m_nChapterID != getCurChapterID() || stage->m_nStageID != getCurStageID()) return;
  const int one = 1;
  engine::SettingsStore::Batch batch;
  // n is the open count including the new stage. In a chapter of 10 stages with 9 open, n is 10
  // and the tenth opens; with 10 open, n is 11 and the next chapter opens instead.
  int n = getStageCount(c, one) + 1;
  if (n > stage->getStageCount(c)) {
    // The new chapter count doubles as the new chapter's ID, which relies on chapters being
    // numbered 1, 2, 3 and so on without gaps.
    int m = getChapterCount(one) + 1;
    if (m > stage->getChapterCountByMode(stage->m_eMode)) return;  // the story is finished
    setChapterCount(m, one);
    setCurChapterID(m);
    setStageCount(m, 1, one);
    setCurStageID(stage->getStageID(m, 0));
  } else {
    setStageCount(c, n, one);
    // getStageID takes a position from 0, so the nth stage is at n - 1.
    setCurStageID(stage->getStageID(c, n - 1));
  }
}

void CPlayerEntity::gameSuccessUpdatePlayerInfo() {
  CStageService* stage = Stage();
  if (!stage) return;
  const int c = stage->m_nChapterID, s = stage->m_nStageID, d = stage->m_nDifficulty;
  // stageCountAdd opens its own batch while this one is still open.
  engine::SettingsStore::Batch batch;
  setStageStarNum(c, s, d);
  // Tested before stageCountAdd, which may move the current stage on. Only stage IDs are compared
  // here; stageCountAdd checks the chapter as well.
  if (s == getCurStageID()) {
    stageCountAdd(c);
    // The service's choice has not moved, so this is the stage after the one just won, or -1 at
    // the end of the chapter.
    int t = stage->getNextStageId();
    if (t != -1) {
      setStageDifficuty(c, t, 1);
    } else if (stage->getChapterCountByMode(stage->m_eMode) > c) {
      setStageDifficuty(c + 1, stage->getFirstStageID(c + 1), 1);
    }
  }
  // A win at the highest open difficulty opens the next, up to 3. With 1 open, a win at 1 stores
  // 2; with 3 open, a win at 1 changes nothing and a win at 3 stays at 3.
  int o = getStageDifficuty(c, s);
  if (o == d) setStageDifficuty(c, s, std::min(o + 1, 3));
}

// Changes the stage service's choice and reads the store without writing to it. On the early
// returns the choice is left as it was.
void CPlayerEntity::setNextStageInfo() {
  CStageService* stage = Stage();
  if (!stage) return;
  int c = stage->m_nChapterID;
  int t = stage->getNextStageId();
  int b;
  if (t != -1) {
    b = getStageDifficuty(c, t);
  } else {
    // The chapter is finished. After the story's last stage there is no next
    // one: the choice stays where it is rather than pointing at no stage.
    if (c + 1 > stage->getChapterCountByMode(stage->m_eMode)) {
      ENGINE_LOGW("setNextStageInfo: stage %d is the last of the story", stage->m_nStageID);
      return;
    }
    c += 1;
    stage->m_nChapterID = c;
    t = stage->getStageID(c, 0);
    b = getStageDifficuty(c, t);
  }
  stage->m_nStageID = t;
  // Keeps the difficulty just played, capped by what the next stage has open: after playing at 3,
  // a stage open to 1 is played at 1.
  int d = std::min(b, stage->m_nDifficulty);
  // A stage not open yet (difficulty 0) would name the row before it.
  if (d < 1) {
    ENGINE_LOGW("setNextStageInfo: stage %d is not open; playing it at difficulty 1", t);
    d = 1;
  }
  stage->m_nDifficulty = d;
  // A stage's info rows follow each other from its own ID, one per difficulty: stage 101 at
  // difficulty 1 uses row 101, at 3 row 103.
  stage->m_nStageInfoID = t + d - 1;
}

// ---------------------------------------------------------------- lists

void CPlayerEntity::initPlayerItemInfo(CPlayerAttrib* attrib) {
  if (!HaveAttrib(attrib, "initPlayerItemInfo")) return;
  int count = Store().getInt("itemTypeCount", 0);
  // Only the ID key is probed for presence; an item whose count key is missing loads with count 0.
  for (int i = 0; i < count && EntryPresent("itemTypeCount", count, "itemID", i); ++i)
    attrib->initItemMap(Store().getInt(Indexed("itemID", i), 0),
                        Store().getInt(Indexed("itemCount", i), 0));
}

// Writes two keys per item under one shared index, which WriteList cannot do. The index is the
// position in the map, not the item ID, and a null item still takes its place with count 0.
void CPlayerEntity::setPlayerItemInfo(const std::map<int, CItem*>& items) {
  engine::SettingsStore::Batch batch;
  int i = 0;
  for (const auto& e : items) {
    Store().setInt(Indexed("itemID", i), e.first);
    Store().setInt(Indexed("itemCount", i), e.second ? e.second->m_nCount : 0);
    ++i;
  }
  Store().setInt("itemTypeCount", static_cast<int>(items.size()));
}

void CPlayerEntity::initPlayerCanUseSkillInfo(CPlayerAttrib* attrib) {
  if (!HaveAttrib(attrib, "initPlayerCanUseSkillInfo")) return;
  for (int id : ReadList("canUseSkillCount", "canUseSkillID")) attrib->initCanUsedSkill(id);
}

void CPlayerEntity::setPlayerCanUseSkillInfo(const std::vector<int>& skills) {
  WriteList("canUseSkillCount", "canUseSkillID", skills);
}

void CPlayerEntity::initPlayerEquipedSkillInfo(CPlayerAttrib* attrib) {
  if (!HaveAttrib(attrib, "initPlayerEquipedSkillInfo")) return;
  for (int id : ReadList("equipedSkillCount", "equipedSkillID")) attrib->initEquipedSkill(id);
}

void CPlayerEntity::setPlayerEquipedSkillInfo(const std::vector<int>& skills) {
  WriteList("equipedSkillCount", "equipedSkillID", skills);
}

// Rebuilds each piece from its ID alone. The map holds raw pointers and the old piece under an ID
// is deleted on replacement, so a pointer to it taken before a reload must not be used afterwards.
void CPlayerEntity::initPlayerEquipInfo(CPlayerAttrib* attrib) {
  if (!HaveAttrib(attrib, "initPlayerEquipInfo")) return;
  for (int id : ReadList("equipCount", "equipID")) {
    CEquip* equip = new CEquip;
    equip->init(id);
    // A new ID creates a null entry, which delete accepts; the reference then lets the same entry
    // be replaced without a second lookup.
    CEquip*& slot = attrib->m_mapEquip[id];
    delete slot;  // a record listing a piece twice keeps one
    slot = equip;
  }
}

void CPlayerEntity::setPlayerEquipInfo(const std::map<int, CEquip*>& equips) {
  std::vector<int> ids;
  for (const auto& e : equips) ids.push_back(e.first);
  WriteList("equipCount", "equipID", ids);
}

// Each call adds the bonuses again on top of the present configuration values, so a second load
// needs those values reset first.
void CPlayerEntity::initPlayerEquipedEquipInfo(CPlayerAttrib* attrib) {
  if (!HaveAttrib(attrib, "initPlayerEquipedEquipInfo")) return;
  for (int kind = 0; kind < 3; ++kind) {
    // Kinds run from 0 to 2, and -1 marks a kind with nothing worn.
    int id = Store().getInt(Indexed("equipedEquipType", kind), -1);
    attrib->m_arrEquipedEquip[kind] = id;
    updatePlayerEquipAttribute(kind, id);
  }
}

// Changes the stored choice alone; the attributes and the configuration's bonuses stay as they
// are.
void CPlayerEntity::setPlayerEquipedEquipInfo(int kind, int equipID) {
  Store().setInt(Indexed("equipedEquipType", kind), equipID);
}

void CPlayerEntity::updatePlayerEquipAttribute(int /*kind*/, int equipID) {
  if (equipID == -1) return;
  CGlobalConfig* config = CSingleton<CGlobalConfig>::g_pSingleton;
  CStageService* stage = Stage();
  if (!config || !stage) {
    ENGINE_LOGE("updatePlayerEquipAttribute: no configuration to add equipment %d to", equipID);
    return;
  }
  // A worn ID the table no longer has would read -1 for every bonus.
  if (GetEquipInfoTable()->FindLn(0, equipID) < 0) {
    ENGINE_LOGW("updatePlayerEquipAttribute: equipment %d is not in the table", equipID);
    return;
  }
  // Adds to the current value so that worn pieces accumulate: 100 HP with pieces of 20 and 5
  // becomes 120, then 125.
  config->setPlayerHp(config->getPlayerHp() + stage->getEquipHP(equipID));
  config->setPlayerMaxMp(config->getPlayerMaxMp() + stage->getEquipMP(equipID));
  config->setPlayerAttack(config->getPlayerAttack() + stage->getEquipAttack(equipID));
}
