// The small screens drawn offscreen as a player sees them, with checks of
// what must show where: the sign-in's stamps, today's cell and the button,
// the settings' slider fills and values, the message box's page and answers,
// the interlude's level and the exit screen's farewell. The pictures are
// written to pictures/SmallScreensPictures.*.png in the build folder.
#include <ctime>

#include "GameMessageBox.h"
#include "ScreenDirectory.h"
#include "SignIn.h"
#include "StageService.h"
#include "SystemSet.h"
#include "TempScene.h"
#include "engine/control_slider.h"
#include "engine/settings_store.h"
#include "screen_pictures.h"

namespace {

using engine::Color4B;
using engine::Rect;

const Color4B kGreen(82, 201, 74, 255);  // "green": the action that goes on
const Color4B kRed(245, 73, 63, 255);    // "red": leaving, the stamp
const Color4B kGold(255, 201, 60, 255);  // "gold": rims, fills
const Color4B kTrough(14, 8, 24, 255);   // "barBack"

Rect Around(float x, float y, float w, float h) { return Rect(x - w / 2, y - h / 2, w, h); }

class SmallScreensPictures : public testsupport::ScreenPictureTest {
 protected:
  void SetUp() override {
    ScreenPictureTest::SetUp();
    launch();
  }
  static engine::Vec2 cellCentre(int day) {
    return MainSceneSignLayer::DaySlot(day) + engine::Vec2(30, 15);
  }
};

TEST_F(SmallScreensPictures, SignInOnTheThirdDayOfAStreak) {
  std::tm noon{};
  noon.tm_year = 126;
  noon.tm_mday = 73;  // day 72 of 2026
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  engine::Clock::set(engine::TimeOfDay{static_cast<int64_t>(std::mktime(&noon)), 0});
  engine::SettingsStore::instance().setInt("preDay", 71);
  engine::SettingsStore::instance().setInt("keepDay", 2);
  ASSERT_NE(nullptr, showScreen<MainSceneSignLayer>());
  snap("open");

  // Days 1 and 2 carry their red stamps; days 3 to 7 none.
  for (int day = 1; day <= 7; ++day) {
    engine::Vec2 c = cellCentre(day);
    const int red = countNear(Around(c.x, c.y, 50, 50), kRed, 60);
    if (day <= 2) {
      EXPECT_GT(red, 600) << "day " << day << " shows its stamp";
    } else {
      EXPECT_LT(red, 50) << "day " << day << " has no stamp yet";
    }
    // Each cell shows its name and its reward.
    EXPECT_GT(variety(Around(c.x, c.y + 52, 70, 20), 2), 4) << "day " << day << " name";
    EXPECT_GT(variety(Around(c.x, c.y - 44, 70, 26), 2), 4) << "day " << day << " reward";
  }
  // Today's cell glows gold round its edge; tomorrow's does not.
  const engine::Vec2 today = cellCentre(3), tomorrow = cellCentre(4);
  EXPECT_GT(countNear(Around(today.x - 48, today.y, 8, 100), kGold, 50), 200);
  EXPECT_LT(countNear(Around(tomorrow.x - 48, tomorrow.y, 8, 100), kGold, 50), 100);
  // The sign button is green and titled.
  EXPECT_GT(countNear(Around(330, 215, 240, 70), kGreen, 60), 4000);
  EXPECT_GT(variety(Around(330, 218, 160, 30), 2), 6);

  tap(MainSceneSignLayer::TAG_SIGN_BUTTON);
  snap("signed");
  EXPECT_GT(countNear(Around(today.x, today.y, 50, 50), kRed, 60), 600) << "today's stamp";
  EXPECT_LT(countNear(Around(330, 215, 240, 70), kGreen, 60), 200) << "the button is greyed";
}

TEST_F(SmallScreensPictures, SettingsShowEachVolumeAndTheCredits) {
  CSystemSet* set = showScreen<CSystemSet>();
  ASSERT_NE(nullptr, set);
  set->musicSlider()->setValue(37);
  set->soundSlider()->setValue(80);
  runFor(0.5f);
  snap("volumes");

  // The fill reaches the knob and no further: the track spans 265..485.
  const float musicKnob = 265 + 0.37f * 220, soundKnob = 265 + 0.8f * 220;
  EXPECT_GT(countNear(Around(290, 510, 20, 10), kGold, 60), 60) << "music fill";
  EXPECT_GT(countNear(Around(musicKnob + 60, 510, 40, 10), kTrough, 30), 250) << "music rest";
  EXPECT_GT(countNear(Around(musicKnob, 510, 30, 30), kGold, 60), 200) << "music knob";
  EXPECT_GT(countNear(Around(soundKnob - 60, 390, 40, 10), kGold, 60), 150) << "sound fill";
  EXPECT_GT(countNear(Around(475, 390, 10, 10), kTrough, 30), 40) << "sound rest";
  // Values beside the sliders, names and icons before them.
  EXPECT_GT(variety(Around(548, 510, 50, 30), 2), 4);
  EXPECT_GT(variety(Around(548, 390, 50, 30), 2), 4);
  EXPECT_GT(variety(Around(310, 550, 90, 30), 2), 4);
  EXPECT_GT(variety(Around(180, 390, 60, 60), 2), 6);
  // The first credit line at the top of the window, the logo plaque above all.
  EXPECT_GT(variety(Around(320, 299, 300, 24), 2), 4);
  EXPECT_GT(countNear(Around(320, 790, 300, 60), kRed, 70), 3000);
  // The back button top left.
  EXPECT_GT(variety(Around(60, 900, 80, 80), 4), 8);
}

// At 0 the knob keeps clear of the icon before it, and the credits heading keeps
// clear of the sound slider above it and of the first credit line below it:
// the strips between them show nothing but the panel.
TEST_F(SmallScreensPictures, SettingsKeepAirBetweenIconsKnobsAndTheCredits) {
  CSystemSet* set = showScreen<CSystemSet>();
  ASSERT_NE(nullptr, set);
  set->musicSlider()->setValue(0);
  set->soundSlider()->setValue(0);
  runFor(0.5f);
  snap("at zero");
  for (float y : {510.0f, 390.0f}) {
    SCOPED_TRACE(y);
    EXPECT_LE(variety(Around(228, y, 8, 40), 1), 3) << "the icon and the knob at 0 touch";
  }
  EXPECT_LE(variety(Around(320, 352, 200, 10), 1), 3) << "the heading touches the slider";
  EXPECT_GT(variety(Around(320, 327, 120, 20), 1), 4) << "the heading is drawn";
}

TEST_F(SmallScreensPictures, APurchaseToConfirm) {
  auto* base = new CMyLayerBase();
  base->autorelease();
  ASSERT_TRUE(show(SceneWithLayer(base)));
  CGameMessageBox* box = CGameMessageBox::create();
  ASSERT_NE(nullptr, box);
  base->addChild(box);
  box->setTxtInfo(MESSAGE_BOX_CONFIRM_PURCHASE, "250");
  frames(2);
  snap("confirm");
  EXPECT_GT(countNear(Around(320, 420, 240, 60), kGreen, 60), 4000) << "OK";
  EXPECT_GT(countNear(Around(320, 300, 240, 60), kRed, 60), 4000) << "Cancel";
  EXPECT_GT(variety(Around(360, 578, 100, 50), 2), 4) << "the price";
  EXPECT_GT(variety(Around(320, 650, 300, 30), 2), 4) << "the question";
  EXPECT_GT(countNear(Around(320, 738, 300, 40), kRed, 70), 2000) << "the title ribbon";
}

// The longest page titles must stay on the ribbon's red body (x 170 to 470):
// title-coloured pixels just past either end mean the words spill over it.
TEST_F(SmallScreensPictures, LongPageTitlesStayOnTheirRibbon) {
  const Color4B kTitle(255, 246, 224, 255);  // "text"
  for (ENUM_MESSAGE_BOX_ID page : {MESSAGE_BOX_NO_DIAMOND, MESSAGE_BOX_NO_COIN}) {
    SCOPED_TRACE(page);
    auto* base = new CMyLayerBase();
    base->autorelease();
    ASSERT_TRUE(show(SceneWithLayer(base)));
    CGameMessageBox* box = CGameMessageBox::create();
    ASSERT_NE(nullptr, box);
    base->addChild(box);
    box->setTxtInfo(page, "");
    frames(2);
    snap("page" + std::to_string(page));
    EXPECT_GT(countNear(Around(320, 742, 300, 36), kTitle, 24), 150) << "the title is drawn";
    EXPECT_LT(countNear(Rect(148, 724, 20, 36), kTitle, 24), 5) << "spills past the left end";
    EXPECT_LT(countNear(Rect(472, 724, 20, 36), kTitle, 24), 5) << "spills past the right end";
  }
}

TEST_F(SmallScreensPictures, TheInterludeNamesTheNextLevel) {
  CSingleton<CStageService>::g_pSingleton->m_nEndlessBaseID = 1301;
  ASSERT_NE(nullptr, showScreen<CTempScene>());
  snap("level3");
  EXPECT_GT(variety(Around(320, 500, 200, 50), 2), 6) << "the level";
  EXPECT_GT(countNear(Around(320, 596, 300, 40), kRed, 70), 2000) << "the title ribbon";
}

TEST_F(SmallScreensPictures, TheExitScreenFadesInItsFarewell) {
  auto* base = new CMyLayerBase();
  base->autorelease();
  ASSERT_TRUE(show(SceneWithLayer(base)));
  OpenScreen(EScreen::ExitGame);
  runFor(kScreenChangeSeconds * 0.8f);
  snap("fading");
  EXPECT_GT(variety(Around(320, 480, 300, 50), 2), 3) << "the farewell shows through the fade";
}

}  // namespace
