/*
 * Keeps each table row as a small byte block with only the values that differ from their field's
 * default, plus one 16-bit offset per field that says where its value lies. The schema comes
 * first: SetField fills the slots, then EndAddField fixes the sizes. Text loading parses the file,
 * builds rows through the fields' ReadValue and enters their IDs in index tables; binary loading
 * restores stored rows through BinSerialize. Rows and string fields find their table through the
 * shared pointer m_pShareTable, so it must be set while they load. Strings live in a pool, and
 * rows hold their index.
 */
#include "FSDExcelTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "ExcelTextTable.h"
#include "engine/file_utils.h"

// The table whose rows are being read or written. Rows ask it for the field count and sizes, and
// string fields for the string pool; InitFromExcelTable and BinSerialize return false while it is
// null.
CFSDExcelTable* CShareTableHelper::m_pShareTable = nullptr;
// While this is false, a row's destructor leaves its arrays alone. The flag is shared by all
// tables, so it must be true again as soon as GrowItemArray has dropped its old rows.
bool CFSDExcelTable::m_bReleaseRowData = true;

namespace {

const uint16_t kDefault = CFSDExcelTable::kDefaultOffset;
// Stands for an empty ID cell; rows with it are left out when the ID runs are built.
const uint32_t kNoID = 0xFFFFFFFFu;
const uint32_t kTextGrowStep = 1024;
// Used both to split the IDs into runs and to optimise the index tables afterwards. The two steps
// must use the same number, or the split would change the final tables.
const uint32_t kOptimizeGap = 4096;

// Values are packed one after another at whatever offset comes next, so they are copied out
// bytewise instead of being read through a cast pointer.
template <typename T>
T Load(const uint8_t* src) {
  T v;
  std::memcpy(&v, src, sizeof(T));
  return v;
}

// Float to integer, cut toward zero. Values the target cannot hold saturate
// (and NaN gives 0) instead of being undefined.
long long CutToLongLong(float f) {
  if (std::isnan(f)) return 0;
  // The constant is 2^63, one more than the largest long long, so even an equal value must
  // saturate. At the lower end -2^63 itself still fits, and the limit returned is the same number.
  if (f >= 9.2233720368547758e18f) return std::numeric_limits<long long>::max();
  if (f <= -9.2233720368547758e18f) return std::numeric_limits<long long>::min();
  return static_cast<long long>(f);
}

// Goes through long long so that the range can be tested on integers: 3.9 gives 3, -3.9 gives -3,
// and 3e9 gives 2147483647.
int CutToInt(float f) {
  long long v = CutToLongLong(f);
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

// ------------------------------------------------------------------- fields

bool CFSDExcelTableFieldBase::ReadValue(int&, const uint8_t*) const {
  // The base versions answer for conversions that a field type does not provide. They leave the
  // value untouched and return false.
  ENGINE_ASSERT(false, "Field conversion to int not supported");
  return false;
}
bool CFSDExcelTableFieldBase::ReadValue(uint32_t&, const uint8_t*) const {
  ENGINE_ASSERT(false, "Field conversion to unsigned not supported");
  return false;
}
bool CFSDExcelTableFieldBase::ReadValue(float&, const uint8_t*) const {
  ENGINE_ASSERT(false, "Field conversion to float not supported");
  return false;
}
bool CFSDExcelTableFieldBase::ReadValue(long long&, const uint8_t*) const {
  ENGINE_ASSERT(false, "Field conversion to long long not supported");
  return false;
}
bool CFSDExcelTableFieldBase::GetDefaultValue(int&) const {
  ENGINE_ASSERT(false, "Field default as int not supported");
  return false;
}
bool CFSDExcelTableFieldBase::GetDefaultValue(float&) const {
  ENGINE_ASSERT(false, "Field default as float not supported");
  return false;
}
bool CFSDExcelTableFieldBase::GetDefaultValue(long long&) const {
  ENGINE_ASSERT(false, "Field default as long long not supported");
  return false;
}
bool CFSDExcelTableFieldBase::GetDefaultValue(uint32_t&) const {
  ENGINE_ASSERT(false, "Field default as unsigned not supported");
  return false;
}

// int
template <>
bool CFSDExcelTableField<int>::ReadValue(const CExcelTextTable& t, int row, int col, uint8_t* dst) {
  int v = m_Default;
  t.Get(row, col, v, m_Default);
  // False tells the row builder that nothing was written, so the field takes no bytes and keeps
  // the default offset. With default 0, an empty cell and a cell of 0 both cost nothing, while 7
  // costs 4 bytes.
  if (v == m_Default) return false;
  std::memcpy(dst, &v, 4);
  return true;
}
template <>
bool CFSDExcelTableField<int>::ReadValue(int& value, const uint8_t* src) const {
  value = Load<int32_t>(src);
  return true;
}
template <>
bool CFSDExcelTableField<int>::ReadValue(uint32_t& value, const uint8_t* src) const {
  // The bits are taken as they are, so a stored -1 reads as 4294967295.
  value = Load<uint32_t>(src);
  return true;
}
template <>
bool CFSDExcelTableField<int>::ReadValue(float& value, const uint8_t* src) const {
  // A float holds whole numbers exactly only up to 2^24; 16777217 reads as 16777216.
  value = static_cast<float>(Load<int32_t>(src));
  return true;
}
template <>
bool CFSDExcelTableField<int>::ReadValue(long long& value, const uint8_t* src) const {
  // Loaded as signed first, so negative values stay negative in the wider type.
  value = Load<int32_t>(src);
  return true;
}
template <>
bool CFSDExcelTableField<int>::GetDefaultValue(int& value) const {
  value = m_Default;
  return true;
}
template <>
bool CFSDExcelTableField<int>::GetDefaultValue(float& value) const {
  value = static_cast<float>(m_Default);
  return true;
}
template <>
bool CFSDExcelTableField<int>::GetDefaultValue(long long& value) const {
  value = m_Default;
  return true;
}
template <>
bool CFSDExcelTableField<int>::GetDefaultValue(uint32_t& value) const {
  value = static_cast<uint32_t>(m_Default);
  return true;
}

// unsigned 32-bit
template <>
bool CFSDExcelTableField<uint32_t>::ReadValue(const CExcelTextTable& t, int row, int col,
                                              uint8_t* dst) {
  unsigned long v = m_Default;
  t.Get(row, col, v, m_Default);
  // unsigned long has 64 bits on some platforms. Cutting to 32 before the comparison lets a cell
  // of -1 match a default of 0xFFFFFFFF there too.
  uint32_t u = static_cast<uint32_t>(v);
  if (u == m_Default) return false;
  std::memcpy(dst, &u, 4);
  return true;
}
template <>
bool CFSDExcelTableField<uint32_t>::ReadValue(int& value, const uint8_t* src) const {
  // Values above 2147483647 come out negative: 4294967295 reads as -1.
  value = Load<int32_t>(src);
  return true;
}
template <>
bool CFSDExcelTableField<uint32_t>::ReadValue(uint32_t& value, const uint8_t* src) const {
  value = Load<uint32_t>(src);
  return true;
}
template <>
bool CFSDExcelTableField<uint32_t>::ReadValue(float& value, const uint8_t* src) const {
  value = static_cast<float>(Load<uint32_t>(src));
  return true;
}
template <>
bool CFSDExcelTableField<uint32_t>::ReadValue(long long& value, const uint8_t* src) const {
  // Loaded as unsigned first, so 0xFFFFFFFF stays 4294967295 here and does not turn into -1.
  value = static_cast<long long>(Load<uint32_t>(src));
  return true;
}
template <>
bool CFSDExcelTableField<uint32_t>::GetDefaultValue(int& value) const {
  value = static_cast<int>(m_Default);
  return true;
}
template <>
bool CFSDExcelTableField<uint32_t>::GetDefaultValue(float& value) const {
  value = static_cast<float>(m_Default);
  return true;
}
template <>
bool CFSDExcelTableField<uint32_t>::GetDefaultValue(long long& value) const {
  value = static_cast<long long>(m_Default);
  return true;
}
template <>
bool CFSDExcelTableField<uint32_t>::GetDefaultValue(uint32_t& value) const {
  value = m_Default;
  return true;
}

// float
template <>
bool CFSDExcelTableField<float>::ReadValue(const CExcelTextTable& t, int row, int col,
                                           uint8_t* dst) {
  float v = m_Default;
  t.Get(row, col, v, m_Default);
  // Spreadsheets round-trip decimals imprecisely; near the default is the default.
  if (std::fabs(v - m_Default) < 0.0001f) return false;
  std::memcpy(dst, &v, 4);
  return true;
}
template <>
bool CFSDExcelTableField<float>::ReadValue(int& value, const uint8_t* src) const {
  value = CutToInt(Load<float>(src));
  return true;
}
template <>
bool CFSDExcelTableField<float>::ReadValue(uint32_t& value, const uint8_t* src) const {
  // The way through long long keeps values that an int cannot hold: 3e9 arrives whole. A negative
  // value wraps, so -1.0 gives 4294967295.
  value = static_cast<uint32_t>(CutToLongLong(Load<float>(src)));
  return true;
}
template <>
bool CFSDExcelTableField<float>::ReadValue(float& value, const uint8_t* src) const {
  value = Load<float>(src);
  return true;
}
template <>
bool CFSDExcelTableField<float>::ReadValue(long long& value, const uint8_t* src) const {
  value = CutToLongLong(Load<float>(src));
  return true;
}
template <>
bool CFSDExcelTableField<float>::GetDefaultValue(int& value) const {
  value = CutToInt(m_Default);
  return true;
}
template <>
bool CFSDExcelTableField<float>::GetDefaultValue(float& value) const {
  value = m_Default;
  return true;
}
template <>
bool CFSDExcelTableField<float>::GetDefaultValue(long long& value) const {
  value = CutToLongLong(m_Default);
  return true;
}
template <>
bool CFSDExcelTableField<float>::GetDefaultValue(uint32_t& value) const {
  value = static_cast<uint32_t>(CutToLongLong(m_Default));
  return true;
}

// The remaining members are generated here for the three supported types. These lines must stay
// below the specialisations, since a member cannot be specialised once it has been instantiated.
template class CFSDExcelTableField<int>;
template class CFSDExcelTableField<uint32_t>;
template class CFSDExcelTableField<float>;

// string
bool CStringField::ReadValue(const CExcelTextTable& t, int row, int col, uint8_t* dst) {
  std::string text;
  // An empty cell yields the default text and then counts as default in the next test, so it adds
  // nothing to the pool.
  t.Get(row, col, text, m_strDefault.c_str());
  if (text == m_strDefault) return false;
  // Only the flexi table has a string pool. For another table, or none, the cast gives null and
  // the field falls back to its default.
  CFlexiExcelTable* table = dynamic_cast<CFlexiExcelTable*>(CShareTableHelper::m_pShareTable);
  if (!ENGINE_ASSERT(table != nullptr, "CStringField: the current table has no string pool"))
    return false;
  // The row stores this 4-byte pool index, not the text, which keeps string fields the same size
  // as the numeric ones.
  int32_t index = table->AddStringFieldValue(text);
  std::memcpy(dst, &index, 4);
  return true;
}

// The integer form of a string field is its pool index; CFlexiExcelTable turns it into text.
bool CStringField::ReadValue(int& value, const uint8_t* src) const {
  value = Load<int32_t>(src);
  return true;
}

// Default texts are not put into the pool, so there is no index to give. Callers pass -1 and take
// a negative result as the default text.
bool CStringField::GetDefaultValue(int&) const { return false; }

// --------------------------------------------------------------------- rows

CFSDExcelTableItem::~CFSDExcelTableItem() {
  if (CFSDExcelTable::m_bReleaseRowData) Release();
}

void CFSDExcelTableItem::Release() {
  // Pooled arrays are parts of one block that the table owns, so a row may delete only arrays it
  // allocated itself. The pointers are cleared below, which makes a second call harmless.
  if (!m_bPooled) {
    delete[] m_pData;
    delete[] m_pOffsets;
  }
  m_bPooled = false;
  m_pData = nullptr;
  m_pOffsets = nullptr;
  m_nDataSize = 0;
  m_nOffsetCount = 0;
}

// A field past the stored offsets, as in a row from a file with fewer columns, reads as default.
uint16_t CFSDExcelTableItem::GetOffset(int field) const {
  if (!m_pOffsets || field < 0 || field >= m_nOffsetCount) return kDefault;
  return m_pOffsets[field];
}

void CFSDExcelTableItem::SetOffset(int field, uint16_t offset) {
  if (m_pOffsets && field >= 0 && field < m_nOffsetCount) m_pOffsets[field] = offset;
}

// Fills a full-size buffer first, then keeps only the part used. With three int fields of default
// 0 and cells 5, 0 and 7, the offsets become 0, default and 4, and the row keeps 8 bytes instead
// of 12.
bool CFSDExcelTableItem::InitFromExcelTable(const CExcelTextTable& table, int row) {
  CFSDExcelTable* owner = CShareTableHelper::m_pShareTable;
  if (!ENGINE_ASSERT(owner != nullptr, "Null Ptr!")) return false;
  int size = owner->GetRowDataSize();
  // The size is set by EndAddField, so that must have run before rows are built.
  if (!ENGINE_ASSERT(size > 0, "CFSDExcelTableItem: row size 0")) return false;
  Release();
  int fields = owner->GetFieldCount();
  uint8_t* data = new uint8_t[static_cast<size_t>(size)];
  m_pOffsets = new uint16_t[static_cast<size_t>(fields)];
  m_nOffsetCount = fields;
  // Fields start as default, so those that store nothing need no further step.
  std::fill(m_pOffsets, m_pOffsets + fields, kDefault);
  int used = 0;
  for (int i = 0; i < fields && used < size; ++i) {
    CFSDExcelTableFieldBase* field = const_cast<CFSDExcelTableFieldBase*>(owner->GetField(i));
    if (!field) continue;
    // Field i reads text column i, so the schema must follow the column order of the sheet. The
    // offset is noted before the position moves past the value.
    if (field->ReadValue(table, row, i, data + used)) {
      m_pOffsets[i] = static_cast<uint16_t>(used);
      used += field->GetDataSize();
    }
  }
  // A row of defaults alone keeps no data, just its offsets.
  if (used == 0) {
    delete[] data;
    data = nullptr;
  } else if (used < size) {
    uint8_t* shrunk = new uint8_t[static_cast<size_t>(used)];
    std::memcpy(shrunk, data, static_cast<size_t>(used));
    delete[] data;
    data = shrunk;
  }
  m_pData = data;
  m_nDataSize = used;
  return true;
}

// A stored row is a 4-byte data size, the data, then 2 bytes per field: 8 data bytes and 3 fields
// take 4 + 8 + 6 = 18 bytes. The field count is not in the row; loading takes it from the schema,
// which must therefore be read first.
bool CFSDExcelTableItem::BinSerialize(CArchive& ar) {
  CFSDExcelTable* owner = CShareTableHelper::m_pShareTable;
  if (!ENGINE_ASSERT(owner != nullptr, "Null Ptr!")) return false;
  if (ar.IsStoring()) {
    int32_t size = m_pData ? m_nDataSize : 0;
    ar << size;
    if (size > 0) ar.Write(m_pData, static_cast<unsigned>(size));
    // Always the table's current field count; fields this row has no offset
    // for (it came from a file with fewer) are written as defaults.
    int fields = owner->GetFieldCount();
    std::vector<uint16_t> offs(static_cast<size_t>(fields > 0 ? fields : 0));
    for (int i = 0; i < fields; ++i) offs[static_cast<size_t>(i)] = GetOffset(i);
    if (!offs.empty()) ar.Write(offs.data(), static_cast<unsigned>(offs.size() * 2));
    return true;
  }
  // Frees what an earlier load left in this row before its pointers are replaced.
  Release();
  int32_t size = 0;
  if (!ar.Load32(&size)) return false;
  // A size below 0 or past the end of the file is damage; nothing is allocated for it.
  if (size < 0 || static_cast<uint64_t>(size) > ar.GetLoadLeft()) return false;
  int count = owner->GetLoadOffsetCount();
  // Data and offsets side by side from the table's pool, when it has one.
  const size_t dataBytes = (static_cast<size_t>(size) + 1) & ~size_t(1);
  // The data part is rounded up to an even size because the 16-bit offsets follow it: 7 data bytes
  // take 8, and the offsets begin at block + 8.
  uint8_t* block = nullptr;
  // Pool bytes cannot be given back one row at a time, so they are taken only when the file still
  // has enough bytes for both parts. Otherwise the block stays null and each array is allocated on
  // its own.
  if (count >= 1 &&
      static_cast<uint64_t>(size) + static_cast<uint64_t>(count) * 2u <= ar.GetLoadLeft())
    block = owner->TakeRowBytes(dataBytes + static_cast<size_t>(count) * 2u);
  // Set before either pointer, so that Release on the failure paths below does not delete parts of
  // the pool.
  m_bPooled = block != nullptr;
  if (size > 0) {
    m_pData = block ? block : new uint8_t[static_cast<size_t>(size)];
    m_nDataSize = size;
    if (ar.Read(m_pData, static_cast<unsigned>(size)) != static_cast<unsigned>(size)) {
      Release();
      return false;
    }
  }
  // Without offsets GetOffset gives the default for each field, so the row is still readable.
  if (!ENGINE_ASSERT(count >= 1, "CFSDExcelTableItem: stored field count below 1")) return true;
  // Checked before the offsets are allocated, as with the data size above.
  if (static_cast<uint64_t>(count) * 2u > ar.GetLoadLeft()) {
    Release();
    return false;
  }
  m_pOffsets = block ? reinterpret_cast<uint16_t*>(block + dataBytes)
                     : new uint16_t[static_cast<size_t>(count)];
  m_nOffsetCount = count;
  if (ar.Read(m_pOffsets, static_cast<unsigned>(count) * 2u) != static_cast<unsigned>(count) * 2u) {
    Release();
    return false;
  }
  // An offset whose value would lie outside the row's data reads as the
  // default. With 4-byte fields only (the usual schema) a branch-free count
  // over all offsets comes first, and the repair pass runs only for damage.
  // Adding 1 turns the default into 0: an offset reads past the data exactly
  // when offset + 1 reaches the limit (data size - 2, at least 1).
  int bad = 0;
  if (owner->HasOnlyFourByteFields()) {
    // With 8 data bytes the limit is 6: offset 4 gives 5 and passes, offset 5 gives 6 and is
    // caught, since 5 + 4 goes past 8. With fewer than 4 bytes the limit is 1, and only the
    // default passes.
    const unsigned limit = m_nDataSize > 3 ? static_cast<unsigned>(m_nDataSize) - 2u : 1u;
    unsigned over = 0;
    for (int i = 0; i < count; ++i)
      over |= static_cast<unsigned>(static_cast<uint16_t>(m_pOffsets[i] + 1)) >= limit;
    bad = static_cast<int>(over);
  }
  // Tables with other field sizes come here directly. The first pass yields just a flag, so the
  // count starts again from 0.
  if (bad || !owner->HasOnlyFourByteFields()) {
    bad = 0;
    for (int i = 0; i < count; ++i) {
      if (m_pOffsets[i] == kDefault) continue;
      if (static_cast<int>(m_pOffsets[i]) + owner->GetFieldSize(i) > m_nDataSize) {
        m_pOffsets[i] = kDefault;
        ++bad;
      }
    }
  }
  if (bad)
    ENGINE_LOGW("Table row: %d field offsets outside its %d data bytes; read as defaults", bad,
                m_nDataSize);
  return true;
}

// -------------------------------------------------------------------- table

CFSDExcelTable::CFSDExcelTable(int fieldCount, int idColumn)
    : CExcelTableMng(idColumn == -2 ? -1 : idColumn) {
  if (!ENGINE_ASSERT(fieldCount >= 1, "CFSDExcelTable: field count below 1")) return;
  // The slots start as null, which SetField uses to tell a free slot from a used one. With a field
  // count below 1 there is no array, and text loading refuses to run.
  m_ppFields = new CFSDExcelTableFieldBase*[static_cast<size_t>(fieldCount)]();
  m_nFieldCount = fieldCount;
}

CFSDExcelTable::~CFSDExcelTable() { CFSDExcelTable::CleanUp(); }

// The table owns its fields. After this there is no schema, and GetField returns null for each
// index.
void CFSDExcelTable::ReleaseFields() {
  if (m_ppFields) {
    for (int i = 0; i < m_nFieldCount; ++i) delete m_ppFields[i];
    delete[] m_ppFields;
  }
  m_ppFields = nullptr;
  m_nFieldCount = 0;
  m_nRowDataSize = 0;
  m_vecFieldSizes.clear();
  m_bOnlyFourByteFields = true;
}

void CFSDExcelTable::CleanUp() {
  CExcelTableMng::CleanUp();
  ReleaseFields();
}

// Takes ownership of the field in every case: a field with a bad index is deleted here, and one
// already in the slot is replaced and deleted. The caller must not delete it or use it after a
// failure.
bool CFSDExcelTable::SetField(int index, CFSDExcelTableFieldBase* field) {
  ENGINE_ASSERT(!m_bFieldsDone, "CFSDExcelTable: field added after EndAddField");
  if (!ENGINE_ASSERT(index >= 0 && index < m_nFieldCount && m_ppFields,
                     "CFSDExcelTable: field index out of range")) {
    delete field;
    return false;
  }
  if (!ENGINE_ASSERT(m_ppFields[index] == nullptr, "CFSDExcelTable: field slot already used"))
    delete m_ppFields[index];
  m_ppFields[index] = field;
  // The sizes exist only once EndAddField has run, so this keeps them in step for a field that is
  // set later.
  if (static_cast<size_t>(index) < m_vecFieldSizes.size() && field) {
    m_vecFieldSizes[static_cast<size_t>(index)] = field->GetDataSize();
    if (field->GetDataSize() != 4) m_bOnlyFourByteFields = false;
  }
  return true;
}

// Fixes the layout once the slots are filled. The total is the largest data a row can need, such
// as 12 bytes for three 4-byte fields, and InitFromExcelTable allocates that much. An empty slot
// is listed with size 4 but adds nothing to the total.
void CFSDExcelTable::EndAddField() {
  int total = 0;
  bool complete = true;
  m_vecFieldSizes.assign(static_cast<size_t>(m_nFieldCount), 4);
  // Decides whether BinSerialize may use its quick offset check, so one field of another size must
  // switch it off.
  m_bOnlyFourByteFields = true;
  for (int i = 0; i < m_nFieldCount; ++i) {
    if (m_ppFields[i]) {
      m_vecFieldSizes[static_cast<size_t>(i)] = m_ppFields[i]->GetDataSize();
      total += m_vecFieldSizes[static_cast<size_t>(i)];
      if (m_vecFieldSizes[static_cast<size_t>(i)] != 4) m_bOnlyFourByteFields = false;
    } else {
      complete = false;
    }
  }
  ENGINE_ASSERT(complete, "CFSDExcelTable::EndAddField: empty field slot");
  ENGINE_ASSERT(total > 0, "CFSDExcelTable::EndAddField: row size 0");
  m_nRowDataSize = total;
  m_bFieldsDone = true;
}

const CFSDExcelTableFieldBase* CFSDExcelTable::GetField(int index) const {
  if (!m_ppFields || index < 0 || index >= m_nFieldCount) return nullptr;
  return m_ppFields[index];
}

const CFSDExcelTableItem* CFSDExcelTable::GetRow(int row) const {
  if (!m_pItems || row < 0 || static_cast<uint32_t>(row) >= m_dwItemCount) return nullptr;
  // The cast comes before the addition because the step must be the size of the real row type.
  return static_cast<const CFSDExcelTableItem*>(m_pItems) + row;
}

SExcelTableItem* CFSDExcelTable::GetItemByIndex(uint32_t row) {
  if (!m_pItems || row >= m_dwItemCount) return nullptr;
  return static_cast<CFSDExcelTableItem*>(m_pItems) + row;
}

const SExcelTableItem* CFSDExcelTable::GetItemByIndex(uint32_t row) const {
  if (!m_pItems || row >= m_dwItemCount) return nullptr;
  return static_cast<const CFSDExcelTableItem*>(m_pItems) + row;
}

SExcelTableItem* CFSDExcelTable::NewItemArray(uint32_t count, uint32_t& itemSize) {
  itemSize = sizeof(CFSDExcelTableItem);
  if (count == 0) return nullptr;
  // A failed allocation gives null instead of an exception, and GrowItemArray reports it as false.
  return new (std::nothrow) CFSDExcelTableItem[count];
}

void CFSDExcelTable::DeleteItemArray(SExcelTableItem* rows, uint32_t) {
  // The array must be deleted as the type it was created with, hence the cast back.
  delete[] static_cast<CFSDExcelTableItem*>(rows);
}

// Drops the rows but keeps the fields, unlike CleanUp. The pool goes after the base Reset because
// pooled rows point into it.
void CFSDExcelTable::Reset() {
  CExcelTableMng::Reset();
  m_pRowPool.reset();
  m_nRowPoolSize = m_nRowPoolUsed = 0;
}

// Hands out the pool from front to back, each piece starting at a multiple of 4: with 18 bytes
// used, the next one starts at 20. It returns null when the rest is too small and never enlarges
// the pool, as moving it would break the pointers that rows hold.
uint8_t* CFSDExcelTable::TakeRowBytes(size_t count) {
  const size_t start = (m_nRowPoolUsed + 3) & ~size_t(3);
  // The start is compared first, so the subtraction cannot wrap below zero.
  if (!m_pRowPool || start > m_nRowPoolSize || count > m_nRowPoolSize - start) return nullptr;
  m_nRowPoolUsed = start + count;
  return m_pRowPool.get() + start;
}

bool CFSDExcelTable::GrowItemArray(uint32_t extra) {
  if (extra == 0) return true;
  uint64_t total = static_cast<uint64_t>(m_dwItemCount) + extra;
  // Row numbers are handed around as signed ints, so the total must fit in one.
  if (total > 0x7FFFFFFFu) return false;
  uint32_t size = 0;
  CFSDExcelTableItem* grown =
      static_cast<CFSDExcelTableItem*>(NewItemArray(static_cast<uint32_t>(total), size));
  // Nothing has been changed yet, so after a failure the table still has its old rows.
  if (!grown) return false;
  CFSDExcelTableItem* old = static_cast<CFSDExcelTableItem*>(m_pItems);
  for (uint32_t i = 0; i < m_dwItemCount; ++i) grown[i] = old[i];
  if (old) {
    // The moved rows keep their data: only the old objects go.
    m_bReleaseRowData = false;
    DeleteItemArray(old, m_dwItemCount);
    m_bReleaseRowData = true;
  }
  m_pItems = grown;
  m_dwItemSize = size;
  m_dwItemCount = static_cast<uint32_t>(total);
  return true;
}

// The smallest stored row has no data, just its size and offsets: with 3 fields it takes 4 + 6 =
// 10 bytes.
uint32_t CFSDExcelTable::GetMinRowBytes() const {
  return 4u + 2u * static_cast<uint32_t>(m_nLoadOffsetCount > 0 ? m_nLoadOffsetCount : 0);
}

// Writes a zero and the field count, 4 bytes each. On loading, that count decides how many offsets
// each row holds, which may differ from the fields of this table.
bool CFSDExcelTable::SerializeSchema(CArchive& ar) {
  if (ar.IsStoring()) {
    int32_t reserved = 0, fields = m_nFieldCount;
    ar << reserved << fields;
    return true;
  }
  int32_t reserved = 0, fields = 0;
  if (!ar.Load32(&reserved) || !ar.Load32(&fields)) return false;
  m_nStoredFieldCount = fields;
  // A negative stored count is treated as no offsets.
  m_nLoadOffsetCount = fields > 0 ? fields : 0;
  return true;
}

void CFSDExcelTable::Serialize(CArchive& ar) { SerializeSchema(ar); }

bool CFSDExcelTable::LoadSchema(CArchive& ar, int) { return SerializeSchema(ar); }

bool CFSDExcelTable::Read(const char* path) {
  if (!ENGINE_ASSERT(!m_bLoaded, "CFSDExcelTable::Read: table already loaded")) return false;
  CMemoryFile file;
  bool damaged = false;
  CShareTableScope scope(this);
  // Version 0 files record no field count; their rows were written with this schema.
  m_nLoadOffsetCount = m_nFieldCount;
  bool opened = path && file.Open(path, 0);
  // A row takes at most its own bytes in the file (its 4-byte size covers the
  // alignment), so one block of the file's size holds them all. A pool that
  // rows of an earlier, failed read still use stays; new rows then allocate.
  if (opened && !m_pRowPool && file.GetSize() > 0) {
    // A row with 7 data bytes and 3 offsets takes 4 + 7 + 6 = 17 bytes in the file but 8 + 6 = 14
    // here, plus 2 to reach the next multiple of 4.
    m_pRowPool.reset(new uint8_t[file.GetSize()]);
    m_nRowPoolSize = file.GetSize();
    m_nRowPoolUsed = 0;
  }
  if (!opened || !ReadBinary(file, path, damaged)) {
    ENGINE_LOGE("CFSDExcelTable::Read() : Open the file (%s) failed!", path ? path : "");
    ENGINE_ASSERT(false, "CFSDExcelTable::Read failed");
    return false;
  }
  // Must wait until the rows are in: the flexi table shifts their string indexes here.
  OnLoadFinish();
  m_bLoaded = true;
  return true;
}

bool CFSDExcelTable::Save(const char* path) {
  // BinSerialize asks the current table for its field count when it writes a row.
  CShareTableScope scope(this);
  return CExcelTableMng::Save(path);
}

bool CFSDExcelTable::ReadFromExcelTextFile(const char* path, int idColumn, int skipLines,
                                           int lastLine) {
  m_nIDColumn = idColumn;
  return ReadFromExcelTextFile(path, skipLines, lastLine);
}

bool CFSDExcelTable::ReadFromExcelTextFile(const char* path, int skipLines, int lastLine) {
  CShareTableScope scope(this);
  // In binary mode the line limits are ignored and the path must name a binary table.
  if (m_bReadBinFile) return Read(path);
  return ReadTextImpl(path, skipLines, lastLine);
}

// Parses text whatever m_bReadBinFile says.
bool CFSDExcelTable::ReadExcelTable(const char* path, int skipLines, int lastLine) {
  CShareTableScope scope(this);
  return ReadTextImpl(path, skipLines, lastLine);
}

// Parses the whole text, prepares index tables for the IDs found, appends the rows, enters their
// IDs and then rebuilds the map of index tables. Rows already in the table keep their numbers.
bool CFSDExcelTable::ReadTextImpl(const char* path, int skipLines, int lastLine) {
  if (!ENGINE_ASSERT(m_ppFields != nullptr && m_nRowDataSize > 0, "CFSDExcelTable: no schema"))
    return false;
  CExcelTextTable text(1, 1);
  if (!path || !text.ReadExcelTable(path, skipLines, lastLine, m_bRemoveExcelQuotation)) {
    ENGINE_LOGE("CFSDExcelTable::ReadFromExcelTextFile()：打开数据表(%s)失败", path ? path : "");
    ENGINE_ASSERT(false, "CFSDExcelTable::ReadFromExcelTextFile failed");
    return false;
  }
  int rows = text.GetRowCount();
  if (rows <= 0) return false;
  gstrCurrentFile = path;

  // One index table per run of IDs. A run ends where more IDs than the
  // optimisation would keep in one table have no row, so a few far-apart IDs
  // never make one huge array; after the optimisation the result is the same
  // as with a single table from the smallest to the largest ID.
  std::vector<CETIndexTable*> tables;
  if (m_nIDColumn >= 0) {
    std::vector<uint32_t> ids;
    ids.reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      unsigned long v = kNoID;
      text.Get(r, m_nIDColumn, v, kNoID);
      uint32_t id = static_cast<uint32_t>(v);
      if (id != kNoID) ids.push_back(id);
    }
    // Sorted and without duplicates, neighbouring IDs show each gap directly, and their difference
    // cannot wrap.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    size_t start = 0;
    for (size_t i = 1; i <= ids.size(); ++i) {
      // IDs 1, 2 and 5000 form two runs, 1 to 2 and 5000 alone, because 4998 is more than 4097.
      // The extra pass with i equal to the size closes the last run; with no IDs the loop does not
      // start.
      if (i < ids.size() && ids[i] - ids[i - 1] <= kOptimizeGap + 1) continue;
      CETIndexTable* t = new CETIndexTable;
      if (!t->Init(ids[start], ids[i - 1] - ids[start] + 1, kTextGrowStep)) {
        delete t;
        return false;
      }
      m_lstIdxTabs.push_back(t);
      // Added in ascending order of base ID, which the binary search below needs.
      tables.push_back(t);
      start = i;
    }
  }

  uint32_t first = m_dwItemCount;
  if (!GrowItemArray(static_cast<uint32_t>(rows))) return false;
  for (int i = 0; i < rows; ++i) {
    // With 10 rows already held, text row 0 becomes table row 10, and the index must store 10.
    uint32_t row = first + static_cast<uint32_t>(i);
    CFSDExcelTableItem* item = static_cast<CFSDExcelTableItem*>(GetItemByIndex(row));
    item->InitFromExcelTable(text, i);
    if (tables.empty()) continue;
    uint32_t id = kNoID;
    if (!GetFieldValue(static_cast<int>(row), m_nIDColumn, id, kNoID)) continue;
    // Finds the first table that starts above the ID; the one before it is the only candidate.
    // With bases 1 and 5000, ID 2 lands in the first table, while 3 lies past its last ID and is
    // not entered.
    auto it =
        std::upper_bound(tables.begin(), tables.end(), id,
                         [](uint32_t v, const CETIndexTable* t) { return v < t->m_dwBaseID; });
    if (it == tables.begin()) continue;  // below the smallest ID, e.g. an empty ID cell
    CETIndexTable* t = *(it - 1);
    if (id <= t->GetLastID()) t->SetIndex(id, static_cast<int32_t>(row));
  }
  m_bLoaded = true;

  // Tables of an earlier load that only the map holds take part too, so their
  // IDs stay findable and duplicates across loads are reported.
  for (auto& kv : m_mapIdxTabs) {
    if (std::find(m_lstIdxTabs.begin(), m_lstIdxTabs.end(), kv.second) == m_lstIdxTabs.end())
      m_lstIdxTabs.push_back(kv.second);
  }
  // The keys are last IDs, which the optimisation can change, so the map is emptied first and
  // filled again from the resulting tables.
  m_mapIdxTabs.clear();
  OptimizeETIndexTableList(m_lstIdxTabs, kOptimizeGap);
  for (CETIndexTable* t : m_lstIdxTabs) m_mapIdxTabs.emplace(t->GetLastID(), t);
  // The list holds plain pointers, so clearing it deletes no table; the map still refers to them.
  if (!m_bKeepIdxTabList) m_lstIdxTabs.clear();

  // The count is that of the widest text row. The check comes last, so the rows and their index
  // stay in place even when it returns false.
  if (!ENGINE_ASSERT(text.GetColumnCount() == m_nFieldCount,
                     "CFSDExcelTable::ReadFromExcelTextFile: column count differs from the schema"))
    return false;
  return true;
}

int CFSDExcelTable::FindLn(int column, int value) const {
  if (column < 0 || column >= m_nFieldCount) return -1;
  // The ID column is answered from the index tables; other columns are searched row by row.
  if (column == m_nIDColumn) return GetIndexByID(static_cast<uint32_t>(value));
  for (uint32_t r = 0; r < m_dwItemCount; ++r) {
    int v = 0;
    if (GetFieldValue(static_cast<int>(r), column, v, 0) && v == value) return static_cast<int>(r);
  }
  return -1;
}

// Returns how many entries are filled, at most capacity. The rest are 0, which is also a valid row
// number, so go by the result.
int CFSDExcelTable::GetDupLns(int column, int value, int* rows, int capacity) const {
  if (!rows || capacity <= 0) return 0;
  std::fill(rows, rows + capacity, 0);
  int n = 0;
  for (uint32_t r = 0; r < m_dwItemCount && n < capacity; ++r) {
    int v = 0;
    if (GetFieldValue(static_cast<int>(r), column, v, 0) && v == value)
      rows[n++] = static_cast<int>(r);
  }
  return n;
}

bool CFSDExcelTable::Get(int row, int column, int& value, int defaultValue) const {
  return GetFieldValue(row, column, value, defaultValue);
}
bool CFSDExcelTable::Get(int row, int column, float& value, float defaultValue) const {
  return GetFieldValue(row, column, value, defaultValue);
}
bool CFSDExcelTable::Get(int row, int column, uint32_t& value, uint32_t defaultValue) const {
  return GetFieldValue(row, column, value, defaultValue);
}
bool CFSDExcelTable::Get(int row, int column, long long& value, long long defaultValue) const {
  return GetFieldValue(row, column, value, defaultValue);
}

// --------------------------------------------------------------- flexi table

bool CFlexiExcelTable::AddStringField(int index, const char* defaultText) {
  return SetField(index, new CStringField(defaultText));
}

// Appends without looking for an equal text, so a repeated string gets a new index. Rows keep
// these indexes, so entries must not be moved or removed while rows exist.
int CFlexiExcelTable::AddStringFieldValue(const std::string& text) {
  m_vecStrings.push_back(text);
  return static_cast<int>(m_vecStrings.size()) - 1;
}

// Returns a copy, and an empty string for an index outside the pool.
std::string CFlexiExcelTable::GetStringFieldValue(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_vecStrings.size()) return std::string();
  return m_vecStrings[static_cast<size_t>(index)];
}

