/*
 * Tests the way from PNG or raw RGBA bytes to pixels held in the shared TextureCache. Pictures are
 * built in memory, by the fixtures' encoder or by the chunk and row-filter encoder here, or read
 * from committed seeds. They go in through the cache's add calls and are checked as pixels,
 * reference counts and log lines. The cache is one instance for all tests and the counts asserted
 * are absolute, so tests that count need it empty at the start.
 */
#include "engine/texture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "asset_fixtures.h"
#include "engine/file_utils.h"
#include "engine/texture_cache.h"

using assets_test::encodePng;
using assets_test::gradientRgba;
using assets_test::LogCapture;
using engine::Color4B;
using engine::Texture2D;
using engine::TextureCache;

namespace {

// A PNG signature and IHDR chunk for the given size, without any pixel data.
std::vector<uint8_t> pngHeaderOnly(uint32_t w, uint32_t h) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                            0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  // PNG stores integers high byte first, so 9000 (0x2328) goes out as 00 00 23 28.
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
  b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});  // 8-bit RGBA, then a CRC nobody checks
  return b;
}

class TextureCacheTest : public assets_test::AssetTest {
 protected:
  TextureCache& cache = TextureCache::instance();
};

}  // namespace

TEST_F(TextureCacheTest, LoadsPngByContentWhateverTheNameAndCachesByFullPath) {
  std::string path = dir_.write("iphone4/jewels2.pvr.ccz", encodePng(4, 3, 4, gradientRgba(4, 3)));
  // With this folder on the search path, the short name below finds the same file as the full
  // path, and the full path becomes the key.
  engine::FileUtils::instance().setSearchPaths({dir_.path() + "/iphone4"});

  Texture2D* t = cache.addImage("jewels2.pvr.ccz");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->pixelsWide(), 4);
  EXPECT_EQ(t->pixelsHigh(), 3);
  EXPECT_EQ(t->byteSize(), 4u * 3u * 4u);
  EXPECT_EQ(t->name(), path);
  // Rows top to bottom, straight alpha, exactly as written.
  EXPECT_EQ(t->pixelAt(0, 0), Color4B(0, 0, 100, 200));
  // Red is 16 x 3 for the column and green 16 x 2 for the row, so swapped axes or rows stored
  // bottom up would show here.
  EXPECT_EQ(t->pixelAt(3, 2), Color4B(48, 32, 100, 200));
  // Column 4 is one past the edge: it reads as transparent black, not as the first pixel of the
  // next row.
  EXPECT_EQ(t->pixelAt(4, 0), Color4B(0, 0, 0, 0));
  EXPECT_EQ(t->referenceCount(), 1u);  // only the cache holds it, nothing autoreleased
  EXPECT_TRUE(t->isDirty());

  EXPECT_EQ(cache.addImage("jewels2.pvr.ccz"), t);
  EXPECT_EQ(cache.addImage(path), t);
  EXPECT_EQ(cache.textureForKey("jewels2.pvr.ccz"), t);
  EXPECT_EQ(cache.textureForKey(path), t);
  EXPECT_EQ(cache.keyForTexture(t), path);
  EXPECT_EQ(cache.textureCount(), 1u);
}

TEST_F(TextureCacheTest, ExpandsGreyAndRgbPicturesToRgba) {
  std::vector<uint8_t> grey = {10, 20, 30, 40};
  std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6};
  Texture2D* g = cache.addImage(dir_.write("grey.png", encodePng(2, 2, 1, grey)));
  Texture2D* c = cache.addImage(dir_.write("rgb.png", encodePng(2, 1, 3, rgb)));
  ASSERT_NE(g, nullptr);
  ASSERT_NE(c, nullptr);
  // Pixel 1 * 2 + 1 = 3 is the last grey sample, 40, repeated for red, green and blue; the source
  // has no alpha, so 255 is filled in.
  EXPECT_EQ(g->pixelAt(1, 1), Color4B(40, 40, 40, 255));
  EXPECT_EQ(c->pixelAt(1, 0), Color4B(4, 5, 6, 255));
}

