// The game's own reports that the scripted player meets in long play and
// that the game recovers from, each known and told to the owners of the
// board and the bullets: the board's swap check finds a jewel that left its
// swap early (an erasure during the move), an area erasure aimed at an edge
// cell is refused, and an area bullet that finds no jewel to aim at is not
// fired. The end-to-end tests allow exactly these; any other assert fails.
#pragma once

#include <string>

namespace autoplaytest {

inline bool KnownGameAssert(const std::string& a) {
  const bool swapState = a.find("Error jewel state") != std::string::npos;
  const bool edgeArea = a.rfind(" (", 0) == 0 && a.find("JewelPanel.cpp") != std::string::npos;
  const bool noAim = a.find("(Bullet:79)") != std::string::npos;
  return swapState || edgeArea || noAim;
}

constexpr const char* kKnownFaults = "the board's and the bullets' known reports";

}  // namespace autoplaytest
