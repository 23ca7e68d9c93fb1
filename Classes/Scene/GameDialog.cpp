/*
 * Plays story dialogs line by line and shows the animated help guides. A CGameDialog needs init
 * and then setDialogInfo, which fills a queue of line IDs and starts the updates; a timer or a
 * touch then calls renderDialog for the next line, and a call that finds the queue empty posts the
 * end event. A CGameGuide plays its "in" sequence, waits for a touch or its time limit, plays
 * "out" and posts its own end event. Either layer may be removed by whoever receives that event,
 * so the methods that lead to it hold a reference to the layer.
 */
#include "GameDialog.h"

#include "GameTables.h"
#include "GlobalConfig.h"
#include "Notify.h"
#include "StageService.h"
#include "engine/animation_manager.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/node_graph.h"
#include "engine/sprite.h"

namespace {

constexpr const char* kDialogGraph = "scene/DH.ccbi";
constexpr int kPlayerSpeaker = 1;
constexpr int kNoSpeaker = -1;

// The digits do not follow the sides throughout: 2002 is the holder for side 1 and 2003 the one
// for side 0, while the backs and names run 0 then 1.
enum EDialogTag {
  TAG_BACK0 = 2000,
  TAG_BACK1 = 2001,
  TAG_HOLDER1 = 2002,
  TAG_HOLDER0 = 2003,
  TAG_MORE_MARK = 2004,
  TAG_LAST_MARK = 2005,
  TAG_NAME0 = 2006,
  TAG_NAME1 = 2007,
  TAG_TEXT = 2009,
};

// One counter for all guides, in milliseconds; it outlives each of them, which is why both init
// and animationEnd reset it.
float s_fGuideElapsed = 0;

// The name an NPC goes by in dialogs; empty when the NPC or its text is missing.
std::string NpcName(int npcID) {
  CFSDExcelTable* npcs = GetNPCTable();
  int row = npcs->FindLn(0, npcID);
  if (row < 0) return std::string();
  int textID = -1;
  // The -1 default stands for "no text", so an unset field gives an empty name instead of a lookup
  // with a bad ID.
  npcs->Get(row, CNPCTable::NameTextID, textID, -1);
  return textID < 0 ? std::string() : FindText(textID);
}

void ShowNode(engine::Node* node, bool shown) {
  if (node) node->setVisible(shown);
}

void SetText(engine::Label* label, const std::string& text) {
  if (label) label->setString(text);
}

}  // namespace

// ---------------------------------------------------------------- CGameDialog

int CGameDialog::m_fTime = 0;

const SGraphContract& CGameDialog::Contract() {
  static const SGraphContract contract = {
      "CGameDialog",
      kDialogGraph,
      {
          {TAG_BACK0, ENodeKind::Sprite, "back shown while a side-0 speaker talks"},
          {TAG_BACK1, ENodeKind::Sprite, "back shown while a side-1 speaker talks"},
          {TAG_HOLDER1, ENodeKind::Node, "holder of the side-1 speaker's picture"},
          {TAG_HOLDER0, ENodeKind::Node, "holder of the side-0 speaker's picture"},
          {TAG_MORE_MARK, ENodeKind::Sprite, "marker: more lines follow"},
          {TAG_LAST_MARK, ENodeKind::Sprite, "marker: the last line"},
          {TAG_NAME0, ENodeKind::Label, "side-0 speaker's name"},
          {TAG_NAME1, ENodeKind::Label, "side-1 speaker's name"},
          {TAG_TEXT, ENodeKind::Label, "the line's text"},
      },
  };
  return contract;
}

CGameDialog::CGameDialog() = default;
CGameDialog::~CGameDialog() = default;

