// The daily sign-in: shown at launch once a day, it pays a coin reward that
// grows with every consecutive day of a seven-day cycle (200, 300, ... 800)
// and starts the cycle again after a missed day or a seventh day. After
// signing it leaves for the mode screen by itself; the close button leaves
// without signing.
//
// Stored: "preDay" (day of the year of the last sign-in), "keepDay" (days
// signed in the current cycle, 0 to 6) and the coins ("playerCoin", through
// the player's attributes).
//
// Lifetimes: the board, the button and the stamp container are children of
// the layer (borrowed pointers); the cells' labels come from
// "scene/SignIn.ccbi", also held by the layer.
#pragma once

#include "MyLayerBase.h"
#include "ScreenKit.h"
#include "engine/ref.h"
#include "engine/sprite_frame.h"

namespace engine {
class MenuItem;
class Sprite;
}  // namespace engine

class MainSceneSignLayer : public CMyLayerBase {
 public:
  static MainSceneSignLayer* create();
  // A new scene holding a new layer on which showSign() has run.
  static engine::Scene* scene();
  const char* typeName() const override { return "MainSceneSignLayer"; }

  static const SGraphContract& Contract();  // "scene/SignIn.ccbi"

  static constexpr int kDays = 7;
  // Coins paid for signing at cycle position p (0 to 6).
  static int RewardForPosition(int p) { return 200 + 100 * p; }
  // Where day k (1 to 7) of the cycle sits; its stamp goes at the slot + (30, 15).
  static engine::Vec2 DaySlot(int day);

  // Tags of the nodes tests and the screen look up.
  enum {
    TAG_SIGN_BUTTON = 1001,
    TAG_CLOSE_BUTTON = 1002,
    TAG_STAMPS = 1100,
    TAG_BOARD = 1101,
    TAG_TITLE = 1300,
    TAG_BUTTON_TITLE = 1301,
    TAG_DAY_LABEL = 1200,     // + day (1201 ... 1207)
    TAG_REWARD_LABEL = 1210,  // + day
    TAG_CELL = 1220,          // + day
    TAG_TODAY_MARK = 1230,    // + day
  };

  bool init();
  void onExit() override;

  // Draws the stamps of the stored cycle and tells whether today's sign-in
  // is open (true) or already done (false). After a missed day the cycle
  // starts again (the old stamps stay drawn until the player signs).
  bool showSign();
  // What showSign() answers, from the stored day alone: today's sign-in is
  // open unless the last one was today. The launch asks this instead of
  // building a layer it would throw away.
  static bool IsOpenToday();
  // The sign button: stamps today's cell, stores the day and the cycle,
  // pays the reward and leaves for the mode screen after 0.3 s.
  void sign(engine::Ref* sender);
  // One-shot timer: leaves for the mode screen.
  void sssjj(float dt);

  int cyclePosition() const { return m_nCyclePosition; }
  int today() const { return m_nToday; }
  bool isSignOpen() const { return m_bSignOpen; }

 private:
  void addStamp(int day);
  void refreshCells();

  engine::Sprite* m_pBoard = nullptr;
  engine::MenuItem* m_pSignButton = nullptr;
  engine::Node* m_pStamps = nullptr;
  engine::Node* m_pCells = nullptr;  // root of the cells' graph
  // The cells' pictures by state, held so that entering a screen (which drops
  // unused frames) does not take them away.
  engine::RefPtr<engine::SpriteFrame> m_pCellFrames[3];
  int m_nCyclePosition = 0;
  int m_nToday = 0;
  bool m_bSignOpen = false;
};
