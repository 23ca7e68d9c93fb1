/*
 * Measures text into lines and a content size, and describes it to the renderer when drawn.
 * Setters that touch the text, font or box end in relayout, which fetches the face again and
 * replaces lines, widths and size together, so they always belong to the same text. LabelBMFont is
 * the same label with its font name mapped to a TrueType file.
 */
#include "engine/label.h"

#include <algorithm>
#include <cctype>

#include "engine/renderer.h"
#include "font_metrics.h"

namespace engine {

// ---- Label ----

Label* Label::create() { return create("", kDefaultFontFile, 24); }

Label* Label::create(const std::string& text, const std::string& fontFile, float fontSize) {
  return create(text, fontFile, fontSize, Size(), TextAlignH::Center, TextAlignV::Top);
}

Label* Label::create(const std::string& text, const std::string& fontFile, float fontSize,
                     const Size& dimensions, TextAlignH hAlign, TextAlignV vAlign) {
  auto* l = new Label();
  l->init(text, fontFile, fontSize, dimensions, hAlign, vAlign);
  l->autorelease();
  return l;
}

Label::Label() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

bool Label::init(const std::string& text, const std::string& fontFile, float fontSize,
                 const Size& dimensions, TextAlignH hAlign, TextAlignV vAlign) {
  text_ = text;
  fontName_ = fontFile;
  // A negative or NaN size becomes 0, and draw skips a label of size 0.
  fontSize_ = fontSize > 0 ? fontSize : 0;
  dimensions_ = dimensions;
  alignH_ = hAlign;
  alignV_ = vAlign;
  relayout();
  return true;
}

void Label::setString(const std::string& text) {
  // Setting the same text again, as a counter may do on each frame, costs no layout.
  if (text == text_) return;
  text_ = text;
  relayout();
}

void Label::setFontSize(float size) {
  fontSize_ = size > 0 ? size : 0;
  relayout();
}

void Label::setFontName(const std::string& fontFile) {
  fontName_ = fontFile;
  relayout();
}

void Label::setDimensions(const Size& d) {
  dimensions_ = Size(std::max(d.width, 0.0f), std::max(d.height, 0.0f));
  relayout();
}

void Label::relayout() {
  // The face is borrowed for this call only, so a purge of the font cache leaves no stale pointer
  // in the label.
  const text::FontFace* face = text::FontLibrary::instance().face(fontName_, &usedFont_);
  text::TextLayout layout = text::layoutText(face, text_, fontSize_, dimensions_.width);
  lines_ = std::move(layout.lines);
  lineWidths_ = std::move(layout.widths);
  lineHeight_ = layout.lineHeight;
  textSize_ = layout.size;
  // A dimension of 0 means the measured size on that axis; the width is also the wrap width. With
  // dimensions 200 x 0 and three lines of 20, the content size is 200 x 60.
  setContentSize(Size(dimensions_.width > 0 ? dimensions_.width : textSize_.width,
                      dimensions_.height > 0 ? dimensions_.height : textSize_.height));
}

TextRun Label::makeTextRun(const AffineTransform& world) const {
  TextRun run;
  run.text = text_;
  // The file the face really came from, so that after a fallback the text is drawn with the font
  // it was measured with.
  run.fontFile = usedFont_;
  run.fontSize = fontSize_;
  run.box = getContentSize();
  run.wrap = dimensions_.width > 0;
  run.alignH = alignH_;
  run.alignV = alignV_;
  Color3B c = getDisplayedColor();
  run.color = Color4B(c.r, c.g, c.b, getDisplayedOpacity());
  run.transform = world;
  return run;
}

void Label::draw(Renderer& r, const AffineTransform& world) {
  if (text_.empty() || fontSize_ <= 0 || getDisplayedOpacity() == 0) return;
  r.drawText(makeTextRun(world));
}

// Labels keep their measured lines and sizes; the next relayout loads the face anew.
void Label::purgeFontCache() { text::FontLibrary::instance().purge(); }

// ---- LabelBMFont ----

LabelBMFont* LabelBMFont::create() { return create("", ""); }

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile) {
  auto* l = new LabelBMFont();
  l->fntFile_ = fntFile;
  l->init(text, fontForFnt(fntFile), kBitmapFontSize, Size(), TextAlignH::Center, TextAlignV::Top);
  l->autorelease();
  return l;
}

void LabelBMFont::setFntFile(const std::string& fntFile) {
  fntFile_ = fntFile;
  setFontName(fontForFnt(fntFile));
}

std::string LabelBMFont::fontForFnt(const std::string& fntFile) {
  std::string lower = fntFile;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The test ignores case: "Title.TTF" is returned unchanged, while "title.fnt" gives the default
  // font.
  if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".ttf") == 0) return fntFile;
  return kDefaultFontFile;
}

}  // namespace engine
