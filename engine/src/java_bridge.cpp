/*
 * Holds the process-wide pointer to the current Java bridge, and a local bridge that answers
 * static calls from a table of C++ functions. The key is class, method and signature together, so
 * overloads stay apart.
 */
#include "engine/java_bridge.h"

namespace engine {
namespace {
JavaBridge* gBridge = nullptr;
}

JavaBridge* JavaBridge::current() { return gBridge; }

// Takes no ownership: the bridge must stay alive for as long as it is current.
void JavaBridge::setCurrent(JavaBridge* bridge) { gBridge = bridge; }

void LocalJavaBridge::registerStaticMethod(const std::string& className, const std::string& method,
                                           const std::string& signature, Method fn) {
  methods_[{className, method, signature}] = std::move(fn);
}

bool LocalJavaBridge::findStaticMethod(const std::string& className, const std::string& method,
                                       const std::string& signature) {
  return methods_.count({className, method, signature}) != 0;
}

void LocalJavaBridge::callStaticVoidMethod(const std::string& className, const std::string& method,
                                           const std::string& signature,
                                           const std::vector<std::string>& args) {
  auto it = methods_.find({className, method, signature});
  // A call that nobody registered does nothing.
  if (it != methods_.end() && it->second) it->second(args);
}

}  // namespace engine
