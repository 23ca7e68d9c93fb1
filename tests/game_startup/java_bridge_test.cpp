// The Java bridge: toasts and stacked dialogs through a bridge, the answer
// callbacks and their reference-count rule; once with the desktop-style local
// bridge and once against a real JVM hosting our Java class.
#include "engine/java_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "JavaBridge.h"

#if BORRELS_HAVE_JNI && defined(BORRELS_JAVA_CLASSES)
// Set only when both JNI support and the path of the compiled Java classes are available. Left
// undefined, it counts as 0 in the #if further down, and the skipping test is built instead.
#define BORRELS_JVM_TEST 1
#endif

namespace {

// Shared by all targets, so it shows the order of answers across dialogs and outlives the target
// that wrote an entry.
std::vector<std::pair<std::string, int>> gAnswers;

// A new target carries one reference, the test's own, and each pending dialog adds one. That is
// why the tests expect 2 while one dialog waits and 1 once it has been answered. Create it with
// new and give it up with release().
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
  // May be null. Otherwise it points at a flag owned by the test, which must outlive the target
  // because the destructor writes through it.
  bool* m_pDestroyed;
};

// Empties the pending list without calling any answer callback. Each entry owns one reference to
// its target, so that reference is dropped before the entry is deleted; skipping it would leak the
// target. The list holds raw pointers that dangle until the final clear().
void ClearPending() {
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
    // The current bridge is a borrowed pointer. A bridge local to the test body is already
    // destroyed when TearDown runs, so the pointer is reset before anything else.
    engine::JavaBridge::setCurrent(nullptr);
    ClearPending();
  }
};

// Opens two dialogs and answers them in turn, checking what reaches the bridge, who gets which
// answer and how the reference counts move.
TEST_F(BridgeTest, LocalBridgeCallsAndAnswers) {
  engine::LocalJavaBridge bridge;
  std::vector<std::string> calls;
  bridge.registerStaticMethod(
      BORRELS_JNI_CLASS, "ShortText", BORRELS_JNI_SHORTTEXT_SIG,
      [&](const std::vector<std::string>& a) { calls.push_back("toast " + a.at(0)); });
  bridge.registerStaticMethod(
      BORRELS_JNI_CLASS, "ShowSysDialog", BORRELS_JNI_SHOWSYSDIALOG_SIG,
      [&](const std::vector<std::string>& a) {
        // at() throws when an argument is absent, so this also checks that all four texts arrive,
        // in the order title, message, negative button, positive button.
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
  // The positive button reports 2 and the negative one reports 1. The newest dialog is answered
  // first, so b gets 2 and then a gets 1.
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

// When the pending entry holds the last reference, the answer destroys the target instead of
// calling it. The flag lives outside the target so that it can be read afterwards.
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
  // The test's own reference plus one for each of the two entries: 1 + 2 = 3. Entries for the same
  // target are not merged.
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
      // Only the negative answer opens another dialog, so the chain ends at the second answer: 1
      // opens "again", then 2 opens nothing.
      if (value == 1)
        ShowSysDialog("again", "", "", "", this, callfuncI_selector(CChain::onAnswer));
    }
  };
  auto* c = new CChain;
  ShowSysDialog("first", "", "", "", c, callfuncI_selector(CChain::onAnswer));
  Java_com_vontra_borrels_BorrelJni_OnNegative(nullptr, nullptr);
  // The answered entry must leave the list without taking the new one along; removing the newest
  // entry after the callback would drop "again" instead. This is an ASSERT because the next line
  // dereferences GetContent().
  ASSERT_EQ(1u, g_lstContents.size());
  EXPECT_EQ(c, GetContent()->m_pTarget);
  Java_com_vontra_borrels_BorrelJni_OnPositive(nullptr, nullptr);
  EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"chain", 1}, {"chain", 2}}), gAnswers);
  EXPECT_TRUE(g_lstContents.empty());
  EXPECT_EQ(1u, c->referenceCount());
  c->release();
}

#if BORRELS_JVM_TEST

