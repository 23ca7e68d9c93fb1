/*
 * Runs a match-three board whose layout and new jewels come from a Lua script. Each frame update()
 * lets jewels fall; landed ones wait for a check, CheckAllJewels sets lines erasing, and each
 * jewel's own timer later reports it erased. EraseColumns then closes the gaps and reuses the
 * erased jewels as refills on top. A touch starts a swap animation, whose end callback tries the
 * swap and sends the jewels back if it made nothing. A compact grid of types, states and bit masks
 * mirrors m_pJewels for fast searches; m_bGridValid tells whether it may be read.
 */
#include "JewelPanel.h"

#include <algorithm>
#include <cstdlib>
#include <lua.hpp>

#include "BufferAction.h"
#include "Bullet.h"
#include "EffectObject.h"
#include "LuaHelper.h"
#include "Notify.h"
#include "ParticleSystemManager.h"
#include "SoundHelper.h"
#include "engine/action.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/node_graph.h"
#include "engine/notification_center.h"
#include "engine/script_binding.h"
#include "engine/script_engine.h"
#include "engine/sprite_frame_cache.h"

// As long as this is set, the reference keeps its board alive.
TRefCountPtr<CJewelPanel> gJewelPanelForBullet;
// Index of the cell whose next new jewel becomes a magic box, counted as x * gJewelYCount + y, or
// -1 for none. GetNewJewelTypeFromLua uses it up.
int32_t gMagicRandomPos = -1;
// Idle time for the hint search: zeroed by Init, by a new touch and after a dead board, and
// counted up in update(). Being static, it is shared by the boards.
float CJewelPanel::m_fTime = 0;

// Indexed by cell type 0 to 4. Entry 0 also serves as the error picture for an unknown type.
const char* const gJewelCellSpriteFrameName[5] = {"GS_cuotu_PIC.png", "GS_JewelFrame_Pic.png",
                                                  "GS_JewelFrame_Pic.png", "GS_JewelFrame_Pic.png",
                                                  "GS_JewelFrame_Pic.png"};
// Used by number below: 0 for landing, 1 for a refused swap, 2 for a common jewel, 3 for a skull
// and 4 for a coin, so the order must stay.
const char* const gSoundEffectFileNames[5] = {"sfx_fall", "sfx_unswap", "sfx_ClearGem",
                                              "sfx_Attack_01", "sfx_ClearCoin"};

namespace {

constexpr const char* kJewelSheet = "jewels2.plist";
constexpr const char* kJewelTexture = "jewels2.pvr.ccz";
constexpr const char* kErasedParticle = "taken-gem.plist";
constexpr const char* kLightningGraph = "effect/Effect_BOOM.ccbi";
constexpr const char* kLightningTimeline = "MoHeShanDianTimeline";
constexpr const char* kDestroyGraph = "effect/Effect_Gem_Electric_01.ccbi";
constexpr const char* kDestroyTimeline = "DestroyJewelTimeline";
// Only the starting size; ShowPooledEffect adds an entry when none is idle.
constexpr int kPoolSize = 10;

void Report(const char* msg, const char* func, int line) {
  engine::logAssert(msg, __FILE__, func, line);
}

// A marker graph, or an empty node (logged by the reader) so the board still plays.
TRefCountPtr<engine::Node> LoadMarker(const char* graph) {
  engine::Node* n = engine::NodeGraphReader::loadRoot(graph);
  if (!n) n = engine::Node::create();
  return TRefCountPtr<engine::Node>(n);
}

// The board script may ask for the process's 48-bit generator, so that a
// seeded run (srand48) chooses the same jewels every time.
int LuaBoardRandom(lua_State* L) {
  // With a count n the result lies in 1 to n, as Lua indexes do: n = 5 and r = 12 give 1 + 2 = 3.
  // A count of zero or less gives 0, which avoids a division by zero. Without a number the draw is
  // divided by 2 to the 31st, giving a fraction from 0 up to but not including 1.
  long r = lrand48();
  if (lua_gettop(L) >= 1 && lua_isnumber(L, 1)) {
    long n = static_cast<long>(lua_tonumber(L, 1));
    lua_pushinteger(L, n > 0 ? 1 + r % n : 0);
  } else {
    lua_pushnumber(L, static_cast<double>(r) / 2147483648.0);
  }
  return 1;
}

}  // namespace

// ------------------------------------------------------------------ names

bool IsValidJewelType(int t) {
  // White is refused as well: it marks a jewel that has not been given a type yet.
  return (t >= JEWEL_TYPE_RED && t <= JEWEL_TYPE_PURPLE) ||
         (t >= JEWEL_TYPE_COIN && t <= JEWEL_TYPE_MAGIC_BOX);
}

const char* GetJewelSpriteFrameName(ENUM_JEWELS_TYPE type) {
  switch (type) {
    case JEWEL_TYPE_RED:
      return "GS_hongbaoshi_PIC_00.png";
    case JEWEL_TYPE_GREEN:
      return "GS_lvbaoshi_PIC_00.png";
    case JEWEL_TYPE_YELLOW:
      return "GS_huangbaoshi_PIC_00.png";
    case JEWEL_TYPE_BLUE:
      return "GS_lanbaoshi_PIC_00.png";
    case JEWEL_TYPE_PURPLE:
      return "GS_zibaoshi_PIC_00.png";
    case JEWEL_TYPE_COIN:
      return "GS_jinbi_PIC_00.png";
    case JEWEL_TYPE_SKULL:
      return "GS_kulou_PIC_00.png";
    case JEWEL_TYPE_MAGIC_BOX:
      return "GS_mehe_PIC_00.png";
    // An invalid type is reported but still gets a usable picture name, so callers need no null
    // test.
    default:
      Report("Invalid jewel type!", __func__, __LINE__);
      return "GS_cuotu_PIC.png";
  }
}

const char* GetJewelPlistName(ENUM_JEWELS_TYPE type) {
  switch (type) {
    case JEWEL_TYPE_RED:
      return "HongBaoShi.plist";
    case JEWEL_TYPE_GREEN:
      return "LvBaoShi.plist";
    case JEWEL_TYPE_YELLOW:
      return "HuangBaoShi.plist";
    case JEWEL_TYPE_BLUE:
      return "LanBaoShi.plist";
    case JEWEL_TYPE_PURPLE:
      return "ZiBaoShi.plist";
    case JEWEL_TYPE_COIN:
      return "JinBi.plist";
    case JEWEL_TYPE_SKULL:
      return "KuLou.plist";
    default:
      return "";
  }
}

// The %s is left for the caller to fill in. Types without a case give an empty string, which has
// no placeholder.
const char* GetJewelFrameName(ENUM_JEWELS_TYPE type) {
  switch (type) {
    case JEWEL_TYPE_WHITE:
      return "GS_baibaoshi_PIC_%s.png";
    case JEWEL_TYPE_RED:
      return "GS_hongbaoshi_PIC_%s.png";
    case JEWEL_TYPE_GREEN:
      return "GS_lvbaoshi_PIC_%s.png";
    case JEWEL_TYPE_YELLOW:
      return "GS_huangbaoshi_PIC_%s.png";
    case JEWEL_TYPE_BLUE:
      return "GS_lanbaoshi_PIC_%s.png";
    case JEWEL_TYPE_PURPLE:
      return "GS_zibaoshi_PIC_%s.png";
    case JEWEL_TYPE_COIN:
      return "GS_jinbi_PIC_%s.png";
    case JEWEL_TYPE_SKULL:
      return "GS_kulou_PIC_%s.png";
    default:
      return "";
  }
}

const char* GetJewelErasedParticleName(ENUM_JEWELS_TYPE) { return kErasedParticle; }

// Any type not matched by the three tests gets the landing sound, so the result can be used as a
// name without a test.
const char* GetJewelErasedSoundName(ENUM_JEWELS_TYPE type) {
  if (IsCommonJewelType(type)) return gSoundEffectFileNames[2];
  if (type == JEWEL_TYPE_COIN) return gSoundEffectFileNames[4];
  if (type == JEWEL_TYPE_SKULL) return gSoundEffectFileNames[3];
  return gSoundEffectFileNames[0];
}

// ------------------------------------------------------------------ CJewel

CJewel::CJewel() { scheduleUpdate(); }
CJewel::~CJewel() = default;

// Counts down the timed states. A state entered with time 0 has no timer and stays until someone
// changes it, which is how a swap in progress waits for its move to end. When a timer runs out, an
// erasing jewel becomes erased and a swapping one asks to be checked; the posted 0 or 1 only sets
// a flag on the board, which acts in its own update().
void CJewel::update(float dt) {
  if (m_fStateTime > 0) {
    m_fStateTime -= dt;
    if (m_fStateTime <= 0) {
      m_fStateTime = 0;
      // Observers may drop the board and with it this jewel.
      TRefCountPtr<CJewel> keep(this);
      if (m_eState == STATE_ERASING) {
        ChangeToState(STATE_ERASED, 0);
        GameEvents::PostJewelNeedSomething(0);
      } else if (m_eState == STATE_SWAPPING) {
        ChangeToState(STATE_NEED_CHECK, 0);
        GameEvents::PostJewelNeedSomething(1);
      }
    }
  }
  // The effects are children of the board rather than of the jewel, so they have to be carried
  // along each frame.
  for (engine::Node* effect : m_lstActiveEffects) effect->setPosition(getPosition());
  CSkillTarget::update(dt);
}

