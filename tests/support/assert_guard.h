// Asserts that count: every test program's main (test_main.cpp) installs a
// listener that fails a test which raised more or fewer logging assertions
// (ENGINE_ASSERT, engine::logAssert) than it declared with expectAsserts.
// A test that provokes asserts on purpose says how many and why:
//   testsupport::expectAsserts(3, "registering the 200th object asserts");
// Calls add up within a test; the declaration ends with the test.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

void expectAsserts(uint64_t count, const std::string& reason);

}  // namespace testsupport