// One JVM per process (a JVM cannot be created twice).
JNIEnv* Jvm() {
  // The lambda runs on the first call only, and its result is kept even when it is null, so a
  // failed start is not retried. The JNIEnv belongs to the thread that created the JVM, so the
  // tests must call it from that thread.
  static JNIEnv* env = [] {
    static std::string classPath = std::string("-Djava.class.path=") + BORRELS_JAVA_CLASSES;
    JavaVMOption options[2];
    options[0].optionString = const_cast<char*>(classPath.c_str());
    options[1].optionString = const_cast<char*>("-Xrs");  // leave the test's signals alone
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    // An option the JVM doesn't know makes creation fail rather than being dropped silently.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* e = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&e), &args) != JNI_OK)
      return (JNIEnv*)nullptr;
    jclass cls = e->FindClass(BORRELS_JNI_CLASS);
    if (!cls) {
      // A failed FindClass leaves a Java exception pending, which has to be cleared before further
      // JNI calls.
      e->ExceptionClear();
      return (JNIEnv*)nullptr;
    }
    // Android finds the exported names itself; an executable exports nothing,
    // so the test binds the same functions explicitly.
    JNINativeMethod natives[] = {
        {const_cast<char*>("OnNegative"), const_cast<char*>("()V"),
         reinterpret_cast<void*>(&Java_com_vontra_borrels_BorrelJni_OnNegative)},
        {const_cast<char*>("OnPositive"), const_cast<char*>("()V"),
         reinterpret_cast<void*>(&Java_com_vontra_borrels_BorrelJni_OnPositive)},
    };
    if (e->RegisterNatives(cls, natives, 2) != JNI_OK) return (JNIEnv*)nullptr;
    return e;
  }();
  return env;
}

// Adds a JVM-backed bridge to the base fixture, so the same C++ calls now run real Java code, and
// Java can answer through the native callbacks.
class JvmBridgeTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    env_ = Jvm();
    // A fatal failure here skips the test body, but TearDown still runs; it therefore checks cls_
    // before using env_.
    ASSERT_NE(nullptr, env_) << "the JVM did not start or the class is missing from "
                             << BORRELS_JAVA_CLASSES;
    bridge_ = std::make_unique<CJniJavaBridge>(env_);
    engine::JavaBridge::setCurrent(bridge_.get());
    cls_ = env_->FindClass(BORRELS_JNI_CLASS);
    // The Java class lives as long as the JVM, so calls recorded by an earlier test are taken out
    // before this one starts.
    TakeCalls();
  }
  void TearDown() override {
    if (cls_) env_->DeleteLocalRef(cls_);
    // Unsets the current bridge while bridge_ still exists; the member is destroyed only with the
    // fixture, after TearDown.
    BridgeTest::TearDown();
  }
  std::string TakeCalls() {
    jmethodID m = env_->GetStaticMethodID(cls_, "takeCalls", "()Ljava/lang/String;");
    auto s = static_cast<jstring>(env_->CallStaticObjectMethod(cls_, m));
    const char* utf = env_->GetStringUTFChars(s, nullptr);
    // Copied before the release, since the character buffer must not be read after it. The local
    // reference is deleted by hand because this code was not entered from Java, so no returning
    // native call would free it.
    std::string out = utf;
    env_->ReleaseStringUTFChars(s, utf);
    env_->DeleteLocalRef(s);
    return out;
  }
  // The user presses a button: Java calls the native answer.
  bool Answer(bool positive) {
    jmethodID m = env_->GetStaticMethodID(cls_, "answer", "(Z)Z");
    jboolean had = env_->CallStaticBooleanMethod(cls_, m, positive ? JNI_TRUE : JNI_FALSE);
    EXPECT_FALSE(env_->ExceptionCheck());
    return had == JNI_TRUE;
  }
  int OpenDialogs() {
    return env_->CallStaticIntMethod(cls_, env_->GetStaticMethodID(cls_, "openDialogCount", "()I"));
  }

  JNIEnv* env_ = nullptr;
  jclass cls_ = nullptr;
  std::unique_ptr<CJniJavaBridge> bridge_;
};

