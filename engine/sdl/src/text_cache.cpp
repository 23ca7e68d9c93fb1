/*
 * Turns text runs into textured quads and keeps the rasterised pictures in a least-recently-used
 * cache. A draw resolves the font name to a path, picks a pixel size from the on-screen scale,
 * looks up a key built from the layout inputs, rasterises on a miss, then submits two triangles to
 * the owning renderer. Measuring shares the font lookup and line breaking but makes no picture.
 * Pictures are white, so the run's colour is applied through the vertices and is not part of the
 * key. The map of entries and the recency list hold the same keys and must change together.
 */
#include "text_cache.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/sdl/sdl_renderer.h"

namespace engine {

namespace {

// Used when a run names a font we cannot open (system names such as "Arial",
// bitmap fonts); fonts-dejavu-core is one of the build's packages.
const char* const kFallbackFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};

// Upper clamp for the rasterised size; beyond it the quad's transform enlarges the picture
// instead.
constexpr int kMaxPixelSize = 400;
// Counts open handles, one per path and pixel size, not font files.
constexpr size_t kMaxFonts = 48;

// Tests by really opening the file, through the same SDL file layer that TTF_OpenFont uses.
bool fileReadable(const std::string& path) {
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) return false;
  SDL_RWclose(rw);
  return true;
}

