/*
 * Checks the plist reader and the value tree it returns, from XML text or files down to typed
 * lookups, and the parsers for brace strings such as {{1,2},{3,4}}. Most tests build a document in
 * memory, parse it under a chosen name and read values back through accessors that take a default.
 * Refused input has to give a null value and a log line with that name, which is why the failure
 * tests capture the log around the parse. The file test changes the global search paths and puts
 * them back itself, since these tests use no fixture.
 */
#include "engine/plist.h"

#include <gtest/gtest.h>

#include <string>

#include "asset_fixtures.h"
#include "engine/file_utils.h"

using engine::PlistValue;
using engine::readPlistData;
using Type = engine::PlistValue::Type;

namespace {

// Adds the XML declaration, the DOCTYPE and the plist element, so that a test spells out only the
// value it is about.
std::string wrap(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n" +
         body + "\n</plist>\n";
}

// The name does not select any input here; it is the label that the log checks look for when the
// text is refused.
PlistValue parse(const std::string& text, const std::string& name = "test.plist") {
  return readPlistData(text.data(), text.size(), name);
}

// `levels` dictionaries nested inside one another below the root dictionary.
std::string nestedDicts(int levels) {
  // The root comes on top of the count, so levels = 2 gives three dictionaries, one inside the
  // other, with the innermost one empty.
  std::string s = "<dict>";
  for (int i = 0; i < levels; ++i) s += "<key>k</key><dict>";
  for (int i = 0; i < levels; ++i) s += "</dict>";
  return wrap(s + "</dict>");
}

}  // namespace

TEST(Plist, ReadsEveryTypeWithNestingAndKeyOrder) {
  PlistValue v = parse(wrap(R"(
<dict>
  <key>zeta</key><string>text &amp; more</string>
  <key>count</key><integer>-42</integer>
  <key>big</key><integer>9000000000</integer>
  <key>ratio</key><real>1.5e2</real>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>when</key><date>2013-04-01T10:00:00Z</date>
  <key>blob</key><data>
    AAEC
    AwQ=
  </data>
  <!-- comments between entries are ignored -->
  <key>list</key>
  <array>
    <integer>1</integer>
    <string><![CDATA[a<b]]></string>
    <array><real>0.25</real></array>
    <dict><key>inner</key><string>deep</string></dict>
  </array>
  <key>empty</key><dict/>
  <key>alpha</key><string></string>
</dict>)"));
  ASSERT_TRUE(v.isDictionary());
  // The keys come back in document order, not sorted: zeta is first and alpha last.
  EXPECT_EQ(v.keys(), (std::vector<std::string>{"zeta", "count", "big", "ratio", "on", "off",
                                                "when", "blob", "list", "empty", "alpha"}));
  EXPECT_EQ(v["zeta"].type(), Type::String);
  EXPECT_EQ(v.getString("zeta"), "text & more");
  EXPECT_EQ(v["count"].type(), Type::Integer);
  EXPECT_EQ(v.getInt("count"), -42);
  // 9000000000 needs more than 32 bits, hence the 64-bit accessor.
  EXPECT_EQ(v["big"].asInt64(), 9000000000LL);
  EXPECT_EQ(v["ratio"].type(), Type::Real);
  EXPECT_DOUBLE_EQ(v.getDouble("ratio"), 150.0);
  EXPECT_EQ(v["on"].type(), Type::Boolean);
  EXPECT_TRUE(v.getBool("on"));
  // The default is true on purpose: only a false that was really read from the file can give false
  // here.
  EXPECT_FALSE(v.getBool("off", true));
  EXPECT_EQ(v["when"].type(), Type::Date);
  EXPECT_EQ(v.getString("when"), "2013-04-01T10:00:00Z");
  EXPECT_EQ(v["blob"].type(), Type::Data);
  // Data stays as its base64 text, with the line break and indentation inside the element removed.
  EXPECT_EQ(v.getString("blob"), "AAECAwQ=");

  const PlistValue& list = v.getArray("list");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.at(0).asInt(), 1);
  EXPECT_EQ(list.at(1).asString(), "a<b");
  ASSERT_TRUE(list.at(2).isArray());
  EXPECT_FLOAT_EQ(list.at(2).at(0).asFloat(), 0.25f);
  EXPECT_EQ(list.at(3).getString("inner"), "deep");
  // The list has four items, so index 4 is one past the end; it yields a null value and not a
  // failure.
  EXPECT_TRUE(list.at(4).isNull());

  EXPECT_TRUE(v["empty"].isDictionary());
  EXPECT_EQ(v["empty"].size(), 0u);
  EXPECT_EQ(v["alpha"].type(), Type::String);
  // A string that is present but empty wins over the default, which is for missing keys or
  // unsuitable types.
  EXPECT_EQ(v.getString("alpha", "default"), "");
}

