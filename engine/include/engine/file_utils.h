// File access through search paths, as the game's start-up sets them: a name
// is looked up in each search path in order (below each resource root in
// turn), then as given. Also the writable folder where the settings store
// lives. The engine knows no application: its host tells it the resource
// roots, the application's name and, if it likes, the save folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class FileUtils {
 public:
  static FileUtils& instance();

  // The folders that relative search paths are taken below, searched in the
  // order given (generated data before the shipped files, say). None until
  // the host sets them.
  void setResourceRoots(const std::vector<std::string>& roots);
  const std::vector<std::string>& resourceRoots() const { return resourceRoots_; }
  // One root only.
  void setResourceRoot(const std::string& root) { setResourceRoots({root}); }
  // The last root: where the shipped files live. Empty when none is set.
  const std::string& resourceRoot() const;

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

  // The application's name, for its default save folder.
  void setApplicationName(const std::string& name) { applicationName_ = name; }
  const std::string& applicationName() const { return applicationName_; }

  // Folder for files the game writes (the settings store), created on demand:
  // the one set here, else $XDG_DATA_HOME/<application name>, else
  // $HOME/.local/share/<application name> ("app" when no name was given).
  void setWritablePath(const std::string& path);
  std::string writablePath() const;

 private:
  FileUtils() = default;
  std::vector<std::string> resourceRoots_;
  std::vector<std::string> searchPaths_;
  std::string applicationName_;
  std::string writablePath_;
};

}  // namespace engine
