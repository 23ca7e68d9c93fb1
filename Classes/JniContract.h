// The contract between the game and its Java host, written once: the Java
// class, the two static methods the host offers (toast and dialog) with their
// JNI signatures, and the two callbacks the game exports for the dialog's
// answer. The game (JavaBridge.cpp) defines the callbacks; the desktop host
// (hosts/desktop/java_host.cpp) registers the methods and has weak stand-ins
// for the callbacks. The Java side is java/com/vontra/borrels/BorrelJni.java.
#pragma once

#if __has_include(<jni.h>)
#include <jni.h>
#define BORRELS_HAVE_JNI 1
#else
// Only the two callbacks' parameter types are needed without a JDK.
struct _JNIEnv;
typedef _JNIEnv JNIEnv;
class _jobject {};
class _jclass : public _jobject {};
typedef _jclass* jclass;
#define JNIEXPORT __attribute__((visibility("default")))
#define JNICALL
#endif

#define BORRELS_JNI_CLASS "com/vontra/borrels/BorrelJni"
#define BORRELS_JNI_SHORTTEXT "ShortText"
#define BORRELS_JNI_SHORTTEXT_SIG "(Ljava/lang/String;)V"
#define BORRELS_JNI_SHOWSYSDIALOG "ShowSysDialog"
#define BORRELS_JNI_SHOWSYSDIALOG_SIG \
  "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"

// The exported name of a callback of the class above.
#define BORRELS_JNI_CALLBACK(name) Java_com_vontra_borrels_BorrelJni_##name
// Their names as text, for checks of the linked binary.
#define BORRELS_JNI_ON_NEGATIVE_SYMBOL "Java_com_vontra_borrels_BorrelJni_OnNegative"
#define BORRELS_JNI_ON_POSITIVE_SYMBOL "Java_com_vontra_borrels_BorrelJni_OnPositive"

extern "C" {
// The host's answers to the dialog: negative, positive.
JNIEXPORT void JNICALL BORRELS_JNI_CALLBACK(OnNegative)(JNIEnv* env, jclass clazz);
JNIEXPORT void JNICALL BORRELS_JNI_CALLBACK(OnPositive)(JNIEnv* env, jclass clazz);
}