TEST_F(TextureCacheTest, BrokenPicturesGiveNullCacheNothingAndSayWhy) {
  std::vector<uint8_t> good = encodePng(8, 8, 4, gradientRgba(8, 8));
  // The 12 is four bytes each for the chunk's length, type and CRC, so the header ends at offset
  // 33.
  const size_t ihdrEnd = 8 + 12 + 13;  // signature, then the IHDR chunk
  std::vector<uint8_t> header(good.begin(), good.begin() + ihdrEnd);
  // An IDAT claiming a gigabyte: must be refused before anyone allocates it.
  std::vector<uint8_t> forged = header;
  // The length 0x40000000 is 1,073,741,824, yet only eight bytes follow the type, so comparing it
  // with what is left exposes the claim.
  forged.insert(forged.end(), {0x40, 0, 0, 0, 'I', 'D', 'A', 'T', 0x78, 0x9c, 0, 0, 0, 0, 0, 0});
  std::vector<uint8_t> emptyIdat = header;
  emptyIdat.insert(emptyIdat.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0, 0, 0, 0});
  emptyIdat.insert(emptyIdat.end(), good.begin() + ihdrEnd, good.end());
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* fault;
  };
  // A side of 9000 is refused on size alone, while 8192 x 8192 passes that check and fails later
  // for want of pixel data.
  const Case cases[] = {
      {"empty.png", {}, "empty"},
      {"text.png", {'h', 'e', 'l', 'l', 'o'}, "not a PNG"},
      {"cut.png", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
       "corrupt PNG"},
      {"wide.png", pngHeaderOnly(9000, 10), "too large"},
      {"tall.png", pngHeaderOnly(1, 0x7fffffff), "too large"},
      {"nodata.png", pngHeaderOnly(8192, 8192), "corrupt PNG"},
      {"forged.png", forged, "chunk runs past the end"},
      {"empty_idat.png", emptyIdat, "empty IDAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = dir_.write(c.file, c.bytes);
    LogCapture log;
    EXPECT_EQ(cache.addImage(path), nullptr);
    EXPECT_EQ(cache.addImageData(c.file, c.bytes.data(), c.bytes.size()), nullptr);
    // Ends the test when the count is off, because the failure message of the next check reads
    // lines[0].
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.count({c.file, c.fault}), 2u) << log.lines[0];
  }
  LogCapture log;
  EXPECT_EQ(cache.addImage("no/such/picture.png"), nullptr);
  EXPECT_EQ(log.count({"no/such/picture.png", "cannot read"}), 1u);
  EXPECT_EQ(cache.textureCount(), 0u);
}

TEST_F(TextureCacheTest, RemoveUnusedKeepsTexturesHeldElsewhere) {
  Texture2D* a = cache.addImage(dir_.write("a.png", encodePng(2, 2, 4, gradientRgba(2, 2))));
  Texture2D* b = cache.addImage(dir_.write("b.png", encodePng(2, 2, 4, gradientRgba(2, 2))));
  std::vector<uint8_t> px = gradientRgba(3, 3);
  Texture2D* gen = cache.addRGBA("generated:glow", px.data(), 3, 3);
  ASSERT_TRUE(a && b && gen);
  // b now has two references, the cache's and this one, while a and gen have the cache's alone and
  // count as unused.
  b->retain();

  EXPECT_EQ(cache.removeUnusedTextures(), 2u);
  EXPECT_EQ(cache.textureCount(), 1u);
  EXPECT_EQ(cache.textureForKey(dir_.file("b.png")), b);
  EXPECT_EQ(cache.textureForKey("generated:glow"), nullptr);

  b->release();
  EXPECT_EQ(cache.removeUnusedTextures(), 1u);
  EXPECT_EQ(cache.textureCount(), 0u);
}

