/*
 * Plays the game unattended by turning a script of goals into touches. start() sets the first goal
 * running; after that update() is called once a frame and either sends one queued touch to the
 * director or, with the queue empty, looks at the running scene and lets the handler for that
 * screen decide what to press. Handlers read what the screen shows, queue a gesture followed by
 * waits and return, so each decision is made on a screen that has had time to react. Goals end
 * through finishGoal(), which starts the next one or, after a failure, ends the script. Battles,
 * item picks and role-info visits are recorded on the way.
 */
#include "AutoPlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Battle.h"
#include "ChapterScene.h"
#include "GameMessageBox.h"
#include "GameScene.h"
#include "ItemSelectScene.h"
#include "JewelBot.h"
#include "JewelPanel.h"
#include "MyLayerBase.h"
#include "Notify.h"
#include "Player.h"
#include "RoleInfoScene.h"
#include "ScreenDirectory.h"
#include "ScreenKit.h"
#include "StageScene.h"
#include "StageService.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/transition.h"

namespace autoplay {

namespace {

using engine::Node;
using engine::Vec2;

// Tapped to move dialogs and guides on; those are dismissed by a touch on the screen and no button
// is looked up for them.
const Vec2 kMiddle(320, 480);
// How long a new screen is left alone before the player looks at it.
constexpr float kSettleSeconds = 0.4f;

// The tags the player presses, by screen (the screens' graphs).
enum {
  // Tags are unique within a screen at best: 1001 alone stands for nine different buttons or
  // labels here. Pass the screen's layer or panel to tapTag() when more than one of them could be
  // in the scene.
  SIGN_BUTTON = 1001,
  SIGN_CLOSE = 1002,
  MODE_STORY = 1001,
  MODE_ENDLESS = 1002,
  MODE_CHALLENGE = 1003,
  MODE_ROLE_INFO = 1007,
  // Difficulties count from 1, so level 1 is tag 1001 and level 3 is tag 1003.
  DIFFICULTY_EASY = 1001,  // + difficulty - 1
  ITEM_COINS = 1001,
  ITEM_SLOT = 1004,  // + slot
  // Slots count from 0, so slot 2 is tag 1006.
  ITEM_START = 1008,
  ITEM_GUIDE = 124,
  PAUSE_RESUME = 1001,
  PAUSE_LEAVE = 1004,
  RESULT_COINS = 1001,
  RESULT_STAR = 1002,  // + star
  RESULT_BACK = 1005,
  RESULT_NEXT = 1006,
  RESULT_RETRY = 1007,
  TILE_STAR = 1001,
  BOX_FIRST_BUTTON = 1001,
  PRIZE_EXIT = 2002,
  PRIZE_COINS = 3001,
  ROLE_BACK = 1000,
  ROLE_DIAMONDS = 1006,
  ROLE_TAB = 1110,  // + tab
  BOX_NO_DIAMOND_PAGE = 101,
  BOX_PURCHASE_PAGE = 103,
  BOX_NO_COIN_PAGE = 104,
};
// chooseSkills() wants no more skills than this, and takes unwanted ones out before it puts wanted
// ones in.
constexpr int kMaxSkillsInBattle = 3;
// Indexed like isSkillReady() and the battle's loadout: entry i is the button of skill slot i.
const int kSkillButtons[3] = {1041, 1051, 1061};

CStageService* Stages() { return CSingleton<CStageService>::g_pSingleton; }

// The screen layer of a scene: its first child that is a screen.
CMyLayerBase* ScreenLayer(engine::Scene* scene) {
  return scene ? FindLayerOfType<CMyLayerBase>(scene) : nullptr;
}

// Depth-first search that tests a node before its children, so the outermost match wins. It
// compares the exact type name, which means a subclass reporting its own name is not found. A null
// root gives null.
Node* FindNamed(Node* root, const char* name) {
  if (!root) return nullptr;
  if (std::string(root->typeName()) == name) return root;
  for (Node* child : root->getChildren())
    if (Node* found = FindNamed(child, name)) return found;
  return nullptr;
}

// A node counts as shown when it and every ancestor are visible, because hiding a parent leaves
// the child's own flag set. Null gives true, so callers test the pointer first.
bool ShownOnScreen(const Node* n) {
  for (; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

// The middle of the node's own content box, converted to world space, where touches are queued. A
// 100 by 40 button is touched at its local point (50, 20), wherever its parents have moved or
// scaled it.
Vec2 CentreOf(const Node* n) {
  engine::Size s = n->getContentSize();
  return n->convertToWorldSpace(Vec2(s.width / 2, s.height / 2));
}

// The cast also turns a null node into null, so a failed tag lookup can be passed straight in and
// yields -1. Text that does not start with a number yields 0, since atoi reads it that way.
int LabelNumber(Node* n) {
  auto* label = dynamic_cast<engine::Label*>(n);
  return label ? std::atoi(label->getString().c_str()) : -1;
}

// The number after `prefix` in a label's text ("X 2", "$ 150"); -1 otherwise.
int NumberAfter(const engine::Label* label, const char* prefix) {
  if (!label) return -1;
  const std::string& text = label->getString();
  // With the prefix "X ", the text "X 2" gives 2 and "$ 150" gives -1, which is how the item
  // screen tells an owned item from one for sale. A text shorter than the prefix fails the
  // comparison and gives -1 too.
  const size_t n = std::char_traits<char>::length(prefix);
  if (text.compare(0, n, prefix) != 0) return -1;
  return std::atoi(text.c_str() + n);
}

bool Contains(const std::vector<int>& v, int x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// Joins the numbers with spaces for the log: 3, 5 and 7 become "3 5 7", and an empty list becomes
// "none".
std::string ListText(const std::vector<int>& v) {
  std::string out;
  for (int x : v) out += (out.empty() ? "" : " ") + std::to_string(x);
  return out.empty() ? "none" : out;
}

// The role-info table's cells on show, in table order: only these can be
// touched.
std::vector<CRoleInfoCell*> CellsOnShow(engine::TableView* table) {
  std::vector<CRoleInfoCell*> cells;
  if (!table) return cells;
  // A cell counts when the centre of its button lies inside the view, because that centre is the
  // point tapAt() will touch. A row scrolled half out may therefore still be in the list.
  const engine::Rect view = table->getViewRect();
  for (engine::TableViewCell* c : table->getUsedCells()) {
    auto* cell = dynamic_cast<CRoleInfoCell*>(c);
    if (cell && cell->m_pButton && ShownOnScreen(cell->m_pButton) &&
        view.containsPoint(CentreOf(cell->m_pButton)))
      cells.push_back(cell);
  }
  // The table hands out its used cells in no order relied on here; shopAndWear() and
  // chooseSkills() both depend on the table's order, so it is restored by index.
  std::sort(cells.begin(), cells.end(),
            [](CRoleInfoCell* a, CRoleInfoCell* b) { return a->getIdx() < b->getIdx(); });
  return cells;
}

// A cell's price as its label shows it (not-owned pieces only); -1 otherwise.
int ShownPrice(const CRoleInfoCell* cell) {
  // An owned piece, a missing price label and a hidden one all give -1, which dearest() takes as
  // not for sale.
  if (cell->m_bHave || !cell->m_pPrice || !cell->m_pPrice->isVisible()) return -1;
  return LabelNumber(cell->m_pPrice);
}

// The visible page of a message box; -1 when none is.
int VisiblePage(Node* box) {
  // Looks at five consecutive page tags and returns the first visible one. Only the page's own
  // flag is tested, not its ancestors.
  for (int tag = CGameMessageBox::TAG_FIRST_PAGE; tag < CGameMessageBox::TAG_FIRST_PAGE + 5; ++tag)
    if (Node* page = FindNodeByTag(box, tag))
      if (page->isVisible()) return tag;
  return -1;
}

}  // namespace

SGoal SGoal::Story(int chapter, int difficulty) {
  SGoal g;
  g.kind = EKind::Story;
  g.chapter = chapter;
  g.difficulty = difficulty;
  return g;
}

SGoal SGoal::Endless(int wins) {
  SGoal g;
  g.kind = EKind::Endless;
  g.wins = wins;
  return g;
}

SGoal SGoal::Challenge() {
  SGoal g;
  g.kind = EKind::Challenge;
  return g;
}

SGoal SGoal::RoleInfo(bool chooseSkills, bool shop) {
  SGoal g;
  g.kind = EKind::RoleInfo;
  g.chooseSkills = chooseSkills;
  g.shop = shop;
  return g;
}

// Works on a copy, so it can be chained onto a factory call and leaves the goal it was called on
// unchanged.
SGoal SGoal::withItems(int slots) const {
  SGoal g = *this;
  g.items = slots;
  return g;
}

std::string SGoal::describe() const {
  char line[96];
  // The question mark remains only for a kind the switch does not know.
  std::string text = "?";
  switch (kind) {
    case EKind::Story:
      std::snprintf(line, sizeof line, "play story chapter %d to its end at difficulty %d", chapter,
                    difficulty);
      text = line;
      break;
    case EKind::Endless:
      std::snprintf(line, sizeof line, "play an endless run: %d wins, then a loss", wins);
      text = line;
      break;
    case EKind::Challenge:
      text = "play the challenge to its result";
      break;
    case EKind::RoleInfo:
      text = std::string("visit role info") + (chooseSkills ? ", choose the skills" : "") +
             (shop ? ", shop for equipment" : "") + " and wear the best owned pieces";
      break;
  }
  if (items > 0) text += ", taking " + std::to_string(items) + " items into each battle";
  return text;
}

std::vector<SGoal> WholeGameScript() {
  // Role info comes between the story and the other modes, so their battles
  // carry what it chose and bought.
  return {SGoal::Story(1).withItems(2), SGoal::RoleInfo(), SGoal::Endless(3),
          SGoal::Challenge().withItems(3)};
}

// Goals are stored as pending; none runs until start() is called.
CAutoPlayer::CAutoPlayer(std::vector<SGoal> script, uint32_t seed) : m_seed(seed) {
  for (SGoal& g : script) m_goals.push_back(SGoalResult{g, EGoalState::Pending, {}});
}

CAutoPlayer::~CAutoPlayer() {
  // The observer set in onBattle() captures this object, so it must be gone before the object is,
  // or the next game end would call into freed memory.
  if (m_observing) GameEvents::RemoveAllObservers(this);
}

void CAutoPlayer::start() {
  // Asserts raised before the run become the baseline, so noteAsserts() reports only those that
  // come after it.
  m_asserts = engine::assertCount();
  // Both C random generators are seeded, since rand() and drand48() keep separate state; the same
  // seed then restarts each of them at the same point.
  std::srand(m_seed);
  srand48(static_cast<long>(m_seed));
  if (!m_goals.empty()) {
    m_goals[0].state = EGoalState::Running;
    log("goal: " + m_goals[0].goal.describe());
  }
}

// True for an empty script, after the last goal, and after a failure, since finishGoal() moves the
// index past the end in that case. Use failed() to tell these apart.
bool CAutoPlayer::finished() const { return m_current >= m_goals.size(); }

bool CAutoPlayer::failed() const {
  for (const SGoalResult& g : m_goals)
    if (g.state == EGoalState::Failed) return true;
  return false;
}

// Null once the script is over. Screen handlers keep running after that, so each must test the
// result before using it.
SGoalResult* CAutoPlayer::goal() {
  return m_current < m_goals.size() ? &m_goals[m_current] : nullptr;
}

// Closes the running goal and starts the next; does nothing when the script is already over.
// Touches still queued are kept, so a handler may queue its exit tap before or after calling this.
// After a failure the later goals stay pending.
void CAutoPlayer::finishGoal(EGoalState state, const std::string& note) {
  SGoalResult* g = goal();
  if (!g) return;
  g->state = state;
  g->note = note;
  const char* word = state == EGoalState::Done ? "done" : "FAILED";
  log(std::string("goal ") + word + ": " + g->goal.describe() + (note.empty() ? "" : " — " + note));
  // A failed goal stops the script: what follows may depend on it.
  m_current = state == EGoalState::Failed ? m_goals.size() : m_current + 1;
  // Progress kept for one goal must not leak into the next: a leftover next-chapter flag, for one,
  // would make a new story goal for chapter 1 look for chapter 2.
  m_itemsChosen = 0;
  m_goingToNextChapter = false;
  m_onRoleScreen = false;
  if (SGoalResult* next = goal()) {
    next->state = EGoalState::Running;
    log("goal: " + next->goal.describe());
  }
}

void CAutoPlayer::log(const std::string& line) {
  if (onLog) onLog(line);
}

// Queues eight frames: the press, the release and six waits. Because update() makes no decision
// while the queue holds anything, the waits give the game time to respond before the next look.
void CAutoPlayer::tapAt(const Vec2& p) {
  m_queue.push_back({STouch::Down, p});
  m_queue.push_back({STouch::Up, p});
  wait(6);
}

// Moves in equal steps, the last of them exactly on b before the release. With 4 steps the finger
// passes 1/4, 1/2, 3/4 and the whole of the way, taking six frames in all. No waits are added, so
// the caller queues its own.
void CAutoPlayer::dragFromTo(const Vec2& a, const Vec2& b, int steps) {
  m_queue.push_back({STouch::Down, a});
  for (int i = 1; i <= steps; ++i)
    m_queue.push_back({STouch::Move, a + (b - a) * (static_cast<float>(i) / steps)});
  m_queue.push_back({STouch::Up, b});
}

void CAutoPlayer::wait(int frames) {
  for (int i = 0; i < frames; ++i) m_queue.push_back({STouch::Wait, Vec2()});
}

// Returns true when a tap was queued, which does not say that the game acted on it. A null, hidden
// or disabled target queues nothing and gives false, and handlers use that to try another button.
bool CAutoPlayer::tapNode(Node* n) {
  if (!n || !ShownOnScreen(n)) return false;
  if (auto* item = dynamic_cast<engine::MenuItem*>(n))
    if (!item->isEnabled()) return false;
  tapAt(CentreOf(n));
  return true;
}

bool CAutoPlayer::tapTag(int tag, Node* within) {
  // Without a starting node the whole running scene is searched, so the first node with that tag
  // wins even if it belongs to another layer.
  if (!within) within = engine::Director::instance().getRunningScene();
  return tapNode(FindNodeByTag(within, tag));
}

void CAutoPlayer::noteAsserts() {
  // An engine assert is the game's fault, not the script's: it is told with
  // what was on show, so a run's log says where to look.
  // Several in one frame are known by the last one's text.
  const uint64_t count = engine::assertCount();
  // The count only matters as a difference: going from 5 to 8 since the last look means three new
  // asserts, logged as x3.
  if (count == m_asserts) return;
  const uint64_t raised = count - m_asserts;
  m_asserts = count;
  char line[160];
  std::snprintf(line, sizeof line, "engine assert x%llu on %s (battle %zu, %.1f s in, move %d): ",
                static_cast<unsigned long long>(raised), m_screen.c_str(),
                m_battles.size() + (m_inBattle ? 1 : 0), m_battle.seconds, m_battle.moves);
  // The last text is stored once for each assert raised, so the list grows by the same number as
  // the count.
  for (uint64_t i = 0; i < raised; ++i) m_assertLines.push_back(engine::lastAssert());
  log(line + engine::lastAssert());
}

// One step per frame: report asserts, then either send a queued touch or look at the screen. The
// order of the checks matters, since a handler may count on a settled screen that is not in
// transition and on an empty queue.
void CAutoPlayer::update(float dt) {
  noteAsserts();
  engine::Director& d = engine::Director::instance();
  // One queued touch a frame; the director hands it to the screen next frame.
  if (!m_queue.empty()) {
    // Copied before the pop, which destroys the queued element.
    STouch t = m_queue.front();
    m_queue.pop_front();
    switch (t.kind) {
      case STouch::Down:
        d.queueTouchBegan(t.at);
        break;
      case STouch::Move:
        d.queueTouchMoved(t.at);
        break;
      case STouch::Up:
        d.queueTouchEnded(t.at);
        break;
      case STouch::Back:
        d.queueBackKey();
        break;
      case STouch::Wait:
        break;
    }
    // Battle time runs on while touches drain, but the time on screen does not. A jewel move
    // queues 30 frames of touches and waits, all of which count as battle seconds and none towards
    // the stall limit.
    if (m_inBattle) m_battle.seconds += dt;
    return;
  }

  engine::Scene* scene = d.getRunningScene();
  if (!scene || dynamic_cast<engine::TransitionScene*>(scene)) {
    // Forgetting the name during a transition makes the screen that follows count as new, even
    // when it has the same type as the one before, so its timers and flags start again.
    m_screen.clear();
    return;
  }
  CMyLayerBase* layer = ScreenLayer(scene);
  const std::string name = layer ? layer->typeName() : "";
  // Either a new scene or a different layer in the same scene counts as a new screen. The
  // per-screen flags reset here are what make the item and role-info handlers open a fresh visit
  // record.
  if (scene != m_lastScene || name != m_screen) {
    m_lastScene = scene;
    m_screen = name;
    m_onScreen = 0;
    m_shownReported = false;
    m_onItemScreen = false;
    m_onRoleScreen = false;
    if (m_inBattle && !dynamic_cast<CGameScene*>(layer)) m_inBattle = false;
  }
  m_onScreen += dt;
  // Reported slightly before the settle time ends, at 0.35 s against 0.4 s, so that a listener
  // sees the screen before a handler presses anything on it.
  if (!m_shownReported && m_onScreen >= kSettleSeconds - 0.05f) {
    m_shownReported = true;
    if (onScreenShown) onScreenShown(m_screen);
  }
  if (m_inBattle) m_battle.seconds += dt;
  if (!layer) return;

  SGoalResult* g = goal();
  const bool battle = dynamic_cast<CGameScene*>(layer) != nullptr;
  // Battles have a limit of their own. The time counts only frames in which the queue was empty,
  // so this catches a screen that offers nothing to do as well as one whose buttons have no
  // effect.
  if (g && m_onScreen > (battle ? battleStallSeconds : stallSeconds)) {
    finishGoal(EGoalState::Failed, "stuck on " + m_screen + " for " +
                                       std::to_string(static_cast<int>(m_onScreen)) + " s");
    return;
  }
  // Screens settle (their buttons fade in) before the player presses.
  if (m_onScreen < kSettleSeconds) return;

  // A message box over any screen is answered first.
  if (Node* box = FindNamed(scene, "CGameMessageBox")) {
    answerMessageBox(box);
    // If the box had no button to tap yet, nothing was queued and the screen's own handler gets
    // its turn below.
    if (!m_queue.empty()) return;
  }

  if (battle) {
    onBattle(layer);
  } else if (m_screen == "MainSceneSignLayer") {
    onSignIn(layer);
  } else if (m_screen == "CModeScene") {
    onMode();
  } else if (m_screen == "CChapterScene") {
    onChapters(layer);
  } else if (m_screen == "CStageScene") {
    onStages(layer);
  } else if (m_screen == "CItemSelectScene") {
    onItems(layer);
  } else if (m_screen == "CGameAccounts") {
    onStoryResult(layer);
  } else if (m_screen == "CChallengeAccount") {
    onChallengeResult(layer);
  } else if (m_screen == "CRandomItemScene") {
    onPrizeBoard(layer);
  } else if (m_screen == "CRoleInfoScene") {
    onRoleInfo(layer);
  } else if (m_screen == "CTempScene") {
    // The interlude opens the next endless battle by itself.
  } else if (m_onScreen > 3.0f) {
    // A screen the script has no use for: back out of it.
    log("back from " + m_screen);
    // The long wait keeps the back key from being sent again while the screen is still closing.
    m_queue.push_back({STouch::Back, Vec2()});
    wait(60);
  }
}

void CAutoPlayer::onSignIn(Node* layer) {
  // The sign-in button is tried first. Once it is hidden or disabled, tapTag() gives false and the
  // close button is pressed on a later look instead.
  if (tapTag(SIGN_BUTTON, layer)) {
    log("sign in for today");
    wait(120);
  } else if (tapTag(SIGN_CLOSE, layer)) {
    log("close the sign-in");
    wait(60);
  }
}

void CAutoPlayer::onMode() {
  SGoalResult* g = goal();
  if (!g) return;  // the script is over: the player rests at the hub
  switch (g->goal.kind) {
    case SGoal::EKind::Story:
      log("mode: story");
      tapTag(MODE_STORY);
      break;
    case SGoal::EKind::Endless:
      log("mode: endless");
      tapTag(MODE_ENDLESS);
      break;
    case SGoal::EKind::Challenge:
      log("mode: challenge");
      tapTag(MODE_CHALLENGE);
      break;
    case SGoal::EKind::RoleInfo:
      log("mode: role info");
      tapTag(MODE_ROLE_INFO);
      break;
  }
  wait(30);
}

void CAutoPlayer::onChapters(Node* layer) {
  SGoalResult* g = goal();
  auto* list = dynamic_cast<CChapterScene*>(layer);
  if (!g || g->goal.kind != SGoal::EKind::Story || !list || !list->getTableView()) {
    m_queue.push_back({STouch::Back, Vec2()});
    wait(60);
    return;
  }
  // Chapters count from 1 and table rows from 0. For a goal of chapter 1 this opens row 0, or row
  // 1 once onStages() has found the chapter won.
  const int chapter = g->goal.chapter + (m_goingToNextChapter ? 1 : 0);
  auto* row = dynamic_cast<CChapterCell*>(
      list->getTableView()->cellAtIndex(static_cast<unsigned>(chapter - 1)));
  if (!row || !row->m_pButton) {
    finishGoal(EGoalState::Failed, "chapter " + std::to_string(chapter) + " is not in the list");
    return;
  }
  if (row->m_pLock && row->m_pLock->isVisible()) {
    finishGoal(EGoalState::Failed, "chapter " + std::to_string(chapter) + " is locked");
    return;
  }
  log("chapter " + std::to_string(chapter));
  tapAt(CentreOf(row->m_pButton));
  wait(30);
}

void CAutoPlayer::onStages(Node* layer) {
  SGoalResult* g = goal();
  auto* grid = dynamic_cast<CStageScene*>(layer);
  if (!g || g->goal.kind != SGoal::EKind::Story || !grid || !grid->getScrollView()) {
    m_queue.push_back({STouch::Back, Vec2()});
    wait(60);
    return;
  }
  // The difficulty dialog lies over the grid, so it is answered before any tile is considered.
  if (CDifficuty* dialog = FindLayerOfType<CDifficuty>(grid)) {
    const int level = g->goal.difficulty;
    log("difficulty " + std::to_string(level));
    if (!tapTag(DIFFICULTY_EASY + level - 1, dialog)) {
      finishGoal(EGoalState::Failed, "difficulty " + std::to_string(level) + " is not open");
      return;
    }
    wait(30);
    return;
  }
  CStageService* stages = Stages();
  // Without a stage service the chapter is -1, which differs from any chapter numbered from 1. The
  // back branch is then taken before the service is used below.
  const int chapter = stages ? stages->m_nChapterID : -1;
  const int wanted = g->goal.chapter + (m_goingToNextChapter ? 1 : 0);
  if (chapter != wanted) {
    m_queue.push_back({STouch::Back, Vec2()});
    wait(60);
    return;
  }
  // The first open stage not yet won; in the next chapter, its first stage.
  const auto& tiles = grid->getScrollView()->getContainer()->getChildren();
  const int n = stages->getStageCount(chapter);
  for (int i = 0; i < n && i < static_cast<int>(tiles.size()); ++i) {
    const int stageID = stages->getStageID(chapter, i);
    auto* button = dynamic_cast<engine::MenuItem*>(FindNodeByTag(tiles[i], stageID));
    Node* star = FindNodeByTag(tiles[i], TILE_STAR);
    const bool won = star && star->isVisible();
    // Tiles are walked in order, and the first missing or disabled button ends the search just as
    // running out of tiles does. Won stages before it are passed over.
    if (!button || !button->isEnabled()) break;
    if (!won || m_goingToNextChapter) {
      log("stage " + std::to_string(stageID));
      tapNode(button);
      wait(20);
      return;
    }
  }
  // Every stage won: on to the next chapter.
  log("chapter " + std::to_string(chapter) + " is won; to the next chapter");
  // Remembered across screens: onChapters() now picks the following chapter, and this handler then
  // accepts that chapter and presses its first stage, won or not.
  m_goingToNextChapter = true;
  m_queue.push_back({STouch::Back, Vec2()});
  wait(60);
}

// Works in looks, each doing one thing: dismiss the guide, read one item, take one slot, and at
// last press start. A look that queued a tap returns, so the next one sees updated coins and slot
// states.
void CAutoPlayer::onItems(Node* layer) {
  auto* items = dynamic_cast<CItemSelectScene*>(layer);
  if (!items) return;
  if (items->getChildByTag(ITEM_GUIDE)) {
    log("read the items guide");
    tapAt(kMiddle);
    wait(30);
    return;
  }
  SGoalResult* g = goal();
  if (!g) {
    m_queue.push_back({STouch::Back, Vec2()});
    wait(60);
    return;
  }
  const int coins = LabelNumber(FindNodeByTag(layer, ITEM_COINS));
  // Opens one visit record per arrival; later looks at the same screen add to it.
  if (!m_onItemScreen) {
    m_onItemScreen = true;
    m_itemsChosen = 0;
    SItemVisit visit;
    visit.mode = Stages() ? Stages()->getGameMode() : -1;
    visit.coinsOnArrival = coins;
    m_itemVisits.push_back(visit);
  }
  SItemVisit& visit = m_itemVisits.back();
  // A goal may ask for more items than there are slots; the surplus is dropped.
  const int want = std::min(g->goal.items, CItemSelectScene::kSlots);
  if (want > 0) {
    // A slot not taken shows its item's name and description only while
    // chosen: the player reads each such item once, choosing it and putting
    // it back (one bought for the look is given back).
    for (int slot = want; slot < CItemSelectScene::kSlots; ++slot) {
      const CItemCellInfo& cell = items->slot(slot);
      if (cell.m_nItemID < 0 || cell.m_bChosen || Contains(m_itemsRead, cell.m_nItemID)) continue;
      // Exactly one of the two prefixes is expected to match. A price above the coins on hand
      // rules the item out, and so does a text with neither prefix. If the coin label cannot be
      // read, coins is -1 and every priced item is passed over.
      const int price = NumberAfter(cell.m_pText, "$ ");
      if (price > coins || (price < 0 && NumberAfter(cell.m_pText, "X ") < 0)) continue;
      Node* button = FindNodeByTag(layer, ITEM_SLOT + slot);
      if (!tapNode(button)) continue;
      // Choosing and putting back are queued together, with a pause between, so no other decision
      // can come between the two taps.
      wait(20);
      tapNode(button);
      wait(20);
      log("read item " + std::to_string(cell.m_nItemID) + " and put it back");
      m_itemsRead.push_back(cell.m_nItemID);
      visit.read.push_back(cell.m_nItemID);
      return;
    }
  }
  // One slot a look: the coin figure is read again after each purchase.
  while (m_itemsChosen < want) {
    // Advanced before the checks, so a slot that is empty, already chosen or too dear is not tried
    // again during this visit. With two items wanted, slots 0 and 1 each get one try.
    const int slot = m_itemsChosen++;
    const CItemCellInfo& cell = items->slot(slot);
    if (cell.m_nItemID < 0 || cell.m_bChosen) continue;
    SItemVisit::SPick pick;
    pick.slot = slot;
    pick.item = cell.m_nItemID;
    pick.ownedShown = NumberAfter(cell.m_pText, "X ");
    if (pick.ownedShown < 0) {
      pick.price = NumberAfter(cell.m_pText, "$ ");
      if (pick.price < 0) continue;  // a slot text the player cannot read
      if (pick.price > coins) {
        log("item " + std::to_string(pick.item) + " costs " + std::to_string(pick.price) +
            ", more than the " + std::to_string(coins) + " coins on hand");
        visit.unaffordable.push_back(pick.item);
        continue;
      }
    }
    if (!tapTag(ITEM_SLOT + slot, layer)) continue;
    log((pick.bought() ? "buy and choose item " : "choose owned item ") +
        std::to_string(pick.item) +
        (pick.bought() ? " for " + std::to_string(pick.price) + " coins"
                       : " (" + std::to_string(pick.ownedShown) + " owned)"));
    visit.chosen.push_back(pick);
    wait(20);
    return;
  }
  // The start button may need more than one look, but the picks and coins are settled at the
  // first. Filtering by the slots chosen now drops a pick whose tap did not take.
  if (visit.coinsAtStart < 0) {
    // What the battle takes: the picks whose slots show as chosen now.
    std::vector<SItemVisit::SPick> taken;
    for (const SItemVisit::SPick& p : visit.chosen)
      if (items->slot(p.slot).m_bChosen) taken.push_back(p);
    visit.chosen = taken;
    visit.coinsAtStart = coins;
    log("start the battle with " + std::to_string(taken.size()) + " items, " +
        std::to_string(coins) + " coins left");
  }
  tapTag(ITEM_START, layer);
  wait(60);
}

void CAutoPlayer::battleEnded(bool won) {
  // Runs from the game's end event. The second test makes a repeated event harmless, so a battle
  // is recorded once.
  if (!m_inBattle || m_battleOver) return;
  m_battleOver = true;
  m_battle.won = won;
  // This stores a copy. The result screens later fill in the shown coins and stars on that copy,
  // through m_battles.back(), while m_awaitingResult is set.
  m_battles.push_back(m_battle);
  m_awaitingResult = true;
  char line[128];
  std::snprintf(line, sizeof line,
                "battle %zu (mode %d, stage %d): %s in %.1f s, %d moves, %d skills",
                m_battles.size(), m_battle.mode, m_battle.stage, won ? "won" : "lost",
                m_battle.seconds, m_battle.moves, m_battle.skills);
  log(line);
  if (onBattleEnd) onBattleEnd(m_battles.back());
}

// Takes two looks: the first sends the back key, which brings up the pause panel, and the next
// finds the panel and presses its leave button.
void CAutoPlayer::leaveBattle(Node* layer) {
  if (Node* panel = layer->getChildByTag(CGameScene::kPausePanelTag)) {
    log("leave the battle");
    tapTag(PAUSE_LEAVE, panel);
    wait(60);
    return;
  }
  m_queue.push_back({STouch::Back, Vec2()});
  wait(10);
}

void CAutoPlayer::onBattle(Node* layer) {
  // The static cast is valid because update() calls this only after a dynamic cast to CGameScene
  // succeeded.
  auto* screen = static_cast<CGameScene*>(layer);
  CStageService* stages = Stages();
  if (!m_inBattle) {
    m_inBattle = true;
    m_battleOver = false;
    m_battle = SBattle();
    m_loadoutSeen = false;
    if (stages) {
      m_battle.mode = stages->getGameMode();
      m_battle.chapter = stages->m_nChapterID;
      m_battle.stage = stages->m_nStageID;
      m_battle.difficulty = stages->m_nDifficulty;
    }
    // The old observer is removed first, so one game end leads to one call however many battles
    // are played.
    if (m_observing) GameEvents::RemoveAllObservers(this);
    GameEvents::ObserveGameEnd(this, [this](bool won) { battleEnded(won); });
    m_observing = true;
  }
  SGoalResult* g = goal();
  // The wanted kind of battle for the goal on hand.
  int mode = -1;
  if (g && g->goal.kind == SGoal::EKind::Story) mode = ITEM_MODE_STORY;
  if (g && g->goal.kind == SGoal::EKind::Endless) mode = ITEM_MODE_ENDLESS;
  if (g && g->goal.kind == SGoal::EKind::Challenge) mode = ITEM_MODE_CHALLENGE;

  // Dialogs and guides take touches until they end.
  if (screen->getChildByTag(CGameScene::kDialogTag)) {
    // Handled before the mode check and the pause panel, because nothing else on the screen can be
    // pressed while a dialog is up.
    tapAt(kMiddle);
    wait(14);
    return;
  }
  if (screen->getChildByTag(CGameScene::kGuideTag)) {
    log("read the fight guide");
    tapAt(kMiddle);
    wait(20);
    return;
  }
  // With no goal, or with a role-info goal, mode is still -1, so a battle left over from an
  // earlier goal is abandoned here.
  if (mode != m_battle.mode) {
    leaveBattle(layer);
    return;
  }
  if (Node* panel = screen->getChildByTag(CGameScene::kPausePanelTag)) {
    tapTag(PAUSE_RESUME, panel);
    return;
  }
  // The story goal is reached once the next chapter's first battle is on.
  if (g->goal.kind == SGoal::EKind::Story && m_battle.chapter == g->goal.chapter + 1 &&
      screen->jewelPanel()) {
    // For a goal of chapter 1 this is the first battle seen with chapter 2 and its board in place.
    // That battle is not played out unless the next goal wants the same mode.
    finishGoal(EGoalState::Done, "chapter " + std::to_string(m_battle.chapter) + " entered");
    return;
  }
  if (m_battleOver) {
    // What follows the end: a closing dialog, a prize card, the result screen.
    const bool lostChallenge = m_battle.mode == ITEM_MODE_CHALLENGE && !m_battle.won;
    // The pause gives the end of the battle time to play. The back key queued here opens the pause
    // panel, and once the goal is closed the mode check above can lead to leaveBattle(), which
    // presses leave on it.
    if (lostChallenge && m_onScreen > 3.0f) {
      // Nothing follows a lost challenge: the player leaves by the pause panel.
      if (!screen->getChildByTag(CGameScene::kPausePanelTag)) {
        m_queue.push_back({STouch::Back, Vec2()});
        wait(10);
      }
      finishGoal(EGoalState::Done, "lost; the challenge shows no result after a loss");
      return;
    }
    return;
  }
  CJewelPanel* board = screen->jewelPanel();
  if (!board) return;
  if (!m_loadoutSeen) {
    // The skills the battle gave the player's slots.
    m_loadoutSeen = true;
    // Read once per battle, after the board exists. Slot order is kept, since the skill loop below
    // uses the slot number as an index into the loadout; null slots are skipped.
    CBattle* fight = CSingleton<CBattle>::g_pSingleton;
    if (fight && fight->m_pPlayer)
      for (const auto& skill : fight->m_pPlayer->m_vecSkill)
        if (skill) m_battle.loadout.push_back(skill->m_nID);
    for (int id : m_battle.loadout)
      if (!Contains(m_triedSkills, id)) m_triedSkills.push_back(id);
  }
  // An endless run idles once it has its wins, so the monster ends it.
  if (g->goal.kind == SGoal::EKind::Endless) {
    // Counted from the records of the whole run. With 3 wins wanted, the fourth battle gets no
    // moves, so the player stands still until it is lost and the prize board follows.
    int wins = 0;
    for (const SBattle& b : m_battles)
      if (b.mode == ITEM_MODE_ENDLESS && b.won) ++wins;
    if (wins >= g->goal.wins) return;
  }
  if (g->goal.skills) {
    for (int i = 0; i < 3; ++i) {
      if (!screen->isSkillReady(i)) continue;
      if (tapTag(kSkillButtons[i], layer)) {
        // Each press counts as a use, while the fired list holds a skill once however often it is
        // used. One skill is pressed per look, ahead of any jewel move.
        ++m_battle.skills;
        if (i < static_cast<int>(m_battle.loadout.size()) &&
            !Contains(m_battle.fired, m_battle.loadout[i]))
          m_battle.fired.push_back(m_battle.loadout[i]);
        wait(10);
        return;
      }
    }
  }
  SJewelMove move;
  // When the board offers no move at the moment, nothing is queued and the next frame looks again.
  if (!CJewelBot::FindMove(*board, move)) return;
  CJewelBot bot(board);
  dragFromTo(bot.CellToWorld(move.x1, move.y1), bot.CellToWorld(move.x2, move.y2), 4);
  ++m_battle.moves;
  // Time for the swap and what follows it to play out before the board is read again. Together
  // with the drag this makes 30 frames per move.
  wait(24);
}

void CAutoPlayer::onStoryResult(Node* layer) {
  SGoalResult* g = goal();
  if (m_awaitingResult && !m_battles.empty()) {
    SBattle& b = m_battles.back();
    // Read at the first look and kept, since later looks may come while the screen is closing. A
    // missing label is recorded as -1.
    b.shownCoins = LabelNumber(FindNodeByTag(layer, RESULT_COINS));
    b.shownStars = 0;
    for (int i = 0; i < 3; ++i)
      if (Node* star = FindNodeByTag(layer, RESULT_STAR + i)) b.shownStars += star->isVisible();
    m_awaitingResult = false;
    log("result: " + std::to_string(b.shownCoins) + " coins, " + std::to_string(b.shownStars) +
        " stars");
  }
  if (m_onScreen < 1.5f) return;  // the reward is shown before the buttons
  const bool won = !m_battles.empty() && m_battles.back().won;
  if (!g || g->goal.kind != SGoal::EKind::Story) {
    tapTag(RESULT_BACK, layer);
    wait(30);
    return;
  }
  if (!won) {
    log("retry the stage");
    // The back button is the fallback when retry is hidden or disabled, so a loss does not leave
    // the player stuck here.
    if (!tapTag(RESULT_RETRY, layer)) tapTag(RESULT_BACK, layer);
  } else if (tapTag(RESULT_NEXT, layer)) {
    log("next stage");
  } else {
    // No next stage: the story's end.
    tapTag(RESULT_BACK, layer);
    finishGoal(EGoalState::Done, "the story is finished");
  }
  wait(30);
}

void CAutoPlayer::onChallengeResult(Node* layer) {
  if (m_awaitingResult && !m_battles.empty()) {
    m_battles.back().shownCoins = LabelNumber(FindNodeByTag(layer, RESULT_COINS));
    m_awaitingResult = false;
    log("challenge result: " + std::to_string(m_battles.back().shownCoins) + " coins");
  }
  if (m_onScreen < 1.5f) return;
  tapTag(RESULT_BACK, layer);
  SGoalResult* g = goal();
  // The tap on back is already queued at this point and still goes out after the goal is closed.
  if (g && g->goal.kind == SGoal::EKind::Challenge) finishGoal(EGoalState::Done);
  wait(30);
}

void CAutoPlayer::onPrizeBoard(Node* layer) {
  if (m_awaitingResult && !m_battles.empty()) {
    m_battles.back().shownCoins =
        NumberAfter(dynamic_cast<engine::Label*>(FindNodeByTag(layer, PRIZE_COINS)), "X ");
    m_awaitingResult = false;
    log("prize board: " + std::to_string(m_battles.back().shownCoins) + " run coins");
  }
  if (m_onScreen < 1.5f) return;  // the prizes are shown before the exit
  SGoalResult* g = goal();
  // Reaching the prize board is what completes an endless goal, whether or not the exit button
  // below can be pressed.
  if (g && g->goal.kind == SGoal::EKind::Endless) finishGoal(EGoalState::Done);
  if (!tapTag(PRIZE_EXIT, layer)) {
    m_queue.push_back({STouch::Back, Vec2()});
    wait(60);
  }
  wait(30);
}

void CAutoPlayer::answerMessageBox(Node* box) {
  // Read before the tap, because the page tells what the box was asking and so how the answer is
  // to be recorded.
  const int page = VisiblePage(box);
  if (!tapTag(BOX_FIRST_BUTTON, box)) return;
  const int piece = m_askedPiece;
  // Cleared with each answer, so a later box is not taken for the answer to an old purchase. A
  // piece is noted as bought or refused only if shopAndWear() had asked for it during this visit.
  m_askedPiece = -1;
  SRoleVisit* visit = m_onRoleScreen && !m_roleVisits.empty() ? &m_roleVisits.back() : nullptr;
  if (page == BOX_PURCHASE_PAGE && visit && piece >= 0) {
    log("role info: buy piece " + std::to_string(piece));
    visit->bought.push_back(piece);
  } else if (page == BOX_NO_DIAMOND_PAGE && visit && piece >= 0) {
    log("role info: not enough diamonds for piece " + std::to_string(piece));
    visit->refused.push_back(piece);
    // Tells the Afford step of shopAndWear() to try again within the diamonds on hand.
    m_askRefused = true;
  } else if (page == BOX_NO_COIN_PAGE) {
    log("not enough coins");
  } else {
    log("close a message box (page " + std::to_string(page) + ")");
  }
  wait(20);
}

// Walks the tabs from left to right, with tab 0 holding skills and the later ones equipment. Each
// look presses at most one thing; a tab is finished when its handler reports that it touched
// nothing.
void CAutoPlayer::onRoleInfo(Node* layer) {
  auto* screen = dynamic_cast<CRoleInfoScene*>(layer);
  SGoalResult* g = goal();
  const bool mine = screen && g && g->goal.kind == SGoal::EKind::RoleInfo;
  if (mine && !m_onRoleScreen) {
    m_onRoleScreen = true;
    // A goal that does not choose skills starts at the first equipment tab.
    m_roleTab = g->goal.chooseSkills ? 0 : 1;
    m_tabStep = ETabStep::Ask;
    m_askedPiece = -1;
    m_wantSkills.clear();
    SRoleVisit visit;
    visit.diamondsOnArrival = LabelNumber(FindNodeByTag(layer, ROLE_DIAMONDS));
    m_roleVisits.push_back(visit);
  }
  // Reached when the last tab is done or when the screen does not belong to the current goal. In
  // the first case the visit is closed before leaving; in the second the player just goes back.
  if (!mine || m_roleTab >= CRoleInfoScene::kTabs) {
    if (mine) {
      SRoleVisit& visit = m_roleVisits.back();
      visit.diamondsLeft = LabelNumber(FindNodeByTag(layer, ROLE_DIAMONDS));
      finishGoal(EGoalState::Done, "skills in battle: " + ListText(visit.skillsIn) +
                                       "; worn: " + ListText(visit.worn) +
                                       "; bought: " + ListText(visit.bought) + "; " +
                                       std::to_string(visit.diamondsLeft) + " diamonds left");
    }
    tapTag(ROLE_BACK, layer);
    wait(30);
    return;
  }
  if (FindNamed(layer, "CGameGuide")) {
    log("read the role-info guide");
    tapAt(kMiddle);
    wait(30);
    return;
  }
  if (screen->currentTab() != m_roleTab) {
    tapTag(ROLE_TAB + m_roleTab, layer);
    wait(20);
    return;
  }
  const bool touched = m_roleTab == 0 ? chooseSkills(layer) : shopAndWear(layer);
  if (touched) return;
  ++m_roleTab;  // this tab is done
  m_tabStep = ETabStep::Ask;
}

// Returns true after queuing one tap and is called again on the next look, until what is in battle
// matches what is wanted. It then records the skills shown as in use and returns false.
bool CAutoPlayer::chooseSkills(Node* layer) {
  auto* screen = static_cast<CRoleInfoScene*>(layer);
  const std::vector<CRoleInfoCell*> cells = CellsOnShow(screen->table());
  // Chosen once per visit, so the target stays the same while skills are moved. With skills 1 to 4
  // on show and 1 and 2 already tried, the wanted list is 3, 4, 1.
  if (m_wantSkills.empty()) {
    // Skills not tried in a battle yet go first, then the tried ones, in
    // the table's order.
    for (int pass = 0; pass < 2; ++pass)
      for (CRoleInfoCell* c : cells)
        if (c->m_nSkillID >= 0 && Contains(m_triedSkills, c->m_nSkillID) == (pass == 1) &&
            static_cast<int>(m_wantSkills.size()) < kMaxSkillsInBattle)
          m_wantSkills.push_back(c->m_nSkillID);
    if (m_wantSkills.empty()) return false;
    log("role info: skills wanted in battle: " + ListText(m_wantSkills));
    if (cells.size() < screen->numberOfCellsInTableView(screen->table()))
      log("role info: only the skills on show were considered");
  }
  auto inUse = [](const CRoleInfoCell* c) {
    return c->m_pInUseMark && c->m_pInUseMark->isVisible();
  };
  // Out first, so no more than three are ever in and none is replaced.
  for (int pass = 0; pass < 2; ++pass) {
    for (CRoleInfoCell* c : cells) {
      const bool wanted = Contains(m_wantSkills, c->m_nSkillID);
      // On pass 0 this keeps skills that are in use and not wanted; on pass 1 it keeps those
      // wanted and not in use.
      if (c->m_nSkillID < 0 || inUse(c) != (pass == 0) || wanted == (pass == 0)) continue;
      log(std::string("role info: ") + (pass == 0 ? "take skill " : "put skill ") +
          std::to_string(c->m_nSkillID) + (pass == 0 ? " out of battle" : " into battle"));
      tapAt(CentreOf(c->m_pButton));
      wait(20);
      return true;
    }
  }
  std::vector<int>& in = m_roleVisits.back().skillsIn;
  in.clear();
  for (CRoleInfoCell* c : cells)
    if (c->m_nSkillID >= 0 && inUse(c)) in.push_back(c->m_nSkillID);
  return false;
}

// Takes a tab through Ask, Afford, Wear and Done. The step is advanced before it acts, so each one
// runs once per tab. A step with nothing to do calls the function again to go on to the next
// within the same look, while a tap returns true and lets update() answer the message box in
// between.
bool CAutoPlayer::shopAndWear(Node* layer) {
  auto* screen = static_cast<CRoleInfoScene*>(layer);
  SRoleVisit& visit = m_roleVisits.back();
  const std::vector<CRoleInfoCell*> cells = CellsOnShow(screen->table());
  const int diamonds = LabelNumber(FindNodeByTag(layer, ROLE_DIAMONDS));
  // The dearest piece on show not owned, within `budget` when one is given.
  auto dearest = [&](int budget) -> CRoleInfoCell* {
    // A budget of -1 means no limit. On equal prices the later piece wins: with 50, 80 and 80 on
    // show, no limit picks the last one, and a budget of 60 picks the 50.
    CRoleInfoCell* best = nullptr;
    for (CRoleInfoCell* c : cells) {
      const int price = ShownPrice(c);
      if (c->m_nEquipID < 0 || price < 0 || (budget >= 0 && price > budget)) continue;
      if (!best || price >= ShownPrice(best)) best = c;
    }
    return best;
  };
  auto ask = [&](CRoleInfoCell* c) {
    m_askedPiece = c->m_nEquipID;
    log("role info: ask for piece " + std::to_string(c->m_nEquipID) + " (" +
        std::to_string(ShownPrice(c)) + " diamonds, " + std::to_string(diamonds) + " on hand)");
    tapAt(CentreOf(c->m_pButton));
    wait(20);
  };
  // The index is valid here, since onRoleInfo() calls this only while a goal is running.
  const SGoal& goal = m_goals[m_current].goal;
  switch (m_tabStep) {
    case ETabStep::Ask:
      m_tabStep = ETabStep::Afford;
      m_askRefused = false;
      // Asks for the dearest piece whatever the diamonds on hand, so the game's refusal is
      // exercised when they fall short.
      if (CRoleInfoCell* c = goal.shop ? dearest(-1) : nullptr) {
        ask(c);
        return true;
      }
      return shopAndWear(layer);
    case ETabStep::Afford: {
      m_tabStep = ETabStep::Wear;
      // When the dearest was refused, the dearest the diamonds cover.
      if (CRoleInfoCell* c = goal.shop && m_askRefused ? dearest(diamonds) : nullptr) {
        ask(c);
        return true;
      }
      return shopAndWear(layer);
    }
    case ETabStep::Wear: {
      m_tabStep = ETabStep::Done;
      // The last owned piece in the table's order is the best of its kind.
      CRoleInfoCell* best = nullptr;
      for (CRoleInfoCell* c : cells)
        if (c->m_bHave && c->m_nEquipID >= 0) best = c;
      if (!best) {
        log("role info: nothing owned on tab " + std::to_string(m_roleTab));
        return false;
      }
      // Noted before the tap, so the visit lists the piece whether it was already worn or is put
      // on now.
      visit.worn.push_back(best->m_nEquipID);
      if (best->m_bInUse) {
        log("role info: piece " + std::to_string(best->m_nEquipID) + " is already worn");
        return false;
      }
      log("role info: wear piece " + std::to_string(best->m_nEquipID));
      tapAt(CentreOf(best->m_pButton));
      wait(20);
      return true;
    }
    case ETabStep::Done:
      break;
  }
  return false;
}

}  // namespace autoplay
