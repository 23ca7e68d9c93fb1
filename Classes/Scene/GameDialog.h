// The two overlays that hold the player's attention on top of a screen until
// they end:
//
// - CGameDialog plays a stage's story conversation, one line at a time, with
//   the speaker's picture and name on one of two sides. It advances on a
//   touch or after 10 seconds, and after the last line posts
//   "Event_Game_Dialog_End" (GameEvents::PostDialogEnd) with its event value.
//   The battle screen adds it with tag kGameDialogTag and removes it when
//   that event arrives.
// - CGameGuide shows one of three tutorial pictures with its "in" animation,
//   plays "out" on a touch or after 10 seconds and then posts
//   "Event_Game_Guide_End" (GameEvents::PostGuideEnd). Screens add it with tag
//   kGameGuideTag and remove it when that event arrives.
//
// Both swallow every touch while on screen (the dialog at priority -384, the
// guide at -256), so the screen below receives none.
//
// Lifetimes: node pointers are borrowed from the loaded graph, which the layer
// holds as its child; the speaker's picture is held by its holder node.
#pragma once

#include <list>
#include <vector>

#include "MyLayerBase.h"
#include "ScreenKit.h"

namespace engine {
class AnimationManager;
class Label;
class Node;
class Sprite;
class Touch;
}  // namespace engine

// Both take any int: callers may pass values outside the list, which do nothing.
enum ENUM_EVENT_GAME_DIALOG : int {
  DIALOG_EVENT_OPEN = 0,   // the stage's opening dialog
  DIALOG_EVENT_CLOSE = 1,  // its closing dialog
};

enum ENUM_GAME_GUIDE_TYPE : int {
  GUIDE_ROLE_INFO = 0,    // "RWSXHelp.ccbi"
  GUIDE_ITEM_SELECT = 1,  // "ItemHelp.ccbi"
  GUIDE_GAME_SCENE = 2,   // "GameScenehelp.ccbi"
};

// Tags under which the owning screen adds the overlays.
constexpr int kGameDialogTag = 123;
constexpr int kGameGuideTag = 124;

// Touch priorities: the dialog above the guide, both above menus (-128).
constexpr int kGameDialogTouchPriority = -384;
constexpr int kGameGuideTouchPriority = -256;

// How long a line or a guide stays without a touch, in milliseconds.
constexpr int kGameDialogLineMillis = 10000;
constexpr float kGameGuideMillis = 10000.0f;

// The node-graph file of a guide type; null outside 0 to 2.
const char* GameGuideGraphFile(int type);

class CGameDialog : public CMyLayerBase {
 public:
  BORRELS_SCREEN_FACTORIES(CGameDialog)

  static const SGraphContract& Contract();  // "scene/DH.ccbi"

  CGameDialog();
  ~CGameDialog() override;

  bool init();
  void onEnter() override;
  void onExit() override;
  void update(float dt) override;

  bool onTouchBegan(engine::Touch* touch) override;
  void onTouchMoved(engine::Touch* touch) override;
  void onTouchEnded(engine::Touch* touch) override;
  void onTouchCancelled(engine::Touch* touch) override;

  // Fills the line list from a stage-table row's opening (event 0) or closing
  // (event 1) dialog and starts the per-frame update; any other event leaves
  // the list empty (the dialog then ends on its first frame).
  void setDialogInfo(int stageInfoID, ENUM_EVENT_GAME_DIALOG event);
  // Shows the next line, or posts the end when none is left.
  void renderDialog();

  // For tests and the owning screen.
  const std::list<int>& pendingDialogIDs() const { return m_lstDialogID; }
  ENUM_EVENT_GAME_DIALOG event() const { return m_eEvent; }
  engine::Node* speaker() const { return m_pSpeaker; }
  static int elapsedMillis() { return m_fTime; }

 private:
  engine::Node* m_pHolder1 = nullptr;
  engine::Node* m_pHolder0 = nullptr;
  engine::Sprite* m_pBack0 = nullptr;
  engine::Sprite* m_pBack1 = nullptr;
  engine::Sprite* m_pMoreMark = nullptr;
  engine::Sprite* m_pLastMark = nullptr;
  engine::Label* m_pName0 = nullptr;
  engine::Label* m_pName1 = nullptr;
  engine::Label* m_pText = nullptr;
  std::list<int> m_lstDialogID;
  ENUM_EVENT_GAME_DIALOG m_eEvent = DIALOG_EVENT_OPEN;
  engine::Node* m_pSpeaker = nullptr;  // borrowed: held by its holder

  // Milliseconds since the last line, shared by every dialog.
  static int m_fTime;
};

class CGameGuide : public CMyLayerBase {
 public:
  // Null when the type has no graph or its graph cannot be read.
  static CGameGuide* create(ENUM_GAME_GUIDE_TYPE type);
  const char* typeName() const override { return "CGameGuide"; }

  // The three guide graphs (each must also hold the sequences "in" and "out").
  static const std::vector<const SGraphContract*>& Contracts();

  explicit CGameGuide(ENUM_GAME_GUIDE_TYPE type);
  ~CGameGuide() override;

  bool init();
  void onEnter() override;
  void onExit() override;
  void update(float dt) override;

  bool onTouchBegan(engine::Touch* touch) override;
  void onTouchMoved(engine::Touch* touch) override;
  void onTouchEnded(engine::Touch* touch) override;
  void onTouchCancelled(engine::Touch* touch) override;

  // Plays "out" and stops taking touches; animationEnd follows when it ends.
  void guideEnd();
  // "out" has finished: the timer goes back to 0 and the end is posted.
  void animationEnd();

  ENUM_GAME_GUIDE_TYPE type() const { return m_eType; }
  bool isEnding() const { return m_bEnding; }
  engine::AnimationManager* animationManager() const { return m_pAnimationManager; }
  // Milliseconds since a guide appeared, shared by every guide.
  static float elapsedMillis();

 private:
  ENUM_GAME_GUIDE_TYPE m_eType;
  engine::AnimationManager* m_pAnimationManager = nullptr;  // borrowed from the graph's root
  bool m_bEnding = false;
};
