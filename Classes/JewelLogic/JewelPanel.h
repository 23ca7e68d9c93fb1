// The jewel board: a grid of cells (CJewelCell) and the jewels resting in them
// (CJewel, sprites that are also skill targets). The board script
// ("DefaultJewelPanel.lua") sets the geometry and chooses cell and jewel types.
// The board finds lines around jewels waiting for a check, erases them,
// recycles erased jewels as new ones above their column, lets them fall on
// the frame clock, swaps jewels by touch, shows a hint after five idle seconds
// and rebuilds itself when no move is left. It reports to the battle only
// through notifications ("Event_Jewel_Erased", "Notify_JewelPanelDied").
//
// Lifetimes: the battle screen holds the board; gJewelPanelForBullet holds one
// more reference while a battle runs. The board holds one reference to every
// cell, jewel, marker, batch node and pooled effect and owns its pending
// destroy records. A jewel's active-effect nodes are children of the board
// (the jewel's list borrows them). Jewels are recycled, never destroyed in
// play; only a rebuild replaces them (and all their CRIDs).
//
// Its notifications go through the typed pairs of Notify.h
// (GameEvents::PostJewelErased, PostJewelNeedSomething).
//
// The checks read a compact grid of the jewels' types and states (and, on
// boards of up to 64 cells, one bit mask per type), kept in step by the
// jewels themselves: ChangeToState and SetJewelType tell the board that holds
// them. Slots are written by the board only; anything that finds the grid out
// of step with m_pJewels rebuilds it from the jewels before the next check.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "SkillTarget.h"
#include "TRefCountPtr.h"
#include "engine/animation_manager.h"
#include "engine/geometry.h"
#include "engine/layer.h"
#include "engine/particle_system.h"
#include "engine/sprite.h"

class CDestroyJewelData;
class CJewelPanel;
namespace engine {
class Action;
}

enum ENUM_JEWELS_TYPE : int32_t {
  JEWEL_TYPE_WHITE = 0,
  JEWEL_TYPE_RED = 1,
  JEWEL_TYPE_GREEN = 2,
  JEWEL_TYPE_YELLOW = 3,
  JEWEL_TYPE_BLUE = 4,
  JEWEL_TYPE_PURPLE = 5,
  JEWEL_TYPE_COIN = 10,
  JEWEL_TYPE_SKULL = 11,
  JEWEL_TYPE_MAGIC_BOX = 12,
};

// Constant names by type (see the board's type table in docs of the data).
const char* GetJewelSpriteFrameName(ENUM_JEWELS_TYPE type);
const char* GetJewelPlistName(ENUM_JEWELS_TYPE type);
const char* GetJewelFrameName(ENUM_JEWELS_TYPE type);
const char* GetJewelErasedParticleName(ENUM_JEWELS_TYPE type);
// The sound played when a jewel of this type is erased with a particle.
const char* GetJewelErasedSoundName(ENUM_JEWELS_TYPE type);
// True for 1-5 and 10-12.
bool IsValidJewelType(int type);
inline bool IsCommonJewelType(int type) {
  return type >= JEWEL_TYPE_RED && type <= JEWEL_TYPE_PURPLE;
}

// The object of every "Event_Jewel_Erased"; owned by the poster, valid only
// during the synchronous delivery.
struct SJewelErasedInfo {
  ENUM_JEWELS_TYPE m_eType = JEWEL_TYPE_WHITE;
  std::vector<engine::Vec2> m_vecPoints;  // world coordinates, one per erased jewel
  bool m_bSwap = false;
};

class CJewel : public engine::Sprite, public CSkillTarget {
 public:
  enum EJewelState : int32_t {
    STATE_NONE = -1,
    STATE_IDLE = 1,
    STATE_NEED_CHECK = 2,
    STATE_ERASING = 3,
    STATE_ERASED = 4,
    STATE_FALLING = 5,
    STATE_SWAPPING = 6,
  };

  // Scheduled for its per-frame update; count 1 (the caller attaches it).
  CJewel();
  ~CJewel() override;
  const char* typeName() const override { return "Sprite"; }

  // Timers, effect positions, then the buffers.
  void update(float dt) override;
  bool GetBulletHitPoint(engine::Vec2& pt) override;
  void OnBufferActive(TRefCountPtr<CSkillBuffer> buffer) override;
  void OnBufferDie(TRefCountPtr<CSkillBuffer> buffer) override;

