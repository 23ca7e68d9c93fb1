// The Java bridge through the desktop-style local bridge: toasts, stacked
// dialogs, the answer callbacks and their reference-count rule.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "JavaBridge.h"
#include "bridge_fixture.h"
#include "engine/java_bridge.h"

namespace {

using namespace bridgetest;

TEST_F(BridgeTest, LocalBridgeCallsAndAnswers) {
  engine::LocalJavaBridge bridge;
  std::vector<std::string> calls;
  bridge.registerStaticMethod(
      BORRELS_JNI_CLASS, "ShortText", BORRELS_JNI_SHORTTEXT_SIG,
      [&](const std::vector<std::string>& a) { calls.push_back("toast " + a.at(0)); });
  bridge.registerStaticMethod(
      BORRELS_JNI_CLASS, "ShowSysDialog", BORRELS_JNI_SHOWSYSDIALOG_SIG,
      [&](const std::vector<std::string>& a) {
        calls.push_back("dialog " + a.at(0) + "|" + a.at(1) + "|" + a.at(2) + "|" + a.at(3));
      });
  engine::JavaBridge::setCurrent(&bridge);

  ShortText("Saved");
  auto* a = new CDialogTarget("a");
  auto* b = new CDialogTarget("b");
  ShowSysDialog("Quit?", "Really quit", "No", "Yes", a,
                callfuncI_selector(CDialogTarget::onAnswer));
  ShowSysDialog("Buy?", "100 coins", "Cancel", "Buy", b,
                callfuncI_selector(CDialogTarget::onAnswer));
  EXPECT_EQ((std::vector<std::string>{"toast Saved", "dialog Quit?|Really quit|No|Yes",
                                      "dialog Buy?|100 coins|Cancel|Buy"}),
            calls);
  EXPECT_EQ(2u, a->referenceCount());
  ASSERT_NE(nullptr, GetContent());
  EXPECT_EQ(b, GetContent()->m_pTarget);

  Java_com_vontra_borrels_BorrelJni_OnPositive(nullptr, nullptr);
  Java_com_vontra_borrels_BorrelJni_OnNegative(nullptr, nullptr);
  EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"b", 2}, {"a", 1}}), gAnswers);
  EXPECT_EQ(1u, a->referenceCount());
  EXPECT_EQ(1u, b->referenceCount());
  EXPECT_EQ(nullptr, GetContent());
  // An answer with nothing pending is ignored.
  Java_com_vontra_borrels_BorrelJni_OnPositive(nullptr, nullptr);
  EXPECT_EQ(2u, gAnswers.size());
  a->release();
  b->release();
}

TEST_F(BridgeTest, TargetNobodyElseHoldsIsReleasedWithoutACall) {
  bool destroyed = false;
  auto* t = new CDialogTarget("gone", &destroyed);
  ShowSysDialog("a", "b", "c", "d", t, callfuncI_selector(CDialogTarget::onAnswer));
  t->release();  // the screen went away; only the pending entry holds it
  EXPECT_FALSE(destroyed);
  Java_com_vontra_borrels_BorrelJni_OnNegative(nullptr, nullptr);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(gAnswers.empty());
  EXPECT_TRUE(g_lstContents.empty());
}

TEST_F(BridgeTest, MissingJavaMethodLeavesTheDialogPending) {
  // No bridge at all, then a bridge without the dialog method: nothing is
  // shown, yet the next answer goes to the newest entry.
  auto* t = new CDialogTarget("t");
  ShowSysDialog("a", "b", "c", "d", t, callfuncI_selector(CDialogTarget::onAnswer));
  engine::LocalJavaBridge empty;
  engine::JavaBridge::setCurrent(&empty);
  ShortText("nobody shows this");
  ShowSysDialog("a", "b", "c", "d", t, callfuncI_selector(CDialogTarget::onAnswer));
  EXPECT_EQ(2u, g_lstContents.size());
  EXPECT_EQ(3u, t->referenceCount());
  Java_com_vontra_borrels_BorrelJni_OnPositive(nullptr, nullptr);
  Java_com_vontra_borrels_BorrelJni_OnPositive(nullptr, nullptr);
  EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"t", 2}, {"t", 2}}), gAnswers);
  EXPECT_EQ(1u, t->referenceCount());
  t->release();
}

TEST_F(BridgeTest, CallbackMayShowTheNextDialog) {
  // A "retry?" answer that opens another dialog: the answered entry goes, the
  // new one stays pending.
  struct CChain : engine::Ref {
    void onAnswer(int value) {
      gAnswers.emplace_back("chain", value);
      if (value == 1)
        ShowSysDialog("again", "", "", "", this, callfuncI_selector(CChain::onAnswer));
    }
  };
  auto* c = new CChain;
  ShowSysDialog("first", "", "", "", c, callfuncI_selector(CChain::onAnswer));
  Java_com_vontra_borrels_BorrelJni_OnNegative(nullptr, nullptr);
  ASSERT_EQ(1u, g_lstContents.size());
  EXPECT_EQ(c, GetContent()->m_pTarget);
  Java_com_vontra_borrels_BorrelJni_OnPositive(nullptr, nullptr);
  EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"chain", 1}, {"chain", 2}}), gAnswers);
  EXPECT_TRUE(g_lstContents.empty());
  EXPECT_EQ(1u, c->referenceCount());
  c->release();
}

TEST_F(BridgeTest, AnswerArrivingInsideACallbackGoesToTheOlderDialog) {
  // A host that answers synchronously while the game is still handling the
  // previous answer (here: on the toast the callback shows). The answered
  // entry is no longer pending, so the nested answer belongs to the older
  // dialog, and every entry is freed exactly once.
  engine::LocalJavaBridge bridge;
  bridge.registerStaticMethod(BORRELS_JNI_CLASS, "ShortText", BORRELS_JNI_SHORTTEXT_SIG,
                              [](const std::vector<std::string>&) {
                                Java_com_vontra_borrels_BorrelJni_OnNegative(nullptr, nullptr);
                              });
  engine::JavaBridge::setCurrent(&bridge);
  struct CToaster : engine::Ref {
    void onAnswer(int value) {
      gAnswers.emplace_back("toaster", value);
      ShortText("thanks");
    }
  };
  auto* older = new CDialogTarget("older");
  auto* toaster = new CToaster;
  ShowSysDialog("a", "", "", "", older, callfuncI_selector(CDialogTarget::onAnswer));
  ShowSysDialog("b", "", "", "", toaster, callfuncI_selector(CToaster::onAnswer));
  Java_com_vontra_borrels_BorrelJni_OnPositive(nullptr, nullptr);
  EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"toaster", 2}, {"older", 1}}), gAnswers);
  EXPECT_TRUE(g_lstContents.empty());
  EXPECT_EQ(1u, older->referenceCount());
  EXPECT_EQ(1u, toaster->referenceCount());
  older->release();
  toaster->release();
}

}  // namespace
