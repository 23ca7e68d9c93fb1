/*
 * Declares the column layout of each game table, hands out the shared instances, loads and empties
 * them, and answers ID lookups. A column list drives everything: the table's constructor passes it
 * to DeclareFields, and the table registry exposes the same list together with the file name,
 * accessor and factory. Loading walks the registry and fills the instances behind the accessors. A
 * lookup then finds a row by the ID in column 0 and reads a cell; names and descriptions need a
 * second step, since the cell holds an ID into the text table. Lookups therefore give useful
 * results only after LoadGameTables.
 */
#include "GameTables.h"

#include "engine/log.h"

namespace {

typedef std::vector<SGameTableColumn> Columns;

// Declares the schema from its column list; the same list names the header
// row of the spreadsheet export and the JSON keys of the tools.
void DeclareFields(CFSDExcelTable& table, const Columns& cols) {
  // Null for tables that derive straight from CFSDExcelTable, such as CBulletTable; those may hold
  // only numeric columns.
  CFlexiExcelTable* flexi = dynamic_cast<CFlexiExcelTable*>(&table);
  for (size_t i = 0; i < cols.size(); ++i) {
    // The position in the list becomes the column index, so the list must keep the order of the
    // class's enum in the header. Unnamed entries hold their places: removing one would shift all
    // later columns away from their enum values.
    int index = static_cast<int>(i);
    const SGameTableColumn& c = cols[i];
    switch (c.type) {
      case 'u':
        // The schema keeps every default as a double; it is converted here to the column's own
        // type, so that -1 stays -1 in an int column.
        table.AddField<uint32_t>(index, static_cast<uint32_t>(c.defaultValue));
        break;
      case 'i':
        table.AddField<int>(index, static_cast<int>(c.defaultValue));
        break;
      case 'f':
        table.AddField<float>(index, static_cast<float>(c.defaultValue));
        break;
      case 's':
        if (ENGINE_ASSERT(flexi != nullptr, "string column in a table without a pool"))
          flexi->AddStringField(index, "");
        break;
      default:
        ENGINE_ASSERT(false, "unknown column type");
        break;
    }
  }
  table.EndAddField();
}

SGameTableColumn U(const char* name) { return {name, 'u', 0}; }
SGameTableColumn I(const char* name, double def) { return {name, 'i', def}; }
SGameTableColumn F(const char* name) { return {name, 'f', 0}; }
SGameTableColumn S(const char* name) { return {name, 's', 0}; }

const Columns& ChapterColumns() {
  // A function-local static is built on first use, so a table constructor can ask for its list at
  // any time, even during static initialisation. The returned reference stays valid after the
  // call.
  static const Columns c = {U("ID"), U("NameTextID"), S("PictureRes"), U("")};
  return c;
}

// Two fixed columns and thirty stage columns make the 32 of FieldCount. The names count from 1 but
// StageColumn counts from 0: StageColumn(0) is column 2, named "Stage1", and StageColumn(29) is
// column 31, named "Stage30".
const Columns& ChapterListColumns() {
  static const Columns c = [] {
    Columns v = {U("ChapterID"), U("StageCount")};
    for (int i = 1; i <= 30; ++i) v.push_back({"Stage" + std::to_string(i), 'u', 0});
    return v;
  }();
  return c;
}

// The unnamed entries matter here: two after StageName put OpenDialogFirst at 5, one puts NpcID at
// 10, and seven more put StageCoin at 18.
const Columns& StageInfoColumns() {
  static const Columns c = {U("ID"),
                            U("ChapterID"),
                            U("StageName"),
                            S(""),
                            U(""),
                            U("OpenDialogFirst"),
                            U("OpenDialogLast"),
                            U("CloseDialogFirst"),
                            U("CloseDialogLast"),
                            U(""),
                            U("NpcID"),
                            U(""),
                            U(""),
                            U(""),
                            U(""),
                            U(""),
                            U(""),
                            U(""),
                            U("StageCoin"),
                            U("StageSkillID"),
                            U("RewardEquipID"),
                            U("DropBoxID"),
                            U("")};
  return c;
}

const Columns& NPCColumns() {
  static const Columns c = {U("ID"),     U(""),         U("NameTextID"), S("NpcImage"), U("HP"),
                            U("Attack"), U("SkillID1"), U("SkillID2"),   U("SkillID3")};
  return c;
}

const Columns& DialogColumns() {
  static const Columns c = {U("ID"), U("LeftOrRight"), U("RoleID"), U("TxtID")};
  return c;
}

const Columns& TxtColumns() {
  static const Columns c = {U("ID"), S("Text")};
  return c;
}

const Columns& ItemColumns() {
  static const Columns full = {U("ID"),      U("NameTextID"),   U("Mode"),         U("DescTextID"),
                               S("IconRes"), U("ItemEffectID"), U("BuffEffectID"), U("Cost")};
  return full;
}

const Columns& EquipColumns() {
  static const Columns c = {U("ID"),
                            U(""),
                            U("NameTextID"),
                            U("EquipType"),
                            U("DescTextID"),
                            S("IconRes"),
                            S("HeadNormalRes"),
                            S("HeadAttackRes"),
                            S("HeadBeHitRes"),
                            S("DressRes"),
                            U("HP"),
                            U("MP"),
                            U("Attack"),
                            U("Cost")};
  return c;
}

// References to other rows default to -1 and not 0, so an empty cell can be told from a real ID.
// NamedText turns a negative text ID into null, and GetSkillSoundEffect passes the -1 on to its
// caller.
const Columns& SkillColumns() {
  static const Columns c = {I("ID", 0),
                            I("", 0),
                            I("NameTextID", -1),
                            I("DescTextID", -1),
                            I("GroupID", -1),
                            I("Level", 0),
                            F("CostMP"),
                            F("CoolDown"),
                            S("IconGraphFile"),
                            I("", 1),
                            I("CanRebound", 0),
                            I("", 0),
                            I("", 0),
                            I("", 0),
                            I("", 0),
                            I("PlayAnimation", 0),
                            I("SoundID", -1),
                            I("BulletID1", -1),
                            I("BulletID2", -1)};
  return c;
}

// No string columns: CBulletTable derives from CFSDExcelTable and has no string pool. Adding one
// here also requires changing the base class to CFlexiExcelTable, or the assertion in
// DeclareFields fires. The buffer and action tables follow the same rule.
const Columns& BulletColumns() {
  static const Columns c = {I("ID", 0),       I("", 0),   I("TargetType", 1),
                            I("FlyType", 1),  F("Speed"), I("FlyEffectID", -1),
                            I("BufferID", -1)};
  return c;
}

const Columns& BufferColumns() {
  static const Columns c = {I("ID", 0),           I("", 0),          I("RoundType", 0),
                            I("DurationType", 0), F("Duration"),     I("EffectID", -1),
                            I("ActionID1", -1),   I("ActionID2", -1)};
  return c;
}

const Columns& ActionColumns() {
  static const Columns c = {I("ID", 0), I("", 0),          I("Condition", 0), I("OperationType", 0),
                            F("Param"), I("EffectID", -1), I("", -1)};
  return c;
}

const Columns& GraphicEffectColumns() {
  static const Columns c = {I("ID", 0), I("", 0), S("GraphFile"), S("Sequence"), I("", -1)};
  return c;
}

// One ID column and ten groups of four make the 41 of FieldCount. The names count groups from 1,
// the column helpers from 0: group k = 2 is "ItemID3" to "MaxCount3" in columns 9 to 12, and
// ItemIDColumn(2) is 4 * 2 + 1 = 9.
const Columns& DropBoxColumns() {
  static const Columns c = [] {
    Columns v = {U("ID")};
    for (int k = 1; k <= 10; ++k) {
      std::string n = std::to_string(k);
      v.push_back({"ItemID" + n, 'u', 0});
      v.push_back({"Chance" + n, 'u', 0});
      v.push_back({"MinCount" + n, 'u', 0});
      v.push_back({"MaxCount" + n, 'u', 0});
    }
    return v;
  }();
  return c;
}

const Columns& SoundColumns() {
  static const Columns c = {U("ID"), U(""), S("FileName")};
  return c;
}

// Gives each table class a plain function of the same signature, which is what the create pointer
// in SGameTableInfo needs. Each call allocates a new table, separate from the shared instance.
template <typename T>
CFSDExcelTable* Create() {
  return new T;
}

}  // namespace

