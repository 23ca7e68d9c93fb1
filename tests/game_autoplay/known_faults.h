// The game's own reports that the scripted player meets in long play and
// that the game recovers from, each known and told to the owners of the
// board and the bullets: the board's swap check finds a jewel that left its
// swap early (an erasure during the move), an area erasure aimed at an edge
// cell is refused, an area bullet that finds no jewel to aim at is not
// fired, and a skill buffer told to end when it has already ended (its time
// and its count both ran out; the report is the buffer's own rule, which then
// goes on). The end-to-end tests allow exactly these; any other assert fails.
#pragma once

#include <string>

namespace autoplaytest {

inline bool KnownGameAssert(const std::string& a) {
  const bool swapState = a.find("Error jewel state") != std::string::npos;
  const bool edgeArea = a.rfind(" (", 0) == 0 && a.find("JewelPanel.cpp") != std::string::npos;
  const bool noAim = a.find("(Bullet:79)") != std::string::npos;
  const bool endedTwice = a.find("(SkillBuffer:256)") != std::string::npos;
  return swapState || edgeArea || noAim || endedTwice;
}

constexpr const char* kKnownFaults = "the board's, the bullets' and the buffers' known reports";

}  // namespace autoplaytest
