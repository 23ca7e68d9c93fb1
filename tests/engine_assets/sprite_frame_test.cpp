/*
 * Checks how sprite sheets become named frames in the frame cache, and how those frames and their
 * textures are kept and released. Small helpers build plist text, writeSheet puts it in the
 * scratch folder with a matching PNG, and the tests then load the sheet by path and look its
 * frames up by name. The frame cache and the texture cache are singletons, so each test relies on
 * the fixture's teardown to start from empty ones. Several tests check exact reference counts,
 * which makes the order of loading, retaining and removing part of what they test.
 */
#include "engine/sprite_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "asset_fixtures.h"
#include "engine/file_utils.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

using assets_test::encodePng;
using assets_test::gradientRgba;
using assets_test::LogCapture;
using engine::Rect;
using engine::Size;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::TextureCache;
using engine::Vec2;

namespace {

// The frames go under "frames". An empty metadata text leaves that key out altogether, which the
// default texture name test relies on.
std::string plist(const std::string& frames, const std::string& metadata) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>frames</key><dict>" +
         frames + "</dict>" +
         (metadata.empty() ? "" : "<key>metadata</key><dict>" + metadata + "</dict>") +
         "</dict></plist>\n";
}

// Builds one entry in the layout that meta(2) announces. Without a source size the key is left
// out, so the frame has to fall back on its rectangle's size.
std::string frame2(const std::string& name, const std::string& rect, bool rotated = false,
                   const std::string& offset = "{0,0}", const std::string& source = "") {
  return "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
         "</string><key>offset</key><string>" + offset + "</string><key>rotated</key>" +
         (rotated ? "<true/>" : "<false/>") +
         (source.empty() ? "" : "<key>sourceSize</key><string>" + source + "</string>") + "</dict>";
}

std::string meta(int format, const std::string& texture = "") {
  return "<key>format</key><integer>" + std::to_string(format) + "</integer>" +
         (texture.empty() ? "" : "<key>textureFileName</key><string>" + texture + "</string>");
}

class FrameCacheTest : public assets_test::AssetTest {
 protected:
  // A 64x32 texture stored under a name that does not say PNG.
  std::string writeSheet(const std::string& plistName, const std::string& frames,
                         const std::string& metadata, const std::string& textureName) {
    // An empty texture name writes the plist alone, for sheets whose texture lies elsewhere or
    // does not exist.
    if (!textureName.empty()) dir_.write(textureName, encodePng(64, 32, 4, gradientRgba(64, 32)));
    return dir_.write(plistName, plist(frames, metadata));
  }
  // References to the singletons, not copies: whatever a test loads here stays until it is removed
  // or torn down.
  SpriteFrameCache& frames = SpriteFrameCache::instance();
  TextureCache& textures = TextureCache::instance();
};

}  // namespace

