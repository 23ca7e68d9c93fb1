/*
 * Checks sprites and sprite batches by looking at what they hand to the renderer. Most tests build
 * a sprite from a generated texture, visit it below a root node at the origin, and look up
 * vertices by position to see which uv each corner carries. The fixture's recorder keeps its calls
 * until they are cleared, so a test that draws more than once empties it in between. The remaining
 * tests read sprite state, such as the texture rectangle and content size, or capture the log to
 * check how failures are reported.
 */
#include "engine/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/sprite_frame_cache.h"
#include "engine_test_env.h"
#include "recording_renderer.h"

using namespace engine;
using nodetest::makeTexture;
using nodetest::RecordingRenderer;

namespace {

class SpriteTest : public testsupport::EngineTest {
 protected:
  // Draws `node` under an identity root and returns the one draw call.
  const nodetest::DrawCall& drawOne(Node* node) {
    // The temporary root is released on return, so the node is detached from it first.
    RefPtr<Node> root(Node::create());
    root->addChild(node);
    root->visit(renderer);
    root->removeAllChildren();
    // This counts the calls since the last clear, so a second use in one test needs
    // `renderer.calls.clear()` beforehand.
    EXPECT_EQ(renderer.calls.size(), 1u);
    static nodetest::DrawCall empty{};
    return renderer.calls.empty() ? empty : renderer.calls.back();
  }
  RecordingRenderer renderer;
};

bool near(const Vec2& a, const Vec2& b) {
  return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
}

// The vertex drawn at `pos`, or null.
const Vertex* vertexAt(const std::vector<Vertex>& vs, const Vec2& pos) {
  // The first match is enough: the two corners shared by both triangles of a quad occur twice,
  // with the same uv. The result points into `vs`, which must outlive it.
  for (const Vertex& v : vs)
    if (near(v.pos, pos)) return &v;
  return nullptr;
}

TEST_F(SpriteTest, DisplayFrameChangesTextureRectAndContentSize) {
  Texture2D* a = makeTexture(64, 32);
  Texture2D* b = makeTexture(16, 16);
  SpriteFrame* first = SpriteFrame::create(a, Rect(0, 0, 16, 16));
  // The trimmed 10x8 picture belongs to a 14x12 original, so rectangle and content size must come
  // out different below.
  SpriteFrame* trimmed = SpriteFrame::create(b, Rect(2, 3, 10, 8), true, Vec2(1, -1), Size(14, 12));

  Sprite* s = Sprite::createWithSpriteFrame(first);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getContentSize(), Size(16, 16));
  EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));

  s->setDisplayFrame(trimmed);
  EXPECT_EQ(s->getTexture(), b);
  EXPECT_EQ(s->getTextureRect(), Rect(2, 3, 10, 8));
  EXPECT_TRUE(s->isTextureRectRotated());
  EXPECT_EQ(s->getContentSize(), Size(14, 12)) << "content size is the untrimmed size";
  EXPECT_TRUE(s->isFrameDisplayed(trimmed));
  EXPECT_FALSE(s->isFrameDisplayed(first));

  // The frame handed back is compared by its parts, not by pointer, so it need not be the same
  // object as `trimmed`.
  SpriteFrame* shown = s->displayFrame();
  EXPECT_EQ(shown->texture(), b);
  EXPECT_EQ(shown->rect(), trimmed->rect());
  EXPECT_EQ(shown->offset(), Vec2(1, -1));
  EXPECT_EQ(shown->originalSize(), Size(14, 12));

  // Back to a plain rectangle: the offset and rotation go.
  s->setTextureRect(Rect(0, 0, 4, 6));
  EXPECT_EQ(s->getContentSize(), Size(4, 6));
  EXPECT_FALSE(s->isTextureRectRotated());
  EXPECT_EQ(s->getOffsetPosition(), Vec2());
}

