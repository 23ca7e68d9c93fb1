// Fuzzes the settings store's file: the input is written as the store file,
// which is then opened, read and written. A damaged file must be set aside
// with a log line and its bytes kept; whatever the input, the store must then
// take writes, read them back, and reopen cleanly.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/log.h"
#include "engine/settings_store.h"

// Speed, for this executable only: no leak tracing or allocation quarantine
// (SQLite allocates much per open), and the "unix-excl" VFS, which holds its
// lock for the connection and keeps the WAL index in the heap instead of a
// mapped -shm file. The store itself still asks for WAL and synchronous=FULL;
// on tmpfs a sync costs nothing.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0:quarantine_size_mb=0:malloc_context_size=0";
}

using engine::SettingsStore;

namespace {

std::string scratchDir() {
  // tmpfs when there is one: every write here is fsynced.
  std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string dir = base + "/fuzz-settings-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "settings fuzz: %s\n", what);
  std::abort();
}

bool g_loggedSetAside = false;

}  // namespace

// SQLite's own heap goes straight to glibc, past the sanitizer's allocator
// and libFuzzer's malloc hooks: SQLite is not instrumented, and it allocates
// much on every open. Each block keeps its size in front of it.
extern "C" void* __libc_malloc(size_t);
extern "C" void __libc_free(void*);

namespace {

constexpr size_t kHeader = 16;

void* sqliteMalloc(int n) {
  auto* p = static_cast<unsigned char*>(__libc_malloc(static_cast<size_t>(n) + kHeader));
  if (!p) return nullptr;
  *reinterpret_cast<size_t*>(p) = static_cast<size_t>(n);
  return p + kHeader;
}
void sqliteFree(void* p) {
  if (p) __libc_free(static_cast<unsigned char*>(p) - kHeader);
}
int sqliteSize(void* p) {
  return p ? static_cast<int>(*reinterpret_cast<size_t*>(static_cast<unsigned char*>(p) - kHeader))
           : 0;
}
void* sqliteRealloc(void* p, int n) {
  void* q = sqliteMalloc(n);
  if (q && p) std::memcpy(q, p, static_cast<size_t>(std::min(n, sqliteSize(p))));
  if (q) sqliteFree(p);
  return q;
}
int sqliteRoundup(int n) { return (n + 7) & ~7; }
int sqliteInit(void*) { return SQLITE_OK; }
void sqliteShutdown(void*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const sqlite3_mem_methods methods = {sqliteMalloc,  sqliteFree, sqliteRealloc,  sqliteSize,
                                              sqliteRoundup, sqliteInit, sqliteShutdown, nullptr};
  sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = scratchDir();
  static const std::string path = dir + "/settings.sqlite";
  static bool quiet = [] {
    // Quiet unless asked: BORRELS_FUZZ_LOG=1 prints the store's log lines.
    static const bool verbose = std::getenv("BORRELS_FUZZ_LOG") != nullptr;
    engine::setLogSink([](engine::LogLevel, const std::string& line) {
      if (line.find("set aside as") != std::string::npos) g_loggedSetAside = true;
      if (verbose) std::fprintf(stderr, "%s\n", line.c_str());
    });
    sqlite3_vfs* excl = sqlite3_vfs_find("unix-excl");
    if (excl) sqlite3_vfs_register(excl, 1);
    return true;
  }();
  (void)quiet;
  for (auto& e : std::filesystem::directory_iterator(dir)) ::unlink(e.path().c_str());
  const std::string input(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }

  g_loggedSetAside = false;
  bool setAside = false;
  {
    SettingsStore store;
    store.open(path);
    if (!store.isOpen()) fail("store not open");
    setAside = !store.setAsidePath().empty();
    if (setAside) {
      if (!g_loggedSetAside) fail("set aside without a log line");
      if (readAll(store.setAsidePath()) != input) fail("set-aside file lost bytes");
    }
    // Keys the seed stores use, read as the type they hold (bool and float
    // share the int and double paths).
    for (const char* key : {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", ""}) {
      switch (store.typeOf(key)) {
        case SettingsStore::ValueType::Bool:
        case SettingsStore::ValueType::Int:
          (void)store.getInt(key, 1);
          break;
        case SettingsStore::ValueType::Float:
        case SettingsStore::ValueType::Double:
          (void)store.getDouble(key, 1.0);
          break;
        case SettingsStore::ValueType::String:
          (void)store.getString(key, "d");
          break;
        case SettingsStore::ValueType::None:
          break;
      }
    }
    if (!store.setInt("k1", 12345) || store.getInt("k1") != 12345) fail("write lost");
    // A batch either holds whole or, when damage surfaced while writing it
    // (the file is then set aside and a fresh store started), is refused
    // whole; then it must hold when made again on the fresh store.
    auto batch = [&] {
      SettingsStore::Batch b(store);
      bool ok = store.setString("k2", std::string(size % 3000, 's'));
      ok = store.setDouble("k3", 0.5) && ok;
      ok = store.remove("k4") && ok;
      return ok;
    };
    const std::string asideBefore = store.setAsidePath();
    if (!batch()) {
      if (store.setAsidePath() == asideBefore) fail("batch refused without damage");
      if (store.hasKey("k3")) fail("refused batch partly stored");
      if (!batch()) fail("batch refused on a fresh store");
      setAside = true;  // the input is no longer the store
    }
    if (store.getDouble("k3") != 0.5 || store.hasKey("k4")) fail("batch lost");
    store.flush();
  }
  // A store started fresh after setting the input aside is the unit tests'
  // case; reopening matters when the input itself was taken as a store.
  if (setAside) return 0;
  SettingsStore again(path);
  if (!again.setAsidePath().empty()) fail("store written by us was damaged on reopen");
  if (again.getInt("k1") != 12345) fail("write lost across reopen");
  return 0;
}
