/*
 * Checks the order and timing in which the notification center calls its observers, including
 * changes made while a post is being delivered. Handlers append to a log or add to a counter, and
 * the addresses of local variables serve as observer identities. The center is shared and the
 * handlers refer to locals of the test, so each test ends with purge().
 */
#include <gtest/gtest.h>

#include "engine/notification_center.h"
#include "engine/ref.h"
#include "engine_test_env.h"

using namespace engine;

namespace {
// Lets a number travel with a post; handlers receive a plain Ref pointer and cast it back.
struct Payload : Ref {
  int value = 0;
};
}  // namespace

TEST(NotificationCenter, SynchronousInRegistrationOrderWithPayload) {
  NotificationCenter& nc = NotificationCenter::instance();
  std::vector<std::string> log;
  int a = 0, b = 0;
  nc.addObserver(&a, "N", [&](Ref* o) {
    log.push_back("a" + std::to_string(static_cast<Payload*>(o)->value));
  });
  nc.addObserver(&b, "N", [&](Ref*) { log.push_back("b"); });
  nc.addObserver(&b, "Other", [&](Ref*) { log.push_back("other"); });
  Payload p;
  p.value = 7;
  nc.postNotification("N", &p);
  log.push_back("after post");
  // "after post" comes last because the post returns only after its handlers have run.
  EXPECT_EQ(log, (std::vector<std::string>{"a7", "b", "after post"}));
  nc.purge();
}

TEST(NotificationCenter, ReentrantPostsAndRemovalDuringDelivery) {
  NotificationCenter& nc = NotificationCenter::instance();
  std::vector<std::string> log;
  int a = 0, b = 0, c = 0;
  nc.addObserver(&a, "N", [&](Ref*) {
    log.push_back("a");
    nc.removeObserver(&b, "N");                                  // b must not run in this delivery
    nc.addObserver(&c, "N", [&](Ref*) { log.push_back("c"); });  // only from the next post
    nc.postNotification("Inner");
  });
  nc.addObserver(&b, "N", [&](Ref*) { log.push_back("b"); });
  nc.addObserver(&a, "Inner", [&](Ref*) {
    log.push_back("inner");
    nc.removeObserver(&a, "Inner");  // removing itself while called
  });
  nc.postNotification("N");
  // The removed b is skipped although it was registered when the post began, the added c waits,
  // and the inner post is delivered in full.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "inner"}));
  log.clear();
  // The handler of a asks for c again, yet c runs once. "Inner" has lost its observer, so that
  // post now reaches nobody.
  nc.postNotification("N");
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
  // Only a's registration for "N" is left to remove, so the count is 1.
  EXPECT_EQ(nc.removeAllObservers(&a), 1);
  nc.purge();
}

TEST(NotificationCenter, SenderFilterAndDuplicateRegistration) {
  NotificationCenter& nc = NotificationCenter::instance();
  Payload s1, s2;
  int hits = 0, t = 0;
  nc.addObserver(
      &t, "N", [&](Ref*) { ++hits; }, &s1);
  nc.addObserver(
      &t, "N", [&](Ref*) { hits += 100; }, &s1);  // same target and name: ignored
  nc.postNotification("N", &s2);
  nc.postNotification("N", &s1);
  // The post from s2 is filtered out. Had the second registration replaced the first, the result
  // would be 100; had both been kept, 101.
  EXPECT_EQ(hits, 1);
  nc.purge();
}