bool CJewel::GetBulletHitPoint(engine::Vec2& pt) {
  pt = getParent() ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
  return true;
}

void CJewel::OnBufferActive(TRefCountPtr<CSkillBuffer> buffer) {
  if (!buffer) return;
  TRefCountPtr<CEffectObject> effect = buffer->GetActiveEffect();
  if (!effect) return;
  // The board is the batch's parent; a jewel off any board shows nothing.
  engine::Node* board = getParent() ? getParent()->getParent() : nullptr;
  if (!board) return;
  // A sixth effect is logged but still shown.
  if (m_lstActiveEffects.size() >= 5) engine::logAssert(nullptr, __FILE__, __func__, __LINE__);
  // Taken off its old parent without clean-up, because the same effect goes on under the board.
  if (effect->getParent()) effect->removeFromParentAndCleanup(false);
  board->addChild(effect.get(), 4);
  effect->Play();
  effect->setPosition(getPosition());
  m_lstActiveEffects.push_back(effect.get());
}

void CJewel::OnBufferDie(TRefCountPtr<CSkillBuffer> buffer) {
  if (!buffer) return;
  TRefCountPtr<CEffectObject> effect = buffer->GetActiveEffect();
  if (!effect) return;
  // Leaves the list first, so that update() no longer moves an effect that is being removed.
  m_lstActiveEffects.remove(effect.get());
  effect->removeFromParent();
}

void CJewel::SetJewelType(ENUM_JEWELS_TYPE type) {
  // Registration is renewed and buffers are dropped before the test for an unchanged type. A
  // recycled jewel that happens to get its old type back therefore still starts afresh.
  if (CSceneObjectManager* mgr = CSingleton<CSceneObjectManager>::g_pSingleton)
    mgr->ReRegisterSceneObj(this);
  RemoveBuffer(-1);
  // Type 0 has no picture yet, so it is always given one (the error picture
  // for an invalid type) rather than staying blank.
  if (type == m_eType && m_eType != JEWEL_TYPE_WHITE) return;
  const char* frameName = GetJewelSpriteFrameName(type);
  engine::SpriteFrameCache& cache = engine::SpriteFrameCache::instance();
  engine::SpriteFrame* frame = cache.findSpriteFrame(frameName);
  if (!frame) {
    // The sheet may not be in the cache yet, so it is loaded once more and the frame looked up
    // again.
    cache.addSpriteFramesWithFile(kJewelSheet);
    frame = cache.spriteFrameByName(frameName);
  }
  if (frame) {
    // The first picture has to initialise the sprite; later ones only exchange the frame.
    if (m_eType == JEWEL_TYPE_WHITE)
      initWithSpriteFrame(frame);
    else
      setDisplayFrame(frame);
  }
  // Must be stored before the board is told, since the board reads the new type from the jewel.
  // m_pBoard is null until SyncGrid has taken the jewel in.
  m_eType = type;
  if (m_pBoard) m_pBoard->OnJewelChanged(this);
}

// Both jewels must be at rest, so one that is falling, waiting or erasing cannot be drawn into a
// swap.
bool CJewel::IsCanChangePosition(const CJewel* other) const {
  return other && m_eState == STATE_IDLE && other->m_eState == STATE_IDLE;
}

// Looks at the other jewel's state but not at this one's, and accepts this jewel itself as the
// other. Magic boxes match nothing, not even each other.
bool CJewel::IsCanErase(const CJewel* other) const {
  return other && (other->m_eState == STATE_IDLE || other->m_eState == STATE_NEED_CHECK) &&
         other->m_eType == m_eType && m_eType != JEWEL_TYPE_MAGIC_BOX;
}

void CJewel::StopAndRunAction(engine::Action* action) {
  stopAllActions();
  if (action) runAction(action);
}

// ------------------------------------------------------------------ effects

CJewelPanel::SEffectInfo::~SEffectInfo() {
  // The callback holds a raw pointer to this entry, so it is cleared before the animations are
  // stopped and before the entry's memory goes.
  if (m_pAnimationManager) {
    m_pAnimationManager->setAnimationCompletedCallback(nullptr);
    m_pAnimationManager->stopAnimations();
  }
  if (m_pNode) m_pNode->removeFromParent();
}

// Loads one hidden effect, adds it to the board and appends it to the pool. The completion
// callback is what makes a played entry idle and hidden again. A graph that fails to load leaves
// an empty node without an animation manager, which UpdatePool copes with.
template <class T>
void CJewelPanel::AddPooledEffect(std::vector<TRefCountPtr<T>>& pool, const char* graph,
                                  const char*) {
  TRefCountPtr<T> info = TRefCountPtr<T>::Attach(new T());
  engine::NodeGraphResult g = engine::NodeGraphReader::load(graph);
  if (g) {
    info->m_pNode = g.root.get();
    info->m_pAnimationManager = g.animationManager.get();
  } else {
    info->m_pNode = engine::Node::create();  // the reader logged the file
  }
  if (info->m_pAnimationManager) {
    info->m_pAnimationManager->stopAnimations();
    T* raw = info.get();  // the entry outlives its callback (cleared in its destructor)
    info->m_pAnimationManager->setAnimationCompletedCallback([raw]() {
      raw->m_bIdle = true;
      raw->m_pNode->setVisible(false);
    });
  }
  info->m_pNode->setVisible(false);
  addChild(info->m_pNode.get(), 4);
  pool.push_back(info);
}

// Only reserves an entry; UpdatePool starts it once the delay has run out. Clearing m_bIdle at
// once makes a second request in the same frame pick a different entry.
template <class T>
void CJewelPanel::ShowPooledEffect(std::vector<TRefCountPtr<T>>& pool, const char* graph,
                                   const char* timeline, const engine::Vec2& pt, float delay) {
  T* entry = nullptr;
  for (auto& e : pool)
    if (e->m_bIdle) {
      entry = e.get();
      break;
    }
  if (!entry) {
    AddPooledEffect(pool, graph, timeline);
    entry = pool.back().get();
  }
  entry->m_pNode->setPosition(pt);
  entry->m_fDelay = delay;
  entry->m_bIdle = false;
}

// A delay of 0 or more means reserved and waiting, while -1 means running until the completion
// callback. An effect shown with delay 0 starts at the next call, because any positive dt takes it
// below zero.
template <class T>
void CJewelPanel::UpdatePool(std::vector<TRefCountPtr<T>>& pool, const char* timeline, float dt) {
  for (auto& e : pool) {
    if (e->m_bIdle || e->m_fDelay < 0) continue;
    e->m_fDelay -= dt;
    if (e->m_fDelay > 0) continue;
    e->m_fDelay = -1;  // started: not again until shown anew
    e->m_pNode->setVisible(true);
    // Without a timeline the entry could never become free again.
    if (!e->m_pAnimationManager ||
        !e->m_pAnimationManager->runAnimationsForSequenceNamed(timeline)) {
      e->m_bIdle = true;
      e->m_pNode->setVisible(false);
    }
  }
}

void CJewelPanel::ShowLightning(const engine::Vec2& pt, float delay) {
  ShowPooledEffect(m_vecLightning, kLightningGraph, kLightningTimeline, pt, delay);
}

void CJewelPanel::ShowDestroyJewel(const engine::Vec2& pt, float delay) {
  ShowPooledEffect(m_vecDestroyEffects, kDestroyGraph, kDestroyTimeline, pt, delay);
}

// ------------------------------------------------------------------ CJewelPanel: model

CJewelPanel::CJewelPanel() = default;

CJewelPanel::~CJewelPanel() {
  // Comes first, so no notification can reach a board that is half taken down.
  engine::NotificationCenter::instance().removeAllObservers(this);
  m_vecLightning.clear();
  m_vecDestroyEffects.clear();
  for (CDestroyJewelData* d : m_vecDestroyJewelData) delete d;
  m_vecDestroyJewelData.clear();
  // Clean-up also ends the running swap actions, whose callbacks hold a raw pointer to this board.
  if (m_pJewelBatch) m_pJewelBatch->removeAllChildrenWithCleanup(true);
  m_pCells.clear();
  for (TRefCountPtr<CJewel>& jewel : m_pJewels)
    if (jewel && jewel->m_pBoard == this) jewel->m_pBoard = nullptr;  // may outlive us
  m_pJewels.clear();
}

TRefCountPtr<CJewelPanel> CJewelPanel::Create(const char* scriptPath) {
  TRefCountPtr<CJewelPanel> board = TRefCountPtr<CJewelPanel>::Attach(new CJewelPanel());
  // Returning an empty pointer lets the local reference go, which destroys the half-built board.
  if (!board->Init(scriptPath)) return TRefCountPtr<CJewelPanel>();
  return board;
}

