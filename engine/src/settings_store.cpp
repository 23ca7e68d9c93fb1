#include "engine/settings_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <limits>

#include "engine/clock.h"
#include "engine/file_utils.h"
#include "engine/log.h"

namespace engine {
namespace {

// 'BRLS': marks the file as ours so a stray SQLite file is not taken over.
constexpr int kApplicationId = 0x42524c53;

// SQLite keeps this text as written; open() compares it to tell our layout.
const char* kSchema =
    "CREATE TABLE settings("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"
    " value"  // no affinity: integers, reals and text stay as written
    ") WITHOUT ROWID";

const char* kStmtSql[] = {
    "SELECT type, value FROM settings WHERE key = ?1",
    "INSERT OR REPLACE INTO settings(key, type, value) VALUES(?1, ?2, ?3)",
    "DELETE FROM settings WHERE key = ?1",
    // IMMEDIATE takes the write lock up front, so a batch cannot fail halfway
    // for lack of it.
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};

bool fileExists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

bool isDamageCode(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Conditions of the machine rather than of the file's content: such a file is
// left alone (it may be fine) and this run keeps its settings in memory.
// SQLITE_NOMEM is not among them: SQLite reports a bad text-encoding field in
// the header that way, and a store of a few pages cannot really exhaust memory.
bool isTransient(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_FULL:
    case SQLITE_AUTH:
      return true;
    default:
      return false;
  }
}

// Runs SQL that returns at most one row and gives its first column as text.
int queryText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 0);
    if (out) *out = t ? reinterpret_cast<const char*>(t) : "";
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    if (out) out->clear();
    rc = SQLITE_OK;
  }
  sqlite3_finalize(st);
  return rc;
}

int queryInt(sqlite3* db, const char* sql, long long* out) {
  std::string s;
  int rc = queryText(db, sql, &s);
  if (rc == SQLITE_OK) *out = std::atoll(s.c_str());
  return rc;
}

