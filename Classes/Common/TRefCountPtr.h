// Reference-counting pointer over the engine's Ref objects, used wherever the
// game keeps or hands over such an object.
//
// Every way of storing a pointer takes one reference and every way of letting
// go drops one; the one exception is Attach(), through which a factory hands
// over the initial reference of a freshly made object (count 1) without
// taking a second one.
#pragma once

#include <utility>

#include "engine/ref.h"

template <class T>
class TRefCountPtr {
 public:
  TRefCountPtr() = default;
  TRefCountPtr(T* p) : m_pObj(p) {  // NOLINT: implicit like a raw pointer
    if (m_pObj) m_pObj->retain();
  }
  TRefCountPtr(const TRefCountPtr& o) : TRefCountPtr(o.m_pObj) {}
  template <class U>
  TRefCountPtr(const TRefCountPtr<U>& o) : TRefCountPtr(o.get()) {}  // NOLINT
  TRefCountPtr(TRefCountPtr&& o) noexcept : m_pObj(o.m_pObj) { o.m_pObj = nullptr; }
  ~TRefCountPtr() {
    if (m_pObj) m_pObj->release();
  }

  // New reference first, old one after: assigning a pointer to itself is harmless.
  TRefCountPtr& operator=(const TRefCountPtr& o) {
    Reset(o.m_pObj);
    return *this;
  }
  TRefCountPtr& operator=(T* p) {
    Reset(p);
    return *this;
  }
  TRefCountPtr& operator=(TRefCountPtr&& o) noexcept {
    if (this != &o) {
      T* old = m_pObj;
      m_pObj = o.m_pObj;
      o.m_pObj = nullptr;
      if (old) old->release();
    }
    return *this;
  }

  void Reset(T* p = nullptr) {
    if (p) p->retain();
    T* old = m_pObj;
    m_pObj = p;
    if (old) old->release();
  }

  // Takes over a reference the caller owns (a factory's fresh object).
  static TRefCountPtr Attach(T* p) {
    TRefCountPtr r;
    r.m_pObj = p;
    return r;
  }
  // Gives up the pointer without dropping its reference; the caller owns it.
  T* Detach() { return std::exchange(m_pObj, nullptr); }

  T* get() const { return m_pObj; }
  T* operator->() const { return m_pObj; }
  T& operator*() const { return *m_pObj; }
  operator T*() const { return m_pObj; }  // NOLINT: tests for null and passes on like a raw pointer
  bool IsNull() const { return m_pObj == nullptr; }

 private:
  T* m_pObj = nullptr;
};
