#include "engine/texture.h"

#include <libdeflate.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "engine/log.h"

// Only the PNG decoder: every picture we ship is PNG, and each extra decoder
// is more surface for a hostile file. The side limit also stops stb itself.
// stb decodes the rarer layouts; 8-bit RGBA and RGB, what our tools write,
// take the faster path below (stb's inflate and per-byte unfiltering were
// about a third of a launch).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 8192
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

static_assert(STBI_MAX_DIMENSIONS == kMaxTextureSide, "keep the decoder's limit in step");

namespace {

// Never destroyed: textures held by other singletons die during static destruction.
std::function<void(void*)>& releaser() {
  static auto* r = new std::function<void(void*)>();
  return *r;
}

bool sizeInRange(int w, int h) {
  return w > 0 && h > 0 && w <= kMaxTextureSide && h <= kMaxTextureSide;
}

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The IHDR fields that choose the decoder, and whether a tRNS chunk is present.
struct PngHeader {
  uint32_t width = 0, height = 0;
  uint8_t depth = 0, colour = 0, compression = 0, filter = 0, interlace = 0;
  bool transparency = false;
};

// Walks the chunk list before any decoder sees it. stb grows its IDAT buffer to the
// length a chunk claims before reading it, so one forged length costs
// gigabytes; here every chunk must fit in the bytes we hold. We also name an
// oversized picture (stb's reason is generic) and refuse empty IDAT chunks,
// which no encoder writes and which stb copies through a null pointer. The
// header must be whole (13 bytes): its fields choose the decoder.
bool checkPngChunks(const uint8_t* data, size_t size, PngHeader& hdr, std::string& error) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
    error = "not a PNG";
    return false;
  }
  size_t pos = 8;
  bool first = true;
  for (;;) {
    if (size - pos < 12) {
      error = "corrupt PNG: truncated";
      return false;
    }
    uint32_t len = be32(data + pos);
    const uint8_t* type = data + pos + 4;
    if (len > 0x7fffffffu || len > size - pos - 12) {
      error = "corrupt PNG: chunk runs past the end of the file";
      return false;
    }
    if (first) {
      if (std::memcmp(type, "IHDR", 4) != 0 || len < 13) {
        error = "corrupt PNG: no header";
        return false;
      }
      uint32_t w = be32(type + 4), h = be32(type + 8);
      if (w > static_cast<uint32_t>(kMaxTextureSide) ||
          h > static_cast<uint32_t>(kMaxTextureSide)) {
        error = "too large " + std::to_string(w) + "x" + std::to_string(h);
        return false;
      }
      hdr.width = w;
      hdr.height = h;
      hdr.depth = type[12];
      hdr.colour = type[13];
      hdr.compression = type[14];
      hdr.filter = type[15];
      hdr.interlace = type[16];
      first = false;
    }
    if (std::memcmp(type, "tRNS", 4) == 0) hdr.transparency = true;
    if (len == 0 && std::memcmp(type, "IDAT", 4) == 0) {
      error = "corrupt PNG: empty IDAT chunk";
      return false;
    }
    if (std::memcmp(type, "IEND", 4) == 0) return true;
    pos += 12 + static_cast<size_t>(len);
  }
}

// Feeds the IDAT chunks to zlib in order. Runs after checkPngChunks, so every
// length is known to fit in the bytes we hold.
class IdatReader {
 public:
  IdatReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Points the stream at the next IDAT chunk; false when there is none.
  bool next(z_stream& z) {
    while (size_ - pos_ >= 12) {
      uint32_t len = be32(data_ + pos_);
      const uint8_t* type = data_ + pos_ + 4;
      size_t body = pos_ + 8;
      pos_ += 12 + static_cast<size_t>(len);
      if (std::memcmp(type, "IEND", 4) == 0) break;
      if (std::memcmp(type, "IDAT", 4) != 0) continue;
      z.next_in = const_cast<uint8_t*>(data_ + body);
      z.avail_in = len;
      return true;
    }
    pos_ = size_;
    return false;
  }

