/*
 * Checks how labels measure, wrap and draw text, and how they cope with missing or damaged fonts.
 * Most expectations compare one label with another, or with the label's own line height and line
 * widths, so they don't depend on exact glyph metrics. Drawing is checked by visiting a node tree
 * with a recording renderer and reading the text run it collected. Font fallback is checked
 * through captured log lines, and the decoder, font loader and layout functions beneath the labels
 * are also called directly.
 */
#include "engine/label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/file_utils.h"
#include "engine_test_env.h"
#include "font_metrics.h"
#include "recording_renderer.h"

using namespace engine;

namespace {

class LabelTest : public testsupport::EngineTest {
 protected:
  static Size sizeOf(const std::string& text, float size = 24) {
    return Label::create(text, kDefaultFontFile, size)->getContentSize();
  }
  // Counts matching lines, not occurrences: a line that holds the needle twice adds one.
  static size_t linesContaining(const testsupport::LogCapture& log, const std::string& needle) {
    size_t n = 0;
    for (const std::string& l : log.lines) n += l.find(needle) != std::string::npos;
    return n;
  }
};

TEST_F(LabelTest, SingleLineGrowsWithTheTextAndTheFontSize) {
  Label* l = Label::create("A", kDefaultFontFile, 24);
  const float lh = l->lineHeight();
  EXPECT_GE(lh, 24.0f);
  EXPECT_LE(lh, 36.0f);
  EXPECT_EQ(l->getContentSize().height, lh);
  float previous = 0;
  // Each string extends the one before it, so the width has to grow strictly at every step.
  for (const char* text : {"i", "iA", "iAW", "iAW iAW"}) {
    float w = sizeOf(text).width;
    EXPECT_GT(w, previous) << text;
    previous = w;
  }
  // Advances add up (no wrapping, no kerning), and scale with the size.
  EXPECT_NEAR(sizeOf("WWWW").width, 4 * Label::create("W", kDefaultFontFile, 24)->lineWidths()[0],
              1.0f);
  EXPECT_NEAR(sizeOf("Hello", 48).width, 2 * sizeOf("Hello", 24).width, 2.0f);
  EXPECT_NEAR(Label::create("x", kDefaultFontFile, 48)->lineHeight(), 2 * lh, 1.0f);
  // Empty text has no height either, rather than the height of one blank line.
  EXPECT_EQ(sizeOf(""), Size(0, 0));

  // Changing the text or the size re-measures.
  l->setString("AAAA");
  EXPECT_EQ(l->getString(), "AAAA");
  // The tolerance is wide because any rounding in the single "A" is multiplied by four.
  EXPECT_NEAR(l->getContentSize().width, 4 * sizeOf("A").width, 4.0f);
  l->setFontSize(12);
  EXPECT_LT(l->getContentSize().height, lh);
}

TEST_F(LabelTest, NewlinesAndUtf8) {
  Label* two = Label::create("A\nBB", kDefaultFontFile, 20);
  ASSERT_EQ(two->lines().size(), 2u);
  EXPECT_EQ(two->lines()[1], "BB");
  EXPECT_EQ(two->getContentSize().height, 2 * two->lineHeight());
  // The box is as wide as its widest line, here the second.
  EXPECT_EQ(two->getContentSize().width, sizeOf("BB", 20).width);

  // Two-byte characters measure as one glyph each.
  Label* accented = Label::create("h\xc3\xa9llo", kDefaultFontFile, 24);
  EXPECT_EQ(accented->lines()[0], "h\xc3\xa9llo");
  EXPECT_NEAR(accented->getContentSize().width, sizeOf("hello").width, 1.0f);

  // Malformed UTF-8 and characters the font lacks still measure.
  for (const char* text : {"\xff\xfe"
                           "ab",
                           "\xe6\x97\xa5\xe6\x9c\xac", "abc\xe2\x82", "\xf4\x90\x80\x80"}) {
    // The four texts are bytes that can't occur in UTF-8 followed by "ab", two CJK characters, a
    // three-byte sequence cut off after two bytes, and a sequence that would decode to 0x110000,
    // just past the Unicode limit. The first literal is split because "\xfeab" would be read as
    // one hex escape.
    Label* l = Label::create(text, kDefaultFontFile, 24);
    EXPECT_GT(l->getContentSize().width, 0) << "text of " << std::string(text).size() << " bytes";
    EXPECT_EQ(l->lines().size(), 1u);
  }
  // One character of each encoded length, from one byte to four.
  EXPECT_EQ(text::decodeUtf8("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"),
            (std::vector<unsigned>{'a', 0xe9, 0x20ac, 0x1f600}));
  // C0 AF would give 0x2F, a slash, if overlong forms were accepted. Instead each of the two bytes
  // becomes its own U+FFFD and decoding resumes at 'b'.
  EXPECT_EQ(text::decodeUtf8("\xc0\xaf"
                             "b"),
            (std::vector<unsigned>{0xfffd, 0xfffd, 'b'}))
      << "an overlong encoding is not a '/'";
}

TEST_F(LabelTest, DimensionsWrapAtWordsAndSetTheBox) {
  const std::string text = "the quick brown fox jumps over the lazy dog";
  // A height of 0 leaves the box open downwards: the width stays at 120 even if the lines are
  // shorter, and the height follows the line count.
  Label* l = Label::create(text, kDefaultFontFile, 20, Size(120, 0));
  EXPECT_EQ(l->getContentSize().width, 120);
  ASSERT_GT(l->lines().size(), 2u);
  std::string joined;
  for (size_t i = 0; i < l->lines().size(); ++i) {
    EXPECT_LE(l->lineWidths()[i], 120.01f) << l->lines()[i];
    // The space at a break belongs to neither line, so joining with single spaces must give back
    // the original text.
    joined += (i ? " " : "") + l->lines()[i];
    // A line plus the next word would not have fitted.
    if (i + 1 < l->lines().size()) {
      // If the next line is a single word, find() returns npos and substr() takes the whole line.
      std::string next = l->lines()[i + 1].substr(0, l->lines()[i + 1].find(' '));
      EXPECT_GT(sizeOf(l->lines()[i] + " " + next, 20).width, 120) << l->lines()[i];
    }
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(l->getContentSize().height, l->lines().size() * l->lineHeight());

  l->setDimensions(Size(120, 50));
  EXPECT_EQ(l->getContentSize(), Size(120, 50)) << "a full box replaces the measured size";
  // An empty size turns wrapping off, so the text returns to one line and its measured size.
  l->setDimensions(Size());
  EXPECT_EQ(l->lines().size(), 1u);
  EXPECT_EQ(l->getContentSize(), sizeOf(text, 20));

  // A word wider than the box breaks between characters.
  const std::string word = "abcdefghijklmnopqrstuvwxyz";
  Label* w = Label::create(word, kDefaultFontFile, 20, Size(50, 0));
  ASSERT_GT(w->lines().size(), 1u);
  std::string glued;
  for (size_t i = 0; i < w->lines().size(); ++i) {
    EXPECT_LE(w->lineWidths()[i], 50.01f);
    // An empty line would mean a break that placed no character. The pieces are glued without
    // spaces, since a break inside a word drops nothing.
    EXPECT_FALSE(w->lines()[i].empty());
    glued += w->lines()[i];
  }
  EXPECT_EQ(glued, word);
}

TEST_F(LabelTest, TextRunCarriesEverythingTheBackendNeeds) {
  RefPtr<Node> parent(Node::create());
  parent->setCascadeOpacityEnabled(true);
  parent->setOpacity(128);
  Label* l = Label::create("Hi", kDefaultFontFile, 30, Size(200, 40), TextAlignH::Right,
                           TextAlignV::Bottom);
  l->setColor(Color3B(10, 20, 30));
  l->setOpacity(200);
  l->setPosition(320, 480);
  parent->addChild(l);
  nodetest::RecordingRenderer r;
  parent->visit(r);
  ASSERT_EQ(r.texts.size(), 1u);
  const TextRun& run = r.texts[0];
  EXPECT_EQ(run.text, "Hi");
  EXPECT_EQ(run.fontFile, l->usedFontFile());
  EXPECT_NE(run.fontFile.find("fonts/DejaVuSans.ttf"), std::string::npos) << run.fontFile;
  EXPECT_EQ(run.fontSize, 30);
  EXPECT_EQ(run.box, Size(200, 40));
  EXPECT_TRUE(run.wrap);
  EXPECT_EQ(run.alignH, TextAlignH::Right);
  EXPECT_EQ(run.alignV, TextAlignV::Bottom);
  // The parent's opacity cascades into the alpha: 200 x 128 / 255 = 100.4, kept as 100. The colour
  // is the label's own.
  EXPECT_TRUE(run.color == Color4B(10, 20, 30, 100));
  Vec2 origin = run.transform.apply(Vec2(0, 0));
  // 320 - 200 / 2 = 220 across and 480 - 40 / 2 = 460 down the other axis.
  EXPECT_FLOAT_EQ(origin.x, 220);  // centre anchor: the box's corner is half the box away
  EXPECT_FLOAT_EQ(origin.y, 460);

  l->setHorizontalAlignment(TextAlignH::Left);
  l->setVerticalAlignment(TextAlignV::Center);
  l->setDimensions(Size());
  r.texts.clear();
  parent->visit(r);
  ASSERT_EQ(r.texts.size(), 1u);
  EXPECT_EQ(r.texts[0].alignH, TextAlignH::Left);
  EXPECT_EQ(r.texts[0].alignV, TextAlignV::Center);
  EXPECT_FALSE(r.texts[0].wrap);
  // Without dimensions the run still carries a box, namely the measured text.
  EXPECT_EQ(r.texts[0].box, l->textSize());

  r.texts.clear();
  l->setString("");
  parent->visit(r);
  EXPECT_TRUE(r.texts.empty()) << "nothing to draw for empty text";
}

TEST_F(LabelTest, MissingFontFallsBackWithOneLogLine) {
  testsupport::LogCapture log;
  Label* a = Label::create("Hello", "nodes_test_missing.ttf", 24);
  Label* b = Label::create("Hello again", "nodes_test_missing.ttf", 24);
  // Two labels ask for the same missing font, yet it is reported once. getFontName() keeps the
  // requested name, while usedFontFile() tells what was really loaded.
  EXPECT_EQ(linesContaining(log, "nodes_test_missing.ttf"), 1u);
  EXPECT_EQ(a->getFontName(), "nodes_test_missing.ttf");
  EXPECT_EQ(a->usedFontFile(), Label::create("x", kDefaultFontFile, 24)->usedFontFile());
  EXPECT_EQ(a->getContentSize(), sizeOf("Hello"));
  EXPECT_GT(b->getContentSize().width, a->getContentSize().width);

  // A name without extension finds the .ttf through the search paths, silently.
  std::vector<std::string> old = FileUtils::instance().searchPaths();
  FileUtils::instance().setSearchPaths({"fonts"});
  // Drops the fallback message from above, so the emptiness check covers just the lookup of the
  // bare name.
  log.lines.clear();
  Label* bare = Label::create("Hello", "DejaVuSans-Bold", 24);
  // The search paths live in a shared instance, so they are put back before any expectation runs.
  FileUtils::instance().setSearchPaths(old);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_NE(bare->usedFontFile().find("DejaVuSans-Bold.ttf"), std::string::npos);
  EXPECT_GT(bare->getContentSize().width, sizeOf("Hello").width) << "bold is wider";
}

// Unlike the missing font above, this file exists but holds no usable font. The log must give its
// full path, and the label must measure as it does with the default font.
TEST_F(LabelTest, BrokenFontFileFallsBackWithItsName) {
  auto dir = std::filesystem::temp_directory_path() / "engine_nodes_label_test";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "broken.ttf").string();
  {
    std::ofstream out(path, std::ios::binary);
    out << "\x00\x01\x00\x00\x00\x05 not really a font";
  }
  testsupport::LogCapture log;
  Label* l = Label::create("Hello", path, 24);
  EXPECT_EQ(linesContaining(log, path), 1u);
  EXPECT_EQ(l->getContentSize(), sizeOf("Hello"));
  std::filesystem::remove_all(dir);
}

// Damaged copies of the bundled font: the checks must refuse them or measure
// safely (run under AddressSanitizer to see stray reads).
TEST_F(LabelTest, DamagedFontTablesNeverBreakMeasuring) {
  std::vector<uint8_t> raw;
  ASSERT_TRUE(FileUtils::instance().getFileData(kDefaultFontFile, raw));
  const std::vector<unsigned char> font(raw.begin(), raw.end());
  std::string error;
  // The intact font must load first, or the refusals below would prove nothing about the damage.
  ASSERT_NE(text::loadFontFace(font, error), nullptr) << error;

  // Byte ranges stb reads while measuring: the directory and the metric tables.
  auto u16 = [&](size_t at) { return unsigned(font[at] << 8 | font[at + 1]); };
  // Font files store numbers big-endian, so the high half comes first: bytes 00 01 00 00 make
  // 65536.
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) << 16 | u16(at + 2); };
  // The directory is a 12-byte header, with the table count at byte 4, plus 16 bytes per table;
  // ten tables would take 172 bytes.
  std::vector<std::pair<size_t, size_t>> regions = {{0, 12 + 16 * u16(4)}};
  for (unsigned i = 0; i < u16(4); ++i) {
    std::string tag(reinterpret_cast<const char*>(&font[12 + 16 * i]), 4);
    if (tag == "cmap" || tag == "head" || tag == "hhea" || tag == "hmtx" || tag == "maxp") {
      // A directory record holds the tag at 0, the table's offset at 8 and its length at 12.
      uint32_t off = u32(12 + 16 * i + 8), len = u32(12 + 16 * i + 12);
      // The cap aims the damage at the first 4096 bytes of a long table. A region's length is the
      // divisor when a byte is picked below, so it must not be zero.
      regions.push_back({off, std::min<size_t>(len, 4096)});
    }
  }
  // The fixed seed repeats the same damage on every run, so a reported round number can be
  // reproduced.
  std::mt19937 rng(1234);
  int refused = 0, measured = 0;
  const unsigned probes[] = {0, 'A', 'z', ' ', 0xe9, 0x20ac, 0x4e2d, 0xfffd, 0xffff, 0x1f600};
  for (int round = 0; round < 600; ++round) {
    std::vector<unsigned char> bad = font;
    // Rounds 9, 19 and so on up to 599 are cut to less than an eighth of the font, possibly to
    // nothing; the other 540 get one to four random bytes overwritten.
    if (round % 10 == 9) {
      bad.resize(rng() % (font.size() / 8));  // cut short
    } else {
      auto& reg = regions[rng() % regions.size()];
      for (int k = 0, n = 1 + rng() % 4; k < n; ++k) {
        bad[reg.first + rng() % reg.second] = static_cast<unsigned char>(rng());
      }
    }
    auto face = text::loadFontFace(std::move(bad), error);
    // Either outcome is fine for a single round: a refusal with a message, or a face whose
    // measurements stay finite.
    if (!face) {
      ++refused;
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++measured;
    for (unsigned cp : probes) {
      float a = text::advance(face.get(), cp, 24);
      ASSERT_TRUE(std::isfinite(a) && a >= 0) << "round " << round;
    }
    text::TextLayout layout = text::layoutText(face.get(), "Hello \xe2\x82\xac world", 24, 60);
    ASSERT_TRUE(std::isfinite(layout.size.width) && std::isfinite(layout.size.height));
  }
  // Both outcomes must occur over the 600 rounds, or one half of the loop would have gone
  // untested.
  EXPECT_GT(refused, 0);
  EXPECT_GT(measured, 0);
}