TEST_F(FrameCacheTest, FillsFromSheetAndLooksUpFrames) {
  std::string sheet =
      writeSheet("sheets/jewels.plist",
                 frame2("red.png", "{{0,0},{16,16}}") +
                     frame2("blue.png", "{{16,0},{8,20}}", true, "{1,-2}", "{12,24}") +
                     frame2("green.png", "{{40, 4}, {24, 28}}", false, "{ 0.5 , 0 }"),
                 meta(2, "jewels.pvr.ccz"), "sheets/jewels.pvr.ccz");

  ASSERT_TRUE(frames.addSpriteFramesWithFile(sheet));
  EXPECT_EQ(frames.frameCount(), 3u);
  EXPECT_TRUE(frames.isSheetLoaded(sheet));

  SpriteFrame* red = frames.spriteFrameByName("red.png");
  SpriteFrame* blue = frames.spriteFrameByName("blue.png");
  SpriteFrame* green = frames.spriteFrameByName("green.png");
  ASSERT_TRUE(red && blue && green);
  EXPECT_EQ(red->rect(), Rect(0, 0, 16, 16));
  EXPECT_FALSE(red->isRotated());
  EXPECT_EQ(red->originalSize(), Size(16, 16));  // untrimmed: the rectangle's size
  EXPECT_EQ(blue->rect(), Rect(16, 0, 8, 20));
  EXPECT_TRUE(blue->isRotated());
  // The rectangle gives the upright size, 8 by 20; in the texture the rotated frame covers 20 by
  // 8.
  EXPECT_EQ(blue->sizeInTexture(), Size(20, 8));
  EXPECT_EQ(blue->offset(), Vec2(1, -2));
  EXPECT_EQ(blue->originalSize(), Size(12, 24));
  EXPECT_EQ(green->offset(), Vec2(0.5f, 0));

  // One texture, found beside the sheet, shared by every frame and held by the cache.
  engine::Texture2D* tex = textures.textureForKey(dir_.file("sheets/jewels.pvr.ccz"));
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(red->texture(), tex);
  EXPECT_EQ(blue->texture(), tex);
  // Four holders: the three frames and the texture cache.
  EXPECT_EQ(tex->referenceCount(), 4u);
  EXPECT_EQ(textures.textureCount(), 1u);

  LogCapture log;
  EXPECT_EQ(frames.spriteFrameByName("purple.png"), nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.count({"purple.png", "not found"}), 1u);
  // Unlike spriteFrameByName, this lookup is silent about a missing name, so the line count stays
  // at one.
  EXPECT_EQ(frames.findSpriteFrame("purple.png"), nullptr);
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(FrameCacheTest, LoadingASheetTwiceChangesNothing) {
  std::string sheet =
      writeSheet("a.plist", frame2("x", "{{0,0},{4,4}}"), meta(2, "a.png"), "a.png");
  ASSERT_TRUE(frames.addSpriteFramesWithFile(sheet));
  SpriteFrame* x = frames.findSpriteFrame("x");
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(frames.addSpriteFramesWithFile(sheet));
  // The same pointer shows that the second load neither replaced the frame nor built a new one, so
  // pointers taken earlier stay good.
  EXPECT_EQ(frames.findSpriteFrame("x"), x);
  // Only the cache holds the frame; a second load that retained it again would show as 2 here.
  EXPECT_EQ(x->referenceCount(), 1u);
  EXPECT_EQ(frames.frameCount(), 1u);
}

TEST_F(FrameCacheTest, EveryFormatReadsTheSameFrame) {
  // Pairs a frame's entries with the format number that says how to read them. The format 0 row
  // mixes integer, real and string numbers, all of which must read alike.
  struct Case {
    const char* what;
    std::string frameDict;
    int format;
  };
  // Each describes a 10x6 picture at (2,3), rotated in the sheet, trimmed from 14x8, offset (1,-1).
  const Case cases[] = {
      {"format 0",
       "<key>x</key><integer>2</integer><key>y</key><real>3</real>"
       "<key>width</key><integer>10</integer><key>height</key><string>6</string>"
       "<key>offsetX</key><real>1</real><key>offsetY</key><real>-1</real>"
       "<key>originalWidth</key><integer>-14</integer><key>originalHeight</key><integer>8</"
       "integer>",
       0},
      {"format 1",
       "<key>frame</key><string>{{2,3},{10,6}}</string><key>offset</key><string>{1,-1}</string>"
       "<key>sourceSize</key><string>{14,8}</string>",
       1},
      {"format 2",
       "<key>frame</key><string>{{2,3},{10,6}}</string><key>offset</key><string>{1,-1}</string>"
       "<key>rotated</key><true/><key>sourceColorRect</key><string>{{2,1},{10,6}}</string>"
       "<key>sourceSize</key><string>{14,8}</string>",
       2},
      {"format 3",
       "<key>textureRect</key><string>{{2,3},{10,6}}</string>"
       "<key>spriteOffset</key><string>{1,-1}</string><key>textureRotated</key><true/>"
       "<key>spriteSize</key><string>{10,6}</string>"
       "<key>spriteSourceSize</key><string>{14,8}</string>"
       "<key>aliases</key><array><string>f_alias</string></array>",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string sheet =
        writeSheet(std::string(c.what) + ".plist", "<key>f</key><dict>" + c.frameDict + "</dict>",
                   meta(c.format, "t.png"), "t.png");
    ASSERT_TRUE(frames.addSpriteFramesWithFile(sheet));
    SpriteFrame* f = frames.findSpriteFrame("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->rect(), Rect(2, 3, 10, 6));
    // Formats 0 and 1 have no rotation entry in these rows, so their frames must come out
    // unrotated.
    EXPECT_EQ(f->isRotated(), c.format >= 2);
    EXPECT_EQ(f->offset(), Vec2(1, -1));
    // Format 0 stores the original width as -14 and must still give 14, so the sign is dropped.
    EXPECT_EQ(f->originalSize(), Size(14, 8));
    if (c.format == 3) {
      // The alias is a second name for the same frame object, not a copy of it.
      EXPECT_EQ(frames.findSpriteFrame("f_alias"), f);
    }
    // Each case names its frame f, and a loaded name keeps its first frame. Without this removal
    // the next format would be checked against the frame of the previous one. The count of zero
    // shows that the alias goes too.
    frames.removeSpriteFramesFromFile(sheet);
    EXPECT_EQ(frames.frameCount(), 0u);
  }
}

TEST_F(FrameCacheTest, RemovingASheetTakesOnlyItsFrames) {
  std::string a =
      writeSheet("a.plist", frame2("a1", "{{0,0},{4,4}}") + frame2("a2", "{{4,0},{4,4}}"),
                 meta(2, "a.png"), "a.png");
  std::string b =
      writeSheet("b.plist", frame2("b1", "{{0,0},{4,4}}") + frame2("a1", "{{8,8},{2,2}}"),
                 meta(2, "b.png"), "b.png");
  // This frame uses the same a.png texture as sheet a but is added by hand, so it shows that
  // removing a sheet goes by the frames it brought in and not by their texture.
  SpriteFrame* single =
      SpriteFrame::create(textures.addImage(dir_.file("a.png")), Rect(1, 1, 1, 1));
  frames.addSpriteFrame(single, "single");
  ASSERT_TRUE(frames.addSpriteFramesWithFile(a));
  ASSERT_TRUE(frames.addSpriteFramesWithFile(b));
  // A name already loaded keeps its frame: a1 stays a's.
  EXPECT_EQ(frames.findSpriteFrame("a1")->rect(), Rect(0, 0, 4, 4));
  // Four names: single, a1 and a2 from a, and b1 from b. The second a1 adds nothing.
  EXPECT_EQ(frames.frameCount(), 4u);

  frames.removeSpriteFramesFromFile(a);
  EXPECT_EQ(frames.findSpriteFrame("a1"), nullptr);
  EXPECT_EQ(frames.findSpriteFrame("a2"), nullptr);
  EXPECT_NE(frames.findSpriteFrame("b1"), nullptr);
  EXPECT_EQ(frames.findSpriteFrame("single"), single);
  EXPECT_FALSE(frames.isSheetLoaded(a));

  // b did not own a1, so reloading a brings a's back.
  ASSERT_TRUE(frames.addSpriteFramesWithFile(a));
  EXPECT_EQ(frames.findSpriteFrame("a1")->rect(), Rect(0, 0, 4, 4));

  frames.removeSpriteFrameByName("single");
  EXPECT_EQ(frames.findSpriteFrame("single"), nullptr);
  // Here the texture decides: b1 is the frame that uses b.png, so it goes, while the frames on
  // a.png stay.
  frames.removeSpriteFramesFromTexture(textures.textureForKey(dir_.file("b.png")));
  EXPECT_EQ(frames.findSpriteFrame("b1"), nullptr);
  // The two left are a1 and a2 from the reloaded sheet.
  EXPECT_EQ(frames.frameCount(), 2u);
}

TEST_F(FrameCacheTest, RemoveUnusedFramesKeepsHeldOnesAndFreesTextures) {
  std::string sheet =
      writeSheet("s.plist",
                 frame2("kept", "{{0,0},{4,4}}") + frame2("gone", "{{4,0},{4,4}}") +
                     "<key>multi</key><dict><key>textureRect</key><string>{{8,0},{4,4}}</string>"
                     "<key>aliases</key><array><string>multi2</string></array></dict>",
                 meta(3, "s.png"), "s.png");
  ASSERT_TRUE(frames.addSpriteFramesWithFile(sheet));
  // Three frame entries but four names, since multi2 counts as a name of its own.
  EXPECT_EQ(frames.frameCount(), 4u);
  engine::AutoreleasePool::current().clear();  // as at the end of a frame
  SpriteFrame* kept = frames.findSpriteFrame("kept");
  kept->retain();  // as a sprite showing it would

  // The return value counts names. The frame behind multi and multi2 is held twice by the cache
  // itself, and that must not pass for use by someone else.
  EXPECT_EQ(frames.removeUnusedSpriteFrames(), 3u);  // gone, multi and its alias
  EXPECT_EQ(frames.frameCount(), 1u);
  EXPECT_EQ(frames.findSpriteFrame("kept"), kept);
  // The kept frame still holds its texture.
  EXPECT_EQ(textures.removeUnusedTextures(), 0u);

  // The sheet lost frames, so loading it again restores them and keeps the held one.
  EXPECT_FALSE(frames.isSheetLoaded(sheet));
  ASSERT_TRUE(frames.addSpriteFramesWithFile(sheet));
  EXPECT_EQ(frames.frameCount(), 4u);
  EXPECT_EQ(frames.findSpriteFrame("kept"), kept);

  // Gives back the reference taken above. Without it the frame would outlive the cache, keep its
  // texture in use and be reported as leaked at teardown.
  kept->release();
  frames.removeSpriteFrames();
  // With no frame left to hold it, the sheet's texture is now unused and can go.
  EXPECT_EQ(textures.removeUnusedTextures(), 1u);
}

TEST_F(FrameCacheTest, FindsTheTextureByDefaultNameOrThroughSearchPaths) {
  // No metadata: the sheet's own name with .png.
  std::string plain = writeSheet("plain.plist", frame2("p", "{{0,0},{2,2}}"), "", "plain.png");
  ASSERT_TRUE(frames.addSpriteFramesWithFile(plain));
  EXPECT_NE(textures.textureForKey(dir_.file("plain.png")), nullptr);

  // A texture not beside the sheet, found through the search paths; sheet named by a search path
  // too.
  dir_.write("pics/far.png", encodePng(64, 32, 4, gradientRgba(64, 32)));
  // The empty texture name means no far.png is written beside the sheet, so only the second search
  // path can supply it.
  writeSheet("sheets/far.plist", frame2("f", "{{0,0},{2,2}}"), meta(2, "far.png"), "");
  engine::FileUtils::instance().setSearchPaths({dir_.file("sheets"), dir_.file("pics")});
  ASSERT_TRUE(frames.addSpriteFramesWithFile("far.plist"));
  EXPECT_EQ(frames.findSpriteFrame("f")->texture(),
            textures.textureForKey(dir_.file("pics/far.png")));
  // A sheet loaded by its short name is also known by that short name.
  EXPECT_TRUE(frames.isSheetLoaded("far.plist"));

  // The caller's texture wins over the metadata.
  writeSheet("sheets/other.plist", frame2("o", "{{0,0},{2,2}}"), meta(2, "missing.png"), "");
  // The metadata names missing.png, which is never written, so the load can succeed only if the
  // given texture is used instead.
  ASSERT_TRUE(frames.addSpriteFramesWithFile("other.plist", "far.png"));
  EXPECT_EQ(frames.findSpriteFrame("o")->texture(), frames.findSpriteFrame("f")->texture());
}

TEST_F(FrameCacheTest, BadSheetsAndFramesAreLoggedAndSkipped) {
  // The texture is 64 by 32. The first frame fills it exactly and is allowed; outside ends at 60 +
  // 8 = 68. The rotated 40 by 8 frame would fit upright, but covers 8 by 40 in the texture and so
  // exceeds the height of 32.
  std::string sheet = writeSheet(
      "mixed.plist",
      frame2("ok", "{{0,0},{64,32}}") + frame2("outside", "{{60,0},{8,8}}") +
          frame2("rotated_outside", "{{0,0},{40,8}}", true) + frame2("negative", "{{-1,0},{8,8}}") +
          frame2("garbage", "{{1,2},{3}}") + frame2("bad_offset", "{{0,0},{1,1}}", false, "{x,1}") +
          "<key>not_a_dict</key><string>x</string>",
      meta(2, "mixed.png"), "mixed.png");
  {
    LogCapture log;
    // Bad frames do not fail the whole sheet: the load still succeeds with the one good frame, and
    // each skipped frame is named in the log.
    ASSERT_TRUE(frames.addSpriteFramesWithFile(sheet));
    EXPECT_EQ(frames.frameCount(), 1u);
    EXPECT_NE(frames.findSpriteFrame("ok"), nullptr);
    for (const char* name :
         {"outside", "rotated_outside", "negative", "garbage", "bad_offset", "not_a_dict"})
      EXPECT_EQ(log.count({"mixed.plist", ("'" + std::string(name) + "'").c_str(), "skipped"}), 1u)
          << name;
  }

  // These faults concern the sheet as a whole, so the load must fail, unlike the single bad frames
  // above. The name in what is also the file name looked for in the log.
  struct Case {
    const char* what;
    std::string plistText;
    bool writeTexture;
    const char* fault;
  };
  const Case cases[] = {
      {"missing_texture", plist(frame2("m", "{{0,0},{1,1}}"), meta(2, "nope.png")), false,
       "'nope.png' not found"},
      {"no_frames", "<plist><dict><key>metadata</key><dict/></dict></plist>", true,
       "no \"frames\""},
      {"format_9", plist(frame2("m", "{{0,0},{1,1}}"), meta(9, "t.png")), true, "format 9"},
      {"not_xml", "<plist><dict>", true, "not well-formed"},
      {"array_root", "<plist><array/></plist>", true, "not a dictionary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.writeTexture) dir_.write("t.png", encodePng(4, 4, 4, gradientRgba(4, 4)));
    std::string path = dir_.write(std::string(c.what) + ".plist", c.plistText);
    LogCapture log;
    EXPECT_FALSE(frames.addSpriteFramesWithFile(path));
    EXPECT_FALSE(frames.isSheetLoaded(path));
    EXPECT_GE(log.count({c.what}), 1u);
    EXPECT_EQ(log.count({c.fault}), 1u) << (log.lines.empty() ? "" : log.lines[0]);
    // The one frame is still ok from mixed.plist: a failed load adds nothing and removes nothing.
    EXPECT_EQ(frames.frameCount(), 1u);
  }
  LogCapture log;
  EXPECT_FALSE(frames.addSpriteFramesWithFile("absent.plist"));
  EXPECT_EQ(log.count({"absent.plist", "cannot read"}), 1u);
}

TEST_F(FrameCacheTest, FramesMadeInCodeHoldTheirTexture) {
  std::vector<uint8_t> px = gradientRgba(8, 8);
  engine::Texture2D* tex = textures.addRGBA("gen", px.data(), 8, 8);
  SpriteFrame* f = SpriteFrame::create(tex, Rect(0, 0, 4, 4));
  // One reference belongs to the texture cache and one to the frame.
  EXPECT_EQ(tex->referenceCount(), 2u);
  // The clone shares the texture but takes its own reference to it, hence 3 below. The caller owns
  // the clone and releases it, which brings the count back to 2.
  SpriteFrame* copy = f->clone();
  EXPECT_EQ(copy->texture(), tex);
  EXPECT_EQ(copy->rect(), f->rect());
  EXPECT_EQ(tex->referenceCount(), 3u);
  copy->release();

  textures.removeAllTextures();  // the frame keeps the texture alive
  // Dropping the cache's reference takes the count from 2 to 1, and f is the only holder left.
  EXPECT_EQ(tex->referenceCount(), 1u);
  EXPECT_EQ(f->texture()->pixelsWide(), 8);

  LogCapture log;
  EXPECT_EQ(SpriteFrame::create(dir_.file("none.png"), Rect(0, 0, 1, 1)), nullptr);
  EXPECT_EQ(log.count({"none.png"}), 2u);  // the cache's line and the frame's
}
