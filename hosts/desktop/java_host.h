// The desktop stand-in for the game's Java activity: the class
// "com/vontra/borrels/BorrelJni" with the static methods ShortText (a toast)
// and ShowSysDialog (a two-button dialog), offered through a LocalJavaBridge
// and drawn by the HostOverlay. The answer goes back to the game through the
// exported JNI callbacks, as the Java side would call them.
//
// ShowSysDialog's four strings, in order: title, message, positive caption,
// negative caption (empty captions read "OK" / "Cancel"). The positive button
// (right) calls the game's OnPositive callback (JniContract.h), the negative
// one (left, and the back key) ..._OnNegative; both get a null JNIEnv and
// jclass, which the game's handlers do not use.
//
// The two callbacks are defined by the game library (Classes/JavaBridge.cpp).
// The host carries weak definitions that only log, so it and its tests link
// without the game; borrels links the whole game library, so the game's
// strong definitions replace them.
//
// Lifetimes: the JavaHost borrows the overlay, installs its bridge as the
// current one and removes it when it goes away.
#pragma once

#include <functional>

#include "JniContract.h"
#include "engine/java_bridge.h"
#include "host_overlay.h"

namespace host {

class JavaHost {
 public:
  explicit JavaHost(HostOverlay& overlay);
  ~JavaHost();
  JavaHost(const JavaHost&) = delete;
  JavaHost& operator=(const JavaHost&) = delete;

  engine::LocalJavaBridge& bridge() { return bridge_; }
  // Told of every answer after the game's callback ran (the demo uses it).
  void setAnswerListener(std::function<void(const DialogTexts&, bool positive)> fn) {
    listener_ = std::move(fn);
  }

 private:
  HostOverlay& overlay_;
  engine::LocalJavaBridge bridge_;
  std::function<void(const DialogTexts&, bool)> listener_;
};

}  // namespace host