TEST_F(LabelTest, BitmapFontLabelDrawsWithAMappedTtf) {
  LabelBMFont* l = LabelBMFont::create("1234", "fonts/score.fnt");
  EXPECT_STREQ(l->typeName(), "LabelBMFont");
  EXPECT_EQ(l->getString(), "1234");
  EXPECT_EQ(l->getFntFile(), "fonts/score.fnt");
  EXPECT_EQ(l->getFontName(), kDefaultFontFile);
  EXPECT_EQ(l->getFontSize(), kBitmapFontSize);
  // The .fnt name is mapped to the default font, so the label measures like a plain one at
  // kBitmapFontSize.
  EXPECT_EQ(l->getContentSize(), sizeOf("1234", kBitmapFontSize));
  l->setString("12345678");
  EXPECT_GT(l->getContentSize().width, sizeOf("1234", kBitmapFontSize).width);

  // A name that is already a TrueType file is kept as it is, even with an upper-case extension.
  EXPECT_EQ(LabelBMFont::fontForFnt("fonts/DejaVuSans-Bold.TTF"), "fonts/DejaVuSans-Bold.TTF");
  EXPECT_EQ(LabelBMFont::fontForFnt("numbers.fnt"), kDefaultFontFile);
  l->setFntFile(kDefaultBoldFontFile);
  EXPECT_EQ(l->getFontName(), kDefaultBoldFontFile);
  EXPECT_NE(l->usedFontFile().find("DejaVuSans-Bold.ttf"), std::string::npos);
}

}  // namespace
