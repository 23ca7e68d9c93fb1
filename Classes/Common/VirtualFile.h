// Byte streams the table library reads and writes through: a buffered disk
// file (CFile) and a read-only image of a whole file (CMemoryFile), found
// through the engine's search paths (a full path as it is) and read with one
// plain read, so tables inside the app package load the same way as files on
// disk. One thread uses a file at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class IVirtualFile {
 public:
  virtual ~IVirtualFile() {}
  // Bytes read; 0 at the end.
  virtual unsigned Read(void* buffer, unsigned count) = 0;
  // Non-zero on success.
  virtual int Write(const void* buffer, unsigned count) = 0;
  // origin: 0 from the start, 1 from the current position, 2 from the end. 0 on success.
  virtual int Seek(int64_t offset, int origin) = 0;
  virtual int32_t GetPosition() const = 0;
  virtual int Flush() = 0;
};

class CFile : public IVirtualFile {
 public:
  enum OpenMode { eOM_Closed = -1, eOM_Read = 0, eOM_Write = 1, eOM_Append = 2 };

  CFile() {}
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // The path goes to the C library unchanged (no search paths).
  bool Open(const char* path, int mode);
  // True when the stream was closed cleanly (buffered bytes reached the disk)
  // or nothing was open.
  bool Close();

  unsigned Read(void* buffer, unsigned count) override;
  int Write(const void* buffer, unsigned count) override;
  int Seek(int64_t offset, int origin) override;
  int32_t GetPosition() const override;
  int Flush() override;

  bool IsOpen() const { return m_pStream != nullptr; }
  const std::string& GetPath() const { return m_strPath; }
  int GetMode() const { return m_nMode; }

 private:
  FILE* m_pStream = nullptr;
  std::string m_strPath;
  int m_nMode = eOM_Closed;
};

class CMemoryFile : public IVirtualFile {
 public:
  CMemoryFile() {}
  ~CMemoryFile() override;
  CMemoryFile(const CMemoryFile&) = delete;
  CMemoryFile& operator=(const CMemoryFile&) = delete;

  // Reads the whole file (a name through the engine's search paths, a full
  // path as it is); refuses files over 2 GiB before allocating. Read-only.
  bool Open(const char* path, int mode);
  void Close();

  unsigned Read(void* buffer, unsigned count) override;
  int Write(const void* buffer, unsigned count) override;
  int Seek(int64_t offset, int origin) override;
  int32_t GetPosition() const override { return m_nPosition; }
  int Flush() override;

  // Size of the loaded image; readers use it to bound counts found in the data.
  uint32_t GetSize() const { return static_cast<uint32_t>(m_vecData.size()); }
  bool IsOpen() const { return m_nMode == 0; }

 private:
  std::vector<uint8_t> m_vecData;
  int32_t m_nPosition = 0;
  int m_nMode = -1;
};
