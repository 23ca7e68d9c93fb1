/*
 * Keeps a table as one array of row objects plus an index from 32-bit ID to row number, and loads
 * and saves both as a binary file. ReadBinary fills the index tables first and the rows second,
 * then clears index entries that point past the rows actually read. InsertIndexTable files each
 * table under its last ID, and GetIndexByID searches that map. Save gathers the tables into the
 * list, lets OptimizeETIndexTableList rebuild them without overlaps, and writes the fields in the
 * order ReadBinary expects. Map and list may hold the same pointers, so DeleteIndexTables removes
 * duplicates before freeing.
 */
#include "ExcelTableMng.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "engine/log.h"

bool CExcelTableMng::m_bReadBinFile = true;
bool CExcelTableMng::m_bRemoveExcelQuotation = false;
std::string gstrCurrentFile;

namespace {
const int32_t kNoRow = -1;
const uint32_t kNoID = 0xFFFFFFFFu;
const int kFileVersion = 2;
// Longest run of rowless IDs that Save keeps inside one table, and also the grow step of the
// rebuilt tables.
const uint32_t kOptimizeGap = 4096;
const uint32_t kFileGrowStep = 1024;  // index tables stored without a grow step
}  // namespace

// ---------------------------------------------------------------- CETIndexTable

CETIndexTable::~CETIndexTable() { CleanUp(); }

void CETIndexTable::CleanUp() {
  delete[] m_pIndex;
  m_pIndex = nullptr;
  m_dwBaseID = m_dwCount = m_dwCapacity = 0;
}

// Discards the old contents and marks the new entries as having no row. A count of 0 leaves no
// array, and SetIndex then refuses IDs until Init runs again with a larger count.
bool CETIndexTable::Init(uint32_t baseID, uint32_t count, uint32_t growStep) {
  delete[] m_pIndex;
  m_pIndex = nullptr;
  m_dwCapacity = 0;
  if (count > 0) {
    m_pIndex = new int32_t[count];
    std::fill(m_pIndex, m_pIndex + count, kNoRow);
    m_dwCapacity = count;
  }
  m_dwBaseID = baseID;
  m_dwCount = count;
  m_dwGrowStep = growStep;
  return true;
}

// The ID is 64 bits wide so that the cursor of OptimizeETIndexTableList can be passed without
// narrowing.
int32_t CETIndexTable::GetEntry(uint64_t id) const {
  if (!m_pIndex || id < m_dwBaseID) return kNoRow;
  uint64_t off = id - m_dwBaseID;
  if (off >= m_dwCount) return kNoRow;
  return m_pIndex[off];
}

// The array grows upwards only, so an ID below the base is refused. Clearing an ID beyond the
// capacity succeeds without growing, since it has no row anyway. With base 100, grow step 10 and
// capacity 20, setting ID 150 gives offset 50 and a new capacity of 61.
bool CETIndexTable::SetIndex(uint32_t id, int32_t row) {
  if (id == kNoID) return true;
  if (!m_pIndex || id < m_dwBaseID) return false;
  uint32_t off = id - m_dwBaseID;
  if (off >= m_dwCapacity) {
    if (row == kNoRow) return true;
    uint64_t want = static_cast<uint64_t>(m_dwGrowStep) + off + 1;
    // The array can never need more entries than there are IDs above the base.
    uint64_t most = static_cast<uint64_t>(kNoID) - m_dwBaseID;
    if (want > most) want = most;
    uint32_t cap = static_cast<uint32_t>(want);
    int32_t* grown = new int32_t[cap];
    std::copy(m_pIndex, m_pIndex + m_dwCapacity, grown);
    std::fill(grown + m_dwCapacity, grown + cap, kNoRow);
    delete[] m_pIndex;
    m_pIndex = grown;
    m_dwCapacity = cap;
  }
  // The count follows the highest ID given a row, not the capacity, so spare entries are neither
  // looked up nor saved.
  if (row != kNoRow && off >= m_dwCount) m_dwCount = off + 1;
  m_pIndex[off] = row;
  return true;
}

// Drops the entries below newBase: base 100 with 50 entries clipped to 120 keeps 30, copied from
// offset 20. A base already at or above newBase needs no work, while one past the last ID fails
// and leaves the table unchanged.
bool CETIndexTable::ClipLeft(uint32_t newBase) {
  if (!m_pIndex || newBase > GetLastID()) return false;
  if (m_dwBaseID >= newBase) return true;
  uint32_t keep = m_dwBaseID + m_dwCount - newBase;
  int32_t* clipped = new int32_t[keep];
  std::copy(m_pIndex + (newBase - m_dwBaseID), m_pIndex + m_dwCount, clipped);
  delete[] m_pIndex;
  m_pIndex = clipped;
  m_dwCount = m_dwCapacity = keep;
  m_dwBaseID = newBase;
  return true;
}

