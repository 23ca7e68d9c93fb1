// A scripted player: it plays the running game through touches only, the way
// a person does. After every frame it looks at the running screen (the layer
// of the running scene, by its type name), finds the node it wants by tag and
// queues a touch at the centre of that node's box through the director's
// input queue (one touch event a frame). Battles are played by the
// move-finding bot (CJewelBot) and the player's skills.
//
// What it does comes from a short script of goals, played in order:
//   SGoal::Story(1)        every stage of chapter 1 until the last is won,
//                          then into the first battle of chapter 2
//   SGoal::Endless(3)      an endless run: three battles won by the bot, then
//                          idle until the monster wins, then the prize board
//   SGoal::Challenge()     a challenge battle to its result screen
//   SGoal::RoleInfo()      the role-info screen: the skills tab puts up to
//                          three skills into battle, those no battle it
//                          played has carried first; each equipment tab
//                          asks for the dearest piece not owned (bought
//                          when the diamonds cover it, else the dearest one
//                          they do cover), then wears the best piece owned
//   .withItems(2)          the item screen before each of the goal's battles
//                          chooses the first two slots, buying an item not
//                          owned when the coins cover it; an item in the
//                          other slots is read about once (chosen and put
//                          back, which gives back what it cost)
// Anything in the way (the daily sign-in, dialogs, guides, message boxes) is
// answered as it comes. A goal that stays on one screen too long ends as
// failed with a line saying why; the player then stops.
//
// Deterministic for a given seed: the seed goes to the C library's random
// generators at start(), and every decision depends only on what the screens
// show, so a fixed frame time gives the same game each run.
//
// Lifetimes: the player borrows nothing between frames; it finds the screen's
// nodes again on every update. It must be updated on the thread that runs the
// director, after each frame.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/geometry.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace autoplay {

struct SGoal {
  enum class EKind { Story, Endless, Challenge, RoleInfo };
  EKind kind = EKind::Story;
  int chapter = 1;     // Story: the chapter to play through
  int difficulty = 1;  // 1 easy, 2 normal, 3 hard
  int wins = 0;        // Endless: battles the bot wins before it idles
  int items = 0;       // item slots to choose before each battle (bought if not owned)
  bool skills = true;  // use the player's skills when they are ready
  // RoleInfo: choose the skills that go into battle; shop for equipment.
  bool chooseSkills = true;
  bool shop = true;

  static SGoal Story(int chapter, int difficulty = 1);
  static SGoal Endless(int wins);
  static SGoal Challenge();
  static SGoal RoleInfo(bool chooseSkills = true, bool shop = true);
  SGoal withItems(int slots) const;
  std::string describe() const;
};

// One visit of the item screen, as its labels showed it.
struct SItemVisit {
  struct SPick {
    int slot = -1, item = -1;
    int ownedShown = -1;  // the count the slot showed ("X n"); -1 when it showed a price
    int price = -1;       // the price it showed ("$ p"); -1 when owned
    bool bought() const { return ownedShown < 0; }
  };
  int mode = -1;
  int coinsOnArrival = -1;        // the screen's coin figure before the first touch
  int coinsAtStart = -1;          // and when the battle was started
  std::vector<SPick> chosen;      // the slots chosen when the battle was started
  std::vector<int> unaffordable;  // items wanted whose price the coins did not cover
  std::vector<int> read;          // items chosen to read about, then put back
};

// One visit of the role-info screen, as its labels and cells showed it.
struct SRoleVisit {
  std::vector<int> skillsIn;  // the skills in battle when the skills tab was left
  std::vector<int> worn;      // the pieces chosen to wear (worn already or now)
  std::vector<int> bought;    // pieces bought with diamonds
  std::vector<int> refused;   // pieces asked for that the diamonds did not cover
  int diamondsOnArrival = -1, diamondsLeft = -1;
};

// One battle as the player saw it.
struct SBattle {
  int mode = -1;  // 0 story, 1 endless, 2 challenge
  int chapter = -1, stage = -1, difficulty = -1;
  bool won = false;
  float seconds = 0;  // game time from the first move to the end
  int moves = 0, skills = 0;
  int shownCoins = -1;       // the result screen's coin figure, when one was shown
  int shownStars = -1;       // the story result's stars
  std::vector<int> loadout;  // the skills in the battle's skill slots, in slot order
  std::vector<int> fired;    // those the player fired, each once, in first-use order
};

// The whole game as ./play --autoplay plays it: chapter 1 into chapter 2 with
// two items a battle, role info, an endless run, then the challenge with
// three items.
std::vector<SGoal> WholeGameScript();

enum class EGoalState { Pending, Running, Done, Failed };

