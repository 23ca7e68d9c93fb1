// The window's input as the game sees it: synthetic SDL events through
// SdlApp::handleEvent (no window needed), delivered by the director's next
// frame in design coordinates.
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/layer.h"
#include "engine/sdl/sdl_app.h"
#include "engine/touch.h"
#include "engine_test_env.h"

namespace {

using namespace engine;

// Keeps every callback as a word in arrival order. Positions are stored only for began, moved and
// ended, so an index into `points` matches the same index in `events` only while no cancel or back
// key has been recorded.
struct Recorder : TouchDelegate, BackKeyDelegate {
  std::vector<std::string> events;
  std::vector<Vec2> points;
  bool onTouchBegan(Touch* t) override { return note("began", t); }
  void onTouchMoved(Touch* t) override { note("moved", t); }
  void onTouchEnded(Touch* t) override { note("ended", t); }
  void onTouchCancelled(Touch*) override { events.push_back("cancelled"); }
  void keyBackClicked() override { events.push_back("back"); }
  // Its true result becomes the answer of onTouchBegan, which accepts the touch.
  bool note(const char* what, Touch* t) {
    events.push_back(what);
    points.push_back(t->getLocation());
    return true;
  }
};

// `held` matters only for motion, where it sets the left bit of the button mask. Button events
// name the left button, and a test wanting another one overwrites that field.
SDL_Event mouse(Uint32 type, int x, int y, bool held = true) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = held ? SDL_BUTTON_LMASK : 0;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

SDL_Event window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// The zeroed event has repeat 0, so it counts as a fresh press.
SDL_Event key(SDL_Keycode k) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  return e;
}

class InputTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    TouchDispatcher::instance().addHandler(&rec, 0, true);
    BackKeyDispatcher::instance().addDelegate(&rec);
  }
  void TearDown() override {
    // The dispatcher is a singleton and was given a pointer to `rec`, so the pointer is taken back
    // before the fixture is destroyed.
    BackKeyDispatcher::instance().removeDelegate(&rec);
    EngineTest::TearDown();
  }
  void send(const SDL_Event& e) { app.handleEvent(e); }
  Recorder rec;
  SdlApp app;
};

// Window y grows downwards and design y upwards, so 900 in a 960 high frame becomes 60. In the
// 1280x480 frame the scale is 480/960 = 0.5 and the picture is 320 wide, leaving bars of 480 at
// each side: x 490 gives (490 - 480) / 0.5 = 20.
TEST_F(InputTest, LeftButtonIsTheTouchInDesignCoordinates) {
  struct Case {
    Size frame;
    Vec2 down, move;
    Vec2 designDown, designMove;
  };
  const Case cases[] = {
      {Size(640, 960), {100, 900}, {200, 800}, {100, 60}, {200, 160}},
      {Size(320, 480), {160, 240}, {0, 0}, {320, 480}, {0, 960}},     // half size
      {Size(1280, 480), {490, 470}, {800, 0}, {20, 20}, {640, 960}},  // letterboxed
  };
  for (const Case& c : cases) {
    rec.events.clear();
    rec.points.clear();
    Director::instance().setFrameSize(c.frame);
    send(mouse(SDL_MOUSEBUTTONDOWN, int(c.down.x), int(c.down.y)));
    send(mouse(SDL_MOUSEMOTION, int(c.move.x), int(c.move.y)));
    send(mouse(SDL_MOUSEBUTTONUP, int(c.move.x), int(c.move.y)));
    // The three events reach the recorder during this frame.
    frame();
    // Fatal on a mismatch, because the lines below index into `points`.
    ASSERT_EQ(rec.events, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_NEAR(rec.points[0].x, c.designDown.x, 0.01);
    EXPECT_NEAR(rec.points[0].y, c.designDown.y, 0.01);
    EXPECT_NEAR(rec.points[1].x, c.designMove.x, 0.01);
    EXPECT_NEAR(rec.points[1].y, c.designMove.y, 0.01);
  }
}

// The right press starts no touch, so the left release after it has nothing to end.
TEST_F(InputTest, MotionWithoutTheButtonAndOtherButtonsAreIgnored) {
  send(mouse(SDL_MOUSEMOTION, 10, 10, false));
  SDL_Event right = mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  right.button.button = SDL_BUTTON_RIGHT;
  send(right);
  send(mouse(SDL_MOUSEBUTTONUP, 10, 10));
  frame();
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(InputTest, LosingTheWindowCancelsAHeldTouch) {
  for (Uint8 what : {Uint8(SDL_WINDOWEVENT_FOCUS_LOST), Uint8(SDL_WINDOWEVENT_LEAVE)}) {
    rec.events.clear();
    send(mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    send(window(what));
    // The mask still says the left button is down, so it is the earlier cancel that must silence
    // this motion and the release.
    send(mouse(SDL_MOUSEMOTION, 120, 100));  // no longer held
    send(mouse(SDL_MOUSEBUTTONUP, 120, 100));
    frame();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"began", "cancelled"}));
  }
}

// Two different keys give two entries; the letter and the auto-repeated Escape add none.
TEST_F(InputTest, EscapeAndBackspaceAreTheBackKey) {
  send(key(SDLK_ESCAPE));
  send(key(SDLK_BACKSPACE));
  send(key(SDLK_a));
  SDL_Event repeat = key(SDLK_ESCAPE);
  repeat.key.repeat = 1;
  send(repeat);
  frame();
  EXPECT_EQ(rec.events, (std::vector<std::string>{"back", "back"}));
}

TEST_F(InputTest, TheHostHookTakesEventsBeforeTheGame) {
  bool dialogOpen = true;
  std::vector<SdlApp::Pointer> host;
  // Returning true consumes the event. The flag is captured by reference, so the test can open and
  // close the dialog between events.
  app.setPointerHook([&](SdlApp::Pointer p, const Vec2&) {
    if (dialogOpen) host.push_back(p);
    return dialogOpen;
  });
  app.setBackKeyHook([&] { return dialogOpen; });
  send(mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
  send(mouse(SDL_MOUSEBUTTONUP, 100, 100));
  send(key(SDLK_ESCAPE));
  frame();
  EXPECT_TRUE(rec.events.empty());
  // Press and release only: Escape goes through the back key hook, which records nothing.
  EXPECT_EQ(host.size(), 2u);
  // A dialog that opens while the game holds the touch takes it over.
  dialogOpen = false;
  send(mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
  // The motion now goes to the host and the game gets a cancel in its place; the release never
  // reaches the game.
  dialogOpen = true;
  send(mouse(SDL_MOUSEMOTION, 110, 100));
  send(mouse(SDL_MOUSEBUTTONUP, 110, 100));
  frame();
  EXPECT_EQ(rec.events, (std::vector<std::string>{"began", "cancelled"}));
}

// A scene is running first, so the quit event has something to end; both the application and the
// director must report it.
TEST_F(InputTest, ClosingTheWindowEndsTheApplication) {
  Director::instance().runWithScene(Scene::create());
  frame();
  SDL_Event q{};
  q.type = SDL_QUIT;
  send(q);
  EXPECT_TRUE(app.quitRequested());
  EXPECT_TRUE(Director::instance().isEnded());
}

}  // namespace
