// The Lua script engine: one LuaJIT state with the standard libraries, the
// engine's bindings (script_binding.h) and helpers to push values, run text
// chunks and call global functions.
//
// Scripts are text only: precompiled bytecode is refused wherever code is
// loaded (executeString, executeScriptFile, and load/loadstring/loadfile/
// dofile/require inside Lua), since LuaJIT does not verify bytecode.
//
// Errors: a failing chunk or call is logged with Lua's message and the Lua
// stack is left as it was before the call's function and arguments. When a
// global "__G__TRACKBACK__" function exists it is the message handler (the
// game prints its traceback there); otherwise the message is given the script
// and line of the innermost Lua function when it lacks them.
//
// Limits: scripts are data, so one run (a chunk or a call from C++, with
// whatever it calls) may execute at most instructionLimit() VM instructions
// and the state may hold at most memoryLimit() bytes while a script runs;
// past either the run fails with a logged error and the state stays usable
// (a run that ran out of memory is followed by a collection). The runs of one
// frame also share frameInstructionLimit() instructions: call-backs that each
// stay inside their own limit (an action's CallFunc that starts more of them)
// cannot stall a frame either. The director calls newFrame() every frame.
// Work inside C functions counts as well: the bytes they allocate, and the
// bytes handed to the string library (one instruction per 16 bytes).
// The JIT is off, since compiled code does not count instructions; the
// debug functions that could lift the limits or forge objects (sethook,
// setmetatable, getregistry, ...) and the ffi module are not offered, nor are
// io and os beyond clock, time, date and difftime.
//
// Objects: pushObject() gives Lua a userdata for an engine object. A weak one
// (Hold::Weak, objects the engine or the game hands to a script) holds no
// reference: the object leaves when its owner drops it, without waiting for
// Lua's collector, and the userdata then reads as gone (methods raise an
// argument error). An owned one (Hold::Owned, objects a script made) holds one
// reference until Lua collects it. The same live object pushes as the same
// userdata while Lua holds it. The engine owns its state; reset() and the
// destructor close it, which releases every object Lua owned.
//
// current() is the process-wide engine that the game's start-up installs; it
// is borrowed (not owned) and must be cleared before that engine is destroyed
// (the destructor clears it when it is the current one). Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct lua_State;
struct luaL_Reg;
struct lua_Debug;

namespace engine {

class Ref;

class ScriptEngine {
 public:
  ScriptEngine();
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  static ScriptEngine* current();
  static void setCurrent(ScriptEngine* engine);
  // The engine that owns `L` (or the thread's main state), or null.
  static ScriptEngine* fromState(lua_State* L);

  lua_State* state() const { return L_; }

  // ---- pushing values (onto the top of the stack) ----
  void pushInt(int v);
  void pushFloat(float v);
  void pushDouble(double v);
  void pushBool(bool v);
  void pushString(const char* s);  // null pushes nil
  void pushString(const std::string& s);
  void pushNil();
  // A null object pushes nil. typeName names the metatable ("engine.Node");
  // an unregistered name gets an empty one.
  enum class Hold { Weak, Owned };
  void pushObject(Ref* obj, const char* typeName, Hold hold = Hold::Weak) {
    pushObject(L_, obj, typeName, hold);
  }
  static void pushObject(lua_State* L, Ref* obj, const char* typeName, Hold hold = Hold::Weak);
  // The object at `idx` when it is a userdata of typeName or of a type derived
  // from it (any object when typeName is null) whose object still lives; else
  // null. Borrowed.
  static Ref* toObject(lua_State* L, int idx, const char* typeName);

  // Registers a type for pushObject: its methods, and a parent type whose
  // methods it inherits (null for none). Re-registering adds methods.
  static void registerType(lua_State* L, const char* typeName, const char* parentTypeName,
                           const luaL_Reg* methods);

