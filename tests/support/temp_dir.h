// Scratch space for tests: a fresh folder under the system temp dir removed
// with everything in it when the object goes, one such folder shared by the
// whole test program, and a single scratch file in it. No test framework
// here, so the helper programs that tests start can use it too.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

// Whole-file helpers; an unreadable file reads as empty.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TempDir {
 public:
  // The process id and a counter keep folders of parallel test processes and
  // of one process apart.
  explicit TempDir(const std::string& prefix = "borrels_test") {
    static std::atomic<int> counter{0};
    path_ = (std::filesystem::temp_directory_path() /
             (prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++)))
                .string();
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes path()/name (creating subfolders); returns the full path.
  std::string write(const std::string& name, const std::string& text) const {
    return write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string full = file(name);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return full;
  }
  std::string read(const std::string& name) const { return readFile(file(name)); }
  // Names of the entries directly inside the folder.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      out.push_back(e.path().filename().string());
    return out;
  }

 private:
  std::string path_;
};

// One folder for the whole test program, removed when it ends: for fixture
// files that several tests share.
inline const TempDir& processTempDir() {
  static TempDir dir("borrels_process");
  return dir;
}

// A file in processTempDir(), removed when the object goes.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& name) : path_(PathFor(name)) {}
  ~ScratchFile() { std::remove(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  static std::string PathFor(const std::string& name) { return processTempDir().file(name); }
  const char* path() const { return path_.c_str(); }
  void Write(const std::string& bytes) const { writeFile(path_, bytes); }
  std::string ReadAll() const { return readFile(path_); }

 private:
  std::string path_;
};

}  // namespace testsupport
