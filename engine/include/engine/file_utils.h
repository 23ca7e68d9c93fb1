// File access through search paths, as the game's start-up sets them: a name
// is looked up in each search path in order (below the resource root), then
// as given. Also the writable folder where the settings store lives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class FileUtils {
 public:
  static FileUtils& instance();

  // The folder that search paths are relative to (Resources/ of the build by default).
  void setResourceRoot(const std::string& root);
  const std::string& resourceRoot() const { return resourceRoot_; }

  // Replaces the whole list. Relative entries are taken below the resource root.
  void setSearchPaths(const std::vector<std::string>& paths);
  const std::vector<std::string>& searchPaths() const { return searchPaths_; }
  void addSearchPath(const std::string& path);

  // First existing file among <searchPath>/<name>; an absolute name or one that
  // exists as given is returned unchanged. When nothing exists the name itself
  // comes back, so a later read fails with that name in its log line.
  std::string fullPathForFilename(const std::string& name) const;
  bool isFileExist(const std::string& name) const;

  // Whole-file read through fullPathForFilename. False (and data cleared) when
  // the file cannot be read; nothing is logged here, callers name their file.
  bool getFileData(const std::string& name, std::vector<uint8_t>& data) const;
  std::string getStringFromFile(const std::string& name) const;

  // Folder for files the game writes (the settings store). Created on demand.
  void setWritablePath(const std::string& path);
  std::string writablePath() const;

 private:
  FileUtils();
  std::string resourceRoot_;
  std::vector<std::string> searchPaths_;
  std::string writablePath_;
};

}  // namespace engine