// All the table constructors work alike: the base receives FieldCount, then the body declares the
// columns. FieldCount must equal the length of the list, so a new column means changing both. The
// dynamic_cast in DeclareFields works at this point because the base classes are already
// constructed when the body runs.
CChapterTable::CChapterTable() : CFlexiExcelTable(FieldCount, 0) {
  DeclareFields(*this, ChapterColumns());
}
CChapterListTable::CChapterListTable() : CFlexiExcelTable(FieldCount, 0) {
  DeclareFields(*this, ChapterListColumns());
}
CStageInfoTable::CStageInfoTable() : CFlexiExcelTable(FieldCount, 0) {
  DeclareFields(*this, StageInfoColumns());
}
CNPCTable::CNPCTable() : CFlexiExcelTable(FieldCount, 0) { DeclareFields(*this, NPCColumns()); }
CDialogInfo::CDialogInfo() : CFlexiExcelTable(FieldCount, 0) {
  DeclareFields(*this, DialogColumns());
}
CTxtInfo::CTxtInfo() : CFlexiExcelTable(FieldCount, 0) { DeclareFields(*this, TxtColumns()); }
CItemInfo::CItemInfo() : CFlexiExcelTable(FieldCount, 0) { DeclareFields(*this, ItemColumns()); }
CEquipInfo::CEquipInfo() : CFlexiExcelTable(FieldCount, 0) { DeclareFields(*this, EquipColumns()); }
CSkillTable::CSkillTable() : CFlexiExcelTable(FieldCount, 0) {
  DeclareFields(*this, SkillColumns());
}
CBulletTable::CBulletTable() : CFSDExcelTable(FieldCount, 0) {
  DeclareFields(*this, BulletColumns());
}
CBufferTable::CBufferTable() : CFSDExcelTable(FieldCount, 0) {
  DeclareFields(*this, BufferColumns());
}
CActionTable::CActionTable() : CFSDExcelTable(FieldCount, 0) {
  DeclareFields(*this, ActionColumns());
}
CGraphicEffectTable::CGraphicEffectTable() : CFlexiExcelTable(FieldCount, 0) {
  DeclareFields(*this, GraphicEffectColumns());
}
CDropBoxEndlessMode::CDropBoxEndlessMode() : CFlexiExcelTable(FieldCount, 0) {
  DeclareFields(*this, DropBoxColumns());
}
CSoundEffect::CSoundEffect() : CFlexiExcelTable(FieldCount, 0) {
  DeclareFields(*this, SoundColumns());
}

