// Collects the engine's log lines while alive and puts the previous sink back
// when it goes. The one log catcher for every test (and for the helper
// programs that tests start, so no test framework here).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/log.h"

namespace testsupport {

class LogCapture {
 public:
  LogCapture() {
    old_ = engine::setLogSink([this](engine::LogLevel level, const std::string& line) {
      lines.push_back(line);
      levels.push_back(level);
    });
  }
  ~LogCapture() { engine::setLogSink(old_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool contains(const std::string& needle) const { return count(needle) > 0; }
  // Lines containing `needle`.
  size_t count(const std::string& needle) const {
    size_t n = 0;
    for (const std::string& l : lines)
      if (l.find(needle) != std::string::npos) ++n;
    return n;
  }
  // Lines containing every one of the pieces.
  size_t count(std::initializer_list<const char*> pieces) const {
    size_t n = 0;
    for (const std::string& l : lines) {
      bool all = true;
      for (const char* p : pieces) all = all && l.find(p) != std::string::npos;
      if (all) ++n;
    }
    return n;
  }
  std::vector<std::string> linesAtLeast(engine::LogLevel level) const {
    std::vector<std::string> out;
    for (size_t i = 0; i < lines.size(); ++i)
      if (levels[i] >= level) out.push_back(lines[i]);
    return out;
  }
  // Every line, each ending in a newline: for failure messages.
  std::string all() const {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
  }
  void clear() {
    lines.clear();
    levels.clear();
  }

  std::vector<std::string> lines;
  std::vector<engine::LogLevel> levels;  // one per line

 private:
  engine::LogSink old_;
};

}  // namespace testsupport
