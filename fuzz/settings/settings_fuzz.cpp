// Fuzzes the settings store's file: the input is written as the store file,
// which is then opened, read and written. A damaged file must be set aside
// with a log line and its bytes kept; whatever the input, the store must then
// take writes, read them back, and reopen cleanly.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/log.h"
#include "engine/settings_store.h"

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
    return true;
  }();
  (void)quiet;
  for (auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
  const std::string input(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }

  g_loggedSetAside = false;
  {
    SettingsStore store;
    store.open(path);
    if (!store.isOpen()) fail("store not open");
    if (!store.setAsidePath().empty()) {
      if (!g_loggedSetAside) fail("set aside without a log line");
      if (readAll(store.setAsidePath()) != input) fail("set-aside file lost bytes");
    }
    // Keys the seed stores use, read as every type.
    for (const char* key : {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", ""}) {
      (void)store.typeOf(key);
      (void)store.getBool(key, true);
      (void)store.getInt(key, 1);
      (void)store.getFloat(key, 1.0f);
      (void)store.getDouble(key, 1.0);
      (void)store.getString(key, "d");
    }
    if (!store.setInt("k1", 12345) || store.getInt("k1") != 12345) fail("write lost");
    {
      SettingsStore::Batch batch(store);
      store.setString("k2", std::string(size % 3000, 's'));
      store.setDouble("k3", 0.5);
      store.remove("k4");
    }
    if (store.getDouble("k3") != 0.5 || store.hasKey("k4")) fail("batch lost");
    store.flush();
  }
  g_loggedSetAside = false;
  SettingsStore again(path);
  if (!again.setAsidePath().empty()) fail("store written by us was damaged on reopen");
  if (again.getInt("k1") != 12345) fail("write lost across reopen");
  return 0;
}
