// The fifteen game tables: their classes, schemas, accessors and the lookups
// that turn an ID into a name, a description, an icon or a price.
//
// Each table has one process-wide instance, made by the first call of its
// accessor (which declares the schema) and destroyed when the process ends.
// Column 0 is the row ID in every table; rows are found with FindLn(0, id).
// Reading an empty typed cell yields the schema default listed in the .cpp,
// whatever default the reader passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FSDExcelTable.h"

// One column of a game table's schema. type: 'u' unsigned 32-bit, 'i' int,
// 'f' float, 's' string. An empty name marks a column no part of the game reads.
struct SGameTableColumn {
  std::string name;
  char type;
  double defaultValue;
};

class CChapterTable : public CFlexiExcelTable {
 public:
  enum { ID = 0, NameTextID = 1, PictureRes = 2, FieldCount = 4 };
  CChapterTable();
};

class CChapterListTable : public CFlexiExcelTable {
 public:
  enum { ChapterID = 0, StageCount = 1, Stage1 = 2, MaxStages = 30, FieldCount = 32 };
  // Column of stage number i (from 0) of a chapter.
  static int StageColumn(int i) { return Stage1 + i; }
  CChapterListTable();
};

class CStageInfoTable : public CFlexiExcelTable {
 public:
  enum {
    ID = 0,
    ChapterID = 1,
    StageName = 2,
    OpenDialogFirst = 5,
    OpenDialogLast = 6,
    CloseDialogFirst = 7,
    CloseDialogLast = 8,
    NpcID = 10,
    StageCoin = 18,
    StageSkillID = 19,
    RewardEquipID = 20,
    DropBoxID = 21,
    FieldCount = 23
  };
  CStageInfoTable();
};

class CNPCTable : public CFlexiExcelTable {
 public:
  enum {
    ID = 0,
    NameTextID = 2,
    NpcImage = 3,
    HP = 4,
    Attack = 5,
    SkillID1 = 6,
    SkillID2 = 7,
    SkillID3 = 8,
    FieldCount = 9
  };
  CNPCTable();
};

class CDialogInfo : public CFlexiExcelTable {
 public:
  enum { ID = 0, LeftOrRight = 1, RoleID = 2, TxtID = 3, FieldCount = 4 };
  CDialogInfo();
};

class CTxtInfo : public CFlexiExcelTable {
 public:
  enum { ID = 0, Text = 1, FieldCount = 2 };
  CTxtInfo();
};

class CItemInfo : public CFlexiExcelTable {
 public:
  enum {
    ID = 0,
    NameTextID = 1,
    Mode = 2,
    DescTextID = 3,
    IconRes = 4,
    ItemEffectID = 5,
    BuffEffectID = 6,
    Cost = 7,
    FieldCount = 8
  };
  CItemInfo();
};

class CEquipInfo : public CFlexiExcelTable {
 public:
  enum {
    ID = 0,
    NameTextID = 2,
    EquipType = 3,
    DescTextID = 4,
    IconRes = 5,
    HeadNormalRes = 6,
    HeadAttackRes = 7,
    HeadBeHitRes = 8,
    DressRes = 9,
    HP = 10,
    MP = 11,
    Attack = 12,
    Cost = 13,
    FieldCount = 14
  };
  CEquipInfo();
};

class CSkillTable : public CFlexiExcelTable {
 public:
  enum {
    ID = 0,
    NameTextID = 2,
    DescTextID = 3,
    GroupID = 4,
    Level = 5,
    CostMP = 6,
    CoolDown = 7,
    IconGraphFile = 8,
    CanRebound = 10,
    PlayAnimation = 15,
    SoundID = 16,
    BulletID1 = 17,
    BulletID2 = 18,
    FieldCount = 19
  };
  CSkillTable();
};

class CBulletTable : public CFSDExcelTable {
 public:
  enum {
    ID = 0,
    TargetType = 2,
    FlyType = 3,
    Speed = 4,
    FlyEffectID = 5,
    BufferID = 6,
    FieldCount = 7
  };
  CBulletTable();
};