TEST_F(TextureCacheTest, KeyedTexturesReplaceAndRemove) {
  std::vector<uint8_t> px = gradientRgba(2, 2);
  Texture2D* first = cache.addRGBA("gen", px.data(), 2, 2);
  // Keeps the first texture alive past its replacement; otherwise the new one could get the same
  // address, and reading the old one's count would touch freed memory.
  first->retain();
  std::vector<uint8_t> png = encodePng(5, 1, 4, gradientRgba(5, 1));
  Texture2D* second = cache.addImageData("gen", png.data(), png.size());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(cache.textureForKey("gen"), second);
  EXPECT_EQ(first->referenceCount(), 1u);  // the cache let go of the old one
  first->release();

  cache.removeTextureForKey("gen");
  EXPECT_EQ(cache.textureForKey("gen"), nullptr);

  LogCapture log;
  EXPECT_EQ(cache.addRGBA("bad", px.data(), 0, 2), nullptr);
  EXPECT_EQ(cache.addRGBA("bad", px.data(), 9000, 1), nullptr);
  EXPECT_EQ(log.count({"bad"}), 2u);
  EXPECT_EQ(cache.textureCount(), 0u);
}

TEST_F(TextureCacheTest, DumpLogsOneLinePerTextureAndATotal) {
  std::vector<uint8_t> px = gradientRgba(64, 32);
  cache.addRGBA("big", px.data(), 64, 32);                       // 8 KB
  Texture2D* small = cache.addRGBA("small", px.data(), 16, 16);  // 1 KB
  small->retain();
  LogCapture log;
  cache.dumpCachedTextureInfo();
  ASSERT_EQ(log.lines.size(), 3u);
  // Insertion order, key order and falling size all put "big" first, so this does not settle which
  // one the dump follows.
  EXPECT_EQ(log.lines[0], "\"big\" rc=1 64x32 => 8 KB");
  EXPECT_EQ(log.lines[1], "\"small\" rc=2 16x16 => 1 KB");
  // 9 KB is 9216 bytes, about 0.0088 MB, which two decimals round to 0.01.
  EXPECT_EQ(log.lines[2], "TextureCache: 2 textures, 9 KB (0.01 MB)");
  small->release();
}

TEST_F(TextureCacheTest, BackendHandleIsReleasedOnceThroughTheHook) {
  std::vector<void*> freed;
  // The hook records handles in call order, so comparing the whole list at each stage catches one
  // released twice, too early or not at all.
  Texture2D::setBackendReleaser([&](void* h) { freed.push_back(h); });
  int h1 = 0, h2 = 0, h3 = 0;
  std::vector<uint8_t> px = gradientRgba(2, 2);
  Texture2D* t = cache.addRGBA("t", px.data(), 2, 2);

  t->setBackendHandle(&h1);
  t->markUploaded();
  EXPECT_FALSE(t->isDirty());
  t->setBackendHandle(&h2);  // replacing frees the old one
  EXPECT_EQ(freed, (std::vector<void*>{&h1}));

  cache.releaseBackendHandles();  // renderer going away: textures stay, need a new upload
  EXPECT_EQ(freed, (std::vector<void*>{&h1, &h2}));
  EXPECT_EQ(t->backendHandle(), nullptr);
  EXPECT_TRUE(t->isDirty());

  t->setBackendHandle(&h3);
  t->markUploaded();
  t->setAliasTexParameters();
  EXPECT_TRUE(t->isDirty());
  t->markUploaded();
  std::vector<uint8_t> other(px.size(), 7);
  // 15 bytes for a 2 x 2 RGBA texture that needs 16: the update is refused and the flag stays
  // clear, so no new upload is asked for.
  EXPECT_FALSE(t->updatePixels(other.data(), other.size() - 1));
  EXPECT_FALSE(t->isDirty());
  EXPECT_TRUE(t->updatePixels(other.data(), other.size()));
  EXPECT_TRUE(t->isDirty());
  EXPECT_EQ(t->pixelAt(1, 1), Color4B(7, 7, 7, 7));

  cache.removeAllTextures();  // the last reference: the handle goes with the texture
  EXPECT_EQ(freed, (std::vector<void*>{&h1, &h2, &h3}));
}