struct SGoalResult {
  SGoal goal;
  EGoalState state = EGoalState::Pending;
  std::string note;  // why it failed, or what it could not reach
};

class CAutoPlayer {
 public:
  explicit CAutoPlayer(std::vector<SGoal> script, uint32_t seed = 1);
  ~CAutoPlayer();
  CAutoPlayer(const CAutoPlayer&) = delete;
  CAutoPlayer& operator=(const CAutoPlayer&) = delete;

  // Seeds the random generators; call once before the game's first frame.
  void start();
  // Looks at the running screen and queues at most one touch for the next
  // frame. `dt` is the frame's time in seconds.
  void update(float dt);

  // Takes note of engine asserts raised since the last update (update does
  // this itself; call it once more after the last frame).
  void noteAsserts();

  bool finished() const;  // every goal done, or one failed
  bool failed() const;
  const std::vector<SGoalResult>& goals() const { return m_goals; }
  const std::vector<SBattle>& battles() const { return m_battles; }
  const std::vector<SItemVisit>& itemVisits() const { return m_itemVisits; }
  const std::vector<SRoleVisit>& roleVisits() const { return m_roleVisits; }
  // The engine asserts raised while playing (the game's faults), in order.
  const std::vector<std::string>& asserts() const { return m_assertLines; }
  // The type name of the screen on show ("" during a screen change).
  const std::string& screen() const { return m_screen; }
  // Called once a new screen has settled, before the player touches it (for
  // pictures).
  std::function<void(const std::string& screen)> onScreenShown;
  // Called when a battle ends.
  std::function<void(const SBattle&)> onBattleEnd;
  // Everything the player decided, one line each (for the log).
  std::function<void(const std::string& line)> onLog;

  // How long one screen may stay before the goal counts as stuck, seconds.
  float stallSeconds = 30.0f;
  float battleStallSeconds = 900.0f;

 private:
  struct STouch {
    enum { Down, Move, Up, Back, Wait } kind;
    engine::Vec2 at;
  };
  SGoalResult* goal();
  void finishGoal(EGoalState state, const std::string& note = {});
  void log(const std::string& line);
  void tapAt(const engine::Vec2& p);
  void dragFromTo(const engine::Vec2& a, const engine::Vec2& b, int steps);
  void wait(int frames);
  bool tapNode(engine::Node* n);
  bool tapTag(int tag, engine::Node* within = nullptr);

  void onSignIn(engine::Node* layer);
  void onMode();
  void onChapters(engine::Node* layer);
  void onStages(engine::Node* layer);
  void onItems(engine::Node* layer);
  void onBattle(engine::Node* layer);
  void onStoryResult(engine::Node* layer);
  void onChallengeResult(engine::Node* layer);
  void onPrizeBoard(engine::Node* layer);
  void onRoleInfo(engine::Node* layer);
  bool chooseSkills(engine::Node* layer);
  bool shopAndWear(engine::Node* layer);
  void answerMessageBox(engine::Node* box);
  void leaveBattle(engine::Node* layer);
  void battleEnded(bool won);

  std::vector<SGoalResult> m_goals;
  size_t m_current = 0;
  uint32_t m_seed;
  std::deque<STouch> m_queue;
  std::vector<SBattle> m_battles;
  std::string m_screen;
  engine::Scene* m_lastScene = nullptr;
  float m_onScreen = 0;  // seconds the current screen has been on show
  bool m_shownReported = false;
  float m_sinceAction = 0;

  // The battle in progress.
  bool m_inBattle = false;
  bool m_battleOver = false;
  bool m_awaitingResult = false;
  SBattle m_battle;
  int m_itemsChosen = 0;
  std::vector<SItemVisit> m_itemVisits;
  bool m_onItemScreen = false;   // m_itemVisits.back() is the visit in progress
  std::vector<int> m_itemsRead;  // items whose slot was read once already
  bool m_goingToNextChapter = false;
  bool m_observing = false;
  bool m_loadoutSeen = false;
  uint64_t m_asserts = 0;
  // The role-info visit in progress: the tab to work on and how far it got.
  std::vector<SRoleVisit> m_roleVisits;
  bool m_onRoleScreen = false;
  int m_roleTab = 0;
  enum class ETabStep { Ask, Afford, Wear, Done } m_tabStep = ETabStep::Ask;
  int m_askedPiece = -1;  // the piece whose message box is awaited
  bool m_askRefused = false;
  std::vector<int> m_wantSkills;   // chosen once per visit
  std::vector<int> m_triedSkills;  // skills in any battle's loadout so far
  std::vector<std::string> m_assertLines;
};

}  // namespace autoplay
