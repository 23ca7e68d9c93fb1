// Logging for the engine and the game: one sink (stderr by default) that tests
// may replace to capture lines. Also the logging assertion that game code uses
// instead of aborting: it reports and lets the caller return a neutral result,
// and is counted so that tests can fail on an assert nobody expected.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Debug, Info, Warn, Error };

using LogSink = std::function<void(LogLevel, const std::string&)>;

// printf-style; the line gets no trailing newline from the caller.
void log(LogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void logv(LogLevel level, const char* fmt, va_list args);

// Replaces the sink; an empty function restores stderr. Returns the old sink.
LogSink setLogSink(LogSink sink);

// Logs "Assert failed: <msg>" (when msg is non-null) and then the error line
// "<file> function:<func> line:<line>". Never aborts.
void logAssert(const char* msg, const char* file, const char* func, int line);

// Failed assertions since the process started (or since resetAssertCount);
// counted whichever sink is set. Thread-safe.
uint64_t assertCount();
void resetAssertCount();
// "<msg> (<file>:<line>)" of the latest failed assertion; empty before any.
std::string lastAssert();

}  // namespace engine

#define ENGINE_LOGD(...) ::engine::log(::engine::LogLevel::Debug, __VA_ARGS__)
#define ENGINE_LOGI(...) ::engine::log(::engine::LogLevel::Info, __VA_ARGS__)
#define ENGINE_LOGW(...) ::engine::log(::engine::LogLevel::Warn, __VA_ARGS__)
#define ENGINE_LOGE(...) ::engine::log(::engine::LogLevel::Error, __VA_ARGS__)

// Evaluates to the condition, so callers can write: if (!ENGINE_ASSERT(p, "Null Ptr!")) return
// false;
#define ENGINE_ASSERT(cond, msg) \
  ((cond) ? true : (::engine::logAssert((msg), __FILE__, __func__, __LINE__), false))