 private:
  const uint8_t* data_;
  size_t size_, pos_ = 8;
};

uint8_t paeth(int a, int b, int c) {
  int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

#if defined(__SSE2__)
__m128i loadPixel(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
void storePixel(uint8_t* p, __m128i v) {
  int32_t out = _mm_cvtsi128_si32(v);
  std::memcpy(p, &out, 4);
}
#endif

// Undoes one row's filter in place. `prev` is the row above, unfiltered
// (zeros for the first row); `bpp` is bytes per pixel, 3 or 4.
bool unfilterRow(uint8_t type, uint8_t* row, const uint8_t* prev, size_t n, size_t bpp) {
  switch (type) {
    case 0:
      return true;
    case 1:
#if defined(__SSE2__)
      if (bpp == 4) {
        // Four pixels a step: a running sum over the lanes by two shifted adds,
        // plus the last pixel of the step before.
        __m128i a = _mm_setzero_si128();
        size_t i = 0;
        for (; i + 16 <= n; i += 16) {
          __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
          x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
          x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
          x = _mm_add_epi8(x, a);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), x);
          a = _mm_shuffle_epi32(x, 0xff);
        }
        for (; i < n; i += 4) {
          a = _mm_add_epi8(loadPixel(row + i), a);
          storePixel(row + i, a);
        }
        return true;
      }
#endif
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2: {
      size_t i = 0;
#if defined(__SSE2__)
      for (; i + 16 <= n; i += 16) {
        __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(r, b));
      }
#endif
      for (; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      return true;
    }
    case 3:
#if defined(__SSE2__)
      if (bpp == 4) {
        // avg_epu8 rounds up; the mean the filter wants rounds down.
        const __m128i one = _mm_set1_epi8(1);
        __m128i a = _mm_setzero_si128();
        for (size_t i = 0; i < n; i += 4) {
          __m128i b = loadPixel(prev + i);
          __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
          a = _mm_add_epi8(loadPixel(row + i), mean);
          storePixel(row + i, a);
        }
        return true;
      }
#endif
      for (size_t i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
      for (size_t i = bpp; i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
      return true;
    case 4:
#if defined(__SSE2__)
      if (bpp == 4) {
        // One pixel per step on 16-bit lanes: the prediction needs the pixel
        // just decoded, so only the four channels run side by side.
        const __m128i zero = _mm_setzero_si128();
        __m128i a = zero, c = zero;
        for (size_t i = 0; i < n; i += 4) {
          int32_t up, raw;
          std::memcpy(&up, prev + i, 4);
          std::memcpy(&raw, row + i, 4);
          __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(up), zero);
          __m128i x = _mm_unpacklo_epi8(_mm_cvtsi32_si128(raw), zero);
          __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
          __m128i sum = _mm_add_epi16(bc, ac);
          __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
          __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
          __m128i pc = _mm_max_epi16(sum, _mm_sub_epi16(zero, sum));
          // a where pa <= pb and pa <= pc, else b where pb <= pc, else c.
          __m128i useA = _mm_andnot_si128(
              _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc)), _mm_set1_epi16(-1));
          __m128i useB = _mm_andnot_si128(_mm_cmpgt_epi16(pb, pc), _mm_set1_epi16(-1));
          __m128i bOrC = _mm_or_si128(_mm_and_si128(useB, b), _mm_andnot_si128(useB, c));
          __m128i pred = _mm_or_si128(_mm_and_si128(useA, a), _mm_andnot_si128(useA, bOrC));
          __m128i out = _mm_and_si128(_mm_add_epi16(x, pred), _mm_set1_epi16(0xff));
          int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(out, zero));
          std::memcpy(row + i, &packed, 4);
          a = out;
          c = b;
        }
        return true;
      }
#endif
      for (size_t i = 0; i < bpp; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      for (size_t i = bpp; i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + paeth(row[i - bpp], prev[i], prev[i - bpp]));
      return true;
    default:
      return false;
  }
}

