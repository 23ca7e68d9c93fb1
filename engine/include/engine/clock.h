// The one clock the engine and the game read. It follows the system clock
// unless a test or a scenario sets it; a set clock only moves when advanced,
// so runs with a fixed frame time and a set clock are repeatable.
#pragma once

#include <cstdint>
#include <ctime>

namespace engine {

struct TimeOfDay {
  int64_t seconds = 0;       // since the Unix epoch
  int64_t microseconds = 0;  // 0..999999
};

class Clock {
 public:
  static TimeOfDay now();
  // Milliseconds since the epoch (64-bit, does not wrap).
  static int64_t nowMillis();
  // Local calendar time of now() (localtime_r of the seconds).
  static std::tm localTime();
  // Day of the year in local time, 0..365 (tm_yday).
  static int localDayOfYear();

  // Fixes the clock at the given instant; later reads return it until advanced.
  static void set(TimeOfDay t);
  static void advanceMillis(int64_t ms);
  static void advanceMicros(int64_t us);
  // Back to the system clock.
  static void useSystem();
  static bool isSet();
};

}  // namespace engine
