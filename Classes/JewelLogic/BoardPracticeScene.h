// The jewel board alone on a plain background, for trying the board without a
// battle (the desktop host's --board and the first screen's practice button).
// Needs the game's launch (search paths, Lua engine, CRID registry, particle
// cache) to have run.
#pragma once

namespace engine {
class Scene;
}

// An autoreleased scene holding the board built from "DefaultJewelPanel.lua",
// or null (logged) when the board cannot be built.
engine::Scene* CreateBoardPracticeScene();
