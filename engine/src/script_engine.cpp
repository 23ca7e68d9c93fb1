#include "engine/script_engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
#include <lualib.h>
}

#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/ref.h"
#include "engine/script_binding.h"

namespace engine {
namespace {

// Registry keys: their addresses are unique light userdata.
char kEngineKey;
char kObjectsKey;

constexpr const char* kBaseType = "engine.Ref";
constexpr const char* kTracebackName = "__G__TRACKBACK__";

ScriptEngine* g_current = nullptr;

// Instructions between two looks at a run's budget.
constexpr int kHookStep = 1000;
// Work in C functions, in instructions: one per this many bytes handled.
constexpr size_t kBytesPerInstruction = 16;
// What a run may still do once over its limit: enough for a traceback.
constexpr long kGraceInstructions = 100'000;

// The userdata behind every pushed object. An owned box holds one reference
// (objects a script made); a weak one holds none and reads as empty once its
// object is destroyed.
struct Box {
  Ref* obj;
  bool owned;
  std::shared_ptr<const bool> alive;  // weak boxes: the object's flag
  Ref* get() const { return obj && (owned || (alive && *alive)) ? obj : nullptr; }
};

int gcObject(lua_State* L) {
  Box* box = static_cast<Box*>(lua_touserdata(L, 1));
  if (!box) return 0;
  // Leaves an empty box behind (its memory goes with the userdata), so a
  // second call does nothing.
  Ref* obj = box->owned ? box->obj : nullptr;
  if (obj)
    if (ScriptEngine* engine = ScriptEngine::fromState(L)) engine->ownedGone();
  box->alive.reset();
  box->obj = nullptr;
  box->owned = false;
  if (obj) obj->release();
  return 0;
}

int tostringObject(lua_State* L) {
  Box* box = static_cast<Box*>(lua_touserdata(L, 1));
  const char* name = "object";
  if (lua_getmetatable(L, 1)) {
    lua_getfield(L, -1, "__typename");
    if (lua_isstring(L, -1)) name = lua_tostring(L, -1);
  }
  Ref* obj = box ? box->get() : nullptr;
  if (obj)
    lua_pushfstring(L, "%s: %p", name, static_cast<void*>(obj));
  else
    lua_pushfstring(L, "%s: (gone)", name);
  return 1;
}

int absIndex(lua_State* L, int idx) {
  return (idx > 0 || idx <= LUA_REGISTRYINDEX) ? idx : lua_gettop(L) + 1 + idx;
}

// True when the metatable at `mt` is typeName's or derives from it.
bool isA(lua_State* L, int mt, const char* typeName) {
  mt = absIndex(L, mt);
  int base = lua_gettop(L);
  lua_pushvalue(L, mt);
  bool found = false;
  while (lua_istable(L, -1)) {
    lua_getfield(L, -1, "__typename");
    const char* name = lua_tostring(L, -1);
    lua_pop(L, 1);
    if (!name) break;
    if (std::strcmp(name, typeName) == 0) {
      found = true;
      break;
    }
    lua_getfield(L, -1, "__parent");
    lua_remove(L, -2);
  }
  lua_settop(L, base);
  return found;
}

// ---- text-only replacements of Lua's loaders ----

// load/loadstring/loadfile's result convention: the function, or nil and a message.
int loadResult(lua_State* L, bool ok) {
  if (ok) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

int luaLoadString(lua_State* L) {
  size_t len = 0;
  const char* s = luaL_checklstring(L, 1, &len);
  const char* name = luaL_optstring(L, 2, "=(loadstring)");
  return loadResult(L, ScriptEngine::loadChunk(L, s, len, name));
}

int luaLoad(lua_State* L) {
  if (lua_type(L, 1) == LUA_TSTRING) return luaLoadString(L);
  luaL_checktype(L, 1, LUA_TFUNCTION);
  const char* name = luaL_optstring(L, 2, "=(load)");
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (;;) {
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      break;
    }
    if (!lua_isstring(L, -1)) return luaL_error(L, "reader function must return a string");
    size_t n = lua_objlen(L, -1);
    if (n == 0) {
      lua_pop(L, 1);
      break;
    }
    luaL_addvalue(&b);
  }
  luaL_pushresult(&b);
  size_t len = 0;
  const char* code = lua_tolstring(L, -1, &len);
  return loadResult(L, ScriptEngine::loadChunk(L, code, len, name));
}

bool loadFileChunk(lua_State* L, const std::string& name) {
  std::vector<uint8_t> data;
  if (!FileUtils::instance().getFileData(name, data)) {
    lua_pushfstring(L, "cannot read script %s", name.c_str());
    return false;
  }
  return ScriptEngine::loadChunk(L, reinterpret_cast<const char*>(data.data()), data.size(),
                                 "@" + name);
}

int luaLoadFile(lua_State* L) { return loadResult(L, loadFileChunk(L, luaL_checkstring(L, 1))); }

int luaDoFile(lua_State* L) {
  if (!loadFileChunk(L, luaL_checkstring(L, 1))) return lua_error(L);
  int base = lua_gettop(L) - 1;
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - base;
}

// package.loaders entry: "a.b" is the file "a/b.lua" in FileUtils' search paths.
int luaSearchFile(lua_State* L) {
  std::string file = luaL_checkstring(L, 1);
  for (char& c : file)
    if (c == '.') c = '/';
  file += ".lua";
  if (!FileUtils::instance().isFileExist(file)) {
    lua_pushfstring(L, "\n\tno file '%s' in the search paths", file.c_str());
    return 1;
  }
  if (!loadFileChunk(L, file))
    return luaL_error(L, "error loading module '%s': %s", lua_tostring(L, 1), lua_tostring(L, -1));
  return 1;
}

int luaPrint(lua_State* L) {
  int n = lua_gettop(L);
  std::string line;
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    const char* s = lua_tostring(L, -1);
    if (i > 1) line += '\t';
    line += s ? s : "?";
    lua_pop(L, 1);
  }
  ENGINE_LOGI("[LUA] %s", line.c_str());
  return 0;
}

// The message handler when the game has none: names the script and line of
// the innermost Lua function on the stack when the message does not start with
// them already (errors raised by C functions and error(x, 0) carry none), and
// describes error values that are not strings.
int describeError(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  std::string text =
      msg ? msg : std::string("(error object is a ") + luaL_typename(L, 1) + " value)";
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar); ++level) {
    if (!lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0) continue;
    std::string where = std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ":";
    if (text.compare(0, where.size(), where) != 0) text = where + " " + text;
    break;
  }
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

