// The board's quick checks (the grid of types and states, the bit masks)
// against the per-jewel rules they stand in for, on random boards of every
// type and state, with holes, and on a board too large for the masks: which
// waiting jewels stand in a line, the states the whole pass leaves, and the
// first move in board order.
#include <random>

#include "board_fixture.h"

namespace boardtest {
namespace {

// The rules read straight from the jewels, as the board applied them jewel
// by jewel before it had a grid.
struct Reference {
  int w, h;
  std::vector<CJewel*> jewels;
  std::vector<int> type, state;  // state -9: no jewel
  explicit Reference(const CJewelPanel& b) : w(b.m_nXCount), h(b.m_nYCount) {
    for (const auto& j : b.m_pJewels) {
      jewels.push_back(j.get());
      type.push_back(j ? j->m_eType : 0);
      state.push_back(j ? j->m_eState : -9);
    }
  }
  int At(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? -1 : x * h + y; }
  bool Erasable(int c, int o) const {
    return o >= 0 && (state[o] == CJewel::STATE_IDLE || state[o] == CJewel::STATE_NEED_CHECK) &&
           type[o] == type[c] && type[c] != JEWEL_TYPE_MAGIC_BOX;
  }
  // Up to four erasable neighbours along one axis, nearest first, low side first.
  std::vector<int> Line(int x, int y, bool horizontal) const {
    const int c = At(x, y);
    std::vector<int> out;
    bool open[2] = {true, true};
    for (int i = 1; i <= 4 && (open[0] || open[1]) && out.size() < 4; ++i)
      for (int side = 0; side < 2; ++side) {
        if (!open[side]) continue;
        const int d = side ? i : -i;
        const int o = horizontal ? At(x + d, y) : At(x, y + d);
        if (Erasable(c, o))
          out.push_back(o);
        else
          open[side] = false;
      }
    return out;
  }
  uint64_t WaitingInLine() const {
    uint64_t cells = 0;
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y)
        if (state[At(x, y)] == CJewel::STATE_NEED_CHECK &&
            (Line(x, y, true).size() >= 2 || Line(x, y, false).size() >= 2))
          cells |= uint64_t(1) << At(x, y);
    return cells;
  }
  // The whole pass: each waiting jewel in board order erases its lines or rests.
  void Pass() {
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) {
        const int c = At(x, y);
        if (state[c] != CJewel::STATE_NEED_CHECK) continue;
        bool found = false;
        for (bool horizontal : {true, false}) {
          std::vector<int> line = Line(x, y, horizontal);
          if (line.size() < 2) continue;
          found = true;
          for (int o : line) state[o] = CJewel::STATE_ERASING;
        }
        state[c] = found ? CJewel::STATE_ERASING : CJewel::STATE_IDLE;
      }
  }
  // The idle jewel now at (x, y) has two idle neighbours of its type in a row.
  bool IdleLine(int x, int y) const {
    const int c = At(x, y);
    auto same = [&](int o) {
      return o >= 0 && state[o] == CJewel::STATE_IDLE && type[o] == type[c];
    };
    if (state[c] != CJewel::STATE_IDLE) return false;
    for (bool horizontal : {true, false}) {
      int found = 0;
      bool open[2] = {true, true};
      for (int i = 1; i <= 2; ++i)
        for (int side = 0; side < 2; ++side) {
          if (!open[side]) continue;
          const int d = side ? i : -i;
          if (same(horizontal ? At(x + d, y) : At(x, y + d)))
            ++found;
          else
            open[side] = false;
        }
      if (found >= 2) return true;
    }
    return false;
  }
  bool FirstMove(int first, int end, int out[4]) {
    const int dirs[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    for (int i = first; i < end; ++i) {
      const int x = i / h, y = i % h;
      if (state[i] == -9) continue;
      for (const auto& d : dirs) {
        const int n = At(x + d[0], y + d[1]);
        if (n < 0 || state[n] == -9) continue;
        std::swap(type[i], type[n]);
        std::swap(state[i], state[n]);
        const bool line = IdleLine(x + d[0], y + d[1]);
        std::swap(type[i], type[n]);
        std::swap(state[i], state[n]);
        if (!line) continue;
        out[0] = x, out[1] = y, out[2] = x + d[0], out[3] = y + d[1];
        return true;
      }
    }
    return false;
  }
};

class Grid : public BoardTest {
 protected:
  // Random types (mostly three colours, so lines and moves are common) and
  // states, set on the jewels themselves; every few rounds through the
  // writable slot accessor as well, which makes the board rebuild its grid.
  void Scramble(std::mt19937& rng, int round) {
    const int types[] = {1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 10, 11, 12, 0};
    const CJewel::EJewelState states[] = {CJewel::STATE_IDLE,       CJewel::STATE_IDLE,
                                          CJewel::STATE_IDLE,       CJewel::STATE_NEED_CHECK,
                                          CJewel::STATE_NEED_CHECK, CJewel::STATE_ERASING,
                                          CJewel::STATE_FALLING,    CJewel::STATE_SWAPPING};
    const bool idleOnly = round % 3 == 0;
    for (auto& j : board->m_pJewels) {
      if (!j) continue;
      j->stopAllActions();
      j->SetJewelType(static_cast<ENUM_JEWELS_TYPE>(types[rng() % 15]));
      j->ChangeToState(idleOnly ? CJewel::STATE_IDLE : states[rng() % 8], 0);
    }
    if (round % 5 == 0) J(0, 0);
  }
  // `masks`: whether the board answers the line question by masks.
  void Compare(int rounds, bool masks) {
    std::mt19937 rng(5);
    const int n = board->m_nXCount * board->m_nYCount;
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE(round);
      Scramble(rng, round);
      Reference ref(*board);
      uint64_t cells = 0;
      ASSERT_EQ(masks, board->FindWaitingInLine(cells));
      if (masks) {
        ASSERT_EQ(ref.WaitingInLine(), cells);
      }
      const int first = static_cast<int>(rng() % n);
      int want[4] = {-1, -1, -1, -1}, got[4] = {-1, -1, -1, -1};
      const bool move = ref.FirstMove(first, n, want);
      ASSERT_EQ(move, board->FindMove(first, n, got[0], got[1], got[2], got[3]));
      for (int k = 0; move && k < 4; ++k) ASSERT_EQ(want[k], got[k]) << k;
      ref.Pass();
      board->CheckAllJewels();
      for (size_t i = 0; i < ref.jewels.size(); ++i) {
        if (ref.jewels[i]) {
          ASSERT_EQ(ref.state[i], ref.jewels[i]->m_eState) << "cell " << i;
        }
      }
    }
  }
};

TEST_F(Grid, MasksAgreeWithThePerJewelRulesOnRandomBoards) {
  expectAsserts(
      1617,
      "the random type 0 names no jewel: each jewel given it asserts as it picks its picture");
  Make(std::vector<std::string>(8, "........"));
  ASSERT_TRUE(Settle());
  Compare(400, true);
}

TEST_F(Grid, HolesBlockLinesAndMovesAsEmptyCells) {
  expectAsserts(
      1080,
      "the random type 0 names no jewel: each jewel given it asserts as it picks its picture");
  Make({"...#....", "........", ".#....#.", "........", "....#...", "........", "##......",
        "......#."});
  ASSERT_TRUE(Settle());
  Compare(300, true);
}

TEST_F(Grid, BoardsBeyondTheMasksUseTheGrid) {
  expectAsserts(
      806, "the random type 0 names no jewel: each jewel given it asserts as it picks its picture");
  Make(std::vector<std::string>(9, "........."));
  ASSERT_TRUE(Settle());
  Compare(150, false);  // 81 cells do not fit the masks
}

}  // namespace
}  // namespace boardtest
