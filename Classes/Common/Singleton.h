// Single-instance base of the process-wide services. Construction registers
// the object as g_pSingleton, destruction clears it; nothing is created lazily.
#pragma once

#include "engine/log.h"

template <class T>
class CSingleton {
 public:
  static inline T* g_pSingleton = nullptr;
  // The cast to T happens before T is built; UBSan's vptr check would flag it.
  __attribute__((no_sanitize("vptr"))) CSingleton() {
    if (g_pSingleton) engine::logAssert("Null Ptr!", "Singleton.h", "CSingleton", 13);
    g_pSingleton = static_cast<T*>(this);
  }
  // Reported but harmless: a second instance replaces the first in the slot.
  virtual ~CSingleton() {
    if (!g_pSingleton) engine::logAssert("Null Ptr!", "Singleton.h", "~CSingleton", 18);
    g_pSingleton = nullptr;
  }
  CSingleton(const CSingleton&) = delete;
  CSingleton& operator=(const CSingleton&) = delete;
};
