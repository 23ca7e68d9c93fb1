/*
 * Runs the battle screen: it binds the HUD graph, applies the fight's notifications to the
 * characters and to the labels, bars and effects that show them, and advances the battle while it
 * is running. init registers the observers, binds the nodes and then builds the player's and the
 * NPC's side from the battle singleton. The schedules start with the game-start notification,
 * which is sent when the opening dialog ends, just before the board and the tips are created.
 * Player and NPC are fetched from the battle at each use, so either can be null. leaveBattle takes
 * back the observers, schedules and globals, once per screen.
 */
#include "GameScene.h"

#include <cmath>
#include <string>

#include "Battle.h"
#include "BufferAction.h"
#include "Bullet.h"
#include "Character.h"
#include "EffectObject.h"
#include "GameDialog.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "JewelPanel.h"
#include "JewelSkill.h"
#include "ModeValues.h"
#include "Notify.h"
#include "Npc.h"
#include "ParticleSystemManager.h"
#include "Player.h"
#include "PlayerAttrib.h"
#include "SceneManager.h"
#include "ScreenDirectory.h"
#include "SoundHelper.h"
#include "StageService.h"
#include "engine/action.h"
#include "engine/control_button.h"
#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/node_graph.h"
#include "engine/particle_system.h"
#include "engine/progress_timer.h"
#include "engine/settings_store.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"

namespace {

constexpr const char* kGraphFile = "scene/GameScene.ccbi";
constexpr const char* kPauseGraphFile = "scene/ZT.ccbi";
constexpr const char* kPlayerReadyEffect = "effect/Effect_CD_Ready_01.ccbi";
constexpr const char* kNpcReadyEffect = "effect/Effect_CD_Ready_02.ccbi";
constexpr const char* kBoardScript = "DefaultJewelPanel.lua";
constexpr int kBackdropTag = 1000;
constexpr float kPortraitRaise = 15;
constexpr float kPortraitScale = 0.6f;
constexpr float kIconScale = 0.5f;
constexpr float kPauseButtonShift = 90;
constexpr int kPauseTouchPriority = -128;
// The jewel-skill buffers, and the sounds of a hit and of the menus' music.
constexpr int kCoinJewelBuffer = 35;
constexpr int kAttackJewelBuffer = 33;
constexpr int kMagicJewelBuffer = 34;
constexpr int kReviveBuffer = 15;
constexpr int kNpcDiedBuffer = 16;
constexpr int kHitSoundID = 10;
// Seconds that must pass before feelHit plays the hit sound again; hits inside the gap are shown
// but stay silent.
constexpr float kHitSoundGap = 0.12f;
constexpr int kMenuMusicID = 11;
// The screen's own buffers whose durations an erasure spends, in this order.
constexpr int kSceneBuffers[] = {4, 53, 54, 55, 56, 5, 65, 66, 67, 68};
// A skill button that cannot be used now is drawn this dark.
const engine::Color3B kUsable(255, 255, 255);
const engine::Color3B kUnusable(105, 105, 115);
const engine::Color3B kGainColour(255, 0, 0);
// feelHit uses this tag for the shake of a holder and the tag plus 1 for the colour flash of a
// portrait. Another action with either tag on those nodes would be stopped by the next hit.
constexpr int kShakeActionTag = 0x5eed;

// The cast drops the fraction, so 12.9 reads "12". The value has to fit an int.
std::string IntText(float v) { return std::to_string(static_cast<int>(v)); }

// A maximum of 0 or less gives 0 instead of a division by zero. 30 of 120 gives 25; the result is
// not clamped, so a value above the maximum gives more than 100.
float Percent(float value, float max) { return max > 0 ? value / max * 100.0f : 0.0f; }

// remaining / cool-down time as a percentage; a cool-down time of (almost) 0 is logged.
float CoolDownPercent(const CSkill& skill) {
  float total = skill.m_fCoolDownTime;
  // This band around 0 protects the division below. With 3 seconds left of 12 the result is 25,
  // and it falls to 0 as the skill becomes ready.
  if (total > -0.001f && total < 0.001f) {
    ENGINE_LOGW("m_fCoolDownTime value is invalid...");
    return 0;
  }
  return skill.m_fCurCoolDown / total * 100.0f;
}

bool IsChallenge() {
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  return stage && stage->getGameMode() == ITEM_MODE_CHALLENGE;
}

void PlayTimeline(engine::AnimationManager* manager, const char* name) {
  // A missing manager or sequence is skipped without a word, so a portrait that failed to load or
  // has no such timeline needs no check at the call.
  if (manager && manager->hasSequence(name)) manager->runAnimationsForSequenceNamed(name);
}

// Where a node's origin is, in `into`'s space.
engine::Vec2 PositionIn(engine::Node* into, engine::Node* node) {
  // A node's position is given in its parent's space, so it goes through world space first. For a
  // node without a parent the position is taken as a world position already.
  engine::Node* parent = node->getParent();
  engine::Vec2 world =
      parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
  return into->convertToNodeSpace(world);
}

// A bar or radial progress timer over a (hidden) picture of the graph, in `parent`.
engine::ProgressTimer* MakeTimerOver(engine::Sprite* picture, engine::Node* parent, bool bar) {
  if (!picture || !parent) return nullptr;
  engine::ProgressTimer* timer = engine::ProgressTimer::create(picture);
  if (!timer) return nullptr;
  if (bar) {
    timer->setType(engine::ProgressTimer::Type::Bar);
    // The midpoint on the left edge and a change rate of 1 across and 0 upward make the bar grow
    // from left to right at full height.
    timer->setMidpoint(engine::Vec2(0, 0.5f));
    timer->setBarChangeRate(engine::Vec2(1, 0));
  } else {
    timer->setType(engine::ProgressTimer::Type::Radial);
  }
  // Anchor, place and scale are copied so that the timer covers exactly the area of the picture,
  // which is hidden because the timer draws it from now on.
  timer->setAnchorPoint(picture->getAnchorPoint());
  timer->setPosition(PositionIn(parent, picture));
  timer->setScale(picture->getScaleX(), picture->getScaleY());
  picture->setVisible(false);
  parent->addChild(timer);
  return timer;
}

}  // namespace

// ---------------------------------------------------------------- contracts

