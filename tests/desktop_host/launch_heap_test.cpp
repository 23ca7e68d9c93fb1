// The headless run's allocator settings: big blocks from the heap, kept there
// when freed, and the heap's span advised to use huge pages.
#include "launch_heap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define BORRELS_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BORRELS_SANITIZED_HEAP 1
#endif
#endif

namespace {

int gInImage = 0;  // lies in the program's image, below the heap

// The VmFlags line of the mapping that holds `at`, from /proc/self/smaps.
std::string flagsOfMappingAt(uintptr_t at) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= at && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

bool hugePagesOff() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string s;
  std::getline(f, s);
  return s.empty() || s.find("[never]") != std::string::npos;
}

}  // namespace

TEST(LaunchHeapTest, BigBlocksComeFromTheAdvisedHeapAndStayWhenFreed) {
#if defined(BORRELS_SANITIZED_HEAP)
  GTEST_SKIP() << "the sanitizer's allocator takes no glibc settings";
#endif
  const host::LaunchHeap heap = host::useLaunchHeap();
  ASSERT_TRUE(heap.tuned);

  // A picture-sized block would otherwise get a mapping of its own, far from
  // the heap, and be unmapped when freed.
  const size_t kBlock = 8u << 20;
  auto* block = static_cast<uint8_t*>(std::malloc(kBlock));
  ASSERT_NE(block, nullptr);
  const auto top = reinterpret_cast<uintptr_t>(sbrk(0));
  const auto at = reinterpret_cast<uintptr_t>(block);
  EXPECT_GT(at, reinterpret_cast<uintptr_t>(&gInImage));
  EXPECT_LE(at + kBlock, top) << "the block is not in the heap";
  block[0] = block[kBlock - 1] = 1;
  std::free(block);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(sbrk(0)), top) << "freeing gave the heap back";

  if (hugePagesOff()) GTEST_SKIP() << "this kernel gives no huge pages";
  ASSERT_GE(heap.advised, 2u << 20);
  // The advice starts at the first 2 MB boundary above the old top, so look mid-block.
  const std::string flags = flagsOfMappingAt(at + kBlock / 2);
  EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
}