bool CGameDialog::init() {
  engine::Node* root = AddNodeGraphFromFile(kDialogGraph);
  CGraphBinder bind(Contract(), root);
  m_pBack0 = bind.get<engine::Sprite>(TAG_BACK0);
  m_pBack1 = bind.get<engine::Sprite>(TAG_BACK1);
  m_pHolder1 = bind.get<engine::Node>(TAG_HOLDER1);
  m_pHolder0 = bind.get<engine::Node>(TAG_HOLDER0);
  m_pMoreMark = bind.get<engine::Sprite>(TAG_MORE_MARK);
  m_pLastMark = bind.get<engine::Sprite>(TAG_LAST_MARK);
  m_pName0 = bind.get<engine::Label>(TAG_NAME0);
  m_pName1 = bind.get<engine::Label>(TAG_NAME1);
  m_pText = bind.get<engine::Label>(TAG_TEXT);
  // The nodes are used unchecked in renderDialog, for example the two holders, so a dialog with a
  // missing node must not get past this point.
  if (!bind.ok()) return false;

  // Backs and markers start hidden, and renderDialog turns on the ones that the current line
  // needs.
  ShowNode(m_pBack0, false);
  ShowNode(m_pBack1, false);
  ShowNode(m_pMoreMark, false);
  ShowNode(m_pLastMark, false);

  setTouchPriority(kGameDialogTouchPriority);
  setSwallowsTouches(true);
  setTouchEnabled(true);

  // The first update shows the first line at once.
  m_fTime = kGameDialogLineMillis;
  return true;
}

void CGameDialog::onEnter() { CMyLayerBase::onEnter(); }

void CGameDialog::onExit() {
  m_pSpeaker = nullptr;
  CMyLayerBase::onExit();
}

// Replaces any queued lines with those of the stage's opening or closing dialog. With another
// event, no service or a stage without lines, the queue stays empty and the first update posts the
// end straight away, so whoever waits for the dialog is not held up.
void CGameDialog::setDialogInfo(int stageInfoID, ENUM_EVENT_GAME_DIALOG event) {
  m_lstDialogID.clear();
  m_eEvent = event;
  CStageService* stages = CSingleton<CStageService>::g_pSingleton;
  if (stages && (event == DIALOG_EVENT_OPEN || event == DIALOG_EVENT_CLOSE)) {
    std::vector<int> ids = stages->getDialogIDList(stageInfoID, event == DIALOG_EVENT_OPEN);
    m_lstDialogID.assign(ids.begin(), ids.end());
  }
  scheduleUpdate();
}

void CGameDialog::update(float dt) {
  // Counts whole milliseconds: a frame of 16.7 ms takes the counter from 0 to 16, the fraction
  // being dropped.
  m_fTime = static_cast<int>(static_cast<float>(m_fTime) + dt * 1000.0f);
  // The comparison is strict, so the value set by init, exactly at the limit, needs one more
  // millisecond; an ordinary frame supplies it.
  if (m_fTime > kGameDialogLineMillis) {
    // The end's observer may remove this layer; it lives until we return.
    engine::RefPtr<CGameDialog> keep(this);
    renderDialog();
    m_fTime = 0;
  }
}

// A touch shows the next line early and restarts the timer, so the new line gets its full time
// rather than the rest of the previous one's.
bool CGameDialog::onTouchBegan(engine::Touch*) {
  engine::RefPtr<CGameDialog> keep(this);
  renderDialog();
  m_fTime = 0;
  return true;
}

// The line already changed when the touch began, so the rest of the touch has nothing to do.
void CGameDialog::onTouchMoved(engine::Touch*) {}
void CGameDialog::onTouchEnded(engine::Touch*) {}
void CGameDialog::onTouchCancelled(engine::Touch*) {}