const SGraphContract& CGameScene::Contract() {
  using K = ENodeKind;
  // Some tags are computed, so their spacing must hold. Skill slot i has its icon at 1040 + 10 *
  // i, its button at 1041 + 10 * i and its cost at 1042 + 10 * i. The player's overlay i pairs
  // picture 2004 + i with parent 120 + i, the NPC's pairs 2001 + i with 123 + i.
  static const SGraphContract contract = {
      "CGameScene",
      kGraphFile,
      {
          {1001, K::Node, "holder of the player's head graph"},
          {1002, K::Node, "holder of the NPC's graph"},
          {1003, K::Sprite, "picture of the player's hit-point bar"},
          {1004, K::Node, "parent of the player's hit-point bar"},
          {1005, K::Label, "player's attack"},
          {1006, K::Label, "player's hit points"},
          {1008, K::Label, "player's maximum hit points"},
          {1009, K::Sprite, "picture of the NPC's hit-point bar"},
          {1010, K::Node, "parent of the NPC's hit-point bar"},
          {1011, K::Label, "NPC's attack"},
          {1012, K::Label, "NPC's hit points"},
          {1014, K::Label, "NPC's maximum hit points"},
          {1015, K::Node, "the player's hit node"},
          {1016, K::Node, "the NPC's hit node"},
          {1017, K::Sprite, "picture of the player's mana circle"},
          {1018, K::Label, "player's mana"},
          {1019, K::Node, "mana circle's parent, the magic slot"},
          {1040, K::Sprite, "icon holder of skill 0"},
          {1041, K::MenuItem, "skill button 0"},
          {1042, K::Label, "mana cost of skill 0"},
          {1050, K::Sprite, "icon holder of skill 1"},
          {1051, K::MenuItem, "skill button 1"},
          {1052, K::Label, "mana cost of skill 1"},
          {1060, K::Sprite, "icon holder of skill 2"},
          {1061, K::MenuItem, "skill button 2"},
          {1062, K::Label, "mana cost of skill 2"},
          {1030, K::Sprite, "place of the NPC's ready effect 0"},
          {1031, K::Sprite, "place of the NPC's ready effect 1"},
          {1032, K::Sprite, "place of the NPC's ready effect 2"},
          {111, K::Node, "holder of the NPC's ready effects"},
          {112, K::Node, "holder of the player's ready effects"},
          {116, K::Node, "anchor of the player's scene buffers"},
          {117, K::Node, "anchor of the NPC's scene buffers"},
          {120, K::Node, "parent of the player's cool-down overlay 0"},
          {121, K::Node, "parent of the player's cool-down overlay 1"},
          {122, K::Node, "parent of the player's cool-down overlay 2"},
          {123, K::Node, "parent of the NPC's cool-down overlay 0"},
          {124, K::Node, "parent of the NPC's cool-down overlay 1"},
          {125, K::Node, "parent of the NPC's cool-down overlay 2"},
          {2001, K::Sprite, "picture of the NPC's cool-down overlay 0"},
          {2002, K::Sprite, "picture of the NPC's cool-down overlay 1"},
          {2003, K::Sprite, "picture of the NPC's cool-down overlay 2"},
          {2004, K::Sprite, "picture of the player's cool-down overlay 0"},
          {2005, K::Sprite, "picture of the player's cool-down overlay 1"},
          {2006, K::Sprite, "picture of the player's cool-down overlay 2"},
          {1070, K::Label, "time label"},
          {1071, K::ControlButton, "pause button"},
          {1081, K::Label, "challenge buff level"},
          {1082, K::Node, "the coin slot"},
          {1083, K::Label, "coin counter"},
          {1084, K::Sprite, "drop-box icon"},
          {1085, K::Label, "drop-box count"},
          {4001, K::MenuItem, "tutorial button"},
          {kBackdropTag, K::Sprite, "the arena backdrop (a story chapter shows its own)", true},
          {115, K::Node, "holder of the endless box-opening effect", true},
          {130, K::Node, "holder of the challenge process bar", true},
      }};
  return contract;
}

const SGraphContract& CGameScene::PausePanelContract() {
  // Tags 1001, 1002 and 1004 also occur in the battle graph. They do not clash, because
  // loadPausePanel binds them inside the panel's own graph before the panel joins the screen.
  static const SGraphContract contract = {"CGameScene",
                                          kPauseGraphFile,
                                          {
                                              {1001, ENodeKind::MenuItem, "resume"},
                                              {1002, ENodeKind::MenuItem, "second button (hidden)"},
                                              {1004, ENodeKind::MenuItem, "leave the battle"},
                                          }};
  return contract;
}

// ---------------------------------------------------------------- life cycle

CGameScene::CGameScene() = default;

CGameScene::~CGameScene() {
  // The observers captured this pointer and must not outlive the screen. After leaveBattle there
  // is nothing left to do here, as both slots are null by then; when init failed or the screen was
  // never shown, this is the only cleanup.
  GameEvents::RemoveAllObservers(this);
  delete m_pMagicSlot;
  delete m_pCoinSlot;
}

CCharacter* CGameScene::player() const {
  // The character is looked up at each call and not stored, so a character that the battle
  // replaces is picked up at once. The result is null while there is no battle.
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  return battle ? battle->getPlayer() : nullptr;
}

CCharacter* CGameScene::npc() const {
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  return battle ? battle->getNpc() : nullptr;
}

bool CGameScene::init() {
  // Every touch that reaches the screen is taken and ignored. It does not
  // swallow: the board registers later at the same priority and must still
  // receive its touches.
  setKeypadEnabled(true);
  setTouchPriority(0);
  setSwallowsTouches(false);
  setTouchEnabled(true);

  // Every handler is registered under this screen as its key, which lets a single
  // RemoveAllObservers call drop them all. They are registered before the graph is bound, so
  // handlers can run while HUD pointers are still null; the update methods check m_bGraphOk for
  // that reason.
  ObserveNotify<SNotifyModifyHP>(this, [this](const SNotifyModifyHP& n) { OnModifyHP(n); });
  ObserveNotify<SNotifyModifyMP>(this, [this](const SNotifyModifyMP& n) { OnModifyMP(n); });
  ObserveNotify<SNotifyPlayerOrNpcDied>(
      this, [this](const SNotifyPlayerOrNpcDied& n) { playerOrNpcDied(n.m_dwCRID); });
  ObserveNotify<SNotifyAttackGain>(this, [this](const SNotifyAttackGain& n) { attackGain(n); });
  ObserveNotify<SNotifyMPGain>(this, [this](const SNotifyMPGain& n) { mpGain(n); });
  ObserveNotify<SNotifyModifyCoin>(
      this, [this](const SNotifyModifyCoin& n) { OnModifyCoin(n.m_fValue); });
  ObserveNotify<SNotifyDestroyJewel>(this, [this](const SNotifyDestroyJewel& n) {
    OnDestroyJewel(n.m_dwCRID, static_cast<int>(n.m_fValue));
  });
  ObserveNotify<SNotifyGameStart>(this, [this](const SNotifyGameStart&) { OnRecvGameStart(); });
  ObserveNotify<SNotifyGameFight>(
      this, [this](const SNotifyGameFight& n) { OnRecvGameFight(n.m_nFightType); });
  ObserveNotify<SNotifyReboundAttack>(
      this, [this](const SNotifyReboundAttack& n) { OnReboundAttack(n.m_dwCRID); });
  ObserveNotify<SNotifyJewelPanelDied>(
      this, [this](const SNotifyJewelPanelDied&) { OnRecvJewelPanelDied(); });
  GameEvents::ObserveJewelErased(this, [this](const SJewelErasedInfo& i) { OnRecvJewelErased(i); });
  GameEvents::ObserveGameEnd(this, [this](bool won) { OnRecvGameEnd(won); });
  GameEvents::ObserveDialogEnd(this, [this](int e) { OnRecvGameDialog(e); });
  GameEvents::ObserveGuideEnd(this, [this] { OnRecvGameGuide(); });
  GameEvents::ObserveSkillCoolDown(this, [this](CSkill* s) { OnSkillCoolDown(s); });
  GameEvents::ObserveBulletHit(this, [this](uint32_t c) { OnSomethingBeHit(c); });

  m_pRootNode = AddNodeGraphFromFile(kGraphFile);
  CGraphBinder bind(Contract(), m_pRootNode);
  SHudNodes& h = m_hud;
  h.playerHolder = bind.get<engine::Node>(1001);
  h.npcHolder = bind.get<engine::Node>(1002);
  h.playerHpPicture = bind.get<engine::Sprite>(1003);
  h.playerHpParent = bind.get<engine::Node>(1004);
  m_pPlayerAttackLabel = bind.get<engine::Label>(1005);
  h.playerHp = bind.get<engine::Label>(1006);
  h.playerMaxHp = bind.get<engine::Label>(1008);
  h.npcHpPicture = bind.get<engine::Sprite>(1009);
  h.npcHpParent = bind.get<engine::Node>(1010);
  m_pNpcAttackLabel = bind.get<engine::Label>(1011);
  h.npcHp = bind.get<engine::Label>(1012);
  h.npcMaxHp = bind.get<engine::Label>(1014);
  h.playerHitNode = bind.get<engine::Node>(1015);
  h.npcHitNode = bind.get<engine::Node>(1016);
  h.playerMpPicture = bind.get<engine::Sprite>(1017);
  h.playerMp = bind.get<engine::Label>(1018);
  h.magicNode = bind.get<engine::Node>(1019);
  // Slot 2, for example, uses tags 1060, 1061 and 1062. The button's tag is captured by value,
  // because clickPlayerSkill works the slot out from it.
  for (int i = 0; i < 3; ++i) {
    h.skillIcon[i] = bind.get<engine::Sprite>(1040 + 10 * i);
    const int tag = 1041 + 10 * i;
    h.skillButton[i] = bind.menuItem(tag, [this, tag](engine::Ref*) { clickPlayerSkill(tag); });
    h.skillCost[i] = bind.get<engine::Label>(1042 + 10 * i);
    h.npcReadyPos[i] = bind.get<engine::Sprite>(1030 + i);
  }
  h.npcReadyHolder = bind.get<engine::Node>(111);
  h.playerReadyHolder = bind.get<engine::Node>(112);
  h.playerBufferNode = bind.get<engine::Node>(116);
  h.npcBufferNode = bind.get<engine::Node>(117);
  h.timeLabel = bind.get<engine::Label>(1070);
  h.pauseButton =
      bind.button(1071, [this](engine::Ref*, engine::ControlEvent) { touchUpAction(); });
  h.buffLevel = bind.get<engine::Label>(1081);
  h.coinNode = bind.get<engine::Node>(1082);
  m_pCoinLabel = bind.get<engine::Label>(1083);
  h.dropBox = bind.get<engine::Sprite>(1084);
  h.dropCount = bind.get<engine::Label>(1085);
  m_pGuideButton = bind.menuItem(4001, [this](engine::Ref*) { clickGuideItemImage(); });
  // The overlays' pictures and parents are looked up by the overlays themselves.
  for (int tag : {120, 121, 122, 123, 124, 125, 2001, 2002, 2003, 2004, 2005, 2006})
    bind.get<engine::Node>(tag);
  // Once this is true, the code below and the HUD updates use the required nodes without testing
  // each one. When it is false, init stops before any of them is touched.
  m_bGraphOk = bind.ok();
  if (!m_bGraphOk) return false;
  // feelHit moves the holders, so their places in the graph are kept here as the fixed point each
  // shake starts from and returns to.
  m_ptPlayerHolder = h.playerHolder->getPosition();
  m_ptNpcHolder = h.npcHolder->getPosition();
  showChapterBackdrop(bind.get<engine::Sprite>(kBackdropTag));

  // The screen itself registers at priority 0; with -128 the pause button is asked before it.
  h.pauseButton->setTouchPriority(kPauseTouchPriority);
  if (const char* time = GetString(TEXT_TIME)) h.timeLabel->setString(time);

  // The modes supply the battle and the dialog; a failed step still opens the screen.
  initBattle();
  // Both steps read their character from the battle, so they have to follow initBattle. Without a
  // character they still build the bars, the overlays and the ready effects.
  onInitOfPlayer();
  onInitOfNpc();
  onInitDialog();
  return true;
}