// Gives the pooled text, or the field's default text when the row has no index, or null for a
// field of another type or an index past the pool. A pointer into the pool is good only until
// strings are added or cleared.
const std::string* CFlexiExcelTable::GetStringFieldValue(int row, int column) const {
  const CFSDExcelTableFieldBase* field = GetField(column);
  if (!ENGINE_ASSERT(field != nullptr && field->GetType() == 0,
                     "CFlexiExcelTable::GetStringFieldValue: not a string field"))
    return nullptr;
  int index = -1;
  GetFieldValue(row, column, index, -1);
  if (index >= 0) {
    if (static_cast<size_t>(index) >= m_vecStrings.size()) return nullptr;
    return &m_vecStrings[static_cast<size_t>(index)];
  }
  return &static_cast<const CStringField*>(field)->GetDefaultText();
}

// Compares pooled texts only. Rows with the default text have no index and are passed over, so a
// search for that text does not find them.
int CFlexiExcelTable::FindLn(int column, const char* text) const {
  const CFSDExcelTableFieldBase* field = GetField(column);
  if (!ENGINE_ASSERT(field != nullptr && field->GetType() == 0,
                     "CFlexiExcelTable::FindLn: not a string field"))
    return -1;
  if (!text) return -1;
  for (uint32_t r = 0; r < m_dwItemCount; ++r) {
    int index = -1;
    if (!GetFieldValue(static_cast<int>(r), column, index, -1) || index < 0) continue;
    if (static_cast<size_t>(index) < m_vecStrings.size() &&
        m_vecStrings[static_cast<size_t>(index)] == text)
      return static_cast<int>(r);
  }
  return -1;
}

