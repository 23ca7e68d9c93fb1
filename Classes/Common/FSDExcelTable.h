// Fixed-schema tables. A table declares a numbered list of typed fields with
// defaults once, in its constructor. A row stores only the fields that differ
// from their defaults, 4 bytes each, packed in field order, plus one 16-bit
// offset per field into that data (0xFFFF: the field has its default).
// CFlexiExcelTable adds string fields whose texts live in one pool per table.
//
// Reading a typed field always yields a value: the stored one or the schema's
// default, never the caller's. The caller's default only matters for string
// fields and for conversions a field does not support.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ExcelTableMng.h"
#include "engine/log.h"

class CExcelTextTable;

class CFSDExcelTableFieldBase {
 public:
  virtual ~CFSDExcelTableFieldBase() {}
  // Converts a text cell; stores it at dst and returns true when it differs from the default.
  virtual bool ReadValue(const CExcelTextTable& table, int row, int column, uint8_t* dst) = 0;
  virtual int GetDataSize() const = 0;
  // 1 for a typed field, 0 for a string field.
  virtual int GetType() const { return 1; }
  virtual bool ReadValue(int& value, const uint8_t* src) const;
  virtual bool ReadValue(uint32_t& value, const uint8_t* src) const;
  virtual bool ReadValue(float& value, const uint8_t* src) const;
  virtual bool ReadValue(long long& value, const uint8_t* src) const;
  virtual bool GetDefaultValue(int& value) const;
  virtual bool GetDefaultValue(float& value) const;
  virtual bool GetDefaultValue(long long& value) const;
  virtual bool GetDefaultValue(uint32_t& value) const;
};

// T is int, uint32_t (the tables' "unsigned long": 32 bits on every target) or float.
template <typename T>
class CFSDExcelTableField : public CFSDExcelTableFieldBase {
 public:
  explicit CFSDExcelTableField(T defaultValue) : m_Default(defaultValue) {}
  bool ReadValue(const CExcelTextTable& table, int row, int column, uint8_t* dst) override;
  int GetDataSize() const override { return 4; }
  bool ReadValue(int& value, const uint8_t* src) const override;
  bool ReadValue(uint32_t& value, const uint8_t* src) const override;
  bool ReadValue(float& value, const uint8_t* src) const override;
  bool ReadValue(long long& value, const uint8_t* src) const override;
  bool GetDefaultValue(int& value) const override;
  bool GetDefaultValue(float& value) const override;
  bool GetDefaultValue(long long& value) const override;
  bool GetDefaultValue(uint32_t& value) const override;
  T GetDefault() const { return m_Default; }

 private:
  T m_Default;
};

// Stores an index into the table's string pool.
class CStringField : public CFSDExcelTableFieldBase {
 public:
  explicit CStringField(const char* defaultText) : m_strDefault(defaultText ? defaultText : "") {}
  bool ReadValue(const CExcelTextTable& table, int row, int column, uint8_t* dst) override;
  int GetDataSize() const override { return 4; }
  int GetType() const override { return 0; }
  bool ReadValue(int& value, const uint8_t* src) const override;
  // A string field holding its default has no pool index.
  bool GetDefaultValue(int& value) const override;
  const std::string& GetDefaultText() const { return m_strDefault; }

 private:
  std::string m_strDefault;
};

class CFSDExcelTable;

// Rows do not point to their table: every table operation that reaches into
// rows names itself here for the duration of the call (and restores the
// previous value afterwards).
struct CShareTableHelper {
  static CFSDExcelTable* m_pShareTable;
};

class CShareTableScope {
 public:
  explicit CShareTableScope(const CFSDExcelTable* table)
      : m_pPrev(CShareTableHelper::m_pShareTable) {
    CShareTableHelper::m_pShareTable = const_cast<CFSDExcelTable*>(table);
  }
  ~CShareTableScope() { CShareTableHelper::m_pShareTable = m_pPrev; }

