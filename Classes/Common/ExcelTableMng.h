// Base of every game table: the rows as one array of row objects, the column
// that holds the row ID, and the ID index. The index is a set of dense arrays
// (CETIndexTable), each mapping a run of consecutive IDs to row numbers, kept in
// an ordered map under each array's last ID, so a lookup is one map search and
// one array access. Also the binary table file (version 2, little-endian):
//
//   version, ID column, schema section (CFSDExcelTable::Serialize),
//   index-table count T, T index tables (balanced-tree order),
//   row count R, R rows (CFSDExcelTableItem::BinSerialize).
//
// IDs are unsigned 32-bit; all bits set (-1) means "no ID", and as a row
// number "no row".
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "Archive.h"
#include "ExcelTextTable.h"

class CETIndexTable {
 public:
  CETIndexTable() {}
  CETIndexTable(const CETIndexTable& other) { *this = other; }
  virtual bool Serialize(CArchive& ar);
  virtual ~CETIndexTable();

  bool Init(uint32_t baseID, uint32_t count, uint32_t growStep);
  bool SetIndex(uint32_t id, int32_t row);
  bool ClipLeft(uint32_t newBase);
  bool Merge(const CETIndexTable* other);
  CETIndexTable& operator=(const CETIndexTable& other);
  void CleanUp();

  // base + count - 1, or base when the table is empty.
  uint32_t GetLastID() const { return m_dwCount ? m_dwBaseID + (m_dwCount - 1) : m_dwBaseID; }
  // Row for id, or -1 when id is outside the table or has no row.
  int32_t GetEntry(uint64_t id) const;
  bool HasArray() const { return m_pIndex != nullptr; }

  uint32_t m_dwBaseID = 0;
  int32_t* m_pIndex = nullptr;
  uint32_t m_dwCapacity = 0;
  uint32_t m_dwCount = 0;
  uint32_t m_dwGrowStep = 0;
};

typedef std::list<CETIndexTable*> ETIndexTableList;

bool LessETIndexTableList_BaseID(const CETIndexTable* a, const CETIndexTable* b);
// Rebuilds the list into non-overlapping tables sorted by base, starting a new
// table wherever more than maxGap consecutive IDs have no row. The input tables
// are consumed (destroyed); the list receives the new ones.
void OptimizeETIndexTableList(ETIndexTableList& list, uint32_t maxGap);
// Writes a sorted list in balanced-binary-tree order (middle first).
void SaveSortedList(CArchive& ar, const ETIndexTableList& list, uint32_t& written);

// Path of the table file being saved or converted; named in duplicate-ID messages.
extern std::string gstrCurrentFile;

struct SExcelTableItem {
  virtual ~SExcelTableItem() {}
  virtual bool InitFromExcelTable(const CExcelTextTable& table, int row) = 0;
  // Loading: false when the row could not be read whole.
  virtual bool BinSerialize(CArchive& ar) = 0;
};

class CExcelTableMng {
 public:
  explicit CExcelTableMng(int idColumn = -1) : m_nIDColumn(idColumn) {}
  CExcelTableMng(const CExcelTableMng&) = delete;
  CExcelTableMng& operator=(const CExcelTableMng&) = delete;

  virtual bool ReadFromExcelTextFile(const char* path, int idColumn, int skipLines, int lastLine);
  virtual bool Read(const char* path);
  virtual bool Save(const char* path);
  virtual void Serialize(CArchive& ar);
  virtual void CleanUp();
  virtual SExcelTableItem* GetItemByIndex(uint32_t row);
  virtual const SExcelTableItem* GetItemByIndex(uint32_t row) const;
  virtual ~CExcelTableMng();
  virtual SExcelTableItem* NewItemArray(uint32_t count, uint32_t& itemSize) = 0;
  virtual void DeleteItemArray(SExcelTableItem* rows, uint32_t count) = 0;
  virtual bool ReadExcelTable(const char* path, int skipLines, int lastLine);
  virtual int FindLn(int column, int value) const;
  virtual int FindLn(int column, const char* text) const;
  virtual int GetDupLns(int column, int value, int* rows, int capacity) const;
  virtual bool Get(int row, int column, int& value, int defaultValue) const;
  virtual bool Get(int row, int column, float& value, float defaultValue) const;
  virtual bool Get(int row, int column, uint32_t& value, uint32_t defaultValue) const;
  virtual bool Get(int row, int column, long long& value, long long defaultValue) const;
  virtual void Reset();

  // Row number for id, or -1.
  int GetIndexByID(uint32_t id) const;

  uint32_t GetItemCount() const { return m_dwItemCount; }
  bool IsLoaded() const { return m_bLoaded; }
  int GetIDColumn() const { return m_nIDColumn; }
  const std::map<uint32_t, CETIndexTable*>& GetIndexMap() const { return m_mapIdxTabs; }
  const ETIndexTableList& GetIndexList() const { return m_lstIdxTabs; }

  // When true, a request to read a table's text file reads its binary file.
  static bool m_bReadBinFile;
  static bool m_bRemoveExcelQuotation;

  // Keep the index tables after loading so that Save can write them.
  bool m_bKeepIdxTabList = false;

 protected:
  // Makes room for `extra` more rows after the existing ones; the old rows are
  // moved by a plain copy. False when the array cannot be made.
  virtual bool GrowItemArray(uint32_t extra);
  // Smallest number of bytes one stored row takes; bounds the row count of a file.
  virtual uint32_t GetMinRowBytes() const { return 4; }
  // Loading hooks around the shared binary reader.
  virtual bool LoadSchema(CArchive& ar, int version);
  virtual void OnBinRowsLoaded() {}
  // The shared binary reader (version 0-2). Returns false only for a file that
  // is not a table file at all; a file that is cut short or damaged keeps its
  // complete part and sets `damaged`.
  bool ReadBinary(CMemoryFile& file, const char* path, bool& damaged);
  void InsertIndexTable(CETIndexTable* table);
  void DeleteIndexTables();
  // The rows in [first, end) are new; drops index entries that name no row.
  void CheckIndexRows();

  SExcelTableItem* m_pItems = nullptr;
  uint32_t m_dwItemCount = 0;
  uint32_t m_dwItemSize = 0;
  bool m_bLoaded = false;
  int m_nIDColumn = -1;
  std::map<uint32_t, CETIndexTable*> m_mapIdxTabs;
  ETIndexTableList m_lstIdxTabs;
  int m_nBinVersion = 2;  // version of the binary file being read
};