// Builds a new array covering both ID ranges and leaves other untouched. Where both have a row for
// an ID, the table with the lower base wins, or this one when the bases are equal. IDs between two
// separate ranges get no row.
bool CETIndexTable::Merge(const CETIndexTable* other) {
  if (!ENGINE_ASSERT(other != nullptr, "Null Ptr!")) return false;
  if (!other->m_pIndex) return true;
  if (!m_pIndex) {
    *this = *other;
    return m_pIndex != nullptr;
  }
  const CETIndexTable* low = this;
  const CETIndexTable* high = other;
  if (other->m_dwBaseID < m_dwBaseID) std::swap(low, high);
  uint64_t span = static_cast<uint64_t>(high->m_dwBaseID) + high->m_dwCount - low->m_dwBaseID;
  // The higher table may lie wholly inside the lower one: for 10 to 29 and 15 to 19 the span is
  // 10, but 20 entries are needed.
  uint32_t size = static_cast<uint32_t>(std::max<uint64_t>(span, low->m_dwCount));
  int32_t* merged = new int32_t[size];
  std::fill(merged, merged + size, kNoRow);
  std::copy(low->m_pIndex, low->m_pIndex + low->m_dwCount, merged);
  uint32_t shift = high->m_dwBaseID - low->m_dwBaseID;
  for (uint32_t i = 0; i < high->m_dwCount; ++i) {
    int32_t& slot = merged[shift + i];
    int32_t entry = high->m_pIndex[i];
    if (slot == kNoRow) {
      slot = entry;
    } else if (entry != kNoRow) {
      char msg[1024];
      std::snprintf(msg, sizeof(msg),
                    "操作%s时发现表中有重复的 ID=%u !\r\n\r\n忽略本文件中类似问题？",
                    gstrCurrentFile.c_str(), high->m_dwBaseID + i);
      ENGINE_ASSERT(false, msg);
    }
  }
  uint32_t base = low->m_dwBaseID;
  // Either low or high is this table, so the old array can be freed only after both copies are
  // done.
  delete[] m_pIndex;
  m_pIndex = merged;
  m_dwBaseID = base;
  m_dwCount = m_dwCapacity = size;
  return true;
}

CETIndexTable& CETIndexTable::operator=(const CETIndexTable& other) {
  // Without this check a self-assignment would free the array it is about to copy.
  if (this == &other) return *this;
  delete[] m_pIndex;
  m_pIndex = nullptr;
  if (other.m_pIndex) {
    Init(other.m_dwBaseID, other.m_dwCount, other.m_dwGrowStep);
    if (m_pIndex) std::copy(other.m_pIndex, other.m_pIndex + other.m_dwCount, m_pIndex);
  }
  return *this;
}

// Stores four 32-bit header values and then the entries, so three entries take 28 bytes. A flag of
// 0 on loading marks the shorter header without a grow step, for which kFileGrowStep stands in.
// When loading fails no array is left half filled.
bool CETIndexTable::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    uint32_t flag = 1;
    ar << flag << m_dwBaseID << m_dwGrowStep << m_dwCount;
    if (m_dwCount > 0 && m_pIndex) ar.Write(m_pIndex, m_dwCount * 4u);
    return true;
  }
  uint32_t flag = 0, base = 0, grow = kFileGrowStep, count = 0;
  if (!ar.Load32(&flag) || !ar.Load32(&base)) return false;
  if (flag != 0 && !ar.Load32(&grow)) return false;
  if (!ar.Load32(&count)) return false;
  // A count past the end of the file, or one that runs past the last ID, is damage.
  if (static_cast<uint64_t>(count) * 4u > ar.GetLoadLeft()) return false;
  if (static_cast<uint64_t>(base) + count > static_cast<uint64_t>(kNoID) + 1) return false;
  Init(base, count, grow);
  if (count > 0 && ar.Read(m_pIndex, count * 4u) != count * 4u) {
    CleanUp();
    return false;
  }
  return true;
}

bool LessETIndexTableList_BaseID(const CETIndexTable* a, const CETIndexTable* b) {
  return a->m_dwBaseID < b->m_dwBaseID;
}

