/*
 * Drives a ScriptEngine from both sides: C++ pushes values and calls Lua globals, while Lua chunks
 * build nodes and actions through the engine table. Each test gets a new state from the fixture,
 * and results come back through the Lua stack, a global or the captured log. The stack is shared
 * with the engine, so tests check its height and restore it. Actions move only when a test updates
 * the shared ActionManager. Clearing the autorelease pool stands for the end of a frame and shows
 * who really holds an object.
 */
#include "engine/script_engine.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/action.h"
#include "engine/action_manager.h"
#include "engine/file_utils.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine_test_env.h"

using engine::Node;
using engine::Ref;
using engine::ScriptEngine;
using testsupport::LogCapture;

namespace {

// Counts its live instances, so tests see exactly when Lua lets go.
class Probe : public Ref {
 public:
  Probe() { ++live; }
  ~Probe() override { --live; }
  // Shared by all probes, so the test that counts them sets it to zero first.
  static int live;
};
int Probe::live = 0;

// Owns the engine under test and offers short ways to run a chunk and read a global.
class ScriptEngineTest : public testsupport::EngineTest {
 protected:
  void TearDown() override {
    // The action manager is shared by all tests and may still hold actions with Lua callbacks. It
    // is emptied here, while the lua member still exists.
    engine::ActionManager::instance().reset();
    testsupport::EngineTest::TearDown();
  }
  lua_State* L() { return lua.state(); }
  // The chunk name "test" is what error messages start with, so the tests below look for "test:1:"
  // and the like.
  bool run(const std::string& code) { return lua.executeString(code, "test"); }
  // Numbers count as strings in Lua, so a global 8 comes back as "8". Nil, booleans and tables
  // give the marker text. The value is copied before the pop, after which Lua may free its own
  // string, and the stack ends as it began.
  std::string globalString(const char* name) {
    lua_getglobal(L(), name);
    std::string s = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "<not a string>";
    lua_pop(L(), 1);
    return s;
  }
  ScriptEngine lua;
};

TEST_F(ScriptEngineTest, PushedValuesComeBackThroughLua) {
  // Returns its arguments unchanged, so each value makes the full trip from C++ into Lua and back.
  ASSERT_TRUE(run("function echo(...) return ... end"));
  Node* node = Node::create();
  struct Case {
    const char* name;
    std::function<void()> push;
    std::function<void(int idx)> check;
  };
  // The length is given because a plain literal would stop at the NUL and keep only "a".
  const std::string withNul("a\0b", 3);
  const Case cases[] = {
      {"int", [&] { lua.pushInt(-7); },
       [&](int i) {
         EXPECT_EQ(lua_type(L(), i), LUA_TNUMBER);
         EXPECT_EQ(lua_tointeger(L(), i), -7);
       }},
      {"float", [&] { lua.pushFloat(0.1f); },
       [&](int i) { EXPECT_EQ(static_cast<float>(lua_tonumber(L(), i)), 0.1f); }},
      {"double", [&] { lua.pushDouble(1e300); },
       [&](int i) { EXPECT_EQ(lua_tonumber(L(), i), 1e300); }},
      {"true", [&] { lua.pushBool(true); },
       [&](int i) {
         EXPECT_EQ(lua_type(L(), i), LUA_TBOOLEAN);
         EXPECT_TRUE(lua_toboolean(L(), i));
       }},
      {"false", [&] { lua.pushBool(false); },
       [&](int i) {
         EXPECT_EQ(lua_type(L(), i), LUA_TBOOLEAN);
         EXPECT_FALSE(lua_toboolean(L(), i));
       }},
      {"nil", [&] { lua.pushNil(); }, [&](int i) { EXPECT_TRUE(lua_isnil(L(), i)); }},
      {"null C string is nil", [&] { lua.pushString(static_cast<const char*>(nullptr)); },
       [&](int i) { EXPECT_TRUE(lua_isnil(L(), i)); }},
      {"string with NUL", [&] { lua.pushString(withNul); },
       [&](int i) {
         size_t len = 0;
         // Asks for the length as well, since reading up to the first NUL would hide a cut string.
         const char* s = lua_tolstring(L(), i, &len);
         EXPECT_EQ(std::string(s, len), withNul);
       }},
      {"object", [&] { lua.pushObject(node, "engine.Node"); },
       [&](int i) {
         EXPECT_EQ(ScriptEngine::toObject(L(), i, "engine.Node"), node);
         EXPECT_EQ(ScriptEngine::toObject(L(), i, "engine.Ref"), node) << "base type accepts it";
         // An object of an unrelated type gives null rather than a pointer cast to the wrong
         // class.
         EXPECT_EQ(ScriptEngine::toObject(L(), i, "engine.Action"), nullptr);
       }},
      {"null object is nil", [&] { lua.pushObject(nullptr, "engine.Node"); },
       [&](int i) { EXPECT_TRUE(lua_isnil(L(), i)); }},
  };
  // All at once, so values keep their places among each other.
  lua_pushinteger(L(), 99);  // below the call: must survive it
  // Taken after the 99 is pushed, so this height includes the value that must survive.
  int base = lua_gettop(L());
  // Only the arguments are pushed; executeGlobalFunction looks up the function and puts it beneath
  // them.
  for (const Case& c : cases) c.push();
  const int n = static_cast<int>(std::size(cases));
  // LUA_MULTRET keeps every result, nils included, so n values go in and n must come out.
  ASSERT_TRUE(lua.executeGlobalFunction("echo", n, LUA_MULTRET));
  ASSERT_EQ(lua_gettop(L()), base + n);
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(cases[k].name);
    // The results take the place of the arguments, so the first one lies just above base.
    cases[k].check(base + 1 + k);
  }
  lua_settop(L(), base);
  EXPECT_EQ(lua_tointeger(L(), -1), 99);
  lua_pop(L(), 1);