 private:
  CFSDExcelTable* m_pPrev;
};

class CFSDExcelTableItem : public SExcelTableItem {
 public:
  CFSDExcelTableItem() {}
  ~CFSDExcelTableItem() override;
  // Plain copy of the pointers: only used to move rows into a larger array
  // while CFSDExcelTable::m_bReleaseRowData is off.
  CFSDExcelTableItem(const CFSDExcelTableItem&) = default;
  CFSDExcelTableItem& operator=(const CFSDExcelTableItem&) = default;

  bool InitFromExcelTable(const CExcelTextTable& table, int row) override;
  bool BinSerialize(CArchive& ar) override;

  // Offset of field i's value in the data, or 0xFFFF; 0xFFFF also for fields
  // this row holds no offset for.
  uint16_t GetOffset(int field) const;
  void SetOffset(int field, uint16_t offset);

  int m_nDataSize = 0;
  uint8_t* m_pData = nullptr;
  uint16_t* m_pOffsets = nullptr;
  int m_nOffsetCount = 0;  // entries in m_pOffsets
  // Data and offsets borrowed from the table's row pool (rows read from a
  // binary file); otherwise owned by the row.
  bool m_bPooled = false;

 private:
  void Release();
};

class CFSDExcelTable : public CExcelTableMng {
 public:
  enum { kDefaultOffset = 0xFFFF };

  CFSDExcelTable(int fieldCount, int idColumn);
  ~CFSDExcelTable() override;

  bool ReadFromExcelTextFile(const char* path, int idColumn, int skipLines, int lastLine) override;
  bool Read(const char* path) override;
  bool Save(const char* path) override;
  void Serialize(CArchive& ar) override;
  void CleanUp() override;
  SExcelTableItem* GetItemByIndex(uint32_t row) override;
  const SExcelTableItem* GetItemByIndex(uint32_t row) const override;
  SExcelTableItem* NewItemArray(uint32_t count, uint32_t& itemSize) override;
  // Also drops the row pool (after the rows that borrow from it).
  void Reset() override;
  void DeleteItemArray(SExcelTableItem* rows, uint32_t count) override;
  bool ReadExcelTable(const char* path, int skipLines, int lastLine) override;
  int FindLn(int column, int value) const override;
  using CExcelTableMng::FindLn;
  int GetDupLns(int column, int value, int* rows, int capacity) const override;
  bool Get(int row, int column, int& value, int defaultValue) const override;
  bool Get(int row, int column, float& value, float defaultValue) const override;
  bool Get(int row, int column, uint32_t& value, uint32_t defaultValue) const override;
  bool Get(int row, int column, long long& value, long long defaultValue) const override;
  virtual void OnLoadFinish() {}
  // Binary file when m_bReadBinFile is set, else the spreadsheet text.
  virtual bool ReadFromExcelTextFile(const char* path, int skipLines, int lastLine);

  template <typename T>
  bool AddField(int index, T defaultValue);
  void EndAddField();

  // Field i's value as T; see the header comment for which default applies.
  template <typename T>
  bool GetFieldValue(int row, int column, T& value, T defaultValue) const;

  const CFSDExcelTableFieldBase* GetField(int index) const;
  int GetFieldCount() const { return m_nFieldCount; }
  int GetRowDataSize() const { return m_nRowDataSize; }
  int GetStoredFieldCount() const { return m_nStoredFieldCount; }
  // Offsets a stored row holds while a binary file is read.
  int GetLoadOffsetCount() const { return m_nLoadOffsetCount; }
  const CFSDExcelTableItem* GetRow(int row) const;
  // Bytes for one loading row from the pool a binary read sets up (one block
  // as large as the file, which holds every row's bytes), or null when there
  // is no pool or no room; aligned for the offsets that follow the data.
  uint8_t* TakeRowBytes(size_t count);
  // Field i's value size; 4 for a field the schema does not have.
  bool HasOnlyFourByteFields() const { return m_bOnlyFourByteFields; }
  int GetFieldSize(int i) const {
    return i >= 0 && static_cast<size_t>(i) < m_vecFieldSizes.size() ? m_vecFieldSizes[i] : 4;
  }