// Fails on a null path, an unreadable or failing script, a bad board size or a failed first fill.
// The effect pools, batches and markers are added before the script runs, so a false result leaves
// them in place for the destructor.
bool CJewelPanel::Init(const char* scriptPath) {
  m_fTime = 0;
  m_ptPromptFrom = m_ptPromptTo = engine::Vec2(0, 0);
  if (!scriptPath) return false;

  setTouchEnabled(true);
  scheduleUpdate();

  for (const char* s : gSoundEffectFileNames) PreloadSoundEffect(s);

  for (int i = 0; i < kPoolSize; ++i)
    AddPooledEffect(m_vecLightning, kLightningGraph, kLightningTimeline);
  for (int i = 0; i < kPoolSize; ++i)
    AddPooledEffect(m_vecDestroyEffects, kDestroyGraph, kDestroyTimeline);

  // The lambda captures this; the destructor's removeAllObservers call ends that link.
  GameEvents::ObserveJewelNeedSomething(this, [this](int what) { OnRecvJewelNeedSomething(what); });

  m_pParticleBatch = engine::ParticleBatchNode::create("taken-gem.png", 100);
  if (m_pParticleBatch) addChild(m_pParticleBatch.get(), 3);

  engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kJewelSheet);
  m_pJewelBatch = engine::SpriteBatchNode::create(kJewelTexture, 29);
  // Without the sheet's texture the board still runs (an untextured batch).
  if (!m_pJewelBatch) m_pJewelBatch = engine::SpriteBatchNode::createWithTexture(nullptr, 29);
  addChild(m_pJewelBatch.get());

  m_pSelectedFrame = LoadMarker("effect/JewelSelectedFrame.ccbi");
  m_pPromptFrom = LoadMarker("effect/Clearprompt.ccbi");
  m_pPromptTo = LoadMarker("effect/Clearprompt.ccbi");
  for (engine::Node* n : {m_pSelectedFrame.get(), m_pPromptFrom.get(), m_pPromptTo.get()}) {
    n->setVisible(false);
    addChild(n, 2);
  }

  std::vector<uint8_t> data;
  if (!engine::FileUtils::instance().getFileData(scriptPath, data)) {
    ENGINE_LOGE("Load jewelpanel config lua file(%s) failed!", scriptPath);
    return false;
  }
  engine::ScriptEngine* script = engine::ScriptEngine::current();
  if (script) {
    // Registered before the script runs, so that the script's top level may already call
    // BoardRandom.
    lua_pushcfunction(script->state(), LuaBoardRandom);
    lua_setfield(script->state(), LUA_GLOBALSINDEX, "BoardRandom");
  }
  if (!script || !script->executeString(std::string(data.begin(), data.end()), scriptPath)) {
    ENGINE_LOGE("Execute jewelpanel config lua file(%s) failed!", scriptPath);
    return false;
  }
  lua_State* L = script->state();
  m_fCellSize = LuaReadGlobalFloat(L, "gJewelCellSize");
  m_nXCount = LuaReadGlobalInt(L, "gJewelXCount");
  m_nYCount = LuaReadGlobalInt(L, "gJewelYCount");
  m_fStartFallSpeed = LuaReadGlobalFloat(L, "gStartFallSpeed");
  m_fGravity = LuaReadGlobalFloat(L, "gGravity");
  m_fSwapPosTime = LuaReadGlobalFloat(L, "gSwapPosTime");
  m_fSwapThreshold = LuaReadGlobalFloat(L, "gSwapThreshold");
  m_fJewelEraseTime = LuaReadGlobalFloat(L, "gJewelEraseTime");
  m_fAttackParticleMoveSpeed = LuaReadGlobalFloat(L, "gAttackParticleMoveSpeed");

  // update() holds the first fall back until this has run down.
  m_fStartDelay = 1.0f;
  setContentSize(engine::Size(m_nXCount * m_fCellSize, m_nYCount * m_fCellSize));
  float yOffset = LuaReadGlobalFloat(L, "gJewelPanelYOffset");
  float visibleWidth = engine::Director::instance().getVisibleSize().width;
  // Centres the board across the view: 8 columns of 75 on a 640 wide view start at (640 - 600) *
  // 0.5 = 20.
  setPosition((visibleWidth - getContentSize().width) * 0.5f, yOffset);

  // The size is checked before JewelPanelReset allocates a cell and a jewel for each position.
  if (m_nXCount > 20 || m_nYCount > 20) {
    Report("格子太多,配错了？", __func__, __LINE__);
    return false;
  }
  // Not covered by the board script's contract; refuse rather than divide by zero.
  if (m_nXCount < 1 || m_nYCount < 1 || !(m_fCellSize > 0)) {
    Report("Invalid jewel panel size!", __func__, __LINE__);
    return false;
  }
  return JewelPanelReset();
}

// Fills the whole board anew, both at start and after a dead board. Cells and jewels are stored
// column by column, at index x * m_nYCount + y. The return value is false if the batch is missing
// or a cell picture cannot be used, and the fill then stops where it was.
bool CJewelPanel::JewelPanelReset() {
  // Magic boxes still owed to columns of the old board are dropped.
  m_lstMagicColumns.clear();
  // The old jewels' buffers end with them, so their effects leave the board too.
  for (TRefCountPtr<CJewel>& jewel : m_pJewels)
    if (jewel) jewel->RemoveBuffer(-1);
  if (!m_pJewelBatch) return false;
  m_pJewelBatch->removeAllChildrenWithCleanup(true);
  m_pCells.clear();
  for (TRefCountPtr<CJewel>& jewel : m_pJewels)
    if (jewel && jewel->m_pBoard == this) jewel->m_pBoard = nullptr;
  m_pJewels.clear();
  // The mirror describes the old jewels; SyncGrid at the end rebuilds it from the new ones.
  m_bGridValid = false;
  const int n = m_nXCount * m_nYCount;
  m_pCells.resize(n);
  m_pJewels.resize(n);
  const float s = m_fCellSize;
  engine::SpriteFrameCache& cache = engine::SpriteFrameCache::instance();
  for (int x = 0; x < m_nXCount; ++x) {
    for (int y = 0; y < m_nYCount; ++y) {
      TRefCountPtr<CJewelCell> cell = TRefCountPtr<CJewelCell>::Attach(new CJewelCell());
      cell->setPosition(ConvertCellCoordToPoint(x, y));
      int type = GetCellTypeFromLua(x, y);
      cell->m_nCellType = type;
      // An unknown type was reported; it shows the error picture and holds a jewel.
      const char* frameName = gJewelCellSpriteFrameName[(type >= 0 && type <= 4) ? type : 0];
      engine::SpriteFrame* frame = cache.spriteFrameByName(frameName);
      if (!frame || !cell->initWithSpriteFrame(frame)) return false;
      cell->setOpacity(128);
      m_pCells[Index(x, y)] = cell;
      // Type 1 is a hole: the cell is kept so that IsHole can find it, but it is not drawn and its
      // jewel slot stays null.
      if (type == 1) continue;
      m_pJewelBatch->addChild(cell.get(), 0);

      TRefCountPtr<CJewel> jewel = TRefCountPtr<CJewel>::Attach(new CJewel());
      jewel->SetJewelType(static_cast<ENUM_JEWELS_TYPE>(GetNewJewelTypeFromLua(x, y)));
      // Each jewel starts one full board height above its cell, so the board drops in as a block.
      // With 8 rows of 75, row 0 starts at 37.5 + 600 = 637.5. It is transparent until update()
      // fades it in near the top edge.
      jewel->setPosition(x * s + s / 2, y * s + s / 2 + m_nYCount * s);
      jewel->setOpacity(0);
      jewel->m_eState = CJewel::STATE_FALLING;
      jewel->m_fFallSpeed = m_fStartFallSpeed;
      m_pJewelBatch->addChild(jewel.get(), 1);
      m_pJewels[Index(x, y)] = jewel;
    }
  }
  SyncGrid();
  return true;
}

// Gives -1 for a coordinate off the board, each axis on its own, and either output may be null.
// With cells of 75 and 8 columns, 160 is column 2, 600 is off the board and -30 still counts as
// column 0. The negated comparisons turn NaN into -1 too.
void CJewelPanel::ConvertPointToCellCoord(const engine::Vec2& pt, int* x, int* y) const {
  auto cell = [this](float v, int count) {
    if (!(m_fCellSize > 0)) return -1;
    float f = v / m_fCellSize;
    if (!(f > -1.0f) || f >= static_cast<float>(count)) return -1;
    return static_cast<int>(f);  // toward zero: (-1, 0) is cell 0
  };
  if (x) *x = cell(pt.x, m_nXCount);
  if (y) *y = cell(pt.y, m_nYCount);
}

engine::Vec2 CJewelPanel::ConvertCellCoordToPoint(int x, int y) const {
  return engine::Vec2(x * m_fCellSize + m_fCellSize / 2, y * m_fCellSize + m_fCellSize / 2);
}

// Returns the slot itself, so the caller may put another jewel there; the mirror is therefore
// marked stale on each successful call. A bad position yields a shared empty slot that is cleared
// each time, so nothing stored in it lasts.
TRefCountPtr<CJewel>& CJewelPanel::GetJewel(int x, int y) {
  if (!InBoard(x, y) || m_pJewels.empty()) {
    Report("Jewel position overflow!", __func__, __LINE__);
    m_pNoJewel = nullptr;
    return m_pNoJewel;
  }
  m_bGridValid = false;
  return m_pJewels[Index(x, y)];
}

TRefCountPtr<CJewel>& CJewelPanel::GetJewel(uint32_t crid) {
  for (auto& j : m_pJewels)
    if (j && j->m_dwCRID == crid) {
      // The caller gets a writable slot here as well, so the mirror must be rebuilt before its
      // next use.
      m_bGridValid = false;
      return j;
    }
  m_pNoJewel = nullptr;
  return m_pNoJewel;
}

bool CJewelPanel::IsHole(int x, int y) const {
  // A position off the board is not a hole, so callers that walk past holes need their own bounds
  // test.
  if (!InBoard(x, y) || m_pCells.empty()) return false;
  const CJewelCell* c = m_pCells[Index(x, y)].get();
  return c && c->m_nCellType == 1;
}

