// Named notifications delivered synchronously: post() calls every observer of
// the name, in registration order, before it returns. An observer may post
// again or add and remove observers while being called; one removed during a
// delivery is not called afterwards, one added is called from the next post.
// The object passed to post() is borrowed for the duration of the call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Ref;

class NotificationCenter {
 public:
  using Handler = std::function<void(Ref* object)>;

  static NotificationCenter& instance();

  // `target` identifies the observer for removal; `sender`, when not null,
  // limits delivery to posts with that object.
  void addObserver(const void* target, const std::string& name, Handler fn, Ref* sender = nullptr);
  void removeObserver(const void* target, const std::string& name);
  // Removes every observation of the target; returns how many.
  int removeAllObservers(const void* target);
  bool hasObserver(const void* target, const std::string& name) const;

  void postNotification(const std::string& name, Ref* object = nullptr);
  // Tears the centre down (application end and tests).
  void purge();

 private:
  struct Observer {
    const void* target;
    std::string name;
    Handler fn;
    Ref* sender;
    std::shared_ptr<bool> alive;
  };
  std::vector<Observer> observers_;
};

}  // namespace engine
