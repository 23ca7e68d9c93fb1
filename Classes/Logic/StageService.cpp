/*
 * Answers questions about the player's chosen stage and the game's tables, mainly by finding a row
 * through its ID and reading one cell of it. The small helpers at the top do this for numbers and
 * texts, and the member functions choose the table and column. The chosen chapter, stage and
 * stage-info row are public members that screens write directly; queries such as getNextStageId,
 * isLastStageID and getCurNpcID depend on them, so they must be set first. The endless prize at
 * the end comes from a drop-box row and the clock.
 */
#include "StageService.h"

#include <cstdlib>

#include "GameTables.h"
#include "GlobalConfig.h"
#include "engine/clock.h"
#include "engine/log.h"

namespace {

// The cast is unchecked, so pass only tables that really are CFlexiExcelTable objects.
CFlexiExcelTable* Flexi(CFSDExcelTable* t) { return static_cast<CFlexiExcelTable*>(t); }

// An int cell of the row with this ID; -1 for a missing row (after the
// table's assertion), the schema default for an empty cell.
int IntByID(CFSDExcelTable* table, int id, int column) {
  int value = -1;
  table->Get(table->FindLn(0, id), column, value, -1);
  return value;
}

// A text cell of the row with this ID; the column's default (empty) text for
// a missing row.
std::string TextByID(CFSDExcelTable* table, int id, int column) {
  const std::string* s = Flexi(table)->GetStringFieldValue(table->FindLn(0, id), column);
  // The text is copied, so the caller's string does not depend on the table staying loaded.
  return s ? *s : std::string();
}

// Every draw reseeds from the whole seconds of the clock, then takes one value.
long Draw() {
  // The same seed gives the same first value, so draws within one second are equal and differ only
  // by the divisor applied to them: a draw of 137 gives 37 with % 100 and 7 with % 10.
  srand48(static_cast<long>(engine::Clock::now().seconds));
  return lrand48();
}

// An equipment image, or the configuration's when the piece is -1 or its
// cell is empty.
std::string EquipImage(int equipID, int column,
                       const std::string& (CGlobalConfig::*fallback)() const) {
  // -1 must not reach the table, where looking up a missing row raises the assertion.
  if (equipID != -1) {
    std::string res = TextByID(GetEquipInfoTable(), equipID, column);
    if (!res.empty()) return res;
  }
  // Without a configuration the result is empty text, so callers must be ready for an empty name.
  CGlobalConfig* config = CSingleton<CGlobalConfig>::g_pSingleton;
  return config ? (config->*fallback)() : std::string();
}

}  // namespace

// ---------------------------------------------------------------- chapters and stages

void CStageService::chooseFirstStoryStage() {
  setGameMode(ITEM_MODE_STORY);
  // The order matters: the stage is looked up in the chapter just stored, and the stage-info row
  // is copied from that stage. A chapter ID with no row leaves both of them at -1.
  m_nChapterID = getFirstChapterID();
  m_nStageID = getFirstStageID(m_nChapterID);
  m_nDifficulty = 1;
  m_nStageInfoID = m_nStageID;  // the first difficulty's row is the stage's own
}

// The index counts from 0, so the last of five stages has index 4. It is not checked here; the
// caller must keep it within the row's stage columns.
int CStageService::getStageID(int chapterID, int index) const {
  return IntByID(GetChapterListTable(), chapterID, CChapterListTable::StageColumn(index));
}

// Scans the chapter's stage columns for the current stage and returns its right-hand neighbour.
// With stages 11, 12 and 13, a current stage of 12 gives 13, while 13 gives -1. A missing chapter
// row reads as a count of -1, so the loop never runs and the answer is again -1.
int CStageService::getNextStageId() const {
  int count = IntByID(GetChapterListTable(), m_nChapterID, CChapterListTable::StageCount);
  // The row has no stage columns past the last; a damaged count must not
  // turn the scan into billions of failed reads. The answer is the same.
  if (count > CChapterListTable::MaxStages) {
    ENGINE_LOGE("ChapterList: chapter %d has StageCount %d, more than its %d stage columns",
                m_nChapterID, count, static_cast<int>(CChapterListTable::MaxStages));
    count = CChapterListTable::MaxStages;
  }
  for (int i = 0; i < count; ++i) {
    if (getStageID(m_nChapterID, i) != m_nStageID) continue;
    return i + 1 < count ? getStageID(m_nChapterID, i + 1) : -1;
  }
  return -1;
}