  // Always a new CRID and no buffers; the picture changes with the type.
  void SetJewelType(ENUM_JEWELS_TYPE type);
  inline void ChangeToState(EJewelState state, float time);
  bool IsCanSelected() const { return m_eState == STATE_IDLE; }
  bool IsCanChangePosition(const CJewel* other) const;
  bool IsCanErase(const CJewel* other) const;
  void StopAndRunAction(engine::Action* action);

  ENUM_JEWELS_TYPE m_eType = JEWEL_TYPE_WHITE;
  float m_fFallSpeed = 0;
  std::list<engine::Node*> m_lstActiveEffects;  // borrowed: children of the board
  EJewelState m_eState = STATE_NONE;
  float m_fStateTime = 0;

 private:
  friend class CJewelPanel;
  CJewelPanel* m_pBoard = nullptr;  // borrowed: the board whose slot holds this jewel
  int32_t m_nSlot = -1;
};

class CJewelCell : public engine::Sprite {
 public:
  const char* typeName() const override { return "Sprite"; }
  int32_t m_nCellType = 0;
};

extern const char* const gJewelCellSpriteFrameName[5];
extern const char* const gSoundEffectFileNames[5];
// A cell index at which the next new jewel becomes a magic box; -1 for none.
extern int32_t gMagicRandomPos;

class CJewelPanel : public engine::Layer {
 public:
  // One pooled effect: a node graph under the board, hidden while idle.
  struct SEffectInfo : public engine::Ref {
    ~SEffectInfo() override;
    TRefCountPtr<engine::Node> m_pNode;
    TRefCountPtr<engine::AnimationManager> m_pAnimationManager;
    float m_fDelay = 0;
    bool m_bIdle = true;
  };
  struct SLightningInfo : public SEffectInfo {};
  struct SDestroyJewelInfo : public SEffectInfo {};

  // The board, or empty when Init fails.
  static TRefCountPtr<CJewelPanel> Create(const char* scriptPath);
  CJewelPanel();
  ~CJewelPanel() override;
  const char* typeName() const override { return "CJewelPanel"; }

  bool Init(const char* scriptPath);
  bool JewelPanelReset();

  void ConvertPointToCellCoord(const engine::Vec2& pt, int* x, int* y) const;
  engine::Vec2 ConvertCellCoordToPoint(int x, int y) const;
  // The slot of a cell; outside the board a reported, empty holder. The
  // caller may write the slot, so the grid is rebuilt before the next check.
  TRefCountPtr<CJewel>& GetJewel(int x, int y);
  // The slot of the first jewel with that CRID, or an empty holder (as above).
  TRefCountPtr<CJewel>& GetJewel(uint32_t crid);
  bool JewelPanelStaticCheck() const;
  // CRID of a random idle jewel inside the margins, or kInvalidCRID.
  uint32_t GetRandomBoomJewel(int columnMargin, int rowMargin);
  int GetNewJewelType(int x, int y);
  int GetNewJewelTypeFromLua(int x, int y);
  int GetCellTypeFromLua(int x, int y);
  std::string GetJewelErasedParticleNameFromLua(int type);
  // False for a cell outside the board or a hole.
  bool IsHole(int x, int y) const;

  // ---- matching and erasure ----
  bool CheckJewel(int x, int y, bool swap);
  bool CheckJewel(int x, int y);
  // The whole-board pass a frame runs after a landing: every waiting jewel
  // checked in board order. True when a line was found.
  bool CheckAllJewels();
  // The waiting jewels (bit x * m_nYCount + y) standing in a line of three or
  // more; false when the board cannot be read by masks (over 64 cells, or a
  // jewel of an unknown type) and the per-jewel scans must answer.
  bool FindWaitingInLine(uint64_t& cells) const;
  // The first move among idle jewels, in board order over cells [first, end)
  // and for each cell towards x-1, x+1, y+1, y-1: moving the jewel at
  // (x1, y1) to its neighbour (x2, y2) makes a line through it.
  bool FindMove(int first, int end, int& x1, int& y1, int& x2, int& y2) const;
  bool CheckJewel(int x1, int y1, int x2, int y2);
  bool CheckAllSameCommonJewel(CJewel* jewel);
  void OnJewelErase(CJewel* jewel, bool withParticle, float delay);
  void EraseJewel();
  // mask: w x h entries, column by column (mask[i * h + j]); borrowed.
  void DestroyJewelInArea(int x, int y, const int* mask, int w, int h);
  void ShowLightning(const engine::Vec2& pt, float delay);
  void ShowDestroyJewel(const engine::Vec2& pt, float delay);

