/*
 * Keeps one process-wide list of observers and calls the handlers whose name and sender match a
 * posted notification, at once and in registration order. Delivery works on copies, which share an
 * alive flag with the listed entry, so a removal during a post still takes effect. Targets are
 * compared by address and not retained, so an owner must remove its observers before it dies.
 */
#include "engine/notification_center.h"

#include <algorithm>

namespace engine {

NotificationCenter& NotificationCenter::instance() {
  static NotificationCenter c;
  return c;
}

void NotificationCenter::addObserver(const void* target, const std::string& name, Handler fn,
                                     Ref* sender) {
  // One observation per (target, name), as screens expect when they re-register.
  if (hasObserver(target, name)) return;
  observers_.push_back(Observer{target, name, std::move(fn), sender, std::make_shared<bool>(true)});
}

void NotificationCenter::removeObserver(const void* target, const std::string& name) {
  for (auto it = observers_.begin(); it != observers_.end(); ++it) {
    if (it->target == target && it->name == name) {
      *it->alive = false;
      observers_.erase(it);
      return;
    }
  }
}

int NotificationCenter::removeAllObservers(const void* target) {
  int n = 0;
  for (auto it = observers_.begin(); it != observers_.end();) {
    if (it->target == target) {
      *it->alive = false;
      it = observers_.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

bool NotificationCenter::hasObserver(const void* target, const std::string& name) const {
  return std::any_of(observers_.begin(), observers_.end(),
                     [&](const Observer& o) { return o.target == target && o.name == name; });
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
  // Deliver to a snapshot; the alive flags skip observers removed meanwhile.
  std::vector<Observer> snapshot;
  // A null sender matches posts of any object. Observers added by a handler get later posts only.
  for (const Observer& o : observers_)
    if (o.name == name && (o.sender == nullptr || o.sender == object)) snapshot.push_back(o);
  for (Observer& o : snapshot) {
    if (!*o.alive) continue;
    o.fn(object);
  }
}

void NotificationCenter::purge() {
  // Clearing the flags first also stops a post in progress.
  for (Observer& o : observers_) *o.alive = false;
  observers_.clear();
}

}  // namespace engine