  // Lua computes with what it was given; a fixed result count is honoured.
  ASSERT_TRUE(run("function addAndName(a, b, o) return a + b, tostring(o):match('^[%w.]+') end"));
  lua.pushInt(2);
  lua.pushDouble(0.5);
  lua.pushObject(node, "engine.Node");
  // The function returns two values but three are asked for, so Lua fills the third place with
  // nil. The sum is 2 + 0.5, and the pattern cuts the object's text at the colon after its type
  // name.
  ASSERT_TRUE(lua.executeGlobalFunction("addAndName", 3, 3));
  EXPECT_EQ(lua_gettop(L()), 3);
  EXPECT_EQ(lua_tonumber(L(), 1), 2.5);
  EXPECT_STREQ(lua_tostring(L(), 2), "engine.Node");
  EXPECT_TRUE(lua_isnil(L(), 3));
  lua_settop(L(), 0);
}

TEST_F(ScriptEngineTest, SameObjectIsSameUserdata) {
  Node* node = Node::create();
  ASSERT_TRUE(run("function same(a, b) return rawequal(a, b) end"));
  // The same pointer is pushed twice under different type names. Were a new userdata made each
  // time, it could not be raw-equal or serve as the same table key.
  lua.pushObject(node, "engine.Ref");
  lua.pushObject(node, "engine.Node");  // more derived: the userdata gains Node's methods
  ASSERT_TRUE(lua.executeGlobalFunction("same", 2, 1));
  EXPECT_TRUE(lua_toboolean(L(), -1));
  lua_pop(L(), 1);
  // Pushing it again under the base type must not take away what the more derived push added.
  lua.pushObject(node, "engine.Ref");
  lua_setglobal(L(), "n");
  EXPECT_TRUE(run("n:setTag(5)")) << "methods of the derived type stay";
  EXPECT_EQ(node->getTag(), 5);
  // The one reference belongs to the autorelease pool.
  EXPECT_EQ(node->referenceCount(), 1u) << "a pushed object is not held by Lua";
}

