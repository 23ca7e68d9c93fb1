// The SDL renderer below the node types: triangles, tint, blending, clips,
// text runs, letterboxing, offscreen pictures and transitions, texture life.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/transition.h"
#include "picture_support.h"

namespace pictures {
namespace {

using namespace engine;

const Color4B kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255), kGreen(0, 255, 0, 255);
const Color4B kBlack(0, 0, 0, 255), kWhite(255, 255, 255, 255), kGrey(60, 60, 60, 255);

// Draws whatever the test gives it, in its world space.
class DrawNode : public Node {
 public:
  using Fn = std::function<void(Renderer&, const AffineTransform&)>;
  // The autoreleased node has no owner yet, so the caller must add it to a parent to keep it.
  static DrawNode* create(Fn fn) {
    auto* n = new DrawNode();
    n->fn_ = std::move(fn);
    n->autorelease();
    return n;
  }
  void draw(Renderer& r, const AffineTransform& world) override { fn_(r, world); }

 private:
  Fn fn_;
};

// Two triangles over rect, uv over the whole texture (v = 0 at the top row).
void quad(Renderer& r, Texture2D* t, const AffineTransform& w, const Rect& rc, Color4B c,
          BlendMode b = BlendMode::Alpha) {
  // Design y grows upwards while texture rows run downwards, so the minY corners take v = 1 and
  // the maxY corners v = 0. Swapping them would draw every texture upside down.
  Vertex q[4] = {{w.apply({rc.minX(), rc.minY()}), {0, 1}, c},
                 {w.apply({rc.maxX(), rc.minY()}), {1, 1}, c},
                 {w.apply({rc.maxX(), rc.maxY()}), {1, 0}, c},
                 {w.apply({rc.minX(), rc.maxY()}), {0, 0}, c}};
  // Both triangles share the diagonal from q[0] to q[2], so together they cover the rectangle
  // without a gap or an overlap.
  Vertex v[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
  r.drawTriangles(t, v, 6, b);
}

// fn runs on every draw of the scene, not just the first. Whatever it captures by reference must
// outlive the last draw, and a change to a captured variable shows up in the next one; several
// tests below rely on that.
Scene* sceneWith(const Color4B& bg, DrawNode::Fn fn) {
  Scene* s = solidScene(bg);
  s->addChild(DrawNode::create(std::move(fn)));
  return s;
}

using RendererPictures = PictureTest;

TEST_F(RendererPictures, TexturedQuadShowsItsTexelsAndLeavesTheBackground) {
  RefPtr<Texture2D> tex = twoColourTexture(8, 8, kRed, kBlue);
  tex->setAliasTexParameters();  // exact texel edges
  show(sceneWith(kGrey, [&](Renderer& r, const AffineTransform& w) {
    quad(r, tex.get(), w, Rect(220, 380, 200, 200), kWhite);
  }));
  EXPECT_TRUE(near(at(260, 480), kRed));
  EXPECT_TRUE(near(at(380, 480), kBlue));
  EXPECT_TRUE(near(at(200, 480), kGrey));
  EXPECT_TRUE(near(at(320, 600), kGrey));
  // The quad is 200 wide and its left half is red, so 100 columns of 200 rows. An exact count also
  // catches a stray or missing column that the four single samples would miss.
  EXPECT_EQ(count(Rect(0, 0, 640, 960), kRed, 10), 100 * 200);
}

TEST_F(RendererPictures, VertexColourTintsAndFadesTheTexture) {
  RefPtr<Texture2D> white = twoColourTexture(4, 4, kWhite, kWhite);
  show(sceneWith(kBlue, [&](Renderer& r, const AffineTransform& w) {
    quad(r, white.get(), w, Rect(0, 0, 320, 960), Color4B(255, 255, 0, 255));  // tint: yellow
    // Alpha 128 of 255 keeps about half of each side: red 255 * 128 / 255 = 128, and blue 255 *
    // 127 / 255 = 127 from the background.
    quad(r, white.get(), w, Rect(320, 0, 320, 960), Color4B(255, 0, 0, 128));  // half-faded red
    quad(r, nullptr, w, Rect(0, 0, 100, 100), Color4B(0, 255, 0, 0));          // invisible
  }));
  EXPECT_TRUE(near(at(160, 480), Color4B(255, 255, 0, 255), 4));
  EXPECT_TRUE(near(at(480, 480), Color4B(128, 0, 127, 255), 6));
  // This point lies under the quad with zero alpha, so the yellow drawn before it must be
  // unchanged.
  EXPECT_TRUE(near(at(50, 50), Color4B(255, 255, 0, 255), 4));
}

TEST_F(RendererPictures, AdditiveBlendingAddsColours) {
  show(sceneWith(Color4B(200, 0, 0, 255), [&](Renderer& r, const AffineTransform& w) {
    // Additive keeps the red below and gives (200, 200, 0). The second quad has the same opaque
    // colour but blends by alpha, so it replaces the red and gives (0, 200, 0).
    quad(r, nullptr, w, Rect(100, 100, 200, 200), Color4B(0, 200, 0, 255), BlendMode::Additive);
    quad(r, nullptr, w, Rect(400, 100, 200, 200), Color4B(0, 200, 0, 255), BlendMode::Alpha);
  }));
  EXPECT_TRUE(near(at(200, 200), Color4B(200, 200, 0, 255), 4));
  EXPECT_TRUE(near(at(500, 200), Color4B(0, 200, 0, 255), 4));
}

TEST_F(RendererPictures, NestedClipsIntersectAndPopRestores) {
  show(sceneWith(kBlack, [&](Renderer& r, const AffineTransform& w) {
    r.pushClip(Rect(100, 100, 300, 300));
    r.pushClip(Rect(250, 250, 300, 300));  // together: 250..400 both ways
    quad(r, nullptr, w, Rect(0, 0, 640, 960), kGreen);
    r.popClip();
    // One pop must bring back the outer clip of 100..400, not remove clipping altogether. The quad
    // spans 0..200, so 100 by 100 pixels remain.
    quad(r, nullptr, w, Rect(0, 0, 200, 200), kRed);  // only 100..200 shows
    r.popClip();
    quad(r, nullptr, w, Rect(600, 900, 40, 60), kBlue);  // no clip left
  }));
  EXPECT_EQ(count(Rect(0, 0, 640, 960), kGreen, 10), 150 * 150);
  EXPECT_TRUE(near(at(300, 300), kGreen));
  // x = 420 is inside the inner clip (250..550) but outside the outer one (100..400). It would
  // turn green if the inner clip replaced the outer instead of being intersected with it.
  EXPECT_TRUE(near(at(420, 300), kBlack));
  EXPECT_EQ(count(Rect(0, 0, 640, 960), kRed, 10), 100 * 100);
  EXPECT_TRUE(near(at(150, 150), kRed));
  EXPECT_TRUE(near(at(620, 930), kBlue));
}

TEST_F(RendererPictures, EmptyClipDrawsNothing) {
  show(sceneWith(kBlack, [&](Renderer& r, const AffineTransform& w) {
    r.pushClip(Rect(0, 0, 100, 100));
    // The two clips don't touch, so their intersection is empty. That has to block all drawing and
    // must not be mistaken for having no clip.
    r.pushClip(Rect(200, 200, 100, 100));
    quad(r, nullptr, w, Rect(0, 0, 640, 960), kGreen);
    r.popClip();
    r.popClip();
  }));
  EXPECT_EQ(count(Rect(0, 0, 640, 960), kGreen, 10), 0);
}

// A window twice as wide as tall: the design area sits in the middle with
// black bars on both sides, scaled to the height.
class LetterboxPictures : public PictureTest {
 protected:
  // The sizes have to be set before PictureTest::SetUp, which builds the canvas from them. The
  // director gets the same frame size, because the test compares its touch mapping with canvas
  // pixels.
  void SetUp() override {
    canvasW = 1280;
    canvasH = 480;
    PictureTest::SetUp();
    Director::instance().setFrameSize(Size(1280, 480));
  }
};

TEST_F(LetterboxPictures, ShowAllLeavesBlackBarsAndScalesUniformly) {
  show(sceneWith(kBlue, [&](Renderer& r, const AffineTransform& w) {
    quad(r, nullptr, w, Rect(0, 0, 320, 480), kRed);       // bottom-left quarter of the design
    quad(r, nullptr, w, Rect(-200, 0, 200, 960), kGreen);  // outside the design area: clipped
  }));
  // 640x960 scaled by 0.5 is 320x480, centred: x 480..800.
  EXPECT_TRUE(near(canvas->pixel(100, 240), kBlack, 2));
  EXPECT_TRUE(near(canvas->pixel(1200, 240), kBlack, 2));
  EXPECT_TRUE(near(canvas->pixel(470, 240), kBlack, 2));
  // Window rows count downwards from the top. Pixel (490, 470) is 10 right of the design area's
  // left edge and 10 above its bottom, which at scale 0.5 is design point (20, 20), inside the red
  // quarter.
  EXPECT_TRUE(near(canvas->pixel(490, 470), kRed, 2));
  EXPECT_TRUE(near(canvas->pixel(700, 100), kBlue, 2));
  EXPECT_TRUE(near(canvas->pixel(630, 250), kRed, 2));  // the red quarter ends at 640, 240
  EXPECT_TRUE(near(canvas->pixel(650, 250), kBlue, 2));
  EXPECT_TRUE(near(canvas->pixel(630, 230), kBlue, 2));
  // The range reaches past the design area on both sides. Without the clip, the green quad at
  // design x -200..0 would fill window x 380..480 in the left bar.
  EXPECT_EQ(count(Rect(-400, 0, 1440, 960), kGreen, 10), 0);
  // Touch and pixel mapping agree.
  Vec2 d = Director::instance().frameToDesign(Vec2(490, 470));
  EXPECT_NEAR(d.x, 20, 1);
  EXPECT_NEAR(d.y, 20, 1);
}

// The box is split in two: its size goes into the layout and its origin into the transform. The
// run therefore carries its own position, and the callbacks that draw it ignore the world
// transform.
TextRun run(const std::string& text, float size, const Rect& box, TextAlignH h, bool wrap = false) {
  TextRun t;
  t.text = text;
  t.fontFile = "DejaVuSans.ttf";
  t.fontSize = size;
  t.box = box.size;
  t.wrap = wrap;
  t.alignH = h;
  t.alignV = TextAlignV::Center;
  t.color = kWhite;
  t.transform.tx = box.origin.x;
  t.transform.ty = box.origin.y;
  return t;
}

TEST_F(RendererPictures, TextFollowsAlignmentAndStaysInItsBox) {
  const Rect left(40, 700, 560, 80), right(40, 500, 560, 80);
  show(sceneWith(kBlack, [&](Renderer& r, const AffineTransform&) {
    r.drawText(run("Borrels", 40, left, TextAlignH::Left));
    r.drawText(run("Borrels", 40, right, TextAlignH::Right));
  }));
  // The two search areas are y 600..860 and 400..600, so each holds just one of the text boxes.
  Rect a = inkBox(Rect(0, 600, 640, 260), kBlack), b = inkBox(Rect(0, 400, 640, 200), kBlack);
  ASSERT_GT(a.size.width, 80);
  ASSERT_GT(b.size.width, 80);
  EXPECT_NEAR(a.size.width, b.size.width, 2);
  EXPECT_LT(a.minX(), 50);
  EXPECT_GT(b.maxX(), 590);
  // The box ends at x = 600. Ink in its last pixel has its centre at 599.5, and inkBox adds 1 to
  // that, giving 600.5; the limit of 601 leaves room for this.
  EXPECT_LE(b.maxX(), 601);
  EXPECT_GE(a.minY(), left.minY());
  EXPECT_LE(a.maxY(), left.maxY());
  EXPECT_EQ(count(Rect(0, 0, 640, 400), kBlack, 30), 640 * 400);
}

TEST_F(RendererPictures, TextWrapsAtTheBoxWidthAndTurnsWithItsTransform) {
  const Rect box(100, 500, 240, 300);
  TextRun turned = run("Turn", 60, Rect(0, 0, 200, 80), TextAlignH::Center);
  // A quarter turn clockwise about the origin, then moved right.
  turned.transform = AffineTransform{0, -1, 1, 0, 480, 400};
  show(sceneWith(kBlack, [&](Renderer& r, const AffineTransform&) {
    r.drawText(run("one two three four five six", 36, box, TextAlignH::Left, true));
    r.drawText(turned);
  }));
  // This area stops at x = 400, short of the turned word, which begins at 480. Either text would
  // spoil the other's ink box if the areas overlapped.
  Rect ink = inkBox(Rect(0, 450, 400, 400), kBlack);
  EXPECT_LE(ink.maxX(), box.maxX() + 1);
  EXPECT_GT(ink.size.height, 3 * 36);  // several lines
  Rect t = inkBox(Rect(400, 0, 240, 440), kBlack);
  EXPECT_GT(t.size.height, 2 * t.size.width);  // the word runs downwards
}

TEST_F(RendererPictures, TextCacheStaysWithinItsLimit) {
  canvas->renderer().setTextCacheLimit(5);
  int n = 0;
  show(sceneWith(kBlack, [&](Renderer& r, const AffineTransform&) {
    // n keeps counting, so the 20 labels are all different strings and none can reuse a cached
    // entry. A cache without a limit would end up holding 20.
    for (int i = 0; i < 20; ++i)
      r.drawText(run("label " + std::to_string(n++), 20, Rect(10, 10 + 40 * i, 300, 30),
                     TextAlignH::Left));
  }));
  EXPECT_EQ(canvas->renderer().textCacheSize(), 5u);
  // The point falls in the row of i = 7, whose box spans y 290..320 and x 10..310, but to the
  // right of its short text.
  EXPECT_TRUE(near(at(200, 300), kBlack));  // nothing drawn past the labels
}

TEST_F(RendererPictures, ChangedTexturePixelsAreUploadedAgain) {
  RefPtr<Texture2D> tex = twoColourTexture(4, 4, kRed, kRed);
  show(sceneWith(kBlack, [&](Renderer& r, const AffineTransform& w) {
    quad(r, tex.get(), w, Rect(0, 0, 640, 960), kWhite);
  }));
  EXPECT_TRUE(near(at(320, 480), kRed));
  std::vector<uint8_t> green(4 * 4 * 4);
  // Only the green and alpha bytes are set; the vector starts out zeroed, so red and blue stay 0.
  for (size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
  ASSERT_TRUE(tex->updatePixels(green.data(), green.size()));
  // The Texture2D is the same object as before and already has an uploaded copy. The draw must
  // notice the new pixels rather than reuse that copy, which is still red.
  draw();
  EXPECT_TRUE(near(at(320, 480), kGreen));
}

TEST_F(RendererPictures, TexturesOutliveOneRendererAndDrawInTheNext) {
  RefPtr<Texture2D> tex = twoColourTexture(4, 4, kBlue, kBlue);
  Scene* s = sceneWith(kBlack, [&](Renderer& r, const AffineTransform& w) {
    quad(r, tex.get(), w, Rect(0, 0, 640, 960), kWhite);
  });
  show(s);
  EXPECT_NE(tex->backendHandle(), nullptr);
  // The new canvas is built before the assignment destroys the old one, so two renderers exist for
  // a moment. The texture's handle was made by the old one, and the next draw has to replace it.
  canvas = std::make_unique<OffscreenCanvas>(640, 960);
  draw();
  EXPECT_TRUE(near(at(320, 480), kBlue));
  tex.reset();  // the texture dies while its handle belongs to a live renderer
  // The scene's callback still reads tex, which is empty by now, so the director is reset before
  // drawing again.
  Director::instance().reset();
  draw();
}

TEST_F(RendererPictures, PngHoldsWhatWasDrawn) {
  show(sceneWith(kBlack, [&](Renderer& r, const AffineTransform& w) {
    quad(r, nullptr, w, Rect(0, 480, 640, 480), kRed);
  }));
  std::string path = std::string(BORRELS_PICTURE_DIR) + "/png-check.png";
  // save() also creates the picture directory, which savePng(path) needs on the next line.
  save();
  ASSERT_TRUE(canvas->savePng(path));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(FileUtils::instance().getFileData(path, bytes));
  DecodedImage img;
  std::string error;
  ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), img, error)) << error;
  EXPECT_EQ(img.width, 640);
  EXPECT_EQ(img.height, 960);
  EXPECT_EQ(img.rgba[0], 255);  // top-left is red (design y 480..960 is the top half)
  // Row 959 is the last one, so this is the red byte of the bottom-left pixel. It is 0 because the
  // lower half stays black.
  EXPECT_EQ(img.rgba[(959 * 640) * 4 + 0], 0);
  EXPECT_EQ(img.rgba[3], 255);
}

