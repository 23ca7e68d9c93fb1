// borrels: the desktop host. A window where a display exists, otherwise (or
// with --headless) a run without one that writes pictures and ends by itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop_runs.h"
#include "engine/engine_lifecycle.h"
#include "engine/file_utils.h"

namespace {

// What the engine knows about this game comes from here: where its files are
// (the build's generated data before the shipped Resources/, or the folder
// BORRELS_RESOURCES names), its name and its save folder (BORRELS_SAVE_DIR
// overrides the default below the user's data folder).
void tellEngineTheGame() {
  engine::FileUtils& files = engine::FileUtils::instance();
  const char* resources = std::getenv("BORRELS_RESOURCES");
  if (resources && *resources) {
    files.setResourceRoots({resources});
  } else {
    files.setResourceRoots({BORRELS_GENERATED_RESOURCES, BORRELS_RESOURCES});
  }
  files.setApplicationName("borrels");
  const char* save = std::getenv("BORRELS_SAVE_DIR");
  if (save && *save) files.setWritablePath(save);
}

// The scripted player plays a new player's game in a folder of its own, so
// the person's record is never touched (BORRELS_SAVE_DIR still wins).
void useScratchRecord() {
  const char* save = std::getenv("BORRELS_SAVE_DIR");
  if (save && *save) return;
  char folder[] = "/tmp/borrels-autoplay-XXXXXX";
  if (!mkdtemp(folder)) {
    std::fprintf(stderr, "borrels: no scratch folder for --autoplay\n");
    std::exit(1);
  }
  engine::FileUtils::instance().setWritablePath(folder);
  std::printf("autoplay: a new player's record in %s\n", folder);
}

// A window where a display exists (or --window insists), else headless.
int run(const host::RunOptions& o, bool headless, bool window) {
  const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (!headless && (display || window)) {
    int rc = host::runWindow(o);
    if (rc >= 0) return rc;
    if (window) return 1;
    std::printf("Borrels: the window could not be opened; running headless instead\n");
  } else if (!headless) {
    std::printf("Borrels: no display (DISPLAY / WAYLAND_DISPLAY unset); running headless\n");
  }
  return host::runHeadless(o);
}

void usage() {
  std::printf(
      "usage: borrels [options]\n"
      "  (none)          a window where a display exists (DISPLAY or WAYLAND_DISPLAY), else "
      "headless\n"
      "  --headless      no window: run with a fixed frame time, write pictures, end\n"
      "  --demo          run the engine demo instead of the game\n"
      "  --board         play the jewel board alone with the mouse\n"
      "  --autoplay      the scripted player plays the game (story, role info, endless, "
      "challenge)\n"
      "  --seed N        the scripted player's seed (default 1)\n"
      "  --window        insist on a window (fails without a display)\n"
      "  --frames N      stop after N frames (headless default: %llu; with --autoplay, the "
      "script's end)\n"
      "  --out DIR       headless pictures folder (default: %s)\n"
      "  --screenshot F  window: save the last frame (with --frames) as a PNG\n"
      "  --help          this text\n"
      "Mouse: left button is the touch. Esc or Backspace: back key. Closing the window ends.\n",
      static_cast<unsigned long long>(host::kDefaultHeadlessFrames), BORRELS_DEFAULT_PICTURE_DIR);
}

}  // namespace

int main(int argc, char** argv) {
  host::RunOptions o;
  o.pictureDir = BORRELS_DEFAULT_PICTURE_DIR;
  o.soundDir = BORRELS_DEMO_SOUND_DIR;
  bool headless = false, window = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "borrels: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else if (a == "--headless") {
      headless = true;
    } else if (a == "--demo") {
      o.demo = true;
    } else if (a == "--board") {
      o.board = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--seed") {
      o.seed = static_cast<uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
    } else if (a == "--window") {
      window = true;
    } else if (a == "--frames") {
      o.frames = std::strtoull(value().c_str(), nullptr, 10);
    } else if (a == "--out") {
      o.pictureDir = value();
    } else if (a == "--screenshot") {
      o.screenshot = value();
    } else {
      std::fprintf(stderr, "borrels: unknown option %s (try --help)\n", a.c_str());
      return 2;
    }
  }
  tellEngineTheGame();
  if (o.autoplay) useScratchRecord();
  const int rc = run(o, headless, window);
  engine::shutdown();
  return rc;
}
