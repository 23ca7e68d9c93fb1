/*
 * Runs the daily sign-in from two stored numbers, the last signed day and the position in a
 * seven-day cycle. init() builds the nodes with the button disabled, then showSign() reads the
 * store, draws the stamps and decides whether today is open. sign() stamps the day, stores the new
 * state together with the reward, and starts a short timer that leaves for the mode screen.
 * refreshCells() redraws the cells from the cycle position and the open flag, so it must run after
 * either changes.
 */
#include "SignIn.h"

#include <string>

#include "GameTables.h"
#include "PlayerAttrib.h"
#include "ScreenDirectory.h"
#include "engine/clock.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/settings_store.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"

namespace {

constexpr const char* kCellsGraph = "scene/SignIn.ccbi";
constexpr const char* kStampPicture = "scene/signSign.png";
// These two keys name saved data. Under other names a player's progress would not be found and
// both reads would fall back to 0.
constexpr const char* kPreDayKey = "preDay";
constexpr const char* kKeepDayKey = "keepDay";
constexpr float kLeaveDelay = 0.3f;

// Texts of the sign-in (text table).
constexpr int kTextDay = 701;       // "Day %d"
constexpr int kTextCollect = 702;   // the button while today is open
constexpr int kTextTomorrow = 703;  // the button once today is signed

// Cell pictures of "scene/SignIn.plist" by state.
enum ECellState { CELL_FUTURE, CELL_TODAY, CELL_DONE };
// Indexed by ECellState, so the order here must match the enum.
const char* const kCellFrames[] = {"SignIn_Cell.png", "SignIn_Cell_Today.png",
                                   "SignIn_Cell_Done.png"};

// Entry 0 is day 1: four days on the upper row, three on the lower. The stamp container sits at
// the layer's origin, so these are layer coordinates.
const engine::Vec2 kSlots[MainSceneSignLayer::kDays] = {
    {145, 580}, {265, 580}, {385, 580}, {500, 580}, {190, 400}, {320, 400}, {445, 400},
};
const engine::Vec2 kStampOffset(30, 15);

// "Day %d" with the day's number (replaced by hand: the text is data).
std::string DayText(int day) {
  std::string text = GetString(kTextDay);
  // With "Day %d" and day 3 the two characters at position 4 are replaced, giving "Day 3". A text
  // without the placeholder gets a space and the number at its end.
  size_t at = text.find("%d");
  if (at == std::string::npos) return text + " " + std::to_string(day);
  return text.replace(at, 2, std::to_string(day));
}

// A missing node, a node that is not a sprite or a null frame leaves the cell's picture as it is.
void ShowCellFrame(engine::Node* cells, int tag, engine::SpriteFrame* frame) {
  auto* cell = dynamic_cast<engine::Sprite*>(FindNodeByTag(cells, tag));
  if (cell && frame) cell->setDisplayFrame(frame);
}

}  // namespace

engine::Vec2 MainSceneSignLayer::DaySlot(int day) {
  // Days count from 1 while the table counts from 0. A day outside 1 to 7 gets the default vector
  // instead of a read past the table.
  if (day < 1 || day > kDays) return engine::Vec2();
  return kSlots[day - 1];
}

const SGraphContract& MainSceneSignLayer::Contract() {
  static const SGraphContract contract = [] {
    SGraphContract c = {"MainSceneSignLayer", kCellsGraph, {}};
    c.tags.push_back({TAG_TITLE, ENodeKind::Label, "title"});
    c.tags.push_back({TAG_BUTTON_TITLE, ENodeKind::Label, "sign button's title"});
    c.tags.push_back({TAG_CLOSE_BUTTON, ENodeKind::MenuItem, "close without signing"});
    // Each tag is a base plus the day, so day 3 uses 1223, 1203, 1213 and 1233. The bases lie ten
    // apart, which keeps the seven days of one group clear of the next.
    for (int day = 1; day <= kDays; ++day) {
      c.tags.push_back({TAG_CELL + day, ENodeKind::Sprite, "day cell"});
      c.tags.push_back({TAG_DAY_LABEL + day, ENodeKind::Label, "day name"});
      c.tags.push_back({TAG_REWARD_LABEL + day, ENodeKind::Label, "day's reward"});
      c.tags.push_back({TAG_TODAY_MARK + day, ENodeKind::Sprite, "today's mark"});
    }
    return c;
  }();
  return contract;
}

MainSceneSignLayer* MainSceneSignLayer::create() { return CreateScreenLayer<MainSceneSignLayer>(); }

