// XML property lists (the format of sprite sheets and particle emitters) read
// into a plain value tree. Reading never throws and never crashes: a broken or
// hostile file gives a null value and one log line naming the file and the
// fault. Values are self-contained copies; nothing points back into the file.
//
// Dictionaries keep their keys in file order; a repeated key keeps its first
// position and takes the last value. <date> is kept as its text, <data> as its
// base64 text with the whitespace removed (nothing we read needs the bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/geometry.h"

namespace engine {

class PlistValue {
 public:
  enum class Type { Null, String, Integer, Real, Boolean, Date, Data, Array, Dictionary };

  PlistValue() = default;
  static PlistValue makeString(std::string s);
  static PlistValue makeInteger(int64_t v);
  static PlistValue makeReal(double v);
  static PlistValue makeBoolean(bool v);
  static PlistValue makeDate(std::string iso);
  static PlistValue makeData(std::string base64);
  static PlistValue makeArray();
  static PlistValue makeDictionary();

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isDictionary() const { return type_ == Type::Dictionary; }
  bool isArray() const { return type_ == Type::Array; }
  bool isString() const { return type_ == Type::String; }
  // Integer or Real.
  bool isNumber() const { return type_ == Type::Integer || type_ == Type::Real; }

  // Scalar conversions. Numbers stored as strings convert ("12.5" -> 12.5);
  // anything that does not convert gives the default.
  std::string asString(const std::string& def = "") const;
  int64_t asInt64(int64_t def = 0) const;
  int asInt(int def = 0) const;
  double asDouble(double def = 0) const;
  float asFloat(float def = 0) const { return static_cast<float>(asDouble(def)); }
  // <true/>, nonzero numbers and the strings "true"/"yes"/"1" (any case) are true.
  bool asBool(bool def = false) const;

  // Containers. size() is the element count of an array or dictionary, 0 otherwise.
  size_t size() const { return children_.size(); }
  bool empty() const { return children_.empty(); }

  // Array access; out of range gives a shared null value.
  const PlistValue& at(size_t index) const;
  // Appends to an array (a null value becomes an empty array first).
  PlistValue& append(PlistValue v);

  // Dictionary access. find() is null when the key is absent or this is no dictionary.
  const PlistValue* find(const std::string& key) const;
  bool contains(const std::string& key) const { return find(key) != nullptr; }
  // Shared null value when absent.
  const PlistValue& operator[](const std::string& key) const;
  // Sets a key (a null value becomes an empty dictionary first).
  PlistValue& set(const std::string& key, PlistValue v);
  // Keys in file order; the value of key(i) is valueAt(i).
  const std::string& keyAt(size_t index) const { return keys_[index]; }
  const PlistValue& valueAt(size_t index) const { return children_[index]; }
  const std::vector<std::string>& keys() const { return keys_; }

  // Typed reads by key with defaults, for dictionaries.
  std::string getString(const std::string& key, const std::string& def = "") const;
  int getInt(const std::string& key, int def = 0) const;
  float getFloat(const std::string& key, float def = 0) const;
  double getDouble(const std::string& key, double def = 0) const;
  bool getBool(const std::string& key, bool def = false) const;
  // The shared empty dictionary/array when absent or of another type.
  const PlistValue& getDict(const std::string& key) const;
  const PlistValue& getArray(const std::string& key) const;

  static const PlistValue& null();

 private:
  Type type_ = Type::Null;
  bool bool_ = false;
  int64_t int_ = 0;
  double real_ = 0;
  std::string str_;
  std::vector<PlistValue> children_;  // array elements or dictionary values
  std::vector<std::string> keys_;     // dictionary keys, parallel to children_
  std::unordered_map<std::string, size_t> index_;
};

// Limits that keep a hostile file from costing more than its size.
struct PlistLimits {
  static constexpr size_t kMaxBytes = 8u << 20;
  // Values in one file; with the byte limit this caps the tree at a few hundred MB.
  static constexpr size_t kMaxValues = 500000;
  // Nesting of arrays and dictionaries below the root container.
  static constexpr int kMaxDepth = 64;
};

// Reads through FileUtils (search paths). Null value on any fault, logged.
PlistValue readPlistFile(const std::string& name);
// Reads from memory; `nameForLog` names the source in log lines.
PlistValue readPlistData(const void* data, size_t size, const std::string& nameForLog = "<memory>");
// As above, but a root that is not a dictionary is a fault too.
PlistValue readPlistDictionaryFile(const std::string& name);

// The brace strings of sprite sheets: "{x,y}", "{w,h}", "{{x,y},{w,h}}".
// Spaces are allowed anywhere; false (and the output untouched) on anything else.
bool parseVec2String(const std::string& s, Vec2& out);
bool parseSizeString(const std::string& s, Size& out);
bool parseRectString(const std::string& s, Rect& out);

}  // namespace engine
