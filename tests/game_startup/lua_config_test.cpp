// The Lua bridge (calls, conversions, the stack) and the global configuration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <lua.hpp>
#include <memory>
#include <string>

#include "GlobalConfig.h"
#include "LuaHelper.h"
#include "engine/script_engine.h"
#include "engine_test_env.h"

namespace {

// Runs small scripts in a real Lua state and checks what the bridge and CGlobalConfig make of the
// results. Each test gets a fresh ScriptEngine, made current in SetUp because the functions under
// test are not given an engine. Tests push arguments or a marker on the stack, make the call, then
// compare result, log and stack depth, since a call must leave the stack as it was below its
// arguments. The configuration tests go through script files, and the producer splitter is tested
// without Lua.
class LuaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = std::make_unique<engine::ScriptEngine>();
    engine::ScriptEngine::setCurrent(script_.get());
    L = script_->state();
  }
  void TearDown() override {
    // Unset before the engine is destroyed, so that the current pointer never refers to a dead
    // engine.
    engine::ScriptEngine::setCurrent(nullptr);
    script_.reset();
  }
  // The ASSERT leaves only this helper: a script that fails marks the test as failed, but the test
  // itself runs on.
  void Run(const std::string& code) { ASSERT_TRUE(script_->executeString(code, "test")) << code; }

  std::unique_ptr<engine::ScriptEngine> script_;
  // Borrowed from script_, so it is valid only until TearDown resets the engine.
  lua_State* L = nullptr;
};

TEST_F(LuaTest, ResultConversions) {
  Run(R"(
    function Int() return 42 end
    function Frac() return 12.9 end
    function NegFrac() return -7.8 end
    function NumStr() return "12" end
    function FracStr() return " 3.5 " end
    function True() return true end
    function False() return false end
    function Text() return "hello" end
    function Nothing() end
    function Nil() return nil end
    function Table() return {} end
    function Fn() return print end
  )");
  // Numbers and numeric strings are cut toward zero: -7.8 gives -7 and " 3.5 " gives 3. Text that
  // is no number counts as 1 and is the only result copied to the out string, so "12" leaves it
  // alone. No result, nil, a table or a function gives 0.
  struct Case {
    const char* fn;
    int expected;
    const char* text;  // expected outText, starting from "untouched"
  } cases[] = {
      {"Int", 42, "untouched"},    {"Frac", 12, "untouched"},   {"NegFrac", -7, "untouched"},
      {"NumStr", 12, "untouched"}, {"FracStr", 3, "untouched"}, {"True", 1, "untouched"},
      {"False", 0, "untouched"},   {"Text", 1, "hello"},        {"Nothing", 0, "untouched"},
      {"Nil", 0, "untouched"},     {"Table", 0, "untouched"},   {"Fn", 0, "untouched"},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    // The marker lies below everything the call pushes. An unchanged top with the marker still on
    // it shows that the function and its result were popped, and nothing more.
    lua_pushstring(L, "sentinel");
    int top = lua_gettop(L);
    EXPECT_EQ(c.expected, executeGlobalFunction(c.fn, 0, &out)) << c.fn;
    EXPECT_EQ(c.text, out) << c.fn;
    EXPECT_EQ(top, lua_gettop(L)) << c.fn;
    EXPECT_STREQ("sentinel", lua_tostring(L, -1)) << c.fn;
    lua_pop(L, 1);
  }
  // Without an out string a text result still counts as 1.
  EXPECT_EQ(1, executeGlobalFunction("Text", 0));
}

TEST_F(LuaTest, ArgumentsArePassedInOrderAndConsumed) {
  Run("function Sub(a, b) return a - b end  function Join(a, b) return a .. '/' .. b end");
  script_->pushInt(10);
  script_->pushInt(3);
  // The order matters here: 10 - 3 is 7, while swapped arguments would give -7.
  EXPECT_EQ(7, executeGlobalFunction("Sub", 2));
  EXPECT_EQ(0, lua_gettop(L));
  std::string out;
  script_->pushString("x");
  script_->pushString("y");
  // The 1 stands for a text result that is not a number; the text itself arrives in out.
  EXPECT_EQ(1, executeGlobalFunction("Join", 2, &out));
  EXPECT_EQ("x/y", out);
  EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaTest, UndefinedNameDropsItsArguments) {
  testsupport::LogCapture log;
  lua_pushstring(L, "keep");
  script_->pushInt(1);
  script_->pushInt(2);
  // Nothing is called, yet the two arguments must go: the stack shrinks from three entries to the
  // one marker. Otherwise every call of an undefined name would leave its arguments behind.
  EXPECT_EQ(0, executeGlobalFunction("NoSuchFunction", 2));
  EXPECT_EQ(1, lua_gettop(L));
  EXPECT_STREQ("keep", lua_tostring(L, -1));
  EXPECT_TRUE(log.contains("[LUA ERROR] name 'NoSuchFunction' does not represent a Lua function"));
  // A global that is not a function is refused the same way.
  Run("NotAFunction = 5");
  EXPECT_EQ(0, executeGlobalFunction("NotAFunction", 0));
  EXPECT_EQ(1, lua_gettop(L));
}