engine::Scene* MainSceneSignLayer::scene() {
  MainSceneSignLayer* layer = create();
  // showSign() uses the button and the stamp container, so it may only run on a layer whose init()
  // succeeded.
  if (layer) layer->showSign();
  return SceneWithLayer(layer);
}

bool MainSceneSignLayer::init() {
  engine::Sprite* background = engine::Sprite::create("scene/wrinima.png");
  if (!background) return false;
  background->setAnchorPoint(engine::Vec2(0, 0));
  background->setPosition(engine::Vec2(0, 0));
  addChild(background, -1);

  m_pBoard = engine::Sprite::create("scene/board.png");
  if (!m_pBoard) return false;
  m_pBoard->setPosition(engine::Vec2(320, 480));
  addChild(m_pBoard, 0, TAG_BOARD);

  m_pSignButton =
      engine::MenuItemImage::create("scene/sign.png", "scene/signLock.png", "scene/signDisable.png",
                                    [this](engine::Ref* sender) { sign(sender); });
  if (!m_pSignButton) return false;
  m_pSignButton->setTag(TAG_SIGN_BUTTON);
  m_pSignButton->setEnabled(false);  // until showSign() finds today open
  engine::Menu* menu = engine::Menu::create();
  menu->setPosition(engine::Vec2(310, 95));
  menu->addChild(m_pSignButton);
  // The 200 orders the menu among the board's own children only; against the layer's other
  // children the board's 0 counts.
  m_pBoard->addChild(menu, 200);

  // The cells' names, rewards and states, and the close button.
  m_pCells = AddNodeGraphFromFile(kCellsGraph);
  // The binder checks the graph against the contract. Every tag but the close button is looked up
  // just to prove it is there, since refreshCells() finds the nodes again by tag; the close button
  // is bound with its handler instead.
  CGraphBinder bind(Contract(), m_pCells);
  for (const SNodeTag& t : Contract().tags)
    if (t.tag != TAG_CLOSE_BUTTON) bind.get<engine::Node>(t.tag);
  bind.menuItem(TAG_CLOSE_BUTTON, [](engine::Ref*) { OpenScreen(EScreen::Mode); });
  if (!bind.ok()) return false;
  // Puts the cells between the board at 0 and the stamps at 2, so stamps are drawn over the cells.
  // It comes after the check because m_pCells must be a usable node here.
  reorderChild(m_pCells, 1);
  for (int state : {CELL_FUTURE, CELL_TODAY, CELL_DONE}) {
    m_pCellFrames[state] =
        engine::SpriteFrameCache::instance().spriteFrameByName(kCellFrames[state]);
    // A missing picture is logged but does not fail init(); ShowCellFrame() skips a null frame.
    if (!m_pCellFrames[state]) ENGINE_LOGE("sign-in: no cell picture %s", kCellFrames[state]);
  }

  m_pStamps = engine::Node::create();
  m_pStamps->setAnchorPoint(engine::Vec2(0, 0));
  m_pStamps->setPosition(engine::Vec2(0, 0));
  addChild(m_pStamps, 2, TAG_STAMPS);

  m_nCyclePosition = 0;
  // At this point the sign-in counts as closed at position 0, so all cells show as future days
  // until showSign() reads the store.
  refreshCells();
  return true;
}

void MainSceneSignLayer::onExit() {
  // Let go of the cell pictures before the layer base drops unused ones.
  for (auto& frame : m_pCellFrames) frame.reset();
  CMyLayerBase::onExit();
}

void MainSceneSignLayer::addStamp(int day) {
  engine::Sprite* stamp = engine::Sprite::create(kStampPicture);
  if (!stamp) return;
  stamp->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
  stamp->setPosition(DaySlot(day) + kStampOffset);
  m_pStamps->addChild(stamp, 1);
}

bool MainSceneSignLayer::IsOpenToday() {
  return engine::Clock::localDayOfYear() != engine::SettingsStore::instance().getInt(kPreDayKey, 0);
}

