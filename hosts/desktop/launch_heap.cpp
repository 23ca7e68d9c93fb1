#include "launch_heap.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace host {

LaunchHeap useLaunchHeap() {
  LaunchHeap heap;
#if defined(__GLIBC__)
  // The largest threshold glibc takes: a picture, a texture or the canvas
  // (a few MB each) no longer gets a mapping of its own.
  constexpr int kMmapThreshold = 32 << 20;
  constexpr int kTopPad = 64 << 20;
  constexpr int kTrimThreshold = 256 << 20;
  heap.tuned = mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1 &&
               mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1 && mallopt(M_TOP_PAD, kTopPad) == 1;
  if (!heap.tuned) return heap;
  // Grow the heap now (by the pad) so the advice covers what the run uses.
  const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
  void* probe = std::malloc(1 << 20);
  std::free(probe);
  const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
#if defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHuge = 2u << 20;
  const uintptr_t from = (before + kHuge - 1) & ~(kHuge - 1), to = after & ~(kHuge - 1);
  if (probe && to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0)
    heap.advised = to - from;
#endif
#endif
  return heap;
}

}  // namespace host