TEST_F(LuaTest, FailingCallWithoutHandlerLogsTheError) {
  Run("function Boom(x) error('boom ' .. x) end  function Fine(x) return x * 2 end");
  testsupport::LogCapture log;
  lua_pushstring(L, "keep");
  script_->pushInt(5);
  EXPECT_EQ(0, executeGlobalFunction("Boom", 1));
  EXPECT_EQ(1, lua_gettop(L));
  EXPECT_TRUE(log.contains("[LUA ERROR] ")) << "no error line";
  EXPECT_TRUE(log.contains("boom 5"));
  // A good call after the failed one shows that the state is still usable and the marker still in
  // place: 4 * 2 is 8.
  script_->pushInt(4);
  EXPECT_EQ(8, executeGlobalFunction("Fine", 1));
  EXPECT_EQ(1, lua_gettop(L));
}

TEST_F(LuaTest, FailingCallWithTracebackHandler) {
  // The bridge finds the handler by this exact global name; without it a failure takes the logging
  // path of the test above. The handler stores its message in gHandled, so the test can prove that
  // it ran and what it was given.
  Run(R"(
    gHandled = nil
    function __G__TRACKBACK__(msg) gHandled = msg; return "handled" end
    function Boom(x) error('boom ' .. x) end
    function Fine(x) return x + 1 end
  )");
  testsupport::LogCapture log;
  lua_pushstring(L, "keep");
  script_->pushInt(5);
  EXPECT_EQ(0, executeGlobalFunction("Boom", 1));
  EXPECT_EQ(1, lua_gettop(L));
  EXPECT_STREQ("keep", lua_tostring(L, -1));
  // The handler reports; the bridge adds no line of its own.
  EXPECT_FALSE(log.contains("[LUA ERROR]"));
  lua_getglobal(L, "gHandled");
  ASSERT_TRUE(lua_isstring(L, -1));
  // Searched for rather than compared whole, because Lua's error() puts the chunk name and line in
  // front of the message.
  EXPECT_NE(std::string::npos, std::string(lua_tostring(L, -1)).find("boom 5"));
  lua_pop(L, 1);

  // With a handler defined, a successful call must also take the handler off the stack again,
  // hence the same depth check as after the failure.
  script_->pushInt(41);
  EXPECT_EQ(42, executeGlobalFunction("Fine", 1));
  EXPECT_EQ(1, lua_gettop(L));
  EXPECT_STREQ("keep", lua_tostring(L, -1));
}

TEST_F(LuaTest, ValueTypeReads) {
  // Four of the rows hold a wrong type (true, nil, 'abc' and a table) and each is read twice, as
  // int and as float, which makes 8.
  testsupport::expectAsserts(8, "each read of a value of the wrong Lua type asserts");
  struct Case {
    const char* code;
    int asInt;
    float asFloat;
    bool asserts;
  } cases[] = {
      {"return 12.9", 12, 12.9f, false}, {"return -3.5", -3, -3.5f, false},
      {"return '30'", 30, 30.0f, false}, {"return '2.25'", 2, 2.25f, false},
      {"return true", 0, 0.0f, true},    {"return nil", 0, 0.0f, true},
      {"return 'abc'", 0, 0.0f, true},   {"return {}", 0, 0.0f, true},
  };
  // A numeric string passes as a number: '2.25' reads as 2 and 2.25. The wrong types read as 0
  // besides asserting.
  for (const Case& c : cases) {
    // luaL_dostring returns 0 on success and leaves the chunk's return value on top of the stack,
    // where the reads expect it.
    ASSERT_EQ(0, luaL_dostring(L, c.code)) << c.code;
    testsupport::LogCapture log;
    EXPECT_EQ(c.asInt, _LuaIsValidValueType<int>(L)) << c.code;
    EXPECT_FLOAT_EQ(c.asFloat, _LuaIsValidValueType<float>(L)) << c.code;
    EXPECT_EQ(1, lua_gettop(L)) << c.code << ": the value must stay on the stack";
    EXPECT_EQ(c.asserts, log.contains("Assert failed: 数据类型不正确!")) << c.code;
    if (c.asserts) {
      EXPECT_TRUE(log.contains("function:_LuaIsValidValueType<int> line:")) << c.code;
      EXPECT_TRUE(log.contains("function:_LuaIsValidValueType<float> line:")) << c.code;
    }
    lua_pop(L, 1);
  }
}

