// The allocator's settings for a headless run. A one-frame run spends more of
// its time faulting in fresh memory 4 KB at a time (the decoded pictures, the
// renderer's textures, the canvas) and unmapping it again than decoding or
// drawing; taking every block from one heap that asks for huge pages and
// keeps what is freed makes that a few hundred faults instead of thousands.
#pragma once

#include <cstddef>

namespace host {

// What useLaunchHeap() set up (the tests look).
struct LaunchHeap {
  bool tuned = false;  // the allocator took the settings
  size_t advised = 0;  // bytes of heap advised to use huge pages (0: none granted)
};

// Call once, early, before the run allocates its pictures: big blocks come
// from the heap rather than mappings of their own, freed memory stays in the
// heap, and the heap grows in large steps whose span is advised to use huge
// pages (advice only: where the kernel has none, nothing changes but the
// allocator's settings). Process-wide and not undone; glibc only (elsewhere
// returns an untuned result).
LaunchHeap useLaunchHeap();

}  // namespace host