// Adds to the base schema a zero, the string count and the strings in pool order. The order
// matters, because the stored rows refer to strings by position.
bool CFlexiExcelTable::SerializeSchema(CArchive& ar) {
  if (ar.IsStoring()) {
    CFSDExcelTable::SerializeSchema(ar);
    int32_t reserved = 0;
    uint32_t count = static_cast<uint32_t>(m_vecStrings.size());
    ar << reserved << count;
    for (const std::string& s : m_vecStrings) ar << s;
    return true;
  }
  if (!CFSDExcelTable::SerializeSchema(ar)) return false;
  // Notes how many strings and rows were there before this file, for OnLoadFinish. This must
  // happen before the new strings are added.
  m_nPoolBase = static_cast<int>(m_vecStrings.size());
  m_nFirstNewRow = static_cast<int>(m_dwItemCount);
  int32_t reserved = 0;
  uint32_t count = 0;
  if (!ar.Load32(&reserved) || !ar.Load32(&count)) return false;
  // Each stored string takes at least its 4-byte length.
  if (static_cast<uint64_t>(count) * 4u > ar.GetLoadLeft()) return false;
  // Reserved only after the count has been checked against the bytes left, so a damaged count
  // cannot ask for a huge block.
  m_vecStrings.reserve(m_vecStrings.size() + count);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t len = 0;
    if (!ar.Load32(&len)) return false;
    if (len < 0 || static_cast<uint64_t>(len) > ar.GetLoadLeft()) return false;
    std::string s(static_cast<size_t>(len), '\0');
    // An empty string reads no bytes but still takes its place in the pool, or later indexes would
    // be off by one.
    if (len > 0 && ar.Read(&s[0], static_cast<unsigned>(len)) != static_cast<unsigned>(len))
      return false;
    m_vecStrings.push_back(std::move(s));
  }
  return true;
}