// Empty slots do not count against a resting board.
bool CJewelPanel::JewelPanelStaticCheck() const {
  for (const auto& j : m_pJewels)
    if (j && j->m_eState != CJewel::STATE_IDLE) return false;
  return true;
}

// Leaves out mx columns at the left and right and my rows at the bottom and top: on an 8 by 8
// board margins of 1 leave columns and rows 1 to 6. Without an idle jewel in that area the result
// is kInvalidCRID.
uint32_t CJewelPanel::GetRandomBoomJewel(int mx, int my) {
  std::vector<CJewel*> idle;
  for (int x = mx; x < m_nXCount - mx; ++x)
    for (int y = my; y < m_nYCount - my; ++y) {
      CJewel* j = At(x, y);
      if (j && j->m_eState == CJewel::STATE_IDLE) idle.push_back(j);
    }
  if (idle.empty()) return kInvalidCRID;
  return idle[static_cast<size_t>(lrand48()) % idle.size()]->m_dwCRID;
}

// A column that earned a magic box through a line of five gets it with its next refill. One entry
// is used per refill, so a column listed twice gets two boxes. The script is not asked in that
// case, and a negative x skips the list.
int CJewelPanel::GetNewJewelType(int x, int y) {
  if (x >= 0) {
    auto it = std::find(m_lstMagicColumns.begin(), m_lstMagicColumns.end(), x);
    if (it != m_lstMagicColumns.end()) {
      m_lstMagicColumns.erase(it);
      return JEWEL_TYPE_MAGIC_BOX;
    }
  }
  return GetNewJewelTypeFromLua(x, y);
}

int CJewelPanel::GetNewJewelTypeFromLua(int x, int y) {
  lua_State* L = LuaCurrentState();
  int type = 0;
  int yCount = 0;
  if (L) {
    lua_pushinteger(L, x);
    lua_pushinteger(L, y);
    type = executeGlobalFunction("GetNewJewelType", 2);
    yCount = LuaReadGlobalInt(L, "gJewelYCount");
  } else {
    type = executeGlobalFunction("GetNewJewelType", 0);  // reports the missing engine
  }
  // The script has been asked already, but the reserved position overrides its answer. With 8
  // rows, position 26 means column 3, row 2. It is reset so that only one box comes of it.
  if (x * yCount + y == gMagicRandomPos) {
    gMagicRandomPos = -1;
    return JEWEL_TYPE_MAGIC_BOX;
  }
  // An invalid type is reported yet passed on; SetJewelType then shows the error picture for it.
  if (!IsValidJewelType(type)) Report("The jewel type from lua is invalid", __func__, __LINE__);
  return type;
}

int CJewelPanel::GetCellTypeFromLua(int x, int y) {
  lua_State* L = LuaCurrentState();
  int type = 0;
  if (L) {
    lua_pushinteger(L, x);
    lua_pushinteger(L, y);
    type = executeGlobalFunction("GetCellType", 2);
  } else {
    type = executeGlobalFunction("GetCellType", 0);
  }
  // Reported only; the caller gets the number as the script gave it and must limit it before using
  // it as an index.
  if (type < 0 || type > 4) Report("The cell type from lua is invalid", __func__, __LINE__);
  return type;
}

std::string CJewelPanel::GetJewelErasedParticleNameFromLua(int type) {
  std::string name;
  lua_State* L = LuaCurrentState();
  if (L) lua_pushinteger(L, type);
  executeGlobalFunction("GetJewelParticle", L ? 1 : 0, &name);
  // An empty answer, as when the script gives no name, falls back to a fixed particle file.
  return name.empty() ? "falling-gem.plist" : name;
}

// ------------------------------------------------------------------ matching and erasure

// ------------------------------------------------------------------ the compact grid

namespace {

// The mask slot of a jewel type, or -1 for a type the masks do not follow.
int TypeSlot(int32_t type) {
  // White to purple keep their own numbers as slots, and the special types follow from 6: the coin
  // takes 6 and the magic box 8, which kMagicSlot must match.
  if (type >= JEWEL_TYPE_WHITE && type <= JEWEL_TYPE_PURPLE) return type;
  if (type >= JEWEL_TYPE_COIN && type <= JEWEL_TYPE_MAGIC_BOX) return type - JEWEL_TYPE_COIN + 6;
  return -1;
}
constexpr int kMagicSlot = 8;

// The argument must not be 0, for which the builtin is undefined; callers test first.
int LowestBit(uint64_t m) { return __builtin_ctzll(m); }

// The mask kernels take the column height h as an argument and are inlined,
// so the usual 8-high board gets its shifts as constants.
//
// Bit p of the result holds bit p + dx * h + dy of m. Reading along a column
// clears the cells whose neighbour would lie past the column's end; past the
// board's sides the bits fall off or land beyond the last cell, where every
// caller's final mask of board cells removes them.
[[gnu::always_inline]] inline uint64_t Shift(uint64_t m, int dx, int dy, int h,
                                             const std::array<uint64_t, 4>& low,
                                             const std::array<uint64_t, 4>& high) {
  // With 8 rows, the right-hand neighbour is 8 bits up and the one above is 1 bit up. For dy = 1
  // the top cell, row 7, would read row 0 of the next column, and low[1], which holds rows 0 to 6,
  // clears it. high does the same for reading downwards.
  const int s = dx * h + dy;
  uint64_t v = s >= 0 ? m >> s : m << -s;
  if (dy > 0)
    v &= low[dy];
  else if (dy < 0)
    v &= high[-dy];
  return v;
}

// The cells whose idle jewel, moved by (dx, dy) onto a neighbouring jewel,
// stands in a line there. `idle` holds the idle jewels of one type; the
// neighbour moves back into the source cell and counts when it is one of them.
[[gnu::always_inline]] inline uint64_t MoveCandidates(uint64_t idle, uint64_t jewels, int dx,
                                                      int dy, int h,
                                                      const std::array<uint64_t, 4>& low,
                                                      const std::array<uint64_t, 4>& high) {
  auto at = [&](int ox, int oy) { return Shift(idle, ox, oy, h, low, high); };
  const int ex = dy != 0, ey = dx != 0;  // across the move
  // Take a move right from column 2 to column 3. ahead2 and ahead3 are columns 4 and 5, behind is
  // column 1, and ahead1 is the jewel in column 3, which ends up in column 2. A line along the
  // move needs columns 4 and 5, or 4 and 2, or 2 and 1.
  const uint64_t ahead1 = at(dx, dy), ahead2 = at(2 * dx, 2 * dy), ahead3 = at(3 * dx, 3 * dy),
                 behind = at(-dx, -dy);
  const uint64_t along = (ahead2 & ahead3) | (ahead2 & ahead1) | (ahead1 & behind);
  // The cells on both sides of the destination, across the move: for a move right from (2, 4)
  // these are (3, 3), (3, 2), (3, 5) and (3, 6). The mover can be the end, the middle or the other
  // end of the line.
  const uint64_t lo1 = at(dx - ex, dy - ey), lo2 = at(dx - 2 * ex, dy - 2 * ey),
                 hi1 = at(dx + ex, dy + ey), hi2 = at(dx + 2 * ex, dy + 2 * ey);
  const uint64_t across = (lo1 & lo2) | (lo1 & hi1) | (hi1 & hi2);
  return idle & Shift(jewels, dx, dy, h, low, high) & (along | across);
}

// Moves towards x-1, x+1, y+1, y-1 over all types.
template <size_t N>
[[gnu::always_inline]] inline void SearchMoves(const std::array<uint64_t, N>& idle, uint64_t jewels,
                                               int h, const std::array<uint64_t, 4>& low,
                                               const std::array<uint64_t, 4>& high,
                                               uint64_t* moves) {
  for (uint64_t m : idle) {
    // Fewer than three idle jewels of a type cannot form a line, whatever is moved.
    if (__builtin_popcountll(m) < 3) continue;
    moves[0] |= MoveCandidates(m, jewels, -1, 0, h, low, high);
    moves[1] |= MoveCandidates(m, jewels, 1, 0, h, low, high);
    moves[2] |= MoveCandidates(m, jewels, 0, 1, h, low, high);
    moves[3] |= MoveCandidates(m, jewels, 0, -1, h, low, high);
  }
}

}  // namespace

