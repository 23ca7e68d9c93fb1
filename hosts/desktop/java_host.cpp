/*
 * Connects the game's calls to its Java class with the overlay. The constructor registers two
 * static methods on the bridge and makes it current; a dialog's answer then travels back from the
 * overlay through one of the two JNI callbacks and on to the listener, if one is set.
 */
#include "java_host.h"

#include "engine/log.h"

// Weak defaults so the host links before the game library brings its own.
extern "C" {
__attribute__((weak)) JNIEXPORT void JNICALL BORRELS_JNI_CALLBACK(OnNegative)(JNIEnv*, jclass) {
  ENGINE_LOGI("BorrelJni: dialog answered negative (no game handler linked)");
}
__attribute__((weak)) JNIEXPORT void JNICALL BORRELS_JNI_CALLBACK(OnPositive)(JNIEnv*, jclass) {
  ENGINE_LOGI("BorrelJni: dialog answered positive (no game handler linked)");
}
}

namespace host {

JavaHost::JavaHost(HostOverlay& overlay) : overlay_(overlay) {
  bridge_.registerStaticMethod(BORRELS_JNI_CLASS, BORRELS_JNI_SHORTTEXT, BORRELS_JNI_SHORTTEXT_SIG,
                               [this](const std::vector<std::string>& a) {
                                 // A call without arguments becomes an empty toast, which replaces
                                 // the current one and draws nothing.
                                 overlay_.showToast(a.empty() ? std::string() : a[0]);
                               });
  bridge_.registerStaticMethod(BORRELS_JNI_CLASS, BORRELS_JNI_SHOWSYSDIALOG,
                               BORRELS_JNI_SHOWSYSDIALOG_SIG,
                               [this](const std::vector<std::string>& a) {
                                 DialogTexts t;
                                 if (a.size() > 0) t.title = a[0];
                                 if (a.size() > 1) t.message = a[1];
                                 if (a.size() > 2) t.positive = a[2];
                                 if (a.size() > 3) t.negative = a[3];
                                 // The texts are copied because the answer comes long after this
                                 // call has returned. The copy keeps captions as the game sent
                                 // them, so the listener sees an empty one where the overlay shows
                                 // its default. The function also holds this object, which must
                                 // outlive the open dialog.
                                 overlay_.showDialog(t, [this, t](bool positive) {
                                   if (positive) {
                                     BORRELS_JNI_CALLBACK(OnPositive)(nullptr, nullptr);
                                   } else {
                                     BORRELS_JNI_CALLBACK(OnNegative)(nullptr, nullptr);
                                   }
                                   if (listener_) listener_(t, positive);
                                 });
                               });
  engine::JavaBridge::setCurrent(&bridge_);
}

JavaHost::~JavaHost() {
  // Clears the current bridge only if it is still this one, so a bridge installed later stays in
  // place.
  if (engine::JavaBridge::current() == &bridge_) engine::JavaBridge::setCurrent(nullptr);
}

}  // namespace host