// A string library function that first charges the run for the bytes it is
// given (most of them scan their subject without allocating), and refuses a
// string.rep whose result could not fit in the script memory limit.
int chargedStringFunction(lua_State* L) {
  size_t bytes = 0;
  for (int i = 1; i <= lua_gettop(L); ++i)
    if (lua_type(L, i) == LUA_TSTRING) bytes += lua_objlen(L, i);
  if (lua_toboolean(L, lua_upvalueindex(2)) && lua_type(L, 1) == LUA_TSTRING) {  // rep
    const double n = lua_tonumber(L, 2);
    const double len =
        static_cast<double>(lua_objlen(L, 1) + (lua_isstring(L, 3) ? lua_objlen(L, 3) : 0));
    ScriptEngine* engine = ScriptEngine::fromState(L);
    const double limit =
        engine && engine->memoryLimit() ? static_cast<double>(engine->memoryLimit()) : 1e12;
    if (n > 0 && len * n > limit) return luaL_error(L, "string.rep: result too large");
    if (n > 0) bytes += static_cast<size_t>(len * n);
  }
  ScriptEngine::chargeWork(L, bytes);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

void chargeStringLibrary(lua_State* L) {
  lua_getglobal(L, "string");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  std::vector<std::string> names;
  for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1))
    if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1))
      names.push_back(lua_tostring(L, -2));
  for (const std::string& name : names) {
    lua_getfield(L, -1, name.c_str());
    lua_pushboolean(L, name == "rep");
    lua_pushcclosure(L, chargedStringFunction, 2);
    lua_setfield(L, -2, name.c_str());
  }
  lua_pop(L, 1);
}

