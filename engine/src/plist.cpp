/*
 * Turns XML property lists into a tree of PlistValue nodes and reads numbers, text and flags back
 * out with forgiving conversions. A file's bytes go from readPlistFile to readPlistData, which
 * parses the XML, strips the plist wrapper and lets a Reader walk the elements recursively. A load
 * that fails at any point is logged and gives a default-constructed PlistValue, not a partial
 * tree. Lookups don't report errors: a missing key, wrong type or unconvertible value gives the
 * caller's default or a shared empty value. The brace-string parsers at the end work on plain
 * strings, independently of the tree.
 */
#include "engine/plist.h"

#include <tinyxml2.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/file_utils.h"
#include "engine/log.h"

namespace engine {

namespace {

// Accepts null because GetText() returns null for an element such as <integer/>; the result is
// then an empty string.
std::string trim(const char* s) {
  if (!s) return {};
  const char* b = s;
  while (*b && std::isspace(static_cast<unsigned char>(*b))) ++b;
  // The end moves back no further than b, so text made only of spaces gives an empty string.
  const char* e = b + std::strlen(b);
  while (e > b && std::isspace(static_cast<unsigned char>(e[-1]))) --e;
  return std::string(b, e);
}

// Succeeds only if the whole text is one integer: "12abc", "" and values beyond 64 bits fail. out
// may already hold 12 after "12abc", so use it only when the result is true.
bool parseInt64(const std::string& text, int64_t& out) {
  const char* b = text.data();
  const char* e = b + text.size();
  // from_chars takes a leading minus but not a plus, so "+5" needs its sign skipped first.
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e && b != e;
}

// Finite numbers only: an "inf" emission rate is no more usable than garbage.
bool parseDouble(const std::string& text, double& out) {
  const char* b = text.data();
  const char* e = b + text.size();
  if (b != e && *b == '+') ++b;
  // The number is parsed into a local so that out keeps its old value on failure.
  double v = 0;
  auto [p, ec] = std::from_chars(b, e, v, std::chars_format::general);
  if (ec != std::errc() || p != e || b == e || !std::isfinite(v)) return false;
  out = v;
  return true;
}

std::string lower(std::string s) {
  // The cast matters: tolower is undefined for negative char values, which bytes above 127 can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Each factory sets type_ and the one field that goes with it; the accessors switch on type_ to
// decide which field to read.
PlistValue PlistValue::makeString(std::string s) {
  PlistValue v;
  v.type_ = Type::String;
  v.str_ = std::move(s);
  return v;
}
PlistValue PlistValue::makeInteger(int64_t i) {
  PlistValue v;
  v.type_ = Type::Integer;
  v.int_ = i;
  return v;
}
PlistValue PlistValue::makeReal(double d) {
  PlistValue v;
  v.type_ = Type::Real;
  v.real_ = d;
  return v;
}
PlistValue PlistValue::makeBoolean(bool b) {
  PlistValue v;
  v.type_ = Type::Boolean;
  v.bool_ = b;
  return v;
}
// Dates and base64 data share str_ with strings and differ only in type_. asString returns their
// text, while the numeric and boolean accessors give the default for them.
PlistValue PlistValue::makeDate(std::string iso) {
  PlistValue v = makeString(std::move(iso));
  v.type_ = Type::Date;
  return v;
}
PlistValue PlistValue::makeData(std::string base64) {
  PlistValue v = makeString(std::move(base64));
  v.type_ = Type::Data;
  return v;
}
PlistValue PlistValue::makeArray() {
  PlistValue v;
  v.type_ = Type::Array;
  return v;
}
PlistValue PlistValue::makeDictionary() {
  PlistValue v;
  v.type_ = Type::Dictionary;
  return v;
}

// One shared constant, built on first use, lets at() and operator[] return a reference even when
// nothing was found.
const PlistValue& PlistValue::null() {
  static const PlistValue n;
  return n;
}

std::string PlistValue::asString(const std::string& def) const {
  switch (type_) {
    case Type::String:
    case Type::Date:
    case Type::Data:
      return str_;
    case Type::Integer:
      return std::to_string(int_);
    case Type::Real: {
      // Shortest text that reads back as the same number ("3.9", not "3.8999999999999999").
      char buf[64];
      auto res = std::to_chars(buf, buf + sizeof buf, real_);
      return std::string(buf, res.ptr);
    }
    case Type::Boolean:
      return bool_ ? "true" : "false";
    default:
      return def;
  }
}

// Fractions are cut toward zero, so 3.9 and "3.9" both give 3, and -3.9 gives -3.
int64_t PlistValue::asInt64(int64_t def) const {
  switch (type_) {
    case Type::Integer:
      return int_;
    case Type::Real:
    case Type::String: {
      double d = real_;
      if (type_ == Type::String) {
        int64_t i = 0;
        std::string t = trim(str_.c_str());
        // The integer parse comes first because a double is exact only up to 2^53:
        // "9007199254740993" keeps its last digit this way. Text such as "1e3" fails here and
        // reaches 1000 through parseDouble.
        if (parseInt64(t, i)) return i;
        if (!parseDouble(t, d)) return def;
      }
      // Out-of-range doubles would be undefined behaviour when cast.
      if (d >= 9.2e18 || d <= -9.2e18) return def;
      return static_cast<int64_t>(d);
    }
    case Type::Boolean:
      return bool_ ? 1 : 0;
    default:
      return def;
  }
}

int PlistValue::asInt(int def) const {
  int64_t v = asInt64(def);
  // A value that doesn't fit gives the default instead of wrapping: with a 32-bit int, 3000000000
  // returns def.
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return def;
  return static_cast<int>(v);
}

double PlistValue::asDouble(double def) const {
  switch (type_) {
    case Type::Integer:
      // Integers beyond 2^53 in size may be rounded here.
      return static_cast<double>(int_);
    case Type::Real:
      return real_;
    case Type::String: {
      double d = 0;
      return parseDouble(trim(str_.c_str()), d) ? d : def;
    }
    case Type::Boolean:
      return bool_ ? 1.0 : 0.0;
    default:
      return def;
  }
}

bool PlistValue::asBool(bool def) const {
  switch (type_) {
    case Type::Boolean:
      return bool_;
    case Type::Integer:
      return int_ != 0;
    case Type::Real:
      return real_ != 0;
    case Type::String: {
      // Words match in any case and with spaces around them. Other numeric text counts as true
      // unless it is zero, so "2.5" is true and "0.0" is false, while "maybe" gives the default.
      std::string s = lower(trim(str_.c_str()));
      if (s == "true" || s == "yes" || s == "1") return true;
      if (s == "false" || s == "no" || s == "0") return false;
      double d = 0;
      if (parseDouble(s, d)) return d != 0;
      return def;
    }
    default:
      return def;
  }
}

const PlistValue& PlistValue::at(size_t index) const {
  if (type_ != Type::Array || index >= children_.size()) return null();
  return children_[index];
}

PlistValue& PlistValue::append(PlistValue v) {
  // A Null value becomes an array on its first append, just as set() turns one into a dictionary.
  if (type_ == Type::Null) type_ = Type::Array;
  children_.push_back(std::move(v));
  return children_.back();
}

// Returns nullptr both for a missing key and for a value that isn't a dictionary, which is what
// lets the get functions work on values of any type.
const PlistValue* PlistValue::find(const std::string& key) const {
  if (type_ != Type::Dictionary) return nullptr;
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &children_[it->second];
}

// Lookups can be chained without checks: in v["a"]["b"], a missing "a" gives the null value, whose
// own lookup gives null again.
const PlistValue& PlistValue::operator[](const std::string& key) const {
  const PlistValue* v = find(key);
  return v ? *v : null();
}

// keys_ and children_ run in parallel, and index_ maps a key to its position in both. Setting an
// existing key replaces the value but keeps its original place in the order.
PlistValue& PlistValue::set(const std::string& key, PlistValue v) {
  if (type_ == Type::Null) type_ = Type::Dictionary;
  auto it = index_.find(key);
  if (it != index_.end()) {
    children_[it->second] = std::move(v);
    return children_[it->second];
  }
  // The position must be taken before the push: with two entries stored, a new key gets index 2,
  // which is where its value then lands.
  index_.emplace(key, children_.size());
  keys_.push_back(key);
  children_.push_back(std::move(v));
  return children_.back();
}

// The default covers two cases: the key is absent, or its value can't be converted.
std::string PlistValue::getString(const std::string& key, const std::string& def) const {
  const PlistValue* v = find(key);
  return v ? v->asString(def) : def;
}
int PlistValue::getInt(const std::string& key, int def) const {
  const PlistValue* v = find(key);
  return v ? v->asInt(def) : def;
}
float PlistValue::getFloat(const std::string& key, float def) const {
  const PlistValue* v = find(key);
  return v ? v->asFloat(def) : def;
}
double PlistValue::getDouble(const std::string& key, double def) const {
  const PlistValue* v = find(key);
  return v ? v->asDouble(def) : def;
}
bool PlistValue::getBool(const std::string& key, bool def) const {
  const PlistValue* v = find(key);
  return v ? v->asBool(def) : def;
}
// A missing key or a value of another type gives a shared empty dictionary, so callers can look up
// or loop without a null check. getArray does the same with an empty array.
const PlistValue& PlistValue::getDict(const std::string& key) const {
  static const PlistValue empty = makeDictionary();
  const PlistValue* v = find(key);
  return v && v->isDictionary() ? *v : empty;
}
const PlistValue& PlistValue::getArray(const std::string& key) const {
  static const PlistValue empty = makeArray();
  const PlistValue* v = find(key);
  return v && v->isArray() ? *v : empty;
}

// ---- reading ----

namespace {

// Recursive descent over the element tree, used for one document at a time because the value count
// and the fault carry over between calls.
class Reader {
 public:
  // Sets the fault (first one wins) and returns false, so callers can `return fail(...)`.
  bool fail(const tinyxml2::XMLElement* at, const std::string& what) {
    if (fault_.empty()) {
      fault_ = what;
      if (at) fault_ += " at line " + std::to_string(at->GetLineNum());
    }
    return false;
  }
  const std::string& fault() const { return fault_; }

  // Fills out from one element and returns false after recording a fault. Depth is 0 at the root
  // and grows by one per enclosing container.
  bool readValue(const tinyxml2::XMLElement* e, int depth, PlistValue& out) {
    // Containers count as values along with what they hold, but <key> elements don't. Exactly
    // kMaxValues is still accepted.
    if (++values_ > PlistLimits::kMaxValues)
      return fail(e, "more than " + std::to_string(PlistLimits::kMaxValues) + " values");
    const char* tag = e->Name();
    if (std::strcmp(tag, "dict") == 0) return readDict(e, depth, out);
    if (std::strcmp(tag, "array") == 0) return readArray(e, depth, out);
    if (std::strcmp(tag, "string") == 0) {
      // String content is kept as written, spaces included, unlike numbers and dates, which are
      // trimmed.
      out = PlistValue::makeString(text(e));
      return true;
    }
    if (std::strcmp(tag, "integer") == 0) {
      std::string t = trim(e->GetText());
      int64_t i = 0;
      if (parseInt64(t, i)) {
        out = PlistValue::makeInteger(i);
        return true;
      }
      // Some writers put "3.0" in <integer>; keep the value rather than lose the file.
      double d = 0;
      // The bounds sit just inside the int64 range, about 9.22e18, so the cast is defined. A
      // fraction is dropped: "3.7" is stored as 3.
      if (parseDouble(t, d) && d > -9.2e18 && d < 9.2e18) {
        out = PlistValue::makeInteger(static_cast<int64_t>(d));
        return true;
      }
      return fail(e, "bad <integer> '" + clip(t) + "'");
    }
    if (std::strcmp(tag, "real") == 0) {
      std::string t = trim(e->GetText());
      double d = 0;
      if (!parseDouble(t, d)) return fail(e, "bad <real> '" + clip(t) + "'");
      out = PlistValue::makeReal(d);
      return true;
    }
    if (std::strcmp(tag, "true") == 0 || std::strcmp(tag, "false") == 0) {
      out = PlistValue::makeBoolean(tag[0] == 't');
      return true;
    }
    if (std::strcmp(tag, "date") == 0) {
      // The text isn't checked to be a real date.
      out = PlistValue::makeDate(trim(e->GetText()));
      return true;
    }
    if (std::strcmp(tag, "data") == 0) {
      // The data stays base64 and isn't decoded; only the whitespace from wrapped lines is
      // removed.
      std::string b64;
      for (const char* p = e->GetText(); p && *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p))) b64.push_back(*p);
      out = PlistValue::makeData(std::move(b64));
      return true;
    }
    return fail(e, "unknown element <" + clip(tag) + ">");
  }

 private:
  static std::string clip(const std::string& s) {
    // Keeps text from the file from flooding the log: a 50-byte key is shown as its first 40 bytes
    // and "...".
    return s.size() > 40 ? s.substr(0, 40) + "..." : s;
  }

  // Text of an element, including text split by comments or CDATA sections.
  static std::string text(const tinyxml2::XMLElement* e) {
    std::string s;
    for (const tinyxml2::XMLNode* n = e->FirstChild(); n; n = n->NextSibling())
      if (const tinyxml2::XMLText* t = n->ToText()) s += t->Value();
    return s;
  }

  bool enter(const tinyxml2::XMLElement* e, int depth) {
    // Every level of nesting uses stack through readValue, so the limit bounds the recursion.
    // Depth is passed by value, so nothing has to be undone on the way out.
    if (depth > PlistLimits::kMaxDepth)
      return fail(e, "nesting deeper than " + std::to_string(PlistLimits::kMaxDepth));
    return true;
  }

  bool readArray(const tinyxml2::XMLElement* e, int depth, PlistValue& out) {
    if (!enter(e, depth)) return false;
    out = PlistValue::makeArray();
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
      PlistValue v;
      if (!readValue(c, depth + 1, v)) return false;
      out.append(std::move(v));
    }
    return true;
  }