int CStageService::getStageCount(int chapterID) const {
  int value = -1;
  GetChapterListTable()->Get(chapterID - 1, CChapterListTable::StageCount, value, -1);
  return value;
}

// The mode is ignored: the answer is the number of rows in the chapter table whatever is passed.
int CStageService::getChapterCountByMode(int /*mode*/) const {
  return static_cast<int>(GetChapterTable()->GetItemCount());
}

// First means the top row, not the smallest ID, so the row order of the table decides where the
// story begins.
int CStageService::getFirstChapterID() const {
  int value = -1;
  GetChapterTable()->Get(0, CChapterTable::ID, value, -1);
  return value;
}

int CStageService::getFirstStageID(int chapterID) const {
  return IntByID(GetChapterListTable(), chapterID, CChapterListTable::Stage1);
}

// Takes the chapter in the bottom row of the chapter table and compares the current stage with
// that chapter's last stage column. m_nChapterID plays no part; only m_nStageID is compared.
bool CStageService::isLastStageID() const {
  CFSDExcelTable* chapters = GetChapterTable();
  int last = -1;
  chapters->Get(static_cast<int>(chapters->GetItemCount()) - 1, CChapterTable::ID, last, -1);
  int count = IntByID(GetChapterListTable(), last, CChapterListTable::StageCount);
  return m_nStageID == getStageID(last, count - 1);
}

// Works in two steps: the chapter row gives a text ID, and the text table gives the words. The
// returned pointer is not a copy, so use it at once and do not keep it across a table reload.
const char* CStageService::getChapterName(int chapterID) const {
  CFSDExcelTable* chapters = GetChapterTable();
  int row = chapters->FindLn(0, chapterID);
  if (row < 0) return nullptr;
  int textID = -1;
  chapters->Get(row, CChapterTable::NameTextID, textID, -1);
  if (textID < 0) return nullptr;
  CFSDExcelTable* texts = GetTxtInfoTable();
  const std::string* s =
      Flexi(texts)->GetStringFieldValue(texts->FindLn(0, textID), CTxtInfo::Text);
  return s ? s->c_str() : nullptr;
}

// ---------------------------------------------------------------- stage-table rows

int CStageService::getStageCoin(int id) const {
  return IntByID(GetStageInfoTable(), id, CStageInfoTable::StageCoin);
}
int CStageService::getStageSkillID(int id) const {
  return IntByID(GetStageInfoTable(), id, CStageInfoTable::StageSkillID);
}
int CStageService::GetRewardEquipID(int id) const {
  return IntByID(GetStageInfoTable(), id, CStageInfoTable::RewardEquipID);
}
int CStageService::getDropBoxID(int id) const {
  return IntByID(GetStageInfoTable(), id, CStageInfoTable::DropBoxID);
}
// The cell holds a text ID rather than the name itself, hence the second lookup.
std::string CStageService::getStageName(int id) const {
  return getTxtString(IntByID(GetStageInfoTable(), id, CStageInfoTable::StageName));
}

// Expands the first and last cells into a full list: 12 and 14 give 12, 13, 14. A missing row, an
// empty first cell or a last below the first gives an empty list.
std::vector<int> CStageService::getDialogIDList(int id, bool opening) const {
  CFSDExcelTable* stages = GetStageInfoTable();
  int row = stages->FindLn(0, id);
  int first = 0, last = 0;
  if (row >= 0) {
    stages->Get(row, opening ? CStageInfoTable::OpenDialogFirst : CStageInfoTable::CloseDialogFirst,
                first, 0);
    stages->Get(row, opening ? CStageInfoTable::OpenDialogLast : CStageInfoTable::CloseDialogLast,
                last, 0);
  }
  std::vector<int> ids;
  if (first <= 0 || last < first) return ids;
  // A damaged range (last near INT_MAX) would overflow the count and ask for
  // gigabytes; no stage has anywhere near this many dialogs.
  constexpr int kMaxDialogs = 1000;
  // The count is worked out in long long so that a very wide range cannot wrap. Dialogs 12 to 5000
  // make 4989, so last becomes 12 + 1000 - 1 = 1011.
  if (static_cast<long long>(last) - first + 1 > kMaxDialogs) {
    ENGINE_LOGE("StageInfo: row %d lists dialogs %d to %d; only the first %d are used", id, first,
                last, kMaxDialogs);
    last = first + kMaxDialogs - 1;
  }
  for (int d = first; d <= last; ++d) ids.push_back(d);
  return ids;
}