  // ---- touches, swapping, falling, hints ----
  bool onTouchBegan(engine::Touch* touch) override;
  void onTouchMoved(engine::Touch* touch) override;
  void onTouchEnded(engine::Touch*) override {}
  void onTouchCancelled(engine::Touch*) override {}
  bool SwapJewels(int tx, int ty);
  void JewelMovedCheckCallback(engine::Node* node, uint32_t cookie);
  void OnRecvJewelNeedSomething(int what);
  void update(float dt) override;
  void AddBounceToJewel(CJewel* jewel);
  bool CheckDied();
  bool _CheckDied(int first, int end, const std::vector<std::pair<int, int>>& cells);
  void setPromptEffect(int x1, int y1, int x2, int y2);
  void clearPromptEffect();

  int32_t m_nYCount = 1;
  int32_t m_nXCount = 1;
  float m_fCellSize = 10.0f;
  float m_fGravity = -9.8f;
  float m_fStartFallSpeed = 0.0f;
  float m_fStartDelay = 1.0f;
  float m_fSwapPosTime = 0.3f;
  float m_fSwapThreshold = 30.0f;
  float m_fJewelEraseTime = 0.3f;
  bool m_bNeedCheck = false;
  bool m_bNeedErase = false;
  float m_fAttackParticleMoveSpeed = 10.0f;
  bool m_bStaticAtSwap = false;
  bool m_bPromptShown = false;
  engine::Vec2 m_ptPromptFrom, m_ptPromptTo;
  std::set<std::string> m_setPendingSounds;
  std::list<int32_t> m_lstMagicColumns;
  int32_t m_nSelX = -1, m_nSelY = -1;
  engine::Vec2 m_ptTouchStart;
  TRefCountPtr<engine::SpriteBatchNode> m_pJewelBatch;
  TRefCountPtr<engine::ParticleBatchNode> m_pParticleBatch;
  TRefCountPtr<engine::Node> m_pSelectedFrame;
  TRefCountPtr<engine::Node> m_pPromptFrom, m_pPromptTo;
  std::vector<TRefCountPtr<SLightningInfo>> m_vecLightning;
  std::vector<TRefCountPtr<CJewelCell>> m_pCells;  // column by column; empty before a build
  std::vector<TRefCountPtr<CJewel>> m_pJewels;     // column by column; empty slot for a hole
  std::vector<TRefCountPtr<SDestroyJewelInfo>> m_vecDestroyEffects;
  std::vector<CDestroyJewelData*> m_vecDestroyJewelData;  // owned

  // Seconds since the last touch began on any board; drives the hint.
  static float m_fTime;

  // Called by a jewel whose state or type changed.
  void OnJewelChanged(const CJewel* jewel) const;

 private:
  int Index(int x, int y) const { return x * m_nYCount + y; }
  bool InBoard(int x, int y) const { return x >= 0 && x < m_nXCount && y >= 0 && y < m_nYCount; }
  CJewel* At(int x, int y) const {
    return InBoard(x, y) && !m_pJewels.empty() ? m_pJewels[Index(x, y)].get() : nullptr;
  }
  template <class T>
  void AddPooledEffect(std::vector<TRefCountPtr<T>>& pool, const char* graph, const char* timeline);
  template <class T>
  void ShowPooledEffect(std::vector<TRefCountPtr<T>>& pool, const char* graph, const char* timeline,
                        const engine::Vec2& pt, float delay);
  template <class T>
  void UpdatePool(std::vector<TRefCountPtr<T>>& pool, const char* timeline, float dt);
  // Scan from C along one axis, alternating sides; collects up to four cells.
  int CollectLine(int x, int y, bool horizontal, int* out) const;
  // A waiting jewel's line check on the grid (after the optional swap of
  // cells a and b): whether the idle jewel at (x, y) has two idle neighbours
  // of its type in a row on one axis.
  bool IdleLineAt(int x, int y, int swapA, int swapB) const;
  void SwapSlots(int a, int b);
  void EraseColumns();

