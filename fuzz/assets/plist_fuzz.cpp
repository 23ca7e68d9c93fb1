// Property-list reader on arbitrary bytes: must never crash, and whatever it
// returns must be safe to walk with every accessor.
#include <cstddef>
#include <cstdint>

#include "engine/log.h"
#include "engine/plist.h"

namespace {

size_t walk(const engine::PlistValue& v, int depth) {
  size_t n = v.asString().size() + static_cast<size_t>(v.asInt()) + (v.asBool() ? 1 : 0);
  n += static_cast<size_t>(v.asFloat() != 0);
  for (size_t i = 0; i < v.size(); ++i) {
    const engine::PlistValue& c = v.isDictionary() ? v.valueAt(i) : v.at(i);
    if (v.isDictionary()) {
      const std::string& k = v.keyAt(i);
      n += v.getInt(k) + v.getString(k).size() + v.getDict(k).size() + v.getArray(k).size();
      engine::Rect r;
      engine::parseRectString(v.getString(k), r);
    }
    n += walk(c, depth + 1);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    engine::setLogSink([](engine::LogLevel, const std::string&) {});
    return true;
  }();
  (void)quiet;
  engine::PlistValue v = engine::readPlistData(data, size, "fuzz.plist");
  volatile size_t sink = walk(v, 0);
  (void)sink;
  return 0;
}
