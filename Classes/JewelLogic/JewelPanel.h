// The jewel board as the battle logic sees it: bullets aim at random jewels,
// the destroy-jewel action finds a jewel by CRID, converts its position to a
// cell and leaves a pending destroy record for the battle screen.
//
// Only the operations the battle logic calls are declared so far; the board
// itself (cells, matching, falling) is built here later. They are virtual so
// that callers link before the board's definitions exist.
//
// Lifetimes: the battle screen holds the board; gJewelPanelForBullet holds one
// more reference while a battle runs. The board owns its jewels and its
// pending destroy records.
#pragma once

#include <cstdint>
#include <vector>

#include "SkillTarget.h"
#include "TRefCountPtr.h"
#include "engine/geometry.h"
#include "engine/layer.h"
#include "engine/sprite.h"

class CDestroyJewelData;

class CJewel : public engine::Sprite, public CSkillTarget {};

class CJewelPanel : public engine::Layer {
 public:
  // The slot of the first jewel (column by column, bottom to top) with that
  // CRID, or an empty holder.
  virtual TRefCountPtr<CJewel>& GetJewel(uint32_t crid) = 0;
  // Cell of a board point; -1 outside. Either pointer may be null.
  virtual void ConvertPointToCellCoord(const engine::Vec2& pt, int* x, int* y) = 0;
  // A random idle jewel at least the margins away from the edges, or kInvalidCRID.
  virtual uint32_t GetRandomBoomJewel(int columnMargin, int rowMargin) = 0;

  // Pending area destroys, owned by the board.
  std::vector<CDestroyJewelData*> m_vecDestroyJewelData;
};

extern TRefCountPtr<CJewelPanel> gJewelPanelForBullet;