TEST_F(ScriptEngineTest, FailuresAreLoggedAndLeaveTheStackAsItWas) {
  ASSERT_TRUE(run(R"(
    function fails(x) error("bad value " .. tostring(x)) end
    function failsWithTable() error({code = 1}) end
    notAFunction = 5
    function misuse() engine.Node():runAction(5) end
  )"));
  // call returns what the engine reported and logged is a piece of the expected message. Some
  // cases push arguments first, which the engine has to remove even when the call fails.
  struct Case {
    const char* name;
    std::function<bool()> call;
    std::string logged;
  };
  const Case cases[] = {
      {"error in function",
       [&] {
         lua.pushInt(3);
         return lua.executeGlobalFunction("fails", 1, 1);
       },
       "test:2: bad value 3"},
      {"error object not a string", [&] { return lua.executeGlobalFunction("failsWithTable"); },
       "failsWithTable"},
      {"missing global",
       [&] {
         // Nothing can be called here, yet both arguments must be gone afterwards.
         lua.pushInt(1);
         lua.pushInt(2);
         return lua.executeGlobalFunction("noSuchFunction", 2, 1);
       },
       "'noSuchFunction' is not a function"},
      {"global of another type", [&] { return lua.executeGlobalFunction("notAFunction"); },
       "'notAFunction' is not a function"},
      {"syntax error", [&] { return run("x = = 1"); }, "test:1:"},
      {"runtime error in chunk", [&] { return run("local t = nil; t.x = 1"); }, "test:1:"},
      {"binding argument check", [&] { return lua.executeGlobalFunction("misuse"); },
       "engine.Action expected"},
      {"calling a non-function value",
       [&] {
         // Puts a number where the function belongs, directly below the zero arguments.
         lua.pushInt(1);
         return lua.executeFunction(0);
       },
       "not a function"},
  };
  // The round without a handler must come first, because the global handler stays defined once it
  // has been set.
  for (bool withHandler : {false, true}) {
    if (withHandler) {
      ASSERT_TRUE(run(R"(
        handled = 0
        function __G__TRACKBACK__(msg)
          handled = handled + 1
          return "traced: " .. tostring(msg) .. "\n" .. debug.traceback()
        end)"));
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withHandler ? " with handler" : " without handler"));
      // Each case starts with exactly one value on the stack. Finding that value alone afterwards
      // shows that neither arguments nor error objects were left behind and that nothing below
      // them was taken.
      lua_settop(L(), 0);
      lua_pushliteral(L(), "sentinel");
      LogCapture log;
      EXPECT_FALSE(c.call());
      EXPECT_EQ(lua_gettop(L()), 1);
      EXPECT_STREQ(lua_tostring(L(), 1), "sentinel");
      EXPECT_TRUE(log.contains("[LUA ERROR]")) << "nothing logged";
      EXPECT_TRUE(log.contains(c.logged)) << "log lacks '" << c.logged << "'";
    }
    // Errors raised while running go through the handler; load and lookup failures do not.
    if (withHandler) {
      // The four are the two functions that raise errors, the runtime error in a chunk and the
      // failed argument check. The syntax error and the three lookup failures never start running.
      EXPECT_EQ(globalString("handled"), "4");
      LogCapture log;
      // Called without an argument, so x is nil and the message ends in "nil".
      EXPECT_FALSE(lua.executeGlobalFunction("fails"));
      EXPECT_TRUE(log.contains("traced: test:2: bad value nil")) << "handler's message not logged";
      EXPECT_TRUE(log.contains("stack traceback")) << "handler's traceback not logged";
    }
  }
  lua_settop(L(), 0);
}

