/*
 * Moves bytes between memory and a file through one buffer, in the direction fixed by the mode
 * bit. While loading, m_pCur to m_pEnd holds bytes read from the file but not yet delivered; while
 * storing, m_pStart to m_pCur holds bytes not yet written. Read and Load32 refill the buffer,
 * Write and Store32 empty it through Flush, and large blocks bypass it. Strings travel as a 32-bit
 * length followed by their bytes. Close has to run while the file is still open, because it pushes
 * out the last buffered bytes; Abort drops them.
 */
#include "Archive.h"

#include <cstring>

#include "engine/log.h"

CArchive::CArchive(IVirtualFile* file, unsigned mode, int bufferSize, uint8_t* buffer)
    : m_nMode(mode), m_pFile(file) {
  ENGINE_ASSERT(file != nullptr, "CArchive: no file");
  if (bufferSize < kMinBufferSize) {
    bufferSize = kMinBufferSize;
    buffer = nullptr;
  }
  m_nBufSize = bufferSize;
  if (buffer) {
    m_pStart = buffer;
    m_bUserBuf = true;
  } else {
    m_pStart = new uint8_t[static_cast<size_t>(bufferSize)];
    m_bUserBuf = false;
  }
  if (IsLoading()) {
    // Empty buffer whose whole space counts as consumed, so the first refill reads.
    m_pCur = m_pEnd = m_pStart + m_nBufSize;
  } else {
    m_pCur = m_pStart;
    m_pEnd = m_pStart + m_nBufSize;
  }
}

// An earlier Close or Abort leaves m_pFile null, so the flush is not repeated here and Abort
// merely releases what is left.
CArchive::~CArchive() {
  if (m_pFile && !(m_nMode & eNoFlushOnDelete)) Close();
  Abort();
}

unsigned CArchive::ReadFromFile(uint8_t* dst, unsigned count) {
  if (!m_pFile) return 0;
  return m_pFile->Read(dst, count);
}

// A zero-length write must return early, because a result of 0 from the file is taken as failure.
// The flag is never cleared, so Close can report an error from a much earlier write.
void CArchive::WriteToFile(const uint8_t* src, unsigned count) {
  if (count == 0) return;
  if (!m_pFile || m_pFile->Write(src, count) == 0) m_bWriteFailed = true;
}

// With 100 unread bytes in a 1024-byte buffer, a request for 3000 copies those 100, reads 2048
// directly and takes the last 852 through the buffer.
unsigned CArchive::Read(void* buffer, unsigned count) {
  ENGINE_ASSERT(IsLoading(), "CArchive::Read on a storing archive");
  if (count == 0) return 0;
  if (!ENGINE_ASSERT(buffer != nullptr, "Null Ptr!")) return 0;
  if (!IsLoading()) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  unsigned avail = static_cast<unsigned>(m_pEnd - m_pCur);
  unsigned n = count < avail ? count : avail;
  std::memcpy(out, m_pCur, n);
  m_pCur += n;
  m_nConsumed += n;
  if (n == count) return count;
  unsigned delivered = n;
  unsigned rest = count - n;
  unsigned size = static_cast<unsigned>(m_nBufSize);
  // Whole chunks go straight into the caller's memory.
  unsigned direct = rest - rest % size;
  unsigned got = 0;
  while (got < direct) {
    unsigned r = ReadFromFile(out + delivered + got, direct - got);
    if (r == 0) break;
    got += r;
  }
  delivered += got;
  m_nConsumed += got;
  rest -= got;
  // A short direct read means the file has ended, so no refill is tried.
  if (got < direct || rest == 0) return delivered;
  // The leftover comes through the buffer, which is refilled as far as the file allows.
  unsigned want = size > rest ? size : rest;
  unsigned have = 0;
  while (have < want) {
    unsigned r = ReadFromFile(m_pStart + have, want - have);
    if (r == 0) break;
    have += r;
    if (have >= rest) break;
  }
  m_pCur = m_pStart;
  m_pEnd = m_pStart + have;
  unsigned take = rest < have ? rest : have;
  std::memcpy(out + delivered, m_pCur, take);
  m_pCur += take;
  m_nConsumed += take;
  return delivered + take;
}

// Fills the free space first, then flushes before writing whole chunks directly, which keeps the
// bytes in file order. With 24 of 1024 bytes free, 3000 bytes split into 24 buffered, 2048 direct
// and 928 left in the emptied buffer.
void CArchive::Write(const void* buffer, unsigned count) {
  ENGINE_ASSERT(IsStoring(), "CArchive::Write on a loading archive");
  if (count == 0) return;
  if (!ENGINE_ASSERT(buffer != nullptr, "Null Ptr!")) return;
  if (!IsStoring()) return;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  unsigned space = static_cast<unsigned>(m_pEnd - m_pCur);
  unsigned n = count < space ? count : space;
  std::memcpy(m_pCur, in, n);
  m_pCur += n;
  if (n == count) return;
  Flush(0);
  unsigned rest = count - n;
  unsigned size = static_cast<unsigned>(m_nBufSize);
  unsigned direct = rest - rest % size;
  WriteToFile(in + n, direct);
  std::memcpy(m_pCur, in + n + direct, rest - direct);
  m_pCur += rest - direct;
}