void CFlexiExcelTable::Serialize(CArchive& ar) { SerializeSchema(ar); }

// Stored indexes count from the start of their own file's strings, but these were appended to the
// pool. With 3 strings already there, a stored 0 becomes 3. If the pool was empty, the indexes are
// right as they are.
void CFlexiExcelTable::OnLoadFinish() {
  if (m_nPoolBase <= 0) return;
  for (int f = 0; f < m_nFieldCount; ++f) {
    const CFSDExcelTableFieldBase* field = GetField(f);
    if (!field || field->GetType() != 0) continue;
    // Starts at the first new row, because shifting older rows again would point them at the wrong
    // strings.
    for (uint32_t r = static_cast<uint32_t>(m_nFirstNewRow); r < m_dwItemCount; ++r) {
      CFSDExcelTableItem* item = static_cast<CFSDExcelTableItem*>(GetItemByIndex(r));
      uint16_t off = item->GetOffset(f);
      // The field has its default here, so there is no index to shift.
      if (off == kDefault) continue;
      if (!ENGINE_ASSERT(item->m_pData != nullptr,
                         "CFlexiExcelTable::OnLoadFinish: row without data"))
        continue;
      if (static_cast<int>(off) + 4 > item->m_nDataSize) continue;
      int32_t index = Load<int32_t>(item->m_pData + off) + m_nPoolBase;
      std::memcpy(item->m_pData + off, &index, 4);
    }
  }
}

