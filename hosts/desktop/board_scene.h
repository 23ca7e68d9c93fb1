// `--board`: the jewel board alone on a plain background, played with the
// mouse, for trying the board without a battle. Needs the game's launch
// (search paths, Lua engine, CRID registry, particle cache) to have run.
#pragma once

namespace host {

// Replaces the running scene with the board scene; false (logged) when the
// board cannot be built.
bool startBoardScene();

}  // namespace host
