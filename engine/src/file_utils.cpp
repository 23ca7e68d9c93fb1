/*
 * Turns resource names into paths, reads whole files and supplies a directory for saved data.
 * Existence checks and reads both go through fullPathForFilename, so they agree on which file a
 * name means.
 */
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

void FileUtils::setResourceRoots(const std::vector<std::string>& roots) { resourceRoots_ = roots; }

const std::string& FileUtils::resourceRoot() const {
  // Static because the method returns a reference, which must outlive the call when no roots are
  // set. Otherwise the last root is the answer.
  static const std::string none;
  return resourceRoots_.empty() ? none : resourceRoots_.back();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) { searchPaths_ = paths; }

void FileUtils::addSearchPath(const std::string& path) { searchPaths_.push_back(path); }

// The first match wins, so order sets priority. With roots /a and /b and search path img, x.png is
// tried as /a/img/x.png, /b/img/x.png, /a/x.png, then /b/x.png. An unmatched name comes back
// unchanged, so a result is no proof that the file exists.
std::string FileUtils::fullPathForFilename(const std::string& name) const {
  if (name.empty()) return name;
  if (name[0] == '/') return name;
  for (const std::string& dir : searchPaths_) {
    if (!dir.empty() && dir[0] == '/') {
      std::string candidate = dir + "/" + name;
      if (isRegularFile(candidate)) return candidate;
      continue;
    }
    for (const std::string& root : resourceRoots_) {
      std::string candidate = root + "/" + dir + "/" + name;
      if (isRegularFile(candidate)) return candidate;
    }
  }
  for (const std::string& root : resourceRoots_) {
    std::string candidate = root + "/" + name;
    if (isRegularFile(candidate)) return candidate;
  }
  return name;
}

bool FileUtils::isFileExist(const std::string& name) const {
  return isRegularFile(fullPathForFilename(name));
}

// On failure data is left empty. An empty file also leaves it empty but returns true, so callers
// must look at the result.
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
    const std::string app = applicationName_.empty() ? "app" : applicationName_;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is ignored in favour of the home directory, or of the current
    // directory when HOME is unset or empty.
    if (data && *data == '/') {
      p = std::string(data) + "/" + app;
    } else {
      p = std::string(home && *home ? home : ".") + "/.local/share/" + app;
    }
  }
  std::error_code ec;
  // The error code is dropped, so the path is returned even when the directory could not be made.
  fs::create_directories(p, ec);
  return p;
}

}  // namespace engine
