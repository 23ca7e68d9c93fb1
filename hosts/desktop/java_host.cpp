#include "java_host.h"

#include "engine/log.h"

// Weak defaults so the host links before the game library brings its own.
extern "C" {
__attribute__((weak)) JNIEXPORT void JNICALL Java_com_vontra_borrels_BorrelJni_OnNegative(JNIEnv*,
                                                                                          jclass) {
  ENGINE_LOGI("BorrelJni: dialog answered negative (no game handler linked)");
}
__attribute__((weak)) JNIEXPORT void JNICALL Java_com_vontra_borrels_BorrelJni_OnPositive(JNIEnv*,
                                                                                          jclass) {
  ENGINE_LOGI("BorrelJni: dialog answered positive (no game handler linked)");
}
}

namespace host {

JavaHost::JavaHost(HostOverlay& overlay) : overlay_(overlay) {
  bridge_.registerStaticMethod(kBridgeClass, "ShortText", kShortTextSig,
                               [this](const std::vector<std::string>& a) {
                                 overlay_.showToast(a.empty() ? std::string() : a[0]);
                               });
  bridge_.registerStaticMethod(kBridgeClass, "ShowSysDialog", kShowSysDialogSig,
                               [this](const std::vector<std::string>& a) {
                                 DialogTexts t;
                                 if (a.size() > 0) t.title = a[0];
                                 if (a.size() > 1) t.message = a[1];
                                 if (a.size() > 2) t.positive = a[2];
                                 if (a.size() > 3) t.negative = a[3];
                                 overlay_.showDialog(t, [this, t](bool positive) {
                                   if (positive) {
                                     Java_com_vontra_borrels_BorrelJni_OnPositive(nullptr, nullptr);
                                   } else {
                                     Java_com_vontra_borrels_BorrelJni_OnNegative(nullptr, nullptr);
                                   }
                                   if (listener_) listener_(t, positive);
                                 });
                               });
  engine::JavaBridge::setCurrent(&bridge_);
}

JavaHost::~JavaHost() {
  if (engine::JavaBridge::current() == &bridge_) engine::JavaBridge::setCurrent(nullptr);
}

}  // namespace host