// ---- the software renderer's fast paths against its triangles ----

// Quarters: red top-left, blue top-right, green bottom-left, white bottom-right.
Texture2D* quartersTexture(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color4B c = y < h / 2 ? (x < w / 2 ? kRed : kBlue) : (x < w / 2 ? kGreen : kWhite);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
  return Texture2D::createWithRGBA(px.data(), w, h, "quarters");
}

// A quad whose first corner is one level darker: too uneven for the copy
// path, so it is drawn as triangles, and looks the same.
void unevenQuad(Renderer& r, Texture2D* t, const AffineTransform& w, const Rect& rc, Color4B c) {
  // The step down works on red, so c.r must be above 0. With c.r = 0 all corners stay equal and
  // the quad is no longer uneven.
  Color4B d(c.r ? c.r - 1 : 0, c.g, c.b, c.a);
  Vertex q[4] = {{w.apply({rc.minX(), rc.minY()}), {0, 1}, d},
                 {w.apply({rc.maxX(), rc.minY()}), {1, 1}, c},
                 {w.apply({rc.maxX(), rc.maxY()}), {1, 0}, c},
                 {w.apply({rc.minX(), rc.maxY()}), {0, 0}, c}};
  Vertex v[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
  r.drawTriangles(t, v, 6, BlendMode::Alpha);
}

class FastPathPictures : public PictureTest {
 protected:
  std::vector<uint8_t> grab() {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns void and this function
    // returns a value.
    EXPECT_TRUE(canvas->renderer().readPixels(px, w, h));
    return px;
  }
  // Pixels whose colour differs by more than `tol` in some channel.
  static int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tol) {
    int n = 0;
    // Alpha is not compared, and a pixel counts once however many channels differ. Bytes past the
    // end of the shorter picture are not looked at.
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
      for (int k = 0; k < 3; ++k)
        if (std::abs(a[i + k] - b[i + k]) > tol) {
          ++n;
          break;
        }
    return n;
  }
};

