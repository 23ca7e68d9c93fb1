#include "engine/file_utils.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace engine {
namespace fs = std::filesystem;

namespace {

bool isRegularFile(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

FileUtils& FileUtils::instance() {
  static FileUtils fu;
  return fu;
}

FileUtils::FileUtils() {
  const char* env = std::getenv("BORRELS_RESOURCES");
  resourceRoot_ = env && *env ? env : BORRELS_RESOURCES;
}

void FileUtils::setResourceRoot(const std::string& root) { resourceRoot_ = root; }

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) { searchPaths_ = paths; }

void FileUtils::addSearchPath(const std::string& path) { searchPaths_.push_back(path); }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
  if (name.empty()) return name;
  if (name[0] == '/') return name;
  // Generated data (compiled tables) shadows the sources, so it is searched first.
  const std::string roots[] = {BORRELS_GENERATED_RESOURCES, resourceRoot_};
  for (const std::string& dir : searchPaths_) {
    for (const std::string& root : roots) {
      std::string base = (!dir.empty() && dir[0] == '/') ? dir : root + "/" + dir;
      std::string candidate = base + "/" + name;
      if (isRegularFile(candidate)) return candidate;
      if (!dir.empty() && dir[0] == '/') break;
    }
  }
  for (const std::string& root : roots) {
    std::string candidate = root + "/" + name;
    if (isRegularFile(candidate)) return candidate;
  }
  return name;
}

bool FileUtils::isFileExist(const std::string& name) const {
  return isRegularFile(fullPathForFilename(name));
}

bool FileUtils::getFileData(const std::string& name, std::vector<uint8_t>& data) const {
  data.clear();
  std::string path = fullPathForFilename(name);
  if (!isRegularFile(path)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  data.resize(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size)) {
    data.clear();
    return false;
  }
  return true;
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
  std::vector<uint8_t> data;
  if (!getFileData(name, data)) return {};
  return std::string(data.begin(), data.end());
}

void FileUtils::setWritablePath(const std::string& path) { writablePath_ = path; }

std::string FileUtils::writablePath() const {
  std::string p = writablePath_;
  if (p.empty()) {
    const char* env = std::getenv("BORRELS_SAVE_DIR");
    if (env && *env) {
      p = env;
    } else {
      const char* home = std::getenv("HOME");
      p = std::string(home && *home ? home : ".") + "/.local/share/borrels";
    }
  }
  std::error_code ec;
  fs::create_directories(p, ec);
  return p;
}

}  // namespace engine