// Ignores case, so ".FNT" matches too; the length test must come first to keep the pointer inside
// the string.
bool endsWith(const std::string& s, const char* suffix) {
  size_t n = SDL_strlen(suffix);
  return s.size() >= n && SDL_strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// A failed measurement gives 0, which callers treat like an empty line.
int lineWidth(TTF_Font* f, const std::string& s) {
  if (s.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Skips continuation bytes (10xxxxxx), so a cut never splits a character: for "é", bytes C3 A9,
// index 0 gives 2. Needs i below s.size().
size_t utf8Next(const std::string& s, size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Greedy line breaking at spaces; a word wider than the box breaks between
// characters.
void breakLines(TTF_Font* f, const std::string& text, bool wrap, int maxWidth,
                std::vector<std::string>& lines) {
  size_t start = 0;
  // Runs at least once, and text ending in a newline yields a final empty line, so the result
  // always has one line or more and callers may use lines.size() - 1.
  while (true) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (!wrap || maxWidth <= 0 || lineWidth(f, para) <= maxWidth) {
      lines.push_back(para);
    } else {
      std::string cur;
      size_t i = 0;
      // The bound is inclusive because after a trailing space i equals the size; substr then
      // returns an empty last word.
      while (i <= para.size()) {
        size_t sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        std::string tryLine = cur.empty() ? word : cur + " " + word;
        if (lineWidth(f, tryLine) <= maxWidth) {
          cur = tryLine;
        } else {
          if (!cur.empty()) lines.push_back(cur);
          cur.clear();
          // The word alone may still be too wide.
          while (lineWidth(f, word) > maxWidth) {
            // Starting at one whole character guarantees progress even if that character is wider
            // than the box. With 20-pixel letters and a box of 50, "abcde" gives "ab" (40 fits, 60
            // does not), then "cd", and "e" stays as the start of the next line.
            size_t cut = utf8Next(word, 0), next = cut;
            while (next < word.size() && lineWidth(f, word.substr(0, next)) <= maxWidth) {
              cut = next;
              next = utf8Next(word, next);
            }
            if (next >= word.size() && lineWidth(f, word.substr(0, next)) <= maxWidth) cut = next;
            lines.push_back(word.substr(0, cut));
            word = word.substr(cut);
          }
          cur = word;
        }
        if (sp == std::string::npos) break;
        i = sp + 1;
      }
      lines.push_back(cur);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

}  // namespace

// If SDL_ttf fails to start, the object stays usable: measure and draw test ttfReady_ and return
// early.
TextCache::TextCache(SdlRenderer& owner) : owner_(owner) {
  if (TTF_Init() != 0) {
    ENGINE_LOGE("SdlRenderer: SDL_ttf did not start (%s); text is not drawn", TTF_GetError());
    return;
  }
  ttfReady_ = true;
}

// Fonts must be closed before TTF_Quit, and the textures need the owner's SDL renderer to be still
// alive.
TextCache::~TextCache() {
  for (auto& e : entries_) SDL_DestroyTexture(e.second.texture);
  for (auto& f : fonts_) TTF_CloseFont(f.second);
  if (ttfReady_) TTF_Quit();
}

// At least one entry is kept, so the picture a draw has just added survives its own eviction.
void TextCache::setLimit(size_t entries) {
  limit_ = std::max<size_t>(1, entries);
  evict();
}

// Drops from the back of the list, the least recently drawn, and destroys the texture along with
// its entry.
void TextCache::evict() {
  while (entries_.size() > limit_ && !lru_.empty()) {
    auto it = entries_.find(lru_.back());
    if (it != entries_.end()) {
      SDL_DestroyTexture(it->second.texture);
      entries_.erase(it);
    }
    lru_.pop_back();
  }
}

// The result is stored even when it is empty, so each name is searched for, and warned about,
// once. Names ending in .fnt skip the search and go straight to the fallbacks.
std::string TextCache::resolveFont(const std::string& name) {
  auto it = resolved_.find(name);
  if (it != resolved_.end()) return it->second;
  std::string path;
  if (!name.empty() && !endsWith(name, ".fnt")) {
    FileUtils& fu = FileUtils::instance();
    for (const std::string& candidate :
         {name, "fonts/" + name, name + ".ttf", "fonts/" + name + ".ttf"}) {
      std::string full = fu.fullPathForFilename(candidate);
      if (fileReadable(full)) {
        path = full;
        break;
      }
    }
  }
  if (path.empty()) {
    for (const char* f : kFallbackFonts) {
      if (fileReadable(f)) {
        path = f;
        break;
      }
    }
    if (!name.empty()) {
      ENGINE_LOGW("SdlRenderer: font \"%s\" not found, drawing with %s", name.c_str(),
                  path.empty() ? "nothing" : path.c_str());
    }
  }
  resolved_[name] = path;
  return path;
}

// The returned handle is only borrowed: a later call that finds the table full closes all of them.
// Finished textures don't depend on the font, so cached entries survive that.
TTF_Font* TextCache::font(const std::string& path, int px) {
  std::string key = path + "#" + std::to_string(px);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  if (fonts_.size() >= kMaxFonts) {
    // Sizes change with scale animations; start over rather than grow.
    for (auto& f : fonts_) TTF_CloseFont(f.second);
    fonts_.clear();
  }
  TTF_Font* f = TTF_OpenFont(path.c_str(), px);
  // Failures are not cached and the open is retried on each call; the set of reported paths keeps
  // the log to one line per path.
  if (!f && reported_.insert(path).second) {
    ENGINE_LOGE("SdlRenderer: cannot open font %s: %s", path.c_str(), TTF_GetError());
  }
  if (f) fonts_[key] = f;
  return f;
}

// Lays out in pixels, with k converting from label units. On success the caller owns out.texture;
// on false there is no texture to release.
bool TextCache::render(const TextRun& run, const std::string& fontPath, int px, float k,
                       Entry& out) {
  TTF_Font* f = font(fontPath, px);
  if (!f) return false;
  int boxW = static_cast<int>(std::lround(run.box.width * k));
  int boxH = static_cast<int>(std::lround(run.box.height * k));
  std::vector<std::string> lines;
  breakLines(f, run.text, run.wrap, boxW, lines);

  const int skip = TTF_FontLineSkip(f), fh = TTF_FontHeight(f);
  const int blockH = static_cast<int>(lines.size() - 1) * skip + fh;
  std::vector<int> widths;
  int maxW = 0;
  for (const auto& l : lines) {
    widths.push_back(lineWidth(f, l));
    maxW = std::max(maxW, widths.back());
  }
  // No line has any width, so there would be nothing to put in a surface.
  if (maxW == 0) return false;
  // A box without a width means natural size, so lines align against the widest one: centred
  // widths 80 and 40 start at 0 and 20. This follows breakLines, which needs the original value to
  // know not to wrap.
  if (run.box.width <= 0) boxW = maxW;
  if (run.box.height <= 0) boxH = blockH;

  // Goes negative when the text is taller than the box: centring 140 in 100 gives -20, overflowing
  // equally at both ends.
  int y0 = 0;
  if (run.alignV == TextAlignV::Center) y0 = (boxH - blockH) / 2;
  if (run.alignV == TextAlignV::Bottom) y0 = boxH - blockH;
  std::vector<int> xs;
  // The surface covers just the columns that hold text. Right-aligned widths 80 and 40 in a box of
  // 200 start at 120 and 160, giving an 80-pixel surface with left = 120.
  int minX = 1 << 30, maxX = -(1 << 30);
  for (int w : widths) {
    int x = 0;
    if (run.alignH == TextAlignH::Center) x = (boxW - w) / 2;
    if (run.alignH == TextAlignH::Right) x = boxW - w;
    xs.push_back(x);
    if (w > 0) {
      minX = std::min(minX, x);
      maxX = std::max(maxX, x + w);
    }
  }

  SDL_Surface* pic =
      SDL_CreateRGBSurfaceWithFormat(0, maxX - minX, blockH, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!pic) return false;
  SDL_FillRect(pic, nullptr, 0);
  const SDL_Color white{255, 255, 255, 255};
  for (size_t i = 0; i < lines.size(); ++i) {
    // Empty lines draw nothing but keep their slot, since the vertical position comes from i.
    if (widths[i] == 0) continue;
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, lines[i].c_str(), white);
    if (!s) continue;
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    SDL_Rect dst{xs[i] - minX, static_cast<int>(i) * skip, s->w, s->h};
    SDL_BlitSurface(s, nullptr, pic, &dst);
    SDL_FreeSurface(s);
  }
  // Blending onto transparent pixels darkens the edges; the glyphs are white,
  // so only alpha carries information.
  SDL_LockSurface(pic);
  // The OR keeps alpha and forces white: 0x80808080 becomes 0x80FFFFFF. Fully transparent pixels
  // turn white too, so linear filtering doesn't pull black into the edges.
  for (int y = 0; y < pic->h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pic->pixels) + y * pic->pitch);
    for (int x = 0; x < pic->w; ++x) row[x] |= 0x00FFFFFFu;
  }
  SDL_UnlockSurface(pic);
  if (owner_.isSoftware()) {
    // In the textures' format, so that plain copies can take our blitter.
    if (SDL_Surface* c = SDL_ConvertSurfaceFormat(pic, owner_.textureFormat(), 0)) {
      out.texture = owner_.createTexture(c->w, c->h);
      if (out.texture) {
        SDL_UpdateTexture(out.texture, nullptr, c->pixels, c->pitch);
        // The call passes the size but not the surface's pitch, so it is made only when rows have
        // no padding.
        if (c->pitch == c->w * 4) {
          out.texels = owner_.liveTexels(out.texture, c->pixels, c->w, c->h, out.pitch);
        }
      }
      SDL_FreeSurface(c);
    }
  } else {
    out.texture = SDL_CreateTextureFromSurface(owner_.sdlRenderer(), pic);
  }
  out.width = pic->w;
  out.height = pic->h;
  out.left = static_cast<float>(minX);
  out.top = static_cast<float>(y0);
  out.boxHeight = static_cast<float>(boxH);
  SDL_FreeSurface(pic);
  if (!out.texture) return false;
  SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(out.texture, SDL_ScaleModeLinear);
  return true;
}

Size TextCache::measure(const TextRun& run) {
  if (!ttfReady_ || run.text.empty() || run.fontSize <= 0) return Size();
  std::string path = resolveFont(run.fontFile);
  int px = std::clamp(static_cast<int>(std::lround(run.fontSize)), 1, kMaxPixelSize);
  TTF_Font* f = path.empty() ? nullptr : font(path, px);
  if (!f) return Size();
  float k = px / run.fontSize;
  std::vector<std::string> lines;
  breakLines(f, run.text, run.wrap, static_cast<int>(std::lround(run.box.width * k)), lines);
  int maxW = 0;
  for (const auto& l : lines) maxW = std::max(maxW, lineWidth(f, l));
  int h = static_cast<int>(lines.size() - 1) * TTF_FontLineSkip(f) + TTF_FontHeight(f);
  return Size(maxW / k, h / k);
}

void TextCache::draw(const TextRun& run) {
  if (!ttfReady_ || run.text.empty() || run.fontSize <= 0 || run.color.a == 0) return;
  const AffineTransform& t = run.transform;
  float det = std::fabs(t.a * t.d - t.b * t.c);
  // A zero determinant means the transform flattens the text to a line or point.
  if (det <= 0) return;
  // Render at the size the text has on screen so it stays sharp when scaled.
  SDL_FPoint o = owner_.toPixel(Vec2(0, 0)), one = owner_.toPixel(Vec2(1, 0));
  // The root of the determinant is the average linear scale. If one unit spans 2 pixels and the
  // determinant is 4, outScale is 4, so size 20 is rasterised at 80 and k is 4.
  float outScale = std::fabs(one.x - o.x) * std::sqrt(det);
  int px = std::clamp(static_cast<int>(std::lround(run.fontSize * outScale)), 1, kMaxPixelSize);
  float k = px / run.fontSize;  // pixels per label unit

  std::string fontPath = resolveFont(run.fontFile);
  if (fontPath.empty()) return;
  int bw = static_cast<int>(std::lround(run.box.width * k));
  int bh = static_cast<int>(std::lround(run.box.height * k));
  // Must contain whatever render reads from the run; a layout input left out would make different
  // runs share one picture.
  std::string key = run.text;
  key += '\x1f' + fontPath + '\x1f' + std::to_string(px) + ',' + std::to_string(bw) + ',' +
         std::to_string(bh) + ',' + std::to_string(run.wrap) + ',' +
         std::to_string(static_cast<int>(run.alignH)) + ',' +
         std::to_string(static_cast<int>(run.alignV));

  owner_.stats_.textRuns++;
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    owner_.stats_.textCacheMisses++;
    Entry e;
    if (!render(run, fontPath, px, k, e)) return;
    lru_.push_front(key);
    e.lru = lru_.begin();
    it = entries_.emplace(key, e).first;
    evict();
    // Looked up again because evict may erase entries, and an iterator to an erased one must not
    // be used.
    it = entries_.find(key);
    if (it == entries_.end()) return;
  } else {
    // Splicing moves the node without invalidating the iterator stored in the entry.
    lru_.splice(lru_.begin(), lru_, it->second.lru);
  }
  const Entry& e = it->second;

  // Picture corners in label space (y up from the box bottom).
  auto corner = [&](float u, float v) {
    // Dividing by k returns to label units before the transform, and y is flipped. With box height
    // 100, top 20, height 60 and k 2, the top edge lands at 40 and the bottom at 10.
    Vec2 p((e.left + u * e.width) / k, (e.boxHeight - (e.top + v * e.height)) / k);
    return t.apply(p);
  };
  Vertex q[4] = {{corner(0, 0), {0, 0}, run.color},
                 {corner(1, 0), {1, 0}, run.color},
                 {corner(1, 1), {1, 1}, run.color},
                 {corner(0, 1), {0, 1}, run.color}};
  // Both triangles share the diagonal from corner 0 to corner 2.
  Vertex tri[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
  owner_.submit(SdlRenderer::TexRef{e.texture, e.width, e.height, e.width, e.height, nullptr,
                                    nullptr, e.texels, e.pitch},
                tri, 6, SDL_BLENDMODE_BLEND, false);
}

}  // namespace engine