void CGameDialog::renderDialog() {
  // Counted before the line is taken off, so it includes the one about to be shown. Three lines
  // give 3, 2 and 1: the first two calls show the "more" marker, the third the "last" marker, and
  // a fourth call finds 0 and ends the dialog.
  const size_t left = m_lstDialogID.size();
  ShowNode(m_pMoreMark, left > 1);
  ShowNode(m_pLastMark, left <= 1);

  if (m_lstDialogID.empty()) {
    unscheduleUpdate();
    GameEvents::PostDialogEnd(m_eEvent);
    return;
  }

  const int dialogID = m_lstDialogID.front();
  // Taken off before the service is checked, so a line that cannot be shown is skipped and the
  // dialog still reaches its end.
  m_lstDialogID.pop_front();
  CStageService* stages = CSingleton<CStageService>::g_pSingleton;
  if (!stages) {
    ENGINE_LOGE("CGameDialog: no stage service; line %d skipped", dialogID);
    return;
  }
  const int side = stages->getDialogLeftOrRight(dialogID);
  const int speaker = stages->getDialogRoleID(dialogID);
  SetText(m_pText, stages->getTxtString(stages->getDialogTxtID(dialogID)));
  // Both names are cleared before the narrator check below, so a narrator's line never appears
  // under the previous speaker's name.
  SetText(m_pName0, std::string());
  SetText(m_pName1, std::string());

  // A narrator's line: the previous pictures and backs stay.
  if (speaker == kNoSpeaker) return;

  std::string picture, name;
  if (speaker == kPlayerSpeaker) {
    if (CGlobalConfig* config = CSingleton<CGlobalConfig>::g_pSingleton) {
      picture = config->getPlayerHead();
      name = config->getPlayerName();
    }
  } else {
    picture = stages->getNpcImage(speaker);
    name = NpcName(speaker);
  }
  // A picture that cannot be read leaves its side empty; the line goes on.
  TRefCountPtr<engine::Node> loaded =
      picture.empty() ? TRefCountPtr<engine::Node>() : LoadNodeGraphFromFile(picture.c_str());

  // The text is already on screen by now, so a bad side costs only the name and the picture; the
  // earlier picture stays.
  if (side != 0 && side != 1) {
    ENGINE_LOGW("CGameDialog: line %d names side %d; its picture is not shown", dialogID, side);
    return;
  }
  // Both holders are emptied, not just the one about to be filled, so at most one speaker is seen
  // at a time, even when the new picture failed to load.
  m_pHolder0->removeAllChildren();
  m_pHolder1->removeAllChildren();
  // Borrowed: `loaded` owns the picture only until this method returns, and afterwards the
  // holder's child list keeps it. It is null when there is no picture.
  m_pSpeaker = loaded.get();
  const bool onSide0 = side == 0;
  if (m_pSpeaker) (onSide0 ? m_pHolder0 : m_pHolder1)->addChild(m_pSpeaker);
  ShowNode(m_pBack0, onSide0);
  ShowNode(m_pBack1, !onSide0);
  ShowNode(m_pName0, onSide0);
  ShowNode(m_pName1, !onSide0);
  SetText(m_pName0, onSide0 ? name : std::string());
  SetText(m_pName1, onSide0 ? std::string() : name);
  // Speakers face each other: an NPC on side 1 is drawn mirrored.
  if (!onSide0) m_pHolder1->setScaleX(speaker == kPlayerSpeaker ? 1.0f : -1.0f);
}

// ---------------------------------------------------------------- CGameGuide

const char* GameGuideGraphFile(int type) {
  // A type without a case falls through to the null return, which makes CGameGuide::init fail and
  // create return null.
  switch (type) {
    case GUIDE_ROLE_INFO:
      return "RWSXHelp.ccbi";
    case GUIDE_ITEM_SELECT:
      return "ItemHelp.ccbi";
    case GUIDE_GAME_SCENE:
      return "GameScenehelp.ccbi";
  }
  return nullptr;
}

const std::vector<const SGraphContract*>& CGameGuide::Contracts() {
  // The guides look no node up; their contract is that the file reads (the
  // sequences are checked by the guide's tests).
  static const SGraphContract roleInfo = {"CGameGuide", "RWSXHelp.ccbi", {}};
  static const SGraphContract itemSelect = {"CGameGuide", "ItemHelp.ccbi", {}};
  static const SGraphContract gameScene = {"CGameGuide", "GameScenehelp.ccbi", {}};
  static const std::vector<const SGraphContract*> all = {&roleInfo, &itemSelect, &gameScene};
  return all;
}

