// The battle screen: joins the jewel board to the battle. It lays out
// "scene/GameScene.ccbi", sets up the player and the NPC with their bars,
// labels and skill buttons, and, once the opening dialog has ended, creates
// the board, starts the battle clock and turns every erasure report into
// bullets, attacks and jewel-skill buffers. A story battle's arena shows the
// chapter's own backdrop. It also handles the player's three skills, the
// pause panel, the back key, the first-fight tutorial, the screen's own
// buffers and the end of the battle.
//
// The screen is never shown by itself: each game mode derives from it and
// supplies initBattle and onInitDialog (and overrides the other virtual
// steps it needs). The virtual operations keep their slot order.
//
// Lifetimes: the screen holds the board, the projectile layer, the tips layer
// and the animation managers with one reference each, and owns the two
// slots (deleted when it leaves). Nodes of the loaded graph are borrowed
// (the root graph is the screen's child). While the screen is shown it is
// the player attributes' m_pBattleLayer and gSceneCRID names it.
#pragma once

#include <cstdint>
#include <string>

#include "BulletTarget.h"
#include "GameTips.h"
#include "MyLayerBase.h"
#include "ScreenKit.h"
#include "SkillTarget.h"
#include "TRefCountPtr.h"
#include "engine/animation_manager.h"

class CBulletManager;
class CCharacter;
class CJewelPanel;
class CSkill;
struct SJewelErasedInfo;
struct SNotifyCRIDValue;
namespace engine {
class ControlButton;
class Label;
class MenuItem;
class ProgressTimer;
class Sprite;
}  // namespace engine

class CGameScene : public CMyLayerBase, public CSkillTarget {
 public:
  // Children of the screen itself.
  static constexpr int kDialogTag = 123;
  static constexpr int kGuideTag = 124;
  static constexpr int kPausePanelTag = 125;
  // The stored flag that the first-fight tutorial has been shown.
  static constexpr const char* kFightGuideKey = "fightGuide";
  static constexpr float kFirstGuideDelay = 2.5f;
  static constexpr int kDefaultChallengeSeconds = 62;
  // Text-table messages.
  enum {
    TEXT_NO_MOVE = 36,
    TEXT_FIVE_JEWELS = 208,
    TEXT_WIN = 212,
    TEXT_LOSS = 213,
    TEXT_TIME = 289,
    TEXT_NO_MANA = 291,
    TEXT_NOT_READY = 292,
  };

  static const SGraphContract& Contract();            // "scene/GameScene.ccbi"
  static const SGraphContract& PausePanelContract();  // "scene/ZT.ccbi"
  // The battle backdrop of a story chapter, "scene/GS_Backdrop_<ID>.png": the
  // one place that names it (the art generator writes one per chapter).
  static std::string ChapterBackdropFile(int chapterID);

  CGameScene();
  ~CGameScene() override;
  const char* typeName() const override { return "CGameScene"; }

  // ---- the steps the modes override, in slot order ----
  virtual bool onInitOfPlayer();
  virtual bool onInitOfNpc();
  virtual bool onInitOfJewel();
  virtual bool onInitDialog();
  virtual bool initBattle();
  virtual void initJewel();
  virtual void initTips();
  virtual void OnRecvJewelErased(const SJewelErasedInfo& info);
  virtual void OnRecvGameEnd(bool playerWon);
  virtual void OnRecvGameDialog(int dialogEvent);
  virtual void OnRecvGameStart();

  // ---- engine and skill-target overrides ----
  virtual bool init();
  void update(float dt) override;
  void onEnter() override;
  void onExit() override;
  void onExitTransitionDidStart() override;
  void keyBackClicked() override;
  bool onTouchBegan(engine::Touch* touch) override;
  void OnBufferActive(TRefCountPtr<CSkillBuffer> buffer) override;
  void OnBufferDie(TRefCountPtr<CSkillBuffer> buffer) override;

  // ---- notification handlers ----
  void OnRecvGameGuide();
  void OnModifyHP(const SNotifyCRIDValue& n);
  void OnModifyMP(const SNotifyCRIDValue& n);
  void playerOrNpcDied(uint32_t crid);
  void attackGain(const SNotifyCRIDValue& n);
  void mpGain(const SNotifyCRIDValue& n);
  void OnModifyCoin(float value);
  void OnDestroyJewel(uint32_t jewelCRID, int pattern);
  void OnRecvGameFight(int fightType);
  void OnSkillCoolDown(CSkill* skill);
  void OnReboundAttack(uint32_t crid);
  void OnSomethingBeHit(uint32_t crid);
  void OnRecvJewelPanelDied();

  // ---- buttons, pause, tutorial, battle step ----
  void clickPlayerSkill(int buttonTag);
  void touchUpAction();
  void pauseTouchUpAction(int buttonTag);
  void loadPausePanel();
  void initGameGuide();
  void firstGameGuide(float);
  void clickGuideItemImage();
  void dostep(float dt);
  void backToMode();
  // A particle from the cache, added to the screen, gone once it has finished.
  void CreateAutoRemoveParticle(const char* name, const engine::Vec2& pos);
  void ParticleSystemNeedStopCallback(engine::Node* particle);

  // ---- HUD ----
  void updatePlayerInfo();
  void updateEnemyInfo();
  void UpdateGameLimitTime(int seconds);
  void UpdateChallengeBuffLevel(int level);
  void SetJewelBoxUnvisible();
  void updateCoolDowns();