TEST_F(FastPathPictures, TurnedScaledAndMirroredCopiesMatchTheTriangles) {
  RefPtr<Texture2D> tex = quartersTexture(24, 16);
  tex->setAliasTexParameters();
  // The cases mix quarter turns with oblique ones, negative scales for mirroring, unequal scales
  // and faded alpha.
  struct Case {
    float angle, sx, sy;
    uint8_t alpha;
  } cases[] = {{0, 1, 1, 255},    {30, 1, 1, 255},      {-75, 2, 2, 255}, {90, 3, 3, 255},
               {180, 2, 2, 160},  {270, 1, 1, 255},     {45, -2, 2, 255}, {120, 2, -3, 200},
               {0, 2.5f, 4, 255}, {200, 1.5f, 1.5f, 90}};
  EXPECT_EQ(canvas->renderer().textureFormat(), SDL_PIXELFORMAT_ARGB8888);  // the canvas's own
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " scale " << c.sx << "," << c.sy
                                    << " alpha " << int(c.alpha));
    auto picture = [&](bool even) {
      Director::instance().reset();
      Scene* s = solidScene(kGrey);
      DrawNode* n = DrawNode::create([&, even](Renderer& r, const AffineTransform& w) {
        Color4B col(255, 255, 255, c.alpha);
        if (even) {
          quad(r, tex.get(), w, Rect(-24, -16, 48, 32), col);
        } else {
          unevenQuad(r, tex.get(), w, Rect(-24, -16, 48, 32), col);
        }
      });
      n->setPosition(320, 480);
      n->setRotation(c.angle);
      n->setScaleX(c.sx);
      n->setScaleY(c.sy);
      s->addChild(n);
      // The counters are cleared before the draw, so the copies checked afterwards belong to this
      // picture alone.
      canvas->renderer().resetStats();
      show(s);
      return grab();
    };
    std::vector<uint8_t> triangles = picture(false);
    // This proves the reference really came from triangles. If the uneven quad were copied too,
    // the comparison would pit the copy path against itself.
    EXPECT_EQ(canvas->renderer().stats().copies, 0u);
    std::vector<uint8_t> copied = picture(true);
    EXPECT_EQ(canvas->renderer().stats().copies, 1u);
    // Only the rim and the seams between the quarters may differ (rounding
    // of edges and samples): a quarter misplaced is several times more.
    float perimeter = 2 * (48 * std::fabs(c.sx) + 32 * std::fabs(c.sy));
    // At scale 1 the perimeter is 2 * (48 + 32) = 160, so fewer than 240 of the quad's 48 * 32 =
    // 1536 pixels may differ.
    EXPECT_LT(differing(triangles, copied, 40), perimeter * 1.5f);
  }
}

