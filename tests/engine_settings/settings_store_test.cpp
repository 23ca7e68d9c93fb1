/*
 * Exercises the settings store against real SQLite files in temporary folders, mostly by writing
 * through one store object and reading through another, so that results come from the file and not
 * from memory. The first tests cover value conversion, overwriting and persistence, the next ones
 * nested, cancelled and killed batches. The rest damage files by byte edits or raw SQL and check
 * whether the store sets the whole file aside or only ignores a row. Where a test checks messages,
 * the log capture is created before the store is opened, since opening is what logs.
 */
#include "engine/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

#include "engine/file_utils.h"
#include "log_capture.h"
#include "temp_dir.h"

using engine::SettingsStore;
using Type = SettingsStore::ValueType;

namespace {

// What each getter gives for one stored value; nullopt means "the default".
struct ConversionCase {
  const char* name;
  // Writes the case's value under the given key; the "absent" case writes nothing.
  std::function<void(SettingsStore&, const std::string&)> set;
  Type type;
  // In this and the fields below, nullopt means the getter must hand back the caller's default,
  // not some converted value.
  std::optional<bool> asBool;
  std::optional<int> asInt;
  std::optional<float> asFloat;
  std::optional<double> asDouble;
  std::optional<std::string> asString;
};

// NaN compares unequal to itself; the table means "also NaN".
bool sameFloat(double want, double got) {
  // Otherwise the comparison is exact, with no tolerance. Infinities match by ==, and so do 0.0
  // and -0.0.
  return (std::isnan(want) && std::isnan(got)) || want == got;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Bools and ints read as each other and ints also as floating point, but bools never as floating
// point, floating point never as bool or int, and strings only as strings. Narrowing follows float
// rules: INT_MAX rounds up to 2147483648, 1e300 becomes infinity and -1e-300 becomes -0.
std::vector<ConversionCase> conversionCases() {
  // Each helper returns a closure that owns a copy of its value, so the table stays valid after
  // this function returns.
  auto setB = [](bool v) {
    return [v](SettingsStore& s, const std::string& k) { s.setBool(k, v); };
  };
  auto setI = [](int v) { return [v](SettingsStore& s, const std::string& k) { s.setInt(k, v); }; };
  auto setF = [](float v) {
    return [v](SettingsStore& s, const std::string& k) { s.setFloat(k, v); };
  };
  auto setD = [](double v) {
    return [v](SettingsStore& s, const std::string& k) { s.setDouble(k, v); };
  };
  auto setS = [](std::string v) {
    return [v](SettingsStore& s, const std::string& k) { s.setString(k, v); };
  };
  using std::nullopt;
  return {
      {"absent", [](SettingsStore&, const std::string&) {}, Type::None, nullopt, nullopt, nullopt,
       nullopt, nullopt},
      {"bool true", setB(true), Type::Bool, true, 1, nullopt, nullopt, nullopt},
      {"bool false", setB(false), Type::Bool, false, 0, nullopt, nullopt, nullopt},
      {"int 42", setI(42), Type::Int, true, 42, 42.0f, 42.0, nullopt},
      {"int 0", setI(0), Type::Int, false, 0, 0.0f, 0.0, nullopt},
      {"int min", setI(INT_MIN), Type::Int, true, INT_MIN, -2147483648.0f, -2147483648.0, nullopt},
      {"int max", setI(INT_MAX), Type::Int, true, INT_MAX, 2147483648.0f, 2147483647.0, nullopt},
      {"float 1.5", setF(1.5f), Type::Float, nullopt, nullopt, 1.5f, 1.5, nullopt},
      // Widening keeps the float's exact value, not the decimal 0.1.
      {"float 0.1", setF(0.1f), Type::Float, nullopt, nullopt, 0.1f, double(0.1f), nullopt},
      {"float nan", setF(std::nanf("")), Type::Float, nullopt, nullopt, float(kNaN), kNaN, nullopt},
      {"float -inf", setF(-float(kInf)), Type::Float, nullopt, nullopt, -float(kInf), -kInf,
       nullopt},
      {"double 0.1", setD(0.1), Type::Double, nullopt, nullopt, 0.1f, 0.1, nullopt},
      {"double too big for float", setD(1e300), Type::Double, nullopt, nullopt, float(kInf), 1e300,
       nullopt},
      {"double -1e-300", setD(-1e-300), Type::Double, nullopt, nullopt, -0.0f, -1e-300, nullopt},
      {"string", setS("abc"), Type::String, nullopt, nullopt, nullopt, nullopt, "abc"},
      {"empty string", setS(""), Type::String, nullopt, nullopt, nullopt, nullopt, ""},
      {"string with NUL", setS(std::string("a\0b", 3)), Type::String, nullopt, nullopt, nullopt,
       nullopt, std::string("a\0b", 3)},
      {"digits stay a string", setS("42"), Type::String, nullopt, nullopt, nullopt, nullopt, "42"},
  };
}

class SettingsStoreTest : public testing::Test {
 protected:
  testsupport::TempDir dir;
  // Must stay below `dir`, because members are initialised in order and this one uses it.
  std::string path = dir.file("settings.sqlite");
};

TEST_F(SettingsStoreTest, GettersConvertOrGiveDefault) {
  // Every case under each key shape, all in one store, read back after a reopen.
  const std::vector<std::string> keyShapes = {"k", "", std::string("n\0ul", 4), "ключ/🎲",
                                              std::string(5000, 'k')};
  // The case name is appended to the key shape, so every combination has its own key in the one
  // store.
  auto cases = conversionCases();
  {
    // Closed at the end of this block, so the checks below read what reached the file.
    SettingsStore store(path);
    for (auto& shape : keyShapes)
      for (auto& c : cases) c.set(store, shape + c.name);
  }
  SettingsStore store(path);
  for (auto& shape : keyShapes) {
    for (auto& c : cases) {
      std::string key = shape + c.name;
      SCOPED_TRACE(std::string(c.name) + " (key of " + std::to_string(shape.size()) + " bytes)");
      EXPECT_EQ(store.typeOf(key), c.type);
      EXPECT_EQ(store.hasKey(key), c.type != Type::None);
      // Asked with both defaults: with false alone, a stored false could not be told from a
      // missing value.
      EXPECT_EQ(store.getBool(key, false), c.asBool.value_or(false));
      EXPECT_EQ(store.getBool(key, true), c.asBool.value_or(true));
      // No case stores -999, so getting it back proves the default was used.
      EXPECT_EQ(store.getInt(key, -999), c.asInt.value_or(-999));
      float f = store.getFloat(key, -999.0f);
      EXPECT_TRUE(sameFloat(c.asFloat.value_or(-999.0f), f)) << "float got " << f;
      double d = store.getDouble(key, -999.0);
      EXPECT_TRUE(sameFloat(c.asDouble.value_or(-999.0), d)) << "double got " << d;
      EXPECT_EQ(store.getString(key, "<def>"), c.asString.value_or("<def>"));
    }
  }
}

// A key holds one value of one type. After the string replaces the int, getInt finds nothing it
// can convert and gives the default. Removing a key that does not exist still counts as success.
TEST_F(SettingsStoreTest, OverwriteReplacesValueAndType) {
  SettingsStore store(path);
  ASSERT_TRUE(store.setInt("a", 1));
  ASSERT_TRUE(store.setInt("a", 2));
  EXPECT_EQ(store.getInt("a"), 2);
  ASSERT_TRUE(store.setString("a", "two"));
  EXPECT_EQ(store.typeOf("a"), Type::String);
  EXPECT_EQ(store.getInt("a", -1), -1);
  EXPECT_EQ(store.getString("a"), "two");
  ASSERT_TRUE(store.remove("a"));
  EXPECT_FALSE(store.hasKey("a"));
  EXPECT_TRUE(store.remove("never there"));
  // Keys are compared byte for byte.
  store.setInt("Key", 1);
  store.setInt("key", 2);
  // The trailing space makes this a third key, just as the capital letter makes the first one
  // separate.
  store.setInt("key ", 3);
  EXPECT_EQ(store.getInt("Key"), 1);
  EXPECT_EQ(store.getInt("key"), 2);
  EXPECT_EQ(store.getInt("key "), 3);
}

TEST_F(SettingsStoreTest, ValuesSurviveCloseAndReopenWithoutFlush) {
  {
    // No flush here: closing the store at the end of the block has to be enough.
    SettingsStore store(path);
    store.setInt("level", 7);
    store.setString("name", "Ada");
    store.setBool("sound", false);
  }
  {
    SettingsStore store(path);
    EXPECT_EQ(store.getInt("level"), 7);
    EXPECT_EQ(store.getString("name"), "Ada");
    // The default is the opposite of the stored value, so a lost write would show.
    EXPECT_EQ(store.getBool("sound", true), false);
    store.setInt("level", 8);
    store.flush();
    // A second connection sees a returned write at once: it is committed.
    SettingsStore other(path);
    EXPECT_EQ(other.getInt("level"), 8);
  }
  SettingsStore store(path);
  EXPECT_EQ(store.getInt("level"), 8);
  EXPECT_TRUE(store.setAsidePath().empty());
}

TEST_F(SettingsStoreTest, BatchCommitsOnceAtOutermostEnd) {
  SettingsStore store(path);
  // A second connection to the same file sees only what has been committed, which makes it the
  // witness for when the batch really ends.
  SettingsStore observer(path);
  store.setInt("a", 1);
  {
    SettingsStore::Batch outer(store);
    store.setInt("a", 2);
    {
      SettingsStore::Batch inner(store);
      store.setInt("b", 3);
      store.remove("c");
    }
    // The inner batch has ended, but that only steps back to the outer one; nothing is committed
    // yet.
    EXPECT_TRUE(store.inBatch());
    // Visible inside the batch, not yet to anyone else.
    EXPECT_EQ(store.getInt("a"), 2);
    EXPECT_EQ(store.getInt("b"), 3);
    // Still the value from before the batch, while the writing store already reads 2.
    EXPECT_EQ(observer.getInt("a"), 1);
    EXPECT_FALSE(observer.hasKey("b"));
  }
  EXPECT_FALSE(store.inBatch());
  EXPECT_EQ(observer.getInt("a"), 2);
  EXPECT_EQ(observer.getInt("b"), 3);
}

// Each case starts from a = 1, changes several keys in a batch that must fail, and has to leave a
// = 1 and no other key. Cancelling an inner batch dooms the outer one too, since both share one
// commit.
TEST_F(SettingsStoreTest, BatchRollsBackWhenCancelledOrUnwound) {
  struct Case {
    const char* name;
    std::function<void(SettingsStore&)> run;
  };
  const Case cases[] = {
      {"cancel outer",
       [](SettingsStore& s) {
         SettingsStore::Batch b(s);
         s.setInt("a", 2);
         s.setInt("b", 2);
         b.cancel();
       }},
      {"cancel inner dooms outer",
       [](SettingsStore& s) {
         SettingsStore::Batch outer(s);
         s.setInt("a", 2);
         {
           SettingsStore::Batch inner(s);
           s.setInt("b", 2);
           inner.cancel();
         }
         // The outer batch is still open here but can no longer commit, so the write reports
         // failure instead of seeming to succeed.
         EXPECT_FALSE(s.setInt("c", 2)) << "writes after a cancel are refused";
       }},
      {"exception",
       [](SettingsStore& s) {
         try {
           SettingsStore::Batch b(s);
           s.setInt("a", 2);
           s.setInt("b", 2);
           // Unwinding destroys the batch without a cancel call; its destructor has to notice the
           // exception and roll back.
           throw std::runtime_error("boom");
         } catch (const std::runtime_error&) {
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder per case, so no case sees rows left by the one before.
    testsupport::TempDir d;
    SettingsStore store(d.file("s.sqlite"));
    store.setInt("a", 1);
    c.run(store);
    EXPECT_FALSE(store.inBatch());
    EXPECT_EQ(store.getInt("a"), 1);
    EXPECT_FALSE(store.hasKey("b"));
    EXPECT_FALSE(store.hasKey("c"));
    // The store goes on working after the rollback.
    EXPECT_TRUE(store.setInt("a", 3));
    // Read through a new connection, to show that the later write was committed and the rolled
    // back one was not.
    SettingsStore reopened(d.file("s.sqlite"));
    EXPECT_EQ(reopened.getInt("a"), 3);
    EXPECT_FALSE(reopened.hasKey("b"));
  }
}

TEST_F(SettingsStoreTest, CloseInsideBatchCommitsAndLeavesBatchInert) {
  SettingsStore store(path);
  {
    SettingsStore::Batch b(store);
    store.setInt("a", 1);
    // Closing commits the open batch, so a = 1 must be in the file even though `b` has not ended.
    store.close();
    store.open(path);
    // Locals are destroyed in reverse order, so this batch ends and commits first, and `b` ends
    // afterwards with nothing left to do.
    SettingsStore::Batch later(store);
    store.setInt("b", 2);
  }  // `b` ends after the reopen: it must not end `later`'s batch twice
  EXPECT_FALSE(store.inBatch());
  SettingsStore other(path);
  EXPECT_EQ(other.getInt("a"), 1);
  EXPECT_EQ(other.getInt("b"), 2);
}

// The child writes x = 2 and a 100,000 byte y in one batch, then kills itself with the batch open.
// The next open must recover to the state before the batch.
TEST_F(SettingsStoreTest, KillInsideBatchLeavesNoneOfIt) {
  {
    // Closed before the fork, because a SQLite connection must not be carried into a child
    // process.
    SettingsStore store(path);
    store.setInt("x", 1);
  }
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl(SETTINGS_CRASH_WRITER, SETTINGS_CRASH_WRITER, path.c_str(), "kill-in-batch",
            static_cast<char*>(nullptr));
    // Reached only if exec fails. _exit skips the test framework's cleanup in the forked copy, and
    // the parent then sees an exit code instead of SIGKILL and fails.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Any other ending means the batch was not interrupted as planned, so the checks below would
  // prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  testsupport::LogCapture log;
  SettingsStore store(path);
  EXPECT_TRUE(store.setAsidePath().empty()) << log.all();
  // The value from before the batch, not the 2 written inside it.
  EXPECT_EQ(store.getInt("x"), 1);
  EXPECT_FALSE(store.hasKey("y"));
}

// ---------------------------------------------------------------------------
// Damaged files

// A real store with enough rows to span many pages, checkpointed into the main file.
std::string makeStoreBytes(const std::string& path) {
  {
    // Closed before the file is read, so the bytes are complete. 200 values of 400 bytes make
    // about 80,000 bytes, enough for the damage below to hit pages in the middle. The store also
    // stays at `path`, and some cases call this only for that.
    SettingsStore store(path);
    for (int i = 0; i < 200; ++i) store.setString("key" + std::to_string(i), std::string(400, 'v'));
  }
  return testsupport::readFile(path);
}

// Goes round the store to make files it would not write itself; SQLite creates the file if there
// is none. A failed ASSERT returns only from this function, so the caller carries on, with the
// failure recorded.
void rawExec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// For each kind of damage, opening must still succeed with a fresh store, while the old file and
// its journal are kept unchanged under another name.
TEST_F(SettingsStoreTest, DamagedFileIsSetAsideAndFreshStoreStarted) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> damage;
  };
  const Case cases[] = {
      {"garbage",
       [](const std::string& p) { testsupport::writeFile(p, std::string(3000, '\x5a')); }},
      {"text file",
       [](const std::string& p) { testsupport::writeFile(p, "volume=3\nmusic=on\n"); }},
      {"truncated header",
       [](const std::string& p) { testsupport::writeFile(p, makeStoreBytes(p).substr(0, 60)); }},
      {"truncated to half",
       [](const std::string& p) {
         std::string b = makeStoreBytes(p);
         testsupport::writeFile(p, b.substr(0, b.size() / 2));
       }},
      {"page overwritten",
       [](const std::string& p) {
         std::string b = makeStoreBytes(p);
         // Fills bytes 8192 to 12287, the third page of 4096 bytes, with a pattern and leaves the
         // header and the other pages alone.
         for (size_t i = 4096 * 2; i < 4096 * 3 && i < b.size(); ++i) b[i] = char(i * 7);
         testsupport::writeFile(p, b);
       }},
      // Gives a plain SQLITE_ERROR ("unsupported file format"), not a corruption code.
      {"schema format number out of range",
       [](const std::string& p) {
         std::string b = makeStoreBytes(p);
         // The number is stored big-endian in bytes 44 to 47, so clearing the first three and
         // setting the last makes it exactly 99.
         b[44] = b[45] = b[46] = 0;
         b[47] = 99;
         testsupport::writeFile(p, b);
       }},
      // A cell claiming a payload of 2^64 bytes: SQLite answers "out of memory".
      {"huge cell size (fuzz find)",
       [](const std::string& p) {
         testsupport::writeFile(p,
                                testsupport::readFile(SETTINGS_TEST_DATA "/huge-cell-size.sqlite"));
       }},
      // Opens read-only without a word; every write would then fail.
      {"write version from the future",
       [](const std::string& p) {
         std::string b = makeStoreBytes(p);
         // Only the write version changes. The read version in the next byte stays valid, which is
         // why SQLite still opens the file.
         b[18] = 3;
         testsupport::writeFile(p, b);
       }},
      {"schema text mangled",
       [](const std::string& p) {
         std::string b = makeStoreBytes(p);
         size_t at = b.find("WITHOUT ROWID");
         ASSERT_NE(at, std::string::npos);
         // Turns ROWID into ROWIX. The length stays the same, so the page structure is intact and
         // only the table's SQL no longer parses.
         b[at + 12] = 'X';
         testsupport::writeFile(p, b);
       }},
      // Passes quick_check; a read and a delete of one key would then disagree.
      {"keys out of order",
       [](const std::string& p) {
         {
           SettingsStore store(p);
           store.setInt("k1", 1);
           store.setInt("k2", 2);
           store.setInt("k3", 3);
         }
         std::string b = testsupport::readFile(p);
         // Renaming k1 to k9 in place leaves it stored before k2 and k3, so the sorted order that
         // key lookups depend on is broken.
         size_t at = b.rfind("k1");
         ASSERT_NE(at, std::string::npos);
         b[at + 1] = '9';
         testsupport::writeFile(p, b);
       }},
      {"another program's database",
       [](const std::string& p) { rawExec(p, "CREATE TABLE scores(name, points);"); }},
      {"newer schema",
       [](const std::string& p) {
         // Called for the file it leaves behind; the returned bytes are not needed.
         makeStoreBytes(p);
         rawExec(p, "PRAGMA user_version=99;");
       }},
      {"negative schema version",
       [](const std::string& p) {
         makeStoreBytes(p);
         rawExec(p, "PRAGMA user_version=-3;");
       }},
      {"foreign application id",
       [](const std::string& p) { rawExec(p, "PRAGMA application_id=7; CREATE TABLE t(x);"); }},
      {"our id, wrong table layout",
       [](const std::string& p) {
         // The id and version are right, so only a look at the table itself can tell that this is
         // not a usable store.
         rawExec(p,
                 "PRAGMA application_id=1112689747; PRAGMA user_version=1;"
                 "CREATE TABLE settings(k, v);");
       }},
      {"our id, look-alike table without a key",
       [](const std::string& p) {
         // Here even the column names match. What is missing is the primary key, without which one
         // key could have several rows.
         rawExec(p,
                 "PRAGMA application_id=1112689747; PRAGMA user_version=1;"
                 "CREATE TABLE settings(key, type, value);");
       }},
      {"our store plus a stray table",
       [](const std::string& p) {
         // The settings table is untouched, yet the extra table alone must be enough to have the
         // file set aside.
         makeStoreBytes(p);
         rawExec(p, "CREATE TABLE extra(x);");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir d;
    std::string p = d.file("settings.sqlite");
    c.damage(p);
    std::string damagedBytes = testsupport::readFile(p);
    // Written after the damage is done, because the cases that open the file with SQLite could
    // otherwise remove or replace this journal.
    testsupport::writeFile(p + "-wal", "stale journal of the damaged file");

    testsupport::LogCapture log;
    SettingsStore store;
    EXPECT_TRUE(store.open(p)) << log.all();
    // Fatal, because the checks below build file names from this path.
    ASSERT_FALSE(store.setAsidePath().empty()) << log.all();
    EXPECT_TRUE(log.contains("set aside as " + store.setAsidePath())) << log.all();
    // Nothing lost: the damaged bytes and their journal are kept beside the fresh store.
    EXPECT_EQ(testsupport::readFile(store.setAsidePath()), damagedBytes);
    EXPECT_EQ(testsupport::readFile(store.setAsidePath() + "-wal"),
              "stale journal of the damaged file");
    // Many cases began from a store holding key1, so the default shows that no old row was carried
    // over.
    EXPECT_EQ(store.getInt("key1", -1), -1);
    EXPECT_TRUE(store.setInt("after", 5));
    store.close();
    SettingsStore reopened(p);
    // The replacement must itself pass the checks on the next open, or settings would be lost at
    // every start.
    EXPECT_TRUE(reopened.setAsidePath().empty());
    EXPECT_EQ(reopened.getInt("after"), 5);
  }
}

// SQLite treats a file of zero length as a new database, so the store must start in it without
// setting anything aside.
TEST_F(SettingsStoreTest, EmptyFileIsANewStoreNotDamage) {
  testsupport::writeFile(path, "");
  testsupport::LogCapture log;
  SettingsStore store(path);
  EXPECT_TRUE(store.setAsidePath().empty()) << log.all();
  EXPECT_TRUE(store.setInt("a", 1));
  EXPECT_EQ(store.getInt("a"), 1);
  // Looks at the folder as well, in case a file was moved without being reported.
  for (auto& n : dir.names()) EXPECT_EQ(n.find(".broken"), std::string::npos) << n;
}

// Here the file is sound and only single rows are bad, so it is not set aside: each bad row reads
// as the default and the good one still reads normally.
TEST_F(SettingsStoreTest, DamagedRowGivesDefaultAndOthersStillRead) {
  {
    SettingsStore store(path);
    store.setInt("good", 1);
    store.setInt("big", 1);
    store.setInt("tag", 1);
    store.setString("text", "t");
  }
  // Three kinds of bad row: 5000000000 is beyond the int maximum of 2147483647, 42 is not a type
  // the store reads as an int, and the last puts a blob where text belongs.
  rawExec(path,
          "UPDATE settings SET value = 5000000000 WHERE key = 'big';"
          "UPDATE settings SET type = 42 WHERE key = 'tag';"
          "UPDATE settings SET value = x'00ff' WHERE key = 'text';");
  testsupport::LogCapture log;
  SettingsStore store(path);
  EXPECT_EQ(store.getInt("good"), 1);
  EXPECT_EQ(store.getInt("big", -1), -1);
  EXPECT_EQ(store.getInt("tag", -1), -1);
  EXPECT_EQ(store.getString("text", "def"), "def");
  EXPECT_TRUE(log.contains("'big' is damaged")) << log.all();
  // A bad row can be overwritten like any other, and the key then works again.
  EXPECT_TRUE(store.setInt("big", 2));
  EXPECT_EQ(store.getInt("big"), 2);
}

TEST_F(SettingsStoreTest, UnusableFolderKeepsValuesInMemoryForTheRun) {
  testsupport::LogCapture log;
  SettingsStore store;
  // The folders do not exist, so open reports failure, but the store must remain usable.
  EXPECT_FALSE(store.open(dir.file("missing/folder/settings.sqlite")));
  EXPECT_TRUE(log.contains("will not be kept")) << log.all();
  // Succeeds although nothing reaches a disk, so callers need no special path for this state.
  EXPECT_TRUE(store.setInt("a", 1));
  EXPECT_EQ(store.getInt("a"), 1);
  store.flush();
}

TEST_F(SettingsStoreTest, InstanceOpensInWritableFolderAndResets) {
  // The writable path is global to the process, so it is saved here and put back at the end.
  std::string oldWritable = engine::FileUtils::instance().writablePath();
  engine::FileUtils::instance().setWritablePath(dir.path());
  // Drops any instance opened earlier; the next instance() call then opens its file in the new
  // folder.
  SettingsStore::resetForTesting();
  SettingsStore::instance().setInt("v", 1);
  EXPECT_EQ(SettingsStore::instance().path(), dir.file("settings.sqlite"));

  // An explicit path replaces the default file, so `v` from the first store must not be visible.
  SettingsStore::resetForTesting(dir.file("other.sqlite"));
  EXPECT_FALSE(SettingsStore::instance().hasKey("v"));
  {
    SettingsStore::Batch b;  // the default store is the instance
    SettingsStore::instance().setInt("w", 2);
  }
  SettingsStore::resetForTesting();
  // The explicit path lasted for one reset only: this instance is back on the default file, where
  // `v` was kept.
  EXPECT_EQ(SettingsStore::instance().getInt("v"), 1);
  SettingsStore check(dir.file("other.sqlite"));
  EXPECT_EQ(check.getInt("w"), 2);

  // The instance is dropped before the path is restored, so no later test goes on using a store in
  // this test's temporary folder.
  SettingsStore::resetForTesting();
  engine::FileUtils::instance().setWritablePath(oldWritable);
}

}  // namespace
