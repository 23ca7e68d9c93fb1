// Text labels. A Label is measured here (stb_truetype metrics of its font
// file) so its content size is known without a backend, and drawn by the
// backend as one TextRun. Font names resolve through the FileUtils search
// paths ("Name" also tries "Name.ttf"); a font that is missing or broken is
// logged once per name and replaced by kDefaultFontFile.
//
// Size rules: without dimensions the content size is the text's size (widest
// line x lines x line height; 0 x 0 for empty text). With dimensions, a width
// above 0 wraps the text at word breaks, and each dimension above 0 replaces
// the measured one. The line height comes from the font's ascent, descent
// and line gap; font sizes are em sizes in points.
//
// LabelBMFont keeps the bitmap-font label's interface but draws like a Label:
// a .fnt name maps to kDefaultFontFile at kBitmapFontSize; a name ending in
// ".ttf" is used as the font itself.
//
// Lifetimes: create() functions return autoreleased nodes; nothing is borrowed.
#pragma once

#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/node.h"
#include "engine/renderer.h"

namespace engine {

// The bundled font every label falls back to (DejaVu Sans, licence beside it).
constexpr const char* kDefaultFontFile = "fonts/DejaVuSans.ttf";
constexpr const char* kDefaultBoldFontFile = "fonts/DejaVuSans-Bold.ttf";

class Label : public Node {
 public:
  static Label* create();
  static Label* create(const std::string& text, const std::string& fontFile, float fontSize);
  static Label* create(const std::string& text, const std::string& fontFile, float fontSize,
                       const Size& dimensions, TextAlignH hAlign = TextAlignH::Center,
                       TextAlignV vAlign = TextAlignV::Top);

  Label();
  bool init(const std::string& text, const std::string& fontFile, float fontSize,
            const Size& dimensions, TextAlignH hAlign, TextAlignV vAlign);

  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  void setFontSize(float size);
  float getFontSize() const { return fontSize_; }
  // The name as given; usedFontFile() is the file actually measured (full path).
  void setFontName(const std::string& fontFile);
  const std::string& getFontName() const { return fontName_; }
  const std::string& usedFontFile() const { return usedFont_; }
  // Size(0, 0) turns the box off.
  void setDimensions(const Size& d);
  const Size& getDimensions() const { return dimensions_; }
  void setHorizontalAlignment(TextAlignH a) { alignH_ = a; }
  TextAlignH getHorizontalAlignment() const { return alignH_; }
  void setVerticalAlignment(TextAlignV a) { alignV_ = a; }
  TextAlignV getVerticalAlignment() const { return alignV_; }

  // The measured layout: lines after wrapping, their widths and the line height.
  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<float>& lineWidths() const { return lineWidths_; }
  float lineHeight() const { return lineHeight_; }
  // The text's own size (before dimensions replace it).
  const Size& textSize() const { return textSize_; }

  // What draw() hands the backend, for the given label-to-design transform.
  TextRun makeTextRun(const AffineTransform& world) const;

  const char* typeName() const override { return "Label"; }
  void draw(Renderer& r, const AffineTransform& world) override;

  // Drops the measured fonts (memory) and forgets which fallbacks were logged.
  static void purgeFontCache();

 protected:
  void relayout();

 private:
  std::string text_;
  std::string fontName_;
  std::string usedFont_;
  float fontSize_ = 24;
  Size dimensions_;
  TextAlignH alignH_ = TextAlignH::Center;
  TextAlignV alignV_ = TextAlignV::Top;
  std::vector<std::string> lines_;
  std::vector<float> lineWidths_;
  float lineHeight_ = 0;
  Size textSize_;
};

// The size at which LabelBMFont draws (a .fnt carries its own size; we have none).
constexpr float kBitmapFontSize = 24;

class LabelBMFont : public Label {
 public:
  static LabelBMFont* create();
  static LabelBMFont* create(const std::string& text, const std::string& fntFile);

  // Keeps the .fnt name for getFntFile() and picks the font as described above.
  void setFntFile(const std::string& fntFile);
  const std::string& getFntFile() const { return fntFile_; }
  // The TTF a bitmap-font name draws with.
  static std::string fontForFnt(const std::string& fntFile);

  const char* typeName() const override { return "LabelBMFont"; }

 private:
  std::string fntFile_;
};

}  // namespace engine