// Rebuilds the mirror and each jewel's slot number from m_pJewels. It can run in const searches
// because it touches only the cached data and the jewels' back links. If it returns early,
// m_bGridValid stays false and Cell() reads the jewels directly, which is slower but gives the
// same answers.
void CJewelPanel::SyncGrid() const {
  m_bGridValid = m_bMasks = false;
  m_nGridCells = static_cast<int>(m_pJewels.size());
  const int n = m_nXCount * m_nYCount;
  if (n <= 0 || n > kMaxCells || m_nGridCells != n) return;  // read the jewels themselves
  CJewelPanel* self = const_cast<CJewelPanel*>(this);
  // Slot numbers are cleared first, because a number already set in the loop below is how a jewel
  // found twice is noticed.
  for (const TRefCountPtr<CJewel>& j : m_pJewels)
    if (j && j->m_pBoard == this) j->m_nSlot = -1;
  for (int i = 0; i < n; ++i) {
    CJewel* j = m_pJewels[i].get();
    if (!j) continue;
    // A jewel in two slots (a refill gone wrong) cannot keep one cell in step.
    if (j->m_pBoard == this && j->m_nSlot >= 0) return;
    j->m_pBoard = self;
    j->m_nSlot = i;
  }
  // One bit per cell needs at most 64 cells. With at most 20 rows the longest reach of the move
  // search, three columns, shifts by 60 bits, which stays below the 64 where a shift is undefined.
  m_bMasks = n <= 64 && m_nXCount <= 20 && m_nYCount <= 20;
  if (m_bMasks) {
    for (int k = 0; k < 4; ++k) {
      m_aRowLow[k] = m_aRowHigh[k] = 0;
      for (int x = 0; x < m_nXCount; ++x)
        for (int y = 0; y < m_nYCount; ++y) {
          // For 8 rows and k = 1 the low mask holds rows 0 to 6 and the high mask rows 1 to 7: the
          // cells that have a neighbour k rows above or below.
          if (y < m_nYCount - k) m_aRowLow[k] |= uint64_t(1) << Index(x, y);
          if (y >= k) m_aRowHigh[k] |= uint64_t(1) << Index(x, y);
        }
    }
  }
  m_nMaskJewels = m_nMaskWaiting = 0;
  m_aMaskIdle.fill(0);
  m_nMaskErasable = 0;
  m_aTypePlanes.fill(0);
  m_nOddTypes = 0;
  // Marks each cell as empty, so SetCell does not subtract stale contents from the counters just
  // zeroed.
  std::fill(m_aCellState.begin(), m_aCellState.begin() + n, kNoJewel);
  for (int i = 0; i < n; ++i) SetCell(i, m_pJewels[i].get());
  m_bGridValid = true;
}

// Takes the cell's old contents out of the masks and then adds the new ones, so a single change
// costs no rebuild. The old type is read from m_aCellType, which is why the two arrays are written
// last. A null jewel empties the cell.
void CJewelPanel::SetCell(int i, const CJewel* j) const {
  const int32_t type = j ? static_cast<int32_t>(j->m_eType) : 0;
  const int8_t state = j ? static_cast<int8_t>(j->m_eState) : kNoJewel;
  if (m_bMasks) {
    const uint64_t bit = uint64_t(1) << i;
    if (m_aCellState[i] != kNoJewel) {
      const int old = TypeSlot(m_aCellType[i]);
      if (old < 0) {
        // Counts jewels whose type has no mask; while there are any, FindMove does not use the
        // masks.
        --m_nOddTypes;
      } else {
        m_aMaskIdle[old] &= ~bit;
      }
    }
    m_nMaskJewels &= ~bit;
    m_nMaskWaiting &= ~bit;
    m_nMaskErasable &= ~bit;
    for (uint64_t& plane : m_aTypePlanes) plane &= ~bit;
    if (j) {
      m_nMaskJewels |= bit;
      if (state == CJewel::STATE_NEED_CHECK) m_nMaskWaiting |= bit;
      const int slot = TypeSlot(type);
      if (slot < 0) {
        ++m_nOddTypes;
      } else {
        if (state == CJewel::STATE_IDLE) m_aMaskIdle[slot] |= bit;
        // Only jewels that can be part of a line enter the planes, which hold the slot number in
        // binary. Slots 0 to 7 fit into three bits, and the magic box with slot 8 is kept out. A
        // coin, slot 6, sets its bit in planes 1 and 2.
        if ((state == CJewel::STATE_IDLE || state == CJewel::STATE_NEED_CHECK) &&
            slot != kMagicSlot) {
          m_nMaskErasable |= bit;
          for (int k = 0; k < 3; ++k)
            if (slot >> k & 1) m_aTypePlanes[k] |= bit;
        }
      }
    }
  }
  m_aCellType[i] = type;
  m_aCellState[i] = state;
}

// Keeps the mirror in step with a single changed jewel. While the mirror is stale there is nothing
// to do, since the next rebuild reads the jewel anyway.
void CJewelPanel::OnJewelChanged(const CJewel* j) const {
  if (!m_bGridValid) return;
  const int i = j->m_nSlot;
  if (i < 0 || i >= static_cast<int>(m_pJewels.size()) || m_pJewels[i].get() != j) {
    m_bGridValid = false;  // moved behind the board's back: rebuilt before the next check
    return;
  }
  SetCell(i, j);
}

// Returns false for an empty slot. The outputs are then not meaningful: the mirror path overwrites
// them and the direct path leaves them alone.
bool CJewelPanel::Cell(int i, int32_t& type, int8_t& state) const {
  if (m_bGridValid) {
    state = m_aCellState[i];
    type = m_aCellType[i];
    return state != kNoJewel;
  }
  const CJewel* j = m_pJewels[i].get();
  if (!j) return false;
  type = j->m_eType;
  state = static_cast<int8_t>(j->m_eState);
  return true;
}

// Exchanges the jewels in the model only; their positions on screen stay as they are. A valid
// mirror is updated for both cells and remains valid.
void CJewelPanel::SwapSlots(int a, int b) {
  std::swap(m_pJewels[a], m_pJewels[b]);
  if (!m_bGridValid) return;
  for (int i : {a, b}) {
    CJewel* j = m_pJewels[i].get();
    if (j && j->m_pBoard == this) j->m_nSlot = i;
    SetCell(i, j);
  }
}

// ------------------------------------------------------------------ matching and erasure

int CJewelPanel::CollectLine(int x, int y, bool horizontal, int* out) const {
  // Collects the matching neighbours of a cell along one axis, without the cell itself, working
  // outwards one ring at a time; a side closes at its first mismatch. It stops at four, so a line
  // of seven checked from its middle yields the two nearest on each side. In a line over columns 2
  // to 5 checked from 3, it finds 2, 4 and then 5.
  const int dx = horizontal ? 1 : 0;
  int32_t type = 0;
  int8_t state = 0;
  Cell(Index(x, y), type, state);
  const int pos = dx ? x : y;
  const int count = dx ? m_nXCount : m_nYCount;
  const int lo = std::max(pos - 4, 0), hi = std::min(pos + 4, count - 1);
  int n = 0;
  bool openLow = true, openHigh = true;
  for (int i = 1; i <= 4 && (openLow || openHigh); ++i) {
    for (int side = -1; side <= 1; side += 2) {
      bool& open = side < 0 ? openLow : openHigh;
      if (!open) continue;
      const int p = pos + side * i;
      int32_t t = 0;
      int8_t st = 0;
      const int at = dx ? Index(p, y) : Index(x, p);
      // Erasable: waiting or idle, the same type, and the centre no magic box.
      if (p < lo || p > hi || !Cell(at, t, st) ||
          (st != CJewel::STATE_IDLE && st != CJewel::STATE_NEED_CHECK) || t != type ||
          type == JEWEL_TYPE_MAGIC_BOX) {
        open = false;
        continue;
      }
      out[n++] = at;
    }
    if (n >= 4) break;
  }
  return n;
}

bool CJewelPanel::CheckAllJewels() {
  if (m_pJewels.empty()) return false;
  uint64_t cells = 0;
  // Quick path for the common case: when the masks can answer and show no waiting jewel in a line,
  // the cell-by-cell check is skipped. The loop works on a copy of the waiting mask, since
  // changing the jewels may change the mask itself.
  if (FindWaitingInLine(cells) && cells == 0) {
    // No line: every waiting jewel comes to rest, as its own check would leave it.
    for (uint64_t w = m_nMaskWaiting; w; w &= w - 1)
      m_pJewels[LowestBit(w)]->ChangeToState(CJewel::STATE_IDLE, 0);
    return false;
  }
  // When a jewel makes a line, its partners start erasing with it, so they are no longer waiting
  // when their own turn comes.
  bool found = false;
  for (int x = 0; x < m_nXCount; ++x)
    for (int y = 0; y < m_nYCount; ++y)
      if (CheckJewel(x, y, false)) found = true;
  return found;
}

// Takes the points by swapping, which leaves the caller's vector empty.
void CJewelPanel::PostErased(ENUM_JEWELS_TYPE type, std::vector<engine::Vec2>& points, bool swap) {
  SJewelErasedInfo info;
  info.m_eType = type;
  info.m_vecPoints.swap(points);
  info.m_bSwap = swap;
  GameEvents::PostJewelErased(info);
}

// Checks one waiting jewel and acts on the result: it erases the lines through it, or sets it idle
// if there are none. It must not be used as a mere question; the overload without the swap flag is
// for that.
bool CJewelPanel::CheckJewel(int x, int y, bool swap) {
  if (!InBoard(x, y) || m_pJewels.empty()) return false;
  EnsureGrid();
  int32_t type = 0;
  int8_t state = 0;
  if (!Cell(Index(x, y), type, state) || state != CJewel::STATE_NEED_CHECK) return false;
  CJewel* raw = m_pJewels[Index(x, y)].get();
  TRefCountPtr<CJewel> c;  // taken once a line is found: observers may drop the board
  std::vector<engine::Vec2> points;
  bool found = false, five = false;
  for (int axis = 0; axis < 2; ++axis) {
    int line[8];
    const int n = CollectLine(x, y, axis == 0, line);
    // The count leaves out the jewel itself, so 2 means three in a row and 4 means five. Five
    // jewels in an L shape give 2 on each axis and earn no magic box.
    if (n < 2) continue;
    if (!found) c = raw;
    found = true;
    if (n == 4) five = true;
    CJewel* jewels[8];
    for (int k = 0; k < n; ++k) jewels[k] = m_pJewels[line[k]].get();
    for (int k = 0; k < n; ++k) {
      OnJewelErase(jewels[k], true, -1);
      points.push_back(jewels[k]->convertToWorldSpace(engine::Vec2(0, 0)));
    }
  }
  if (!found) {
    raw->ChangeToState(CJewel::STATE_IDLE, 0);
    return false;
  }
  OnJewelErase(c, true, -1);
  // Owes this column a magic box, which GetNewJewelType hands out with the next refill.
  if (five) m_lstMagicColumns.push_back(x);
  points.push_back(c->convertToWorldSpace(engine::Vec2(0, 0)));
  PostErased(c->m_eType, points, swap);
  return true;
}

