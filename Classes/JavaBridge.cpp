#include "JavaBridge.h"

#include "engine/log.h"

std::list<SContent*> g_lstContents;

namespace {

// Answers the newest pending dialog with `value`.
void AnswerContent(int value) {
  SContent* content = GetContent();
  if (!content) return;
  // Answered, so no longer pending: unlinked before the callback, which may
  // show another dialog or (through a host answering at once) be answered
  // again; either way this entry is ours alone to free.
  g_lstContents.pop_back();
  engine::Ref* target = content->m_pTarget;
  content->m_pTarget = nullptr;
  unsigned refs = target ? target->referenceCount() : 0;
  if (target) target->release();
  // Only a target that someone else still holds is alive to be told.
  if (refs > 1 && content->m_pfnCallback) (target->*(content->m_pfnCallback))(value);
  delete content;
}

}  // namespace

void android_ShortText(const char* text) {
  engine::JavaBridge* bridge = engine::JavaBridge::current();
  if (!bridge || !bridge->findStaticMethod(BORRELS_JNI_CLASS, BORRELS_JNI_SHORTTEXT,
                                           BORRELS_JNI_SHORTTEXT_SIG))
    return;
  bridge->callStaticVoidMethod(BORRELS_JNI_CLASS, BORRELS_JNI_SHORTTEXT, BORRELS_JNI_SHORTTEXT_SIG,
                               {text ? text : ""});
}

void android_ShowSysDialog(const char* text1, const char* text2, const char* text3,
                           const char* text4, engine::Ref* target, SEL_CallFuncI callback) {
  if (target) target->retain();
  auto* content = new SContent;
  content->m_pTarget = target;
  content->m_pfnCallback = callback;
  g_lstContents.push_back(content);
  // A host without the method leaves the entry pending: the next answer goes to it.
  engine::JavaBridge* bridge = engine::JavaBridge::current();
  if (!bridge || !bridge->findStaticMethod(BORRELS_JNI_CLASS, BORRELS_JNI_SHOWSYSDIALOG,
                                           BORRELS_JNI_SHOWSYSDIALOG_SIG))
    return;
  bridge->callStaticVoidMethod(
      BORRELS_JNI_CLASS, BORRELS_JNI_SHOWSYSDIALOG, BORRELS_JNI_SHOWSYSDIALOG_SIG,
      {text1 ? text1 : "", text2 ? text2 : "", text3 ? text3 : "", text4 ? text4 : ""});
}

void ShortText(const char* text) { android_ShortText(text); }

void ShowSysDialog(const char* text1, const char* text2, const char* text3, const char* text4,
                   engine::Ref* target, SEL_CallFuncI callback) {
  android_ShowSysDialog(text1, text2, text3, text4, target, callback);
}

SContent* GetContent() { return g_lstContents.empty() ? nullptr : g_lstContents.back(); }

extern "C" {

JNIEXPORT void JNICALL BORRELS_JNI_CALLBACK(OnNegative)(JNIEnv*, jclass) { AnswerContent(1); }

JNIEXPORT void JNICALL BORRELS_JNI_CALLBACK(OnPositive)(JNIEnv*, jclass) { AnswerContent(2); }

}  // extern "C"

#if BORRELS_HAVE_JNI

namespace {

// Drops a pending Java exception so the next JNI call is legal.
bool ClearException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

}  // namespace

bool CJniJavaBridge::findStaticMethod(const std::string& className, const std::string& method,
                                      const std::string& signature) {
  if (!m_pEnv) return false;
  jclass cls = m_pEnv->FindClass(className.c_str());
  if (ClearException(m_pEnv) || !cls) return false;
  jmethodID id = m_pEnv->GetStaticMethodID(cls, method.c_str(), signature.c_str());
  bool found = !ClearException(m_pEnv) && id != nullptr;
  m_pEnv->DeleteLocalRef(cls);
  return found;
}

void CJniJavaBridge::callStaticVoidMethod(const std::string& className, const std::string& method,
                                          const std::string& signature,
                                          const std::vector<std::string>& args) {
  if (!m_pEnv) return;
  jclass cls = m_pEnv->FindClass(className.c_str());
  if (ClearException(m_pEnv) || !cls) return;
  jmethodID id = m_pEnv->GetStaticMethodID(cls, method.c_str(), signature.c_str());
  if (ClearException(m_pEnv) || !id) {
    m_pEnv->DeleteLocalRef(cls);
    return;
  }
  std::vector<jvalue> values(args.size());
  std::vector<jstring> strings;
  strings.reserve(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    // NewStringUTF wants modified UTF-8; game texts are plain UTF-8 without NULs
    // or characters outside the BMP, where the two agree.
    jstring s = m_pEnv->NewStringUTF(args[i].c_str());
    strings.push_back(s);
    values[i].l = s;
  }
  m_pEnv->CallStaticVoidMethodA(cls, id, values.data());
  if (ClearException(m_pEnv))
    ENGINE_LOGE("Java method %s.%s threw an exception", className.c_str(), method.c_str());
  for (jstring s : strings)
    if (s) m_pEnv->DeleteLocalRef(s);
  m_pEnv->DeleteLocalRef(cls);
}

#endif
