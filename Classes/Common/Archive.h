// Buffered serializer over an IVirtualFile, one direction per instance: it
// either loads or stores blocks, 32-bit values and length-prefixed strings.
// Values are moved in the processor's byte order (little-endian on every
// target); the files are read back only by this library. The file is borrowed
// and must outlive the archive.
#pragma once

#include <cstdint>
#include <string>

#include "VirtualFile.h"

class CArchive {
 public:
  enum { eLoad = 1, eNoFlushOnDelete = 2 };
  enum { kMinBufferSize = 128 };

  // bufferSize below 128 uses an own buffer of 128 bytes and ignores buffer.
  CArchive(IVirtualFile* file, unsigned mode, int bufferSize = 1024, uint8_t* buffer = nullptr);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return (m_nMode & eLoad) != 0; }
  bool IsStoring() const { return !IsLoading(); }

  // Bytes delivered; fewer than count only at the end of the data.
  unsigned Read(void* buffer, unsigned count);
  void Write(const void* buffer, unsigned count);
  bool Flush(unsigned count);
  bool FillBuffer(unsigned needed);
  bool Close();
  void Abort();

  // 32-bit values. Load32 leaves dst unchanged and returns false when fewer
  // than 4 bytes are left.
  bool Load32(void* dst);
  void Store32(const void* src);

  CArchive& operator<<(int32_t v) {
    Store32(&v);
    return *this;
  }
  CArchive& operator<<(uint32_t v) {
    Store32(&v);
    return *this;
  }
  CArchive& operator<<(float v) {
    Store32(&v);
    return *this;
  }
  CArchive& operator>>(int32_t& v) {
    Load32(&v);
    return *this;
  }
  CArchive& operator>>(uint32_t& v) {
    Load32(&v);
    return *this;
  }
  CArchive& operator>>(float& v) {
    Load32(&v);
    return *this;
  }
  CArchive& operator<<(const std::string& s);
  CArchive& operator>>(std::string& s);

  // Loading: unread bytes held in the buffer (readers add them to what the file has left).
  unsigned GetUnreadCount() const { return static_cast<unsigned>(m_pEnd - m_pCur); }
  // Loading: readers that know the size of the source (a CMemoryFile) set it
  // here, so counts and lengths found in the data can be checked against the
  // bytes that are really left before anything is allocated.
  void SetLoadLimit(uint64_t totalBytes) { m_nLoadLimit = totalBytes; }
  uint64_t GetLoadLeft() const {
    return m_nLoadLimit > m_nConsumed ? m_nLoadLimit - m_nConsumed : 0;
  }
  uint64_t GetConsumed() const { return m_nConsumed; }
  // Storing: true once a write to the file came back short (disk full, I/O error).
  bool WriteFailed() const { return m_bWriteFailed; }
  int GetBufferSize() const { return m_nBufSize; }
  IVirtualFile* GetFile() const { return m_pFile; }

 private:
  unsigned ReadFromFile(uint8_t* dst, unsigned count);
  void WriteToFile(const uint8_t* src, unsigned count);

  unsigned m_nMode;
  bool m_bUserBuf = false;
  int m_nBufSize = 0;
  IVirtualFile* m_pFile;
  uint8_t* m_pCur = nullptr;
  uint8_t* m_pEnd = nullptr;
  uint8_t* m_pStart = nullptr;
  bool m_bWriteFailed = false;
  uint64_t m_nLoadLimit = UINT64_MAX;
  uint64_t m_nConsumed = 0;
};