  // Children must alternate between <key> and a value, and each pass of the loop consumes one such
  // pair. If a key appears twice, set() lets the later value win.
  bool readDict(const tinyxml2::XMLElement* e, int depth, PlistValue& out) {
    if (!enter(e, depth)) return false;
    out = PlistValue::makeDictionary();
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
      if (std::strcmp(c->Name(), "key") != 0)
        return fail(c, "<" + clip(c->Name()) + "> where a <key> was expected");
      std::string key = text(c);
      const tinyxml2::XMLElement* v = c->NextSiblingElement();
      if (!v) return fail(c, "key '" + clip(key) + "' has no value");
      // In <key>a</key><key>b</key>, this blames "a" for its missing value instead of reading "b"
      // as one.
      if (std::strcmp(v->Name(), "key") == 0)
        return fail(v, "key '" + clip(key) + "' has no value");
      PlistValue value;
      if (!readValue(v, depth + 1, value)) return false;
      out.set(key, std::move(value));
      // Moves to the value so that the loop's own step lands on the next key.
      c = v;
    }
    return true;
  }

  std::string fault_;
  size_t values_ = 0;
};

}  // namespace

PlistValue readPlistData(const void* data, size_t size, const std::string& nameForLog) {
  // Size is checked before parsing, so an oversized file never costs the memory of an XML tree.
  if (size > PlistLimits::kMaxBytes) {
    ENGINE_LOGE("plist '%s': %zu bytes is over the limit of %zu", nameForLog.c_str(), size,
                PlistLimits::kMaxBytes);
    return {};
  }
  if (size == 0 || !data) {
    ENGINE_LOGE("plist '%s': empty file", nameForLog.c_str());
    return {};
  }
  tinyxml2::XMLDocument doc;
  // The size is passed along, so data needs no terminating zero.
  if (doc.Parse(static_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) {
    ENGINE_LOGE("plist '%s': not well-formed XML: %s (line %d)", nameForLog.c_str(),
                doc.ErrorName(), doc.ErrorLineNum());
    return {};
  }
  const tinyxml2::XMLElement* root = doc.RootElement();
  Reader reader;
  // The usual <plist> wrapper holds exactly one value; a bare <dict> is accepted too.
  if (root && std::strcmp(root->Name(), "plist") == 0) {
    const tinyxml2::XMLElement* only = root->FirstChildElement();
    if (!only) {
      ENGINE_LOGE("plist '%s': <plist> holds no value", nameForLog.c_str());
      return {};
    }
    if (only->NextSiblingElement()) {
      ENGINE_LOGE("plist '%s': <plist> holds more than one value (line %d)", nameForLog.c_str(),
                  only->NextSiblingElement()->GetLineNum());
      return {};
    }
    root = only;
  }
  PlistValue out;
  // A document without elements, such as one holding only a comment, has no root and leaves the
  // fault empty; the message below tells the two cases apart. On failure the partly filled out is
  // dropped.
  if (!root || !reader.readValue(root, 0, out)) {
    ENGINE_LOGE("plist '%s': %s", nameForLog.c_str(),
                reader.fault().empty() ? "no root element" : reader.fault().c_str());
    return {};
  }
  // The tree holds its own copies of all text, so it stays valid after doc is destroyed.
  return out;
}

PlistValue readPlistFile(const std::string& name) {
  std::vector<uint8_t> bytes;
  if (!FileUtils::instance().getFileData(name, bytes)) {
    ENGINE_LOGE("plist '%s': cannot read file (%s)", name.c_str(),
                FileUtils::instance().fullPathForFilename(name).c_str());
    return {};
  }
  // A file that was read but is empty is reported by readPlistData.
  return readPlistData(bytes.data(), bytes.size(), name);
}

PlistValue readPlistDictionaryFile(const std::string& name) {
  PlistValue v = readPlistFile(name);
  // A null result means the failure has already been logged, so only a wrong root type is reported
  // here.
  if (!v.isNull() && !v.isDictionary()) {
    ENGINE_LOGE("plist '%s': root is not a dictionary", name.c_str());
    return {};
  }
  return v;
}

// ---- brace strings ----

namespace {

// Pulls the numbers out of a brace string whose shape is fixed by `pattern`,
// where '#' stands for one number, e.g. "{{#,#},{#,#}}".
bool parseBraces(const std::string& s, const char* pattern, float* out, int count) {
  size_t i = 0;
  int n = 0;
  auto skipSpace = [&] {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  };
  for (const char* p = pattern; *p; ++p) {
    skipSpace();
    if (*p == '#') {
      // Takes the longest run of characters that can occur in a number and leaves the verdict to
      // parseDouble: "1-2" is taken whole and rejected, and the empty run in "{1,}" fails too.
      size_t start = i;
      while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '-' ||
                              s[i] == '+' || s[i] == '.' || s[i] == 'e' || s[i] == 'E'))
        ++i;
      double d = 0;
      if (!parseDouble(s.substr(start, i - start), d) || n >= count) return false;
      out[n++] = static_cast<float>(d);
    } else {
      if (i >= s.size() || s[i] != *p) return false;
      ++i;
    }
  }
  skipSpace();
  // Text left after the last brace makes the parse fail, as does a pattern with fewer numbers than
  // count.
  return i == s.size() && n == count;
}

}  // namespace

// out is assigned only once the whole string has matched, so a failed parse leaves the caller's
// value as it was. The size and rect versions behave the same way.
bool parseVec2String(const std::string& s, Vec2& out) {
  float v[2];
  if (!parseBraces(s, "{#,#}", v, 2)) return false;
  out = Vec2(v[0], v[1]);
  return true;
}

bool parseSizeString(const std::string& s, Size& out) {
  float v[2];
  if (!parseBraces(s, "{#,#}", v, 2)) return false;
  out = Size(v[0], v[1]);
  return true;
}

bool parseRectString(const std::string& s, Rect& out) {
  float v[4];
  // The numbers are passed on in reading order: "{{1,2},{30,40}}" becomes Rect(1, 2, 30, 40).
  if (!parseBraces(s, "{{#,#},{#,#}}", v, 4)) return false;
  out = Rect(v[0], v[1], v[2], v[3]);
  return true;
}

}  // namespace engine