TEST(Plist, ArrayRootAndBareDictionaryRoot) {
  PlistValue a = parse(wrap("<array><string>x</string><true/></array>"));
  ASSERT_TRUE(a.isArray());
  EXPECT_EQ(a.size(), 2u);
  // The text has neither an XML declaration nor a plist element around the dictionary, and is
  // still accepted.
  PlistValue d = parse("<dict><key>k</key><integer>3</integer></dict>");
  EXPECT_EQ(d.getInt("k"), 3);
}

TEST(Plist, RepeatedKeyKeepsFirstPlaceAndLastValue) {
  PlistValue v =
      parse(wrap("<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer>"
                 "<key>a</key><integer>3</integer></dict>"));
  EXPECT_EQ(v.keys(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(v.getInt("a"), 3);
  // Position 0 still belongs to a, but now holds 3: the later value replaced the 1 in place,
  // without a second entry.
  EXPECT_EQ(v.valueAt(0).asInt(), 3);
}

// Emitter files store numbers as <real>, <integer> or <string>; all must read alike.
TEST(Plist, TypedAccessorsConvertAndFallBack) {
  PlistValue v = parse(wrap(R"(
<dict>
  <key>s_int</key><string> 12 </string>
  <key>s_real</key><string>-2.75</string>
  <key>s_text</key><string>hello</string>
  <key>s_yes</key><string>YES</string>
  <key>s_no</key><string>no</string>
  <key>real</key><real>3.9</real>
  <key>int</key><integer>7</integer>
  <key>zero</key><integer>0</integer>
  <key>huge</key><integer>9000000000</integer>
  <key>int_as_real</key><integer>4.0</integer>
  <key>dict</key><dict/>
  <key>arr</key><array/>
</dict>)"));
  ASSERT_TRUE(v.isDictionary());
  // One row per key, with the result expected from each of the four accessors when they read that
  // same stored value.
  struct Case {
    const char* key;
    int i;
    float f;
    bool b;
    std::string s;
  };
  // Defaults used below: int -1, float -1, bool false, string "def".
  const Case cases[] = {
      {"s_int", 12, 12.0f, true, " 12 "},
      {"s_real", -2, -2.75f, true, "-2.75"},
      {"s_text", -1, -1.0f, false, "hello"},
      {"s_yes", -1, -1.0f, true, "YES"},
      {"s_no", -1, -1.0f, false, "no"},
      {"real", 3, 3.9f, true, "3.9"},
      {"int", 7, 7.0f, true, "7"},
      {"zero", 0, 0.0f, false, "0"},
      {"huge", -1, 9e9f, true, "9000000000"},  // does not fit an int
      {"int_as_real", 4, 4.0f, true, "4"},
      {"dict", -1, -1.0f, false, "def"},
      {"arr", -1, -1.0f, false, "def"},
      {"missing", -1, -1.0f, false, "def"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Conversion to int drops the fraction toward zero, so 3.9 gives 3 and "-2.75" gives -2. A
    // value that cannot be converted gives the default -1, as does 9000000000, which is too large.
    EXPECT_EQ(v.getInt(c.key, -1), c.i);
    EXPECT_FLOAT_EQ(v.getFloat(c.key, -1.0f), c.f);
    // Numbers count as true unless they are zero, also when stored as text; YES and no are
    // understood as words, and other text such as hello falls back to the default.
    EXPECT_EQ(v.getBool(c.key, false), c.b);
    EXPECT_EQ(v.getString(c.key, "def"), c.s);
  }
  EXPECT_TRUE(v.getBool("missing", true));
  EXPECT_TRUE(v.getDict("dict").isDictionary());
  EXPECT_TRUE(v.getDict("arr").isDictionary());  // wrong type: the empty dictionary
  EXPECT_EQ(v.getDict("arr").size(), 0u);
  EXPECT_TRUE(v.getArray("missing").isArray());
  // Lookups on a non-dictionary are safe.
  EXPECT_EQ(v["int"].getInt("x", 5), 5);
  EXPECT_TRUE(v["int"]["x"].isNull());
}

TEST(Plist, DepthLimit) {
  // The limit counts levels below the root: limit nested dictionaries plus the root are accepted,
  // and one more level is refused.
  const int limit = engine::PlistLimits::kMaxDepth;
  EXPECT_TRUE(parse(nestedDicts(limit)).isDictionary());

  assets_test::LogCapture log;
  EXPECT_TRUE(parse(nestedDicts(limit + 1), "deep.plist").isNull());
  EXPECT_EQ(log.count({"deep.plist", "nesting deeper than 64"}), 1u);

  // Far deeper than any limit: refused by the XML parser without a stack overflow.
  std::string huge = "<plist>";
  // These tags are never closed. What matters is that the parse returns at all, with a null value
  // and a single log line.
  for (int i = 0; i < 100000; ++i) huge += "<array>";
  EXPECT_TRUE(parse(huge, "huge.plist").isNull());
  EXPECT_EQ(log.count({"huge.plist"}), 1u);
}

TEST(Plist, MalformedInputGivesNullAndOneLineNamingFileAndFault) {
  struct Case {
    const char* text;
    const char* fault;  // a piece of the expected log line
  };
  const Case cases[] = {
      {"", "empty"},
      {"not xml at all", "not well-formed"},
      {"<plist><dict><key>a</key><string>x</dict></plist>", "not well-formed"},
      {"<plist></plist>", "holds no value"},
      {"<plist><true/><false/></plist>", "more than one value"},
      {"<plist><dict><key>a</key></dict></plist>", "key 'a' has no value"},
      {"<plist><dict><key>a</key><key>b</key><true/></dict></plist>", "key 'a' has no value"},
      {"<plist><dict><string>x</string></dict></plist>", "where a <key> was expected"},
      {"<plist><array><foo/></array></plist>", "unknown element <foo>"},
      {"<plist><integer>12abc</integer></plist>", "bad <integer> '12abc'"},
      {"<plist><integer></integer></plist>", "bad <integer>"},
      {"<plist><real>1.2.3</real></plist>", "bad <real>"},
      {"<plist><real>inf</real></plist>", "bad <real>"},
      {"<plist><array>\n<real>nan</real></array></plist>", "at line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new capture for each case keeps the line count below from including the lines of earlier
    // cases.
    assets_test::LogCapture log;
    EXPECT_TRUE(parse(c.text, "broken.plist").isNull());
    // Exactly one line is expected, so a fault must not be reported again by outer levels while
    // the parse unwinds.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.count({"broken.plist", c.fault}), 1u) << log.lines[0];
  }
}

TEST(Plist, RefusesOversizedInput) {
  // One byte over the limit is enough. The content is only spaces, so the size has to be reported
  // before the missing value is.
  std::string big(engine::PlistLimits::kMaxBytes + 1, ' ');
  assets_test::LogCapture log;
  EXPECT_TRUE(parse(big, "big.plist").isNull());
  EXPECT_EQ(log.count({"big.plist", "over the limit"}), 1u);

  std::string many = "<plist><array>";
  // The array counts as one value.
  for (size_t i = 1; i < engine::PlistLimits::kMaxValues; ++i) many += "<true/>";
  // Makes sure the byte limit cannot be the reason for the refusal below, which is meant to test
  // the value count alone.
  ASSERT_LT(many.size(), engine::PlistLimits::kMaxBytes);
  // With the limit at 500000, the loop adds 499999 elements and the array makes it 500000, which
  // just fits. The size therefore reads 499999, and one more element tips it over.
  EXPECT_EQ(parse(many + "</array></plist>").size(), engine::PlistLimits::kMaxValues - 1);
  EXPECT_TRUE(parse(many + "<true/></array></plist>", "many.plist").isNull());
  EXPECT_EQ(log.count({"many.plist", "more than 500000 values"}), 1u);
}

TEST(Plist, ReadsFilesThroughSearchPathsAndNamesMissingOnes) {
  testsupport::TempDir dir("engine_assets");
  dir.write("sub/conf.plist", wrap("<dict><key>n</key><integer>5</integer></dict>"));
  dir.write("sub/list.plist", wrap("<array/>"));
  auto& fu = engine::FileUtils::instance();
  // The search paths belong to a process-wide object, so they are saved here and restored at the
  // end; otherwise later tests would search this test's scratch folder.
  std::vector<std::string> saved = fu.searchPaths();
  fu.setSearchPaths({dir.path() + "/sub"});

  EXPECT_EQ(engine::readPlistFile("conf.plist").getInt("n"), 5);
  EXPECT_TRUE(engine::readPlistFile("list.plist").isArray());
  {
    assets_test::LogCapture log;
    // The same file was accepted as an array just above; this variant also insists on a dictionary
    // at the root.
    EXPECT_TRUE(engine::readPlistDictionaryFile("list.plist").isNull());
    EXPECT_EQ(log.count({"list.plist", "not a dictionary"}), 1u);
  }
  {
    assets_test::LogCapture log;
    EXPECT_TRUE(engine::readPlistFile("nowhere.plist").isNull());
    EXPECT_EQ(log.count({"nowhere.plist", "cannot read"}), 1u);
  }
  fu.setSearchPaths(saved);
}

TEST(Plist, BuildsValuesInCode) {
  PlistValue d;
  // A default-constructed value turns into a dictionary at its first set.
  d.set("a", PlistValue::makeInteger(1));
  // set returns the stored element itself, so the append lands in the array inside d and not in a
  // copy.
  d.set("b", PlistValue::makeArray()).append(PlistValue::makeString("x"));
  d.set("a", PlistValue::makeReal(2.5));
  EXPECT_TRUE(d.isDictionary());
  EXPECT_EQ(d.keys(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FLOAT_EQ(d.getFloat("a"), 2.5f);
  EXPECT_EQ(d.getArray("b").at(0).asString(), "x");
}

TEST(BraceStrings, ParseValidAndRefuseTheRest) {
  // Shared by both tables: rectangles use all four numbers, points only the first two. Refused
  // rows leave them at zero, and those are not compared.
  struct Case {
    const char* text;
    bool ok;
    float v[4];
  };
  const Case rects[] = {
      {"{{1,2},{3,4}}", true, {1, 2, 3, 4}},
      {" { { -1.5 , 2e1 } , { 30 , 0.25 } } ", true, {-1.5f, 20, 30, 0.25f}},
      {"{{+1,2},{3,4}}", true, {1, 2, 3, 4}},
      {"{{1,2},{3}}", false, {}},
      {"{{1,2},{3,4,5}}", false, {}},
      {"{{1,2},{3,4}", false, {}},
      {"{{1,2},{3,4}}x", false, {}},
      {"{1,2,3,4}", false, {}},
      {"{{a,2},{3,4}}", false, {}},
      {"{{1,,2},{3,4}}", false, {}},
      {"{{1-2,2},{3,4}}", false, {}},
      {"{{nan,2},{3,4}}", false, {}},
      {"", false, {}},
  };
  for (const Case& c : rects) {
    SCOPED_TRACE(c.text);
    // The value -9 appears in no row, so any write by a refused parse would show.
    engine::Rect r(-9, -9, -9, -9);
    ASSERT_EQ(engine::parseRectString(c.text, r), c.ok);
    if (c.ok) {
      EXPECT_EQ(r, engine::Rect(c.v[0], c.v[1], c.v[2], c.v[3]));
    } else {
      EXPECT_EQ(r, engine::Rect(-9, -9, -9, -9));  // untouched
    }
  }
  const Case points[] = {
      {"{3,-4}", true, {3, -4}}, {" {0.5, 7} ", true, {0.5f, 7}},
      {"{3}", false, {}},        {"{3,4},", false, {}},
      {"3,4", false, {}},        {"{{3,4}}", false, {}},
  };
  for (const Case& c : points) {
    SCOPED_TRACE(c.text);
    engine::Vec2 p(-9, -9);
    engine::Size s(-9, -9);
    // Points and sizes have the same text form, so each row is run through both parsers and they
    // must agree on what they accept.
    ASSERT_EQ(engine::parseVec2String(c.text, p), c.ok);
    ASSERT_EQ(engine::parseSizeString(c.text, s), c.ok);
    if (c.ok) {
      EXPECT_EQ(p, engine::Vec2(c.v[0], c.v[1]));
      EXPECT_EQ(s, engine::Size(c.v[0], c.v[1]));
    } else {
      EXPECT_EQ(p, engine::Vec2(-9, -9));
    }
  }
}
