// The engine's shutdown leaves no engine object alive, whatever the run was
// doing (see lifecycle_child.cpp); in the sanitizer build the child's end is
// also watched by AddressSanitizer and LeakSanitizer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs the child with `arg`; its exit status and everything it printed.
int runChild(const std::string& arg, std::string& out) {
  std::string cmd = std::string(LIFECYCLE_CHILD) + " " + arg + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return ::pclose(p);
}

TEST(Lifecycle, ABusyRunEndsCleanAfterShutdown) {
  std::string out;
  EXPECT_EQ(0, runChild("", out)) << out;
  EXPECT_NE(out.find("live 0\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
}

// Without it the singletons still hold the scene, textures and observers
// when main returns: what the shutdown is for.
TEST(Lifecycle, WithoutShutdownObjectsAreStillAlive) {
  std::string out;
  EXPECT_EQ(0, runChild("--no-shutdown", out)) << out;
  long live = -1;
  size_t at = out.find("live ");
  ASSERT_NE(at, std::string::npos) << out;
  live = std::stol(out.substr(at + 5));
  EXPECT_GT(live, 5) << out;
}

}  // namespace
