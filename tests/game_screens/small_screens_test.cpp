// The small screens on the launched game: the daily sign-in over days and
// years, the settings' sliders and credits, the message box's pages and
// answers, the exit screen and the interlude between endless battles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ExitGameScene.h"
#include "GameMessageBox.h"
#include "GlobalConfig.h"
#include "Notify.h"
#include "PlayerAttrib.h"
#include "ScreenDirectory.h"
#include "SignIn.h"
#include "SoundHelper.h"
#include "StageService.h"
#include "SystemSet.h"
#include "TempScene.h"
#include "engine/control_slider.h"
#include "engine/label.h"
#include "engine/menu.h"
#include "engine/scroll_view.h"
#include "engine/settings_store.h"
#include "screen_fixture.h"

namespace {

using engine::SettingsStore;

// Noon, local time, of day `yday` (0 = 1 January) of `year`.
engine::TimeOfDay DayOfYear(int year, int yday) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = 0;
  // mktime carries days past 31 into later months, so yday needs no month table: in 2026 yday 72
  // is set as 73 January and comes out as 14 March.
  t.tm_mday = 1 + yday;
  t.tm_hour = 12;
  // A negative flag makes mktime work out whether daylight saving applies, so the result is noon
  // local time in summer as well as in winter.
  t.tm_isdst = -1;
  return engine::TimeOfDay{static_cast<int64_t>(std::mktime(&t)), 0};
}

// The layer type of the running scene's first layer, or "" (tests check
// where a screen went without including the screen it went to).
std::string RunningLayerName() {
  engine::Scene* s = engine::Director::instance().getRunningScene();
  // While a transition runs the running scene is the transition itself, so the name is "" until it
  // ends; tests call settle() before expectOpened() for this reason.
  if (!s || dynamic_cast<engine::TransitionScene*>(s) || s->getChildren().empty()) return "";
  return s->getChildren()[0]->typeName();
}

// Launches the game before each test, so every case works on the screens and the player record of
// a started game.
class SmallScreensTest : public testsupport::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    launch();
  }
  static SettingsStore& store() { return SettingsStore::instance(); }
  // Reads through the global on each call and keeps no pointer, so the amount is also right after
  // a relaunch() inside a test.
  static int coins() { return g_playerAttribute->m_nCoin; }
  // A screen change to `screen` followed.
  void expectOpened(EScreen screen) { EXPECT_EQ(ScreenName(screen), RunningLayerName()); }
};

// ---------------------------------------------------------------- sign-in

class SignInTest : public SmallScreensTest {
 protected:
  // Shows the sign-in on day `yday` of `year` with the stored cycle as given
  // (a negative value leaves the key absent).
  MainSceneSignLayer* openOn(int year, int yday, int preDay, int keepDay) {
    // The clock and the stored keys are set before the screen is created, so that it is built for
    // that day and cycle.
    engine::Clock::set(DayOfYear(year, yday));
    // A negative value only skips the write and removes nothing. A test that needs the key absent
    // after an earlier case must remove it first, as the table test below does.
    if (preDay >= 0) store().setInt("preDay", preDay);
    if (keepDay >= 0) store().setInt("keepDay", keepDay);
    return showScreen<MainSceneSignLayer>();
  }
  size_t stamps() const {
    // A missing stamp node also counts as 0, so a test that expects no stamps should first check
    // that the screen opened.
    engine::Node* n = node(MainSceneSignLayer::TAG_STAMPS);
    return n ? n->getChildren().size() : 0;
  }
  bool signButtonEnabled() const {
    auto* item = nodeAs<engine::MenuItem>(MainSceneSignLayer::TAG_SIGN_BUTTON);
    return item && item->isEnabled();
  }
};