TEST_F(SpriteTest, CornersFollowPositionAnchorRotationAndMirroring) {
  // Local corners of a 20x10 sprite and the uv each must carry.
  const Vec2 uvBL(0, 1), uvBR(1, 1), uvTR(1, 0), uvTL(0, 0);
  struct Case {
    const char* name;
    Vec2 anchor;
    float rotation, scaleX;
    // Offsets from (100, 200) turn with the sprite. Rotated 90 degrees clockwise, (x, y) becomes
    // (y, -x), so the bottom-left offset (-10, -5) becomes (-5, 10) and lands at (95, 210). With
    // scale -1 only x changes sign, giving (110, 195).
    Vec2 bl, br, tr, tl;  // where the picture's corners land
  } cases[] = {
      {"centre anchor", {0.5f, 0.5f}, 0, 1, {90, 195}, {110, 195}, {110, 205}, {90, 205}},
      {"corner anchor", {0, 0}, 0, 1, {100, 200}, {120, 200}, {120, 210}, {100, 210}},
      {"rotated 90 clockwise", {0.5f, 0.5f}, 90, 1, {95, 210}, {95, 190}, {105, 190}, {105, 210}},
      {"mirrored by scale -1", {0.5f, 0.5f}, 0, -1, {110, 195}, {90, 195}, {90, 205}, {110, 205}},
  };
  Texture2D* tex = makeTexture(20, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renderer.calls.clear();
    Sprite* s = Sprite::createWithTexture(tex);
    s->setPosition(100, 200);
    s->setAnchorPoint(c.anchor);
    s->setRotation(c.rotation);
    s->setScaleX(c.scaleX);
    const nodetest::DrawCall& call = drawOne(s);
    ASSERT_EQ(call.vertices.size(), 6u);
    EXPECT_EQ(call.texture, tex);
    // Neither a rotation nor a mirroring changes the area, so every case keeps 20 * 10. The area
    // helper takes absolute values, so the reversed winding of a mirrored quad doesn't matter.
    EXPECT_NEAR(nodetest::totalArea(call.vertices), 200, 1e-2);
    const std::pair<Vec2, Vec2> expect[] = {{c.bl, uvBL}, {c.br, uvBR}, {c.tr, uvTR}, {c.tl, uvTL}};
    for (const auto& e : expect) {
      const Vertex* v = vertexAt(call.vertices, e.first);
      ASSERT_NE(v, nullptr) << "no vertex at " << e.first.x << "," << e.first.y;
      EXPECT_TRUE(near(v->uv, e.second))
          << "at " << e.first.x << "," << e.first.y << " expected uv " << e.second.x << ","
          << e.second.y << ", got " << v->uv.x << "," << v->uv.y;
    }
  }
}

