/*
 * Runs Lua global functions for C++ callers and turns Lua values into C++ numbers. A call slides
 * the function, and an error handler when Lua defines one, beneath the arguments already pushed,
 * then converts the single result and cuts the stack back. The global readers share the typed
 * readers, and both int paths clamp alike.
 */
#include "LuaHelper.h"

#include <cmath>
#include <limits>
#include <lua.hpp>

#include "engine/log.h"
#include "engine/script_engine.h"

namespace {

constexpr const char* kTypeMessage = "数据类型不正确!";

// Lua numbers are doubles; the game wants C's truncation, kept inside int so a
// huge script value cannot overflow.
int TruncateToInt(double v) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  // Casting a double outside int's range is undefined, so 3e9 becomes 2147483647, while -2.9
  // simply becomes -2.
  if (v >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

lua_State* LuaCurrentState() {
  engine::ScriptEngine* engine = engine::ScriptEngine::current();
  return engine ? engine->state() : nullptr;
}

int executeGlobalFunction(const char* name, int argumentCount, std::string* outText) {
  lua_State* L = LuaCurrentState();
  if (!ENGINE_ASSERT(L != nullptr, "executeGlobalFunction: no script engine")) return 0;
  if (argumentCount < 0) argumentCount = 0;
  // Where the stack must end up: below the caller's arguments.
  const int base = lua_gettop(L) - argumentCount;
  if (!ENGINE_ASSERT(base >= 0, "executeGlobalFunction: fewer values on the stack than arguments"))
    return 0;

  lua_getfield(L, LUA_GLOBALSINDEX, name ? name : "");
  if (!lua_isfunction(L, -1)) {
    ENGINE_LOGE("[LUA ERROR] name '%s' does not represent a Lua function", name ? name : "");
    lua_settop(L, base);
    return 0;
  }
  // With two arguments on a stack of five, base is 3: the function lands at 4 and the arguments
  // move to 5 and 6.
  if (argumentCount > 0) lua_insert(L, -(argumentCount + 1));

  int handler = 0;
  lua_getfield(L, LUA_GLOBALSINDEX, "__G__TRACKBACK__");
  if (lua_isfunction(L, -1)) {
    // The handler goes below the function and is passed as an absolute index: in that example it
    // takes 4 and the function moves to 5.
    lua_insert(L, -(argumentCount + 2));
    handler = base + 1;
  } else {
    lua_pop(L, 1);
  }

  if (engine::ScriptEngine::limitedCall(L, argumentCount, 1, handler) != 0) {
    // With a handler the handler has reported; its result and itself are dropped.
    if (!handler) {
      const char* err = lua_tostring(L, -1);
      ENGINE_LOGE("[LUA ERROR] %s", err ? err : "(error object is not a string)");
    }
    lua_settop(L, base);
    return 0;
  }

  int result = 0;
  // Lua counts numeric strings as numbers, so this test comes first: "12" gives 12, not 1, and
  // leaves outText untouched.
  if (lua_isnumber(L, -1)) {
    result = TruncateToInt(lua_tonumber(L, -1));
  } else if (lua_isboolean(L, -1)) {
    result = lua_toboolean(L, -1) ? 1 : 0;
  } else if (lua_isstring(L, -1)) {
    if (outText) {
      size_t len = 0;
      const char* s = lua_tolstring(L, -1, &len);
      // Copied before the stack is cut, since Lua owns the characters; the explicit length keeps
      // embedded zeros.
      outText->assign(s, len);
    }
    result = 1;
  }
  lua_settop(L, base);
  return result;
}

template <>
int _LuaIsValidValueType<int>(lua_State* state) {
  if (state && lua_isnumber(state, -1)) return TruncateToInt(lua_tonumber(state, -1));
  engine::logAssert(kTypeMessage, __FILE__, "_LuaIsValidValueType<int>", __LINE__);
  return 0;
}

template <>
float _LuaIsValidValueType<float>(lua_State* state) {
  if (state && lua_isnumber(state, -1)) return static_cast<float>(lua_tonumber(state, -1));
  engine::logAssert(kTypeMessage, __FILE__, "_LuaIsValidValueType<float>", __LINE__);
  return 0.0f;
}

int LuaReadGlobalInt(lua_State* state, const char* name) {
  if (!state) return _LuaIsValidValueType<int>(state);
  lua_getfield(state, LUA_GLOBALSINDEX, name);
  int v = _LuaIsValidValueType<int>(state);
  lua_pop(state, 1);
  return v;
}

float LuaReadGlobalFloat(lua_State* state, const char* name) {
  if (!state) return _LuaIsValidValueType<float>(state);
  lua_getfield(state, LUA_GLOBALSINDEX, name);
  float v = _LuaIsValidValueType<float>(state);
  lua_pop(state, 1);
  return v;
}