TEST_F(ScriptEngineTest, BytecodeIsRefusedEverywhereCodeIsLoaded) {
  // Dumps a function that would set ran to true, which makes it visible if the bytecode is ever
  // executed.
  ASSERT_TRUE(run("bytecode = string.dump(function() ran = true end)"));
  lua_getglobal(L(), "bytecode");
  size_t len = 0;
  const char* bc = lua_tolstring(L(), -1, &len);
  // Lua bytecode starts with the escape character, which tells it apart from source text.
  ASSERT_TRUE(bc && len > 0 && bc[0] == '\x1b');
  // Built with its length, as bytecode may contain NUL bytes.
  const std::string bytecode(bc, len);
  lua_pop(L(), 1);

  char tmpl[] = "/tmp/lua-scripts-XXXXXX";
  // mkdtemp replaces the X characters in place, so the template has to be a writable array. The
  // path is read from it only after the call.
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  // Binary mode, so that no byte of the dump is changed on the way to the file.
  std::ofstream(dir + "/compiled.lua", std::ios::binary) << bytecode;
  std::ofstream(dir + "/bommed.lua", std::ios::binary) << "\xEF\xBB\xBFran = 'bom'";
  // FileUtils is shared between tests, so the old search paths are kept and put back at the end.
  auto oldPaths = engine::FileUtils::instance().searchPaths();
  engine::FileUtils::instance().addSearchPath(dir);

  struct Case {
    const char* name;
    std::function<bool()> load;  // true when the code got loaded
  };
  const Case cases[] = {
      {"executeString", [&] { return lua.executeString(bytecode, "compiled"); }},
      {"executeScriptFile", [&] { return lua.executeScriptFile("compiled.lua"); }},
      {"loadstring", [&] { return run("assert(loadstring(bytecode))()"); }},
      {"load with a reader",
       [&] {
         // load calls its reader until it gets nil. The done flag hands the bytecode over once and
         // then ends the chunk.
         return run(
             "local done; assert(load(function() if not done then done = true; "
             "return bytecode end end))()");
       }},
      {"loadfile", [&] { return run("assert(loadfile('compiled.lua'))()"); }},
      {"dofile", [&] { return run("dofile('compiled.lua')"); }},
      {"require", [&] { return run("require 'compiled'"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the mark before each case, so a value set by one cannot be taken for the result of
    // another.
    run("ran = nil");
    LogCapture log;
    EXPECT_FALSE(c.load());
    EXPECT_TRUE(log.contains("precompiled bytecode")) << "no clear log line";
    // Running the bytecode would leave the boolean true, for which this helper gives the same
    // marker as for nil. The check for nil below therefore decides whether it ran.
    EXPECT_EQ(globalString("ran"), "<not a string>");
    lua_getglobal(L(), "ran");
    EXPECT_TRUE(lua_isnil(L(), -1)) << "the bytecode ran";
    lua_pop(L(), 1);
  }
  // Text still loads everywhere, a leading UTF-8 mark included.
  EXPECT_TRUE(lua.executeScriptFile("bommed.lua"));
  EXPECT_EQ(globalString("ran"), "bom");
  EXPECT_TRUE(run("assert(loadstring('ran = \"text\"'))()"));
  EXPECT_EQ(globalString("ran"), "text");
  {
    LogCapture log;
    // A file that cannot be found is a logged failure too, with the name as it was asked for.
    EXPECT_FALSE(lua.executeScriptFile("no_such_script.lua"));
    EXPECT_TRUE(log.contains("cannot read script no_such_script.lua"));
  }
  engine::FileUtils::instance().setSearchPaths(oldPaths);
  std::filesystem::remove_all(dir);
}

TEST_F(ScriptEngineTest, RequireFindsModulesThroughSearchPaths) {
  char tmpl[] = "/tmp/lua-mods-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::filesystem::create_directories(dir + "/board");
  // The module lies in a subfolder, so the dot in 'board.rules' has to become a slash before the
  // lookup.
  std::ofstream(dir + "/board/rules.lua") << "return { size = 8 }";
  auto oldPaths = engine::FileUtils::instance().searchPaths();
  engine::FileUtils::instance().addSearchPath(dir);
  EXPECT_TRUE(run("local r = require 'board.rules'; size = r.size"));
  EXPECT_EQ(globalString("size"), "8");
  LogCapture log;
  // The message names the path that was tried, which shows a script author how the name was
  // translated.
  EXPECT_FALSE(run("require 'board.missing'"));
  EXPECT_TRUE(log.contains("no file 'board/missing.lua' in the search paths"));
  engine::FileUtils::instance().setSearchPaths(oldPaths);
  std::filesystem::remove_all(dir);
}

TEST_F(ScriptEngineTest, ScriptActionMovesNodeAsActionManagerTicks) {
  // Lua does not hold an object that C++ pushes, so this reference keeps the node alive after the
  // pool is cleared.
  engine::RefPtr<Node> jewel = Node::create();  // the board's reference
  jewel->setTag(17);
  jewel->onEnter();  // running, so its actions tick
  lua.pushObject(jewel.get(), "engine.Node");
  lua_setglobal(L(), "jewel");
  // The sequence lasts 0.75 s: 0.5 s of moving, 0.25 s of scaling and a callback that takes no
  // time. The callback writes a global, through which C++ sees that it ran and which node it was
  // given.
  ASSERT_TRUE(run(R"(
    jewel:setPosition(10, 20)
    local bounce = engine.Sequence({
      engine.MoveBy(0.5, 100, 0),
      engine.EaseBounceOut(engine.ScaleTo(0.25, 2)),
      engine.CallFuncN(function(n) finishedTag = n:getTag() end),
    })
    jewel:runAction(bounce)
  )"));
  EXPECT_EQ(jewel->numberOfRunningActions(), 1u);
  engine::AutoreleasePool::current().clear();  // the frame ends; the manager keeps the action

  auto& actions = engine::ActionManager::instance();
  actions.update(0);  // first tick shows the start state
  // A quarter of a second is half of the move, so x is 10 + 50 = 60, and the callback is not yet
  // due.
  actions.update(0.25f);
  EXPECT_NEAR(jewel->getPositionX(), 60, 1e-3) << "halfway through the move";
  EXPECT_EQ(globalString("finishedTag"), "<not a string>");
  // Another whole second, more than the 0.5 s that remain, so the sequence surely ends.
  for (int i = 0; i < 4; ++i) actions.update(0.25f);
  // Moving by 100 from x 10 ends at exactly 110, with no overshoot from the extra time.
  EXPECT_EQ(jewel->getPosition(), engine::Vec2(110, 20));
  EXPECT_FLOAT_EQ(jewel->getScale(), 2.0f);
  EXPECT_EQ(globalString("finishedTag"), "17");
  EXPECT_EQ(jewel->numberOfRunningActions(), 0u);

  // Getters read back through Lua; a RepeatForever keeps going until stopped.
  ASSERT_TRUE(run(R"(
    local x, y = jewel:getPosition()
    pos = x .. "," .. y
    jewel:runAction(engine.RepeatForever(engine.RotateBy(1, 90)))
  )"));
  EXPECT_EQ(globalString("pos"), "110,20");
  // 1.5 s is longer than one round of 1 s, so the inner action has been started again by then.
  for (int i = 0; i < 3; ++i) actions.update(0.5f);
  EXPECT_GT(jewel->getRotation(), 0.0f);
  // A RepeatForever never finishes by itself, so it has to be stopped from the script.
  ASSERT_TRUE(run("jewel:stopAllActions()"));
  EXPECT_EQ(jewel->numberOfRunningActions(), 0u);
  // Pairs with the onEnter above, before the last reference goes.
  jewel->onExit();
}

TEST_F(ScriptEngineTest, ConstructorsMakeEveryActionKind) {
  // Each constructor gives an action of the expected kind that runs to its end on a node.
  ASSERT_TRUE(run(R"(
    local a = {
      engine.MoveTo(0.1, 1, 2), engine.MoveBy(0.1, 1, 2), engine.Place(3, 4),
      engine.ScaleTo(0.1, 2), engine.ScaleTo(0.1, 2, 3), engine.ScaleBy(0.1, 2),
      engine.RotateTo(0.1, 45), engine.RotateBy(0.1, 45), engine.FadeIn(0.1),
      engine.FadeOut(0.1), engine.FadeTo(0.1, 300), engine.TintTo(0.1, 1, 2, 3),
      engine.DelayTime(0.1), engine.Show(), engine.Hide(),
      engine.CallFunc(function() calls = (calls or 0) + 1 end),
      engine.Spawn(engine.MoveBy(0.1, 1, 1), engine.FadeIn(0.2)),
      engine.Repeat(engine.MoveBy(0.05, 1, 0), 3),
    }
    local eases = {"EaseIn", "EaseOut", "EaseInOut", "EaseSineIn", "EaseSineOut",
      "EaseSineInOut", "EaseExponentialIn", "EaseExponentialOut", "EaseExponentialInOut",
      "EaseBackIn", "EaseBackOut", "EaseBackInOut", "EaseBounceIn", "EaseBounceOut",
      "EaseBounceInOut", "EaseElasticIn", "EaseElasticOut", "EaseElasticInOut"}
    for _, name in ipairs(eases) do
      a[#a + 1] = engine[name](engine.MoveBy(0.1, 1, 0))
    end
    a[#a + 1] = engine.EaseIn(engine.MoveBy(0.1, 1, 0), 3)
    a[#a + 1] = engine.EaseElasticOut(engine.MoveBy(0.1, 1, 0), 0.45)
    count = #a
    seq = engine.Sequence(a)
    duration = seq:getDuration()
    node = engine.Node()
    node:runAction(seq)
    node:setTag(3)
    assert(engine.FadeOut(1):reverse() ~= nil)
    assert(engine.MoveBy(1, 1, 1):clone():getDuration() == 1)
  )")) << "a constructor failed";
  // 18 actions written out, 18 from the list of eases and 2 eases with an extra parameter make 38.
  EXPECT_EQ(globalString("count"), "38");
  lua_getglobal(L(), "node");
  // The pointer stays good after the pop, because the script made the node and its global keeps
  // it.
  Node* node = static_cast<Node*>(ScriptEngine::toObject(L(), -1, "engine.Node"));
  lua_pop(L(), 1);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getTag(), 3);
  node->onEnter();
  // With the pool's references gone, the node and its sequence have to live on what Lua and the
  // action manager hold.
  engine::AutoreleasePool::current().clear();
  auto& actions = engine::ActionManager::instance();
  // The durations add up to 3.55 s: the Spawn counts its longer part of 0.2 s and the Repeat 0.15
  // s. The 200 steps allow 10 s, so the limit only stops a sequence that never ends.
  for (int i = 0; i < 200 && node->numberOfRunningActions() > 0; ++i) actions.update(0.05f);
  EXPECT_EQ(node->numberOfRunningActions(), 0u) << "the sequence never ended";
  // An instant action inside the sequence fires once, however many ticks follow.
  EXPECT_EQ(globalString("calls"), "1");
  EXPECT_FALSE(node->isVisible()) << "Hide ran after Show";
  EXPECT_EQ(node->getOpacity(), 255) << "FadeTo clamps 300 to 255";
  node->onExit();

  LogCapture log;
  // Each of these calls must raise a Lua error for its arguments: an empty sequence, an instant
  // action to repeat forever, a count of zero and a negative duration.
  EXPECT_FALSE(run("engine.Sequence({})"));
  EXPECT_FALSE(run("engine.RepeatForever(engine.Show())")) << "needs an interval action";
  EXPECT_FALSE(run("engine.Repeat(engine.Show(), 0)"));
  EXPECT_FALSE(run("engine.MoveBy(-1, 0, 0)"));
  EXPECT_TRUE(log.contains("needs at least one action"));
  EXPECT_TRUE(log.contains("engine.ActionInterval expected"));
}

TEST_F(ScriptEngineTest, PushedObjectsAreWeakAndMadeObjectsOwned) {
  Probe::live = 0;
  // Handed to a script: the owner's release ends it at once, without a
  // collection, and a script that kept it gets an error on use.
  Probe* probe = new Probe();  // our one reference
  lua.pushObject(probe, "test.Probe");
  lua_setglobal(L(), "held");
  // Storing the object in a Lua global has not added a reference.
  EXPECT_EQ(probe->referenceCount(), 1u);
  // Drops the last reference, so the probe dies although a global still names it.
  probe->release();
  EXPECT_EQ(Probe::live, 0) << "Lua kept a handed-over object alive";
  Node* node = Node::create();
  lua.pushObject(node, "engine.Node");
  lua_setglobal(L(), "node");
  // The pool held the only reference to the node, so clearing it leaves the script with a userdata
  // whose object is gone.
  engine::AutoreleasePool::current().clear();
  {
    LogCapture log;
    EXPECT_FALSE(run("node:setTag(1)"));
    EXPECT_TRUE(log.contains("engine.Node expected")) << "no clear error for a gone object";
  }
  // Even a gone object can be printed, which helps when a script logs what it holds.
  EXPECT_TRUE(run("assert(tostring(node) == 'engine.Node: (gone)')"));
  // A new object at the freed address is not mistaken for the gone one.
  Probe* next = new Probe();
  // The allocator may give the new probe the address of the old one. Finding a userdata by address
  // alone would then return the stale one.
  lua.pushObject(next, "test.Probe");
  lua_setglobal(L(), "next");
  EXPECT_TRUE(run("assert(next ~= held and tostring(next) ~= 'test.Probe: (gone)')"));
  // Ends the second probe by hand, as Lua does not own it either.
  next->release();

  // Made by a script: Lua owns it, past the frame, until it is collected.
  EXPECT_EQ(lua.ownedObjects(), 0u) << "handed-over objects counted as owned";
  ASSERT_TRUE(run("kept = engine.DelayTime(1)"));
  // The constructor was called by a script, so this object counts as owned, unlike the ones pushed
  // above.
  EXPECT_EQ(lua.ownedObjects(), 1u);
  lua_getglobal(L(), "kept");
  Ref* action = ScriptEngine::toObject(L(), -1, "engine.Action");
  lua_pop(L(), 1);
  ASSERT_NE(action, nullptr);
  engine::AutoreleasePool::current().clear();
  // After the pool is cleared, the one reference left is Lua's.
  EXPECT_EQ(action->referenceCount(), 1u);
  // Counted after the pool has been cleared, so the difference below comes from the action alone.
  long live = Ref::liveCount();
  ASSERT_TRUE(run("kept = nil"));
  // Setting the global to nil only makes the action unreachable; the collection is what releases
  // it.
  lua.collectGarbage();
  EXPECT_EQ(Ref::liveCount(), live - 1) << "a collected action lives on";
  EXPECT_EQ(lua.ownedObjects(), 0u);

  // Closing the state releases everything it owned.
  ASSERT_TRUE(run("made = engine.Node()"));
  engine::AutoreleasePool::current().clear();
  live = Ref::liveCount();
  // Closes the state and opens a new one in the same engine, so pointers and stack positions from
  // before are no longer valid.
  lua.reset();
  EXPECT_EQ(Ref::liveCount(), live - 1) << "the node the script made";
  EXPECT_TRUE(run("assert(engine.Node and made == nil)")) << "fresh state with bindings";
  // A script cannot reach __gc to release an object twice.
  EXPECT_TRUE(run("n = engine.Node(); assert(getmetatable(n) == 'engine.Node')"));
}

TEST_F(ScriptEngineTest, RunsAreLimitedInTimeAndMemory) {
  // Low limits let each runaway case fail quickly.
  lua.setInstructionLimit(1'000'000);
  lua.setMemoryLimit(size_t{4} << 20);
  // Each case must end with the given message. Some need care: a pcall must not swallow the time
  // limit for good, the tail call grows no stack and so runs into the time limit, and a string
  // that is far too large is refused before it is built.
  struct Case {
    const char* name;
    const char* code;
    const char* logged;
  } cases[] = {
      {"endless loop", "while true do end", "test:1: script ran too long"},
      {"loop that catches the error", "while true do pcall(function() while true do end end) end",
       "script ran too long"},
      {"endless recursion in a coroutine", "local function f() return f() end coroutine.wrap(f)()",
       "script ran too long"},
      {"growing table", "local t = {} for i = 1, 1e9 do t[i] = {i} end", "out of memory"},
      {"huge string", "local s = string.rep('x', 1e9)", "result too large"},
      {"doubling string", "local s = 'x' while true do s = s .. s end", "out of memory"},
      // Work inside C functions counts against the budget too.
      {"scanning a long string",
       "local s = string.rep('x', 100000) for i = 1, 1e9 do local _ = s:find('y', 1, true) end",
       "script ran too long"},
      {"building long strings", "for i = 1, 1e9 do local s = string.rep('xy', 50000) end",
       "script ran too long"},
      {"one huge repetition", "local s = ('x'):rep(2^40)", "result too large"},
      // Making engine objects counts too: ten thousand actions are far more work than
      // the loop's few instructions each.
      {"making actions", "for i = 1, 10000 do local a = engine.DelayTime(1) end",
       "script ran too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    EXPECT_FALSE(run(c.code));
    EXPECT_TRUE(log.contains(c.logged)) << "log lacks '" << c.logged << "'";
    // The memory limit may be passed by a small margin of 4096 bytes, but not by a whole further
    // allocation of a growing script.
    EXPECT_LE(lua.memoryUsed(), (size_t{4} << 20) + 4096);
    lua.collectGarbage();
    // After the collection the same state must accept a new run, so a failed run leaves no lock or
    // spent budget behind.
    EXPECT_TRUE(run("ok = 1")) << "state unusable after the failed run";
  }
  // A run that filled the state with garbage leaves it usable with no help
  // from C++: the collector does not wait for twice the live size.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(run("local t = {} for i = 1, 1e9 do t[i] = {i} end"));
    // 20000 small tables fit only if the garbage of the failed run is collected in time. No
    // collectGarbage call helps here.
    EXPECT_TRUE(run("local t = {} for i = 1, 20000 do t[i] = {i} end"))
        << "no room after the garbage of the run before";
  }
  // The budget is per run: many short calls are fine, and calls from C++
  // are held to it as well.
  ASSERT_TRUE(run("function spin(n) local x = 0 for i = 1, n do x = x + i end return x end"));
  // Together the twenty calls loop two million times, above the limit of one million for a single
  // run. They pass only if the count starts again with each call.
  for (int i = 0; i < 20; ++i) {
    lua.pushInt(100000);
    EXPECT_TRUE(lua.executeGlobalFunction("spin", 1, 0));
  }
  LogCapture log;
  // A hundred million turns exceed the budget of one run many times over.
  lua.pushInt(100000000);
  EXPECT_FALSE(lua.executeGlobalFunction("spin", 1, 0));
  EXPECT_TRUE(log.contains("test:1: script ran too long"));
  // The runs of one frame share the frame's budget; the next frame has it all again.
  lua.setInstructionLimit(1'000'000);
  // A turn of the loop takes at least two instructions, an addition and the jump back, so a call
  // needs some 400,000 of them. Each call fits its own limit, but ten need about four million,
  // more than the frame allows.
  lua.setFrameInstructionLimit(3'000'000);
  // Starts the count anew, so the runs above do not eat into this frame.
  lua.newFrame();
  int passed = 0;
  for (int i = 0; i < 10; ++i) {
    lua.pushInt(200000);
    if (lua.executeGlobalFunction("spin", 1, 0)) ++passed;
  }
  // The exact number depends on how instructions are counted. The bounds only ask that some calls
  // pass and that not all do.
  EXPECT_GE(passed, 2);
  EXPECT_LT(passed, 10) << "a frame's runs went past its budget";
  {
    LogCapture frameLog;
    lua.pushInt(200000);
    // The message speaks of the frame, not of a single run, so a log tells the two limits apart.
    EXPECT_FALSE(lua.executeGlobalFunction("spin", 1, 0));
    EXPECT_TRUE(frameLog.contains("scripts ran too long in this frame"));
    EXPECT_FALSE(run("tiny = 1")) << "a spent frame starts not even a short run";
  }
  lua.newFrame();
  lua.pushInt(200000);
  EXPECT_TRUE(lua.executeGlobalFunction("spin", 1, 0)) << "a new frame has its budget again";
  // Outside runs C++ may still push what it needs.
  lua.setMemoryLimit(1);
  // A megabyte is far above the limit of one byte, and the push must still succeed. An allocation
  // failure outside a protected run would have no handler to catch it.
  lua.pushString(std::string(1 << 20, 'x'));
  lua_pop(L(), 1);
}

TEST_F(ScriptEngineTest, ScriptsReachNothingOutsideTheGame) {
  // The asserts run inside a script and so see what a script sees. The last ones go through
  // require, which must hand out the same reduced debug and os tables and not the full libraries.
  EXPECT_TRUE(run(R"(
    assert(io == nil and ffi == nil and jit == nil and newproxy == nil)
    assert(debug.sethook == nil and debug.setmetatable == nil and debug.getregistry == nil)
    assert(type(debug.traceback) == "function")
    assert(os.exit == nil and os.execute == nil and os.remove == nil)
    assert(type(os.time()) == "number" and type(os.clock()) == "number")
    assert(not pcall(require, "ffi") and not pcall(require, "io") and not pcall(require, "jit"))
    assert(require("debug").sethook == nil and require("os").exit == nil)
  )"));
  // Errors name the script and line, also those raised in C functions and
  // error values that are not strings.
  struct Case {
    // Leading line breaks move the failing statement down, so "test:3:" proves that the line is
    // counted. error with level 0 adds no position itself, so the "test:1:" in front of "plain"
    // has to come from the engine.
    const char* code;
    const char* logged;
  } cases[] = {
      {"\nengine.MoveBy(-1, 0, 0)", "test:2: bad argument #1"},
      {"\n\nerror({})", "test:3: (error object is a table value)"},
      {"error('plain', 0)", "test:1: plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    LogCapture log;
    EXPECT_FALSE(run(c.code));
    EXPECT_TRUE(log.contains(c.logged)) << "log lacks '" << c.logged << "'";
  }
}

TEST_F(ScriptEngineTest, CallbackOfAClosedStateIsNotCalled) {
  ASSERT_TRUE(run("cb = engine.CallFunc(function() error('must not run') end)"));
  lua_getglobal(L(), "cb");
  // A counted reference keeps the action alive after the state that made it is closed.
  engine::RefPtr<engine::Action> cb(
      static_cast<engine::Action*>(ScriptEngine::toObject(L(), -1, "engine.Action")));
  lua_pop(L(), 1);
  ASSERT_TRUE(cb);
  // The Lua function behind the callback is gone after this, while the action that refers to it
  // remains.
  lua.reset();
  Node* node = Node::create();
  // The node must be running, or its action would not tick and the check would pass without
  // testing anything.
  node->onEnter();
  LogCapture log;
  node->runAction(cb.get());
  // A callback action takes no time, so an update of zero seconds is enough to fire it.
  engine::ActionManager::instance().update(0);
  EXPECT_FALSE(log.contains("must not run"));
  node->onExit();
}

TEST_F(ScriptEngineTest, CurrentEngineAndPrint) {
  // Leads from the bare Lua state back to its engine, as a C function called by Lua needs when it
  // has only the state.
  EXPECT_EQ(ScriptEngine::fromState(L()), &lua);
  ScriptEngine::setCurrent(&lua);
  EXPECT_EQ(ScriptEngine::current(), &lua);
  {
    auto other = std::make_unique<ScriptEngine>();
    ScriptEngine::setCurrent(other.get());
    // Destroys the engine while it is the current one, so the shared pointer to it has to be
    // cleared and must not dangle.
    other.reset();
    EXPECT_EQ(ScriptEngine::current(), nullptr) << "a destroyed engine stays current";
  }
  LogCapture log;
  EXPECT_TRUE(run("print('score', 12, nil, true)"));
  // The values are joined by tabs, as Lua's own print does, with nil and true written out as
  // words.
  EXPECT_TRUE(log.contains("[LUA] score\t12\tnil\ttrue"));
  // Leaves no current engine set for the tests that follow.
  ScriptEngine::setCurrent(nullptr);
}

}  // namespace