// The strings go together with the rows that index them, and the saved positions return to 0 so
// that the next load starts with no shift.
void CFlexiExcelTable::Reset() {
  CFSDExcelTable::Reset();
  m_vecStrings.clear();
  m_nPoolBase = m_nFirstNewRow = 0;
}

void CFlexiExcelTable::CleanUp() {
  CFSDExcelTable::CleanUp();
  m_vecStrings.clear();
  m_nPoolBase = m_nFirstNewRow = 0;
}

// ------------------------------------------------------------------ loading

bool LoadBinExcelTable(const char* path, CFSDExcelTable* table) {
  if (!ENGINE_ASSERT(path != nullptr && table != nullptr, "Null Ptr!")) return false;
  // The flag is shared by all tables and stays set, so later ReadFromExcelTextFile calls on other
  // tables read binary files too.
  CExcelTableMng::m_bReadBinFile = true;
  bool ok = table->ReadFromExcelTextFile(path, 0, -1);
  if (!ok) ENGINE_LOGE("Load excel file(%s) failed!", path);
  return ok;
}

bool LoadExcelTable(const char* name, CFSDExcelTable* table) {
  if (!ENGINE_ASSERT(name != nullptr && table != nullptr, "Null Ptr!")) return false;
  std::string file = name;
  size_t pos = file.rfind(".txt");
  // The name item.txt becomes item.bin; a name without .txt is used as it stands.
  if (pos != std::string::npos) file.replace(pos, 4, ".bin");
  engine::FileUtils& fu = engine::FileUtils::instance();
  std::string full = fu.fullPathForFilename(file);
  // Tested before loading, so a missing file is only logged and does not reach the assertion in
  // Read.
  if (!fu.isFileExist(full)) {
    // The table stays empty and the game runs on; say which file it missed.
    ENGINE_LOGE("Load excel file(%s) failed: not found in the search paths", file.c_str());
    return false;
  }
  return LoadBinExcelTable(full.c_str(), table);
}