TEST_F(FastPathPictures, OpaqueFillsCoverWhatBlendedTrianglesCover) {
  // The fractional edges test rounding, and the fourth rectangle hangs over the canvas edge. The
  // last spans x 300.9 to 301.2 and contains no pixel centre, so both ways must agree on a sliver
  // as well.
  const Rect rects[] = {Rect(10, 10, 100, 50), Rect(10.3f, 20.7f, 99.6f, 40.2f),
                        Rect(0.5f, 0.5f, 639, 959), Rect(-30, 900.4f, 80.2f, 100),
                        Rect(300.9f, 400.1f, 0.3f, 10)};
  for (const Rect& rc : rects) {
    SCOPED_TRACE(testing::Message() << rc.origin.x << "," << rc.origin.y << " " << rc.size.width
                                    << "x" << rc.size.height);
    auto picture = [&](uint8_t alpha) {
      Director::instance().reset();
      show(sceneWith(kBlack, [&, alpha](Renderer& r, const AffineTransform& w) {
        quad(r, nullptr, w, rc, Color4B(0, 200, 0, alpha));
      }));
      return grab();
    };
    // Alpha 254 needs blending, while 255 can be a plain fill. On black the green becomes 200 *
    // 254 / 255, about 199, so a tolerance of 2 hides the colour step but not a difference in
    // coverage.
    std::vector<uint8_t> blended = picture(254);
    canvas->renderer().resetStats();
    std::vector<uint8_t> filled = picture(255);
    EXPECT_EQ(canvas->renderer().stats().fills, 2u);  // the black scene and the rectangle
    EXPECT_EQ(differing(blended, filled, 2), 0);
  }
}

