// The two ways the game talks to Lua: calling a global function whose
// arguments the caller has already pushed, and reading the number on top of
// the stack. Both work on the state of the current engine::ScriptEngine (the
// one the launch installs) and leave the Lua stack as they found it.
#pragma once

#include <string>

struct lua_State;

// Calls global `name` with the `argumentCount` values the caller pushed and
// converts its single result: a number or numeric string gives the number
// truncated toward zero, a boolean 1 or 0, any other string 1 (copied into
// `outText` when given), anything else 0. Failures are logged and give 0.
// The arguments are always consumed.
int executeGlobalFunction(const char* name, int argumentCount, std::string* outText = nullptr);

// The number on top of the stack (not popped). A wrong type raises the logging
// assertion "数据类型不正确!" and gives 0.
template <typename T>
T _LuaIsValidValueType(lua_State* state);
template <>
int _LuaIsValidValueType<int>(lua_State* state);
template <>
float _LuaIsValidValueType<float>(lua_State* state);

// Pushes global `name`, reads it with _LuaIsValidValueType<T> and pops it; an
// absent global therefore reports the type assertion and gives 0.
int LuaReadGlobalInt(lua_State* state, const char* name);
float LuaReadGlobalFloat(lua_State* state, const char* name);

// The Lua state of the current script engine, or null when none is installed.
lua_State* LuaCurrentState();
