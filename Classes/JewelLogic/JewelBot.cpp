/*
 * Finds a swap by trying each one on a plain copy of the jewel types, so the board itself is not
 * touched, and then plays the chosen swap through the host's touch input. FindMove fills the move
 * that PlayMove expects.
 */
#include "JewelBot.h"

#include <algorithm>
#include <vector>

#include "JewelPanel.h"

namespace {

// Types of the idle jewels, -1 elsewhere; column by column like the board.
struct Grid {
  int w, h;
  std::vector<int> t;
  // Outside the grid reads as -1, like a cell without an idle jewel, which ends the runs in
  // RunThrough.
  int at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? -1 : t[x * h + y]; }
};

int RunThrough(const Grid& g, int x, int y) {
  const int c = g.at(x, y);
  if (c < 0) return 0;
  int best = 0;
  for (int axis = 0; axis < 2; ++axis) {
    const int dx = axis == 0, dy = axis == 1;
    int n = 1;
    for (int i = 1; g.at(x - dx * i, y - dy * i) == c; ++i) ++n;
    for (int i = 1; g.at(x + dx * i, y + dy * i) == c; ++i) ++n;
    best = std::max(best, n);
  }
  // Two in a row score nothing.
  return best >= 3 ? best : 0;
}

}  // namespace

bool CJewelBot::FindMove(const CJewelPanel& board, SJewelMove& out) {
  out = SJewelMove();
  Grid g{board.m_nXCount, board.m_nYCount, std::vector<int>(board.m_pJewels.size(), -1)};
  for (size_t i = 0; i < board.m_pJewels.size(); ++i) {
    const CJewel* j = board.m_pJewels[i].get();
    if (j && j->m_eState == CJewel::STATE_IDLE) g.t[i] = j->m_eType;
  }
  bool found = false;
  for (int x = 0; x < g.w; ++x)
    for (int y = 0; y < g.h; ++y) {
      const int a = g.at(x, y);
      if (a < 0) continue;
      // Looking only right and up meets each neighbouring pair once.
      const int nb[2][2] = {{x + 1, y}, {x, y + 1}};
      for (const auto& n : nb) {
        const int b = g.at(n[0], n[1]);
        if (b < 0 || a == b) continue;
        int score = 0;
        if ((a == JEWEL_TYPE_MAGIC_BOX && IsCommonJewelType(b)) ||
            (b == JEWEL_TYPE_MAGIC_BOX && IsCommonJewelType(a))) {
          // Outranks lines of up to nine jewels.
          score = 10;
        } else if (a != JEWEL_TYPE_MAGIC_BOX && b != JEWEL_TYPE_MAGIC_BOX) {
          // Swapped in the copy, measured at both ends, then swapped back so the next trial starts
          // from the true board.
          std::swap(g.t[x * g.h + y], g.t[n[0] * g.h + n[1]]);
          score = std::max(RunThrough(g, x, y), RunThrough(g, n[0], n[1]));
          std::swap(g.t[x * g.h + y], g.t[n[0] * g.h + n[1]]);
        }
        // Strictly greater, so the first of equal moves stays.
        if (score > out.score || (!found && score > 0)) {
          out = SJewelMove{x, y, n[0], n[1], score};
          found = true;
        }
      }
    }
  return found;
}

engine::Vec2 CJewelBot::CellToWorld(int x, int y) const {
  return m_pBoard->convertToWorldSpace(m_pBoard->ConvertCellCoordToPoint(x, y));
}

void CJewelBot::PlayMove(engine::HeadlessHost& host, const SJewelMove& m, int steps,
                         const std::function<void()>& afterFrame) const {
  const engine::Vec2 from = CellToWorld(m.x1, m.y1), to = CellToWorld(m.x2, m.y2);
  auto frame = [&]() {
    host.runFrame();
    if (afterFrame) afterFrame();
  };
  host.touchDown(from);
  frame();
  if (steps < 1) steps = 1;
  for (int i = 1; i <= steps; ++i) {
    // With 4 steps the drag passes 0.25, 0.5 and 0.75 and ends exactly on the target cell.
    const float f = static_cast<float>(i) / static_cast<float>(steps);
    host.touchMove(from + (to - from) * f);
    frame();
  }
  host.touchUp(to);
  frame();
}