// The static inside each accessor is constructed on the first call, and C++ makes that
// initialisation happen once even with several threads. The result is typed as the base class;
// lookups that read strings cast it back to CFlexiExcelTable, which is valid only for classes
// declared with that base.
#define GAME_TABLE_ACCESSOR(Accessor, Class) \
  CFSDExcelTable* Accessor() {               \
    static Class table;                      \
    return &table;                           \
  }

GAME_TABLE_ACCESSOR(GetChapterTable, CChapterTable)
GAME_TABLE_ACCESSOR(GetChapterListTable, CChapterListTable)
GAME_TABLE_ACCESSOR(GetStageInfoTable, CStageInfoTable)
GAME_TABLE_ACCESSOR(GetNPCTable, CNPCTable)
GAME_TABLE_ACCESSOR(GetDialogInfoTable, CDialogInfo)
GAME_TABLE_ACCESSOR(GetTxtInfoTable, CTxtInfo)
GAME_TABLE_ACCESSOR(GetItemInfoTable, CItemInfo)
GAME_TABLE_ACCESSOR(GetEquipInfoTable, CEquipInfo)
GAME_TABLE_ACCESSOR(GetSkillTable, CSkillTable)
GAME_TABLE_ACCESSOR(GetBulletTable, CBulletTable)
GAME_TABLE_ACCESSOR(GetBufferTable, CBufferTable)
GAME_TABLE_ACCESSOR(GetActionTable, CActionTable)
GAME_TABLE_ACCESSOR(GetGraphicEffectTable, CGraphicEffectTable)
GAME_TABLE_ACCESSOR(GetDropBoxEndlessModeTable, CDropBoxEndlessMode)
GAME_TABLE_ACCESSOR(GetSoundEffectTable, CSoundEffect)

#undef GAME_TABLE_ACCESSOR

