/*
 * Counts references to engine objects, which delete themselves at zero, and queues deferred
 * releases in one shared pool until clear runs.
 */
#include "engine/ref.h"

#include <algorithm>
#include <atomic>

#include "engine/log.h"

namespace engine {
namespace {
std::atomic<long> gLive{0};
}

Ref::Ref() { ++gLive; }

Ref::~Ref() {
  if (alive_) *alive_ = false;
  --gLive;
}

// Created on first request. The destructor sets it false, and the holder's shared pointer keeps it
// readable after the object is gone.
std::shared_ptr<const bool> Ref::aliveFlag() {
  if (!alive_) alive_ = std::make_shared<bool>(true);
  return alive_;
}

long Ref::liveCount() { return gLive.load(); }

void Ref::retain() {
  ENGINE_ASSERT(refs_ > 0, "retain of a released object");
  ++refs_;
}

void Ref::release() {
  if (!ENGINE_ASSERT(refs_ > 0, "release of a released object")) return;
  if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
  AutoreleasePool::current().add(this);
  return this;
}

AutoreleasePool& AutoreleasePool::current() {
  static AutoreleasePool pool;
  return pool;
}

void AutoreleasePool::add(Ref* obj) { objects_.push_back(obj); }

void AutoreleasePool::clear() {
  std::vector<Ref*> batch;
  // Swapped out first, so objects autoreleased by a destructor wait for the next clear.
  batch.swap(objects_);
  for (Ref* o : batch) o->release();
}

bool AutoreleasePool::contains(const Ref* obj) const {
  return std::find(objects_.begin(), objects_.end(), obj) != objects_.end();
}

}  // namespace engine
