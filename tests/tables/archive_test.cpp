// Virtual files and the archive: chunked reads and writes, buffer refills,
// 32-bit values and strings at the end of the data.
#include "Archive.h"

#include <gtest/gtest.h>

#include <numeric>

#include "VirtualFile.h"
#include "table_test_util.h"

namespace {

// In-memory file that hands out at most `chunk` bytes per read and records
// every request, so the archive's direct and buffered reads can be seen.
class ProbeFile : public IVirtualFile {
 public:
  explicit ProbeFile(std::vector<uint8_t> data = {}, unsigned chunk = 1u << 30)
      : data_(std::move(data)), chunk_(chunk) {}
  unsigned Read(void* buffer, unsigned count) override {
    reads.push_back(count);
    unsigned left = static_cast<unsigned>(data_.size() - pos_);
    unsigned n = std::min({count, left, chunk_});
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  int Write(const void* buffer, unsigned count) override {
    writes.push_back(count);
    if (failWrites) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    data_.insert(data_.end(), p, p + count);
    return 1;
  }
  int Seek(int64_t offset, int origin) override {
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(pos_) : data_.size();
    pos_ = static_cast<size_t>(base + offset);
    return 0;
  }
  int32_t GetPosition() const override { return static_cast<int32_t>(pos_); }
  int Flush() override { return 0; }

  std::vector<uint8_t> data_;
  size_t pos_ = 0;
  unsigned chunk_;
  std::vector<unsigned> reads;
  std::vector<unsigned> writes;
  bool failWrites = false;
};

std::vector<uint8_t> Sequence(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

TEST(Archive, SmallBufferSizeBecomes128) {
  ProbeFile f;
  uint8_t mine[100];
  CArchive ar(&f, CArchive::eLoad, 100, mine);
  EXPECT_EQ(128, ar.GetBufferSize());
}

TEST(Archive, LargeReadGoesDirectThenRefillsBuffer) {
  const std::vector<uint8_t> data = Sequence(5000);
  ProbeFile f(data);
  CArchive ar(&f, CArchive::eLoad, 1024, nullptr);
  std::vector<uint8_t> out(3000);
  ASSERT_EQ(3000u, ar.Read(out.data(), 3000));
  // 2048 bytes straight into the caller's memory, then one 1024-byte refill
  // of which 952 bytes are delivered and 72 stay buffered.
  ASSERT_EQ(2u, f.reads.size());
  EXPECT_EQ(2048u, f.reads[0]);
  EXPECT_EQ(1024u, f.reads[1]);
  EXPECT_EQ(72u, ar.GetUnreadCount());
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 3000), out);
  // The buffered rest comes next, without a file read.
  uint8_t next[72];
  EXPECT_EQ(72u, ar.Read(next, 72));
  EXPECT_EQ(2u, f.reads.size());
  EXPECT_EQ(data[3071], next[71]);
}

TEST(Archive, ReadsThroughAFileThatDeliversSmallPieces) {
  // A file that answers 7 bytes per call: direct reads and refills must loop.
  std::vector<uint8_t> data = Sequence(4096 + 9);
  ProbeFile f(data, 7);
  CArchive ar(&f, CArchive::eLoad, 128, nullptr);
  std::vector<uint8_t> out(4096 + 9);
  size_t got = 0;
  unsigned sizes[] = {1, 3, 300, 4, 2000, 128, 1000};
  for (unsigned s : sizes) got += ar.Read(out.data() + got, std::min<size_t>(s, out.size() - got));
  got += ar.Read(out.data() + got, static_cast<unsigned>(out.size() - got));
  EXPECT_EQ(data.size(), got);
  EXPECT_EQ(data, out);
  uint8_t extra;
  EXPECT_EQ(0u, ar.Read(&extra, 1));
}

TEST(Archive, Int32AcrossRefillsAndAtTheEnd) {
  testsupport::expectAsserts(2, "reading past the end of the data asserts");
  // 130 bytes: 32 values, then 2 stray bytes. Loads cross the 128-byte buffer.
  std::vector<uint8_t> data;
  for (uint32_t i = 0; i < 32; ++i)
    for (int b = 0; b < 4; ++b) data.push_back(static_cast<uint8_t>((i * 0x01010101u) >> (8 * b)));
  data.push_back(0xAA);
  data.push_back(0xBB);
  ProbeFile f(data, 5);
  CArchive ar(&f, CArchive::eLoad, 128, nullptr);
  uint8_t skip;
  ASSERT_EQ(1u, ar.Read(&skip, 1));  // misalign so values straddle refills
  LogCapture log;
  uint32_t v = 0;
  int loaded = 0;
  while (ar.Load32(&v)) ++loaded;
  EXPECT_EQ(32, loaded);  // 129 bytes after the first: 32 whole values and one byte
  EXPECT_EQ(0xAA1F1F1Fu, v) << "the last whole value takes the first stray byte";
  uint32_t keep = 0x12345678;
  EXPECT_FALSE(ar.Load32(&keep));
  EXPECT_EQ(0x12345678u, keep) << "a failed load leaves the destination alone";
  EXPECT_TRUE(log.contains("Assert failed"));
}

TEST(Archive, WriteChunksAndRoundTrip) {
  ProbeFile f;
  std::vector<uint8_t> big = Sequence(3000);
  {
    CArchive ar(&f, 0, 1024, nullptr);
    ar << 7u;
    ar.Write(big.data(), 3000);
    ar << std::string() << std::string("abc") << -5;
    EXPECT_TRUE(ar.Close());
  }
  // 1020 bytes fill the buffer after the 4-byte value, it is flushed, 1024
  // bytes go directly, the last 956 are buffered and written at Close.
  ASSERT_EQ(3u, f.writes.size());
  EXPECT_EQ(1024u, f.writes[0]);
  EXPECT_EQ(1024u, f.writes[1]);
  EXPECT_EQ(4u + 3000 + 4 + 4 + 3 + 4 - 2048, f.writes[2]);

  f.pos_ = 0;
  CArchive in(&f, CArchive::eLoad, 1024, nullptr);
  uint32_t seven = 0;
  in >> seven;
  std::vector<uint8_t> back(3000);
  EXPECT_EQ(3000u, in.Read(back.data(), 3000));
  std::string empty = "x", abc;
  int32_t minus = 0;
  in >> empty >> abc >> minus;
  EXPECT_EQ(7u, seven);
  EXPECT_EQ(big, back);
  EXPECT_EQ("", empty) << "an empty string is stored as its length 0 only";
  EXPECT_EQ("abc", abc);
  EXPECT_EQ(-5, minus);
}

TEST(Archive, EmptyStringIsOnlyItsLength) {
  ProbeFile f;
  {
    CArchive ar(&f, 0, 1024, nullptr);
    ar << std::string();
  }  // the destructor closes and flushes
  EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 0}), f.data_);
}