// Replaces global library `name` (and its package.loaded entry) by a table
// of only the listed functions.
void keepOnly(lua_State* L, const char* name, std::initializer_list<const char*> keep) {
  lua_getglobal(L, name);
  lua_newtable(L);
  if (lua_istable(L, -2)) {
    for (const char* f : keep) {
      lua_getfield(L, -2, f);
      lua_setfield(L, -2, f);
    }
  }
  lua_setglobal(L, name);
  lua_pop(L, 1);
}

// What a script may reach: no way to lift the run limits (debug.sethook, the
// jit module, finalizers), to forge engine objects (debug.setmetatable, getregistry,
// setupvalue, ffi) or to leave the game (os.exit, io, os.execute).
void restrictLibraries(lua_State* L) {
  keepOnly(L, "debug", {"traceback", "getinfo"});
  keepOnly(L, "os", {"clock", "time", "date", "difftime"});
  // newproxy makes userdata with a script's own __gc: a finalizer runs
  // whenever the collector does, outside any run and its limits.
  for (const char* gone : {"io", "jit", "ffi", "newproxy"}) {
    lua_pushnil(L);
    lua_setglobal(L, gone);
  }
  lua_getglobal(L, "package");
  if (lua_istable(L, -1)) {
    lua_newtable(L);  // ffi, jit.util and jit.profile wait here for require
    lua_setfield(L, -2, "preload");
    lua_getfield(L, -1, "loaded");
    if (lua_istable(L, -1)) {
      for (const char* gone : {"io", "jit", "ffi", "jit.util", "jit.profile", "jit.opt"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, gone);
      }
      for (const char* lib : {"debug", "os"}) {
        lua_getglobal(L, lib);
        lua_setfield(L, -2, lib);
      }
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

void installLoaders(lua_State* L) {
  lua_register(L, "loadstring", luaLoadString);
  lua_register(L, "load", luaLoad);
  lua_register(L, "loadfile", luaLoadFile);
  lua_register(L, "dofile", luaDoFile);
  lua_register(L, "print", luaPrint);
  // require: keep package.preload, replace the file and C-library searchers.
  lua_getglobal(L, "package");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
      for (int i = static_cast<int>(lua_objlen(L, -1)); i >= 2; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
      }
      lua_pushcfunction(L, luaSearchFile);
      lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

}  // namespace

// ---------------------------------------------------------------------------

ScriptEngine::ScriptEngine() { openState(); }

ScriptEngine::~ScriptEngine() {
  if (g_current == this) g_current = nullptr;
  closeState();
}

ScriptEngine* ScriptEngine::current() { return g_current; }
void ScriptEngine::setCurrent(ScriptEngine* engine) { g_current = engine; }

ScriptEngine* ScriptEngine::fromState(lua_State* L) {
  if (!L) return nullptr;
  lua_pushlightuserdata(L, &kEngineKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* engine = static_cast<ScriptEngine*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return engine;
}

void ScriptEngine::openState() {
  memoryUsed_ = 0;
  allocatedSinceCollect_ = 0;
  runDepth_ = 0;
  L_ = lua_newstate(allocate, this);
  if (!L_) {
    // Builds whose allocator cannot be replaced (32-bit-pointer LuaJIT on x64).
    ENGINE_LOGW("lua: no custom allocator; the script memory limit is not enforced");
    L_ = luaL_newstate();
  }
  if (!L_) {
    ENGINE_LOGE("lua: cannot create a Lua state (out of memory?)");
    return;
  }
  alive_ = std::make_shared<bool>(true);
  luaL_openlibs(L_);
  luaJIT_setmode(L_, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  restrictLibraries(L_);
  chargeStringLibrary(L_);
  lua_sethook(L_, countHook, LUA_MASKCOUNT, kHookStep);
  // A new cycle as soon as the last ends: with the default pause the
  // collector waits for twice the live size, so garbage made between runs
  // (the arguments pushed for call-backs) could pile up to twice the limit
  // while every run inside it fails for want of memory.
  lua_gc(L_, LUA_GCSETPAUSE, 100);

  lua_pushlightuserdata(L_, &kEngineKey);
  lua_pushlightuserdata(L_, this);
  lua_rawset(L_, LUA_REGISTRYINDEX);

  // Object pointer -> its userdata, weak so that the cache never keeps one alive.
  lua_pushlightuserdata(L_, &kObjectsKey);
  lua_newtable(L_);
  lua_newtable(L_);
  lua_pushliteral(L_, "v");
  lua_setfield(L_, -2, "__mode");
  lua_setmetatable(L_, -2);
  lua_rawset(L_, LUA_REGISTRYINDEX);

  registerType(L_, kBaseType, nullptr, nullptr);
  installLoaders(L_);
  registerEngineBindings(L_);
  for (auto& install : extraBindings_) install(L_);
}

void ScriptEngine::closeState() {
  if (!L_) return;
  *alive_ = false;
  // Runs every __gc, so objects held only by Lua are released here.
  lua_close(L_);
  L_ = nullptr;
}

void ScriptEngine::reset() {
  closeState();
  openState();
}

void ScriptEngine::collectGarbage() {
  if (L_) lua_gc(L_, LUA_GCCOLLECT, 0);
}

void* ScriptEngine::allocate(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* self = static_cast<ScriptEngine*>(ud);
  const size_t old = ptr ? osize : 0;
  if (nsize == 0) {
    std::free(ptr);
    self->memoryUsed_ -= old;
    return nullptr;
  }
  // Only scripts are held to the limit: an allocation failing in a push
  // from C++ (outside any protected call) would end the process.
  if (nsize > old && self->runDepth_ > 0 && self->memoryLimit_ > 0 &&
      self->memoryUsed_ - old + nsize > self->memoryLimit_)
    return nullptr;
  void* p = std::realloc(ptr, nsize);
  if (!p) return nsize <= old ? ptr : nullptr;  // a failed shrink keeps the block
  self->memoryUsed_ = self->memoryUsed_ - old + nsize;
  if (nsize > old) self->allocatedSinceCollect_ += nsize - old;
  // Work done in C functions counts too: by the bytes they allocate (the
  // next count hook raises when that spent the budget).
  if (nsize > old && self->runDepth_ > 0)
    self->instructionsLeft_ -= (nsize - old) / kBytesPerInstruction;
  return p;
}

void ScriptEngine::countHook(lua_State* L, lua_Debug*) {
  ScriptEngine* self = fromState(L);
  if (!self || self->runDepth_ == 0 || self->instructionLimit_ <= 0) return;
  self->instructionsLeft_ -= kHookStep;
  if (self->instructionsLeft_ >= 0) return;
  // The first time, a little grace for a message handler written in Lua.
  // After that the hook raises at every instruction until the run is over,
  // so a script that catches the error cannot carry on.
  if (!self->overBudget_) {
    self->overBudget_ = true;
    self->instructionsLeft_ = kGraceInstructions;
  } else if (!self->hookEveryInstruction_) {
    self->hookEveryInstruction_ = true;
    lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
  }
  if (self->frameBound_)
    luaL_error(L, "scripts ran too long in this frame (over %d instructions)",
               static_cast<int>(std::min<long>(self->frameInstructionLimit_, 2147483647L)));
  luaL_error(L, "script ran too long (over %d instructions)",
             static_cast<int>(std::min<long>(self->instructionLimit_, 2147483647L)));
}

void ScriptEngine::chargeWork(lua_State* L, size_t bytes) {
  ScriptEngine* self = fromState(L);
  if (!self || self->runDepth_ == 0 || self->instructionLimit_ <= 0) return;
  // Spent now rather than at the next hook: the work is about to be done.
  self->instructionsLeft_ -= static_cast<long>(bytes / kBytesPerInstruction) - kHookStep;
  countHook(L, nullptr);
}

int ScriptEngine::limitedCall(lua_State* L, int nargs, int nresults, int handler) {
  ScriptEngine* self = fromState(L);
  // Without a handler of the caller's, errors still name their script and line.
  int own = 0;
  if (handler == 0) {
    own = lua_gettop(L) - nargs;
    lua_pushcfunction(L, describeError);
    lua_insert(L, own);
    handler = own;
  }
  int rc;
  if (!self) {
    rc = lua_pcall(L, nargs, nresults, handler);
  } else if (self->runDepth_ == 0 && self->instructionLimit_ > 0 &&
             self->frameInstructionLimit_ > 0 && self->frameInstructionsLeft_ <= 0) {
    // The frame's budget is spent: not even a short run starts (each would
    // make more call-backs for the next frame).
    lua_pop(L, nargs + 1);
    lua_pushfstring(L, "scripts ran too long in this frame (over %d instructions)",
                    static_cast<int>(std::min<long>(self->frameInstructionLimit_, 2147483647L)));
    rc = LUA_ERRRUN;
  } else {
    if (self->runDepth_++ == 0) {
      self->instructionsLeft_ = self->instructionLimit_;
      self->frameBound_ = false;
      if (self->instructionLimit_ > 0 && self->frameInstructionLimit_ > 0 &&
          self->frameInstructionsLeft_ < self->instructionsLeft_) {
        self->instructionsLeft_ = std::max(self->frameInstructionsLeft_, 0L);
        self->frameBound_ = true;
      }
      self->runBudget_ = self->instructionsLeft_;
      self->overBudget_ = false;
      if (self->hookEveryInstruction_) {
        self->hookEveryInstruction_ = false;
        lua_sethook(L, countHook, LUA_MASKCOUNT, kHookStep);
      }
    }
    rc = lua_pcall(L, nargs, nresults, handler);
    // LuaJIT does not collect when an allocation fails, so a run that ran out
    // of memory leaves its garbage where the next run needs room. Collected
    // here, once enough has been allocated since the last time for garbage to
    // matter: a state full of live data does not collect at every failure.
    if (--self->runDepth_ == 0) {
      if (self->instructionLimit_ > 0 && self->frameInstructionLimit_ > 0) {
        // A run stopped for its budget spent all of it (what is left now is grace).
        const long spent = self->overBudget_
                               ? self->runBudget_
                               : self->runBudget_ - std::max(self->instructionsLeft_, 0L);
        self->frameInstructionsLeft_ -= spent + kHookStep;
      }
      if (rc == LUA_ERRMEM && self->memoryLimit_ > 0 &&
          self->allocatedSinceCollect_ > self->memoryLimit_ / 8) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        self->allocatedSinceCollect_ = 0;
      }
    }
  }
  if (own) lua_remove(L, own);
  return rc;
}

void ScriptEngine::addBindings(std::function<void(lua_State*)> install) {
  if (L_) install(L_);
  extraBindings_.push_back(std::move(install));
}

// ---- pushing ----

void ScriptEngine::pushInt(int v) { lua_pushinteger(L_, v); }
void ScriptEngine::pushFloat(float v) { lua_pushnumber(L_, v); }
void ScriptEngine::pushDouble(double v) { lua_pushnumber(L_, v); }
void ScriptEngine::pushBool(bool v) { lua_pushboolean(L_, v ? 1 : 0); }
void ScriptEngine::pushNil() { lua_pushnil(L_); }
void ScriptEngine::pushString(const char* s) {
  if (s) {
    lua_pushstring(L_, s);
  } else {
    lua_pushnil(L_);
  }
}
void ScriptEngine::pushString(const std::string& s) { lua_pushlstring(L_, s.data(), s.size()); }

void ScriptEngine::registerType(lua_State* L, const char* typeName, const char* parentTypeName,
                                const luaL_Reg* methods) {
  if (parentTypeName) {
    luaL_getmetatable(L, parentTypeName);
    bool known = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!known) registerType(L, parentTypeName, nullptr, nullptr);
  }
  if (luaL_newmetatable(L, typeName)) {
    lua_pushstring(L, typeName);
    lua_setfield(L, -2, "__typename");
    lua_newtable(L);  // methods
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "__index");
    lua_setfield(L, -2, "__methods");
    lua_pushcfunction(L, gcObject);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, tostringObject);
    lua_setfield(L, -2, "__tostring");
    // getmetatable() in a script gets the name: __gc stays out of its reach.
    lua_pushstring(L, typeName);
    lua_setfield(L, -2, "__metatable");
  }
  int mt = lua_gettop(L);
  lua_getfield(L, mt, "__methods");
  int methodsIdx = lua_gettop(L);
  lua_getfield(L, mt, "__parent");
  bool hasParent = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (parentTypeName && !hasParent && std::strcmp(parentTypeName, typeName) != 0) {
    luaL_getmetatable(L, parentTypeName);
    lua_setfield(L, mt, "__parent");
    // Methods not found here are looked up in the parent's methods.
    lua_newtable(L);
    luaL_getmetatable(L, parentTypeName);
    lua_getfield(L, -1, "__methods");
    lua_setfield(L, -3, "__index");
    lua_pop(L, 1);
    lua_setmetatable(L, methodsIdx);
  }
  for (const luaL_Reg* r = methods; r && r->name; ++r) {
    lua_pushcfunction(L, r->func);
    lua_setfield(L, methodsIdx, r->name);
  }
  lua_settop(L, mt - 1);
}

void ScriptEngine::pushObject(lua_State* L, Ref* obj, const char* typeName, Hold hold) {
  if (!obj) {
    lua_pushnil(L);
    return;
  }
  if (!typeName) typeName = kBaseType;
  luaL_getmetatable(L, typeName);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    registerType(L, typeName, kBaseType, nullptr);
    luaL_getmetatable(L, typeName);
  }
  int mt = lua_gettop(L);
  lua_pushlightuserdata(L, &kObjectsKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  int cache = lua_gettop(L);
  lua_pushlightuserdata(L, obj);
  lua_rawget(L, cache);
  // A weak box whose object died may sit under a reused address: not ours.
  Box* box = lua_isuserdata(L, -1) ? static_cast<Box*>(lua_touserdata(L, -1)) : nullptr;
  if (box && box->get() == obj) {
    if (hold == Hold::Owned && !box->owned) {  // a script now owns what it only saw
      obj->retain();
      box->owned = true;
      if (ScriptEngine* engine = fromState(L)) ++engine->ownedObjects_;
    }
    // Already in Lua: same userdata. Give it the asked type when that is a
    // more derived one (pushed first as a Node, later as a Sprite).
    if (lua_getmetatable(L, -1)) {
      lua_getfield(L, -1, "__typename");
      const char* current = lua_tostring(L, -1);
      bool upgrade = current && !lua_rawequal(L, -2, mt) && isA(L, mt, current);
      lua_pop(L, 2);
      if (upgrade) {
        lua_pushvalue(L, mt);
        lua_setmetatable(L, -2);
      }
    }
  } else {
    lua_pop(L, 1);
    box = new (lua_newuserdata(L, sizeof(Box))) Box{obj, hold == Hold::Owned, nullptr};
    if (box->owned) {
      obj->retain();
      if (ScriptEngine* engine = fromState(L)) ++engine->ownedObjects_;
    } else {
      box->alive = obj->aliveFlag();
    }
    lua_pushvalue(L, mt);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, obj);
    lua_pushvalue(L, -2);
    lua_rawset(L, cache);
  }
  lua_replace(L, mt);
  lua_settop(L, mt);
}

