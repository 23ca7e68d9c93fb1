// The linked game binary: it exports the game's dialog callbacks (the desktop
// host brings weak stand-ins that only log, and a link that kept those would
// leave every dialog answer unheard; read from its symbol table), and it runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "JniContract.h"
#include "temp_dir.h"

namespace {

// Symbol name -> nm's type letter for every defined symbol of the binary.
std::map<std::string, char> definedSymbols(const std::string& binary) {
  std::map<std::string, char> out;
  FILE* p = ::popen(("nm --defined-only " + binary + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    std::string address, type, name;
    if (in >> address >> type >> name) out[name] = type[0];
  }
  ::pclose(p);
  return out;
}

TEST(GameBinary, ExportsTheGamesCallbacksNotTheHostsDefaults) {
  const std::map<std::string, char> symbols = definedSymbols(BORRELS_BINARY);
  ASSERT_GT(symbols.size(), 100u) << "nm read nothing from " << BORRELS_BINARY;
  for (const char* name : {BORRELS_JNI_ON_NEGATIVE_SYMBOL, BORRELS_JNI_ON_POSITIVE_SYMBOL}) {
    auto it = symbols.find(name);
    ASSERT_NE(it, symbols.end()) << name << " is not defined in " << BORRELS_BINARY;
    EXPECT_EQ('T', it->second) << name << ": 'W' is the host's weak default";
  }
}

// The binary runs: a short headless launch ends by itself with its picture
// (the engine's shutdown included), its save folder a scratch one.
TEST(GameBinary, AHeadlessLaunchRunsAndEnds) {
  testsupport::TempDir dir("borrels_binary");
  const std::string cmd = "BORRELS_SAVE_DIR=" + dir.path() + " " + BORRELS_BINARY +
                          " --headless --frames 200 --out " + dir.file("pictures") + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(nullptr, p);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(0, ::pclose(p)) << out;
  EXPECT_NE(out.find("pictures (1)"), std::string::npos) << out;
}

}  // namespace
