// The main of every test program: GoogleTest with the assert listener.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assert_guard.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "temp_dir.h"

namespace testsupport {
namespace {

struct Expected {
  uint64_t count = 0;
  std::vector<std::string> reasons;
};

Expected& expected() {
  static Expected e;
  return e;
}

uint64_t& countAtStart() {
  static uint64_t n = 0;
  return n;
}

// Compares the asserts a test raised with what it declared. Appended after
// the result printer, so (end events run in reverse order) its failure is
// reported before the test's verdict is printed.
class AssertListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    expected() = Expected{};
    countAtStart() = engine::assertCount();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    const uint64_t raised = engine::assertCount() - countAtStart();
    const Expected& e = expected();
    if (raised == e.count) return;
    std::string why;
    for (const std::string& r : e.reasons) why += "\n  expected: " + r;
    ADD_FAILURE() << "the test raised " << raised << " engine assert(s), expected " << e.count
                  << why << "\n  latest: " << engine::lastAssert();
  }
};

}  // namespace

void expectAsserts(uint64_t count, const std::string& reason) {
  expected().count += count;
  expected().reasons.push_back(std::to_string(count) + ": " + reason);
}

}  // namespace testsupport

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  // The host's part: the project's resource roots, and a save folder of the
  // test program's own, so no test writes below the user's home.
  engine::FileUtils& files = engine::FileUtils::instance();
  files.setResourceRoots({BORRELS_GENERATED_RESOURCES, BORRELS_RESOURCES});
  files.setApplicationName("borrels-tests");
  files.setWritablePath(testsupport::processTempDir().file("save"));
  ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::AssertListener);
  return RUN_ALL_TESTS();
}