std::string asidePathFor(const std::string& path) {
  std::tm tm = Clock::localTime();
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string base = path + ".broken-" + stamp;
  std::string candidate = base;
  for (int n = 1; fileExists(candidate); ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

SettingsStore* g_instance = nullptr;
std::string g_instancePath;

}  // namespace

// ---------------------------------------------------------------------------
// Process-wide store

SettingsStore& SettingsStore::instance() {
  if (!g_instance) g_instance = new SettingsStore();  // lives until exit on purpose
  if (!g_instance->isOpen()) {
    std::string p = g_instancePath;
    if (p.empty()) p = FileUtils::instance().writablePath() + "/" + kDefaultFileName;
    g_instance->open(p);
  }
  return *g_instance;
}

void SettingsStore::resetForTesting(const std::string& path) {
  if (g_instance) g_instance->close();
  g_instancePath = path;
}

// ---------------------------------------------------------------------------
// Opening, damage and closing

SettingsStore::~SettingsStore() { close(); }

bool SettingsStore::open(const std::string& path) {
  close();
  setAsidePath_.clear();
  path_ = path;
  bool damaged = false;
  std::string why;
  if (openFile(path, &damaged, &why)) return true;
  if (damaged) {
    setAside(why);
    if (openFile(path, &damaged, &why)) return true;
  }
  return openInMemory();
}

bool SettingsStore::openFile(const std::string& path, bool* damaged, std::string* why) {
  *damaged = false;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    ENGINE_LOGE("settings: cannot open %s: %s", path.c_str(), db_ ? sqlite3_errmsg(db_) : "");
    *damaged = isDamageCode(rc);
    *why = sqlite3_errstr(rc);
    closeDb();
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 2000);
  // Defensive mode stops a crafted file from reaching SQL features that could
  // damage it further (writable_schema and the like).
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // Until the checks pass, closing must not checkpoint: that would write into
  // a damaged file and delete its journal before they are set aside.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  auto fail = [&](int code, const std::string& what) {
    if (code != SQLITE_OK)
      *why = what + ": " +
             (sqlite3_errcode(db_) != SQLITE_OK ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    else
      *why = what;
    ENGINE_LOGE("settings: %s: %s", path.c_str(), why->c_str());
    // While checking, any error that is not about the machine means the
    // content is unusable (a mangled schema gives a plain SQLITE_ERROR).
    *damaged = !isTransient(code);
    closeDb();
    return false;
  };

  // Checks first, before anything is written to the file.
  std::string check;
  // The full check, not quick_check: that skips key order and NOT NULL, and a
  // file with keys out of order reads and deletes the wrong rows. The store
  // is small, so this costs little.
  rc = queryText(db_, "PRAGMA integrity_check(1)", &check);
  if (rc != SQLITE_OK) return fail(rc, "cannot read");
  if (check != "ok") return fail(SQLITE_OK, "integrity check failed: " + check);
  if (sqlite3_db_readonly(db_, "main") == 1) {
    // SQLite opens quietly read-only both for a file we may not write (the
    // machine's doing: keep it) and for a header whose write version it does
    // not know (the file's doing: set it aside).
    if (::access(path.c_str(), W_OK) != 0) return fail(SQLITE_READONLY, "file is not writable");
    return fail(SQLITE_OK, "the file's format forbids writing");
  }

  long long appId = 0, version = 0, objects = 0;
  if ((rc = queryInt(db_, "PRAGMA application_id", &appId)) != SQLITE_OK ||
      (rc = queryInt(db_, "PRAGMA user_version", &version)) != SQLITE_OK ||
      (rc = queryInt(db_, "SELECT count(*) FROM sqlite_master", &objects)) != SQLITE_OK)
    return fail(rc, "cannot read the header");
  if (appId != 0 && appId != kApplicationId) return fail(SQLITE_OK, "not a settings store");
  if (version > kSchemaVersion)
    return fail(SQLITE_OK, "written by a newer version (schema " + std::to_string(version) + ")");
  if (version != 0 && version != kSchemaVersion)  // no older layouts to migrate from yet
    return fail(SQLITE_OK, "unknown schema " + std::to_string(version));
  if (version == 0 && objects != 0) return fail(SQLITE_OK, "a database of something else");
  if (version == kSchemaVersion) {
    // A look-alike table (say, without the key constraint) would quietly
    // break overwrites, so the layout must be exactly ours.
    std::string sql;
    rc = queryText(db_,
                   "SELECT group_concat(type || ':' || name || ':' || sql, '|') FROM sqlite_master",
                   &sql);
    if (rc != SQLITE_OK) return fail(rc, "cannot read the schema");
    if (sql != std::string("table:settings:") + kSchema)
      return fail(SQLITE_OK, "unexpected table layout");
    if (!prepareAll()) return fail(SQLITE_OK, "unexpected table layout");
  }

  // Everything above only read the file; from here on it is written.

  // WAL: a commit is one append plus fsync, and a torn append is simply
  // ignored on the next open. FULL syncs the journal on every commit, so a
  // write that returned survives power loss too, not just a process kill.
  std::string mode;
  rc = queryText(db_, "PRAGMA journal_mode=WAL", &mode);
  if (rc != SQLITE_OK) return fail(rc, "cannot set the journal mode");
  if (mode != "wal") ENGINE_LOGW("settings: %s: journal mode is %s", path.c_str(), mode.c_str());
  if ((rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr)) != SQLITE_OK)
    return fail(rc, "cannot set synchronous mode");

  if (version == 0) {
    // One transaction, so a kill while creating leaves an empty file, which
    // the next open creates again.
    std::string sql = std::string("BEGIN IMMEDIATE;") + kSchema + ";" +
                      "PRAGMA application_id=" + std::to_string(kApplicationId) +
                      ";PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT;";
    rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot create the tables");
    if (!prepareAll()) return fail(SQLITE_OK, "cannot prepare statements");
  }
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return true;
}

bool SettingsStore::prepareAll() {
  for (int i = 0; i < kStmtCount; ++i) {
    if (sqlite3_prepare_v3(db_, kStmtSql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr) !=
        SQLITE_OK) {
      ENGINE_LOGE("settings: %s: %s", path_.c_str(), sqlite3_errmsg(db_));
      return false;
    }
  }
  return true;
}

bool SettingsStore::openInMemory() {
  closeDb();
  ENGINE_LOGE("settings: no usable file at %s; settings of this run will not be kept",
              path_.c_str());
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
          SQLITE_OK ||
      sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK || !prepareAll()) {
    closeDb();
    return false;
  }
  inMemory_ = true;
  return false;
}

void SettingsStore::setAside(const std::string& why) {
  // Keep the damaged file and its journal as they are: no checkpoint on close.
  if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  closeDb();
  std::string aside = asidePathFor(path_);
  if (std::rename(path_.c_str(), aside.c_str()) != 0) {
    ENGINE_LOGE("settings: %s is damaged (%s) and cannot be moved aside", path_.c_str(),
                why.c_str());
    return;
  }
  // The journal belongs to the old file: it must not be replayed into the new one.
  std::string wal = path_ + "-wal", journal = path_ + "-journal";
  if (fileExists(wal)) std::rename(wal.c_str(), (aside + "-wal").c_str());
  if (fileExists(journal)) std::rename(journal.c_str(), (aside + "-journal").c_str());
  std::remove((path_ + "-shm").c_str());
  setAsidePath_ = aside;
  ENGINE_LOGE("settings: %s is damaged (%s); set aside as %s, starting a fresh store",
              path_.c_str(), why.c_str(), aside.c_str());
}