bool CGameScene::initBattle() { return true; }

std::string CGameScene::ChapterBackdropFile(int chapterID) {
  // Chapter 3 gives "scene/GS_Backdrop_3.png".
  return "scene/GS_Backdrop_" + std::to_string(chapterID) + ".png";
}

void CGameScene::showChapterBackdrop(engine::Sprite* backdrop) {
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  // Outside the story mode, or in a graph without the backdrop node, the arena keeps its own
  // picture.
  if (!backdrop || !stage || stage->getGameMode() != ITEM_MODE_STORY) return;
  const std::string file = ChapterBackdropFile(stage->m_nChapterID);
  engine::Texture2D* texture = engine::FileUtils::instance().isFileExist(file)
                                   ? engine::TextureCache::instance().addImage(file)
                                   : nullptr;
  // A texture with a side of 0 is refused too, since both sides are divisors in the scale below.
  if (!texture || texture->pixelsWide() <= 0 || texture->pixelsHigh() <= 0) {
    ENGINE_LOGW("Battle backdrop %s of chapter %d is missing: the arena keeps its own picture",
                file.c_str(), stage->m_nChapterID);
    return;
  }
  // Only the picture changes: the node keeps its place, order and shown size.
  const engine::Size shown = backdrop->getContentSize();
  const float w = static_cast<float>(texture->pixelsWide());
  const float h = static_cast<float>(texture->pixelsHigh());
  backdrop->setTexture(texture);
  backdrop->setTextureRect(engine::Rect(0, 0, w, h));
  // The new scale keeps the old area covered: a picture 960 wide at scale 1, replaced by one 480
  // wide, gets scale 1 * 960 / 480 = 2. The old size had to be read before setTextureRect, which
  // sets the content size to the new rectangle. With an old size of 0 the scale stays as it is.
  if (shown.width > 0 && shown.height > 0)
    backdrop->setScale(backdrop->getScaleX() * shown.width / w,
                       backdrop->getScaleY() * shown.height / h);
}

void CGameScene::addStageDialog(int dialogEvent) {
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  CGameDialog* dialog = CGameDialog::create();
  if (!stage || !dialog) return;
  // The lines are set before the dialog joins the screen, so it never runs with a list that is
  // still to be filled. It is added under kDialogTag, by which OnRecvGameDialog finds and removes
  // it.
  dialog->setDialogInfo(stage->m_nStageInfoID, static_cast<ENUM_EVENT_GAME_DIALOG>(dialogEvent));
  addChild(dialog, 0, kDialogTag);
}

bool CGameScene::battleWon() {
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  // A battle that is still running counts as not won, whatever isWin says at that moment.
  return battle && battle->getGameState() == CBattle::BATTLE_OVER && battle->isWin();
}
bool CGameScene::onInitDialog() { return true; }

// Builds the player's side of the HUD and returns whether the battle has a player. The bars,
// overlays, slots and ready effects are created even without one; only their values then stay
// unset.
bool CGameScene::onInitOfPlayer() {
  SHudNodes& h = m_hud;
  CGlobalConfig* config = CSingleton<CGlobalConfig>::g_pSingleton;
  // The portrait is optional: with no file name or an unreadable graph the holder stays empty, and
  // feelHit checks for that. The holder keeps the loaded root as its child, while the animation
  // manager is held by this screen until releaseTimelines.
  if (config && !config->getPlayerHead().empty()) {
    engine::NodeGraphResult head = engine::NodeGraphReader::load(config->getPlayerHead());
    if (head) {
      m_pPlayerHead = head.root.get();
      m_pPlayerHeadAnimation = head.animationManager.get();
      m_pPlayerHead->setPositionY(m_pPlayerHead->getPositionY() + kPortraitRaise);
      m_pPlayerHead->setScale(kPortraitScale);
      h.playerHolder->addChild(m_pPlayerHead);
    }
  }
  // This global pointer to the screen is not counted, so leaveBattle has to clear it before the
  // screen goes.
  if (g_playerAttribute) g_playerAttribute->m_pBattleLayer = this;

  CCharacter* p = player();
  m_pPlayerHpBar = MakeTimerOver(h.playerHpPicture, h.playerHpParent, true);
  m_pPlayerMpBar = MakeTimerOver(h.playerMpPicture, h.magicNode, false);
  if (p) {
    if (m_pPlayerHpBar) m_pPlayerHpBar->setPercentage(Percent(p->m_fHP, p->m_fMaxHP));
    if (m_pPlayerMpBar) m_pPlayerMpBar->setPercentage(Percent(p->m_fMP, p->m_fMaxMP));
    h.playerHp->setString(FormatDecimal(p->m_fHP));
    h.playerMaxHp->setString(FormatDecimal(p->m_fMaxHP));
    h.playerMp->setString(FormatDecimal(p->m_fMP));
    m_pPlayerAttackLabel->setString(std::to_string(p->m_nAttack));
  }
  // Slot 2 pairs picture 2006 with parent 122.
  for (int i = 0; i < 3; ++i) m_aPlayerSkillCD[i].init(m_pRootNode, 2004 + i, 120 + i);

  // The screen owns both slots through plain pointers and deletes them in leaveBattle or in its
  // destructor. The nodes they point at belong to the graph. OnRecvJewelErased names the slots by
  // their CRIDs as targets of the coin and magic jewels.
  m_pMagicSlot = new CMagicSlot();
  m_pMagicSlot->m_pNode = h.magicNode;
  m_pCoinSlot = new CCoinSlot();
  m_pCoinSlot->m_pNode = h.coinNode;
  if (g_playerAttribute) m_pCoinLabel->setString(std::to_string(g_playerAttribute->m_nCoin));

  if (p) p->m_pHitNode = h.playerHitNode;

  for (int i = 0; i < 3; ++i) {
    engine::MenuItem* button = h.skillButton[i];
    engine::NodeGraphResult ready = engine::NodeGraphReader::load(kPlayerReadyEffect);
    if (ready) {
      // The effect lives in a holder of its own, not in the button, so the button's place is
      // converted into that holder's space.
      ready.root->setPosition(PositionIn(h.playerReadyHolder, button));
      h.playerReadyHolder->addChild(ready.root.get());
      m_aPlayerReadyAnimation[i] = ready.animationManager.get();
    }
    // A slot without a skill keeps this "0".
    h.skillCost[i]->setString("0");
  }
  if (p) {
    // There are three buttons, so further skills of the player have no place on the screen.
    for (size_t i = 0; i < p->m_vecSkill.size() && i < 3; ++i) {
      CSkill* skill = p->m_vecSkill[i].get();
      if (!skill) continue;
      h.skillCost[i]->setString(std::to_string(static_cast<int>(skill->m_fCostMP)));
      // The skill holds its icon, and a node can have only one parent. An icon still attached
      // elsewhere is therefore detached before it is added here, without cleanup so that its
      // actions survive the move.
      if (engine::Node* icon = skill->m_pIconNode.get()) {
        // An endless run's player brings its icons from the last battle.
        if (icon->getParent()) icon->removeFromParentAndCleanup(false);
        icon->setScale(kIconScale);
        icon->setPosition(engine::Vec2(40, 40));
        h.skillIcon[i]->addChild(icon);
      }
    }
  }
  // This refresh rewrites the labels set above through IntText, so hit points of 99.5 end up as
  // "99", and it adds the attack gain to the attack.
  updatePlayerInfo();
  return p != nullptr;
}