// Room for a decoded picture, not yet touched. Big pictures ask for huge
// pages: faulting in a launch's pictures 4 KB at a time cost more than
// decoding some of them.
void reserveImage(std::vector<uint8_t>& image, size_t bytes) {
  image.reserve(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHugePage = 2u << 20;
  if (bytes < kHugePage) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(image.data()) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(image.data()) + bytes;
  // Advice only: where the kernel has no huge pages the picture is the same.
  madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

// Appends one unfiltered row to the picture, widening RGB to RGBA in `wide`.
void appendRow(std::vector<uint8_t>& rgba, const uint8_t* row, size_t w, size_t bpp,
               uint8_t* wide) {
  if (bpp == 4) {
    rgba.insert(rgba.end(), row, row + w * 4);
    return;
  }
  for (size_t x = 0; x < w; ++x) {
    wide[x * 4] = row[x * 3];
    wide[x * 4 + 1] = row[x * 3 + 1];
    wide[x * 4 + 2] = row[x * 3 + 2];
    wide[x * 4 + 3] = 255;
  }
  rgba.insert(rgba.end(), wide, wide + w * 4);
}

// The fast way for well-formed pixel data: libdeflate inflates the whole
// stream at once (about three times zlib's speed), then the rows are
// unfiltered. Anything it does not take as exactly the picture's bytes (a
// broken stream, one cut short, data past the last row, an unknown filter)
// returns false untouched, and the row-by-row zlib path decides and says why.
bool decodeWhole(const uint8_t* data, size_t size, size_t w, size_t h, size_t bpp,
                 size_t compressed, DecodedImage& out) {
  const size_t rowBytes = w * bpp, filtered = (rowBytes + 1) * h;
  // The filtered rows sit beside the picture here; past this size keep to
  // the row-by-row path, which never holds them all.
  if (filtered > (64u << 20)) return false;
  // The stream without its two-byte zlib header (checked by the caller), in
  // one piece: pictures in several IDAT chunks are joined first.
  std::vector<uint8_t> joined;
  const uint8_t* stream = nullptr;
  size_t streamBytes = 0;
  {
    z_stream chunk{};
    IdatReader chunks(data, size);
    if (!chunks.next(chunk)) return false;
    if (chunk.avail_in == compressed) {
      stream = chunk.next_in;
      streamBytes = chunk.avail_in;
    } else {
      joined.reserve(compressed);
      do {
        joined.insert(joined.end(), chunk.next_in, chunk.next_in + chunk.avail_in);
      } while (chunks.next(chunk));
      stream = joined.data();
      streamBytes = joined.size();
    }
  }
  if (streamBytes < 2) return false;
  std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[filtered]);
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (!rows || !inflater) {
    libdeflate_free_decompressor(inflater);
    return false;
  }
  // Exactly the picture's bytes, or the zlib path looks again.
  const libdeflate_result r = libdeflate_deflate_decompress(inflater, stream + 2, streamBytes - 2,
                                                            rows.get(), filtered, nullptr);
  libdeflate_free_decompressor(inflater);
  if (r != LIBDEFLATE_SUCCESS) return false;
  std::vector<uint8_t> zero(rowBytes, 0), wide(bpp == 3 ? w * 4 : 0);
  std::vector<uint8_t> rgba;
  reserveImage(rgba, w * h * 4);
  const uint8_t* prev = zero.data();
  for (size_t y = 0; y < h; ++y) {
    uint8_t* row = rows.get() + y * (rowBytes + 1);
    if (!unfilterRow(row[0], row + 1, prev, rowBytes, bpp)) return false;
    appendRow(rgba, row + 1, w, bpp, wide.data());
    prev = row + 1;
  }
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.rgba = std::move(rgba);
  return true;
}

// 8-bit RGBA or RGB, not interlaced, no transparent-colour chunk. Rows are
// inflated one at a time into a small buffer and unfiltered into the output,
// so the whole filtered image never sits in memory.
// False with `failed` unset means the layout is left to stb.
bool decodePlainPng(const uint8_t* data, size_t size, const PngHeader& hdr, DecodedImage& out,
                    bool& failed, std::string& error) {
  failed = true;
  const size_t w = hdr.width, h = hdr.height, bpp = hdr.colour == 6 ? 4 : 3;
  const size_t rowBytes = w * bpp;
  // Deflate expands at most about 1032 to 1; fewer compressed bytes than
  // that allows cannot hold the picture, so refuse before allocating it.
  size_t compressed = 0;
  {
    z_stream probe{};
    IdatReader chunks(data, size);
    while (chunks.next(probe)) compressed += probe.avail_in;
  }
  if (compressed * 1032 + 1024 < (rowBytes + 1) * h) {
    error = "corrupt PNG: too little pixel data";
    return false;
  }
  z_stream z{};
  IdatReader chunks(data, size);
  if (!chunks.next(z)) {
    error = "corrupt PNG: no pixel data";
    return false;
  }
  // The zlib header is checked here and the stream inflated raw: zlib would
  // otherwise checksum every byte for a trailer we never read.
  if (z.avail_in < 2) {  // header split over chunks: leave it to stb
    failed = false;
    return false;
  }
  if ((z.next_in[0] & 0x0f) != 8 || (z.next_in[0] >> 4) > 7 || (z.next_in[1] & 0x20) != 0 ||
      ((z.next_in[0] << 8) | z.next_in[1]) % 31 != 0) {
    error = "corrupt PNG: bad compressed data header";
    return false;
  }
  z.next_in += 2;
  z.avail_in -= 2;
  if (decodeWhole(data, size, w, h, bpp, compressed, out)) return true;
  if (inflateInit2(&z, -15) != Z_OK) {
    error = "out of memory";
    return false;
  }
  // Three rows: the one being inflated, the one above, and an RGB row widened to RGBA.
  std::vector<uint8_t> rows(2 * (rowBytes + 1) + (bpp == 3 ? w * 4 : 0), 0);
  uint8_t* cur = rows.data();
  uint8_t* prev = rows.data() + rowBytes + 1;
  uint8_t* wide = rows.data() + 2 * (rowBytes + 1);
  // Rows are appended, so the picture is never cleared before it is written.
  std::vector<uint8_t> rgba;
  reserveImage(rgba, w * h * 4);
  bool ok = true;
  for (size_t y = 0; y < h && ok; ++y) {
    z.next_out = cur;
    z.avail_out = static_cast<uInt>(rowBytes + 1);
    while (z.avail_out > 0) {
      if (z.avail_in == 0 && !chunks.next(z)) {
        error = "corrupt PNG: pixel data cut short";
        ok = false;
        break;
      }
      int r = inflate(&z, Z_NO_FLUSH);
      if (r == Z_STREAM_END && z.avail_out > 0) {
        error = "corrupt PNG: pixel data cut short";
        ok = false;
        break;
      }
      // No progress with input and room left means the stream is broken.
      if (r == Z_BUF_ERROR && z.avail_in > 0 && z.avail_out > 0) r = Z_DATA_ERROR;
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
        error = std::string("corrupt PNG: ") + (z.msg ? z.msg : "bad compressed data");
        ok = false;
        break;
      }
    }
    if (!ok) break;
    if (!unfilterRow(cur[0], cur + 1, prev + 1, rowBytes, bpp)) {
      error = "corrupt PNG: unknown row filter";
      ok = false;
      break;
    }
    appendRow(rgba, cur + 1, w, bpp, wide);
    std::swap(cur, prev);
  }
  inflateEnd(&z);
  if (!ok) return false;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.rgba = std::move(rgba);
  return true;
}

}  // namespace