// A script file in a scratch folder, removed afterwards.
class ScriptFile {
 public:
  // The name is made of the process id and the test name, so parallel runs stay apart. Two objects
  // in one test share the same file, so the first must be finished with before the second is made.
  explicit ScriptFile(const std::string& text)
      : path_(testing::TempDir() + "cfg" + std::to_string(getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name() + ".lua") {
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // path() is handed out.
    std::ofstream(path_) << text;
  }
  ~ScriptFile() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

TEST_F(LuaTest, GlobalConfigReadsEveryValueInItsField) {
  // Three asserts are expected but the loop near the end counts two: the missing text does not log
  // the wrong-type message.
  testsupport::expectAsserts(3, "two values of the wrong Lua type and a missing text each assert");
  // The sound IDs 11 to 14 and the durations 2 to 5 differ from one another, so swapped fields
  // would show. The script leaves out gIncreaseValueErased5Jewel and GetPlayerDressRes to cover
  // absent names.
  ScriptFile f(R"(
    gPlayerHp = 12.9  gPlayerMp = "30"  gPlayerMaxMp = 100  gPlayerAttack = 7
    gPlayerCoin = 500  gPlayerDiamond = 9  gPlayerDefaultSkill = true  gChallengeTime = 90
    gBGGameSoundId = 11  gBGStorySoundId = 12  gBGEndlessSoundId = 13  gBGChallengeSoundId = 14
    gChallengeBuffDuration_Level2 = 2  gChallengeBuffDuration_Level3 = 3
    gChallengeBuffDuration_Level4 = 4  gChallengeBuffDuration_Level5 = 5
    gProcessValueReduceTime = 6  gIncreaseValueErased4Jewel = 7
    function GetPlayerHead() return "head.ccbi" end
    function GetPlayerNormalHeadRes() return "n.png" end
    function GetPlayerAttackHeadRes() return "a.png" end
    function GetPlayerBeHitHeadRes() error("broken script function") end
    function GetSoftWareProducer() return ";;Code;Alice;;Bob;" end
    function GetPlanProducer() return 42 end
    function GetArtProducer() return "Art;Carol" end
  )");
  testsupport::LogCapture log;
  CGlobalConfig cfg;
  // init succeeds although single values are absent, of the wrong type or come from a failing
  // function; those fields just end up 0 or empty.
  ASSERT_TRUE(cfg.init(f.path()));
  EXPECT_EQ(12, cfg.getPlayerHp());
  EXPECT_EQ(30, cfg.getPlayerMp());
  EXPECT_EQ(100, cfg.getPlayerMaxMp());
  EXPECT_EQ(7, cfg.getPlayerAttack());
  EXPECT_EQ(500, cfg.getPlayerCoin());
  EXPECT_EQ(9, cfg.getPlayerDiamond());
  EXPECT_EQ(0, cfg.getDefaultSkillId());  // a boolean is the wrong type
  EXPECT_EQ(90, cfg.GetChallengeTime());
  EXPECT_EQ(11, cfg.getBGGameSoundId());
  EXPECT_EQ(12, cfg.getBGStorySoundId());
  EXPECT_EQ(13, cfg.getBGEndlessSoundId());
  EXPECT_EQ(14, cfg.getBGChallengeSoundId());
  EXPECT_EQ(2, cfg.GetChallengeBuffDurationLevel2());
  EXPECT_EQ(3, cfg.GetChallengeBuffDurationLevel3());
  EXPECT_EQ(4, cfg.GetChallengeBuffDurationLevel4());
  EXPECT_EQ(5, cfg.GetChallengeBuffDurationLevel5());
  EXPECT_EQ(6, cfg.GetProcessValueReduceTime());
  EXPECT_EQ(7, cfg.GetIncreaseValueErased4Jewel());
  EXPECT_EQ(0, cfg.GetIncreaseValueErased5Jewel());  // absent
  EXPECT_EQ("head.ccbi", cfg.getPlayerHead());
  EXPECT_EQ("n.png", cfg.getPlayerNormalHeadRes());
  EXPECT_EQ("a.png", cfg.getPlayerAttackHeadRes());
  EXPECT_EQ("", cfg.getPlayerBeHitHeadRes());  // the function fails
  EXPECT_EQ("", cfg.getPlayerDressRes());      // the function is missing
  EXPECT_TRUE(log.contains("broken script function"));
  EXPECT_TRUE(log.contains("name 'GetPlayerDressRes' does not represent a Lua function"));
  // The number from GetPlanProducer is not copied into the text, so adds nothing.
  EXPECT_EQ((std::vector<std::string>{"Code", "Alice", "Bob", "Art", "Carol"}), cfg.getProducer());
  // Two type assertions: the boolean skill and the absent five-jewel bonus.
  int asserts = 0;
  // Counted line by line, because contains() would not tell one assert from two.
  for (const std::string& l : log.lines)
    if (l.find("数据类型不正确!") != std::string::npos) ++asserts;
  EXPECT_EQ(2, asserts);
  // Every global and function result that init read has been popped again.
  EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaTest, GlobalConfigFailures) {
  CGlobalConfig cfg;
  // A null path is refused with false; the same cfg is then reused, so each later failure starts
  // from fields still at 0.
  EXPECT_FALSE(cfg.init(nullptr));
  {
    testsupport::LogCapture log;
    EXPECT_FALSE(cfg.init("/nonexistent/GlobalConfig.lua"));
    EXPECT_TRUE(
        log.contains("Load jewelpanel config lua file(/nonexistent/GlobalConfig.lua) failed!"));
  }
  // The two are for the broken and the partial script. The null path and the file that does not
  // exist fail before the lookup.
  testsupport::expectAsserts(
      2, "no string table here: the player's name is looked up after each script that ran");
  // A syntax error: the chunk does not compile, so not even the first assignment runs and the
  // player's HP stays 0.
  ScriptFile broken("gPlayerHp = = 3");
  testsupport::LogCapture log;
  EXPECT_FALSE(cfg.init(broken.path()));
  EXPECT_TRUE(log.contains(std::string("Execute jewelpanel config lua file(") + broken.path() +
                           ") failed!"));
  EXPECT_EQ(0, cfg.getPlayerHp());
  EXPECT_TRUE(cfg.getProducer().empty());

  // Failing part-way: what was set before the error is kept, the rest keeps
  // its value, and the log names the file and line.
  ScriptFile partial(
      "gPlayerHp = 7\nfunction GetPlayerHead() return 'head.png' end\nlocal x = nil + 1\n"
      "gPlayerMp = 9\n");
  // A capture of its own, so that the checks below see only what the partial script logs.
  testsupport::LogCapture partialLog;
  EXPECT_FALSE(cfg.init(partial.path()));
  EXPECT_EQ(7, cfg.getPlayerHp());
  EXPECT_EQ("head.png", cfg.getPlayerHead());
  EXPECT_EQ(0, cfg.getPlayerMp());
  EXPECT_TRUE(partialLog.contains(std::string(partial.path()) + ":3:"));
  EXPECT_FALSE(partialLog.contains("数据类型不正确!")) << "absent values are not errors here";
}

// Splits on ';' and drops empty pieces, so ";a;;b;" gives a and b, while spaces inside a piece are
// kept. It needs no init and no script engine, hence a plain TEST.
TEST(ProducerSplit, PiecesAppendInOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {";", {}},
      {";;;", {}},
      {"one", {"one"}},
      {"a;b", {"a", "b"}},
      {";a;;b;", {"a", "b"}},
      {"a b;;c d;;;", {"a b", "c d"}},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, since the pieces of earlier calls stay in the list.
    CGlobalConfig cfg;
    cfg.analysisProducer(c.text);
    EXPECT_EQ(c.expected, cfg.getProducer()) << '"' << c.text << '"';
  }
  CGlobalConfig cfg;
  cfg.analysisProducer("a;b");
  cfg.analysisProducer("c");
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), cfg.getProducer()) << "never cleared";
}

}  // namespace