bool CGameScene::onInitOfNpc() {
  SHudNodes& h = m_hud;
  // An opponent of a class other than CNpc is treated like a missing one: its labels and bar stay
  // unset and the method returns false.
  auto* n = dynamic_cast<CNpc*>(npc());
  if (n) n->setNAttackElapse(getCurrMilliSeconds());

  // The picture comes from the stage and not from the NPC, so it can be shown even when the battle
  // has no NPC. If it cannot be loaded, the battle goes on without it.
  if (CStageService* stage = CSingleton<CStageService>::g_pSingleton) {
    std::string file = stage->getCurNpcImage();
    engine::NodeGraphResult graph;
    if (!file.empty()) graph = engine::NodeGraphReader::load(file);
    if (graph) {
      m_pNpcGraph = graph.root.get();
      m_pNpcAnimation = graph.animationManager.get();
      m_pNpcGraph->setPositionY(m_pNpcGraph->getPositionY() + kPortraitRaise);
      h.npcHolder->addChild(m_pNpcGraph);
      m_pNpcGraph->setScale(kPortraitScale);
    } else {
      ENGINE_LOGW("battle: the NPC's graph \"%s\" could not be shown", file.c_str());
    }
  }

  m_pNpcHpBar = MakeTimerOver(h.npcHpPicture, h.npcHpParent, true);
  if (n) {
    if (m_pNpcHpBar) m_pNpcHpBar->setPercentage(Percent(n->m_fHP, n->m_fMaxHP));
    h.npcHp->setString(FormatDecimal(n->m_fHP));
    h.npcMaxHp->setString(FormatDecimal(n->m_fMaxHP));
    m_pNpcAttackLabel->setString(std::to_string(n->m_nAttack));
    n->m_pHitNode = h.npcHitNode;
  }
  // The NPC's pictures 2001 to 2003 go with parents 123 to 125.
  for (int i = 0; i < 3; ++i) m_aNpcSkillCD[i].init(m_pRootNode, 2001 + i, 123 + i);

  for (int i = 0; i < 3; ++i) {
    engine::NodeGraphResult ready = engine::NodeGraphReader::load(kNpcReadyEffect);
    if (!ready) continue;
    // The NPC has no skill buttons, so the places of its effects come from the three sprites
    // tagged 1030 to 1032.
    ready.root->setPosition(PositionIn(h.npcReadyHolder, h.npcReadyPos[i]));
    h.npcReadyHolder->addChild(ready.root.get());
    m_aNpcReadyAnimation[i] = ready.animationManager.get();
  }
  return n != nullptr;
}

void CGameScene::onEnter() {
  CMyLayerBase::onEnter();
  // Created at each entry and released by leaveBattle. initJewel later takes it out and adds it
  // again to renew its place among the children.
  m_pBulletManager = CBulletManager::CreateInstance();
  if (m_pBulletManager) addChild(m_pBulletManager.get());
  // The CRIDs are published in globals for code that has no pointer to this screen;
  // OnBufferActive, for one, compares gOwnerCRID with gLocalPlayerCRID. leaveBattle sets them back
  // to invalid.
  if (CCharacter* p = player()) {
    gLocalPlayerCRID = p->m_dwCRID;
    gLocalPlayerMaxHP = p->m_fMaxHP;
  }
  if (CCharacter* n = npc()) gNpcCRID = n->m_dwCRID;
  gSceneCRID = m_dwCRID;
}

void CGameScene::onExitTransitionDidStart() {
  CMyLayerBase::onExitTransitionDidStart();
  // Leaving begins here and not in onExit, so that no notification or scheduled step reaches the
  // battle while the transition is still running.
  leaveBattle();
}

void CGameScene::leaveBattle() {
  // Both exit callbacks call this method, and the second call must do nothing: with a transition,
  // the next screen may have entered by then, and its globals would be wiped.
  if (m_bLeft) return;
  m_bLeft = true;
  GameEvents::RemoveAllObservers(this);
  unscheduleUpdate();
  // The names must match those used when scheduling. A first tutorial that is still waiting for
  // its delay is cancelled as well.
  unschedule("dostep");
  unschedule("firstGameGuide");
  delete m_pMagicSlot;
  m_pMagicSlot = nullptr;
  delete m_pCoinSlot;
  m_pCoinSlot = nullptr;
  gLocalPlayerCRID = kInvalidCRID;
  gNpcCRID = kInvalidCRID;
  gSceneCRID = kInvalidCRID;
  gLocalPlayerMaxHP = 0;
  gJewelPanelForBullet = nullptr;
  // The manager is taken out of the tree with cleanup, which ends its actions and schedules,
  // before the last reference held here is dropped.
  if (m_pBulletManager) {
    m_pBulletManager->removeFromParentAndCleanup(true);
    m_pBulletManager = nullptr;
  }
  m_pJewelPanel = nullptr;
  // The characters may outlive the screen (an endless run keeps the player):
  // they must not point into this screen's graph or show effects on it.
  if (CCharacter* p = player()) p->m_pHitNode = nullptr;
  if (CCharacter* n = npc()) n->m_pHitNode = nullptr;
  // Cleared only while it still points here: the next battle screen sets the pointer in its init,
  // which can run before this screen leaves.
  if (g_playerAttribute && g_playerAttribute->m_pBattleLayer == this)
    g_playerAttribute->m_pBattleLayer = nullptr;
}

void CGameScene::onExit() {
  if (CGlobalConfig* config = CSingleton<CGlobalConfig>::g_pSingleton)
    config->SetChallengeTime(kDefaultChallengeSeconds);
  // These globals outlive the screen, so they are reset for the next battle. _gold_kre, for
  // instance, doubles the coin jewels in OnRecvJewelErased and would go on doing so.
  _gold_pd = kFlagOff;
  _gold_kre = kFlagOff;
  jiv_ten = 0;
  jiv_tunt = 0;
  setTouchEnabled(false);
  leaveBattle();  // a scene replaced without a transition skips the exit transition
  releaseTimelines();
  CMyLayerBase::onExit();
  m_pGameTips = nullptr;
}

