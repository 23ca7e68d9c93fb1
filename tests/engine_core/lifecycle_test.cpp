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
// when main returns, and their destructors run in whatever order the C++
// runtime picks: the scene's nodes reach for the scheduler after it went.
// That is what the shutdown is for.
TEST(Lifecycle, WithoutShutdownTheEndDependsOnDestructionOrder) {
  std::string out;
  const int status = runChild("--no-shutdown", out);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_NE(0, status) << out;
  EXPECT_NE(out.find("heap-use-after-free"), std::string::npos) << out;
#else
  EXPECT_EQ(0, status) << out;
  size_t at = out.find("live ");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_GT(std::stol(out.substr(at + 5)), 5) << out;
#endif
}

}  // namespace
