// The two ways the desktop host runs: in a window (display present) and
// headless (no display: fixed frame time, pictures written to a folder, a
// summary printed, and the run ends by itself). With --autoplay the scripted
// player plays the game in either run, one step after each frame; headless,
// the run then lasts until its script ends and pictures every screen it meets. Both run the engine
// demo with the toast/dialog overlay and the Java bridge; the window plays sound through SDL_mixer,
// the headless run through the silent engine (no device opened).
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct RunOptions {
  uint64_t frames = 0;     // 0: window until closed; headless: kDefaultHeadlessFrames
  std::string pictureDir;  // headless pictures
  std::string screenshot;  // window: PNG of the last frame when `frames` is set
  std::string soundDir;    // where the demo's generated sounds go
  bool demo = false;       // the engine demo instead of the game
  bool board = false;      // the jewel board alone (after the game's launch)
  bool autoplay = false;   // the scripted player plays the game (hosts/autoplay)
  uint32_t seed = 1;       // the scripted player's seed
};

constexpr uint64_t kDefaultHeadlessFrames = 14 * 60;
constexpr uint64_t kAutoplayMaxFrames = 60 * 60 * 60;
// Where the headless scripted run's clock starts: 2026-03-14 10:00 local time.
constexpr int64_t kAutoplayClockSeconds = 1773482400;

// Opens the window and runs until it closes; -1 when no window could be opened.
int runWindow(const RunOptions& o);
// Returns the process exit code.
int runHeadless(const RunOptions& o);

}  // namespace host