// Drops the references this screen holds to the animation managers. PlayTimeline accepts null, so
// a hit shown after this only loses its timeline.
void CGameScene::releaseTimelines() {
  m_pPlayerHeadAnimation = nullptr;
  m_pNpcAnimation = nullptr;
  for (int i = 0; i < 3; ++i) {
    m_aPlayerReadyAnimation[i] = nullptr;
    m_aNpcReadyAnimation[i] = nullptr;
  }
}

bool CGameScene::onTouchBegan(engine::Touch*) { return true; }

void CGameScene::keyBackClicked() { loadPausePanel(); }

// ---------------------------------------------------------------- game start

void CGameScene::OnRecvGameDialog(int dialogEvent) {
  removeChildByTag(kDialogTag, true);
  // A closing dialog needs nothing beyond its removal; only the opening one starts the fight.
  if (dialogEvent != DIALOG_EVENT_OPEN) return;
  // OnRecvGameStart answers this and starts the schedules. They may begin before the board exists,
  // because update and dostep leave the battle alone until its state is BATTLE_RUNNING.
  SNotifyGameStart().SendNofity();
  initJewel();
  initTips();
}

void CGameScene::OnRecvGameStart() {
  // Two clocks start here: update runs in every frame, and dostep once a second.
  scheduleUpdate();
  schedule(
      "dostep", [this](float dt) { dostep(dt); }, 1.0f);
  engine::SettingsStore& store = engine::SettingsStore::instance();
  // The flag is stored as soon as the tutorial is scheduled, not when it is shown, so the tutorial
  // opens by itself at most once per settings store. After that the tutorial button is the way to
  // it.
  if (!store.getBool(kFightGuideKey, false)) {
    scheduleOnce(
        "firstGameGuide", [this](float dt) { firstGameGuide(dt); }, kFirstGuideDelay);
    store.setBool(kFightGuideKey, true);
  }
}

void CGameScene::initJewel() {
  // The battle is started before the board is created, so the board's script and constructor find
  // a battle that has already begun.
  if (CBattle* battle = CSingleton<CBattle>::g_pSingleton) battle->gameStart();
  onInitOfJewel();
  // Removing the manager and adding it again puts it behind the screen's other children of the
  // same order, so bullets are drawn over them. The removal is done without cleanup, which keeps
  // the manager's actions and schedules.
  if (m_pBulletManager) {
    TRefCountPtr<CBulletManager> keep = m_pBulletManager;
    keep->removeFromParentAndCleanup(false);
    addChild(keep.get());
  }
}

bool CGameScene::onInitOfJewel() {
  m_pJewelPanel = CJewelPanel::Create(kBoardScript);
  if (!m_pJewelPanel) return false;
  // Set before the board joins the tree. The pointer is global, and leaveBattle clears it together
  // with the board's own member.
  gJewelPanelForBullet = m_pJewelPanel;
  // The board becomes a child of the graph's root, not of the screen, so its order counts against
  // the graph's own nodes.
  m_pRootNode->addChild(m_pJewelPanel.get(), m_nBoardZOrder);
  return true;
}

void CGameScene::initTips() {
  // Runs after initJewel has added the bullet manager again, which leaves the tips drawn above the
  // bullets.
  m_pGameTips = CGameTips::create();
  if (m_pGameTips) addChild(m_pGameTips.get());
}

void CGameScene::dostep(float dt) {
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  if (battle && battle->getGameState() == CBattle::BATTLE_RUNNING) battle->onDoStep(dt);
}

// ---------------------------------------------------------------- per frame

void CGameScene::update(float dt) {
  // This comes before the state check, so the screen's own update as a skill target goes on even
  // when the battle is not running. The same holds for the wait of the hit sound.
  CSkillTarget::update(dt);
  if (m_fHitSoundWait > 0) m_fHitSoundWait -= dt;
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  if (!battle || battle->getGameState() != CBattle::BATTLE_RUNNING) return;
  // The characters, the jewel skills, the battle and the slots advance first. The overlays are
  // refreshed last, so they show the values of this frame and not of the one before.
  if (CCharacter* p = player()) p->update(dt);
  if (CCharacter* n = npc()) n->update(dt);
  if (CJewelSkill* jewels = battle->getJewelSkill()) jewels->update(dt);
  battle->update(dt);
  if (m_pMagicSlot) m_pMagicSlot->update(dt);
  if (m_pCoinSlot) m_pCoinSlot->update(dt);
  updateCoolDowns();
}

bool CGameScene::isSkillReady(int i) const {
  CCharacter* p = player();
  if (!p || i < 0 || i >= static_cast<int>(p->m_vecSkill.size())) return false;
  const CSkill* skill = p->m_vecSkill[i].get();
  // These are the same conditions clickPlayerSkill tests, and the two must stay in step, or a
  // bright button would refuse a press. Mana equal to the cost is enough. A slot without a skill
  // is never ready, so its button stays dark.
  return skill && p->m_fMP >= skill->m_fCostMP && skill->m_fCurCoolDown <= 0;
}

void CGameScene::updateCoolDowns() {
  if (CCharacter* p = player()) {
    for (size_t i = 0; i < p->m_vecSkill.size() && i < 3; ++i) {
      const CSkill* skill = p->m_vecSkill[i].get();
      // A skill at rest is skipped. That also keeps a skill with a cool-down time of 0 from
      // logging a warning in every frame.
      if (skill && skill->m_fCurCoolDown > 0.01f)
        m_aPlayerSkillCD[i].setPercentage(CoolDownPercent(*skill));
    }
    // A button that cannot be used now is drawn dark (it still answers a
    // press with the reason).
    for (int i = 0; i < 3; ++i) {
      const engine::Color3B& look = isSkillReady(i) ? kUsable : kUnusable;
      if (engine::MenuItem* button = m_hud.skillButton[i]) {
        // The colour has to cascade, because what is seen are the children: the icon, for example,
        // is a child node of its holder sprite.
        button->setCascadeColorEnabled(true);
        button->setColor(look);
      }
      if (engine::Sprite* icon = m_hud.skillIcon[i]) {
        icon->setCascadeColorEnabled(true);
        icon->setColor(look);
      }
    }
  }
  // In the challenge mode the NPC's overlays are left untouched.
  if (IsChallenge()) return;
  CCharacter* n = npc();
  if (!n) return;
  // Overlay 0 belongs to the normal skill, so the others are shifted by one: m_vecSkill[0] uses
  // overlay 1 and m_vecSkill[1] uses overlay 2.
  if (n->m_pNormalSkill) m_aNpcSkillCD[0].setPercentage(CoolDownPercent(*n->m_pNormalSkill));
  for (size_t i = 0; i < n->m_vecSkill.size() && i < 2; ++i) {
    const CSkill* skill = n->m_vecSkill[i].get();
    if (skill && skill->m_fCurCoolDown > 0.01f)
      m_aNpcSkillCD[i + 1].setPercentage(CoolDownPercent(*skill));
  }
}

// ---------------------------------------------------------------- erasures

