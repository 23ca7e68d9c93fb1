// Shared by the bridge tests (local and real JVM): a dialog target that
// records its answers and its destruction, and a fixture that leaves no
// pending dialog entries behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "JavaBridge.h"
#include "engine/java_bridge.h"

namespace bridgetest {

// (target name, answer) in the order the answers arrived.
inline std::vector<std::pair<std::string, int>> gAnswers;

class CDialogTarget : public engine::Ref {
 public:
  explicit CDialogTarget(std::string name, bool* destroyed = nullptr)
      : m_strName(std::move(name)), m_pDestroyed(destroyed) {}
  ~CDialogTarget() override {
    if (m_pDestroyed) *m_pDestroyed = true;
  }
  void onAnswer(int value) { gAnswers.emplace_back(m_strName, value); }

 private:
  std::string m_strName;
  bool* m_pDestroyed;
};

inline void ClearPending() {
  for (SContent* c : g_lstContents) {
    if (c->m_pTarget) c->m_pTarget->release();
    delete c;
  }
  g_lstContents.clear();
}

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gAnswers.clear();
    ClearPending();
  }
  void TearDown() override {
    engine::JavaBridge::setCurrent(nullptr);
    ClearPending();
  }
};

}  // namespace bridgetest