  static bool m_bReleaseRowData;

 protected:
  bool SetField(int index, CFSDExcelTableFieldBase* field);
  bool GrowItemArray(uint32_t extra) override;
  uint32_t GetMinRowBytes() const override;
  bool LoadSchema(CArchive& ar, int version) override;
  virtual bool SerializeSchema(CArchive& ar);
  bool ReadTextImpl(const char* path, int skipLines, int lastLine);
  void ReleaseFields();

  CFSDExcelTableFieldBase** m_ppFields = nullptr;
  int m_nFieldCount = 0;
  int m_nRowDataSize = 0;
  int m_nStoredFieldCount = 0;
  int m_nLoadOffsetCount = 0;
  bool m_bFieldsDone = false;
  std::vector<int> m_vecFieldSizes;  // by field, from EndAddField
  bool m_bOnlyFourByteFields = true;
  std::unique_ptr<uint8_t[]> m_pRowPool;
  size_t m_nRowPoolSize = 0, m_nRowPoolUsed = 0;
};

class CFlexiExcelTable : public CFSDExcelTable {
 public:
  CFlexiExcelTable(int fieldCount, int idColumn) : CFSDExcelTable(fieldCount, idColumn) {}

  bool AddStringField(int index, const char* defaultText);
  // Owned by the table; null for a column that is not a string field or an
  // index outside the pool.
  const std::string* GetStringFieldValue(int row, int column) const;
  std::string GetStringFieldValue(int index) const;
  int AddStringFieldValue(const std::string& text);
  int FindLn(int column, const char* text) const override;
  using CFSDExcelTable::FindLn;
  void OnLoadFinish() override;
  void Serialize(CArchive& ar) override;
  void Reset() override;
  void CleanUp() override;
  int GetStringCount() const { return static_cast<int>(m_vecStrings.size()); }

 protected:
  bool SerializeSchema(CArchive& ar) override;

  int m_nPoolBase = 0;
  int m_nFirstNewRow = 0;
  std::vector<std::string> m_vecStrings;
};

// Start-up loading. LoadExcelTable takes the ".txt" name of a table, loads the
// ".bin" file beside it through the search paths and returns false silently
// when there is none (the table stays empty).
bool LoadExcelTable(const char* name, CFSDExcelTable* table);
bool LoadBinExcelTable(const char* path, CFSDExcelTable* table);

// ------------------------------------------------------------------ templates

template <typename T>
bool CFSDExcelTable::AddField(int index, T defaultValue) {
  return SetField(index, new CFSDExcelTableField<T>(defaultValue));
}

template <typename T>
bool CFSDExcelTable::GetFieldValue(int row, int column, T& value, T defaultValue) const {
  const CFSDExcelTableItem* item = GetRow(row);
  if (!ENGINE_ASSERT(item != nullptr, "CFSDExcelTable::GetFieldValue: row out of range"))
    return false;
  CShareTableScope scope(this);
  const CFSDExcelTableFieldBase* field = GetField(column);
  if (!ENGINE_ASSERT(field != nullptr, "CFSDExcelTable::GetFieldValue: no such field")) {
    value = defaultValue;
    return false;
  }
  bool got;
  uint16_t off = item->GetOffset(column);
  // Fields past those the file recorded read their defaults; the bounds check
  // keeps a damaged offset from reading outside the row's data.
  if (item->m_pData && off != kDefaultOffset &&
      (m_nStoredFieldCount == 0 || column < m_nStoredFieldCount) &&
      static_cast<int>(off) + field->GetDataSize() <= item->m_nDataSize) {
    got = field->ReadValue(value, item->m_pData + off);
  } else {
    got = field->GetDefaultValue(value);
  }
  if (!got) value = defaultValue;
  return got;
}