Ref* ScriptEngine::toObject(lua_State* L, int idx, const char* typeName) {
  idx = absIndex(L, idx);
  if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return nullptr;
  // Only our userdata have a __typename; io files and the like do not.
  lua_getfield(L, -1, "__typename");
  bool ours = lua_isstring(L, -1);
  lua_pop(L, 1);
  bool ok = ours && (!typeName || isA(L, lua_gettop(L), typeName));
  lua_pop(L, 1);
  if (!ok) return nullptr;
  return static_cast<Box*>(lua_touserdata(L, idx))->get();
}

// ---- running ----

bool ScriptEngine::loadChunk(lua_State* L, const char* data, size_t size,
                             const std::string& chunkName) {
  if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {  // editors' UTF-8 mark
    data += 3;
    size -= 3;
  }
  std::string name = chunkName;
  if (name.empty() || (name[0] != '@' && name[0] != '=')) name = "=" + name;
  if (size > 0 && data[0] == '\x1b') {
    ENGINE_LOGE("lua: refusing precompiled bytecode in %s; scripts are loaded as text only",
                name.c_str() + 1);
    lua_pushfstring(L, "%s: precompiled bytecode is not accepted", name.c_str() + 1);
    return false;
  }
  return luaL_loadbufferx(L, data, size, name.c_str(), "t") == 0;
}

