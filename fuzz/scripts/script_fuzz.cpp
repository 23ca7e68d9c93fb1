// The Lua scripts the game loads, from outside: the first byte picks the
// script ("GlobalConfig.lua" read by the global configuration, or the board's
// "DefaultJewelPanel.lua" read and called the way the board does), the rest is
// the file. Each input runs in a fresh state under tight run limits, so a
// script that loops or allocates without end fails its run instead of hanging
// the fuzzer. Whatever the script, a failed run must be logged naming the
// file, and the engine must take a plain chunk afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <string>

#include "GlobalConfig.h"
#include "LuaHelper.h"
#include "engine/action_manager.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/script_binding.h"
#include "engine/script_engine.h"

// Objects that outlive one input (the action manager's tables, the log
// buffer) would make libFuzzer look for leaks after nearly every input; real
// growth shows as the RSS limit instead. A fresh Lua state per input makes
// thousands of small allocations: no allocation stacks (a finding is rerun
// with them) and a smaller quarantine keep that cheap.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0:malloc_context_size=0:quarantine_size_mb=16";
}

namespace {

// Room for the game's scripts many times over; a script that fills it with
// actions calling back into Lua still runs its frames in well under a second.
constexpr size_t kMemoryLimit = size_t{2} << 20;

std::string g_log;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "script fuzz: %s\nlog:\n%s\n", what, g_log.c_str());
  std::abort();
}

std::string scratchFile(const char* name) {
  static const std::string dir = [] {
    std::string d = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                    "/fuzz-scripts-" + std::to_string(getpid());
    mkdir(d.c_str(), 0700);
    return d;
  }();
  return dir + "/" + name;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot write the scratch script");
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// What the board asks of its script while it plays.
void playBoardScript(engine::ScriptEngine& script, const std::string& path,
                     const std::string& text) {
  if (!script.executeString(text, path)) return;
  lua_State* L = script.state();
  for (const char* name :
       {"gJewelCellSize", "gStartFallSpeed", "gGravity", "gSwapPosTime", "gSwapThreshold",
        "gJewelEraseTime", "gAttackParticleMoveSpeed", "gJewelPanelYOffset"})
    (void)LuaReadGlobalFloat(L, name);
  (void)LuaReadGlobalInt(L, "gJewelXCount");
  (void)LuaReadGlobalInt(L, "gJewelYCount");
  for (int i = 0; i < 3; ++i) {
    lua_pushinteger(L, i);
    lua_pushinteger(L, 2 - i);
    (void)executeGlobalFunction("GetCellType", 2);
    lua_pushinteger(L, i);
    lua_pushinteger(L, 2 - i);
    (void)executeGlobalFunction("GetNewJewelType", 2);
    std::string particle;
    lua_pushinteger(L, i + 1);
    (void)executeGlobalFunction("GetJewelParticle", 1, &particle);
  }
  engine::Node* jewel = engine::Node::create();
  jewel->retain();
  jewel->onEnter();
  engine::pushNode(L, jewel);
  (void)executeGlobalFunction("AddBounceActionToJewel", 1);
  // The actions it started run for a few frames (CallFunc calls back into Lua).
  for (int i = 0; i < 4; ++i) {
    script.newFrame();
    engine::ActionManager::instance().update(0.1f);
  }
  jewel->stopAllActions();
  jewel->onExit();
  jewel->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::ScriptEngine* script = [] {
    engine::setLogSink([](engine::LogLevel, const std::string& line) {
      if (g_log.size() < 65536) g_log += line + "\n";
    });
    auto* s = new engine::ScriptEngine();
    engine::ScriptEngine::setCurrent(s);
    return s;
  }();
  if (size < 1) return 0;
  const bool board = data[0] & 1;
  const char* name = board ? "DefaultJewelPanel.lua" : "GlobalConfig.lua";
  const std::string path = scratchFile(name);
  writeFile(path, data + 1, size - 1);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  g_log.clear();
  script->reset();
  // Tight limits: the product's are far larger, and a fuzzer input should
  // take well under a millisecond either way.
  script->setInstructionLimit(200'000);
  script->setMemoryLimit(kMemoryLimit);
  script->setFrameInstructionLimit(2'000'000);
  script->newFrame();
  bool ran = true;
  if (board) {
    playBoardScript(*script, path, text);
  } else {
    CGlobalConfig config;
    ran = config.init(path.c_str());
  }
  if (!ran && g_log.find(path) == std::string::npos) fail("failed run not logged with its file");
  if (script->memoryUsed() > kMemoryLimit + kMemoryLimit / 4) fail("memory limit passed");

  // Whatever the script did, the engine takes a plain chunk again (in the next frame).
  g_log.clear();
  script->newFrame();
  if (!script->executeString("gFuzzCheck = 1 + 1", "check") ||
      LuaReadGlobalInt(script->state(), "gFuzzCheck") != 2)
    fail("engine unusable after the script");
  engine::AutoreleasePool::current().clear();
  return 0;
}