// Uses m_nStageInfoID, not m_nStageID, so the NPC belongs to the row chosen for battle.
int CStageService::getCurNpcID() const {
  return IntByID(GetStageInfoTable(), m_nStageInfoID, CStageInfoTable::NpcID);
}

// ---------------------------------------------------------------- NPCs, dialogs, texts

std::string CStageService::getCurNpcImage() {
  // The ID is stored before the image is looked up, so m_nNpcID changes even when no image is
  // found.
  m_nNpcID = getCurNpcID();
  return getNpcImage(m_nNpcID);
}
std::string CStageService::getNpcImage(int npcID) const {
  return TextByID(GetNPCTable(), npcID, CNPCTable::NpcImage);
}
int CStageService::getDialogLeftOrRight(int id) const {
  return IntByID(GetDialogInfoTable(), id, CDialogInfo::LeftOrRight);
}
int CStageService::getDialogRoleID(int id) const {
  return IntByID(GetDialogInfoTable(), id, CDialogInfo::RoleID);
}
int CStageService::getDialogTxtID(int id) const {
  return IntByID(GetDialogInfoTable(), id, CDialogInfo::TxtID);
}
std::string CStageService::getTxtString(int textID) const { return FindText(textID); }

// ---------------------------------------------------------------- items and equipment

int CStageService::getItemEffectID(int itemID) const {
  return IntByID(GetItemInfoTable(), itemID, CItemInfo::ItemEffectID);
}
int CStageService::getBuffEffectID(int itemID) const {
  return IntByID(GetItemInfoTable(), itemID, CItemInfo::BuffEffectID);
}

// Stops at the first match; an empty list gives false. Each ID is looked up in the item table, so
// an ID without a row raises the table's assertion.
bool CStageService::isHaveRelifeItem(std::vector<int> itemIDs) const {
  for (int id : itemIDs)
    if (getBuffEffectID(id) == 15) return true;
  return false;
}

// The table stores the mode plus one: story (0) matches cells holding 1, endless (1) those holding
// 2. An empty cell reads as 0 and so matches none of the four named modes. IDs come back in row
// order.
std::vector<int> CStageService::getItemListByMode(ENUM_ITEM_MODE_TYPE mode) const {
  std::vector<int> ids;
  CFSDExcelTable* items = GetItemInfoTable();
  for (uint32_t r = 0; r < items->GetItemCount(); ++r) {
    int m = 0, id = -1;
    items->Get(static_cast<int>(r), CItemInfo::Mode, m, 0);
    if (m != static_cast<int>(mode) + 1) continue;
    items->Get(static_cast<int>(r), CItemInfo::ID, id, -1);
    ids.push_back(id);
  }
  return ids;
}

// Kinds are stored one higher than the argument, as modes are for items: kind 0 collects the rows
// whose type cell is 1.
std::vector<int> CStageService::getAllEquipID(int kind) const {
  std::vector<int> ids;
  CFSDExcelTable* equips = GetEquipInfoTable();
  for (uint32_t r = 0; r < equips->GetItemCount(); ++r) {
    int k = 0, id = -1;
    equips->Get(static_cast<int>(r), CEquipInfo::EquipType, k, 0);
    if (k != kind + 1) continue;
    equips->Get(static_cast<int>(r), CEquipInfo::ID, id, -1);
    ids.push_back(id);
  }
  return ids;
}

int CStageService::getEquipHP(int id) const {
  return IntByID(GetEquipInfoTable(), id, CEquipInfo::HP);
}
int CStageService::getEquipMP(int id) const {
  return IntByID(GetEquipInfoTable(), id, CEquipInfo::MP);
}
int CStageService::getEquipAttack(int id) const {
  return IntByID(GetEquipInfoTable(), id, CEquipInfo::Attack);
}

