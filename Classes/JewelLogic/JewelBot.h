// A move-finding player for tests, demos and scenario runs. It reads the
// board's jewels (types and states), picks a swap of two idle neighbours that
// makes a line (or sets off a magic box), and plays it as a person would: a
// drag through the host from one cell's centre to the neighbour's, in design
// coordinates.
//
// Lifetimes: the bot borrows the board; it must not outlive it.
#pragma once

#include <functional>

#include "engine/geometry.h"
#include "engine/headless_host.h"

class CJewelPanel;

struct SJewelMove {
  int x1 = -1, y1 = -1;  // the jewel to drag
  int x2 = -1, y2 = -1;  // its neighbour
  int score = 0;         // longest line made; 10 for a magic box with a common jewel
};

class CJewelBot {
 public:
  explicit CJewelBot(CJewelPanel* board) : m_pBoard(board) {}

  // The best move among idle jewels (first in board order on a tie); false
  // when the idle jewels offer none.
  static bool FindMove(const CJewelPanel& board, SJewelMove& out);
  bool FindMove(SJewelMove& out) const { return FindMove(*m_pBoard, out); }

  // A cell's centre in design (world) coordinates.
  engine::Vec2 CellToWorld(int x, int y) const;
  // Presses the first cell, drags to the second over `steps` frames, then
  // lifts: steps + 2 frames in all; `afterFrame` runs after each of them.
  void PlayMove(engine::HeadlessHost& host, const SJewelMove& move, int steps = 4,
                const std::function<void()>& afterFrame = {}) const;

 private:
  CJewelPanel* m_pBoard;
};