DecodedImage DecodedImage::fromRGBA(const uint8_t* pixels, int width, int height) {
  DecodedImage img;
  img.width = width;
  img.height = height;
  img.rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return img;
}

bool decodeImage(const uint8_t* data, size_t size, DecodedImage& out, std::string& error) {
  out = DecodedImage();
  if (!data || size == 0) {
    error = "empty";
    return false;
  }
  if (size > static_cast<size_t>(INT_MAX)) {
    error = "file too large";
    return false;
  }
  PngHeader hdr;
  if (!checkPngChunks(data, size, hdr, error)) return false;
  if (hdr.depth == 8 && (hdr.colour == 6 || hdr.colour == 2) && hdr.compression == 0 &&
      hdr.filter == 0 && hdr.interlace == 0 && !hdr.transparency) {
    if (!sizeInRange(static_cast<int>(hdr.width), static_cast<int>(hdr.height))) {
      error = "too large " + std::to_string(hdr.width) + "x" + std::to_string(hdr.height);
      return false;
    }
    bool failed = false;
    if (decodePlainPng(data, size, hdr, out, failed, error)) return true;
    if (failed) return false;
  }
  int len = static_cast<int>(size);
  int w = 0, h = 0, comp = 0;
  // Header first, so a hostile size is refused before anything is allocated.
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
    error = "not a PNG";
    return false;
  }
  if (!sizeInRange(w, h)) {
    error = "too large " + std::to_string(w) + "x" + std::to_string(h);
    return false;
  }
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    error = std::string("corrupt PNG: ") + (why ? why : "unknown");
    return false;
  }
  if (!sizeInRange(w, h)) {
    stbi_image_free(pixels);
    error = "too large " + std::to_string(w) + "x" + std::to_string(h);
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return true;
}

