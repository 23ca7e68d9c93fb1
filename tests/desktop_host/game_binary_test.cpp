// The linked game binary exports the game's dialog callbacks: the desktop host
// brings weak stand-ins that only log, and a link that kept those would leave
// every dialog answer unheard. Read from the binary's symbol table.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "JniContract.h"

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

}  // namespace