bool ScriptEngine::protectedCall(int nargs, int nresults, const char* what) {
  int fn = lua_gettop(L_) - nargs;
  int handler = 0;
  lua_getglobal(L_, kTracebackName);
  if (lua_isfunction(L_, -1)) {
    lua_insert(L_, fn);
    handler = fn;
  } else {
    lua_pop(L_, 1);
  }
  int rc = limitedCall(L_, nargs, nresults, handler);
  if (rc != 0) {
    const char* msg = lua_tostring(L_, -1);
    const char* kind = rc == LUA_ERRMEM   ? " (out of memory)"
                       : rc == LUA_ERRERR ? " (in the error handler)"
                                          : "";
    ENGINE_LOGE("[LUA ERROR] %s%s: %s", what, kind, msg ? msg : "(error object is not a string)");
    lua_pop(L_, 1);
  }
  if (handler) lua_remove(L_, handler);
  return rc == 0;
}

bool ScriptEngine::executeFunction(int nargs, int nresults) {
  if (!L_ ||
      !ENGINE_ASSERT(nargs >= 0 && lua_gettop(L_) > nargs, "no function below the arguments"))
    return false;
  if (!lua_isfunction(L_, -(nargs + 1))) {
    ENGINE_LOGE("[LUA ERROR] value to call is a %s, not a function",
                luaL_typename(L_, -(nargs + 1)));
    lua_pop(L_, nargs + 1);
    return false;
  }
  return protectedCall(nargs, nresults, "function");
}

