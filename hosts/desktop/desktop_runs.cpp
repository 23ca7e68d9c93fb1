#include "desktop_runs.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AutoPlayer.h"
#include "GameApplication.h"
#include "board_scene.h"
#include "demo_art.h"
#include "demo_scene.h"
#include "engine/audio_engine.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/headless_host.h"
#include "engine/label.h"
#include "engine/sdl/offscreen.h"
#include "engine/sdl/sdl_app.h"
#include "engine/sdl/sdl_audio.h"
#include "engine/settings_store.h"
#include "engine/transition.h"
#include "host_overlay.h"
#include "java_host.h"
#include "launch_heap.h"

namespace host {

using namespace engine;

namespace {

// Sound, overlay and bridge, shared by both runs.
struct Services {
  HostOverlay overlay;
  std::unique_ptr<JavaHost> java;
  std::unique_ptr<CGameApplication> game;         // null while the demo runs
  std::unique_ptr<autoplay::CAutoPlayer> player;  // with --autoplay
  SdlAudioEngine* audio = nullptr;                // owned by AudioEngine; null when silent
  int answers = 0, positives = 0;

  // Headless runs have no one to hear them: the silent engine keeps the game's
  // sound calls and state without opening a device (closing one waits for the
  // mixer thread, about half of a short run).
  void start(SdlRenderer& r, const RunOptions& o, bool sound) {
    if (sound) {
      auto a = std::make_unique<SdlAudioEngine>();
      audio = a.get();
      AudioEngine::setInstance(std::move(a));
    } else {
      AudioEngine::setInstance(std::make_unique<SilentAudioEngine>());
    }
    overlay.setFont(kDefaultFontFile);
    overlay.setMeasure([&r](const TextRun& run) { return r.measureText(run); });
    java = std::make_unique<JavaHost>(overlay);
    java->setAnswerListener([this](const DialogTexts& t, bool positive) {
      ++answers;
      positives += positive;
      if (t.title == demo::kLeaveDialogTitle) {
        if (positive) Director::instance().end();
        return;
      }
      overlay.showToast(positive ? "You answered: positive" : "You answered: negative");
    });
    if (!o.demo) {
      game = std::make_unique<CGameApplication>();
      game->applicationDidFinishLaunching();
      if (o.board) startBoardScene();
      if (o.autoplay) {
        player = std::make_unique<autoplay::CAutoPlayer>(autoplay::WholeGameScript(), o.seed);
        player->onLog = [](const std::string& line) {
          std::printf("autoplay: %s\n", line.c_str());
        };
        player->start();
      }
      return;
    }
    demo::DemoOptions d;
    if (!o.soundDir.empty() && demo::writeDemoSounds(o.soundDir)) d.soundFolder = o.soundDir;
    demo::startDemo(d);
  }
  void stop() {
    // The scenes leave first: their nodes (jewels, characters) unregister from
    // the game's services before the application tears those down.
    player.reset();
    Director::instance().reset();
    game.reset();
    java.reset();
    AudioEngine::setInstance(nullptr);
    audio = nullptr;
  }
};

PointerPhase phaseOf(SdlApp::Pointer p) {
  switch (p) {
    case SdlApp::Pointer::Down:
      return PointerPhase::Down;
    case SdlApp::Pointer::Move:
      return PointerPhase::Move;
    case SdlApp::Pointer::Up:
      return PointerPhase::Up;
    case SdlApp::Pointer::Cancel:
      break;
  }
  return PointerPhase::Cancel;
}

}  // namespace

int runWindow(const RunOptions& o) {
  SdlApp app;
  SdlAppOptions opts;
  opts.iconSize = 64;
  opts.iconRgba = demo::jewelPixels(64, Color3B(70, 140, 245));
  if (!app.open(opts)) return -1;
  Services s;
  s.start(app.renderer(), o, true);
  app.setPointerHook(
      [&](SdlApp::Pointer p, const Vec2& at) { return s.overlay.pointer(phaseOf(p), at); });
  app.setBackKeyHook([&] { return s.overlay.backKey(); });
  uint64_t drawn = 0;
  app.setOverlay([&](SdlRenderer& r, float dt) {
    s.overlay.update(dt);
    s.overlay.draw(r);
    if (s.player) s.player->update(dt);
    if (++drawn == o.frames && !o.screenshot.empty()) {
      std::vector<uint8_t> px;
      int w = 0, h = 0;
      if (r.readPixels(px, w, h) && writePng(o.screenshot, px.data(), w, h))
        std::printf("screenshot: %s (%dx%d)\n", o.screenshot.c_str(), w, h);
    }
  });
  app.setVisibilityHook([&](bool visible) {
    if (s.game) {
      if (visible)
        s.game->applicationWillEnterForeground();
      else
        s.game->applicationDidEnterBackground();
    } else if (visible) {
      Director::instance().startAnimation();
      AudioEngine::instance().resumeBackgroundMusic();
    } else {
      Director::instance().stopAnimation();
      AudioEngine::instance().pauseBackgroundMusic();
    }
  });
  uint64_t frames = app.run(o.frames);
  std::printf("Borrels: %llu frames in the window (%.0f fps), %d scenes, %d transitions\n",
              static_cast<unsigned long long>(frames), app.measuredFps(), demo::stats().scenes,
              demo::stats().transitions);
  s.stop();
  return 0;
}

int runHeadless(const RunOptions& o) {
  // Before the canvas and the pictures: see launch_heap.h.
  useLaunchHeap();
  // The scripted player's run lasts until its script ends (an hour of game
  // time at most).
  const uint64_t total =
      o.frames ? o.frames : (o.autoplay ? kAutoplayMaxFrames : kDefaultHeadlessFrames);
  const float dt = 1.0f / 60;
  mkdir(o.pictureDir.c_str(), 0755);

  Director& d = Director::instance();
  d.setDesignResolutionSize(640, 960, ResolutionPolicy::ShowAll);
  HeadlessHost host(Size(640, 960));
  host.setFixedFrameTime(dt);
  OffscreenCanvas canvas(640, 960);
  if (!canvas.ok()) {
    std::fprintf(stderr, "Borrels: no software renderer, cannot draw pictures\n");
    return 1;
  }
  canvas.attach();
  // The game reads the clock for its random draws and its daily sign-in: a
  // scripted run starts from a set time and advances it by each frame, so a
  // seed always plays the same game.
  if (o.autoplay) Clock::set(TimeOfDay{kAutoplayClockSeconds, 0});
  Services s;
  {
    // A first launch stores a dozen keys; as one change they wait for the
    // disk once instead of once each (about half of a first headless run).
    // All of them or none are stored, and a later launch writes none.
    SettingsStore::Batch launchKeys;
    s.start(canvas.renderer(), o, false);
  }

  std::vector<std::string> pictures;
  auto snap = [&](const std::string& name) {
    char file[256];
    std::snprintf(file, sizeof file, "%s/%02zu-%s.png", o.pictureDir.c_str(), pictures.size() + 1,
                  name.c_str());
    if (canvas.savePng(file)) pictures.push_back(file);
  };
  if (s.player) {
    // Frames are not drawn while the player plays (an hour of game time would
    // take as long again); each screen it meets is drawn for its picture.
    d.setRenderer(nullptr);
    s.player->onScreenShown = [&](const std::string& screen) {
      canvas.drawScene();
      s.overlay.draw(canvas.renderer());
      snap("screen-" + screen);
    };
  }
  auto tapOverlay = [&](const Vec2& p) {
    s.overlay.pointer(PointerPhase::Down, p);
    s.overlay.pointer(PointerPhase::Up, p);
  };
  auto centre = [](const Rect& r) {
    return Vec2(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
  };

  auto t0 = std::chrono::steady_clock::now();
  Scene* lastScene = nullptr;
  uint64_t sceneSince = 0;
  bool sceneShot = false, midShot = false;
  int toastShots = 0, dialogShots = 0;
  for (uint64_t f = 0; f < total && !d.isEnded(); ++f) {
    // A person's script for the demo: tap the big jewel, open the dialog, answer it.
    float t = f * dt;
    if (o.demo) {
      if (f == static_cast<uint64_t>(1.5f / dt)) {
        host.tap(Vec2(320, 480));
      } else if (f == static_cast<uint64_t>(6.0f / dt)) {
        host.tap(Vec2(demo::kDialogButtonX, demo::kDialogButtonY));
      } else if (f == static_cast<uint64_t>(7.0f / dt) && s.overlay.isDialogOpen()) {
        tapOverlay(centre(s.overlay.positiveButton()));
      }
    }

    host.runFrame();
    s.overlay.update(dt);
    s.overlay.draw(canvas.renderer());
    if (s.player) {
      s.player->update(dt);
      if (s.player->finished()) break;
      continue;  // the player pictures the screens it meets
    }

    Scene* running = d.getRunningScene();
    auto* tr = dynamic_cast<TransitionScene*>(running);
    if (running != lastScene) {
      lastScene = running;
      sceneSince = f;
      sceneShot = midShot = false;
    }
    if (tr && !midShot && tr->progress() >= 0.35f && tr->outScene()) {
      midShot = true;
      snap(std::string("transition-") + demo::transitionName(tr->type()));
    }
    if (!tr && !sceneShot && f - sceneSince >= 60) {
      sceneShot = true;
      snap("scene-" + std::to_string(demo::stats().scenes));
    }
    if (s.overlay.isToastVisible() && toastShots == 0 && t > 1.9f) {
      ++toastShots;
      snap("toast");
    }
    if (s.overlay.isDialogOpen() && dialogShots == 0 && t > 6.4f) {
      ++dialogShots;
      snap("dialog");
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  const demo::DemoStats& st = demo::stats();
  std::printf(
      "Borrels headless %s: %llu frames at a fixed 1/60 s (%.1f s of game time) in %.1f s\n",
      o.demo ? "demo" : "game", static_cast<unsigned long long>(host.frames()), host.elapsed(),
      secs);
  if (o.demo) {
    std::string names;
    for (const auto& n : st.transitionNames) names += (names.empty() ? "" : ", ") + n;
    std::printf("  scenes made: %d, transitions: %d (%s)\n", st.scenes, st.transitions,
                names.c_str());
    std::printf("  taps: %d, dialog answers: %d (%d positive)\n", st.taps, s.answers, s.positives);
  } else {
    Scene* running = d.getRunningScene();
    std::printf("  running scene: %s\n", running ? running->typeName() : "none (ended)");
  }
  if (s.player) {
    int won = 0;
    for (const autoplay::SBattle& b : s.player->battles()) won += b.won;
    std::printf("  scripted player: %zu battles (%d won), %zu engine asserts\n",
                s.player->battles().size(), won, s.player->asserts().size());
    for (const autoplay::SGoalResult& g : s.player->goals()) {
      const char* state = g.state == autoplay::EGoalState::Done     ? "done"
                          : g.state == autoplay::EGoalState::Failed ? "FAILED"
                                                                    : "not reached";
      std::printf("    %s: %s%s%s\n", state, g.goal.describe().c_str(), g.note.empty() ? "" : " - ",
                  g.note.c_str());
    }
  }
  std::printf("  sound: silent (no device opened)\n");
  std::printf("  pictures (%zu) in %s:\n", pictures.size(), o.pictureDir.c_str());
  for (const auto& p : pictures) std::printf("    %s\n", p.c_str());
  const bool playerFailed = s.player && (s.player->failed() || !s.player->finished());
  s.stop();
  return pictures.empty() || playerFailed ? 1 : 0;
}

}  // namespace host