TEST_F(TextureCacheTest, CreatedTexturesAreAutoreleasedAndNotCached) {
  std::vector<uint8_t> px = gradientRgba(2, 2);
  Texture2D* t = Texture2D::createWithRGBA(px.data(), 2, 2, "loose");
  ASSERT_NE(t, nullptr);
  // The pool holds the texture, so the test does not release it. The name given at creation is a
  // label and does not make a cache entry.
  EXPECT_TRUE(engine::AutoreleasePool::current().contains(t));
  EXPECT_EQ(cache.textureForKey("loose"), nullptr);
  LogCapture log;
  EXPECT_EQ(Texture2D::createWithRGBA(px.data(), -1, 2, "neg"), nullptr);
  EXPECT_EQ(log.count({"neg"}), 1u);
}

// The committed image seeds cover the PNG variants our tools or designers may write.
TEST_F(TextureCacheTest, DecodesEveryPngVariant) {
  struct Case {
    const char* file;
    int w, h, x, y;
    Color4B pixel;
  };
  // A file listed twice is decoded for its first entry and found in the cache for its second,
  // which probes another pixel.
  const Case cases[] = {
      {"palette4_trns.png", 4, 2, 0, 0, Color4B(255, 0, 0, 128)},  // tRNS alpha on index 0
      {"palette4_trns.png", 4, 2, 0, 1, Color4B(9, 9, 9, 255)},
      {"rgba16.png", 2, 1, 1, 0, Color4B(8, 10, 12, 14)},        // high bytes of 16-bit samples
      {"grey1.png", 8, 2, 1, 0, Color4B(0, 0, 0, 255)},          // 1-bit
      {"grey1.png", 8, 2, 1, 1, Color4B(255, 255, 255, 255)},    // "up" filter
      {"grey_alpha8.png", 2, 2, 1, 0, Color4B(56, 56, 56, 80)},  // "average" filter
      {"interlaced.png", 3, 3, 1, 1, Color4B(81, 81, 81, 255)},  // Adam7 pass 7
      {"interlaced.png", 3, 3, 2, 2, Color4B(49, 49, 49, 255)},  // pass 5
      {"rgb8_paeth.png", 3, 3, 0, 0, Color4B(0, 1, 2, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Texture2D* t = cache.addImage(std::string(BORRELS_SOURCE_DIR "/fuzz/corpus/image/") + c.file);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelsWide(), c.w);
    EXPECT_EQ(t->pixelsHigh(), c.h);
    Color4B p = t->pixelAt(c.x, c.y);
    EXPECT_EQ(p, c.pixel) << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a);
  }
}

namespace {

void appendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> c;
  for (int s = 24; s >= 0; s -= 8) c.push_back(static_cast<uint8_t>(body.size() >> s));
  c.insert(c.end(), type, type + 4);
  c.insert(c.end(), body.begin(), body.end());
  // The CRC covers the type and the body but not the length, so it starts four bytes in.
  uLong crc = crc32(0, c.data() + 4, static_cast<uInt>(c.size() - 4));
  for (int s = 24; s >= 0; s -= 8) c.push_back(static_cast<uint8_t>(crc >> s));
  png.insert(png.end(), c.begin(), c.end());
}