void OptimizeETIndexTableList(ETIndexTableList& list, uint32_t maxGap) {
  ENGINE_ASSERT(maxGap != 0, "OptimizeETIndexTableList: gap 0");
  ETIndexTableList work;
  // Moving the nodes out leaves the caller's list empty to receive the new tables, while work owns
  // the old ones until they are merged or walked.
  work.splice(work.end(), list);
  work.remove(nullptr);
  work.sort(LessETIndexTableList_BaseID);  // stable: equal bases keep their order

  CETIndexTable* out = nullptr;
  bool gapOpen = false;
  uint64_t gapStart = 0;
  bool haveCursor = false;
  // 64 bits let the cursor step past the last 32-bit ID; a 32-bit cursor would wrap to 0 and the
  // walk would not end.
  uint64_t cursor = 0;
  auto newOutput = [&](uint64_t base) {
    out = new CETIndexTable;
    out->Init(static_cast<uint32_t>(base), 1, kOptimizeGap);
    list.push_back(out);
  };
  while (!work.empty()) {
    CETIndexTable* t = work.front();
    work.pop_front();
    if (!haveCursor) {
      cursor = t->m_dwBaseID;
      haveCursor = true;
    } else if (t->m_dwBaseID < cursor) {
      // The inner loop absorbs each table that starts at or before the cursor, so the remaining
      // ones should start at or after it.
      ENGINE_ASSERT(false, "OptimizeETIndexTableList: table below the cursor");
    } else if (t->m_dwBaseID > cursor) {
      // IDs skipped between two tables have no row either: they count as a gap,
      // so the result does not depend on how the input was cut into tables.
      if (!gapOpen) {
        gapOpen = true;
        gapStart = cursor;
      }
      cursor = t->m_dwBaseID;
    }
    if (!out) newOutput(cursor);
    while (cursor <= t->GetLastID()) {
      // Overlapping tables are merged as the cursor reaches their base. This can raise the last ID
      // of t, so the loop condition reads it afresh each time.
      while (!work.empty() && work.front()->m_dwBaseID <= cursor) {
        t->Merge(work.front());
        delete work.front();
        work.pop_front();
      }
      int32_t entry = t->GetEntry(cursor);
      if (entry == kNoRow) {
        if (!gapOpen) {
          gapOpen = true;
          gapStart = cursor;
        }
      } else {
        // The gap is judged only when the next row turns up. With the last row at ID 10 the gap
        // starts at 11: a row at 4107 is 4096 away and stays in the same table, one at 4108 starts
        // a new table.
        if (gapOpen && cursor - gapStart > maxGap) {
          t->ClipLeft(static_cast<uint32_t>(cursor));
          newOutput(cursor);
        }
        gapOpen = false;
        // Rowless IDs are not written, so a gap at the end does not lengthen the output table.
        out->SetIndex(static_cast<uint32_t>(cursor), entry);
      }
      ++cursor;
    }
    delete t;
  }
}

namespace {
// Writes the middle table, then the left half, then the right half. Seven tables come out in the
// order 3, 1, 0, 2, 5, 4, 6, counting from 0. ReadBinary puts them into a map and so does not
// depend on this order.
void SaveRange(CArchive& ar, const std::vector<CETIndexTable*>& v, size_t first, size_t n,
               uint32_t& written) {
  if (n == 0) return;
  size_t mid = n / 2;
  v[first + mid]->Serialize(ar);
  ++written;
  SaveRange(ar, v, first, mid, written);
  SaveRange(ar, v, first + mid + 1, n - mid - 1, written);
}
}  // namespace

void SaveSortedList(CArchive& ar, const ETIndexTableList& list, uint32_t& written) {
  if (!ENGINE_ASSERT(ar.IsStoring(), "SaveSortedList: archive is loading")) return;
  std::vector<CETIndexTable*> v(list.begin(), list.end());
  SaveRange(ar, v, 0, v.size(), written);
}

// --------------------------------------------------------------- CExcelTableMng

CExcelTableMng::~CExcelTableMng() {
  // Subclasses free their rows in their own destructors (DeleteItemArray is
  // theirs); what is left here is the index.
  DeleteIndexTables();
}