  // ---- running code ----
  // chunkName appears in error messages ("name:line: message").
  bool executeString(const std::string& code, const std::string& chunkName = "string");
  // Loads the file through FileUtils' search paths.
  bool executeScriptFile(const std::string& name);
  // Calls global `name` with the nargs values on top of the stack. On success
  // nresults values (all of them for LUA_MULTRET) replace the arguments; on
  // failure the arguments are popped and nothing is pushed.
  bool executeGlobalFunction(const char* name, int nargs = 0, int nresults = 0);
  // The same for a function value below its nargs arguments.
  bool executeFunction(int nargs, int nresults = 0);
  // Loads a chunk as text without running it; pushes the function on success.
  static bool loadChunk(lua_State* L, const char* data, size_t size, const std::string& chunkName);

  // ---- limits (0: none); they apply from the next run ----
  static constexpr long kDefaultInstructionLimit = 200'000'000;
  static constexpr size_t kDefaultMemoryLimit = size_t{64} << 20;
  void setInstructionLimit(long instructions) { instructionLimit_ = instructions; }
  long instructionLimit() const { return instructionLimit_; }
  void setMemoryLimit(size_t bytes) { memoryLimit_ = bytes; }
  size_t memoryLimit() const { return memoryLimit_; }
  // Instructions the runs between two newFrame() calls may execute together.
  static constexpr long kDefaultFrameInstructionLimit = 1'000'000'000;
  void setFrameInstructionLimit(long instructions) { frameInstructionLimit_ = instructions; }
  long frameInstructionLimit() const { return frameInstructionLimit_; }
  void newFrame() { frameInstructionsLeft_ = frameInstructionLimit_; }
  // Bytes the state holds now.
  size_t memoryUsed() const { return memoryUsed_; }
  // lua_pcall under the limits of the engine that owns L (no limits when none
  // does), for callers that make their own calls. With handler 0 the error
  // message is given the script and line it lacks (see above).
  static int limitedCall(lua_State* L, int nargs, int nresults, int handler);
  // Counts work a C function does for a running script (`bytes` handled)
  // against the run's instruction budget; raises when it is spent.
  static void chargeWork(lua_State* L, size_t bytes);

  // Objects the state owns (made by scripts) that Lua has not collected yet.
  size_t ownedObjects() const { return ownedObjects_; }
  void ownedGone() { --ownedObjects_; }  // for the userdata's collector

  // Closes the state and opens a fresh one with the same bindings.
  void reset();
  void collectGarbage();

  // Extra bindings (the game's): run now and again after every reset().
  void addBindings(std::function<void(lua_State*)> install);

  // False once the state that `L` belonged to is closed; for callbacks that
  // may outlive it (an action holding a Lua function).
  using AliveToken = std::shared_ptr<const bool>;
  AliveToken aliveToken() const { return alive_; }

 private:
  void openState();
  void closeState();
  bool protectedCall(int nargs, int nresults, const char* what);
  static void* allocate(void* ud, void* ptr, size_t osize, size_t nsize);
  static void countHook(lua_State* L, lua_Debug* ar);

  lua_State* L_ = nullptr;
  std::shared_ptr<bool> alive_;
  std::vector<std::function<void(lua_State*)>> extraBindings_;
  long instructionLimit_ = kDefaultInstructionLimit;
  size_t memoryLimit_ = kDefaultMemoryLimit;
  size_t memoryUsed_ = 0;
  size_t allocatedSinceCollect_ = 0;  // bytes, for the collection after a run out of memory
  size_t ownedObjects_ = 0;
  int runDepth_ = 0;           // protected runs in progress (nested ones count once)
  long instructionsLeft_ = 0;  // of the outermost run
  long runBudget_ = 0;         // what the outermost run was given
  bool frameBound_ = false;    // ... which the frame's budget cut short
  long frameInstructionLimit_ = kDefaultFrameInstructionLimit;
  long frameInstructionsLeft_ = kDefaultFrameInstructionLimit;
  bool overBudget_ = false;            // the outermost run has been told it ran too long
  bool hookEveryInstruction_ = false;  // ... and its grace is spent too
};

}  // namespace engine
