/*
 * Supplies the time of day either from the system or from a fixed value that moves only when told
 * to. The other readers go through now(), so set() and useSystem() switch them all at once.
 */
#include "engine/clock.h"

#include <sys/time.h>

namespace engine {
namespace {

struct State {
  bool set = false;
  TimeOfDay fixed;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

TimeOfDay Clock::now() {
  if (state().set) return state().fixed;
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return {static_cast<int64_t>(tv.tv_sec), static_cast<int64_t>(tv.tv_usec)};
}

int64_t Clock::nowMillis() {
  TimeOfDay t = now();
  return t.seconds * 1000 + t.microseconds / 1000;
}

std::tm Clock::localTime() {
  time_t secs = static_cast<time_t>(now().seconds);
  std::tm out{};
  localtime_r(&secs, &out);
  return out;
}

int Clock::localDayOfYear() { return localTime().tm_yday; }

void Clock::set(TimeOfDay t) {
  state().set = true;
  state().fixed = t;
}

// Does nothing on system time. Microseconds are kept in 0..999999, also when going back: 200000 -
// 500000 = -300000 becomes 700000 with one second borrowed.
void Clock::advanceMicros(int64_t us) {
  if (!state().set) return;
  int64_t total = state().fixed.microseconds + us;
  int64_t carry = total / 1000000;
  total %= 1000000;
  if (total < 0) {
    total += 1000000;
    carry -= 1;
  }
  state().fixed.seconds += carry;
  state().fixed.microseconds = total;
}

void Clock::advanceMillis(int64_t ms) { advanceMicros(ms * 1000); }

void Clock::useSystem() { state().set = false; }

bool Clock::isSet() { return state().set; }

}  // namespace engine