void CGameScene::OnRecvJewelErased(const SJewelErasedInfo& info) {
  // Without a board, before the fight or after leaving, an erasure has no effect.
  if (!m_pJewelPanel) return;
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  CJewelSkill* jewels = battle ? battle->getJewelSkill() : nullptr;
  CCharacter* p = player();
  CCharacter* n = npc();
  const int count = static_cast<int>(info.m_vecPoints.size());
  if (info.m_eType == JEWEL_TYPE_COIN) {
    // From two jewels on, each jewel also fires a skill from its own place, converted into this
    // screen's space. A single jewel fires nothing but is still counted below.
    if (count >= 2 && jewels && m_pCoinSlot) {
      for (const engine::Vec2& pt : info.m_vecPoints)
        jewels->UseJewelSkill(m_pCoinSlot->m_dwCRID, convertToNodeSpace(pt), ERASE_SKILL_COIN);
    }
    if (jewels && m_pCoinSlot) {
      // Three coins give 3, or 3 * 2 = 6 while _gold_kre is on. The buffer is added before Exec so
      // that it is in place when the event with this amount runs.
      const int k = _gold_kre == kFlagOn ? 2 : 1;
      jewels->AddBuffer(kCoinJewelBuffer);
      jewels->Exec(eAC_CoinJewels, m_pCoinSlot->m_dwCRID, count * k);
    }
  } else if (info.m_eType == JEWEL_TYPE_SKULL) {
    // Skulls strike the NPC with one normal attack per jewel, and the buffer event then names the
    // NPC with the number of jewels.
    if (count >= 2 && p && n) {
      for (const engine::Vec2& pt : info.m_vecPoints)
        p->NormalAttack(n->m_dwCRID, convertToNodeSpace(pt));
    }
    if (jewels && n) {
      jewels->AddBuffer(kAttackJewelBuffer);
      jewels->Exec(eAC_AttackJewels, n->m_dwCRID, count);
    }
  } else {
    // Every type other than coin and skull lands here and feeds the magic slot, so a new jewel
    // type would do the same unless it gets a branch of its own.
    if (count >= 2 && jewels && m_pMagicSlot) {
      for (const engine::Vec2& pt : info.m_vecPoints)
        jewels->UseJewelSkill(m_pMagicSlot->m_dwCRID, convertToNodeSpace(pt), ERASE_SKILL_MAGIC);
    }
    if (jewels && m_pMagicSlot) {
      jewels->AddBuffer(kMagicJewelBuffer);
      jewels->Exec(eAC_MagicJewels, m_pMagicSlot->m_dwCRID, count);
    }
  }
  // An erasure spends each listed buffer once, however many jewels it took: three or five make no
  // difference. An erasure of one single jewel spends nothing.
  if (count != 1)
    for (int id : kSceneBuffers) updateBuffDuration(id);
  if (m_pGameTips) {
    m_pGameTips->setEraseTips(info.m_vecPoints, info.m_eType);
    // Only exactly five jewels bring this message. The -1 stands where clickPlayerSkill passes a
    // skill's ID.
    if (count == 5) m_pGameTips->setEventTips(GetString(TEXT_FIVE_JEWELS), -1);
  }
}

void CGameScene::OnDestroyJewel(uint32_t jewelCRID, int pattern) {
  if (!m_pJewelPanel) return;
  for (CDestroyJewelData* data : m_pJewelPanel->m_vecDestroyJewelData) {
    if (!data || data->m_dwCRID != jewelCRID) continue;
    // The pattern number is turned into a matrix, and the board then destroys the jewels in that
    // area around the entry's cell. If no matrix results, nothing is destroyed.
    data->InitMatrix(pattern);
    if (data->m_pMatrix)
      m_pJewelPanel->DestroyJewelInArea(data->m_nX, data->m_nY, data->m_pMatrix, data->m_nWidth,
                                        data->m_nHeight);
    // One entry per CRID is handled. Leaving at once also means the loop does not go on over a
    // list that the destruction may have changed.
    return;
  }
}

// ---------------------------------------------------------------- the fight

void CGameScene::OnRecvGameEnd(bool playerWon) {
  // The fight is over: the board takes no more moves.
  if (m_pJewelPanel) m_pJewelPanel->setTouchEnabled(false);
  if (m_pGameTips) m_pGameTips->setEventTips(GetString(playerWon ? TEXT_WIN : TEXT_LOSS), -1);
}

void CGameScene::OnModifyHP(const SNotifyCRIDValue& n) {
  auto* c = FindSceneObj<CCharacter>(n.m_dwCRID);
  if (!c) return;
  c->ModifyHP(n.m_fValue);
  // A value of -12 lowers the hit points, refreshes the victim's HUD and shows the hit; +12 only
  // refreshes. A value of 0 changes no label but is still passed to the tips below.
  if (n.m_fValue != 0) {
    if (c == player()) updatePlayerInfo();
    if (c == npc()) updateEnemyInfo();
    if (n.m_fValue < 0) feelHit(c == player());
  }
  if (m_pGameTips) m_pGameTips->setDamageTips(n.m_dwCRID, n.m_fValue);
}

void CGameScene::OnModifyMP(const SNotifyCRIDValue& n) {
  CCharacter* p = player();
  // The HUD has a mana circle for the player alone, so changes for any other character are ignored
  // here.
  if (!p || n.m_dwCRID != p->m_dwCRID) return;
  p->ModifyMP(n.m_fValue);
  if (n.m_fValue != 0) updatePlayerInfo();
}

void CGameScene::attackGain(const SNotifyCRIDValue& n) {
  auto* c = FindSceneObj<CCharacter>(n.m_dwCRID);
  if (!c) return;
  // The gain replaces the previous one and does not add up. An attack of 20 with a gain of 5 shows
  // "25" in red, and a later gain of 0 brings back "20" in white.
  c->m_fAttackGain = n.m_fValue;
  engine::Label* label = c == player() ? m_pPlayerAttackLabel
                         : c == npc()  ? m_pNpcAttackLabel
                                       : nullptr;
  if (!label) return;
  label->setString(IntText(static_cast<float>(c->m_nAttack) + c->m_fAttackGain));
  label->setColor(c->m_fAttackGain != 0 ? kGainColour : kUsable);
}

void CGameScene::mpGain(const SNotifyCRIDValue& n) {
  if (auto* c = FindSceneObj<CCharacter>(n.m_dwCRID)) c->m_fMPGain = n.m_fValue;
}

void CGameScene::OnModifyCoin(float value) {
  if (!g_playerAttribute) return;
  if (value > 0) {
    int k = 1;
    // In the challenge mode the income is multiplied and also counted in m_nChallengeCoin: 3 coins
    // with a multiple of 2 add 6 there and 6 to the player's money. Elsewhere the factor is 1.
    if (IsChallenge()) {
      k = g_playerAttribute->m_nCoinMultiple;
      g_playerAttribute->m_nChallengeCoin += static_cast<int>(value * static_cast<float>(k));
    }
    g_playerAttribute->MoneyIncome(MONEY_COIN, static_cast<int>(static_cast<float>(k) * value));
  } else {
    // 0 costs nothing; MoneyCost is not called for it.
    const int cost = static_cast<int>(-value);
    if (cost != 0) g_playerAttribute->MoneyCost(MONEY_COIN, cost);
  }
  if (m_pCoinLabel) m_pCoinLabel->setString(std::to_string(g_playerAttribute->m_nCoin));
}

void CGameScene::playerOrNpcDied(uint32_t crid) {
  CCharacter* p = player();
  CCharacter* n = npc();
  CStageService* stage = CSingleton<CStageService>::g_pSingleton;
  if (!p || !g_playerAttribute || !stage) return;
  std::vector<int>& used = g_playerAttribute->m_vecUsedItem;
  // A fallen player is revived by the first used item whose effect is kReviveBuffer. Without such
  // an item nothing happens here.
  if (crid == p->m_dwCRID) {
    for (size_t i = 0; i < used.size(); ++i) {
      if (stage->getBuffEffectID(used[i]) != kReviveBuffer) continue;
      p->AddBuffer(kReviveBuffer);
      p->Exec(eAC_PlayerRevive, p->m_dwCRID, 1);
      // The item is spent, so another death needs another item. The method has to return soon
      // after, because used refers to the very list that this call changes.
      g_playerAttribute->delUsedItemID(used[i]);
      updatePlayerInfo();
      return;
    }
  } else if (n && crid == n->m_dwCRID) {
    // Here the buffer goes to the player and not to the fallen NPC, and the item is not removed,
    // so it can act again when another NPC dies.
    for (int item : used) {
      if (stage->getBuffEffectID(item) != kNpcDiedBuffer) continue;
      p->AddBuffer(kNpcDiedBuffer);
      p->Exec(eAC_NpcDied, p->m_dwCRID, 1);
      return;
    }
  }
}