TEST_F(JvmBridgeTest, ToastReachesJavaWithItsText) {
  ShortText("Stage cleared \xE2\x80\x94 +120 coins");
  ShortText("");
  // The non-ASCII bytes must come back unchanged, and an empty text still gives a line of its own
  // with nothing after the bar.
  EXPECT_EQ("ShortText|Stage cleared \xE2\x80\x94 +120 coins\nShortText|", TakeCalls());
}

TEST_F(JvmBridgeTest, StackedDialogsAreAnsweredNewestFirst) {
  auto* quit = new CDialogTarget("quit");
  auto* buy = new CDialogTarget("buy");
  ShowSysDialog("Quit?", "Leave the battle?", "Stay", "Leave", quit,
                callfuncI_selector(CDialogTarget::onAnswer));
  ShowSysDialog("Buy?", "Spend 100 coins?", "Cancel", "Buy", buy,
                callfuncI_selector(CDialogTarget::onAnswer));
  EXPECT_EQ(
      "ShowSysDialog|Quit?|Leave the battle?|Stay|Leave\n"
      "ShowSysDialog|Buy?|Spend 100 coins?|Cancel|Buy",
      TakeCalls());
  EXPECT_EQ(2, OpenDialogs());
  EXPECT_EQ(2u, quit->referenceCount());

  EXPECT_TRUE(Answer(false));  // goes to the newest dialog: buy
  EXPECT_TRUE(Answer(true));
  EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"buy", 1}, {"quit", 2}}), gAnswers);
  EXPECT_TRUE(g_lstContents.empty());
  EXPECT_EQ(1u, quit->referenceCount());
  EXPECT_EQ(1u, buy->referenceCount());

  // A stray answer from the host finds nothing pending and changes nothing.
  EXPECT_FALSE(Answer(true));
  EXPECT_EQ(2u, gAnswers.size());
  quit->release();
  buy->release();
}

TEST_F(JvmBridgeTest, ReleasedTargetIsNotCalled) {
  bool destroyed = false;
  auto* t = new CDialogTarget("closed", &destroyed);
  ShowSysDialog("a", "b", "c", "d", t, callfuncI_selector(CDialogTarget::onAnswer));
  t->release();
  // Java still had an open dialog, so the answer counts as delivered there, although the C++ side
  // only releases the target.
  EXPECT_TRUE(Answer(true));
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(gAnswers.empty());
}

TEST_F(JvmBridgeTest, MissingClassOrMethodIsNotFound) {
  EXPECT_TRUE(bridge_->findStaticMethod(BORRELS_JNI_CLASS, "ShortText", BORRELS_JNI_SHORTTEXT_SIG));
  // JNI looks a method up by name and signature together, so the right name with an int parameter
  // is not a match.
  EXPECT_FALSE(bridge_->findStaticMethod(BORRELS_JNI_CLASS, "ShortText", "(I)V"));
  EXPECT_FALSE(bridge_->findStaticMethod("com/vontra/borrels/Nothing", "ShortText",
                                         BORRELS_JNI_SHORTTEXT_SIG));
  EXPECT_FALSE(env_->ExceptionCheck()) << "a failed lookup must not leave an exception behind";
  // Calling through a missing method does nothing.
  bridge_->callStaticVoidMethod(BORRELS_JNI_CLASS, "Nope", "()V", {});
  EXPECT_FALSE(env_->ExceptionCheck());
  EXPECT_EQ("", TakeCalls());
}

#else

// A plain TEST, because the fixture class is not compiled in this branch. The skip keeps the
// absent JVM coverage visible in the results.
TEST(JvmBridgeTest, NeedsAJdk) {
  GTEST_SKIP() << "No JDK was found when the build was configured (jni.h, libjvm and javac), so "
                  "the bridge cannot be tested against a JVM; install openjdk-17-jdk-headless "
                  "(scripts/deps.sh) and reconfigure.";
}

#endif

}  // namespace