// After a load with the kept list, or after Save, a table can be in both containers; the set makes
// sure it is deleted once.
void CExcelTableMng::DeleteIndexTables() {
  std::set<CETIndexTable*> all;
  for (auto& kv : m_mapIdxTabs) all.insert(kv.second);
  for (CETIndexTable* t : m_lstIdxTabs) all.insert(t);
  for (CETIndexTable* t : all) delete t;
  m_mapIdxTabs.clear();
  m_lstIdxTabs.clear();
}

// Keeps m_nIDColumn, which CleanUp clears as well. The rows go first because DeleteItemArray needs
// their count.
void CExcelTableMng::Reset() {
  if (m_pItems) DeleteItemArray(m_pItems, m_dwItemCount);
  m_pItems = nullptr;
  m_dwItemCount = 0;
  DeleteIndexTables();
  m_bLoaded = false;
}

void CExcelTableMng::CleanUp() {
  Reset();
  m_nIDColumn = -1;
}

// The rows are objects of a derived type, so the address is computed from m_dwItemSize rather than
// from the base type: row 3 with 48-byte rows starts at byte 144. The size_t cast keeps the
// product from overflowing 32 bits.
SExcelTableItem* CExcelTableMng::GetItemByIndex(uint32_t row) {
  if (!m_pItems || row >= m_dwItemCount) return nullptr;
  return reinterpret_cast<SExcelTableItem*>(reinterpret_cast<char*>(m_pItems) +
                                            static_cast<size_t>(row) * m_dwItemSize);
}

const SExcelTableItem* CExcelTableMng::GetItemByIndex(uint32_t row) const {
  return const_cast<CExcelTableMng*>(this)->GetItemByIndex(row);
}

bool CExcelTableMng::ReadFromExcelTextFile(const char* path, int idColumn, int skipLines,
                                           int lastLine) {
  // Set before the virtual call so that an override of ReadExcelTable can already use it.
  m_nIDColumn = idColumn;
  return ReadExcelTable(path, skipLines, lastLine);
}

bool CExcelTableMng::ReadExcelTable(const char*, int, int) { return false; }

void CExcelTableMng::Serialize(CArchive&) {}

// The default cannot report a short schema; if the data ran out there, loading the index-table
// count that follows fails instead.
bool CExcelTableMng::LoadSchema(CArchive& ar, int) {
  Serialize(ar);
  return true;
}

// This and the lookups below are defaults for tables without column access: they assert and report
// nothing found, and Get also hands back the caller's default.
int CExcelTableMng::FindLn(int, int) const {
  ENGINE_ASSERT(false, "CExcelTableMng::FindLn not supported");
  return -1;
}

int CExcelTableMng::FindLn(int, const char*) const {
  ENGINE_ASSERT(false, "CExcelTableMng::FindLn not supported");
  return -1;
}

int CExcelTableMng::GetDupLns(int, int, int*, int) const {
  ENGINE_ASSERT(false, "CExcelTableMng::GetDupLns not supported");
  return 0;
}

bool CExcelTableMng::Get(int, int, int& value, int defaultValue) const {
  ENGINE_ASSERT(false, "CExcelTableMng::Get not supported");
  value = defaultValue;
  return false;
}

bool CExcelTableMng::Get(int, int, float& value, float defaultValue) const {
  ENGINE_ASSERT(false, "CExcelTableMng::Get not supported");
  value = defaultValue;
  return false;
}

bool CExcelTableMng::Get(int, int, uint32_t& value, uint32_t defaultValue) const {
  ENGINE_ASSERT(false, "CExcelTableMng::Get not supported");
  value = defaultValue;
  return false;
}

bool CExcelTableMng::Get(int, int, long long& value, long long defaultValue) const {
  ENGINE_ASSERT(false, "CExcelTableMng::Get not supported");
  value = defaultValue;
  return false;
}

// The first table whose last ID is not below id is the sole candidate, which holds as long as the
// tables do not overlap. With tables 1 to 100 and 5000 to 5100, ID 200 finds the second one, lies
// below its base and gives -1.
int CExcelTableMng::GetIndexByID(uint32_t id) const {
  if (id == kNoID || m_mapIdxTabs.empty()) return -1;
  auto it = m_mapIdxTabs.lower_bound(id);
  if (it == m_mapIdxTabs.end()) return -1;
  const CETIndexTable* t = it->second;
  int32_t row = t->GetEntry(id);
  // Index entries are checked against the rows when a file is loaded; this
  // keeps a wrong entry from ever reaching a caller as a row.
  if (row < 0 || static_cast<uint32_t>(row) >= m_dwItemCount) return -1;
  return row;
}

