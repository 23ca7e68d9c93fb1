// Not a test of its own: a test program that engine_core_test runs to see the
// assert listener fail an undeclared assert and pass a declared one.
#include <gtest/gtest.h>

#include "assert_guard.h"
#include "engine/log.h"

TEST(Probe, Undeclared) { ENGINE_ASSERT(false, "probe assert"); }

TEST(Probe, Declared) {
  testsupport::expectAsserts(2, "the probe raises two");
  ENGINE_ASSERT(false, "one");
  ENGINE_ASSERT(false, "two");
}

TEST(Probe, DeclaredButNotRaised) {
  testsupport::expectAsserts(1, "the probe forgets to raise it");
}
