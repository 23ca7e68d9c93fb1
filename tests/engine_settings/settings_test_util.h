// Small helpers for the settings tests: a scratch folder per test and a log
// capture.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/log.h"

// Gives a test a private folder on disk, a recorder for engine log lines, and whole-file reads and
// writes in binary mode. The folder is made on construction and deleted with its contents on
// destruction, so paths from file() are good only while the object lives. The recorder installs
// itself as the log sink and later restores the one it replaced, so nested recorders must end in
// reverse order.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = testing::TempDir() + "settings-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    // mkdtemp overwrites the X's in place, so it needs a writable, terminated buffer.
    buf.push_back('\0');
    path_ = ::mkdtemp(buf.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    // The error_code overload reports a failed delete without throwing from the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(path_))
      out.push_back(e.path().filename().string());
    return out;
  }

 private:
  std::string path_;
};

// Collects log lines while alive.
class LogCapture {
 public:
  LogCapture() {
    old_ =
        engine::setLogSink([this](engine::LogLevel, const std::string& l) { lines_.push_back(l); });
  }
  ~LogCapture() { engine::setLogSink(old_); }
  bool contains(const std::string& part) const {
    for (auto& l : lines_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::string all() const {
    std::string s;
    for (auto& l : lines_) s += l + "\n";
    return s;
  }

 private:
  engine::LogSink old_;
  std::vector<std::string> lines_;
};

inline std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}