// Takes ownership of the table, which may already be deleted on return. The key is the last ID, so
// a table must not change its range while it is in the map.
void CExcelTableMng::InsertIndexTable(CETIndexTable* table) {
  uint32_t key = table->GetLastID();
  if (!m_mapIdxTabs.emplace(key, table).second) {
    ENGINE_LOGW("Index table ending at ID %u appears twice in (%s); the later one is dropped", key,
                gstrCurrentFile.c_str());
    delete table;
    return;
  }
  if (m_bKeepIdxTabList) m_lstIdxTabs.push_back(table);
}

// Needs the final m_dwItemCount, so ReadBinary calls it after incomplete rows have been dropped.
// Bad entries become kNoRow and their IDs look absent.
void CExcelTableMng::CheckIndexRows() {
  uint32_t bad = 0;
  for (auto& kv : m_mapIdxTabs) {
    CETIndexTable* t = kv.second;
    if (!t->m_pIndex) continue;
    for (uint32_t i = 0; i < t->m_dwCount; ++i) {
      int32_t r = t->m_pIndex[i];
      if (r == kNoRow) continue;
      if (r < 0 || static_cast<uint32_t>(r) >= m_dwItemCount) {
        t->m_pIndex[i] = kNoRow;
        ++bad;
      }
    }
  }
  if (bad)
    ENGINE_LOGW("Table file (%s): %u index entries name rows that do not exist; ignored",
                gstrCurrentFile.c_str(), bad);
}

// This version works only while there are no rows. NewItemArray also sets m_dwItemSize, the stride
// GetItemByIndex relies on, and the count is raised at once so that the new rows can be reached
// for filling.
bool CExcelTableMng::GrowItemArray(uint32_t extra) {
  if (!ENGINE_ASSERT(m_dwItemCount == 0, "CExcelTableMng: rows cannot be moved")) return false;
  if (m_pItems) DeleteItemArray(m_pItems, 0);
  m_pItems = NewItemArray(extra, m_dwItemSize);
  m_dwItemCount = m_pItems ? extra : 0;
  return m_pItems != nullptr || extra == 0;
}

// The flag whole stays true while each part has been read completely, and the later parts are
// skipped once it turns false. A damaged file still returns true with what was kept; false means
// an unsupported version or a row array that could not be made.
bool CExcelTableMng::ReadBinary(CMemoryFile& file, const char* path, bool& damaged) {
  damaged = false;
  std::string savedName = gstrCurrentFile;
  gstrCurrentFile = path ? path : "";
  CArchive ar(&file, CArchive::eLoad, 1024, nullptr);
  ar.SetLoadLimit(file.GetSize());
  m_nBinVersion = kFileVersion;
  int32_t version = kFileVersion;
  bool whole = ar.Load32(&version);
  if (whole) {
    if (version < 0 || version > kFileVersion) {
      ENGINE_LOGE("Table file (%s) has version %d; this build reads 0 to %d",
                  gstrCurrentFile.c_str(), version, kFileVersion);
      // Detaching the file keeps the archive's destructor from closing it, which would seek back
      // over the unread bytes.
      ar.Abort();
      gstrCurrentFile = savedName;
      return false;
    }
    m_nBinVersion = version;
    // Version 0 has neither an ID column nor a schema section, so the column set earlier stays in
    // force.
    if (version != 0) {
      int32_t idColumn = m_nIDColumn;
      whole = ar.Load32(&idColumn);
      if (whole) m_nIDColumn = idColumn;
      whole = whole && LoadSchema(ar, version);
    }
  }
  uint32_t tableCount = 0;
  if (whole && (whole = ar.Load32(&tableCount))) {
    // The smallest stored index table has 12 bytes.
    uint64_t fits = ar.GetLoadLeft() / 12u;
    // Caps the count by the bytes left before anything is allocated: 100 bytes can hold at most 8
    // tables.
    if (tableCount > fits) {
      tableCount = static_cast<uint32_t>(fits);
      damaged = true;
    }
    for (uint32_t i = 0; i < tableCount; ++i) {
      CETIndexTable* t = new CETIndexTable;
      if (!t->Serialize(ar)) {
        delete t;
        whole = false;
        break;
      }
      InsertIndexTable(t);
    }
  }
  uint32_t rowCount = 0, rowsRead = 0;
  if (whole && (whole = ar.Load32(&rowCount)) && rowCount > 0) {
    // The same cap for rows, so GetMinRowBytes must not return 0. With its default of 4, 100
    // remaining bytes allow 25 rows.
    uint64_t fits = ar.GetLoadLeft() / GetMinRowBytes();
    uint32_t make = rowCount;
    if (make > fits) {
      make = static_cast<uint32_t>(fits);
      damaged = true;
    }
    uint32_t first = m_dwItemCount;
    if (make > 0) {
      if (!GrowItemArray(make)) {
        ar.Abort();
        gstrCurrentFile = savedName;
        return false;
      }
      for (; rowsRead < make; ++rowsRead) {
        if (!GetItemByIndex(first + rowsRead)->BinSerialize(ar)) break;
      }
      if (rowsRead < make) whole = false;
      // Rows after the first incomplete one are dropped; the array keeps its
      // length for DeleteItemArray, the table only counts the complete rows.
      m_dwItemCount = first + rowsRead;
    }
  }
  if (!whole) damaged = true;
  CheckIndexRows();
  OnBinRowsLoaded();
  if (damaged) {
    ENGINE_LOGW("Table file (%s) is cut short or damaged: kept %u of %u rows",
                gstrCurrentFile.c_str(), rowsRead, rowCount);
  }
  if (ar.GetUnreadCount() > 0 || ar.GetLoadLeft() > 0) {
    if (!damaged)
      ENGINE_LOGW("Table file (%s) has %llu bytes after its last row; ignored",
                  gstrCurrentFile.c_str(), static_cast<unsigned long long>(ar.GetLoadLeft()));
    ar.Abort();  // a memory file cannot seek back over the unread bytes
  } else {
    ar.Close();
  }
  gstrCurrentFile = savedName;
  return true;
}

