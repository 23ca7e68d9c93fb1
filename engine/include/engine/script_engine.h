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
// game prints its traceback there); otherwise a plain protected call is made.
//
// Objects: pushObject() gives Lua a userdata that holds one reference on an
// engine object until Lua collects it. The same object pushes as the same
// userdata while Lua holds it. The engine owns its state; reset() and the
// destructor close it, which releases every object Lua held.
//
// current() is the process-wide engine that the game's start-up installs; it
// is borrowed (not owned) and must be cleared before that engine is destroyed
// (the destructor clears it when it is the current one). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct lua_State;
struct luaL_Reg;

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
  void pushObject(Ref* obj, const char* typeName) { pushObject(L_, obj, typeName); }
  static void pushObject(lua_State* L, Ref* obj, const char* typeName);
  // The object at `idx` when it is a userdata of typeName or of a type derived
  // from it (any object when typeName is null); else null. Borrowed.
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

  lua_State* L_ = nullptr;
  std::shared_ptr<bool> alive_;
  std::vector<std::function<void(lua_State*)>> extraBindings_;
};

}  // namespace engine