Texture2D* Texture2D::createWithRGBA(const uint8_t* pixels, int width, int height,
                                     const std::string& name) {
  if (!sizeInRange(width, height) || !pixels) {
    ENGINE_LOGE("Texture2D '%s': cannot make a %dx%d texture", name.c_str(), width, height);
    return nullptr;
  }
  return createWithImage(DecodedImage::fromRGBA(pixels, width, height), name);
}

Texture2D* Texture2D::createWithImage(DecodedImage&& image, const std::string& name) {
  Texture2D* t = make(std::move(image), name);
  if (t) t->autorelease();
  return t;
}

Texture2D* Texture2D::make(DecodedImage&& image, const std::string& name) {
  if (!sizeInRange(image.width, image.height) ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    ENGINE_LOGE("Texture2D '%s': bad image %dx%d with %zu bytes", name.c_str(), image.width,
                image.height, image.rgba.size());
    return nullptr;
  }
  Texture2D* t = new Texture2D();
  t->name_ = name;
  t->width_ = image.width;
  t->height_ = image.height;
  t->pixels_ = std::move(image.rgba);
  return t;
}

Texture2D::~Texture2D() { releaseBackendHandle(); }

Color4B Texture2D::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color4B(0, 0, 0, 0);
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return Color4B(p[0], p[1], p[2], p[3]);
}

bool Texture2D::updatePixels(const uint8_t* rgba, size_t size) {
  if (!rgba || size != pixels_.size()) {
    ENGINE_LOGE("Texture2D '%s': updatePixels needs %zu bytes, got %zu", name_.c_str(),
                pixels_.size(), size);
    return false;
  }
  std::memcpy(pixels_.data(), rgba, size);
  dirty_ = true;
  return true;
}

void Texture2D::setFilter(Filter f) {
  if (f == filter_) return;
  filter_ = f;
  dirty_ = true;
}

void Texture2D::setBackendHandle(void* handle) {
  if (handle == backendHandle_) return;
  releaseBackendHandle();
  backendHandle_ = handle;
}

void Texture2D::releaseBackendHandle() {
  if (!backendHandle_) return;
  void* h = backendHandle_;
  backendHandle_ = nullptr;
  dirty_ = true;
  if (releaser()) releaser()(h);
}

void Texture2D::setBackendReleaser(std::function<void(void*)> r) { releaser() = std::move(r); }

}  // namespace engine