// A PNG (8-bit RGB or RGBA) whose rows use `filters` in turn, filtered here,
// with its compressed data split into IDAT chunks of `chunk` bytes; `cut`
// drops that many bytes from the end of the compressed data. The header may
// claim fewer rows than are compressed (`headerRows`), and the stream may
// stop after the rows without its last block (`unfinished`).
std::vector<uint8_t> filteredPng(int w, int h, int channels, const std::vector<uint8_t>& px,
                                 const std::vector<uint8_t>& filters, size_t chunk, size_t cut = 0,
                                 int headerRows = 0, bool unfinished = false) {
  const size_t n = static_cast<size_t>(w) * channels, bpp = channels;
  std::vector<uint8_t> raw, zero(n, 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* cur = &px[y * n];
    const uint8_t* up = y ? &px[(y - 1) * n] : zero.data();
    // Filters repeat down the picture: {1, 5} gives 1 to even rows and 5 to odd ones. The list
    // must not be empty, since its size is the divisor.
    uint8_t f = filters[y % filters.size()];
    raw.push_back(f);
    for (size_t i = 0; i < n; ++i) {
      // a is the byte to the left, b the one above and c the one above left, one pixel back; a and
      // c are 0 for a row's first pixel.
      int a = i >= bpp ? cur[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
      int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      // Ties go to a, then b, then c, and the decoder must break them alike. With a = 10, b = 20,
      // c = 15, p is 15, the distances are 5, 5 and 0, and c wins.
      int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      int pred[] = {0, a, b, (a + b) / 2, paeth};
      // The cast wraps modulo 256: 5 less a prediction of 10 is stored as 251. Filter numbers from
      // 5 up have no prediction, so their bytes go out unchanged.
      raw.push_back(static_cast<uint8_t>(cur[i] - (f < 5 ? pred[f] : 0)));
    }
  }
  z_stream zs{};
  deflateInit(&zs, 6);
  std::vector<uint8_t> z(deflateBound(&zs, raw.size()) + 64);
  zs.next_in = raw.data();
  zs.avail_in = static_cast<uInt>(raw.size());
  zs.next_out = z.data();
  zs.avail_out = static_cast<uInt>(z.size());
  // A sync flush writes out all the rows but neither a final block nor the checksum after it;
  // finishing writes both.
  deflate(&zs, unfinished ? Z_SYNC_FLUSH : Z_FINISH);
  // cut must not exceed total_out, or the unsigned subtraction wraps to a huge size.
  z.resize(zs.total_out - cut);
  deflateEnd(&zs);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  for (int v : {w, headerRows ? headerRows : h})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
  ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
  appendChunk(png, "IHDR", ihdr);
  // chunk must be at least 1 or the loop never moves on; the last piece takes whatever remains.
  for (size_t at = 0; at < z.size(); at += chunk)
    appendChunk(png, "IDAT",
                std::vector<uint8_t>(z.begin() + at, z.begin() + std::min(z.size(), at + chunk)));
  appendChunk(png, "IEND", {});
  return png;
}

// The fixed seed gives the same bytes on every run. They come from bits 16 to 23, as the lowest
// bits of such a generator repeat quickly.
std::vector<uint8_t> noisePixels(size_t count) {
  std::vector<uint8_t> px(count);
  uint32_t s = 12345;
  for (uint8_t& v : px) v = static_cast<uint8_t>((s = s * 1103515245u + 12345u) >> 16);
  return px;
}

}  // namespace