TEST_F(SpriteTest, FlipsMirrorThePictureAndTheTrimOffset) {
  Texture2D* tex = makeTexture(32, 32);
  // A 10x6 trimmed picture in a 20x10 frame, moved right 3 and up 1.
  SpriteFrame* f = SpriteFrame::create(tex, Rect(0, 0, 10, 6), false, Vec2(3, 1), Size(20, 10));
  const float u1 = 10.0f / 32, v1 = 6.0f / 32;
  struct Case {
    const char* name;
    bool fx, fy;
    // Unflipped, the picture sits centred in the frame plus the offset: x = (20 - 10) / 2 + 3 = 8
    // and y = (10 - 6) / 2 + 1 = 3. A flip mirrors that place within the frame as well: x = 20 - 8
    // - 10 = 2 and y = 10 - 3 - 6 = 1.
    Rect quad;    // in node space
    Vec2 uvAtBL;  // the uv drawn at the quad's bottom-left corner
  } cases[] = {
      {"plain", false, false, Rect(8, 3, 10, 6), {0, v1}},
      {"flip x", true, false, Rect(2, 3, 10, 6), {u1, v1}},
      {"flip y", false, true, Rect(8, 1, 10, 6), {0, 0}},
      {"flip both", true, true, Rect(2, 1, 10, 6), {u1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renderer.calls.clear();
    Sprite* s = Sprite::createWithSpriteFrame(f);
    // An anchor of (0, 0) at the default position makes world and node space coincide, so the
    // quads can be compared directly.
    s->setAnchorPoint(Vec2());
    s->setFlipX(c.fx);
    s->setFlipY(c.fy);
    const nodetest::DrawCall& call = drawOne(s);
    const Vertex* bl = vertexAt(call.vertices, c.quad.origin);
    ASSERT_NE(bl, nullptr);
    EXPECT_TRUE(near(bl->uv, c.uvAtBL)) << "got " << bl->uv.x << "," << bl->uv.y;
    // The opposite corner pins down the quad's size, which the bottom-left corner alone leaves
    // open.
    EXPECT_NE(vertexAt(call.vertices, Vec2(c.quad.maxX(), c.quad.maxY())), nullptr);
  }
}

TEST_F(SpriteTest, RotatedFrameSamplesThePictureUpright) {
  // A 4x2 picture with a distinct colour per pixel, stored turned 90 degrees
  // clockwise at (5, 3) of a 16x16 texture, as sheet packers do.
  const int w = 4, h = 2, ox = 5, oy = 3;
  // Red holds the column and green the row, so a wrong sample reveals which pixel was read.
  auto picture = [](int x, int y) { return Color4B(uint8_t(10 + x), uint8_t(20 + y), 0, 255); };
  Texture2D* tex = makeTexture(16, 16, [&](int tx, int ty) {
    // For example, the picture's top-left pixel (0, 0) sits at region pixel (1, 0), which is texel
    // (6, 3): the top right of the turned region.
    int rx = tx - ox, ry = ty - oy;  // region of h across, w down
    if (rx < 0 || ry < 0 || rx >= h || ry >= w) return Color4B(0, 0, 0, 0);
    // Region pixel (rx, ry) holds picture pixel (ry, h - 1 - rx).
    return picture(ry, h - 1 - rx);
  });
  // The rectangle is given with the upright size of 4x2, although the region it covers in the
  // texture is 2 wide and 4 high.
  Sprite* s = Sprite::createWithSpriteFrame(SpriteFrame::create(tex, Rect(ox, oy, w, h), true));
  s->setAnchorPoint(Vec2());
  EXPECT_EQ(s->getContentSize(), Size(w, h));
  const nodetest::DrawCall& call = drawOne(s);
  // Each corner's uv, nudged half a texel into the quad, must sample the
  // picture's own corner pixel (picture rows run top to bottom).
  struct Corner {
    Vec2 pos;
    // Node y runs upwards and picture rows downwards, so the corners at y = 0 expect the last row,
    // h - 1.
    int px, py;
  } corners[] = {{{0, 0}, 0, h - 1},
                 {{float(w), 0}, w - 1, h - 1},
                 {{float(w), float(h)}, w - 1, 0},
                 {{0, float(h)}, 0, 0}};
  Vec2 centreUv;
  // The six vertices repeat two opposite corners. These average to the centre themselves, so the
  // mean is still the exact middle of the region.
  for (const Vertex& v : call.vertices) centreUv += v.uv * (1.0f / call.vertices.size());
  for (const Corner& c : corners) {
    const Vertex* v = vertexAt(call.vertices, c.pos);
    ASSERT_NE(v, nullptr);
    // A corner's uv lies on the border between two texels, where rounding could pick either.
    // Moving towards the centre settles it: a left edge at 5 becomes 5.5 and reads texel 5, a
    // right edge at 7 becomes 6.5 and reads texel 6.
    float sx = v->uv.x * 16 + (centreUv.x > v->uv.x ? 0.5f : -0.5f);
    float sy = v->uv.y * 16 + (centreUv.y > v->uv.y ? 0.5f : -0.5f);
    Color4B got = tex->pixelAt(int(std::floor(sx)), int(std::floor(sy)));
    Color4B want = picture(c.px, c.py);
    EXPECT_TRUE(got == want) << "corner " << c.pos.x << "," << c.pos.y << " expected picture pixel "
                             << c.px << "," << c.py << ", got r=" << int(got.r)
                             << " g=" << int(got.g);
  }
}

TEST_F(SpriteTest, DrawsWithDisplayedColourOpacityAndBlend) {
  RefPtr<Node> parent(Node::create());
  // The expected values below depend on both cascades; without them the sprite would show its own
  // colour and opacity alone.
  parent->setCascadeOpacityEnabled(true);
  parent->setCascadeColorEnabled(true);
  parent->setOpacity(128);
  parent->setColor(Color3B(255, 128, 255));
  Sprite* s = Sprite::createWithTexture(makeTexture(8, 8));
  s->setOpacity(200);
  s->setColor(Color3B(255, 255, 128));
  s->setBlendMode(BlendMode::Additive);
  parent->addChild(s);
  parent->visit(renderer);
  ASSERT_EQ(renderer.calls.size(), 1u);
  EXPECT_EQ(renderer.calls[0].blend, BlendMode::Additive);
  for (const Vertex& v : renderer.calls[0].vertices) {
    // Parent and sprite values multiply as fractions of 255: alpha is 200 * 128 / 255 = 100.4, cut
    // to 100. Green gets its 128 from the parent and blue from the sprite.
    EXPECT_TRUE(v.color == Color4B(255, 128, 128, 100))
        << int(v.color.r) << " " << int(v.color.g) << " " << int(v.color.b) << " "
        << int(v.color.a);
  }
  // Fully transparent and invisible sprites draw nothing; empty sprites neither.
  renderer.calls.clear();
  s->setOpacity(0);
  parent->visit(renderer);
  // Opacity is restored so that only the visibility can suppress the next draw.
  s->setOpacity(255);
  s->setVisible(false);
  parent->visit(renderer);
  parent->addChild(Sprite::create());
  parent->visit(renderer);
  // One check covers all three visits, since the list was not cleared between them.
  EXPECT_TRUE(renderer.calls.empty());
}

TEST_F(SpriteTest, MissingPictureOrFrameGivesNullAndALogLine) {
  testsupport::LogCapture log;
  EXPECT_EQ(Sprite::create("no/such/picture.png"), nullptr);
  EXPECT_TRUE(log.contains("no/such/picture.png"));
  EXPECT_EQ(Sprite::createWithSpriteFrameName("no_such_frame.png"), nullptr);
  EXPECT_TRUE(log.contains("no_such_frame.png"));
  EXPECT_EQ(SpriteBatchNode::create("no/such/sheet.png"), nullptr);
  EXPECT_TRUE(log.contains("no/such/sheet.png"));
}

TEST_F(SpriteTest, FrameByNameComesFromTheFrameCache) {
  Texture2D* tex = makeTexture(32, 32);
  SpriteFrameCache::instance().addSpriteFrame(SpriteFrame::create(tex, Rect(8, 8, 8, 4)),
                                              "nodes_test_frame.png");
  Sprite* s = Sprite::createWithSpriteFrameName("nodes_test_frame.png");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getTexture(), tex);
  EXPECT_EQ(s->getTextureRect(), Rect(8, 8, 8, 4));
  // The cache is a shared instance, so the entry is taken out again to keep it from reaching other
  // tests.
  SpriteFrameCache::instance().removeSpriteFrameByName("nodes_test_frame.png");
}

TEST_F(SpriteTest, BatchDrawsChildrenInChildOrderAndFlagsForeignTextures) {
  Texture2D* sheet = makeTexture(32, 32);
  SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet);
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(batch->getTexture(), sheet);
  // Each sprite shows a different 4 pixel wide strip of the sheet, so its smallest u tells the
  // draws apart.
  Sprite* back = Sprite::createWithTexture(sheet, Rect(0, 0, 4, 4));
  Sprite* front = Sprite::createWithTexture(sheet, Rect(4, 0, 4, 4));
  Sprite* middle = Sprite::createWithTexture(sheet, Rect(8, 0, 4, 4));
  {
    testsupport::LogCapture log;
    // The order of adding differs from the z order, so drawing in insertion order would be
    // noticed.
    batch->addChild(front, 2);
    batch->addChild(back, -1);
    batch->addChild(middle, 0);
    EXPECT_TRUE(log.lines.empty());
  }
  RefPtr<Node> root(Node::create());
  root->addChild(batch);
  root->visit(renderer);
  // The recorder sees one call per child; the batch does not merge them.
  ASSERT_EQ(renderer.calls.size(), 3u);
  const float order[] = {0, 8, 4};  // rect x of back, middle, front
  for (int i = 0; i < 3; ++i) {
    float minU = 1;
    for (const Vertex& v : renderer.calls[i].vertices) minU = std::min(minU, v.uv.x);
    // Multiplying by the sheet's width turns u back into pixels: 8 / 32 becomes 8, the middle
    // sprite.
    EXPECT_FLOAT_EQ(minU * 32, order[i]) << "draw " << i;
    EXPECT_EQ(renderer.calls[i].texture, sheet);
  }

  testsupport::LogCapture log;
  Sprite* stranger = Sprite::createWithTexture(makeTexture(4, 4));
  stranger->setName("stranger");
  batch->addChild(stranger);
  EXPECT_TRUE(log.contains("stranger")) << "a sprite of another texture is reported";
  EXPECT_EQ(stranger->getParent(), batch) << "and kept, so holders of it stay valid";
  // Emptied so that the next check can only match a line written for the plain node.
  log.lines.clear();
  batch->addChild(Node::create());
  EXPECT_TRUE(log.contains("not a Sprite"));
}

}  // namespace
