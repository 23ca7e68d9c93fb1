// Reference-counted objects. A new object starts with one reference owned by
// whoever made it; autorelease() hands that reference to the current pool,
// which drops it at the end of the frame (the engine's create() functions
// return autoreleased objects; the game's factories hand the first reference
// to a TRefCountPtr instead). Weak handles (the script binding's) hold no
// reference; they watch aliveFlag() instead.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class Ref {
 public:
  Ref();
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  virtual ~Ref();

  void retain();
  // Deletes the object when the last reference goes.
  void release();
  // Queues one release for the end of the frame; returns this.
  Ref* autorelease();
  unsigned referenceCount() const { return refs_; }

  // Live Ref objects in the process, for leak checks in tests.
  static long liveCount();

  // True until this object is destroyed; made on first use and shared with
  // every weak handle that asked.
  std::shared_ptr<const bool> aliveFlag();

 private:
  unsigned refs_ = 1;
  std::shared_ptr<bool> alive_;
};

// Releases its objects when cleared; the director clears the pool each frame.
class AutoreleasePool {
 public:
  static AutoreleasePool& current();
  void add(Ref* obj);
  // Releases every queued object once (objects queued while clearing are kept
  // for the next clear).
  void clear();
  bool contains(const Ref* obj) const;
  size_t size() const { return objects_.size(); }

 private:
  std::vector<Ref*> objects_;
};

// Intrusive smart pointer for engine code (the game has its own TRefCountPtr).
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(T* p) : p_(p) {
    if (p_) p_->retain();
  }  // NOLINT: implicit on purpose
  RefPtr(const RefPtr& o) : p_(o.p_) {
    if (p_) p_->retain();
  }
  RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~RefPtr() {
    if (p_) p_->release();
  }
  RefPtr& operator=(const RefPtr& o) {
    reset(o.p_);
    return *this;
  }
  RefPtr& operator=(RefPtr&& o) noexcept {
    if (this != &o) {
      if (p_) p_->release();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  void reset(T* p = nullptr) {
    if (p) p->retain();
    if (p_) p_->release();
    p_ = p;
  }
  // Takes over a reference the caller already owns.
  static RefPtr adopt(T* p) {
    RefPtr r;
    r.p_ = p;
    return r;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace engine
