/*
 * Exposes nodes and actions to Lua scripts. Constructor functions go into the global table
 * "engine", while methods go into metatables that inherit from one another, so a call such as
 * node:runAction(a) lands in a small C function here. Each such function checks its arguments,
 * unwraps the object through ScriptEngine, calls the C++ method and pushes the results, returning
 * how many there are. Objects made by a script are pushed as owned and charged to the run's
 * budget. registerEngineBindings must run on a state before scripts can use any of this.
 */
#include "engine/script_binding.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/action.h"
#include "engine/ease.h"
#include "engine/node.h"
#include "engine/script_engine.h"

namespace engine {
namespace {

// These names are both the metatable keys in the Lua registry and the type names toObject
// compares, so registration and checks must use the same strings.
constexpr const char* kNode = "engine.Node";
constexpr const char* kAction = "engine.Action";
constexpr const char* kFinite = "engine.FiniteTimeAction";
constexpr const char* kInterval = "engine.ActionInterval";

// The object at idx as T, or a Lua argument error naming what was expected.
template <class T>
T* check(lua_State* L, int idx, const char* typeName) {
  // toObject tests the type recorded in Lua and yields null for a destroyed object; the cast then
  // tests the real C++ type. Both failures end in the same argument error, which does not return.
  T* obj = dynamic_cast<T*>(ScriptEngine::toObject(L, idx, typeName));
  if (!obj) {
    luaL_argerror(L, idx,
                  lua_pushfstring(L, "%s expected, got %s", typeName, luaL_typename(L, idx)));
  }
  return obj;
}

Node* checkNode(lua_State* L, int idx = 1) { return check<Node>(L, idx, kNode); }
float num(lua_State* L, int idx) { return static_cast<float>(luaL_checknumber(L, idx)); }

uint8_t checkByte(lua_State* L, int idx) {
  double v = luaL_checknumber(L, idx);
  // clamp lets NaN through, and rounding NaN gives no usable integer, so it becomes 0 first.
  // Otherwise 300 gives 255, -5 gives 0 and 127.5 rounds to 128.
  if (std::isnan(v)) v = 0;
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

float checkDuration(lua_State* L, int idx) {
  float d = num(L, idx);
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // as well.
  if (!(d >= 0)) luaL_argerror(L, idx, "duration must be a number >= 0");
  return d;
}

// A new action a script made: Lua owns it.
// Making an engine object, and running it every frame after, costs far more
// than the few bytes Lua sees: it counts against the run's budget as this
// many bytes of work, so a script cannot fill the action manager unchecked.
constexpr size_t kObjectWorkBytes = 16384;

// Hands a new action to the script and returns 1, the number of Lua results, so constructors can
// return this call directly. At ScriptEngine's 16 bytes per instruction the charge comes to 1024
// instructions: a budget of 1,024,000 covers at most 1000 objects. chargeWork may raise a Lua
// error, in which case nothing is pushed.
int pushed(lua_State* L, Action* a) {
  ScriptEngine::chargeWork(L, kObjectWorkBytes);
  pushAction(L, a, ScriptEngine::Hold::Owned);
  return 1;
}

// Actions from a table {a, b, ...} at index 1, or from all arguments.
std::vector<FiniteTimeAction*> actionList(lua_State* L) {
  std::vector<FiniteTimeAction*> out;
  if (lua_istable(L, 1)) {
    int n = static_cast<int>(lua_objlen(L, 1));
    for (int i = 1; i <= n; ++i) {
      // A raw read, so a metatable on the list cannot run script code in the middle of the loop.
      lua_rawgeti(L, 1, i);
      FiniteTimeAction* a = dynamic_cast<FiniteTimeAction*>(ScriptEngine::toObject(L, -1, kFinite));
      lua_pop(L, 1);
      // The item was popped above, but the table still refers to it, so the pointer stays usable
      // while the list is built.
      if (!a) luaL_error(L, "item %d of the list is not a finite-time action", i);
      out.push_back(a);
    }
  } else {
    for (int i = 1; i <= lua_gettop(L); ++i) out.push_back(check<FiniteTimeAction>(L, i, kFinite));
  }
  // Covers both an empty table and a call without arguments, so Sequence and Spawn are never
  // created from an empty list.
  if (out.empty()) luaL_error(L, "needs at least one action");
  return out;
}

// A Lua function kept in the registry for as long as an action holds it.
struct LuaFunction {
  ScriptEngine* engine;
  // Turns false when the Lua state closes. An action can outlive the state, so this is tested
  // before engine is used.
  ScriptEngine::AliveToken alive;
  int ref;
  ~LuaFunction() {
    // Gives up the registry slot so that Lua can collect the function. After the state has closed
    // there is no slot left to free.
    if (*alive) luaL_unref(engine->state(), LUA_REGISTRYINDEX, ref);
  }
  // Pushes the function; false when its state has been closed.
  bool push() const {
    if (!*alive) return false;
    lua_rawgeti(engine->state(), LUA_REGISTRYINDEX, ref);
    return true;
  }
};

std::shared_ptr<LuaFunction> checkFunction(lua_State* L, int idx) {
  luaL_checktype(L, idx, LUA_TFUNCTION);
  ScriptEngine* engine = ScriptEngine::fromState(L);
  if (!engine) luaL_error(L, "call-backs need a state owned by a ScriptEngine");
  // luaL_ref pops the value it stores, so it is given a copy and the arguments keep their
  // positions.
  lua_pushvalue(L, idx);
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  // Copies of the callback share this one holder, so the registry slot is released once, when the
  // last copy goes.
  return std::shared_ptr<LuaFunction>(new LuaFunction{engine, engine->aliveToken(), ref});
}

// ---- constructors ----

int lNode(lua_State* L) {
  // Charged before the node is created, so a run over its budget stops without making one.
  ScriptEngine::chargeWork(L, kObjectWorkBytes);
  pushNode(L, Node::create(), ScriptEngine::Hold::Owned);
  return 1;
}
int lMoveTo(lua_State* L) {
  return pushed(L, MoveTo::create(checkDuration(L, 1), Vec2(num(L, 2), num(L, 3))));
}
int lMoveBy(lua_State* L) {
  return pushed(L, MoveBy::create(checkDuration(L, 1), Vec2(num(L, 2), num(L, 3))));
}
int lPlace(lua_State* L) { return pushed(L, Place::create(Vec2(num(L, 1), num(L, 2)))); }
int lScaleTo(lua_State* L) {
  // Read first because it doubles as the default for the third argument: ScaleTo(1, 2) scales both
  // axes to 2, ScaleTo(1, 2, 3) uses 2 and 3.
  float s = num(L, 2);
  return pushed(
      L, ScaleTo::create(checkDuration(L, 1), s, static_cast<float>(luaL_optnumber(L, 3, s))));
}
int lScaleBy(lua_State* L) {
  float s = num(L, 2);
  return pushed(
      L, ScaleBy::create(checkDuration(L, 1), s, static_cast<float>(luaL_optnumber(L, 3, s))));
}
int lRotateTo(lua_State* L) { return pushed(L, RotateTo::create(checkDuration(L, 1), num(L, 2))); }
int lRotateBy(lua_State* L) { return pushed(L, RotateBy::create(checkDuration(L, 1), num(L, 2))); }
int lFadeIn(lua_State* L) { return pushed(L, FadeIn::create(checkDuration(L, 1))); }
int lFadeOut(lua_State* L) { return pushed(L, FadeOut::create(checkDuration(L, 1))); }
int lFadeTo(lua_State* L) {
  return pushed(L, FadeTo::create(checkDuration(L, 1), checkByte(L, 2)));
}
int lTintTo(lua_State* L) {
  return pushed(L, TintTo::create(checkDuration(L, 1),
                                  Color3B(checkByte(L, 2), checkByte(L, 3), checkByte(L, 4))));
}
int lDelayTime(lua_State* L) { return pushed(L, DelayTime::create(checkDuration(L, 1))); }
int lShow(lua_State* L) { return pushed(L, Show::create()); }
int lHide(lua_State* L) { return pushed(L, Hide::create()); }
int lRemoveSelf(lua_State* L) {
  // Leaving the argument out means true; only an explicit false turns it off, since Lua treats
  // every other non-nil value, 0 included, as true.
  return pushed(L, RemoveSelf::create(lua_isnoneornil(L, 1) || lua_toboolean(L, 1)));
}
int lCallFunc(lua_State* L) {
  auto fn = checkFunction(L, 1);
  return pushed(L, CallFunc::create([fn] {
                  // If the state closed while the action was still alive, push fails and the
                  // action does nothing.
                  if (fn->push()) fn->engine->executeFunction(0, 0);
                }));
}
int lCallFuncN(lua_State* L) {
  auto fn = checkFunction(L, 1);
  return pushed(L, CallFuncN::create([fn](Node* node) {
                  // The function goes on the stack before the node, because executeFunction
                  // expects it below its arguments.
                  if (!fn->push()) return;
                  pushNode(fn->engine->state(), node);
                  fn->engine->executeFunction(1, 0);
                }));
}
int lSequence(lua_State* L) { return pushed(L, Sequence::create(actionList(L))); }
int lSpawn(lua_State* L) { return pushed(L, Spawn::create(actionList(L))); }
int lRepeat(lua_State* L) {
  FiniteTimeAction* a = check<FiniteTimeAction>(L, 1, kFinite);
  lua_Number times = luaL_checknumber(L, 2);
  // The range test refuses NaN and keeps the cast to unsigned defined. Fractions are cut off, so
  // 2.7 repeats twice.
  if (!(times >= 1 && times < 1e9)) luaL_argerror(L, 2, "times must be >= 1");
  return pushed(L, Repeat::create(a, static_cast<unsigned>(times)));
}
int lRepeatForever(lua_State* L) {
  // Asks for an interval action, so instant ones such as Place or Show raise an argument error if
  // they are not of that type.
  return pushed(L, RepeatForever::create(check<ActionInterval>(L, 1, kInterval)));
}

// One instance per ease class without a parameter; E only needs a create that takes the inner
// action.
template <class E>
int lEase(lua_State* L) {
  return pushed(L, E::create(check<ActionInterval>(L, 1, kInterval)));
}
// Eases with a parameter keep their own default when it is left out.
template <class E>
int lEaseParam(lua_State* L) {
  ActionInterval* a = check<ActionInterval>(L, 1, kInterval);
  // The one-argument create is a separate call, so the default value stays in the ease class and
  // is not repeated here.
  return pushed(L, lua_isnoneornil(L, 2) ? E::create(a) : E::create(a, num(L, 2)));
}

// Maps the names scripts see to the functions above. The null entry ends the loop in
// registerEngineBindings, so new constructors must be added before it.
const luaL_Reg kConstructors[] = {
    {"Node", lNode},
    {"MoveTo", lMoveTo},
    {"MoveBy", lMoveBy},
    {"Place", lPlace},
    {"ScaleTo", lScaleTo},
    {"ScaleBy", lScaleBy},
    {"RotateTo", lRotateTo},
    {"RotateBy", lRotateBy},
    {"FadeIn", lFadeIn},
    {"FadeOut", lFadeOut},
    {"FadeTo", lFadeTo},
    {"TintTo", lTintTo},
    {"DelayTime", lDelayTime},
    {"Show", lShow},
    {"Hide", lHide},
    {"RemoveSelf", lRemoveSelf},
    {"CallFunc", lCallFunc},
    {"CallFuncN", lCallFuncN},
    {"Sequence", lSequence},
    {"Spawn", lSpawn},
    {"Repeat", lRepeat},
    {"RepeatForever", lRepeatForever},
    {"EaseIn", lEaseParam<EaseIn>},
    {"EaseOut", lEaseParam<EaseOut>},
    {"EaseInOut", lEaseParam<EaseInOut>},
    {"EaseSineIn", lEase<EaseSineIn>},
    {"EaseSineOut", lEase<EaseSineOut>},
    {"EaseSineInOut", lEase<EaseSineInOut>},
    {"EaseExponentialIn", lEase<EaseExponentialIn>},
    {"EaseExponentialOut", lEase<EaseExponentialOut>},
    {"EaseExponentialInOut", lEase<EaseExponentialInOut>},
    {"EaseBackIn", lEase<EaseBackIn>},
    {"EaseBackOut", lEase<EaseBackOut>},
    {"EaseBackInOut", lEase<EaseBackInOut>},
    {"EaseBounceIn", lEase<EaseBounceIn>},
    {"EaseBounceOut", lEase<EaseBounceOut>},
    {"EaseBounceInOut", lEase<EaseBounceInOut>},
    {"EaseElasticIn", lEaseParam<EaseElasticIn>},
    {"EaseElasticOut", lEaseParam<EaseElasticOut>},
    {"EaseElasticInOut", lEaseParam<EaseElasticInOut>},
    {nullptr, nullptr},
};

// ---- node methods ----

int nRunAction(lua_State* L) {
  Node* n = checkNode(L);
  Action* a = check<Action>(L, 2, kAction);
  n->runAction(a);
  // Drops any extra arguments, leaving the action on top as the result. A script can thus create,
  // start and keep an action in one statement.
  lua_settop(L, 2);
  return 1;
}
int nStopAllActions(lua_State* L) {
  checkNode(L)->stopAllActions();
  return 0;
}
int nStopAction(lua_State* L) {
  checkNode(L)->stopAction(check<Action>(L, 2, kAction));
  return 0;
}
int nStopActionByTag(lua_State* L) {
  checkNode(L)->stopActionByTag(static_cast<int>(luaL_checkinteger(L, 2)));
  return 0;
}
int nGetActionByTag(lua_State* L) {
  // When no action has the tag, the null pointer reaches the script as nil.
  pushAction(L, checkNode(L)->getActionByTag(static_cast<int>(luaL_checkinteger(L, 2))));
  return 1;
}
int nNumberOfRunningActions(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(checkNode(L)->numberOfRunningActions()));
  return 1;
}
int nSetPosition(lua_State* L) {
  checkNode(L)->setPosition(num(L, 2), num(L, 3));
  return 0;
}
int nGetPosition(lua_State* L) {
  const Vec2& p = checkNode(L)->getPosition();
  // Returned as two separate numbers, x then y, so that reading a position makes no table.
  lua_pushnumber(L, p.x);
  lua_pushnumber(L, p.y);
  return 2;
}
int nSetPositionX(lua_State* L) {
  checkNode(L)->setPositionX(num(L, 2));
  return 0;
}
int nSetPositionY(lua_State* L) {
  checkNode(L)->setPositionY(num(L, 2));
  return 0;
}
int nGetPositionX(lua_State* L) {
  lua_pushnumber(L, checkNode(L)->getPositionX());
  return 1;
}
int nGetPositionY(lua_State* L) {
  lua_pushnumber(L, checkNode(L)->getPositionY());
  return 1;
}
int nSetScale(lua_State* L) {
  Node* n = checkNode(L);
  float s = num(L, 2);
  // A single number scales both axes, as in ScaleTo.
  n->setScale(s, static_cast<float>(luaL_optnumber(L, 3, s)));
  return 0;
}
int nGetScale(lua_State* L) {
  lua_pushnumber(L, checkNode(L)->getScale());
  return 1;
}
int nSetScaleX(lua_State* L) {
  checkNode(L)->setScaleX(num(L, 2));
  return 0;
}
int nSetScaleY(lua_State* L) {
  checkNode(L)->setScaleY(num(L, 2));
  return 0;
}
int nGetScaleX(lua_State* L) {
  lua_pushnumber(L, checkNode(L)->getScaleX());
  return 1;
}
int nGetScaleY(lua_State* L) {
  lua_pushnumber(L, checkNode(L)->getScaleY());
  return 1;
}
int nSetRotation(lua_State* L) {
  checkNode(L)->setRotation(num(L, 2));
  return 0;
}
int nGetRotation(lua_State* L) {
  lua_pushnumber(L, checkNode(L)->getRotation());
  return 1;
}
int nSetOpacity(lua_State* L) {
  checkNode(L)->setOpacity(checkByte(L, 2));
  return 0;
}
int nGetOpacity(lua_State* L) {
  lua_pushinteger(L, checkNode(L)->getOpacity());
  return 1;
}
int nSetVisible(lua_State* L) {
  // Takes any Lua value by its truth: calling it without an argument hides the node, while passing
  // 0 shows it.
  checkNode(L)->setVisible(lua_toboolean(L, 2) != 0);
  return 0;
}
int nIsVisible(lua_State* L) {
  lua_pushboolean(L, checkNode(L)->isVisible());
  return 1;
}
int nSetTag(lua_State* L) {
  checkNode(L)->setTag(static_cast<int>(luaL_checkinteger(L, 2)));
  return 0;
}
int nGetTag(lua_State* L) {
  lua_pushinteger(L, checkNode(L)->getTag());
  return 1;
}
int nSetZOrder(lua_State* L) {
  checkNode(L)->setZOrder(static_cast<int>(luaL_checkinteger(L, 2)));
  return 0;
}
int nGetZOrder(lua_State* L) {
  lua_pushinteger(L, checkNode(L)->getZOrder());
  return 1;
}
int nSetAnchorPoint(lua_State* L) {
  checkNode(L)->setAnchorPoint(Vec2(num(L, 2), num(L, 3)));
  return 0;
}
int nGetAnchorPoint(lua_State* L) {
  const Vec2& a = checkNode(L)->getAnchorPoint();
  lua_pushnumber(L, a.x);
  lua_pushnumber(L, a.y);
  return 2;
}
int nGetContentSize(lua_State* L) {
  // Width and height come back as two numbers. There is no matching setter among the node methods.
  const Size& s = checkNode(L)->getContentSize();
  lua_pushnumber(L, s.width);
  lua_pushnumber(L, s.height);
  return 2;
}
int nSetColor(lua_State* L) {
  checkNode(L)->setColor(Color3B(checkByte(L, 2), checkByte(L, 3), checkByte(L, 4)));
  return 0;
}
int nAddChild(lua_State* L) {
  Node* n = checkNode(L);
  Node* child = checkNode(L, 2);
  if (child == n || child->getParent()) luaL_argerror(L, 2, "child already has a parent");
  // The number of arguments picks the addChild overload. The fourth is looked at only when the
  // third is given.
  if (lua_isnoneornil(L, 3)) {
    n->addChild(child);
  } else if (lua_isnoneornil(L, 4)) {
    n->addChild(child, static_cast<int>(luaL_checkinteger(L, 3)));
  } else {
    n->addChild(child, static_cast<int>(luaL_checkinteger(L, 3)),
                static_cast<int>(luaL_checkinteger(L, 4)));
  }
  return 0;
}
int nGetChildByTag(lua_State* L) {
  // An unknown tag gives nil, since pushNode turns a null node into nil.
  pushNode(L, checkNode(L)->getChildByTag(static_cast<int>(luaL_checkinteger(L, 2))));
  return 1;
}
int nGetChildrenCount(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(checkNode(L)->getChildrenCount()));
  return 1;
}
int nGetParent(lua_State* L) {
  // Gives nil for a node without a parent, so a script can walk upwards until it meets nil.
  pushNode(L, checkNode(L)->getParent());
  return 1;
}
int nRemoveFromParent(lua_State* L) {
  // Cleanup is on unless the script passes false, the same default as RemoveSelf.
  checkNode(L)->removeFromParentAndCleanup(lua_isnoneornil(L, 2) || lua_toboolean(L, 2));
  return 0;
}
int nIsRunning(lua_State* L) {
  lua_pushboolean(L, checkNode(L)->isRunning());
  return 1;
}

// In a colon call the node itself is argument 1, so the functions above read the script's own
// arguments from index 2 on.
const luaL_Reg kNodeMethods[] = {
    {"runAction", nRunAction},
    {"stopAllActions", nStopAllActions},
    {"stopAction", nStopAction},
    {"stopActionByTag", nStopActionByTag},
    {"getActionByTag", nGetActionByTag},
    {"numberOfRunningActions", nNumberOfRunningActions},
    {"setPosition", nSetPosition},
    {"getPosition", nGetPosition},
    {"setPositionX", nSetPositionX},
    {"setPositionY", nSetPositionY},
    {"getPositionX", nGetPositionX},
    {"getPositionY", nGetPositionY},
    {"setScale", nSetScale},
    {"getScale", nGetScale},
    {"setScaleX", nSetScaleX},
    {"setScaleY", nSetScaleY},
    {"getScaleX", nGetScaleX},
    {"getScaleY", nGetScaleY},
    {"setRotation", nSetRotation},
    {"getRotation", nGetRotation},
    {"setOpacity", nSetOpacity},
    {"getOpacity", nGetOpacity},
    {"setVisible", nSetVisible},
    {"isVisible", nIsVisible},
    {"setTag", nSetTag},
    {"getTag", nGetTag},
    {"setZOrder", nSetZOrder},
    {"getZOrder", nGetZOrder},
    {"setAnchorPoint", nSetAnchorPoint},
    {"getAnchorPoint", nGetAnchorPoint},
    {"getContentSize", nGetContentSize},
    {"setColor", nSetColor},
    {"addChild", nAddChild},
    {"getChildByTag", nGetChildByTag},
    {"getChildrenCount", nGetChildrenCount},
    {"getParent", nGetParent},
    {"removeFromParent", nRemoveFromParent},
    {"isRunning", nIsRunning},
    {nullptr, nullptr},
};

// ---- action methods ----

int aGetTag(lua_State* L) {
  lua_pushinteger(L, check<Action>(L, 1, kAction)->getTag());
  return 1;
}
int aSetTag(lua_State* L) {
  check<Action>(L, 1, kAction)->setTag(static_cast<int>(luaL_checkinteger(L, 2)));
  return 0;
}
// The copy is a new object to Lua: it is owned and charged just like one from a constructor.
int aClone(lua_State* L) { return pushed(L, check<Action>(L, 1, kAction)->clone()); }
int aIsDone(lua_State* L) {
  lua_pushboolean(L, check<Action>(L, 1, kAction)->isDone());
  return 1;
}
int aGetDuration(lua_State* L) {
  // Requires a finite-time action, since a plain Action has no duration in these bindings.
  lua_pushnumber(L, check<FiniteTimeAction>(L, 1, kFinite)->getDuration());
  return 1;
}
// The result is pushed as a separate owned action. If reverse returned null, the script would get
// nil.
int aReverse(lua_State* L) { return pushed(L, check<FiniteTimeAction>(L, 1, kFinite)->reverse()); }

// Methods for every action type. The finite-time ones sit in their own table so that plain actions
// do not offer them.
const luaL_Reg kActionMethods[] = {
    {"getTag", aGetTag}, {"setTag", aSetTag}, {"clone", aClone},
    {"isDone", aIsDone}, {nullptr, nullptr},
};
const luaL_Reg kFiniteMethods[] = {
    {"getDuration", aGetDuration},
    {"reverse", aReverse},
    {nullptr, nullptr},
};

}  // namespace