  // ---- for the modes and tests ----
  engine::Node* rootNode() const { return m_pRootNode; }
  CJewelPanel* jewelPanel() const { return m_pJewelPanel.get(); }
  CGameTips* gameTips() const { return m_pGameTips.get(); }
  CMagicSlot* magicSlot() const { return m_pMagicSlot; }
  CCoinSlot* coinSlot() const { return m_pCoinSlot; }
  const CCDProgressTimer& playerSkillCD(int i) const { return m_aPlayerSkillCD[i]; }
  const CCDProgressTimer& npcSkillCD(int i) const { return m_aNpcSkillCD[i]; }
  engine::ProgressTimer* playerHpBar() const { return m_pPlayerHpBar; }
  engine::ProgressTimer* playerMpBar() const { return m_pPlayerMpBar; }
  engine::ProgressTimer* npcHpBar() const { return m_pNpcHpBar; }
  // Whether skill slot i can be used now (a skill, enough mana, no cool-down).
  bool isSkillReady(int i) const;

 protected:
  // The HUD nodes, taken once from the graph at set-up (borrowed).
  struct SHudNodes {
    engine::Node* playerHolder = nullptr;          // 1001
    engine::Node* npcHolder = nullptr;             // 1002
    engine::Sprite* playerHpPicture = nullptr;     // 1003
    engine::Node* playerHpParent = nullptr;        // 1004
    engine::Label* playerHp = nullptr;             // 1006
    engine::Label* playerMaxHp = nullptr;          // 1008
    engine::Sprite* npcHpPicture = nullptr;        // 1009
    engine::Node* npcHpParent = nullptr;           // 1010
    engine::Label* npcHp = nullptr;                // 1012
    engine::Label* npcMaxHp = nullptr;             // 1014
    engine::Node* playerHitNode = nullptr;         // 1015
    engine::Node* npcHitNode = nullptr;            // 1016
    engine::Sprite* playerMpPicture = nullptr;     // 1017
    engine::Label* playerMp = nullptr;             // 1018
    engine::Node* magicNode = nullptr;             // 1019
    engine::Sprite* skillIcon[3] = {};             // 1040, 1050, 1060
    engine::MenuItem* skillButton[3] = {};         // 1041, 1051, 1061
    engine::Label* skillCost[3] = {};              // 1042, 1052, 1062
    engine::Sprite* npcReadyPos[3] = {};           // 1030-1032
    engine::Node* playerReadyHolder = nullptr;     // 112
    engine::Node* npcReadyHolder = nullptr;        // 111
    engine::Label* timeLabel = nullptr;            // 1070
    engine::ControlButton* pauseButton = nullptr;  // 1071
    engine::Label* buffLevel = nullptr;            // 1081
    engine::Node* coinNode = nullptr;              // 1082
    engine::Sprite* dropBox = nullptr;             // 1084
    engine::Label* dropCount = nullptr;            // 1085
    engine::Node* playerBufferNode = nullptr;      // 116
    engine::Node* npcBufferNode = nullptr;         // 117
  };

  CCharacter* player() const;
  CCharacter* npc() const;
  // The stage's opening (0) or closing (1) dialog over the screen (tag 123).
  void addStageDialog(int dialogEvent);
  // The battle ended with a win (not merely a win left over from an earlier
  // battle of the run).
  static bool battleWon();
  // The timelines retain their animated nodes: they are let go before the
  // layer base drops the textures nobody uses.
  void releaseTimelines();
  // The clean-up of leaving, once: observers, schedules, slots, the battle's
  // identifiers, the projectile layer and the board.
  void leaveBattle();
  void pauseBattle();
  void resumeBattle();
  // A short shake of the hit side and its "hit" timeline; the other side's "attack".
  void feelHit(bool playerHit);
  // In a story battle, the chapter's own backdrop in place of the graph's
  // picture; without the chapter's file the graph's picture stays (logged).
  void showChapterBackdrop(engine::Sprite* backdrop);

  int32_t m_nBoardZOrder = 100;
  engine::ProgressTimer* m_pNpcHpBar = nullptr;     // borrowed: child of node 1010
  engine::ProgressTimer* m_pPlayerHpBar = nullptr;  // borrowed: child of node 1004
  engine::ProgressTimer* m_pPlayerMpBar = nullptr;  // borrowed: child of node 1019
  engine::Node* m_pRootNode = nullptr;              // borrowed: child of the screen
  engine::Label* m_pPlayerAttackLabel = nullptr;    // 1005
  engine::Label* m_pNpcAttackLabel = nullptr;       // 1011
  CCDProgressTimer m_aPlayerSkillCD[3];
  CCDProgressTimer m_aNpcSkillCD[3];
  TRefCountPtr<engine::AnimationManager> m_pPlayerHeadAnimation;
  TRefCountPtr<engine::AnimationManager> m_pNpcAnimation;
  TRefCountPtr<engine::AnimationManager> m_aPlayerReadyAnimation[3];
  TRefCountPtr<engine::AnimationManager> m_aNpcReadyAnimation[3];
  TRefCountPtr<CGameTips> m_pGameTips;
  TRefCountPtr<CJewelPanel> m_pJewelPanel;
  TRefCountPtr<CBulletManager> m_pBulletManager;
  CMagicSlot* m_pMagicSlot = nullptr;          // owned
  CCoinSlot* m_pCoinSlot = nullptr;            // owned
  engine::Label* m_pCoinLabel = nullptr;       // 1083
  engine::MenuItem* m_pGuideButton = nullptr;  // 4001

  SHudNodes m_hud;
  bool m_bGraphOk = false;
  bool m_bLeft = false;
  // The graphs shown in 1001 and 1002 (borrowed: children of the holders).
  engine::Node* m_pPlayerHead = nullptr;
  engine::Node* m_pNpcGraph = nullptr;
  engine::Vec2 m_ptPlayerHolder, m_ptNpcHolder;  // where the graph placed 1001 and 1002
  float m_fHitSoundWait = 0;                     // seconds until the hit sound may play again
};