void SettingsStore::closeDb() {
  for (sqlite3_stmt*& st : stmts_) {
    sqlite3_finalize(st);
    st = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  inMemory_ = false;
}

void SettingsStore::close() {
  if (batchDepth_ > 0 && db_) {
    ENGINE_LOGW("settings: closing %s inside a batch; committing it", path_.c_str());
    batchDepth_ = 1;
    endBatch(false);
  }
  batchDepth_ = 0;
  batchFailed_ = false;
  ++generation_;
  closeDb();
}

bool SettingsStore::handleDamage(int rc, const char* what) {
  if (!isDamageCode(rc) || inMemory_) return false;
  bool wasInBatch = batchDepth_ > 0;
  setAside(std::string("found while ") + what);
  bool damaged = false;
  std::string ignored;
  if (!openFile(path_, &damaged, &ignored)) openInMemory();
  if (wasInBatch) {
    // The batch's earlier writes went with the old file; keep it all-or-nothing.
    batchFailed_ = true;
    if (db_) {
      sqlite3_step(stmts_[kBegin]);
      sqlite3_reset(stmts_[kBegin]);
    }
  }
  return db_ != nullptr;
}

// ---------------------------------------------------------------------------
// Reads

namespace {

// One stored row, decoded.
struct Row {
  SettingsStore::ValueType type = SettingsStore::ValueType::None;
  long long i = 0;
  double d = 0;
  std::string s;
};

}  // namespace

bool SettingsStore::read(const std::string& key, void* rowOut) const {
  Row& row = *static_cast<Row*>(rowOut);
  row = Row();
  if (!db_) return false;
  sqlite3_stmt* st = stmts_[kGet];
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  int rc = sqlite3_step(st);
  bool ok = true;
  if (rc == SQLITE_ROW) {
    long long tag = sqlite3_column_int64(st, 0);
    int col = sqlite3_column_type(st, 1);
    switch (tag) {
      case int(ValueType::Bool):
      case int(ValueType::Int):
        ok = col == SQLITE_INTEGER;
        row.i = sqlite3_column_int64(st, 1);
        if (tag == int(ValueType::Int) &&
            (row.i < std::numeric_limits<int>::min() || row.i > std::numeric_limits<int>::max()))
          ok = false;
        break;
      case int(ValueType::Float):
      case int(ValueType::Double):
        // SQLite keeps NaN as NULL.
        ok = col == SQLITE_FLOAT || col == SQLITE_NULL;
        row.d = col == SQLITE_NULL ? std::nan("") : sqlite3_column_double(st, 1);
        break;
      case int(ValueType::String): {
        ok = col == SQLITE_TEXT;
        const unsigned char* t = sqlite3_column_text(st, 1);
        if (t) row.s.assign(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, 1));
        break;
      }
      default:
        ok = false;
    }
    if (ok) {
      row.type = static_cast<ValueType>(tag);
    } else {
      ENGINE_LOGW("settings: value of key '%s' is damaged; using the default", key.c_str());
    }
  } else if (rc != SQLITE_DONE) {
    ENGINE_LOGE("settings: cannot read key '%s': %s", key.c_str(), sqlite3_errmsg(db_));
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return row.type != ValueType::None;
}

SettingsStore::ValueType SettingsStore::typeOf(const std::string& key) const {
  Row row;
  read(key, &row);
  return row.type;
}

bool SettingsStore::getBool(const std::string& key, bool def) const {
  Row row;
  if (!read(key, &row)) return def;
  if (row.type == ValueType::Bool || row.type == ValueType::Int) return row.i != 0;
  return def;
}

int SettingsStore::getInt(const std::string& key, int def) const {
  Row row;
  if (!read(key, &row)) return def;
  if (row.type == ValueType::Int) return static_cast<int>(row.i);
  if (row.type == ValueType::Bool) return row.i != 0 ? 1 : 0;
  return def;
}

double SettingsStore::getDouble(const std::string& key, double def) const {
  Row row;
  if (!read(key, &row)) return def;
  if (row.type == ValueType::Float || row.type == ValueType::Double) return row.d;
  if (row.type == ValueType::Int) return static_cast<double>(row.i);
  return def;
}

float SettingsStore::getFloat(const std::string& key, float def) const {
  Row row;
  if (!read(key, &row)) return def;
  if (row.type == ValueType::Float || row.type == ValueType::Double) {
    // Out of float range is undefined for a plain cast; IEEE would give infinity.
    if (std::isfinite(row.d) && std::fabs(row.d) > std::numeric_limits<float>::max())
      return row.d > 0 ? std::numeric_limits<float>::infinity()
                       : -std::numeric_limits<float>::infinity();
    return static_cast<float>(row.d);
  }
  if (row.type == ValueType::Int) return static_cast<float>(row.i);
  return def;
}

std::string SettingsStore::getString(const std::string& key, const std::string& def) const {
  Row row;
  if (!read(key, &row)) return def;
  return row.type == ValueType::String ? row.s : def;
}

// ---------------------------------------------------------------------------
// Writes

bool SettingsStore::put(const std::string& key, ValueType type, long long i, double d,
                        const std::string* s) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!db_) {
      ENGINE_LOGE("settings: store is not open; key '%s' not stored", key.c_str());
      return false;
    }
    if (batchDepth_ > 0 && batchFailed_) {
      ENGINE_LOGW("settings: batch already failed; key '%s' not stored", key.c_str());
      return false;
    }
    sqlite3_stmt* st = type == ValueType::None ? stmts_[kDelete] : stmts_[kPut];
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (type != ValueType::None) {
      sqlite3_bind_int(st, 2, static_cast<int>(type));
      switch (type) {
        case ValueType::Bool:
        case ValueType::Int:
          sqlite3_bind_int64(st, 3, i);
          break;
        case ValueType::Float:
        case ValueType::Double:
          if (std::isnan(d)) {
            sqlite3_bind_null(st, 3);
          } else {
            sqlite3_bind_double(st, 3, d);
          }
          break;
        default:
          sqlite3_bind_text(st, 3, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
      }
    }
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_DONE) return true;
    ENGINE_LOGE("settings: cannot store key '%s': %s", key.c_str(), sqlite3_errstr(rc));
    if (batchDepth_ > 0) batchFailed_ = true;
    if (!handleDamage(rc, "writing") || batchDepth_ > 0) return false;
  }
  return false;
}

