// The Java bridge against a real JVM: our host class com.vontra.borrels.BorrelJni
// (compiled by the build) in a JVM embedded in this test, called through the
// JNI bridge and answering through the exported callbacks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "JavaBridge.h"
#include "bridge_fixture.h"
#include "engine/java_bridge.h"

#if BORRELS_HAVE_JNI && defined(BORRELS_JAVA_CLASSES)
#define BORRELS_JVM_TEST 1
#endif

// The JVM's own start-up allocations live until the process ends; the leak
// checker would report them as ours.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_leaks=0:handle_segv=0"; }
#endif

namespace {

#if BORRELS_JVM_TEST

using namespace bridgetest;

// One JVM per process (a JVM cannot be created twice).
JNIEnv* Jvm() {
  static JNIEnv* env = [] {
    static std::string classPath = std::string("-Djava.class.path=") + BORRELS_JAVA_CLASSES;
    JavaVMOption options[2];
    options[0].optionString = const_cast<char*>(classPath.c_str());
    options[1].optionString = const_cast<char*>("-Xrs");  // leave the test's signals alone
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* e = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&e), &args) != JNI_OK)
      return (JNIEnv*)nullptr;
    jclass cls = e->FindClass(BORRELS_JNI_CLASS);
    if (!cls) {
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

class JvmBridgeTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    env_ = Jvm();
    ASSERT_NE(nullptr, env_) << "the JVM did not start or the class is missing from "
                             << BORRELS_JAVA_CLASSES;
    bridge_ = std::make_unique<CJniJavaBridge>(env_);
    engine::JavaBridge::setCurrent(bridge_.get());
    cls_ = env_->FindClass(BORRELS_JNI_CLASS);
    TakeCalls();
  }
  void TearDown() override {
    if (cls_) env_->DeleteLocalRef(cls_);
    BridgeTest::TearDown();
  }
  std::string TakeCalls() {
    jmethodID m = env_->GetStaticMethodID(cls_, "takeCalls", "()Ljava/lang/String;");
    auto s = static_cast<jstring>(env_->CallStaticObjectMethod(cls_, m));
    const char* utf = env_->GetStringUTFChars(s, nullptr);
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
  EXPECT_TRUE(Answer(true));
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(gAnswers.empty());
}

TEST_F(JvmBridgeTest, MissingClassOrMethodIsNotFound) {
  EXPECT_TRUE(bridge_->findStaticMethod(BORRELS_JNI_CLASS, "ShortText", BORRELS_JNI_SHORTTEXT_SIG));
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

TEST(JvmBridgeTest, NeedsAJdk) {
  GTEST_SKIP() << "No JDK was found when the build was configured (jni.h, libjvm and javac), so "
                  "the bridge cannot be tested against a JVM; install openjdk-17-jdk-headless "
                  "(scripts/deps.sh) and reconfigure.";
}

#endif

}  // namespace