TEST(Archive, StringsCutShort) {
  testsupport::expectAsserts(1, "a string cut short reads past the end of the data");
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string expected;
  } cases[] = {
      {"length cut off", {5, 0}, ""},
      {"body cut off", {5, 0, 0, 0, 'a', 'b'}, "ab"},
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, ""},
  };
  for (const Case& c : cases) {
    LogCapture quiet;
    ProbeFile f(c.bytes);
    CArchive ar(&f, CArchive::eLoad, 1024, nullptr);
    std::string s = "previous";
    ar >> s;
    EXPECT_EQ(c.expected, s) << c.name;
  }
}

TEST(Archive, LengthPastTheKnownEndAllocatesNothing) {
  // 2 GB claimed, 3 bytes present: with the size known the string stays empty.
  ProbeFile f({0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'});
  CArchive ar(&f, CArchive::eLoad, 1024, nullptr);
  ar.SetLoadLimit(7);
  std::string s = "x";
  ar >> s;
  EXPECT_EQ("", s);
}

TEST(Archive, FailedWriteIsReported) {
  ProbeFile f;
  f.failWrites = true;
  CArchive ar(&f, 0, 128, nullptr);
  std::vector<uint8_t> big(500);
  ar.Write(big.data(), 500);
  EXPECT_FALSE(ar.Close());
  EXPECT_TRUE(ar.WriteFailed());
}

TEST(MemoryFile, ReadsThroughFileUtilsAndStopsAtTheEnd) {
  ScratchFile sf("memfile.bin");
  sf.Write("hello");
  CMemoryFile mf;
  ASSERT_TRUE(mf.Open(sf.path(), 0));
  char buf[8] = {};
  EXPECT_EQ(3u, mf.Read(buf, 3));
  EXPECT_EQ("hel", std::string(buf, 3));
  EXPECT_EQ(3, mf.GetPosition());
  EXPECT_EQ(2u, mf.Read(buf, 8)) << "asking for more than is left returns what is left";
  EXPECT_EQ("lo", std::string(buf, 2));
  EXPECT_EQ(0u, mf.Read(buf, 8));
}

TEST(MemoryFile, OpenFailures) {
  testsupport::expectAsserts(
      3, "an invalid open mode, a seek and a write on a memory file each assert");
  LogCapture log;
  CMemoryFile mf;
  EXPECT_FALSE(mf.Open("x.bin", 1));
  EXPECT_TRUE(log.contains("CMemoryFile:Open not support write mode!"));
  EXPECT_FALSE(mf.Open("no_such_file_anywhere.bin", 0));
  EXPECT_TRUE(log.contains("CMemoryFile:Open failed(no_such_file_anywhere.bin)!"));
  EXPECT_FALSE(mf.Open("x.bin", -1));
  char c;
  EXPECT_EQ(0, mf.Write(&c, 1));
  EXPECT_EQ(0, mf.Seek(0, 0));
}

TEST(CFileTest, UnknownModeOpensForReading) {
  testsupport::expectAsserts(2, "each unknown open mode asserts");
  ScratchFile sf("cfile.bin");
  sf.Write("abc");
  LogCapture log;
  CFile f;
  ASSERT_TRUE(f.Open(sf.path(), 7));
  EXPECT_TRUE(log.contains("Assert failed"));
  EXPECT_EQ(CFile::eOM_Read, f.GetMode());
  char buf[4] = {};
  EXPECT_EQ(3u, f.Read(buf, 4));
  EXPECT_STREQ("abc", buf);
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(CFile::eOM_Closed, f.GetMode());
  EXPECT_EQ("", f.GetPath());
  EXPECT_FALSE(f.Open("no/such/dir/file.bin", 0));
  EXPECT_TRUE(log.contains("Open file (no/such/dir/file.bin) failed!"));
  EXPECT_FALSE(f.Open(sf.path(), -1));
}

}  // namespace