// The pay follows the place in the cycle: with keepDay at 1 the next day pays 300, and with
// keepDay at 6 the seventh pays 800 and takes keepDay back to 0. Only the day number is compared,
// so 364 followed by 0 is treated as a missed day and pays 200.
TEST_F(SignInTest, EachDayPaysItsPlaceInTheCycle) {
  struct Case {
    const char* what;
    int year, today, preDay, keepDay;  // -1: absent
    bool open;
    size_t stampsBefore;
    int paid, keepAfter;
  } cases[] = {
      {"first sign-in ever", 2026, 72, -1, -1, true, 0, 200, 1},
      {"the next day", 2026, 73, 72, 1, true, 1, 300, 2},
      {"the seventh day", 2026, 80, 79, 6, true, 6, 800, 0},
      // A missed day starts again; the old stamps stay drawn until signing.
      {"after a missed day", 2026, 72, 70, 3, true, 3, 200, 1},
      {"last day of a year, then the first", 2026, 0, 364, 4, true, 4, 200, 1},
      {"twice on one day", 2026, 72, 72, 2, false, 2, 0, 2},
      // With no keys the stored day defaults to 0: on 1 January it counts as done.
      {"day 0 with no keys", 2026, 0, -1, -1, false, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    relaunch();
    // The keys left by the case before would otherwise stand in for the ones this case wants
    // absent.
    store().remove("preDay");
    store().remove("keepDay");
    // Read after the relaunch, since the coins paid in earlier cases add up and each case checks
    // only its own gain.
    const int before = coins();
    MainSceneSignLayer* sign = openOn(c.year, c.today, c.preDay, c.keepDay);
    ASSERT_NE(nullptr, sign);
    EXPECT_EQ(c.open, sign->isSignOpen());
    EXPECT_EQ(c.open, signButtonEnabled());
    EXPECT_EQ(c.stampsBefore, stamps());

    // The closed cases are tapped as well: their disabled button must pay 0 and leave keepDay as
    // it was.
    tap(MainSceneSignLayer::TAG_SIGN_BUTTON);
    EXPECT_EQ(before + c.paid, coins());
    // The stored coins must match at once, without waiting for the game to exit.
    EXPECT_EQ(before + c.paid, store().getInt("playerCoin", -1));
    // The default of -1 tells an absent key from a stored 0, which is what the seventh day leaves
    // behind.
    EXPECT_EQ(c.keepAfter, store().getInt("keepDay", -1));
    if (c.open) {
      EXPECT_EQ(c.today, store().getInt("preDay", -1));
      // This counts what is drawn, not the cycle: after a missed day the board goes from 3 stamps
      // to 4 while keepDay falls back to 1.
      EXPECT_EQ(c.stampsBefore + 1, stamps());
    }
    tap(MainSceneSignLayer::TAG_SIGN_BUTTON);  // a second tap pays nothing
    EXPECT_EQ(before + c.paid, coins());
  }
}

// A week of daily launches, then the eighth day starts the cycle again.
TEST_F(SignInTest, SevenDaysInARowThenTheEighth) {
  std::vector<int> paid;
  int start = coins();
  for (int day = 100; day < 108; ++day) {
    // The cycle has to survive through the store alone, because each day begins with a fresh
    // launch.
    relaunch();
    engine::Clock::set(DayOfYear(2026, day));
    ASSERT_TRUE(MainSceneSignLayer::create()->showSign()) << "day " << day;
    ASSERT_NE(nullptr, showScreen<MainSceneSignLayer>());
    // Day 100 shows 0 stamps and day 106 shows 6. Day 107 shows 0 again, because the seventh
    // sign-in put keepDay back to 0.
    EXPECT_EQ(static_cast<size_t>((day - 100) % 7), stamps()) << "day " << day;
    tap(MainSceneSignLayer::TAG_SIGN_BUTTON);
    paid.push_back(coins() - start);
    // Moving the start forward makes each entry in the list one day's pay and not a running total.
    start = coins();
  }
  EXPECT_EQ((std::vector<int>{200, 300, 400, 500, 600, 700, 800, 200}), paid);
  EXPECT_EQ(1, store().getInt("keepDay", -1));
  // Later the same day the sign-in is done.
  relaunch();
  EXPECT_FALSE(MainSceneSignLayer::create()->showSign());
}

TEST_F(SignInTest, CellsShowEachDaysRewardAndTodaysPlace) {
  // Yesterday was day 71 and two days are kept, so today is the third place in the cycle.
  MainSceneSignLayer* sign = openOn(2026, 72, 71, 2);
  ASSERT_NE(nullptr, sign);
  for (int day = 1; day <= MainSceneSignLayer::kDays; ++day) {
    SCOPED_TRACE(day);
    auto* reward = nodeAs<engine::Label>(MainSceneSignLayer::TAG_REWARD_LABEL + day);
    auto* name = nodeAs<engine::Label>(MainSceneSignLayer::TAG_DAY_LABEL + day);
    ASSERT_NE(nullptr, reward);
    ASSERT_NE(nullptr, name);
    // Day 1 gives 100 + 100 = 200 and day 7 gives 800, the same amounts that signing pays.
    EXPECT_EQ(std::to_string(100 + 100 * day), reward->getString());
    EXPECT_EQ("Day " + std::to_string(day), name->getString());
    EXPECT_EQ(day == 3, node(MainSceneSignLayer::TAG_TODAY_MARK + day)->isVisible());
    // Each cell sits where its day's stamp goes.
    engine::Vec2 at =
        node(MainSceneSignLayer::TAG_CELL + day)
            ->getParent()
            ->convertToWorldSpace(node(MainSceneSignLayer::TAG_CELL + day)->getPosition());
    // A cell's position is relative to its parent, so it is turned into world coordinates before
    // it is compared with the slot, which is shifted here by a fixed (30, 15).
    engine::Vec2 slot = MainSceneSignLayer::DaySlot(day) + engine::Vec2(30, 15);
    EXPECT_NEAR(slot.x, at.x, 0.5f);
    EXPECT_NEAR(slot.y, at.y, 0.5f);
  }
  EXPECT_EQ("Collect", nodeAs<engine::Label>(MainSceneSignLayer::TAG_BUTTON_TITLE)->getString());
}

TEST_F(SignInTest, SigningLeavesForTheModeScreen) {
  ASSERT_NE(nullptr, openOn(2026, 72, -1, -1));
  testsupport::LogCapture log;
  tap(MainSceneSignLayer::TAG_SIGN_BUTTON);
  // The two runs straddle the 0.3 s wait: after 0.2 s the screen is still there, after 0.4 s the
  // change has begun, and settle() lets it finish.
  runFor(0.2f);
  EXPECT_NE(nullptr, current<MainSceneSignLayer>()) << "it stays 0.3 s to show the stamp";
  runFor(0.2f);
  settle();
  expectOpened(EScreen::Mode);
}

TEST_F(SignInTest, TheCloseButtonLeavesWithoutSigning) {
  ASSERT_NE(nullptr, openOn(2026, 72, -1, -1));
  const int before = coins();
  testsupport::LogCapture log;
  tap(MainSceneSignLayer::TAG_CLOSE_BUTTON);
  settle();
  expectOpened(EScreen::Mode);
  EXPECT_EQ(before, coins());
  // The key was absent at the start, so -1 shows that closing wrote no cycle at all.
  EXPECT_EQ(-1, store().getInt("keepDay", -1));
}

// A damaged cycle in the store draws no stamps off the board.
TEST_F(SignInTest, AStoredCycleOutsideTheWeekStartsAgain) {
  // Day 71 was yesterday, so the day check alone would let the cycle go on; it is the 40, beyond a
  // week's places, that must send it back to 0 and a pay of 200.
  MainSceneSignLayer* sign = openOn(2026, 72, 71, 40);
  ASSERT_NE(nullptr, sign);
  EXPECT_EQ(0u, stamps());
  EXPECT_EQ(0, sign->cyclePosition());
  const int before = coins();
  tap(MainSceneSignLayer::TAG_SIGN_BUTTON);
  EXPECT_EQ(before + 200, coins());
}

// ---------------------------------------------------------------- settings

TEST_F(SmallScreensTest, SlidersApplyAndStoreTheirVolumesAndTheNextLaunchUsesThem) {
  // The first launch stored 50 for both.
  CSystemSet* set = showScreen<CSystemSet>();
  ASSERT_NE(nullptr, set);
  EXPECT_EQ(50.0f, set->musicSlider()->getValue());
  EXPECT_EQ(50.0f, set->soundSlider()->getValue());
  EXPECT_EQ("50", nodeAs<engine::Label>(CSystemSet::TAG_MUSIC_VALUE)->getString());

  set->musicSlider()->setValue(37);
  // The store keeps the slider's own scale while the audio engine takes a fraction: 37 is stored
  // and 0.37 is applied.
  EXPECT_EQ(37.0f, store().getFloat("music", -1));
  EXPECT_FLOAT_EQ(0.37f, getBGMVolume());
  EXPECT_FLOAT_EQ(0.37f, engine::AudioEngine::instance().getBackgroundMusicVolume());
  EXPECT_EQ("37", nodeAs<engine::Label>(CSystemSet::TAG_MUSIC_VALUE)->getString());

  // A finger on the sound track near its right end.
  engine::ControlSlider* sound = set->soundSlider();
  const engine::Size track = sound->getContentSize();
  // The touch goes through the input path, unlike setValue() above. Its exact value depends on the
  // track's geometry, so it is only checked to be near 90, and the later checks use the value that
  // was stored.
  tapAt(sound->convertToWorldSpace(engine::Vec2(track.width * 0.9f, track.height / 2)));
  const float soundValue = store().getFloat("sound", -1);
  EXPECT_NEAR(90.0f, soundValue, 3.0f);
  EXPECT_FLOAT_EQ(soundValue / 100, getSoundEffectsVolume());
  EXPECT_EQ(std::to_string(static_cast<int>(std::lround(soundValue))),
            nodeAs<engine::Label>(CSystemSet::TAG_SOUND_VALUE)->getString());

  relaunch();
  // Checked before the settings screen opens again, which proves that the launch itself applies
  // the stored volumes.
  EXPECT_FLOAT_EQ(0.37f, getBGMVolume());
  EXPECT_FLOAT_EQ(soundValue / 100, getSoundEffectsVolume());
  // The old pointer belongs to the screen from before the relaunch, so it must be fetched again
  // before use.
  set = showScreen<CSystemSet>();
  ASSERT_NE(nullptr, set);
  EXPECT_EQ(37.0f, set->musicSlider()->getValue());
  EXPECT_EQ(soundValue, set->soundSlider()->getValue());
}

TEST_F(SmallScreensTest, CreditsListTheProducersFromTheTop) {
  struct Case {
    const char* extra;  // appended to the shipped producer lines
    float offsetY;
  } cases[] = {{"", 270 - 30 * 7.0f}, {"Testing;Music", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    relaunch();
    CGlobalConfig* config = CSingleton<CGlobalConfig>::g_pSingleton;
    std::string extra = c.extra;
    config->analysisProducer(extra);
    const std::vector<std::string>& lines = config->getProducer();
    CSystemSet* set = showScreen<CSystemSet>();
    ASSERT_NE(nullptr, set);
    runFor(0.5f);  // the animated move
    engine::ScrollView* credits = set->credits();
    EXPECT_EQ(engine::Size(340, 30.0f * lines.size()), credits->getContentSize());
    EXPECT_EQ(engine::Vec2(0, c.offsetY), credits->getContentOffset());
    // Top to bottom in the producers' order.
    std::vector<std::string> shown;
    std::vector<float> tops;
    for (engine::Node* n : credits->getContainer()->getChildren())
      if (auto* l = dynamic_cast<engine::Label*>(n)) {
        EXPECT_EQ(1u, l->lines().size()) << l->getString() << " wraps onto its neighbour";
        EXPECT_GE(l->getFontSize(), 22.0f);
        // Inserting at the front reverses the child order, so the test expects the labels to have
        // been added from the last producer to the first.
        shown.insert(shown.begin(), l->getString());
        tops.insert(tops.begin(), l->getPosition().y);
      }
    EXPECT_EQ(lines, shown);
    ASSERT_FALSE(tops.empty());
    // Positions count up from the bottom: with seven lines the first label is at 30 * 6 = 180.
    EXPECT_EQ(30.0f * (lines.size() - 1), tops.front());
    // The first line shows at the top of the window.
    engine::Vec2 first =
        credits->getContainer()->convertToWorldSpace(engine::Vec2(0, tops.front() + 30));
    engine::Rect view = credits->getViewRect();
    // The first line's upper edge is its position plus the row height of 30, and it must meet the
    // top edge of the view.
    EXPECT_NEAR(view.maxY(), first.y, 0.5f);
  }
}

TEST_F(SmallScreensTest, SettingsBackFollowsTheReturnCode) {
  ASSERT_NE(nullptr, showScreen<CSystemSet>());
  pressBack();
  EXPECT_NE(nullptr, current<CSystemSet>()) << "the back key does nothing here";

  // Set while the screen is already open, so the code has to be read when the button is tapped and
  // not when the screen is created.
  g_playerAttribute->m_nSystemSetReturnScene = 0;  // names no screen
  tap(CSystemSet::TAG_BACK);
  settle();
  EXPECT_NE(nullptr, current<CSystemSet>());

  g_playerAttribute->m_nSystemSetReturnScene = RETURN_TO_MODE;
  testsupport::LogCapture log;
  tap(CSystemSet::TAG_BACK);
  settle();
  expectOpened(EScreen::Mode);
}

// ------------------------------------------------------------- message box

class MessageBoxTest : public SmallScreensTest {
 protected:
  void SetUp() override {
    SmallScreensTest::SetUp();
    owner_ = engine::Layer::create();
    owner_->setTouchEnabled(true);
    scene_ = engine::Scene::create();
    scene_->addChild(owner_);
    ASSERT_TRUE(show(scene_));
    GameEvents::ObserveMessageBoxAnswer(this, [this](int a) { answers_.push_back(a); });
  }
  void TearDown() override {
    // The observer's callback captures this fixture, so it is removed before the rest is torn
    // down.
    GameEvents::RemoveAllObservers(this);
    SmallScreensTest::TearDown();
  }
  // Takes a plain int so that tests can pass IDs that have no page, such as 5 and -1.
  CGameMessageBox* open(int id, const char* text) {
    CGameMessageBox* box = CGameMessageBox::create();
    if (!box) return nullptr;
    owner_->addChild(box, 10);
    box->setTxtInfo(static_cast<ENUM_MESSAGE_BOX_ID>(id), text);
    frames(1);
    return box;
  }
  engine::Layer* owner_ = nullptr;
  engine::Scene* scene_ = nullptr;
  std::vector<int> answers_;
};

TEST_F(MessageBoxTest, EachIDShowsItsPage) {
  struct Case {
    int id, page;
    bool takesText;
  } cases[] = {{0, 100, true},  {1, 101, false}, {2, 103, true}, {3, 102, false},
               {4, 104, false}, {5, -1, false},  {-1, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CGameMessageBox* box = open(c.id, "1234");
    ASSERT_NE(nullptr, box);
    engine::Vec2 first = node(100, box)->getPosition();
    for (int page = 100; page <= 104; ++page) {
      // For the IDs without a page, c.page is -1 and matches nothing, so all five pages must be
      // hidden. Note that ID 2 shows page 103 and ID 3 shows page 102.
      EXPECT_EQ(page == c.page, node(page, box)->isVisible()) << "page " << page;
      EXPECT_EQ(first, node(page, box)->getPosition()) << "pages share one place";
      // The same text tag is used inside each page, so the search has to start from the page and
      // not from the box.
      auto* text = nodeAs<engine::Label>(CGameMessageBox::TAG_PAGE_TEXT, node(page, box));
      ASSERT_NE(nullptr, text) << "page " << page;
      if (page == c.page && c.takesText) {
        EXPECT_EQ("1234", text->getString());
      } else if (page != 100 && page != 103) {
        // Pages 100 and 103 are left out because their text comes from the caller; the other three
        // must carry their own.
        EXPECT_FALSE(text->getString().empty()) << "page " << page << " says what happened";
      }
    }
    box->removeFromParent();
  }
}

TEST_F(MessageBoxTest, EachButtonAnswersAndClosesTheBox) {
  struct Case {
    int button, answer;
  } cases[] = {{CGameMessageBox::TAG_FIRST_BUTTON, 0}, {CGameMessageBox::TAG_SECOND_BUTTON, 1}};
  for (const Case& c : cases) {
    // Emptied for each button, so that the comparison below also catches a second answer to one
    // tap.
    answers_.clear();
    CGameMessageBox* box = open(MESSAGE_BOX_NO_COIN, nullptr);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(CGameMessageBox::kMenuTouchPriority,
              nodeAs<engine::Menu>(CGameMessageBox::TAG_MENU, box)->getTouchPriority());
    tap(c.button, box);
    EXPECT_EQ(std::vector<int>{c.answer}, answers_);
    // The box has left its owner by now, so the box pointer must not be used after the tap.
    EXPECT_TRUE(owner_->getChildren().empty()) << "the box closed itself";
  }
}

// The box's buttons come first, but a touch elsewhere still reaches the
// screen beneath.
TEST_F(MessageBoxTest, TouchesOffTheButtonsReachTheScreenBelow) {
  struct Counter : engine::Layer {
    // The comma counts the touch first and then returns true to claim it.
    bool onTouchBegan(engine::Touch*) override { return ++touches, true; }
    int touches = 0;
  };
  auto* below = new Counter();
  below->autorelease();
  below->setTouchEnabled(true);
  // Order -1 puts the counter beneath the owner layer, so a touch has to get past both the box and
  // the owner to be counted.
  scene_->addChild(below, -1);
  frames(1);
  CGameMessageBox* box = open(MESSAGE_BOX_TEXT, "hello");
  ASSERT_NE(nullptr, box);
  tapAt(engine::Vec2(320, 900));
  EXPECT_EQ(1, below->touches);
  EXPECT_TRUE(answers_.empty());
  tap(CGameMessageBox::TAG_FIRST_BUTTON, box);
  // The count stays at 1, because a touch that hits a button is used up by the menu and does not
  // go on to the layer below.
  EXPECT_EQ(1, below->touches);
  EXPECT_EQ(std::vector<int>{0}, answers_);
}

// -------------------------------------------------------- exit, interlude

TEST_F(SmallScreensTest, TheExitScreenEndsTheApplicationWithTheRecordIntact) {
  g_playerAttribute->MoneyIncome(MONEY_COIN, 1234);
  // Taken after the income, so the relaunch below must bring back the 1234 added coins too.
  const int coinsBefore = coins();
  ASSERT_TRUE(show(engine::Scene::create()));
  OpenScreen(EScreen::ExitGame);
  frames(2);
  EXPECT_FALSE(engine::Director::instance().isEnded()) << "it ends once its fade has finished";
  // The extra 0.1 s carries the clock past the end of the fade, as the application is still
  // running two frames after the call.
  runFor(kScreenChangeSeconds + 0.1f);
  EXPECT_TRUE(engine::Director::instance().isEnded());
  EXPECT_EQ(nullptr, engine::Director::instance().getRunningScene());

  relaunch();
  EXPECT_EQ(coinsBefore, coins());
  EXPECT_EQ(coinsBefore, store().getInt("playerCoin", -1));
}

TEST_F(SmallScreensTest, TheInterludePicksAnEndlessRowAndOpensTheNextEndlessBattle) {
  CStageService* stages = CSingleton<CStageService>::g_pSingleton;
  for (int64_t second : {1773482400LL, 1773482401LL, 1773482402LL}) {
    SCOPED_TRACE(second);
    stages->m_nEndlessBaseID = 1201;
    // No row has this ID, so the check below can only pass if the interlude wrote a new one.
    stages->m_nStageInfoID = -1;
    engine::Clock::set(engine::TimeOfDay{second, 0});
    std::srand(static_cast<unsigned>(second));
    // Repeats the draw the screen should make after seeding from the clock's second, giving a row
    // from 1201 to 1210. The test's own draw moves the generator on, so a screen that did not seed
    // again would take the next number instead.
    const int expected = 1201 + std::rand() % 10;
    // Created inside the loop, so that each round looks only at its own log lines.
    testsupport::LogCapture log;
    ASSERT_NE(nullptr, showScreen<CTempScene>());
    EXPECT_EQ(expected, stages->m_nStageInfoID);
    EXPECT_EQ("Level 2", nodeAs<engine::Label>(CTempScene::TAG_LEVEL)->getString());
    pressBack();
    runFor(0.8f);
    EXPECT_NE(nullptr, current<CTempScene>()) << "the back key does nothing; 1 s passes first";
    EXPECT_FALSE(log.contains("game mode 1"));
    // Together with the 0.8 s above this makes 1.2 s, just past the one second the interlude
    // waits.
    runFor(0.4f);
    settle();
    EXPECT_EQ(nullptr, current<CTempScene>()) << "the next endless battle opened";
  }
}

}  // namespace