const std::vector<SGameTableInfo>& GetGameTableList() {
  // The order of the entries is the load order. Every file name must end in a four-character
  // extension, because FindGameTable cuts exactly four characters off it. The list stores
  // functions, not tables, so building it constructs no table.
  static const std::vector<SGameTableInfo> list = {
      {"ChapterInfo.txt", "CChapterTable", GetChapterTable, Create<CChapterTable>, ChapterColumns},
      {"ChapterList.txt", "CChapterListTable", GetChapterListTable, Create<CChapterListTable>,
       ChapterListColumns},
      {"StageInfo.txt", "CStageInfoTable", GetStageInfoTable, Create<CStageInfoTable>,
       StageInfoColumns},
      {"NPCInfo.txt", "CNPCTable", GetNPCTable, Create<CNPCTable>, NPCColumns},
      {"DialogInfo.txt", "CDialogInfo", GetDialogInfoTable, Create<CDialogInfo>, DialogColumns},
      {"TxtInfo.txt", "CTxtInfo", GetTxtInfoTable, Create<CTxtInfo>, TxtColumns},
      {"ItemInfo.txt", "CItemInfo", GetItemInfoTable, Create<CItemInfo>, ItemColumns},
      {"EquipInfo.txt", "CEquipInfo", GetEquipInfoTable, Create<CEquipInfo>, EquipColumns},
      {"SkillTable.txt", "CSkillTable", GetSkillTable, Create<CSkillTable>, SkillColumns},
      {"BulletTable.txt", "CBulletTable", GetBulletTable, Create<CBulletTable>, BulletColumns},
      {"BufferTable.txt", "CBufferTable", GetBufferTable, Create<CBufferTable>, BufferColumns},
      {"ActionTable.txt", "CActionTable", GetActionTable, Create<CActionTable>, ActionColumns},
      {"GraphicEffectTable.txt", "CGraphicEffectTable", GetGraphicEffectTable,
       Create<CGraphicEffectTable>, GraphicEffectColumns},
      {"DropBoxEndlessMode.txt", "CDropBoxEndlessMode", GetDropBoxEndlessModeTable,
       Create<CDropBoxEndlessMode>, DropBoxColumns},
      {"SoundEffectTable.txt", "CSoundEffect", GetSoundEffectTable, Create<CSoundEffect>,
       SoundColumns},
  };
  return list;
}

// Compares names without folder and extension: "data/StageInfo.bin" loses "data/", then ".bin",
// and "StageInfo" matches the entry "StageInfo.txt". Only '/' separates folders, and the
// comparison is case-sensitive. The result points into the static list, so the caller must not
// free it.
const SGameTableInfo* FindGameTable(const std::string& fileName) {
  std::string base = fileName;
  size_t slash = base.find_last_of('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  for (const SGameTableInfo& t : GetGameTableList()) {
    std::string name = t.file;
    if (name.substr(0, name.size() - 4) == base) return &t;
  }
  return nullptr;
}

int LoadGameTables() {
  int loaded = 0;
  // A failed table does not stop the others. Comparing the returned count with the size of the
  // list tells a caller whether any failed, but not which.
  for (const SGameTableInfo& t : GetGameTableList())
    if (LoadExcelTable(t.file, t.accessor())) ++loaded;
  return loaded;
}

void UnloadGameTables() {
  // The accessor constructs a table that has not been used yet, so this is valid even before any
  // load.
  for (const SGameTableInfo& t : GetGameTableList()) t.accessor()->Reset();
}

// ------------------------------------------------------------------ lookups

namespace {

// The downcast is valid because CTxtInfo derives from CFlexiExcelTable.
CFlexiExcelTable* TxtTable() { return static_cast<CFlexiExcelTable*>(GetTxtInfoTable()); }

// Text column 1 of the text row `textID`. A missing text row reads the
// column's default (the empty text) after the row-range assertion.
const char* TextOf(int textID) {
  CFlexiExcelTable* txt = TxtTable();
  const std::string* s = txt->GetStringFieldValue(txt->FindLn(0, textID), CTxtInfo::Text);
  return s ? s->c_str() : nullptr;
}

// Equipment and skill pattern: null for a missing row or a negative text ID.
const char* NamedText(CFSDExcelTable* table, int id, int column) {
  int row = table->FindLn(0, id);
  // FindLn reports a missing row with a negative number. Returning here keeps that number out of
  // the Get below.
  if (row < 0) return nullptr;
  int textID = -1;
  table->Get(row, column, textID, -1);
  // The schema default decides what an empty cell means. A skill's text columns default to -1, so
  // the result is null; the equipment columns default to 0, so text row 0 is looked up instead.
  if (textID < 0) return nullptr;
  return TextOf(textID);
}

// Item pattern: no row check; a missing item reads text ID 0.
const char* ItemText(uint32_t id, int column) {
  CFSDExcelTable* items = GetItemInfoTable();
  int textID = 0;
  items->Get(items->FindLn(0, static_cast<int>(id)), column, textID, 0);
  CFlexiExcelTable* txt = TxtTable();
  int row = txt->FindLn(0, textID);
  // Checked before reading, so a missing text gives "" without the assertion that TextOf would
  // raise. Unlike NamedText, this function does not return null, so item callers can use the
  // result directly.
  if (row < 0) return "";
  const std::string* s = txt->GetStringFieldValue(row, CTxtInfo::Text);
  return s ? s->c_str() : "";
}

}  // namespace