// Tells whether an idle jewel would stand in a line of three at (x, y) if the jewels at indices a
// and b changed places. The exchange happens only while reading, so the board is untouched; -1 for
// both means no exchange. Two cells to each side suffice for three in a row, and only idle
// neighbours count.
bool CJewelPanel::IdleLineAt(int x, int y, int a, int b) const {
  auto read = [&](int i, int32_t& t, int8_t& st) {
    if (i == a)
      i = b;
    else if (i == b)
      i = a;
    return Cell(i, t, st);
  };
  int32_t type = 0;
  int8_t state = 0;
  if (!read(Index(x, y), type, state) || state != CJewel::STATE_IDLE) return false;
  for (int axis = 0; axis < 2; ++axis) {
    const int pos = axis == 0 ? x : y;
    const int count = axis == 0 ? m_nXCount : m_nYCount;
    const int lo = std::max(pos - 2, 0), hi = std::min(pos + 2, count - 1);
    bool openLow = true, openHigh = true;
    int found = 0;
    for (int i = 1; i <= 2; ++i) {
      for (int side = -1; side <= 1; side += 2) {
        bool& open = side < 0 ? openLow : openHigh;
        if (!open) continue;
        const int p = pos + side * i;
        int32_t t = 0;
        int8_t st = 0;
        if (p >= lo && p <= hi && read(axis == 0 ? Index(p, y) : Index(x, p), t, st) &&
            st == CJewel::STATE_IDLE && t == type)
          ++found;
        else
          open = false;
      }
    }
    if (found >= 2) return true;
  }
  return false;
}

bool CJewelPanel::CheckJewel(int x, int y) {
  if (!InBoard(x, y) || m_pJewels.empty()) return false;
  EnsureGrid();
  return IdleLineAt(x, y, -1, -1);
}

// Tries a swap of two neighbours for real: exchanges the slots, lets matches erase, and exchanges
// the slots back if nothing matched. Both jewels should be in STATE_NEED_CHECK, as the line check
// ignores others. Equal types are refused before anything moves, since such a swap changes
// nothing.
bool CJewelPanel::CheckJewel(int x1, int y1, int x2, int y2) {
  if (std::abs(x1 - x2) + std::abs(y1 - y2) != 1) return false;
  CJewel* a = At(x1, y1);
  CJewel* b = At(x2, y2);
  if (!a || !b || a->m_eType == b->m_eType) return false;
  SwapSlots(Index(x1, y1), Index(x2, y2));
  TRefCountPtr<CJewel> at1 = m_pJewels[Index(x1, y1)], at2 = m_pJewels[Index(x2, y2)];
  CJewel* box = nullptr;
  CJewel* partner = nullptr;
  if (at1->m_eType == JEWEL_TYPE_MAGIC_BOX) {
    box = at1;
    partner = at2;
  } else if (at2->m_eType == JEWEL_TYPE_MAGIC_BOX) {
    box = at2;
    partner = at1;
  }
  bool result = false;
  if (box && IsCommonJewelType(partner->m_eType)) {
    // The partner matches itself as well, so it is erased along with the others of its type.
    result = CheckAllSameCommonJewel(partner);
    OnJewelErase(box, false, -1);
    engine::Vec2 boxPoint = box->convertToWorldSpace(engine::Vec2(0, 0));
    std::vector<engine::Vec2> none;
    PostErased(JEWEL_TYPE_MAGIC_BOX, none, true);
    if (CBulletManager* layer = CSingleton<CBulletManager>::g_pSingleton) {
      TRefCountPtr<CEffectObject> burst = CEffectObject::CreateInstance(7, true);
      if (burst) {
        addChild(burst.get(), 4);
        // boxPoint is in world coordinates, while the burst is placed as a child of the board.
        burst->setPosition(convertToNodeSpace(boxPoint));
        layer->AddEffectObject(burst);
      }
    }
  } else {
    // Kept as two statements because || would skip the second check after a success, leaving that
    // jewel waiting.
    bool r1 = CheckJewel(x1, y1, true);
    bool r2 = CheckJewel(x2, y2, true);
    result = r1 || r2;
  }
  if (!result) SwapSlots(Index(x1, y1), Index(x2, y2));
  return result;
}

bool CJewelPanel::CheckAllSameCommonJewel(CJewel* j) {
  if (!j) return false;
  TRefCountPtr<CJewel> keep(j);
  bool any = false;
  for (int x = 0; x < m_nXCount; ++x)
    for (int y = 0; y < m_nYCount; ++y) {
      CJewel* other = At(x, y);
      if (!j->IsCanErase(other)) continue;
      // Spreads the hits over up to 2 seconds. The lightning is shown at d and the jewel goes 0.3
      // seconds later: d = 1.2 gives a bolt at 1.2 and the erasure at 1.5.
      float d = 2.0f * static_cast<float>(static_cast<double>(lrand48()) / 2147483648.0);
      OnJewelErase(other, false, d + 0.3f);
      ShowLightning(other->getPosition(), d);
      any = true;
    }
  return any;
}

// Starts the erasure; the jewel leaves its slot only when its timer has run out and EraseColumns
// recycles it. A negative delay stands for the script's usual erase time.
void CJewelPanel::OnJewelErase(CJewel* j, bool withParticle, float delay) {
  if (!j) return;
  TRefCountPtr<CJewel> keep(j);
  if (delay < 0) delay = m_fJewelEraseTime;
  j->ChangeToState(CJewel::STATE_ERASING, delay);
  j->Exec(eAC_JewelErased, kInvalidCRID, 1);
  engine::FiniteTimeAction* fade = engine::FadeOut::create(m_fSwapPosTime * 0.5f);
  // A longer delay postpones the fade too, so the jewel stays visible until just the usual erase
  // time is left. With an erase time of 0.3 and a delay of 1.5 the fade begins after 1.2 seconds.
  if (delay > m_fJewelEraseTime)
    fade = engine::Sequence::createTwo(engine::DelayTime::create(delay - m_fJewelEraseTime), fade);
  j->runAction(fade);
  if (!withParticle) return;
  if (CParticleSystemManager* particles = CSingleton<CParticleSystemManager>::g_pSingleton) {
    TRefCountPtr<engine::ParticleSystem> p = particles->CreateParticle(kErasedParticle);
    if (p) {
      p->setAutoRemoveOnFinish(true);
      p->setPosition(j->getPosition());
      // The batch draws it with the others when it shares the batch's texture.
      if (m_pParticleBatch && p->getTexture() == m_pParticleBatch->getTexture())
        m_pParticleBatch->addChild(p.get(), 0, -1);
      else
        addChild(p.get(), 3);
    }
  }
  // The set keeps one entry per name, so a line of three plays its sound once, at the end of the
  // board's update().
  m_setPendingSounds.insert(GetJewelErasedSoundName(j->m_eType));
}

void CJewelPanel::EraseJewel() {
  // Slots move and new types come from the script: the grid follows afterwards.
  m_bGridValid = false;
  EraseColumns();
  SyncGrid();
}

// Works on each column from the bottom up. Jewels that stay move down into the lowest open slots
// and the erased objects are reused above them: A, erased, B, erased becomes A, B and two refills.
// Holes keep their place and are stepped over.
void CJewelPanel::EraseColumns() {
  const float s = m_fCellSize;
  for (int x = 0; x < m_nXCount; ++x) {
    std::vector<TRefCountPtr<CJewel>> erased, remaining;
    for (int y = 0; y < m_nYCount; ++y) {
      CJewel* j = At(x, y);
      if (!j) continue;
      (j->m_eState == CJewel::STATE_ERASED ? erased : remaining).push_back(j);
    }
    if (erased.empty()) continue;

    int j = 0;
    bool trouble = false;
    for (size_t k = 0; k < remaining.size(); ++k) {
      while (j < m_nYCount && IsHole(x, j)) ++j;
      if (j >= m_nYCount) {
        trouble = true;
        break;
      }
      TRefCountPtr<CJewel>& slot = m_pJewels[Index(x, j)];
      if (slot != remaining[k]) {
        // Only a resting jewel is sent falling; one already in its right slot is left alone.
        if (remaining[k]->m_eState == CJewel::STATE_IDLE) {
          remaining[k]->ChangeToState(CJewel::STATE_FALLING, 0);
          remaining[k]->stopAllActions();
        } else if (!erased.empty()) {
          // A busy jewel must not move yet: an erased one holds this slot.
          remaining.insert(remaining.begin() + static_cast<long>(k), erased.front());
          erased.erase(erased.begin());
          // The erased jewel that now fills the gap is still due, so another pass is requested for
          // the next frame.
          m_bNeedErase = true;
        } else {
          trouble = true;
          break;
        }
      }
      slot = remaining[k];
      ++j;
    }
    if (trouble) {
      Report("Big trouble!", __func__, __LINE__);
      continue;
    }
    if (erased.empty()) continue;

    int top = m_nYCount - 1;
    while (top >= 0 && IsHole(x, top)) --top;
    CJewel* topJewel = top >= 0 ? At(x, top) : nullptr;
    // Refills queue above the jewel found in the top slot, which has not moved on screen yet. With
    // that one at 562.5 and cells of 75 they start at 637.5, 712.5 and so on, so they do not
    // overlap.
    float startY = (topJewel ? topJewel->getPositionY() : m_nYCount * s) + s;
    for (auto& e : erased) {
      while (j < m_nYCount && IsHole(x, j)) ++j;
      if (j >= m_nYCount) {
        trouble = true;
        break;
      }
      m_pJewels[Index(x, j)] = e;
      e->setPosition(x * s + s / 2, startY);
      e->SetJewelType(static_cast<ENUM_JEWELS_TYPE>(GetNewJewelType(x, j)));
      e->ChangeToState(CJewel::STATE_FALLING, 0);
      e->m_fFallSpeed = m_fStartFallSpeed;
      // Ends what is left of the erasing fade, which would otherwise go on changing the opacity
      // set next.
      e->stopAllActions();
      e->setOpacity(0);
      startY += s;
      ++j;
    }
    while (j < m_nYCount && IsHole(x, j)) ++j;
    if (trouble || j < m_nYCount) Report("Big trouble!", __func__, __LINE__);
  }
}