float CGameGuide::elapsedMillis() { return s_fGuideElapsed; }

CGameGuide* CGameGuide::create(ENUM_GAME_GUIDE_TYPE type) {
  CGameGuide* guide = new CGameGuide(type);
  if (!guide->init()) {
    // The object holds just the reference from new at this point, so release destroys it; on
    // success autorelease hands that reference over and the caller has to add the guide to a
    // parent to keep it.
    guide->release();
    return nullptr;
  }
  guide->autorelease();
  return guide;
}

CGameGuide::CGameGuide(ENUM_GAME_GUIDE_TYPE type) : m_eType(type) {}
CGameGuide::~CGameGuide() = default;

bool CGameGuide::init() {
  const char* file = GameGuideGraphFile(m_eType);
  if (!file) {
    ENGINE_LOGE("CGameGuide: guide type %d has no graph", static_cast<int>(m_eType));
    return false;
  }
  engine::Node* root = AddNodeGraphFromFile(file);
  if (!root) {
    ENGINE_LOGE("CGameGuide: %s could not be loaded", file);
    return false;
  }
  m_pAnimationManager = engine::AnimationManager::forNode(root);
  if (m_pAnimationManager) m_pAnimationManager->runAnimationsForSequenceNamed("in");

  setTouchPriority(kGameGuideTouchPriority);
  setSwallowsTouches(true);
  setTouchEnabled(true);
  // A guide whose screen was left before its "out" ended must not shorten
  // the next guide's time: each one starts counting from 0.
  s_fGuideElapsed = 0;
  scheduleUpdate();
  return true;
}

void CGameGuide::onEnter() { CMyLayerBase::onEnter(); }
void CGameGuide::onExit() {
  // The callback captures this guide, so it is dropped on leaving; otherwise an "out" still
  // running could call into a guide that is gone.
  if (m_pAnimationManager) m_pAnimationManager->setAnimationCompletedCallback(nullptr);
  m_pAnimationManager = nullptr;
  CMyLayerBase::onExit();
}

void CGameGuide::update(float dt) {
  s_fGuideElapsed += dt * 1000.0f;
  if (s_fGuideElapsed > kGameGuideMillis) {
    engine::RefPtr<CGameGuide> keep(this);
    // Stops the updates first, so the timeout asks for the end just once.
    unscheduleUpdate();
    guideEnd();
  }
}

bool CGameGuide::onTouchBegan(engine::Touch*) {
  engine::RefPtr<CGameGuide> keep(this);
  guideEnd();
  return true;
}

void CGameGuide::onTouchMoved(engine::Touch*) {}
void CGameGuide::onTouchEnded(engine::Touch*) {}
void CGameGuide::onTouchCancelled(engine::Touch*) {}

void CGameGuide::guideEnd() {
  // A touch and the timeout may both ask; "out" plays once.
  if (m_bEnding) return;
  m_bEnding = true;
  // Further taps are ignored while "out" plays. The updates may still be running after a touch,
  // and a later timeout is turned away by m_bEnding.
  setTouchEnabled(false);
  if (m_pAnimationManager) {
    // Set before the sequence starts so that its completion cannot be missed. If "out" does not
    // start, the callback is taken back, since the guide is then ended directly below.
    m_pAnimationManager->setAnimationCompletedCallback([this] { animationEnd(); });
    if (m_pAnimationManager->runAnimationsForSequenceNamed("out")) return;
    m_pAnimationManager->setAnimationCompletedCallback(nullptr);
  }
  // Without an exit animation the guide ends at once rather than never.
  animationEnd();
}

// The single way out, reached from the end of "out" or straight from guideEnd. The event is posted
// last because its receiver may remove the guide, and `keep` holds the object until this method
// returns.
void CGameGuide::animationEnd() {
  engine::RefPtr<CGameGuide> keep(this);
  if (m_pAnimationManager) m_pAnimationManager->setAnimationCompletedCallback(nullptr);
  s_fGuideElapsed = 0;
  GameEvents::PostGuideEnd();
}