const char* GetString(uint32_t id) {
  CFlexiExcelTable* txt = TxtTable();
  int row = txt->FindLn(0, static_cast<int>(id));
  // A missing ID is treated as an error in the data: it is reported, and the caller receives the
  // visible word "null", not a null pointer. Use FindText where the text may be absent.
  if (!ENGINE_ASSERT(row >= 0, "String not exist !")) return "null";
  const std::string* s = txt->GetStringFieldValue(row, CTxtInfo::Text);
  return s ? s->c_str() : "null";
}

std::string FindText(int id) {
  CFlexiExcelTable* txt = TxtTable();
  int row = txt->FindLn(0, id);
  if (row < 0) return std::string();
  const std::string* s = txt->GetStringFieldValue(row, CTxtInfo::Text);
  // Returns a copy, so the caller's string does not depend on the table's storage.
  return s ? *s : std::string();
}

const char* GetItemName(uint32_t id) { return ItemText(id, CItemInfo::NameTextID); }
const char* GetItemDesc(uint32_t id) { return ItemText(id, CItemInfo::DescTextID); }

// The row is not checked first, as in ItemText; a null string result becomes "". GetEquipIconRes
// differs: it returns null for a missing row, so its callers must test for that.
const char* GetItemIconRes(uint32_t id) {
  CFlexiExcelTable* items = static_cast<CFlexiExcelTable*>(GetItemInfoTable());
  const std::string* s =
      items->GetStringFieldValue(items->FindLn(0, static_cast<int>(id)), CItemInfo::IconRes);
  return s ? s->c_str() : "";
}

uint32_t GetItemCost(uint32_t id) {
  CFSDExcelTable* items = GetItemInfoTable();
  int row = items->FindLn(0, static_cast<int>(id));
  // The starting 0 is the answer for an unknown item, so a price of 0 does not prove that the item
  // exists.
  uint32_t cost = 0;
  if (row >= 0) items->Get(row, CItemInfo::Cost, cost, 0u);
  return cost;
}

const char* GetEquipName(uint32_t id) {
  return NamedText(GetEquipInfoTable(), static_cast<int>(id), CEquipInfo::NameTextID);
}

const char* GetEquipInstruction(uint32_t id) {
  return NamedText(GetEquipInfoTable(), static_cast<int>(id), CEquipInfo::DescTextID);
}

const char* GetEquipIconRes(uint32_t id) {
  CFlexiExcelTable* equips = static_cast<CFlexiExcelTable*>(GetEquipInfoTable());
  int row = equips->FindLn(0, static_cast<int>(id));
  if (row < 0) return nullptr;
  const std::string* s = equips->GetStringFieldValue(row, CEquipInfo::IconRes);
  return s ? s->c_str() : nullptr;
}

// Same rule as GetItemCost: an unknown ID costs 0.
uint32_t GetEquipCost(uint32_t id) {
  CFSDExcelTable* equips = GetEquipInfoTable();
  int row = equips->FindLn(0, static_cast<int>(id));
  uint32_t cost = 0;
  if (row >= 0) equips->Get(row, CEquipInfo::Cost, cost, 0u);
  return cost;
}

// Null when the skill has no row or its text ID is negative, so callers must check before using
// the result. GetSkillDescribe and the equipment texts share this through NamedText.
const char* GetSkillName(int id) { return NamedText(GetSkillTable(), id, CSkillTable::NameTextID); }

const char* GetSkillDescribe(int id) {
  return NamedText(GetSkillTable(), id, CSkillTable::DescTextID);
}

int GetSkillSoundEffect(int id) {
  CFSDExcelTable* skills = GetSkillTable();
  int row = skills->FindLn(0, id);
  // A missing skill and an empty sound cell both give -1, since -1 is also the schema default of
  // SoundID.
  int sound = -1;
  if (row >= 0) skills->Get(row, CSkillTable::SoundID, sound, -1);
  return sound;
}

bool CanPlayAnimation(int id) {
  CFSDExcelTable* skills = GetSkillTable();
  int row = skills->FindLn(0, id);
  if (row < 0) return false;
  int play = 0;
  skills->Get(row, CSkillTable::PlayAnimation, play, 0);
  // Only exactly 1 counts as yes; any other number, an empty cell (default 0) and a missing skill
  // all give false.
  return play == 1;
}

float GetActionOperate(int id) {
  CFSDExcelTable* actions = GetActionTable();
  int row = actions->FindLn(0, id);
  // 0 stands for a missing action as well as for an empty Param cell, so the caller cannot tell
  // the two apart.
  float param = 0.f;
  if (row >= 0) actions->Get(row, CActionTable::Param, param, 0.f);
  return param;
}