bool SettingsStore::setBool(const std::string& key, bool v) {
  return put(key, ValueType::Bool, v ? 1 : 0, 0, nullptr);
}
bool SettingsStore::setInt(const std::string& key, int v) {
  return put(key, ValueType::Int, v, 0, nullptr);
}
bool SettingsStore::setFloat(const std::string& key, float v) {
  return put(key, ValueType::Float, 0, v, nullptr);
}
bool SettingsStore::setDouble(const std::string& key, double v) {
  return put(key, ValueType::Double, 0, v, nullptr);
}
bool SettingsStore::setString(const std::string& key, const std::string& v) {
  return put(key, ValueType::String, 0, 0, &v);
}
bool SettingsStore::remove(const std::string& key) {
  return put(key, ValueType::None, 0, 0, nullptr);
}

void SettingsStore::flush() {
  if (!db_ || inMemory_ || batchDepth_ > 0) return;
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc != SQLITE_OK)
    ENGINE_LOGW("settings: checkpoint of %s: %s", path_.c_str(), sqlite3_errstr(rc));
}

// ---------------------------------------------------------------------------
// Batches

void SettingsStore::beginBatch() {
  if (batchDepth_++ > 0) return;
  batchFailed_ = false;
  if (!db_) return;
  int rc = sqlite3_step(stmts_[kBegin]);
  sqlite3_reset(stmts_[kBegin]);
  if (rc != SQLITE_DONE) {
    // Without a transaction the writes would land one by one; refuse them instead.
    ENGINE_LOGE("settings: cannot start a batch: %s", sqlite3_errstr(rc));
    batchFailed_ = true;
  }
}

void SettingsStore::endBatch(bool rollback) {
  if (batchDepth_ <= 0) return;
  if (rollback) batchFailed_ = true;
  if (--batchDepth_ > 0) return;
  if (!db_) return;
  bool inTxn = sqlite3_get_autocommit(db_) == 0;
  if (!inTxn) return;
  if (!batchFailed_) {
    int rc = sqlite3_step(stmts_[kCommit]);
    sqlite3_reset(stmts_[kCommit]);
    if (rc == SQLITE_DONE) return;
    ENGINE_LOGE("settings: cannot commit a batch: %s; none of its writes are stored",
                sqlite3_errstr(rc));
  } else {
    ENGINE_LOGW("settings: batch rolled back; none of its writes are stored");
  }
  if (sqlite3_get_autocommit(db_) == 0) {
    sqlite3_step(stmts_[kRollback]);
    sqlite3_reset(stmts_[kRollback]);
  }
  batchFailed_ = false;
}

SettingsStore::Batch::Batch(SettingsStore& store)
    : store_(store), generation_(store.generation_), uncaught_(std::uncaught_exceptions()) {
  store_.beginBatch();
}

SettingsStore::Batch::~Batch() {
  if (generation_ != store_.generation_) return;  // store closed meanwhile
  store_.endBatch(cancelled_ || std::uncaught_exceptions() > uncaught_);
}

void SettingsStore::Batch::cancel() { cancelled_ = true; }

}  // namespace engine