std::string CStageService::getDressRes(int id) const {
  return EquipImage(id, CEquipInfo::DressRes, &CGlobalConfig::getPlayerDressRes);
}
std::string CStageService::getHeadBeHitRes(int id) const {
  return EquipImage(id, CEquipInfo::HeadBeHitRes, &CGlobalConfig::getPlayerBeHitHeadRes);
}
std::string CStageService::getHeadAttackRes(int id) const {
  return EquipImage(id, CEquipInfo::HeadAttackRes, &CGlobalConfig::getPlayerAttackHeadRes);
}
std::string CStageService::getHeadNormalRes(int id) const {
  return EquipImage(id, CEquipInfo::HeadNormalRes, &CGlobalConfig::getPlayerNormalHeadRes);
}

// The ID alone decides the table: 100 is looked up as equipment, 101 as an item. New equipment
// must therefore keep its ID below 101, and new items theirs at 101 or above.
std::string CStageService::getDropItemIconRes(int id) const {
  if (id < 101) return TextByID(GetEquipInfoTable(), id, CEquipInfo::IconRes);
  return TextByID(GetItemInfoTable(), id, CItemInfo::IconRes);
}

// Picks a group by percentage, then a count between that group's smallest and largest. If no group
// qualifies, or the chosen one has no item, one of the first ten groups is taken instead. All
// draws in the same second share one value, so the group and the count are linked.
std::vector<int> CStageService::getRandomItemInfo(int dropBoxID) const {
  long r = Draw() % 100;
  CFSDExcelTable* drops = GetDropBoxEndlessModeTable();
  int row = drops->FindLn(0, dropBoxID);
  if (!ENGINE_ASSERT(row >= 0, "getRandomItemInfo: no such drop box")) return {-1, -1};

  auto read = [&](int k, int& item, int& lo, int& hi) {
    drops->Get(row, CDropBoxEndlessMode::ItemIDColumn(k), item, -1);
    drops->Get(row, CDropBoxEndlessMode::MinCountColumn(k), lo, -1);
    drops->Get(row, CDropBoxEndlessMode::MaxCountColumn(k), hi, -1);
  };
  // hi < lo is bad data; the smallest count stands rather than a division by
  // zero or a negative spread.
  auto count = [&](int lo, int hi) {
    if (hi < lo) {
      ENGINE_LOGE("DropBoxEndlessMode: box %d has a group whose largest count %d is below %d",
                  dropBoxID, hi, lo);
      return lo;
    }
    // The + 1 makes the largest count reachable: with 2 and 5 the remainder runs from 0 to 3,
    // giving 2 to 5. Equal limits always give that one count.
    return lo + static_cast<int>(Draw() % (static_cast<long>(hi) - lo + 1));
  };

  int item = -1, lo = -1, hi = -1, n = -1;
  bool chosen = false;
  for (int k = 0; k < CDropBoxEndlessMode::Groups; ++k) {
    int chance = 0;
    // Chances are in hundredths of a percent and should rise from group to group. With 3000 and
    // 6000, r from 0 to 29 takes the first group and 30 to 59 the second. An empty cell reads as 0
    // and can never be chosen.
    drops->Get(row, CDropBoxEndlessMode::ChanceColumn(k), chance, 0);
    // Thresholds, not shares: the first group whose percentage exceeds r.
    // Compared exactly (chance / 100 > r): in single precision 6000 / 10000
    // * 100 rounds above 60 and would let r = 60 through a 60 % threshold.
    if (static_cast<long long>(chance) > static_cast<long long>(r) * 100) {
      read(k, item, lo, hi);
      n = count(lo, hi);
      chosen = true;
      break;
    }
  }
  // This fallback ignores the chance cells. It may land on an empty group, and the result is then
  // {-1, -1}, the same as for a missing box.
  if (!chosen || item == -1) {
    int k = static_cast<int>(Draw() % 10);
    read(k, item, lo, hi);
    n = count(lo, hi);
  }
  return {item, n};
}
