// Screen tests: the game launched headless as a player meets it — the shipped
// tables, scripts and art through the game's search paths, every service of
// the launch, a scratch settings store, silent audio, a set clock and a fixed
// frame time — and a finger that finds nodes by tag. A test shows a screen,
// taps or drags between tagged nodes, runs frames until something holds and
// checks which screen is current.
//
// Lifetimes: the application object lives from SetUp to TearDown; nodes
// returned by node() are borrowed from the running scene and valid until the
// next frame that changes screens.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "GameApplication.h"
#include "MyLayerBase.h"
#include "ScreenKit.h"
#include "engine/audio_engine.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/headless_host.h"
#include "engine/layer.h"
#include "engine/settings_store.h"
#include "engine/transition.h"
#include "engine_test_env.h"
#include "temp_dir.h"

namespace testsupport {

class ScreenTest : public EngineTest {
 protected:
  // 2026-03-14 10:00 local time: not the first day of the year, so the daily
  // sign-in is due on a first launch.
  static constexpr int64_t kDefaultClockMillis = 1773482400000LL;

  void SetUp() override {
    EngineTest::SetUp();
    store_ = std::make_unique<TempDir>("screen_test");
    engine::SettingsStore::resetForTesting(store_->file("settings.sqlite"));
    engine::AudioEngine::setInstance(std::make_unique<engine::SilentAudioEngine>());
    engine::Clock::set(engine::TimeOfDay{kDefaultClockMillis / 1000,
                                         static_cast<int>(kDefaultClockMillis % 1000) * 1000});
    host_ = std::make_unique<engine::HeadlessHost>(engine::Size(640, 960));
    host_->setFixedFrameTime(1.0f / 60);
  }

  void TearDown() override {
    quit();
    host_.reset();
    EngineTest::TearDown();
    engine::AudioEngine::setInstance(nullptr);
    engine::SettingsStore::resetForTesting();
    engine::FileUtils::instance().setSearchPaths({});
    engine::Clock::useSystem();
    store_.reset();
  }

  // Runs the game's launch. With `firstScene` the launch shows it instead of
  // the game's own first screen (a blank scene when null and realFirst is
  // false), so a test starts where it wants.
  void launch(bool realFirst = false) {
    if (!realFirst) CGameServices::FirstSceneChooser() = [] { return engine::Scene::create(); };
    app_ = std::make_unique<CGameApplication>();
    ASSERT_TRUE(app_->applicationDidFinishLaunching());
    if (!realFirst) CGameServices::FirstSceneChooser() = nullptr;
    settle();
  }
  // Ends the game as closing the window does (a second launch after it sees
  // the same store, like a relaunch).
  void quit() {
    if (!app_) return;
    engine::Director::instance().reset();
    engine::AutoreleasePool::current().clear();
    app_.reset();
  }
  void relaunch(bool realFirst = false) {
    quit();
    launch(realFirst);
  }

  // Replaces whatever runs with `scene` at once (no transition) and runs
  // frames until it is the running scene. False when the scene is null.
  bool show(engine::Scene* scene) {
    if (!scene) return false;
    engine::RefPtr<engine::Scene> keep(scene);
    engine::Director::instance().replaceScene(scene);
    return runUntil([scene] { return engine::Director::instance().getRunningScene() == scene; },
                    1.0f);
  }
  // Shows a fresh scene of screen T (T::scene()) and returns its layer.
  template <class T>
  T* showScreen() {
    return show(T::scene()) ? current<T>() : nullptr;
  }
  // The layer of type T in the running scene once no transition runs, else null.
  template <class T>
  T* current() const {
    engine::Scene* s = engine::Director::instance().getRunningScene();
    if (!s || dynamic_cast<engine::TransitionScene*>(s)) return nullptr;
    return FindLayerOfType<T>(s);
  }
  // Runs frames until a screen of type T is current (screen changes fade).
  template <class T>
  T* waitFor(float seconds = 3.0f) {
    runUntil([this] { return current<T>() != nullptr; }, seconds);
    return current<T>();
  }

  // The first node with `tag` in the running scene (or below `within`).
  engine::Node* node(int tag, engine::Node* within = nullptr) const {
    if (!within) within = engine::Director::instance().getRunningScene();
    return FindNodeByTag(within, tag);
  }
  template <class T>
  T* nodeAs(int tag, engine::Node* within = nullptr) const {
    return dynamic_cast<T*>(node(tag, within));
  }
  // The centre of a node's bounding box in world (design) coordinates.
  static engine::Vec2 centreOf(const engine::Node* n) {
    engine::Size s = n->getContentSize();
    return n->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
  }
  // A node's bounding box in world (design) coordinates.
  static engine::Rect worldBox(const engine::Node* n) {
    engine::Size s = n->getContentSize();
    engine::Vec2 a = n->convertToWorldSpace(engine::Vec2(0, 0));
    engine::Vec2 b = n->convertToWorldSpace(engine::Vec2(s.width, s.height));
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                        std::abs(b.y - a.y));
  }
  static bool shownOnScreen(const engine::Node* n) {
    for (; n; n = n->getParent())
      if (!n->isVisible()) return false;
    return true;
  }
  // Taps the centre of the node with `tag`; false (and a test failure
  // message) when there is no such node or it is hidden.
  bool tap(int tag, engine::Node* within = nullptr) {
    engine::Node* n = node(tag, within);
    if (!n) {
      ADD_FAILURE() << "tap: no node with tag " << tag;
      return false;
    }
    if (!shownOnScreen(n)) {
      ADD_FAILURE() << "tap: the node with tag " << tag << " is hidden";
      return false;
    }
    tapAt(centreOf(n));
    return true;
  }
  void tapAt(const engine::Vec2& p) {
    host_->tap(p);
    frames(2);
  }
  // Drags from the centre of one tagged node to the centre of another.
  bool drag(int fromTag, int toTag, int steps = 8) {
    engine::Node* a = node(fromTag);
    engine::Node* b = node(toTag);
    if (!a || !b) {
      ADD_FAILURE() << "drag: missing node " << (a ? toTag : fromTag);
      return false;
    }
    host_->drag(centreOf(a), centreOf(b), steps);
    frames(2);
    return true;
  }
  void pressBack() {
    host_->backKey();
    frames(2);
  }

  void frames(int n) { host_->runFrames(n); }
  void runFor(float seconds) { host_->runFor(seconds); }
  bool runUntil(const std::function<bool()>& pred, float maxSeconds) {
    return host_->runUntil(pred, maxSeconds);
  }
  // Lets a screen change finish (its fade) and the frame's releases happen.
  void settle() { host_->runFor(kScreenChangeSeconds + 0.2f); }

  engine::HeadlessHost& host() { return *host_; }
  CGameApplication& app() { return *app_; }
  const TempDir& storeDir() const { return *store_; }

 private:
  std::unique_ptr<TempDir> store_;
  std::unique_ptr<engine::HeadlessHost> host_;
  std::unique_ptr<CGameApplication> app_;
};

}  // namespace testsupport
