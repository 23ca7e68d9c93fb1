// Helpers shared by the table tests: log capture, scratch files and a small
// writer for hand-made binary table files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/log.h"

class LogCapture {
 public:
  LogCapture() {
    old_ = engine::setLogSink(
        [this](engine::LogLevel, const std::string& line) { lines.push_back(line); });
  }
  ~LogCapture() { engine::setLogSink(old_); }
  bool Contains(const std::string& text) const {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
  std::vector<std::string> lines;

 private:
  engine::LogSink old_;
};

// A file below the test's working folder, removed at the end of the test. The
// process id keeps test cases that CTest runs in parallel apart.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& name) : path_(PathFor(name)) {}
  static std::string PathFor(const std::string& name) {
    return "scratch" + std::to_string(getpid()) + "_" + name;
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }
  void Write(const std::string& bytes) const {
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string ReadAll() const {
    std::string out;
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  }

 private:
  std::string path_;
};

// Little-endian byte builder for hand-made table files.
struct Bytes {
  std::string s;
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Bytes& f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u32(u);
  }
  Bytes& u16(uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
    return *this;
  }
  Bytes& str(const std::string& v) {
    u32(static_cast<uint32_t>(v.size()));
    s += v;
    return *this;
  }
};
