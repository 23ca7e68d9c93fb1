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
#pragma once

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
  void ChangeToState(EJewelState state, float time) {
    m_eState = state;
    m_fStateTime = time;
  }
  bool IsCanSelected() const { return m_eState == STATE_IDLE; }
  bool IsCanChangePosition(const CJewel* other) const;
  bool IsCanErase(const CJewel* other) const;
  void StopAndRunAction(engine::Action* action);

  ENUM_JEWELS_TYPE m_eType = JEWEL_TYPE_WHITE;
  float m_fFallSpeed = 0;
  std::list<engine::Node*> m_lstActiveEffects;  // borrowed: children of the board
  EJewelState m_eState = STATE_NONE;
  float m_fStateTime = 0;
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
  // The slot of a cell; outside the board a reported, empty holder.
  TRefCountPtr<CJewel>& GetJewel(int x, int y);
  // The slot of the first jewel with that CRID, or an empty holder.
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
  // Scan from C along one axis, alternating sides; collects up to four.
  int CollectLine(int x, int y, bool horizontal, std::vector<CJewel*>& out);
  void PostErased(ENUM_JEWELS_TYPE type, std::vector<engine::Vec2>& points, bool swap);

  TRefCountPtr<CJewel> m_pNoJewel;  // what GetJewel gives for no jewel
};

extern TRefCountPtr<CJewelPanel> gJewelPanelForBullet;