bool ScriptEngine::executeGlobalFunction(const char* name, int nargs, int nresults) {
  if (!L_ || !ENGINE_ASSERT(nargs >= 0 && lua_gettop(L_) >= nargs, "fewer values than arguments"))
    return false;
  lua_getglobal(L_, name);
  if (!lua_isfunction(L_, -1)) {
    ENGINE_LOGE("[LUA ERROR] global '%s' is not a function (it is %s)", name,
                luaL_typename(L_, -1));
    lua_pop(L_, nargs + 1);
    return false;
  }
  lua_insert(L_, -(nargs + 1));
  return protectedCall(nargs, nresults, name);
}

bool ScriptEngine::executeString(const std::string& code, const std::string& chunkName) {
  if (!L_) return false;
  if (!loadChunk(L_, code.data(), code.size(), chunkName)) {
    ENGINE_LOGE("[LUA ERROR] %s", lua_tostring(L_, -1));
    lua_pop(L_, 1);
    return false;
  }
  return protectedCall(0, 0, chunkName.c_str());
}

bool ScriptEngine::executeScriptFile(const std::string& name) {
  if (!L_) return false;
  if (!loadFileChunk(L_, name)) {
    ENGINE_LOGE("[LUA ERROR] %s", lua_tostring(L_, -1));
    lua_pop(L_, 1);
    return false;
  }
  return protectedCall(0, 0, name.c_str());
}

}  // namespace engine