TEST_F(FastPathPictures, TintedCopiesFollowTheirTexture) {
  RefPtr<Texture2D> tex = twoColourTexture(32, 32, kWhite, kWhite);
  Color4B tint(255, 128, 0, 128);
  show(sceneWith(kBlack, [&](Renderer& r, const AffineTransform& w) {
    quad(r, tex.get(), w, Rect(100, 100, 32, 32), tint);
    quad(r, tex.get(), w, Rect(300, 100, 32, 32), tint);
  }));
  // White times the tint, at half alpha over black: 255 * 128 / 255 = 128 red and 128 * 128 / 255
  // = 64 green.
  EXPECT_TRUE(near(at(116, 116), Color4B(128, 64, 0, 255), 3));
  EXPECT_TRUE(near(at(316, 116), Color4B(128, 64, 0, 255), 3));
  EXPECT_EQ(canvas->renderer().stats().variantsMade, 1u);  // made once, drawn twice
  std::vector<uint8_t> blue(32 * 32 * 4);
  for (size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 255;
  ASSERT_TRUE(tex->updatePixels(blue.data(), blue.size()));
  draw();
  // A tinted copy left over from the white texels would still show (128, 64, 0) here, so the pixel
  // update must also reach the tinted copies.
  EXPECT_TRUE(near(at(116, 116), Color4B(0, 0, 0, 255), 3));  // blue has no red or green
  EXPECT_TRUE(near(at(316, 116), Color4B(0, 0, 0, 255), 3));
  // The callback holds tint by reference, so the next draw uses the new colour: 255 * 128 / 255 =
  // 128 blue.
  tint = Color4B(255, 255, 255, 128);
  draw();
  EXPECT_TRUE(near(at(116, 116), Color4B(0, 0, 128, 255), 3));
}

TEST_F(FastPathPictures, AFadeDrawsRightWithoutCopyingTexelsEveryFrame) {
  RefPtr<Texture2D> tex = twoColourTexture(32, 32, kWhite, kWhite);
  int alpha = 20;
  show(sceneWith(kBlack, [&](Renderer& r, const AffineTransform& w) {
    quad(r, tex.get(), w, Rect(100, 100, 32, 32), Color4B(255, 255, 255, alpha));
  }));
  canvas->renderer().resetStats();
  for (int i = 0; i < 5; ++i) {
    // The alphas run 60, 100, 140, 180, 220 and stay below 255. White over black gives a grey
    // equal to the alpha, which makes the expected colour easy to state.
    alpha += 40;
    draw();
    EXPECT_TRUE(near(at(116, 116), Color4B(alpha, alpha, alpha, 255), 3)) << alpha;
  }
  // A variant for each alpha would mean a fresh copy of the texels on every frame of a fade.
  EXPECT_EQ(canvas->renderer().stats().variantsMade, 0u);
}

// ---- transitions through offscreen pictures ----

class TransitionPictures : public PictureTest {
 protected:
  // Runs `type` from a red to a blue scene and draws it at progress t.
  TransitionScene* at_(TransitionType type, float t) {
    // The red scene has to be running first, so that the transition has something to leave.
    show(solidScene(kRed));
    auto* tr = TransitionScene::create(type, 1.0f, solidScene(kBlue));
    Director::instance().replaceScene(tr);
    // The zero-length frame makes the transition the running scene. The next frame then advances
    // it by t seconds of its 1.0 second duration, so its progress equals t.
    frame(0);
    frame(t);
    draw();
    return tr;
  }
};

TEST_F(TransitionPictures, FadeIsAllBlackAtItsMidpoint) {
  TransitionScene* t = at_(TransitionType::Fade, 0.5f);
  EXPECT_FLOAT_EQ(t->progress(), 0.5f);
  EXPECT_EQ(count(Rect(0, 0, 640, 960), kBlack, 3), 640 * 960);
}

TEST_F(TransitionPictures, FadeIsPartlyDarkenedOnTheWay) {
  at_(TransitionType::Fade, 0.25f);
  // The old scene is gone at 0.5, so a quarter of the way it has lost half its light: 255 * 0.5 is
  // about 128.
  EXPECT_TRUE(near(at(320, 480), Color4B(128, 0, 0, 255), 6));
}

TEST_F(TransitionPictures, CrossFadeMixesBothScenes) {
  at_(TransitionType::CrossFade, 0.5f);
  EXPECT_TRUE(near(at(320, 480), Color4B(128, 0, 127, 255), 6));
}

TEST_F(TransitionPictures, SlideInRightPushesTheOldSceneOut) {
  at_(TransitionType::SlideInR, 0.5f);
  // Halfway through, the new scene covers the right half, x 320..640, and the old one still shows
  // on the left.
  EXPECT_TRUE(near(at(160, 480), kRed));
  EXPECT_TRUE(near(at(480, 480), kBlue));
}

TEST_F(TransitionPictures, EveryTypeDrawsSomethingFromOneOfTheScenes) {
  for (int i = 0; i < kTransitionTypeCount; ++i) {
    SCOPED_TRACE(i);
    Director::instance().reset();
    at_(static_cast<TransitionType>(i), 0.3f);
    // The index keeps the pictures apart; without it each pass would overwrite the one before.
    save("_" + std::to_string(i));
    // Fades darken the colours, so count pixels where either scene shows through.
    int seen = 0;
    for (float y = 0.5f; y < 960; y += 2)
      for (float x = 0.5f; x < 640; x += 2) {
        Color4B c = at(x, y);
        // At progress 0.3 a fade still leaves 255 * (1 - 0.6) = 102 of the red, well above 60.
        if (c.r > 60 || c.b > 60) ++seen;
      }
    // Every second pixel is read both ways, which gives 320 * 480 = 153600 samples. A twentieth of
    // them, 7680, must show a scene.
    EXPECT_GT(seen, 320 * 480 / 20);
  }
}

}  // namespace
}  // namespace pictures
