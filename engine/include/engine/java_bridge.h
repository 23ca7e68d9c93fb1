// The bridge to the host's Java side: find a static method of a class, make
// strings, call it. On Android this is JNI; the desktop host and tests register
// the methods they offer. The process has one current bridge (none by default:
// every lookup fails, as with a missing Java class).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace engine {

class JavaBridge {
 public:
  virtual ~JavaBridge() = default;

  static JavaBridge* current();
  static void setCurrent(JavaBridge* bridge);  // borrowed; null removes it

  // True when the class has the static method with the JNI signature.
  virtual bool findStaticMethod(const std::string& className, const std::string& method,
                                const std::string& signature) = 0;
  // Calls a static void method whose parameters are all strings.
  virtual void callStaticVoidMethod(const std::string& className, const std::string& method,
                                    const std::string& signature,
                                    const std::vector<std::string>& args) = 0;
};

// A bridge whose methods are C++ functions registered by the host.
class LocalJavaBridge : public JavaBridge {
 public:
  using Method = std::function<void(const std::vector<std::string>&)>;
  void registerStaticMethod(const std::string& className, const std::string& method,
                            const std::string& signature, Method fn);
  bool findStaticMethod(const std::string& className, const std::string& method,
                        const std::string& signature) override;
  void callStaticVoidMethod(const std::string& className, const std::string& method,
                            const std::string& signature,
                            const std::vector<std::string>& args) override;

 private:
  std::map<std::tuple<std::string, std::string, std::string>, Method> methods_;
};

}  // namespace engine
