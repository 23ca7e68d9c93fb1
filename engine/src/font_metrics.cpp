/*
 * Measures text and breaks it into lines with the metrics of TrueType fonts. FontLibrary finds a
 * font file, loads it once and falls back to a default; loadFontFace checks the bytes before
 * stb_truetype parses them. layoutText decodes UTF-8 to code points, asks advance for each width
 * and encodes the finished lines again. A null face is allowed throughout measuring and gives
 * rough metrics based on the font size alone.
 */
#include "font_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/log.h"

// stb asserts on cmap formats it does not handle; we validate and carry on instead.
#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC  // private to this file, so no other user of stb clashes with it
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine {
namespace text {

// The vector must not be resized or replaced once info is set up, as that would leave stb's
// pointers dangling.
struct FontFace {
  std::vector<unsigned char> bytes;  // stb keeps pointers into these
  stbtt_fontinfo info{};
  float unitsToEm = 0;  // scale for an em of 1 point
  int ascent = 0, descent = 0, lineGap = 0;
  unsigned numGlyphs = 0;
  unsigned numLongMetrics = 0;
  std::map<unsigned, float> advanceCache;  // code point -> advance in font units
};

namespace {

// Font files store numbers with the high byte first: 0x12 0x34 reads as 0x1234. These helpers do
// no bounds checks, so callers compare against the size beforehand.
uint16_t u16(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}
uint32_t u32(const std::vector<unsigned char>& b, size_t at) {
  return (static_cast<uint32_t>(b[at]) << 24) | (static_cast<uint32_t>(b[at + 1]) << 16) |
         (static_cast<uint32_t>(b[at + 2]) << 8) | b[at + 3];
}
void put16(std::vector<unsigned char>& b, size_t at, unsigned v) {
  b[at] = static_cast<unsigned char>(v >> 8);
  b[at + 1] = static_cast<unsigned char>(v);
}

struct Table {
  uint32_t offset = 0, length = 0;
  bool found = false;
};

// Checks the parts of a font that stb reads while measuring, so a hostile file
// cannot send it outside the buffer. Fixes the format-4 search fields in place
// (stb trusts them for its binary search).
bool validate(std::vector<unsigned char>& b, std::string& error, unsigned& numGlyphs,
              unsigned& numLong) {
  const uint64_t size = b.size();
  // Each early return stores the message and then yields false through the comma operator.
  if (size < 12) return error = "too short for a font", false;
  uint32_t magic = u32(b, 0);
  if (magic != 0x00010000u && magic != 0x74727565u /* 'true' */) {
    return error = "not a TrueType font", false;
  }
  unsigned numTables = u16(b, 4);
  if (12 + 16ull * numTables > size) return error = "table directory past the end", false;
  Table cmap, head, hhea, hmtx, maxp, loca, glyf;
  for (unsigned i = 0; i < numTables; ++i) {
    size_t rec = 12 + 16 * i;
    uint32_t off = u32(b, rec + 8), len = u32(b, rec + 12);
    // Summed in 64 bits, because a large offset plus length would wrap in 32 bits and pass the
    // test.
    if (uint64_t(off) + len > size) return error = "a table lies past the end", false;
    Table t{off, len, true};
    const char* tag = reinterpret_cast<const char*>(&b[rec]);
    // stb takes the first table of a tag; so do we.
    auto take = [&](const char* name, Table& slot) {
      if (!slot.found && std::memcmp(tag, name, 4) == 0) slot = t;
    };
    take("cmap", cmap);
    take("head", head);
    take("hhea", hhea);
    take("hmtx", hmtx);
    take("maxp", maxp);
    take("loca", loca);
    take("glyf", glyf);
  }
  if (!cmap.found || !head.found || !hhea.found || !hmtx.found || !loca.found || !glyf.found) {
    return error = "a required table is missing", false;
  }
  // The minimum lengths cover the fixed fields read from these tables, such as the metric count at
  // bytes 34 and 35 of hhea.
  if (head.length < 54 || hhea.length < 36 || (maxp.found && maxp.length < 6) || cmap.length < 4) {
    return error = "a table is too short", false;
  }
  if (u16(b, head.offset + 18) == 0) return error = "zero units per em", false;
  // Without a maxp table the glyph count is unknown, so the largest 16-bit number serves as the
  // limit.
  numGlyphs = maxp.found ? u16(b, maxp.offset + 4) : 0xffff;
  numLong = u16(b, hhea.offset + 34);
  // A long metric takes four bytes. At least one is required because advance uses numLongMetrics -
  // 1 as an index.
  if (numLong == 0 || 4ull * numLong > hmtx.length) {
    return error = "horizontal metrics do not fit their table", false;
  }
  unsigned encodings = u16(b, cmap.offset + 2);
  if (4 + 8ull * encodings > cmap.length) return error = "cmap records past the table", false;
  // Every subtable stb might choose must be sound.
  for (unsigned i = 0; i < encodings; ++i) {
    // Each 8-byte record ends in a 4-byte offset counted from the start of the cmap table.
    uint64_t at = uint64_t(cmap.offset) + u32(b, cmap.offset + 4 + 8 * i + 4);
    if (at + 4 > size) return error = "cmap subtable past the end", false;
    unsigned format = u16(b, at);
    if (format == 0) {
      if (at + u16(b, at + 2) > size || at + 6 > size) return error = "cmap format 0 cut", false;
    } else if (format == 6) {
      if (at + 10 > size || at + 10 + 2ull * u16(b, at + 8) > size) {
        return error = "cmap format 6 cut", false;
      }
    } else if (format == 4) {
      if (at + 14 > size) return error = "cmap format 4 cut", false;
      // The field holds twice the number of segments. A 14-byte header, 2 bytes of padding and
      // four 2-byte arrays make up the 16 + 8 * seg bytes required below.
      unsigned seg = u16(b, at + 6) / 2;
      if (seg == 0 || at + 16 + 8ull * seg > size) return error = "cmap format 4 cut", false;
      // A last segment ending at 0xffff guarantees that a search by end code finds a segment for
      // any 16-bit character.
      if (u16(b, at + 14 + 2 * (seg - 1)) != 0xffff) {
        return error = "cmap format 4 lacks its final segment", false;
      }
      unsigned prev = 0;
      for (unsigned s = 0; s < seg; ++s) {
        unsigned end = u16(b, at + 14 + 2 * s);
        // The binary search over end codes needs them in ascending order.
        if (s > 0 && end < prev) return error = "cmap format 4 segments out of order", false;
        prev = end;
        unsigned start = u16(b, at + 16 + 2 * seg + 2 * s);
        // A nonzero range offset counts from its own position in the file. With roAt 100, offset
        // 20 and characters 65 to 90, the last glyph index occupies bytes 170 and 171, so the file
        // must have at least 172 bytes.
        uint64_t roAt = at + 16 + 6ull * seg + 2 * s;
        unsigned ro = u16(b, roAt);
        if (ro != 0 && start <= end && roAt + ro + 2ull * (end - start) + 2 > size) {
          return error = "cmap format 4 glyph array past the end", false;
        }
      }
      // Finds the largest power of two not above seg. Five segments give pow 4 and sel 2, so the
      // stored fields become 8, 2 and 2.
      unsigned pow = 1, sel = 0;
      while (pow * 2 <= seg) {
        pow *= 2;
        ++sel;
      }
      put16(b, at + 8, 2 * pow);
      put16(b, at + 10, sel);
      put16(b, at + 12, 2 * (seg - pow));
    } else if (format == 12 || format == 13) {
      if (at + 16 > size || at + 16 + 12ull * u32(b, at + 12) > size) {
        return error = "cmap format 12 cut", false;
      }
    }
    // Other formats map nothing in stb.
  }
  return true;
}

}  // namespace

void FontFaceDeleter::operator()(FontFace* f) const { delete f; }

FontFacePtr loadFontFace(std::vector<unsigned char> bytes, std::string& error) {
  FontFacePtr face(new FontFace());
  // The bytes move into their final home before stb sees them, since info will point into this
  // buffer.
  face->bytes = std::move(bytes);
  // Must come before stbtt_InitFont, which reads offsets from the file without checking them
  // against its size.
  if (!validate(face->bytes, error, face->numGlyphs, face->numLongMetrics)) return nullptr;
  if (!stbtt_InitFont(&face->info, face->bytes.data(), 0)) {
    error = "font tables not understood";
    return nullptr;
  }
  face->unitsToEm = stbtt_ScaleForMappingEmToPixels(&face->info, 1.0f);
  stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
  return face;
}

// Returns the width in the units of fontSize. The cache holds unscaled font units, so one entry
// serves every size: 1024 units in a 2048-unit em at size 20 give 10.
float advance(const FontFace* face, unsigned codepoint, float fontSize) {
  if (!face) return codepoint == '\t' ? fontSize * 2 : fontSize * 0.5f;
  auto* f = const_cast<FontFace*>(face);  // the cache is not part of the face's meaning
  auto it = f->advanceCache.find(codepoint);
  if (it == f->advanceCache.end()) {
    int glyph =
        codepoint > 0x10ffff ? 0 : stbtt_FindGlyphIndex(&f->info, static_cast<int>(codepoint));
    // Glyph 0 is the font's picture for missing characters and replaces an index outside the font.
    if (glyph < 0 || static_cast<unsigned>(glyph) >= f->numGlyphs) glyph = 0;
    // Glyphs past the long metrics share the last advance.
    int metricGlyph = std::min(static_cast<unsigned>(glyph), f->numLongMetrics - 1);
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&f->info, metricGlyph, &adv, &lsb);
    it = f->advanceCache.emplace(codepoint, static_cast<float>(std::max(adv, 0))).first;
  }
  return it->second * f->unitsToEm * fontSize;
}

float lineHeight(const FontFace* face, float fontSize) {
  if (!face) return std::ceil(fontSize * 1.2f);
  // Descent is normally negative, so subtracting it adds height: ascent 1900, descent -500 and no
  // gap in a 2048-unit em at size 20 give 23.4, rounded up to 24.
  float h = (face->ascent - face->descent + face->lineGap) * face->unitsToEm * fontSize;
  // Written as a negation so that a NaN takes the fallback as well.
  if (!(h > 0)) h = fontSize * 1.2f;
  return std::ceil(h);
}

// Reads the sequence length from the lead byte and then adds six bits per following byte: E2 82 AC
// becomes 0x20AC. A malformed sequence yields U+FFFD and only its first byte is skipped, so valid
// text right after it is not swallowed.
std::vector<unsigned> decodeUtf8(const std::string& s) {
  std::vector<unsigned> out;
  out.reserve(s.size());
  size_t i = 0, n = s.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(s[i]);
    unsigned cp = 0;
    int extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xe0) == 0xc0) {
      cp = c & 0x1f;
      extra = 1;
    } else if ((c & 0xf0) == 0xe0) {
      cp = c & 0x0f;
      extra = 2;
    } else if ((c & 0xf8) == 0xf0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    bool ok = i + extra < n;
    for (int k = 1; ok && k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (cc & 0x3f);
    }
    // Smallest code point allowed for each number of extra bytes, which rejects overlong forms: C0
    // 80 decodes to 0, below 0x80, and ends up as two U+FFFD.
    static const unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
      out.push_back(0xfffd);
      ++i;  // resynchronise on the next byte
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

namespace {
void appendUtf8(std::string& s, unsigned cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xc0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xe0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    s += static_cast<char>(0xf0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

std::string encode(const std::vector<unsigned>& cps, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to; ++i) appendUtf8(s, cps[i]);
  return s;
}
}  // namespace

// Breaks lines greedily. An empty text returns with the line height set but no lines, and a
// wrapWidth of zero or less breaks at newlines only.
TextLayout layoutText(const FontFace* face, const std::string& text, float fontSize,
                      float wrapWidth) {
  TextLayout out;
  out.lineHeight = lineHeight(face, fontSize);
  if (text.empty()) return out;
  std::vector<unsigned> cps = decodeUtf8(text);
  std::vector<float> adv(cps.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    adv[i] = (cps[i] == '\n' || cps[i] == '\r') ? 0 : advance(face, cps[i], fontSize);
  }
  auto emit = [&](size_t from, size_t to) {
    // Spaces where a line was broken take no room.
    while (to > from && cps[to - 1] == ' ') --to;
    float w = 0;
    for (size_t i = from; i < to; ++i) w += adv[i];
    out.lines.push_back(encode(cps, from, to));
    out.widths.push_back(w);
  };
  size_t i = 0;
  // The condition includes the end so that a trailing newline yields a last empty line: "a\n"
  // gives two lines.
  while (i <= cps.size()) {
    // One paragraph: [i, end).
    size_t end = i;
    while (end < cps.size() && cps[end] != '\n') ++end;
    size_t paraEnd = end;
    if (paraEnd > i && cps[paraEnd - 1] == '\r') --paraEnd;  // CR LF line ends
    if (wrapWidth <= 0) {
      emit(i, paraEnd);
    } else {
      size_t lineStart = i;
      while (true) {
        float w = 0;
        size_t k = lineStart, lastBreak = SIZE_MAX;
        while (k < paraEnd) {
          if (cps[k] == ' ') lastBreak = k;
          // The tolerance absorbs float rounding in the sum. Spaces may hang over the edge, and k
          // > lineStart lets every line take at least one character, without which a very narrow
          // box would loop forever.
          if (w + adv[k] > wrapWidth + 0.01f && cps[k] != ' ' && k > lineStart) break;
          w += adv[k];
          ++k;
        }
        if (k >= paraEnd) {
          emit(lineStart, paraEnd);
          break;
        }
        size_t next;
        // With characters 10 wide and a box of 40, "ab cd" overflows at d; the break falls back to
        // the space and gives "ab" and "cd", each 20 wide.
        if (lastBreak != SIZE_MAX && lastBreak > lineStart) {
          emit(lineStart, lastBreak);
          next = lastBreak + 1;
        } else {
          emit(lineStart, k);  // a word wider than the box breaks between characters
          next = k;
        }
        while (next < paraEnd && cps[next] == ' ') ++next;
        // Only spaces were left, and they do not get a line of their own.
        if (next >= paraEnd) break;
        lineStart = next;
      }
    }
    if (end >= cps.size()) break;
    i = end + 1;
  }
  float widest = 0;
  for (float w : out.widths) widest = std::max(widest, w);
  out.size = Size(std::ceil(widest), out.lineHeight * static_cast<float>(out.lines.size()));
  return out;
}

// ---- FontLibrary ----

FontLibrary& FontLibrary::instance() {
  static FontLibrary* lib = new FontLibrary();  // lives to the end of the process
  return *lib;
}

// Destroys the loaded faces, so pointers handed out by face must not be used afterwards. Warnings
// already given can appear again.
void FontLibrary::purge() {
  faces_.clear();
  logged_.clear();
}

namespace {
std::string resolveFont(const std::string& name) {
  FileUtils& fu = FileUtils::instance();
  if (name.empty()) return "";
  if (fu.isFileExist(name)) return fu.fullPathForFilename(name);
  std::string ext = std::filesystem::path(name).extension().string();
  // A name without an extension gets a second try with .ttf added, so body finds body.ttf.
  if (ext.empty() && fu.isFileExist(name + ".ttf")) return fu.fullPathForFilename(name + ".ttf");
  return "";
}
}  // namespace

// Failures are stored like successes, so a bad or missing file is not read again until purge.
const FontLibrary::Entry& FontLibrary::load(const std::string& fullPath) {
  auto it = faces_.find(fullPath);
  if (it != faces_.end()) return it->second;
  Entry e;
  std::error_code ec;
  // The size is checked before reading, so an oversized file never reaches memory.
  auto bytes = std::filesystem::file_size(fullPath, ec);
  if (ec) {
    e.error = "cannot be read";
  } else if (bytes > kMaxFontFileBytes) {
    e.error = "larger than " + std::to_string(kMaxFontFileBytes >> 20) + " MB";
  } else {
    std::vector<uint8_t> data;
    if (!FileUtils::instance().getFileData(fullPath, data)) {
      e.error = "cannot be read";
    } else {
      e.face = loadFontFace(std::vector<unsigned char>(data.begin(), data.end()), e.error);
    }
  }
  return faces_.emplace(fullPath, std::move(e)).first->second;
}

// Returns a face still owned by the library, or null when the default font fails too. In that case
// usedFile still receives the default font's name.
const FontFace* FontLibrary::face(const std::string& name, std::string* usedFile) {
  std::string path = resolveFont(name);
  std::string error = name.empty() ? "no font named" : "not found";
  if (!path.empty()) {
    const Entry& e = load(path);
    if (e.face) {
      if (usedFile) *usedFile = path;
      return e.face.get();
    }
    error = e.error;
  }
  // The default font: through the search paths, else below the resource root.
  std::string def = resolveFont(kDefaultFontFile);
  if (def.empty()) def = FileUtils::instance().resourceRoot() + "/" + kDefaultFontFile;
  const Entry& d = load(def);
  // The insert succeeds only once per name, which limits the warning to the first use.
  if (logged_.insert(name).second && name != kDefaultFontFile) {
    ENGINE_LOGW("Label: font '%s' %s; using %s", name.c_str(), error.c_str(), kDefaultFontFile);
  }
  // The prefix byte keeps this key apart from a requested font name that equals the default font's
  // path.
  if (!d.face && logged_.insert(std::string("\x01") + def).second) {
    ENGINE_LOGE("Label: default font '%s' %s; measuring with rough metrics", def.c_str(),
                d.error.c_str());
  }
  if (usedFile) *usedFile = d.face ? def : std::string(kDefaultFontFile);
  return d.face.get();
}

}  // namespace text
}  // namespace engine
