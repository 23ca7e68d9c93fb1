/*
 * Formats printf-style messages and sends each to a replaceable sink, or to stderr when none is
 * set. Failed assertions are counted, kept as text for lastAssert and logged along the same path.
 */
#include "engine/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

LogSink& sink() {
  // Built on first use, so static initialisers in other files can already log.
  static LogSink s;
  return s;
}

const char* levelName(LogLevel l) {
  switch (l) {
    case LogLevel::Debug:
      return "D";
    case LogLevel::Info:
      return "I";
    case LogLevel::Warn:
      return "W";
    case LogLevel::Error:
      return "E";
  }
  return "?";
}

std::atomic<uint64_t> gAsserts{0};

std::mutex& lastAssertMutex() {
  static std::mutex m;
  return m;
}

std::string& lastAssertText() {
  static std::string s;
  return s;
}

}  // namespace

void logv(LogLevel level, const char* fmt, va_list args) {
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and the real pass keeps the
  // original. "hello" measures 5 and needs 6 bytes with the terminator. A format error gives a
  // negative count and an empty line is sent.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string line;
  if (n > 0) {
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, args);
    line.assign(buf.data(), static_cast<size_t>(n));
  }
  if (sink()) {
    sink()(level, line);
  } else {
    std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
  }
}

void log(LogLevel level, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  logv(level, fmt, args);
  va_end(args);
}

LogSink setLogSink(LogSink s) {
  LogSink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

void logAssert(const char* msg, const char* file, const char* func, int line) {
  ++gAsserts;
  {
    // The lock ends before the logging below, so a sink may call lastAssert() without a deadlock.
    std::lock_guard<std::mutex> lock(lastAssertMutex());
    lastAssertText() = std::string(msg ? msg : "") + " (" + file + ":" + std::to_string(line) + ")";
  }
  if (msg) log(LogLevel::Info, "Assert failed: %s", msg);
  log(LogLevel::Error, "%s function:%s line:%d", file, func, line);
}

uint64_t assertCount() { return gAsserts.load(); }

void resetAssertCount() { gAsserts = 0; }

std::string lastAssert() {
  std::lock_guard<std::mutex> lock(lastAssertMutex());
  return lastAssertText();
}

}  // namespace engine
