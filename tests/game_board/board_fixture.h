// Shared set-up for the board tests: a CRID registry, a Lua engine, the
// particle cache, the game's search paths, a running scene and a board built
// from a small script whose layout a test writes row by row.
//
// Layouts: one string per row, top row first; R G Y B P are the common
// jewels, C coin, S skull, M magic box, '#' a hole, '.' the background
// pattern (x + 2y) % 5 + 1, which has no line and no move. Later jewels (the
// refill, a rebuild) follow the background pattern of the slot they fill.
//
// Missing board art (before the generated sheets exist) is replaced by tiny
// generated frames and effect graphs under the same names.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "JewelPanel.h"
#include "Notify.h"
#include "ParticleSystemManager.h"
#include "SceneObject.h"
#include "battle_globals.h"
#include "engine/audio_engine.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/layer.h"
#include "engine/script_engine.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"
#include "engine/touch.h"
#include "engine_test_env.h"
#include "search_paths.h"
#include "temp_dir.h"

namespace boardtest {

inline const std::vector<std::string>& BoardFrameNames() {
  static const std::vector<std::string> names = {
      "GS_hongbaoshi_PIC_00.png", "GS_lvbaoshi_PIC_00.png", "GS_huangbaoshi_PIC_00.png",
      "GS_lanbaoshi_PIC_00.png",  "GS_zibaoshi_PIC_00.png", "GS_jinbi_PIC_00.png",
      "GS_kulou_PIC_00.png",      "GS_mehe_PIC_00.png",     "GS_cuotu_PIC.png",
      "GS_JewelFrame_Pic.png"};
  return names;
}

// The dead background pattern's type at a cell.
inline int Background(int x, int y) { return (x + 2 * y) % 5 + 1; }

class BoardTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    particles = TRefCountPtr<CParticleSystemManager>::Attach(new CParticleSystemManager());
    script = std::make_unique<engine::ScriptEngine>();
    engine::ScriptEngine::setCurrent(script.get());
    engine::FileUtils& fu = engine::FileUtils::instance();
    std::vector<std::string> paths = testsupport::gameSearchPaths();
    paths.push_back(fu.resourceRoot());
    paths.push_back(scratch.path());
    fu.setSearchPaths(paths);
    EnsureArt();
    audio = new engine::SilentAudioEngine();
    engine::AudioEngine::setInstance(std::unique_ptr<engine::AudioEngine>(audio));
    engine::Clock::set(engine::TimeOfDay{1700000000, 0});
    srand48(7);
    scene = engine::Scene::create();
    engine::Director::instance().runWithScene(scene);
    frame(0);
  }

  void TearDown() override {
    if (board) board->removeFromParent();
    board = nullptr;
    gJewelPanelForBullet = nullptr;
    gMagicRandomPos = -1;
    CJewelPanel::m_fTime = 0;
    engine::Clock::useSystem();
    EngineTest::TearDown();
    engine::AutoreleasePool::current().clear();
    engine::ScriptEngine::setCurrent(nullptr);
    script.reset();
    engine::AudioEngine::setInstance(nullptr);
    particles = nullptr;
  }

  // Generated stand-ins for art that is not there (yet).
  void EnsureArt() {
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::instance();
    frames.addSpriteFramesWithFile("jewels2.plist");
    const auto& names = BoardFrameNames();
    bool missing = false;
    for (const auto& n : names) missing = missing || !frames.findSpriteFrame(n);
    if (missing) {
      const int cell = 8, w = cell * static_cast<int>(names.size());
      std::vector<uint8_t> px(static_cast<size_t>(w * cell * 4));
      for (int i = 0; i < w * cell; ++i) {
        int f = (i % w) / cell;
        px[i * 4 + 0] = static_cast<uint8_t>(40 + 20 * f);
        px[i * 4 + 1] = static_cast<uint8_t>(200 - 15 * f);
        px[i * 4 + 2] = static_cast<uint8_t>(90 + 10 * f);
        px[i * 4 + 3] = 255;
      }
      engine::Texture2D* t =
          engine::TextureCache::instance().addRGBA("jewels2.pvr.ccz", px.data(), w, cell);
      for (size_t i = 0; i < names.size(); ++i)
        frames.addSpriteFrame(engine::SpriteFrame::create(
                                  t, engine::Rect(static_cast<float>(i) * cell, 0, cell, cell)),
                              names[i]);
    }
    engine::FileUtils& fu = engine::FileUtils::instance();
    const char* graphs[][2] = {{"effect/Effect_BOOM.ccbi", "MoHeShanDianTimeline"},
                               {"effect/Effect_Gem_Electric_01.ccbi", "DestroyJewelTimeline"},
                               {"effect/JewelSelectedFrame.ccbi", ""},
                               {"effect/Clearprompt.ccbi", ""}};
    for (auto& g : graphs) {
      if (fu.isFileExist(g[0])) continue;
      std::string seq =
          *g[1] ? std::string(R"(,"sequences":[{"name":")") + g[1] + R"(","duration":0.5}])" : "";
      scratch.write(g[0],
                    R"({"format":"node-graph","version":1,"root":{"type":"Node"})" + seq + "}");
    }
  }

  // A board script: the test's layout and motion values, 40-point cells.
  std::string Script(const std::vector<std::string>& rows, const std::string& extra = "") {
    const int h = static_cast<int>(rows.size());
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    std::string rowsLua;
    for (const auto& r : rows) rowsLua += "\"" + r + "\",";
    std::string text = "gJewelCellSize = 40\ngJewelXCount = " + std::to_string(w) +
                       "\ngJewelYCount = " + std::to_string(h) + R"(
gJewelPanelYOffset = 100
gStartFallSpeed = 0
gGravity = -6000
gSwapPosTime = 0.2
gSwapThreshold = 30
gJewelEraseTime = 0.3
gAttackParticleMoveSpeed = 10
rows = {)" + rowsLua + R"(}
local codes = {R = 1, G = 2, Y = 3, B = 4, P = 5, C = 10, S = 11, M = 12}
local function char(x, y)
  local row = rows[gJewelYCount - y]
  return row and row:sub(x + 1, x + 1) or "."
end
function GetCellType(x, y)
  if char(x, y) == "#" then return 1 end
  return 2
end
local used = {}
function GetNewJewelType(x, y)
  local k = x * gJewelYCount + y
  if not used[k] then
    used[k] = true
    local c = codes[char(x, y)]
    if c then return c end
  end
  return (x + 2 * y) % 5 + 1
end
bounces = 0
function AddBounceActionToJewel(j) bounces = bounces + 1 end
function GetJewelParticle(t) return "taken-gem.plist" end
)" + extra;
    return scratch.write("board_" + std::to_string(++scripts) + ".lua", text);
  }

  // A board in the running scene (not yet settled).
  CJewelPanel* Make(const std::vector<std::string>& rows, const std::string& extra = "") {
    board = CJewelPanel::Create(Script(rows, extra).c_str());
    if (board) scene->addChild(board.get());
    return board.get();
  }

  // Runs frames until every jewel is idle (and the start delay is over).
  bool Settle(float maxSeconds = 5) {
    for (float t = 0; t < maxSeconds; t += dt) {
      frame(dt);
      if (board->m_fStartDelay <= 0 && board->JewelPanelStaticCheck()) return true;
    }
    return false;
  }

  CJewel* J(int x, int y) { return board->GetJewel(x, y).get(); }
  // World point of a cell's centre, plus an offset in points.
  engine::Vec2 World(int x, int y, engine::Vec2 d = engine::Vec2()) {
    return board->convertToWorldSpace(board->ConvertCellCoordToPoint(x, y) + d);
  }
  void TouchDown(engine::Vec2 p) { engine::TouchDispatcher::instance().touchBegan(p); }
  void TouchMove(engine::Vec2 p) { engine::TouchDispatcher::instance().touchMoved(p); }
  void TouchUp(engine::Vec2 p) { engine::TouchDispatcher::instance().touchEnded(p); }
  void Tap(int x, int y) {
    TouchDown(World(x, y));
    TouchUp(World(x, y));
  }
  int SoundCount(const std::string& name) const {
    int n = 0;
    for (const auto& c : audio->calls())
      if (c.rfind("playEffect", 0) == 0 && c.find(name) != std::string::npos) ++n;
    return n;
  }
  int LuaInt(const char* global) {
    lua_State* L = script->state();
    lua_getfield(L, LUA_GLOBALSINDEX, global);
    int v = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return v;
  }

  // Public for helpers that drive a whole run.
 public:
  const float dt = 1.0f / 60;
  testsupport::TempDir scratch{"borrels_board"};
  int scripts = 0;
  testsupport::BattleGlobals globals;
  TRefCountPtr<CParticleSystemManager> particles;
  std::unique_ptr<engine::ScriptEngine> script;
  engine::SilentAudioEngine* audio = nullptr;
  engine::Scene* scene = nullptr;
  TRefCountPtr<CJewelPanel> board;
};

// Records the erase reports.
struct ErasedLog {
  struct Report {
    int type;
    std::vector<engine::Vec2> points;
    bool swap;
  };
  ErasedLog() { Listen(); }
  // Again after the notification centre was purged.
  void Listen() {
    GameEvents::RemoveAllObservers(this);
    GameEvents::ObserveJewelErased(this, [this](const SJewelErasedInfo& i) {
      reports.push_back({i.m_eType, i.m_vecPoints, i.m_bSwap});
    });
  }
  ~ErasedLog() { engine::NotificationCenter::instance().removeAllObservers(this); }
  std::vector<Report> reports;
};

}  // namespace boardtest