void CGameScene::OnSomethingBeHit(uint32_t crid) {
  for (CCharacter* c : {player(), npc()}) {
    if (!c || c->m_dwCRID != crid) continue;
    // A rebound needs a stored skill; -1 means none has been stored yet. The first test must stay
    // in front, since m_pRebound is read only when it holds.
    if (!c->IsUseReboundAttackSkill() || c->m_pRebound->m_nSkillID == -1) return;
    // Each hit spends one step of the buffers 126 to 130, whichever of them the character has,
    // before the event is raised.
    for (int id = 126; id <= 130; ++id) c->updateBuffDuration(id);
    c->Exec(eAC_ReboundHit, kInvalidCRID, 1);
    return;
  }
}

void CGameScene::OnReboundAttack(uint32_t crid) {
  CCharacter* p = player();
  CCharacter* n = npc();
  if (!p || !n) return;
  // The CRID names the side that sends the skill back, and the other side becomes the target. A
  // CRID that belongs to neither ends the method.
  CCharacter* from = crid == p->m_dwCRID ? p : crid == n->m_dwCRID ? n : nullptr;
  if (!from || !from->m_pRebound) return;
  CCharacter* to = from == p ? n : p;
  // A new skill is made from the stored ID and fired from the sender's hit point. Neither mana nor
  // a cool-down is charged for it, unlike in clickPlayerSkill.
  TRefCountPtr<CSkill> skill = CSkill::CreateInstance(from->m_pRebound->m_nSkillID);
  if (!skill) return;
  engine::Vec2 start;
  from->GetBulletHitPoint(start);
  skill->Fire(from->m_dwCRID, start, to->m_dwCRID);
  // If the target rebounds as well and the skill allows it, the ID is stored with the target,
  // which can then send it back in turn.
  if (to->IsUseReboundAttackSkill() && skill->m_nCanRebound > 0)
    to->m_pRebound->m_nSkillID = skill->m_nID;
}

void CGameScene::OnRecvGameFight(int) {}
void CGameScene::OnSkillCoolDown(CSkill*) {}

void CGameScene::OnRecvJewelPanelDied() {
  if (m_pGameTips) m_pGameTips->setEventTips(GetString(TEXT_NO_MOVE), -1);
}

void CGameScene::feelHit(bool playerHit) {
  engine::Node* hit = playerHit ? m_pPlayerHead : m_pNpcGraph;
  // One call animates both sides: the one that was hit plays "hit" while the other plays "attack".
  PlayTimeline(playerHit ? m_pPlayerHeadAnimation.get() : m_pNpcAnimation.get(), "hit");
  PlayTimeline(playerHit ? m_pNpcAnimation.get() : m_pPlayerHeadAnimation.get(), "attack");
  if (engine::Node* holder = playerHit ? m_hud.playerHolder : m_hud.npcHolder) {
    // The holder shakes about where the graph placed it; a new hit restarts the shake.
    const engine::Vec2 base = playerHit ? m_ptPlayerHolder : m_ptNpcHolder;
    // Stopping the old shake leaves the holder somewhere on its way, so it is put back at its base
    // before the new one begins.
    holder->stopActionByTag(kShakeActionTag);
    holder->setPosition(base);
    // The three moves add up to -8 + 14 - 10 = -4, so the final Place is needed to bring the
    // holder back exactly. The whole shake takes 0.12 seconds.
    engine::Action* shake = engine::Sequence::create(
        {engine::MoveBy::create(0.04f, engine::Vec2(-8, 0)),
         engine::MoveBy::create(0.04f, engine::Vec2(14, 0)),
         engine::MoveBy::create(0.04f, engine::Vec2(-10, 0)), engine::Place::create(base)});
    shake->setTag(kShakeActionTag);
    holder->runAction(shake);
  }
  // The flash runs on the portrait and the shake on its holder, so they do not disturb each other.
  // The tint is held for 0.12 seconds and then fades back to white in 0.1.
  if (hit) {
    hit->stopActionByTag(kShakeActionTag + 1);
    hit->setCascadeColorEnabled(true);
    hit->setColor(engine::Color3B(255, 120, 120));
    engine::Action* flash = engine::Sequence::createTwo(engine::DelayTime::create(0.12f),
                                                        engine::TintTo::create(0.1f, kUsable));
    flash->setTag(kShakeActionTag + 1);
    hit->runAction(flash);
  }
  // update counts this wait down, so several hits within 0.12 seconds make one sound.
  if (m_fHitSoundWait <= 0) {
    PlaySoundEffect(kHitSoundID);
    m_fHitSoundWait = kHitSoundGap;
  }
}

// ---------------------------------------------------------------- skills

void CGameScene::clickPlayerSkill(int buttonTag) {
  // Tag 1041 gives slot 0, 1051 gives slot 1 and 1061 gives (1061 - 1041) / 10 = 2.
  const int slot = (buttonTag - 1041) / 10;
  CCharacter* p = player();
  CCharacter* n = npc();
  if (!p || slot < 0 || slot >= static_cast<int>(p->m_vecSkill.size()) || !p->m_vecSkill[slot]) {
    updatePlayerInfo();
    return;
  }
  // A reference of its own keeps the skill alive to the end of the method, even if firing it
  // changes the player's skill list.
  TRefCountPtr<CSkill> skill = p->m_vecSkill[slot];
  // Missing mana is reported before a running cool-down, so when both apply the player sees only
  // the mana message.
  if (p->m_fMP < skill->m_fCostMP) {
    if (m_pGameTips) m_pGameTips->setEventTips(GetString(TEXT_NO_MANA), -1);
    return;
  }
  if (skill->m_fCurCoolDown > 0) {
    if (m_pGameTips) m_pGameTips->setEventTips(GetString(TEXT_NOT_READY), -1);
    return;
  }
  // The cool-down starts before the skill is fired, so the skill already counts as used while Fire
  // runs. Without an NPC it is fired at the invalid CRID.
  skill->m_fCurCoolDown = skill->m_fCoolDownTime;
  engine::Vec2 start;
  p->GetBulletHitPoint(start);
  skill->Fire(p->m_dwCRID, start, n ? n->m_dwCRID : kInvalidCRID);
  PlayTimeline(m_pPlayerHeadAnimation.get(), "attack");
  p->ModifyMP(-skill->m_fCostMP);
  // An NPC that is rebounding remembers the skill just fired at it; OnReboundAttack later creates
  // the skill to send back from this ID.
  if (n && n->IsUseReboundAttackSkill() && skill->m_nCanRebound > 0)
    n->m_pRebound->m_nSkillID = skill->m_nID;
  if (m_pGameTips) m_pGameTips->setEventTips("", skill->m_nID);
  updatePlayerInfo();
}

// ---------------------------------------------------------------- pause, tutorial

void CGameScene::pauseBattle() {
  // Pausing a node does not reach its children, so the board has to be paused separately and its
  // touches switched off as well.
  pauseSchedulerAndActions();
  if (m_pJewelPanel) {
    m_pJewelPanel->pauseSchedulerAndActions();
    m_pJewelPanel->setTouchEnabled(false);
    // A jewel picked before the pause is let go: left framed, it reads as
    // picked by the tap that closes the overlay and the next tap swaps it.
    m_pJewelPanel->m_nSelX = m_pJewelPanel->m_nSelY = -1;
    if (m_pJewelPanel->m_pSelectedFrame) m_pJewelPanel->m_pSelectedFrame->setVisible(false);
  }
}