// Erases the jewels under a w by h mask centred on (x, y) and stored column by column. For a 3 by
// 3 mask at (4, 4) the area starts at (3, 3). An area reaching past the left or bottom edge is
// refused as a whole, while cells without a jewel are skipped one by one.
void CJewelPanel::DestroyJewelInArea(int x, int y, const int* mask, int w, int h) {
  const int x0 = x - w / 2, y0 = y - h / 2;
  if (x0 < 0 || y0 < 0) {
    engine::logAssert(nullptr, __FILE__, __func__, __LINE__);
    return;
  }
  if (!mask) return;
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < h; ++j) {
      if (!mask[i * h + j]) continue;
      TRefCountPtr<CJewel> jewel = At(x0 + i, y0 + j);
      if (!jewel) continue;
      OnJewelErase(jewel, false, 1.305f);
      engine::Vec2 pt;
      jewel->GetBulletHitPoint(pt);
      std::vector<engine::Vec2> points{pt};
      // Posted one jewel at a time, since the types under the mask can differ.
      PostErased(jewel->m_eType, points, false);
      ShowDestroyJewel(jewel->getPosition(), 0);
    }
}

// ------------------------------------------------------------------ touches and swapping

bool CJewelPanel::onTouchBegan(engine::Touch* touch) {
  // A press restarts the wait for the next hint, wherever it lands.
  m_fTime = 0;
  engine::Vec2 p = convertTouchToNodeSpace(touch);
  int x = -1, y = -1;
  ConvertPointToCellCoord(p, &x, &y);
  if (x < 0 || y < 0) return true;
  if (m_nSelX >= 0 && m_nSelY >= 0) {
    // Pressing the selected jewel again keeps it selected and starts a new drag from here.
    if (x == m_nSelX && y == m_nSelY) {
      m_ptTouchStart = p;
      return true;
    }
    // A press on a direct neighbour acts as the second tap of a swap. A press further away falls
    // through and may select that jewel instead.
    if (std::abs(x - m_nSelX) + std::abs(y - m_nSelY) == 1) {
      SwapJewels(x, y);
      return true;
    }
  }
  CJewel* j = At(x, y);
  if (j && j->IsCanSelected()) {
    m_nSelX = x;
    m_nSelY = y;
    m_ptTouchStart = p;
    if (m_pSelectedFrame) {
      m_pSelectedFrame->setPosition(ConvertCellCoordToPoint(x, y));
      m_pSelectedFrame->setVisible(true);
    }
  }
  return true;
}

void CJewelPanel::onTouchMoved(engine::Touch* touch) {
  // SwapJewels clears the selection, so the rest of the same drag does nothing more.
  if (m_nSelX < 0 || m_nSelY < 0) return;
  engine::Vec2 p = convertTouchToNodeSpace(touch);
  float dx = std::abs(p.x - m_ptTouchStart.x), dy = std::abs(p.y - m_ptTouchStart.y);
  if (dx < m_fSwapThreshold && dy < m_fSwapThreshold) return;
  int tx = m_nSelX, ty = m_nSelY;
  // The longer axis decides, with a tie going to the vertical: 40 across and 10 up means the right
  // or left neighbour.
  if (dx > dy)
    tx += p.x > m_ptTouchStart.x ? 1 : -1;
  else
    ty += p.y > m_ptTouchStart.y ? 1 : -1;
  if (!InBoard(tx, ty)) return;
  SwapJewels(tx, ty);
}

// Starts only the animation; the slots stay as they are until JewelMovedCheckCallback runs at the
// end of the selected jewel's move. False means that the two jewels were not both idle, and the
// selection is then kept.
bool CJewelPanel::SwapJewels(int tx, int ty) {
  CJewel* s = At(m_nSelX, m_nSelY);
  CJewel* t = At(tx, ty);
  if (!s || !s->IsCanChangePosition(t)) return false;
  if (tx > 254 || ty > 254) {
    Report("Jewel's coord overflow!", __func__, __LINE__);
    return false;
  }
  m_bStaticAtSwap = JewelPanelStaticCheck();
  // Packs four coordinates of 8 bits each: a swap from (2, 4) to (3, 4) gives 0x03040204.
  const uint32_t cookie = (static_cast<uint32_t>(tx) << 24) | (static_cast<uint32_t>(ty) << 16) |
                          (static_cast<uint32_t>(m_nSelX) << 8) | static_cast<uint32_t>(m_nSelY);
  // The board outlives its jewels' actions: its destructor removes them with clean-up.
  s->StopAndRunAction(engine::Sequence::createTwo(
      engine::MoveTo::create(m_fSwapPosTime, ConvertCellCoordToPoint(tx, ty)),
      engine::CallFuncN::create(
          [this, cookie](engine::Node* n) { JewelMovedCheckCallback(n, cookie); })));
  // Time 0 sets no timer, so the move's callback ends this state rather than CJewel::update.
  s->ChangeToState(CJewel::STATE_SWAPPING, 0);
  t->StopAndRunAction(
      engine::MoveTo::create(m_fSwapPosTime, ConvertCellCoordToPoint(m_nSelX, m_nSelY)));
  t->ChangeToState(CJewel::STATE_SWAPPING, 0);
  if (m_pSelectedFrame) m_pSelectedFrame->setVisible(false);
  m_nSelX = m_nSelY = -1;
  return true;
}

void CJewelPanel::JewelMovedCheckCallback(engine::Node*, uint32_t cookie) {
  const int tx = (cookie >> 24) & 0xff, ty = (cookie >> 16) & 0xff;
  const int sx = (cookie >> 8) & 0xff, sy = cookie & 0xff;
  TRefCountPtr<CJewel> jt = At(tx, ty), js = At(sx, sy);
  if (!jt || !js) {
    Report("Error jewel state", __func__, __LINE__);
    return;
  }
  bool tSwapping = jt->m_eState == CJewel::STATE_SWAPPING;
  bool sSwapping = js->m_eState == CJewel::STATE_SWAPPING;
  if (!tSwapping || !sSwapping) Report("Error jewel state", __func__, __LINE__);
  // A jewel destroyed during the move keeps erasing (it is gone for the
  // battle already); its partner goes back as after a refused swap.
  bool swapped = false;
  if (tSwapping && sSwapping) {
    // Both must be waiting, or the line check inside CheckJewel would pass over them.
    jt->ChangeToState(CJewel::STATE_NEED_CHECK, 0);
    js->ChangeToState(CJewel::STATE_NEED_CHECK, 0);
    swapped = CheckJewel(tx, ty, sx, sy);
  }
  if (swapped) {
    // The erased slots are closed in a later update(); the hint goes because the board has
    // changed.
    m_bNeedErase = true;
    clearPromptEffect();
    return;
  }
  m_setPendingSounds.insert(gSoundEffectFileNames[1]);
  // Slots are as before the swap: js belongs to S, jt to T.
  const std::pair<CJewel*, engine::Vec2> back[2] = {{js.get(), ConvertCellCoordToPoint(sx, sy)},
                                                    {jt.get(), ConvertCellCoordToPoint(tx, ty)}};
  for (const auto& b : back) {
    CJewel* j = b.first;
    if (j->m_eState == CJewel::STATE_ERASING || j->m_eState == CJewel::STATE_ERASED) continue;
    // This time the state has a timer as long as the move back. When it ends, CJewel::update makes
    // the jewel wait and asks the board for a check, which brings it to rest or finds a line
    // formed meanwhile.
    j->ChangeToState(CJewel::STATE_SWAPPING, m_fSwapPosTime);
    j->StopAndRunAction(engine::MoveTo::create(m_fSwapPosTime, b.second));
  }
}

// Only notes what is wanted. The messages come from jewels in the middle of their own update, so
// the work is left to the board's update(); other values are ignored.
void CJewelPanel::OnRecvJewelNeedSomething(int value) {
  if (value == 0)
    m_bNeedErase = true;
  else if (value == 1)
    m_bNeedCheck = true;
}

// ------------------------------------------------------------------ the frame

