// The bridge to the Java host: a short toast and a two-button system dialog
// whose answer comes back through two exported JNI callbacks.
//
// A shown dialog leaves a pending entry {target, callback} at the end of
// g_lstContents, holding one reference on the target; an answer always goes
// to the newest entry (stacked dialogs are answered last-first). The target
// is only called back when someone besides the entry still holds it. An
// answered entry leaves the list before its callback runs.
// Main thread only, no locks. The calls go through engine::JavaBridge::current():
// real JNI on Android and in the JVM test (CJniJavaBridge), methods registered
// by the desktop host otherwise.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "JniContract.h"
#include "engine/java_bridge.h"
#include "engine/ref.h"

typedef void (engine::Ref::*SEL_CallFuncI)(int);
#define callfuncI_selector(_SELECTOR) static_cast<SEL_CallFuncI>(&_SELECTOR)

// A dialog waiting for its answer. The target holds one reference taken by
// ShowSysDialog; the entry is freed when answered.
struct SContent {
  engine::Ref* m_pTarget = nullptr;
  SEL_CallFuncI m_pfnCallback = nullptr;
};
extern std::list<SContent*> g_lstContents;

// Shows `text` as a toast.
void ShortText(const char* text);
// Shows a dialog with the four texts (passed through in this order); the
// answer calls target->*callback with 1 (negative) or 2 (positive).
void ShowSysDialog(const char* text1, const char* text2, const char* text3, const char* text4,
                   engine::Ref* target, SEL_CallFuncI callback);
// The newest pending entry, or null.
SContent* GetContent();

// The platform side the two calls above forward to.
void android_ShortText(const char* text);
void android_ShowSysDialog(const char* text1, const char* text2, const char* text3,
                           const char* text4, engine::Ref* target, SEL_CallFuncI callback);

// The host's answers are JniContract.h's callbacks: negative gives 1, positive 2.

#if BORRELS_HAVE_JNI
// engine::JavaBridge over a real JVM. The environment is borrowed and must be
// the calling thread's. Lookups that fail (missing class or method) leave no
// pending Java exception behind.
class CJniJavaBridge : public engine::JavaBridge {
 public:
  explicit CJniJavaBridge(JNIEnv* env) : m_pEnv(env) {}
  bool findStaticMethod(const std::string& className, const std::string& method,
                        const std::string& signature) override;
  void callStaticVoidMethod(const std::string& className, const std::string& method,
                            const std::string& signature,
                            const std::vector<std::string>& args) override;

 private:
  JNIEnv* m_pEnv;
};
#endif