// The file is opened before the old contents are dropped, so a missing file leaves a loaded table
// as it was. A damaged file still counts as loaded.
bool CExcelTableMng::Read(const char* path) {
  CMemoryFile file;
  if (!path || !file.Open(path, 0)) return false;
  if (m_bLoaded) CleanUp();
  bool damaged = false;
  if (!ReadBinary(file, path, damaged)) return false;
  m_bLoaded = true;
  return true;
}

bool CExcelTableMng::Save(const char* path) {
  if (!m_bLoaded || !path) return false;
  gstrCurrentFile = path;
  // Every index table takes part, also those a load without the kept list left
  // only in the map: a file saved without them could never be looked up.
  for (auto& kv : m_mapIdxTabs) {
    if (std::find(m_lstIdxTabs.begin(), m_lstIdxTabs.end(), kv.second) == m_lstIdxTabs.end())
      m_lstIdxTabs.push_back(kv.second);
  }
  // Cleared first because the optimisation deletes the tables these entries point to.
  m_mapIdxTabs.clear();
  OptimizeETIndexTableList(m_lstIdxTabs, kOptimizeGap);
  // The optimisation replaced the tables; the lookup uses the new ones.
  for (CETIndexTable* t : m_lstIdxTabs) m_mapIdxTabs.emplace(t->GetLastID(), t);

  bool ok = false;
  CFile file;
  // The index has been rebuilt by now, so lookups keep working even if the file cannot be opened.
  if (file.Open(path, CFile::eOM_Write)) {
    CArchive ar(&file, 0, 1024, nullptr);
    int32_t version = kFileVersion;
    int32_t idColumn = m_nIDColumn;
    ar << version << idColumn;
    Serialize(ar);
    uint32_t count = static_cast<uint32_t>(m_lstIdxTabs.size());
    ar << count;
    uint32_t written = 0;
    SaveSortedList(ar, m_lstIdxTabs, written);
    ENGINE_ASSERT(written == count, "CExcelTableMng::Save: index table count");
    ar << m_dwItemCount;
    if (m_dwItemCount > 0 &&
        !ENGINE_ASSERT(m_pItems != nullptr && m_dwItemSize != 0, "CExcelTableMng::Save: no rows")) {
      ar.Abort();
    } else {
      for (uint32_t i = 0; i < m_dwItemCount; ++i) GetItemByIndex(i)->BinSerialize(ar);
      // The archive must close before the file does, since closing it writes the last buffered
      // bytes.
      ok = ar.Close();
    }
    // file.Close() stands first so that it runs even when the archive has already failed.
    ok = file.Close() && ok;
    if (!ok) ENGINE_LOGE("Save table file (%s) failed!", path);
  }
  if (!m_bKeepIdxTabList) m_lstIdxTabs.clear();  // the map owns the tables
  return ok;
}
