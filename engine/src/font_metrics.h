// Private to the engine core: font files read for measuring text (stb_truetype
// after our own bounds checks, since stb trusts the file), and the line layout
// that labels use for their content size. The backend draws the same text with
// its own rasteriser; these numbers decide the boxes.
//
// Lifetimes: faces live in the FontLibrary until purge(); a FontFace pointer
// is borrowed and valid until then.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/geometry.h"

namespace engine {
namespace text {

// Fonts bigger than this are refused instead of read into memory.
constexpr size_t kMaxFontFileBytes = 32u << 20;

struct FontFace;
struct FontFaceDeleter {
  void operator()(FontFace* f) const;
};
using FontFacePtr = std::unique_ptr<FontFace, FontFaceDeleter>;

// Checks a font file's tables and prepares it for measuring. Null (with the
// reason in `error`) for anything we do not trust.
FontFacePtr loadFontFace(std::vector<unsigned char> bytes, std::string& error);

// Advance of one code point at `fontSize` (em size in points), and the
// distance between baselines. Null face: rough fixed metrics (0.5 and 1.2 em).
float advance(const FontFace* face, unsigned codepoint, float fontSize);
float lineHeight(const FontFace* face, float fontSize);

// Decodes UTF-8; a malformed sequence becomes U+FFFD and decoding goes on.
std::vector<unsigned> decodeUtf8(const std::string& s);

struct TextLayout {
  std::vector<std::string> lines;  // UTF-8, without the breaking spaces
  std::vector<float> widths;       // per line
  float lineHeight = 0;
  Size size;  // widest line x lines * lineHeight (0 x 0 for empty text)
};

// Splits at '\n'; with wrapWidth > 0 also wraps greedily at spaces, breaking a
// word that alone is wider than the width between characters.
TextLayout layoutText(const FontFace* face, const std::string& text, float fontSize,
                      float wrapWidth);

class FontLibrary {
 public:
  static FontLibrary& instance();

  // The face for a font name through the search paths (adding ".ttf" when the
  // name has no extension). A missing or broken font is logged once per name
  // and replaced by the default font; null only when that too is unusable.
  // `usedFile` receives the full path of the file the face came from.
  const FontFace* face(const std::string& name, std::string* usedFile = nullptr);
  // Forgets every face and which names were already logged.
  void purge();

 private:
  struct Entry {
    FontFacePtr face;  // null when the file is unusable
    std::string error;
  };
  const Entry& load(const std::string& fullPath);
  std::map<std::string, Entry> faces_;  // by full path
  std::set<std::string> logged_;        // names whose fallback was logged
};

}  // namespace text
}  // namespace engine