bool MainSceneSignLayer::showSign() {
  // Clearing first lets showSign() run again on the same layer without doubling the stamps.
  m_pStamps->removeAllChildren();
  engine::SettingsStore& store = engine::SettingsStore::instance();
  const int preDay = store.getInt(kPreDayKey, 0);
  int keepDay = store.getInt(kKeepDayKey, 0);
  // A damaged store must not draw stamps outside the board.
  if (keepDay < 0 || keepDay >= kDays) {
    ENGINE_LOGW("sign-in: stored keepDay %d is outside 0..6; the cycle starts again", keepDay);
    keepDay = 0;
  }
  m_nCyclePosition = keepDay;
  // A stored count of 3 stamps days 1 to 3. This uses the stored value, before a gap can set the
  // cycle position back to 0.
  for (int i = 0; i < keepDay; ++i) addStamp(i + 1);

  // With preDay 41 and keepDay 3, day 42 goes on at position 3 and offers day 4 for 500 coins; day
  // 43 drops to position 0 and offers day 1 for 200. On day 41 itself the sign-in is closed and
  // the position stays at 3.
  m_nToday = engine::Clock::localDayOfYear();
  m_bSignOpen = IsOpenToday();
  // Only the very next day goes on with the cycle; any other gap starts it again.
  if (m_bSignOpen && m_nToday != preDay + 1) m_nCyclePosition = 0;
  // Signed today already: the button must not pay a second time.
  m_pSignButton->setEnabled(m_bSignOpen);
  refreshCells();
  return m_bSignOpen;
}

void MainSceneSignLayer::sign(engine::Ref*) {
  if (!m_bSignOpen) return;
  // Cleared before anything is paid, so a second press during the leaving delay returns at the
  // check above.
  m_bSignOpen = false;
  const int p = m_nCyclePosition;
  addStamp(p + 1);
  m_pSignButton->setEnabled(false);

  {
    engine::SettingsStore& store = engine::SettingsStore::instance();
    // The day, the cycle and the coins change together or not at all.
    engine::SettingsStore::Batch batch(store);
    store.setInt(kPreDayKey, m_nToday);
    // Signing the seventh day, position 6, stores 0, so the next sign-in starts a new cycle.
    store.setInt(kKeepDayKey, (p + 1) % kDays);
    // The reward uses the position held before the step: position 0 pays 200, position 6 pays 800.
    const int reward = RewardForPosition(p);
    if (g_playerAttribute) {
      g_playerAttribute->MoneyIncome(MONEY_COIN, reward);  // stores "playerCoin"
    } else {
      // Without player attributes the coins are added straight to the stored total, inside the
      // same batch.
      store.setInt("playerCoin", store.getInt("playerCoin", 0) + reward);
    }
  }
  // m_nCyclePosition still holds p and nothing is open now, so this marks days 1 to p as done and
  // draws day p + 1 as a future day. The call after it corrects that one cell, so the order
  // matters.
  refreshCells();
  // The just-signed day keeps its stamp on a done cell.
  ShowCellFrame(m_pCells, TAG_CELL + p + 1, m_pCellFrames[CELL_DONE].get());
  scheduleOnce(
      "sssjj", [this](float dt) { sssjj(dt); }, kLeaveDelay);
}

void MainSceneSignLayer::sssjj(float) { OpenScreen(EScreen::Mode); }

void MainSceneSignLayer::refreshCells() {
  if (!m_pCells) return;
  // 0 matches no day, so once today is signed no cell is shown as today's and every today mark is
  // hidden.
  const int todayCell = m_bSignOpen ? m_nCyclePosition + 1 : 0;
  for (int day = 1; day <= kDays; ++day) {
    if (auto* name = dynamic_cast<engine::Label*>(FindNodeByTag(m_pCells, TAG_DAY_LABEL + day)))
      name->setString(DayText(day));
    if (auto* coins = dynamic_cast<engine::Label*>(FindNodeByTag(m_pCells, TAG_REWARD_LABEL + day)))
      coins->setString(std::to_string(RewardForPosition(day - 1)));
    // With position 3 and today open, days 1 to 3 are done, day 4 is today and days 5 to 7 are in
    // the future. Once signed, a reopened screen has position 4 and shows days 1 to 4 as done.
    const bool done = day <= m_nCyclePosition && day != todayCell;
    const int state = day == todayCell ? CELL_TODAY : done ? CELL_DONE : CELL_FUTURE;
    ShowCellFrame(m_pCells, TAG_CELL + day, m_pCellFrames[state].get());
    if (engine::Node* mark = FindNodeByTag(m_pCells, TAG_TODAY_MARK + day))
      mark->setVisible(day == todayCell);
  }
  if (auto* title = dynamic_cast<engine::Label*>(FindNodeByTag(m_pCells, TAG_BUTTON_TITLE))) {
    title->setString(GetString(m_bSignOpen ? kTextCollect : kTextTomorrow));
    // The kit's button titles: "text" on a live button, "greyLight" on a greyed one.
    title->setColor(m_bSignOpen ? engine::Color3B(0xff, 0xf6, 0xe0)
                                : engine::Color3B(0xc4, 0xc0, 0xcc));
  }
}