bool CArchive::Flush(unsigned count) {
  if (IsStoring()) {
    unsigned freeBefore = static_cast<unsigned>(m_pEnd - m_pCur);
    if (m_pCur > m_pStart) {
      WriteToFile(m_pStart, static_cast<unsigned>(m_pCur - m_pStart));
      m_pCur = m_pStart;
    }
    return count + freeBefore <= static_cast<unsigned>(m_nBufSize);
  }
  unsigned unread = static_cast<unsigned>(m_pEnd - m_pCur);
  // The file position is ahead of the reader by the unread bytes, so it is moved back. m_nConsumed
  // needs no correction because it counts delivered bytes only.
  if (unread > 0 && m_pFile) m_pFile->Seek(-static_cast<int64_t>(unread), 1);
  m_pCur = m_pEnd = m_pStart + m_nBufSize;
  return count == 0;
}

// The argument is the number of bytes missing beyond the unread ones: Load32 with 1 byte unread
// asks for 3. On failure the unread bytes stay at the front of the buffer.
bool CArchive::FillBuffer(unsigned needed) {
  ENGINE_ASSERT(IsLoading(), "CArchive::FillBuffer on a storing archive");
  unsigned unread = static_cast<unsigned>(m_pEnd - m_pCur);
  if (!ENGINE_ASSERT(needed != 0 && unread + needed <= static_cast<unsigned>(m_nBufSize),
                     "CArchive::FillBuffer: bad size"))
    return false;
  if (m_pCur > m_pStart) {
    std::memmove(m_pStart, m_pCur, unread);
    unsigned have = unread;
    unsigned size = static_cast<unsigned>(m_nBufSize);
    while (have < size) {
      unsigned r = ReadFromFile(m_pStart + have, size - have);
      if (r == 0) break;
      have += r;
      if (have >= unread + needed) break;
    }
    m_pCur = m_pStart;
    m_pEnd = m_pStart + have;
    if (have >= unread + needed) return true;
  } else if (unread + needed <= static_cast<unsigned>(m_pEnd - m_pStart)) {
    // Nothing consumed since the last refill: the data is at its end, no read.
    return true;
  }
  ENGINE_ASSERT(false, "CArchive::FillBuffer: end of data");
  return false;
}

// Flush(0) returns true in both directions, so the result rests on m_bWriteFailed. The file object
// itself is only detached, not closed.
bool CArchive::Close() {
  if (!ENGINE_ASSERT(m_pFile != nullptr, "CArchive::Close: no file")) return false;
  bool ok = Flush(0);
  m_pFile = nullptr;
  return ok && !m_bWriteFailed;
}

void CArchive::Abort() {
  m_pFile = nullptr;
  if (!m_bUserBuf && m_pStart) delete[] m_pStart;
  m_pStart = m_pCur = m_pEnd = nullptr;
  m_nBufSize = 0;
}

bool CArchive::Load32(void* dst) {
  if (!ENGINE_ASSERT(IsLoading() && m_pStart, "CArchive: load on a storing archive")) return false;
  unsigned unread = static_cast<unsigned>(m_pEnd - m_pCur);
  if (unread < 4 && !FillBuffer(4 - unread)) return false;
  std::memcpy(dst, m_pCur, 4);
  m_pCur += 4;
  m_nConsumed += 4;
  return true;
}

void CArchive::Store32(const void* src) {
  if (!ENGINE_ASSERT(IsStoring() && m_pStart, "CArchive: store on a loading archive")) return;
  // The minimum buffer size of 128 guarantees that four bytes fit after the flush.
  if (m_pEnd - m_pCur < 4) Flush(4);
  std::memcpy(m_pCur, src, 4);
  m_pCur += 4;
}

CArchive& CArchive::operator<<(const std::string& s) {
  int32_t len = static_cast<int32_t>(s.size());
  Store32(&len);
  if (len != 0) Write(s.data(), static_cast<unsigned>(len));
  return *this;
}

CArchive& CArchive::operator>>(std::string& s) {
  int32_t len = 0;
  if (!Load32(&len) || len <= 0 || static_cast<uint64_t>(len) > GetLoadLeft()) {
    // A negative length, or one past the known end, is damage, not a size.
    s.clear();
    return *this;
  }
  // Grow with the data actually present, so a damaged length cannot make us
  // allocate far more than the file holds.
  s.clear();
  // A length of 150000 is read as 65536, 65536 and 18928 bytes; a short read trims the string to
  // what arrived.
  const unsigned kChunk = 64 * 1024;
  unsigned left = static_cast<unsigned>(len);
  while (left > 0) {
    unsigned want = left < kChunk ? left : kChunk;
    size_t old = s.size();
    s.resize(old + want);
    unsigned got = Read(&s[old], want);
    s.resize(old + got);
    if (got < want) break;
    left -= got;
  }
  return *this;
}