  // ---- the compact grid ----
  static constexpr int kMaxCells = 400;
  static constexpr int kTypeSlots = 9;  // 0-5, coin, skull, magic box
  static constexpr int8_t kNoJewel = -2;
  void EnsureGrid() const {
    if (!m_bGridValid || m_nGridCells != static_cast<int>(m_pJewels.size())) SyncGrid();
  }
  // Cells in a run of three or more erasable jewels of one type, along a
  // column or a row (bit x * h + y). `planes` hold the three bits of each
  // erasable jewel's type slot, so two cells hold the same type where no plane
  // differs between them; `low2` has the cells at least two below a column's top.
  [[gnu::always_inline]] static uint64_t Runs(uint64_t erasable,
                                              const std::array<uint64_t, 3>& planes, int h,
                                              uint64_t low2) {
    auto same = [&](int s) {  // bit p: cells p and p + s erasable and of one type
      const uint64_t differ = (planes[0] ^ planes[0] >> s) | (planes[1] ^ planes[1] >> s) |
                              (planes[2] ^ planes[2] >> s);
      return erasable & erasable >> s & ~differ;
    };
    const uint64_t sameUp = same(1), sameRight = same(h);
    const uint64_t up = sameUp & sameUp >> 1 & low2;    // the lowest of three in a column
    const uint64_t right = sameRight & sameRight >> h;  // the leftmost of three in a row
    return up | up << 1 | up << 2 | right | right << h | right << 2 * h;
  }
  void SyncGrid() const;
  void SetCell(int i, const CJewel* jewel) const;
  // The type and state at cell index i (inside the board); false for no jewel.
  bool Cell(int i, int32_t& type, int8_t& state) const;
  bool HasJewel(int x, int y) const {
    int32_t t = 0;
    int8_t s = 0;
    return InBoard(x, y) && !m_pJewels.empty() && Cell(Index(x, y), t, s);
  }
  // A cache of the jewels' own fields: refreshed, never the source of truth.
  mutable bool m_bGridValid = false;
  mutable bool m_bMasks = false;  // grid valid and the board fits in 64 bits
  mutable int m_nGridCells = 0;
  mutable std::array<int32_t, kMaxCells> m_aCellType{};
  mutable std::array<int8_t, kMaxCells> m_aCellState{};
  mutable uint64_t m_nMaskJewels = 0, m_nMaskWaiting = 0;
  mutable std::array<uint64_t, kTypeSlots> m_aMaskIdle{};
  // Idle or waiting jewels that may erase (no magic box), and the three bits
  // of their type slots.
  mutable uint64_t m_nMaskErasable = 0;
  mutable std::array<uint64_t, 3> m_aTypePlanes{};
  mutable int m_nOddTypes = 0;  // jewels of a type outside the slots
  // Cells with y < m_nYCount - k, and with y >= k (k = 0..3).
  mutable std::array<uint64_t, 4> m_aRowLow{}, m_aRowHigh{};
  void PostErased(ENUM_JEWELS_TYPE type, std::vector<engine::Vec2>& points, bool swap);

  TRefCountPtr<CJewel> m_pNoJewel;  // what GetJewel gives for no jewel
};

extern TRefCountPtr<CJewelPanel> gJewelPanelForBullet;

inline void CJewel::ChangeToState(EJewelState state, float time) {
  m_eState = state;
  m_fStateTime = time;
  if (m_pBoard) m_pBoard->OnJewelChanged(this);
}

// Inline: the frame asks after every landing, and the answer is a few dozen
// instructions.
inline bool CJewelPanel::FindWaitingInLine(uint64_t& cells) const {
  EnsureGrid();
  if (!m_bMasks || m_nOddTypes) return false;
  const uint64_t runs = m_nYCount == 8
                            ? Runs(m_nMaskErasable, m_aTypePlanes, 8, m_aRowLow[2])
                            : Runs(m_nMaskErasable, m_aTypePlanes, m_nYCount, m_aRowLow[2]);
  cells = runs & m_nMaskWaiting;
  return true;
}