class CBufferTable : public CFSDExcelTable {
 public:
  enum {
    ID = 0,
    RoundType = 2,
    DurationType = 3,
    Duration = 4,
    EffectID = 5,
    ActionID1 = 6,
    ActionID2 = 7,
    FieldCount = 8
  };
  CBufferTable();
};

class CActionTable : public CFSDExcelTable {
 public:
  enum { ID = 0, Condition = 2, OperationType = 3, Param = 4, EffectID = 5, FieldCount = 7 };
  CActionTable();
};

class CGraphicEffectTable : public CFlexiExcelTable {
 public:
  enum { ID = 0, GraphFile = 2, Sequence = 3, FieldCount = 5 };
  CGraphicEffectTable();
};

class CDropBoxEndlessMode : public CFlexiExcelTable {
 public:
  enum { ID = 0, Groups = 10, FieldCount = 41 };
  // Columns of drop group k (0 to 9).
  static int ItemIDColumn(int k) { return 4 * k + 1; }
  static int ChanceColumn(int k) { return 4 * k + 2; }
  static int MinCountColumn(int k) { return 4 * k + 3; }
  static int MaxCountColumn(int k) { return 4 * k + 4; }
  CDropBoxEndlessMode();
};

class CSoundEffect : public CFlexiExcelTable {
 public:
  enum { ID = 0, FileName = 2, FieldCount = 3 };
  CSoundEffect();
};

CFSDExcelTable* GetChapterTable();
CFSDExcelTable* GetChapterListTable();
CFSDExcelTable* GetStageInfoTable();
CFSDExcelTable* GetNPCTable();
CFSDExcelTable* GetDialogInfoTable();
CFSDExcelTable* GetTxtInfoTable();
CFSDExcelTable* GetItemInfoTable();
CFSDExcelTable* GetEquipInfoTable();
CFSDExcelTable* GetSkillTable();
CFSDExcelTable* GetBulletTable();
CFSDExcelTable* GetBufferTable();
CFSDExcelTable* GetActionTable();
CFSDExcelTable* GetGraphicEffectTable();
CFSDExcelTable* GetDropBoxEndlessModeTable();
CFSDExcelTable* GetSoundEffectTable();

// The tables in start-up load order, with what the table compiler and tests need.
struct SGameTableInfo {
  const char* file;               // "ChapterInfo.txt"; the binary file ends in ".bin"
  const char* className;          // "CChapterTable"
  CFSDExcelTable* (*accessor)();  // the process-wide instance
  CFSDExcelTable* (*create)();    // a fresh instance with the same schema, caller owns it
  const std::vector<SGameTableColumn>& (*columns)();
};
const std::vector<SGameTableInfo>& GetGameTableList();
// Entry for a file name such as "StageInfo.txt" or "StageInfo.bin" (path allowed); null if none.
const SGameTableInfo* FindGameTable(const std::string& fileName);

// Loads all fifteen tables in start-up order through LoadExcelTable; returns
// how many loaded. A missing or unreadable file leaves its table empty.
int LoadGameTables();
// Empties every game table (their schemas stay), so a later launch in the
// same process reads the files again.
void UnloadGameTables();

// Lookups. Text results point to strings owned by the text table, valid for
// the whole process.
const char* GetString(uint32_t id);
// The same text as a copy, empty and without a report when the ID has no row
// (names and descriptions that data may leave out).
std::string FindText(int id);
const char* GetItemName(uint32_t id);
const char* GetItemDesc(uint32_t id);
const char* GetItemIconRes(uint32_t id);
uint32_t GetItemCost(uint32_t id);
const char* GetEquipName(uint32_t id);
const char* GetEquipInstruction(uint32_t id);
const char* GetEquipIconRes(uint32_t id);
uint32_t GetEquipCost(uint32_t id);
const char* GetSkillName(int id);
const char* GetSkillDescribe(int id);
int GetSkillSoundEffect(int id);
bool CanPlayAnimation(int id);
float GetActionOperate(int id);