void CJewelPanel::update(float dt) {
  TRefCountPtr<CJewelPanel> keep(this);  // observers of our posts may drop the board
  UpdatePool(m_vecLightning, kLightningTimeline, dt);
  UpdatePool(m_vecDestroyEffects, kDestroyTimeline, dt);
  // The added 0.003 makes the board run slightly ahead of real time. At 60 frames a second t is
  // about 0.0197, so the start delay of 1.0 is used up after 51 frames, or 0.85 seconds.
  const float t = dt + 0.003f;
  if (m_fStartDelay > 0) {
    m_fStartDelay -= t;
    return;
  }

  const float s = m_fCellSize, half = s / 2, boardHeight = m_nYCount * s;
  bool landed = false;
  for (int x = 0; x < m_nXCount; ++x) {
    // The column is walked from the bottom up, so the jewel below already has its position for
    // this frame when the next one is held against it.
    CJewel* below = nullptr;
    bool fallingSeen = false;
    for (int y = 0; y < m_nYCount; ++y) {
      CJewel* j = At(x, y);
      if (!j) continue;
      if (j->m_eState == CJewel::STATE_FALLING) {
        j->m_fFallSpeed += t * m_fGravity;
        float newY = j->getPositionY() + t * j->m_fFallSpeed;
        const float target = y * s + half;
        // Passing the cell's centre counts as landing: the jewel snaps to the centre, waits for a
        // check and gets its start speed back for the next fall.
        if (newY < target) {
          j->ChangeToState(CJewel::STATE_NEED_CHECK, j->m_fStateTime);
          j->m_fFallSpeed = m_fStartFallSpeed;
          newY = target;
          AddBounceToJewel(j);
          landed = true;
        } else if (below && newY < below->getPositionY() + s - 0.001f) {
          // A jewel that would sink into the one below is set exactly one cell above it and takes
          // its speed, so a stack falls as one piece.
          j->m_fFallSpeed = below->m_fFallSpeed;
          newY = below->getPositionY() + s;
        }
        j->setPosition(x * s + half, newY);
        fallingSeen = true;
      }
      // Jewels on their way out keep their own fade.
      if (fallingSeen && j->m_eState != CJewel::STATE_ERASING &&
          j->m_eState != CJewel::STATE_ERASED) {
        // Fades jewels in as they cross the top edge: more than half a cell above it they are
        // invisible, a quarter cell above gives 127, and from the edge down they are opaque.
        const float c = j->getPositionY() - boardHeight;
        uint8_t opacity = 255;
        if (c > half)
          opacity = 0;
        else if (c > 0)
          opacity = static_cast<uint8_t>(255.0f * (1.0f - c / half));
        if (opacity != j->getOpacity()) j->setOpacity(opacity);
      }
      below = j;
    }
  }

  bool found = false;
  if (landed || m_bNeedCheck) {
    // Cleared before the check, so a request made while it runs is kept for the next frame.
    m_bNeedCheck = false;
    found = CheckAllJewels();
  }
  if (found || m_bNeedErase) {
    // Cleared first, because EraseColumns may set it again when a busy jewel blocks a column.
    m_bNeedErase = false;
    EraseJewel();
  }

  if (!m_setPendingSounds.empty()) {
    std::set<std::string> sounds;
    sounds.swap(m_setPendingSounds);
    for (const auto& name : sounds) PlaySoundEffect(name);
  }

  m_fTime += t;
  // Once a hint is shown the search is not repeated until clearPromptEffect. With the larger t,
  // the 5 seconds pass in about 4.25 at 60 frames a second.
  if (m_fTime > 5.0f && !m_bPromptShown) CheckDied();
}

void CJewelPanel::AddBounceToJewel(CJewel* j) {
  if (!j) return;
  // Without a script state the jewel lands without a bounce, but the sound is still queued.
  if (lua_State* L = LuaCurrentState()) {
    engine::pushNode(L, j);
    executeGlobalFunction("AddBounceActionToJewel", 1);
  }
  m_setPendingSounds.insert(gSoundEffectFileNames[0]);
}

// ------------------------------------------------------------------ hints and dead boards

bool CJewelPanel::CheckDied() {
  const int n = m_nXCount * m_nYCount;
  if (n <= 0) return false;
  srand48(static_cast<long>(engine::Clock::now().seconds));
  // The search starts at a random cell and wraps round, so the hint is not tied to the lowest
  // corner, yet both calls together cover the whole board.
  const int k = static_cast<int>(lrand48() % n);
  int x1, y1, x2, y2;
  if (FindMove(k, n, x1, y1, x2, y2) || FindMove(0, k, x1, y1, x2, y2)) {
    setPromptEffect(x1, y1, x2, y2);
    return false;
  }
  // Observers hear of the dead board before JewelPanelReset replaces the jewels.
  SNotifyJewelPanelDied().SendNofity();
  JewelPanelReset();
  m_fTime = 0;
  return true;
}

// Searches the cells in the order the caller lists them, from first up to but not including end,
// which must not exceed the list's size. The result is the reverse of FindMove's: true means that
// no move was found, and false means that a hint has been set.
bool CJewelPanel::_CheckDied(int first, int end, const std::vector<std::pair<int, int>>& cells) {
  EnsureGrid();
  for (int i = first; i < end; ++i) {
    const int x = cells[i].first, y = cells[i].second;
    if (!HasJewel(x, y)) continue;
    const std::pair<int, int> around[4] = {{x - 1, y}, {x + 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto& nb : around) {
      if (!HasJewel(nb.first, nb.second)) continue;
      if (IdleLineAt(nb.first, nb.second, Index(x, y), Index(nb.first, nb.second))) {
        setPromptEffect(x, y, nb.first, nb.second);
        return false;
      }
    }
  }
  return true;
}

bool CJewelPanel::FindMove(int first, int end, int& x1, int& y1, int& x2, int& y2) const {
  // The order must match the four entries that SearchMoves fills: left, right, up, down.
  static const int kDirs[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
  if (m_pJewels.empty()) return false;
  EnsureGrid();
  first = std::max(first, 0);
  end = std::min(end, m_nXCount * m_nYCount);
  if (first >= end) return false;
  // A jewel of a type without a mask would be overlooked here, so such a board takes the slower
  // loop below.
  if (m_bMasks && !m_nOddTypes) {
    uint64_t moves[4] = {0, 0, 0, 0};
    if (m_nYCount == 8)
      SearchMoves(m_aMaskIdle, m_nMaskJewels, 8, m_aRowLow, m_aRowHigh, moves);
    else
      SearchMoves(m_aMaskIdle, m_nMaskJewels, m_nYCount, m_aRowLow, m_aRowHigh, moves);
    // Keeps the bits from first to end - 1: first = 3 and end = 6 give 0x3f without 0x07, which is
    // 0x38. An end of 64 is handled apart, as shifting by 64 is undefined.
    const uint64_t range =
        (end >= 64 ? ~uint64_t(0) : (uint64_t(1) << end) - 1) & ~((uint64_t(1) << first) - 1);
    const uint64_t any = (moves[0] | moves[1] | moves[2] | moves[3]) & range;
    if (!any) return false;
    // The lowest bit is the lowest cell index, and directions are tried in kDirs order, so the
    // answer agrees with the loop below. With 8 rows, bit 26 is column 3, row 2.
    const int p = LowestBit(any);
    x1 = p / m_nYCount;
    y1 = p % m_nYCount;
    for (int d = 0; d < 4; ++d)
      if (moves[d] >> p & 1) {
        x2 = x1 + kDirs[d][0];
        y2 = y1 + kDirs[d][1];
        return true;
      }
    return false;
  }
  // Reads each possible swap through IdleLineAt, without moving a jewel. The four outputs are
  // written only when a move is found.
  for (int i = first; i < end; ++i) {
    const int x = i / m_nYCount, y = i % m_nYCount;
    if (!HasJewel(x, y)) continue;
    for (const auto& d : kDirs) {
      const int nx = x + d[0], ny = y + d[1];
      if (!HasJewel(nx, ny) || !IdleLineAt(nx, ny, i, Index(nx, ny))) continue;
      x1 = x;
      y1 = y;
      x2 = nx;
      y2 = ny;
      return true;
    }
  }
  return false;
}

void CJewelPanel::setPromptEffect(int x1, int y1, int x2, int y2) {
  // These two hold cell coordinates, whereas the markers are placed in board units.
  m_ptPromptFrom = engine::Vec2(static_cast<float>(x1), static_cast<float>(y1));
  m_ptPromptTo = engine::Vec2(static_cast<float>(x2), static_cast<float>(y2));
  if (m_pPromptFrom && m_pPromptTo) {
    m_pPromptFrom->setPosition(ConvertCellCoordToPoint(x1, y1));
    m_pPromptFrom->setVisible(true);
    m_pPromptTo->setPosition(ConvertCellCoordToPoint(x2, y2));
    m_pPromptTo->setVisible(true);
  }
  // Set even without marker nodes, since it is what stops update() from searching again every
  // frame.
  m_bPromptShown = true;
}

// Lets update() look for a new hint once the idle time has passed again.
void CJewelPanel::clearPromptEffect() {
  m_ptPromptFrom = m_ptPromptTo = engine::Vec2(0, 0);
  if (m_pPromptFrom) m_pPromptFrom->setVisible(false);
  if (m_pPromptTo) m_pPromptTo->setVisible(false);
  m_bPromptShown = false;
}