void pushNode(lua_State* L, Node* node, ScriptEngine::Hold hold) {
  if (!node) {
    lua_pushnil(L);
    return;
  }
  // Uses the node's own type when bindings for it are registered, otherwise plain Node. A node
  // whose typeName is "Sprite" becomes "engine.Sprite" if that metatable exists; if not, it still
  // has all the node methods.
  std::string type = std::string("engine.") + node->typeName();
  luaL_getmetatable(L, type.c_str());
  bool known = lua_istable(L, -1);
  lua_pop(L, 1);
  ScriptEngine::pushObject(L, node, known ? type.c_str() : kNode, hold);
}

void pushAction(lua_State* L, Action* action, ScriptEngine::Hold hold) {
  // The most derived type is tested first: an interval action is also a finite-time one, so the
  // reverse order would hide it, and the eases and RepeatForever would refuse it. For null the
  // casts yield null and pushObject pushes nil.
  const char* type = dynamic_cast<ActionInterval*>(action)     ? kInterval
                     : dynamic_cast<FiniteTimeAction*>(action) ? kFinite
                                                               : kAction;
  ScriptEngine::pushObject(L, action, type, hold);
}

void registerEngineBindings(lua_State* L) {
  ScriptEngine::registerType(L, kNode, "engine.Ref", kNodeMethods);
  ScriptEngine::registerType(L, kAction, "engine.Ref", kActionMethods);
  ScriptEngine::registerType(L, kFinite, kAction, kFiniteMethods);
  // Adds no methods of its own but gives checks a type to ask for. An interval action finds
  // getDuration in its parent and getTag one level further up.
  ScriptEngine::registerType(L, kInterval, kFinite, nullptr);
  lua_getglobal(L, "engine");
  // An existing "engine" table is extended, not replaced, so entries put there earlier survive.
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    // lua_setglobal pops a value, so a second reference keeps the table on the stack for the loop
    // below.
    lua_pushvalue(L, -1);
    lua_setglobal(L, "engine");
  }
  for (const luaL_Reg* r = kConstructors; r->name; ++r) {
    lua_pushcfunction(L, r->func);
    // Pops the function, which leaves the table on top again for the next entry.
    lua_setfield(L, -2, r->name);
  }
  lua_pop(L, 1);
}

}  // namespace engine