// Every row filter, RGB and RGBA, compressed data split over chunks (a
// one-byte first chunk too), each pixel exactly as filtered in. The widths
// take the rows through the filters' 16-byte steps and the pixels left over
// (none, one, three), and the large picture through the huge-page request.
TEST_F(TextureCacheTest, DecodesEveryRowFilterExactly) {
  struct Case {
    const char* name;
    int channels;
    std::vector<uint8_t> filters;
    size_t chunk;
    int w = 13, h = 11;
  };
  // Thirteen RGBA pixels are 52 bytes, three 16-byte steps and one pixel over; seven are 28, one
  // step and three over; four fit exactly. 801 x 700 x 4 is 2,242,800 bytes, just past the
  // 2,097,152 of 2 MB.
  const Case cases[] = {
      {"rgba, all filters", 4, {0, 1, 2, 3, 4}, 1 << 20},
      {"rgba, paeth", 4, {4}, 1 << 20},
      {"rgb, all filters", 3, {4, 3, 2, 1, 0}, 1 << 20},
      {"rgba, 7-byte chunks", 4, {1, 4, 3, 2}, 7},
      {"rgb, 1-byte chunks", 3, {2, 4}, 1},
      {"rgba, one pixel wide", 4, {0, 1, 2, 3, 4}, 1 << 20, 1, 9},
      {"rgba, four pixels wide", 4, {1, 2, 3, 4, 0}, 1 << 20, 4, 9},
      {"rgba, seven pixels wide", 4, {2, 1, 4, 3, 0}, 1 << 20, 7, 9},
      {"rgb, six pixels wide", 3, {2, 1, 3, 4, 0}, 1 << 20, 6, 9},
      {"rgba, over 2 MB", 4, {1, 2, 0, 3, 4, 2, 1}, 1 << 20, 801, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int w = c.w, h = c.h;
    std::vector<uint8_t> px = noisePixels(static_cast<size_t>(w) * h * c.channels);
    std::vector<uint8_t> png = filteredPng(w, h, c.channels, px, c.filters, c.chunk);
    Texture2D* t = cache.addImageData(c.name, png.data(), png.size());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->pixelsWide(), w);
    ASSERT_EQ(t->pixelsHigh(), h);
    int wrong = 0;
    for (int i = 0; i < w * h; ++i) {
      const uint8_t* p = &px[i * c.channels];
      Color4B want(p[0], p[1], p[2], c.channels == 4 ? p[3] : 255);
      wrong += !(t->pixelAt(i % w, i / w) == want);
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Pixel data that is whole for the picture but not a tidy stream: rows past
// the last the header names, or a stream that stops after the rows without
// its closing block. Both were always decoded; the rows the header names are
// the picture.
TEST_F(TextureCacheTest, TakesWholeRowsFromUntidyStreams) {
  const int w = 9, h = 6;
  std::vector<uint8_t> px = noisePixels(static_cast<size_t>(w) * h * 4);
  struct Case {
    const char* name;
    std::vector<uint8_t> png;
    int rows;
  };
  const Case cases[] = {
      {"two rows past the header's", filteredPng(w, h, 4, px, {1, 4, 2}, 1 << 20, 0, h - 2), h - 2},
      {"no closing block", filteredPng(w, h, 4, px, {1, 4, 2}, 1 << 20, 0, 0, true), h},
      {"no closing block, 5-byte chunks", filteredPng(w, h, 4, px, {3, 0}, 5, 0, 0, true), h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Texture2D* t = cache.addImageData(c.name, c.png.data(), c.png.size());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->pixelsHigh(), c.rows);
    // The first case compresses six rows under a header of four, so 4 x 36 = 144 of the 216 bytes
    // are wanted. Comparing whole vectors also catches surplus rows.
    std::vector<uint8_t> want(px.begin(), px.begin() + static_cast<size_t>(w) * c.rows * 4);
    EXPECT_EQ(t->pixels(), want);
  }
}

TEST_F(TextureCacheTest, BrokenPixelDataGivesNullAndSaysWhy) {
  std::vector<uint8_t> px = noisePixels(16 * 16 * 4);
  std::vector<uint8_t> badFilter = filteredPng(16, 16, 4, px, {1, 5}, 1 << 20);
  // The filtered rows come to 16 x 65 = 1040 bytes and noise hardly compresses, so losing 600
  // takes away rows and not just the trailer.
  std::vector<uint8_t> cut = filteredPng(16, 16, 4, px, {4}, 1 << 20, 600);
  std::vector<uint8_t> badHeader = filteredPng(16, 16, 4, px, {0}, 1 << 20);
  // The signature, the 25-byte IHDR chunk and IDAT's length and type put it at offset 41. The
  // chunk's CRC is left as it was.
  badHeader[8 + 25 + 8] = 0x00;  // first byte of the compressed data
  struct Case {
    const char* name;
    const std::vector<uint8_t>& bytes;
    const char* fault;
  };
  const Case cases[] = {
      {"bad_filter", badFilter, "unknown row filter"},
      {"cut_stream", cut, "cut short"},
      {"bad_zlib_header", badHeader, "bad compressed data header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    EXPECT_EQ(cache.addImageData(c.name, c.bytes.data(), c.bytes.size()), nullptr);
    // The message is built only on failure, when there may be no line to show, hence the test for
    // empty.
    EXPECT_EQ(log.count({c.name, c.fault}), 1u) << (log.lines.empty() ? "" : log.lines[0]);
  }
  EXPECT_EQ(cache.textureCount(), 0u);
}
