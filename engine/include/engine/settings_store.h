// The stored-settings store: small typed values by key (bool, int, float,
// double, string) kept in one SQLite file in the writable folder.
//
// Durability: every setter outside a batch is its own transaction and is on
// disk when the call returns (WAL journal, synchronous=FULL). A process killed
// at any moment leaves each key with its old or its new value, never a broken
// file. A Batch groups several writes into one atomic change.
//
// Damage: a store file that cannot be read as ours (not SQLite, corrupt pages,
// a foreign or newer schema) is renamed to "<file>.broken-<time>", logged, and
// a fresh empty store takes its place. Nothing is deleted.
//
// Lifetime: instance() is the process-wide store, opened lazily at
// FileUtils::writablePath()/settings.sqlite and open until exit or
// resetForTesting(). Other stores may be made at an explicit path and are
// closed by their destructor. Main thread only; not copyable.
#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsStore {
 public:
  static constexpr const char* kDefaultFileName = "settings.sqlite";
  // Bumped whenever the table layout changes; a store with a higher number
  // (written by a newer build) is set aside rather than misread.
  static constexpr int kSchemaVersion = 1;

  enum class ValueType { None = 0, Bool = 1, Int = 2, Float = 3, Double = 4, String = 5 };

  // The process-wide store. Opens its file on first use.
  static SettingsStore& instance();
  // Closes the process-wide store; the next instance() opens `path`, or the
  // default file when `path` is empty. For tests and the scenario harness.
  static void resetForTesting(const std::string& path = {});

  SettingsStore() = default;
  explicit SettingsStore(const std::string& path) { open(path); }
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Opens (or creates) the store file, closing any open one first. A damaged
  // file is set aside and a fresh store started. Returns false only when no
  // file can be used at all; the store then keeps values in memory for this
  // run (logged), so the game still works.
  bool open(const std::string& path);
  // Ends an open batch (committing it) and closes the file.
  void close();
  bool isOpen() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }
  // Where the last open() moved a damaged file; empty when it moved none.
  const std::string& setAsidePath() const { return setAsidePath_; }

  // Getters return `def` when the key is absent. Conversions between stored
  // and asked types:
  //   - bool <-> int: a bool reads as 0/1; an int reads as bool (!= 0).
  //   - int, float, double read as float or double convert (double -> float
  //     may round). A float or double read as int gives `def`: no silent
  //     truncation.
  //   - a string only reads as a string; numbers and bools never read as
  //     strings, nor strings as numbers.
  // Any other mismatch, or a value damaged on disk, gives `def`.
  bool getBool(const std::string& key, bool def = false) const;
  int getInt(const std::string& key, int def = 0) const;
  float getFloat(const std::string& key, float def = 0.0f) const;
  double getDouble(const std::string& key, double def = 0.0) const;
  std::string getString(const std::string& key, const std::string& def = {}) const;

  // Setters replace any value (of any type) under the key. True when the value
  // is stored: durable on return, or, inside a batch, part of it. Keys and
  // strings may hold any bytes. NaN is kept as NaN.
  bool setBool(const std::string& key, bool value);
  bool setInt(const std::string& key, int value);
  bool setFloat(const std::string& key, float value);
  bool setDouble(const std::string& key, double value);
  bool setString(const std::string& key, const std::string& value);

  ValueType typeOf(const std::string& key) const;
  bool hasKey(const std::string& key) const { return typeOf(key) != ValueType::None; }
  bool remove(const std::string& key);

  // Writes are already durable; flush() folds the journal into the main file
  // (a checkpoint), e.g. before the app goes to the background. Does nothing
  // inside a batch.
  void flush();

  // Several writes as one atomic change: either all of them are stored or
  // none. Commits when the outermost Batch of the store ends; nested batches
  // fold into it. Reads inside the batch see its writes. The whole outermost
  // batch is rolled back instead when any Batch in it is cancelled, is ended
  // by an exception unwinding through it, or when one of its writes failed
  // (later writes in it are then refused). The store must outlive the Batch;
  // closing the store commits an open batch and its Batch objects then do
  // nothing.
  class Batch {
   public:
    explicit Batch(SettingsStore& store = SettingsStore::instance());
    ~Batch();
    void cancel();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    SettingsStore& store_;
    unsigned generation_;
    int uncaught_;
    bool cancelled_ = false;
  };
  bool inBatch() const { return batchDepth_ > 0; }

 private:
  enum Stmt { kGet, kPut, kDelete, kBegin, kCommit, kRollback, kStmtCount };

  bool openFile(const std::string& path, bool* damaged, std::string* why);
  bool prepareAll();
  void closeDb();
  void setAside(const std::string& why);
  bool openInMemory();
  // Stores one value (type None deletes), inside the batch or as its own
  // transaction.
  bool put(const std::string& key, ValueType type, long long i, double d, const std::string* s);
  // Decodes the row of `key` into a Row (private to the .cpp); false when absent.
  bool read(const std::string& key, void* row) const;
  // Corruption found while running sets the file aside and starts fresh.
  // Returns true when a fresh store is open.
  bool handleDamage(int rc, const char* what);
  void beginBatch();
  void endBatch(bool rollback);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmts_[kStmtCount] = {};
  std::string path_;
  std::string setAsidePath_;
  bool inMemory_ = false;
  int batchDepth_ = 0;
  bool batchFailed_ = false;
  unsigned generation_ = 0;  // bumped by close(), so stale Batch objects stay inert
};

}  // namespace engine