void CGameScene::resumeBattle() {
  // Takes back what pauseBattle did, except that a jewel picked before the pause stays unpicked.
  // Pauses are not counted: one call resumes after any number of them.
  resumeSchedulerAndActions();
  if (m_pJewelPanel) {
    m_pJewelPanel->resumeSchedulerAndActions();
    m_pJewelPanel->setTouchEnabled(true);
  }
}

void CGameScene::touchUpAction() {
  pauseBattle();
  loadPausePanel();
}

void CGameScene::loadPausePanel() {
  // The pause button and the back key both lead here, and the tag keeps a second panel from being
  // stacked on the first.
  if (getChildByTag(kPausePanelTag)) return;
  TRefCountPtr<engine::Node> panel = LoadNodeGraphFromFile(kPauseGraphFile);
  if (!panel) return;
  CGraphBinder bind(PausePanelContract(), panel.get());
  engine::MenuItem* resume =
      bind.menuItem(1001, [this](engine::Ref*) { pauseTouchUpAction(1001); });
  engine::MenuItem* second =
      bind.menuItem(1002, [this](engine::Ref*) { pauseTouchUpAction(1002); });
  engine::MenuItem* leave = bind.menuItem(1004, [this](engine::Ref*) { pauseTouchUpAction(1004); });
  // The second button is hidden, so the two others move towards each other by 90 each: resume goes
  // down and leave goes up.
  if (resume) resume->setPositionY(resume->getPositionY() - kPauseButtonShift);
  if (second) second->setVisible(false);
  if (leave) leave->setPositionY(leave->getPositionY() + kPauseButtonShift);
  if (auto* layer = dynamic_cast<engine::Layer*>(panel.get())) layer->setTouchEnabled(true);
  addChild(panel.get(), 0, kPausePanelTag);
}

void CGameScene::pauseTouchUpAction(int buttonTag) {
  if (buttonTag == 1001) {
    // The battle resumes before the panel goes. Removing the panel releases the button whose
    // callback is running, so nothing but the return follows it.
    resumeBattle();
    removeChildByTag(kPausePanelTag, true);
    return;
  }
  if (buttonTag == 1002 || buttonTag == 1004) backToMode();
}

void CGameScene::backToMode() {
  // The battle's music gives way to that of the menus before the screen changes. The battle itself
  // is taken down by the exit callbacks, not here.
  stopBGMusic(false);
  playBGMusic(kMenuMusicID, true);
  OpenScreen(EScreen::Mode);
}

void CGameScene::initGameGuide() {
  CGameGuide* guide = CGameGuide::create(GUIDE_GAME_SCENE);
  if (!guide) return;
  addChild(guide, 0, kGuideTag);
  // Only the screen and its board are paused. The tutorial has its own schedule and can still time
  // out and post its end, on which OnRecvGameGuide resumes the fight.
  pauseBattle();
  // The button looks pressed for as long as the tutorial is open; OnRecvGameGuide releases it.
  if (m_pGuideButton) m_pGuideButton->selected();
}

void CGameScene::firstGameGuide(float) {
  unschedule("firstGameGuide");
  initGameGuide();
}

void CGameScene::clickGuideItemImage() {
  if (getChildByTag(kGuideTag)) return;  // one tutorial at a time
  initGameGuide();
}

void CGameScene::OnRecvGameGuide() {
  removeChildByTag(kGuideTag, true);
  resumeBattle();
  if (m_pGuideButton) m_pGuideButton->unselected();
}

// ---------------------------------------------------------------- particles, buffers

void CGameScene::CreateAutoRemoveParticle(const char* name, const engine::Vec2& pos) {
  CParticleSystemManager* cache = CSingleton<CParticleSystemManager>::g_pSingleton;
  if (!cache || !name) return;
  TRefCountPtr<engine::ParticleSystem> particle = cache->CreateParticle(name);
  if (!particle) return;
  // The particle system removes itself when it has finished, so nobody has to keep a pointer to
  // it. The position is in this screen's space.
  particle->setAutoRemoveOnFinish(true);
  particle->setPosition(pos);
  addChild(particle.get());
}

void CGameScene::ParticleSystemNeedStopCallback(engine::Node* node) {
  // This ends only the emission; particles already in flight live out their time.
  if (auto* particle = dynamic_cast<engine::ParticleSystem*>(node)) particle->stopSystem();
}

void CGameScene::OnBufferActive(TRefCountPtr<CSkillBuffer> buffer) {
  if (!buffer) return;
  TRefCountPtr<CEffectObject> effect = buffer->GetActiveEffect();
  if (!effect) return;
  const int id = buffer->m_nID;
  engine::Node* anchor = nullptr;
  // Buffers 4 and 53 to 56 show at the side of their owner, player or NPC, while 5 and 65 to 68
  // show at the magic slot. An effect of any other buffer keeps the position it has.
  if (id == 4 || (id >= 53 && id <= 56))
    anchor = gOwnerCRID == gLocalPlayerCRID ? m_hud.playerBufferNode : m_hud.npcBufferNode;
  else if (id == 5 || (id >= 65 && id <= 68))
    anchor = m_hud.magicNode;
  // The effect may still be on screen from an earlier activation and must leave its old parent
  // before it can be added again.
  if (effect->getParent()) effect->removeFromParentAndCleanup(false);
  if (anchor) effect->setPosition(PositionIn(this, anchor));
  effect->Play();
  addChild(effect.get());
}

void CGameScene::OnBufferDie(TRefCountPtr<CSkillBuffer> buffer) {
  if (!buffer) return;
  TRefCountPtr<CEffectObject> effect = buffer->GetActiveEffect();
  // An effect that was never shown, or has been taken off already, has no parent and needs no
  // removal.
  if (effect && effect->getParent()) effect->removeFromParent();
}

// ---------------------------------------------------------------- HUD

void CGameScene::updatePlayerInfo() {
  CCharacter* p = player();
  // The flag stands for all the labels below, which are used without a check of their own.
  if (!p || !m_bGraphOk) return;
  if (m_pPlayerHpBar) m_pPlayerHpBar->setPercentage(Percent(p->m_fHP, p->m_fMaxHP));
  if (m_pPlayerMpBar) m_pPlayerMpBar->setPercentage(Percent(p->m_fMP, p->m_fMaxMP));
  m_hud.playerHp->setString(IntText(p->m_fHP));
  m_hud.playerMaxHp->setString(IntText(p->m_fMaxHP));
  m_hud.playerMp->setString(IntText(p->m_fMP));
  // The number includes the gain, but its colour does not change here; attackGain sets that.
  m_pPlayerAttackLabel->setString(IntText(static_cast<float>(p->m_nAttack) + p->m_fAttackGain));
  for (size_t i = 0; i < p->m_vecSkill.size() && i < 3; ++i)
    if (p->m_vecSkill[i]) m_hud.skillCost[i]->setString(IntText(p->m_vecSkill[i]->m_fCostMP));
}

void CGameScene::updateEnemyInfo() {
  CCharacter* n = npc();
  // Until the first call the NPC's labels keep the FormatDecimal text from onInitOfNpc; from then
  // on they show whole numbers.
  if (!n || !m_bGraphOk) return;
  if (m_pNpcHpBar) m_pNpcHpBar->setPercentage(Percent(n->m_fHP, n->m_fMaxHP));
  m_hud.npcHp->setString(IntText(n->m_fHP));
  m_hud.npcMaxHp->setString(IntText(n->m_fMaxHP));
  m_pNpcAttackLabel->setString(IntText(static_cast<float>(n->m_nAttack) + n->m_fAttackGain));
}

void CGameScene::UpdateGameLimitTime(int seconds) {
  // The label is null if the graph was never bound, and the call then does nothing.
  if (m_hud.timeLabel) m_hud.timeLabel->setString(std::to_string(seconds));
}

void CGameScene::UpdateChallengeBuffLevel(int level) {
  if (m_hud.buffLevel) m_hud.buffLevel->setString(std::to_string(level));
}

void CGameScene::SetJewelBoxUnvisible() {
  if (m_hud.dropBox) m_hud.dropBox->setVisible(false);
}
