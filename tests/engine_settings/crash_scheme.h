// The write pattern of the settings crash test, shared by the writer child and
// the checking test: each generation g writes kSingles keys one call at a
// time, then one batch of kBatchPairs pairs plus "gen" = g.
#pragma once

#include <string>

namespace crash_scheme {

constexpr int kSingles = 16;
constexpr int kBatchPairs = 24;
constexpr int kOpsPerGeneration = kSingles + 1;  // the batch counts as one op

inline std::string singleKey(int i) { return "s/" + std::to_string(i); }
inline std::string batchIntKey(int j) { return "b/" + std::to_string(j); }
inline std::string batchStrKey(int j) { return "bs/" + std::to_string(j); }

// Long and varying, so values spill onto overflow pages and rows move around.
inline std::string text(int g, int i) {
  std::string s = "g" + std::to_string(g) + "/i" + std::to_string(i) + "/";
  s.append(static_cast<size_t>((g * 131 + i * 977) % 3000), static_cast<char>('a' + (g + i) % 26));
  return s;
}

inline double number(int g, int i) { return g + i / 8.0; }

}  // namespace crash_scheme
