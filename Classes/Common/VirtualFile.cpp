/*
 * Implements two byte streams behind one interface: CFile passes its calls to a C stdio stream,
 * while CMemoryFile loads a whole file in Open and serves reads from that copy. Open must succeed
 * before Read delivers data, and Close returns either object to a state from which it can be
 * opened again.
 */
#include "VirtualFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "engine/file_utils.h"
#include "engine/log.h"

CFile::~CFile() { Close(); }

bool CFile::Open(const char* path, int mode) {
  ENGINE_ASSERT(m_pStream == nullptr, "CFile::Open: a file is already open");
  if (!ENGINE_ASSERT(mode != eOM_Closed, "CFile::Open: invalid mode")) return false;
  if (!ENGINE_ASSERT(path != nullptr, "Null Ptr!")) return false;
  const char* how = "rb";
  switch (mode) {
    case eOM_Read:
      how = "rb";
      break;
    case eOM_Write:
      how = "wb";
      break;
    case eOM_Append:
      how = "ab";
      break;
    default:
      ENGINE_ASSERT(false, "CFile::Open: unknown mode, opening for reading");
      // The stored mode must match the "rb" stream, or the assertion in Read would fire on a file
      // opened this way.
      mode = eOM_Read;
      break;
  }
  // Opened before the old stream is closed, so a failed open leaves the earlier file, its mode and
  // its path as they were.
  FILE* stream = std::fopen(path, how);
  if (!stream) {
    ENGINE_LOGE("Open file (%s) failed!", path);
    return false;
  }
  // The assertion above lets a second open go on; do not leak the first stream.
  if (m_pStream) std::fclose(m_pStream);
  m_pStream = stream;
  m_nMode = mode;
  m_strPath = path;
  return true;
}

bool CFile::Close() {
  if (!m_pStream) return true;
  // fclose writes out what is still buffered, so a full disk may show up only here. The members
  // are reset even on failure, since the stream may not be used after fclose.
  bool ok = std::fclose(m_pStream) == 0;
  m_pStream = nullptr;
  m_nMode = eOM_Closed;
  m_strPath.clear();
  return ok;
}

unsigned CFile::Read(void* buffer, unsigned count) {
  ENGINE_ASSERT(buffer != nullptr, "Null Ptr!");
  ENGINE_ASSERT(m_pStream != nullptr && m_nMode == eOM_Read, "CFile::Read: not open for reading");
  if (!buffer || !m_pStream || count == 0) return 0;
  // With an item size of 1, fread counts bytes: 64 asked with 10 left returns 10.
  return static_cast<unsigned>(std::fread(buffer, 1, count, m_pStream));
}

int CFile::Write(const void* buffer, unsigned count) {
  ENGINE_ASSERT(buffer != nullptr, "Null Ptr!");
  ENGINE_ASSERT(m_pStream != nullptr && m_nMode != eOM_Read, "CFile::Write: not open for writing");
  if (!buffer || !m_pStream) return 0;
  // fwrite returns 0 for zero bytes, which the next line would take for a failure.
  if (count == 0) return 1;
  // The buffer is written as one item, so a partial write also gives 0 and does not tell how many
  // bytes went out.
  return std::fwrite(buffer, count, 1, m_pStream) == 1 ? 1 : 0;
}

int CFile::Seek(int64_t offset, int origin) {
  if (!ENGINE_ASSERT(m_pStream != nullptr, "CFile::Seek: no file open")) return -1;
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  return std::fseek(m_pStream, static_cast<long>(static_cast<int32_t>(offset)), whence);
}

int32_t CFile::GetPosition() const {
  if (!ENGINE_ASSERT(m_pStream != nullptr, "CFile::GetPosition: no file open")) return -1;
  return static_cast<int32_t>(std::ftell(m_pStream));
}

int CFile::Flush() {
  if (!ENGINE_ASSERT(m_pStream != nullptr, "CFile::Flush: no file open")) return -1;
  return std::fflush(m_pStream);
}

CMemoryFile::~CMemoryFile() { Close(); }

bool CMemoryFile::Open(const char* path, int mode) {
  if (mode == 1) {
    ENGINE_LOGE("CMemoryFile:Open not support write mode!");
    return false;
  }
  if (!ENGINE_ASSERT(mode != -1, "CMemoryFile::Open: invalid mode")) return false;
  if (mode != 0) ENGINE_ASSERT(false, "CMemoryFile::Open: unknown mode, opening for reading");
  if (!ENGINE_ASSERT(path != nullptr, "Null Ptr!")) return false;
  // The old image goes before the new file is tried, so any failure below leaves the object
  // closed.
  Close();
  // A full path is read as it is; a name goes through the search paths. Then
  // one open, one size query and one read: the image is the whole file.
  const std::string full =
      path[0] == '/' ? std::string(path) : engine::FileUtils::instance().fullPathForFilename(path);
  const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  // The chain stops at the first failure, so fstat sees only a valid descriptor. Directories and
  // pipes are refused.
  bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            // Positions are 32-bit; refuse images they cannot address.
            static_cast<uint64_t>(st.st_size) <= 0x7FFFFFFFu;
  if (ok) {
    // An empty file is still a file: the table reader turns it into an empty table.
    m_vecData.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // read may deliver less than asked, so each pass continues at `got`. A file that shrank since
    // fstat ends the loop early and fails the size test.
    while (got < m_vecData.size()) {
      const ssize_t n = ::read(fd, m_vecData.data() + got, m_vecData.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ok = got == m_vecData.size();
  }
  if (fd >= 0) ::close(fd);
  if (!ok) {
    ENGINE_LOGE("CMemoryFile:Open failed(%s)!", path);
    // Read does not look at the mode, so a partly filled image left here would still be served.
    m_vecData.clear();
    return false;
  }
  m_nPosition = 0;
  m_nMode = 0;
  return true;
}

void CMemoryFile::Close() {
  m_vecData.clear();
  // clear() alone keeps the capacity; this asks for the memory back.
  m_vecData.shrink_to_fit();
  m_nPosition = 0;
  m_nMode = -1;
}

unsigned CMemoryFile::Read(void* buffer, unsigned count) {
  if (!ENGINE_ASSERT(buffer != nullptr || count == 0, "Null Ptr!")) return 0;
  // The position never passes the size, so the subtraction cannot wrap. With 10 bytes, position 8
  // and count 4, left is 2: two bytes are copied and the next call returns 0.
  size_t left = m_vecData.size() - static_cast<size_t>(m_nPosition);
  size_t n = count < left ? count : left;
  if (n == 0) return 0;
  std::memcpy(buffer, m_vecData.data() + m_nPosition, n);
  m_nPosition += static_cast<int32_t>(n);
  return static_cast<unsigned>(n);
}

// The image is read-only; 0 is the interface's value for a failed write.
int CMemoryFile::Write(const void*, unsigned) {
  ENGINE_ASSERT(false, "CMemoryFile::Write not supported");
  return 0;
}

int CMemoryFile::Seek(int64_t, int) {
  ENGINE_ASSERT(false, "CMemoryFile::Seek not supported");
  return 0;
}

int CMemoryFile::Flush() {
  ENGINE_ASSERT(false, "CMemoryFile::Flush not supported");
  return 0;
}
