// Reading graph files: every node type, the common properties, nested files,
// and the faults a broken or hostile file can have.
#include "engine/node_graph.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/animation_manager.h"
#include "engine/control_button.h"
#include "engine/control_slider.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/menu.h"
#include "engine/particle_system.h"
#include "engine/progress_timer.h"
#include "engine/scroll_view.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "graph_fixtures.h"

using namespace engine;
using graphs_test::GraphTest;

namespace {

// Depth first, the node itself included.
Node* byTag(Node* n, int tag) {
  // Accepting null lets callers pass the root of a failed load. The first match wins, so a tag
  // that is looked up should occur once in the tree, nested graphs included.
  if (!n) return nullptr;
  if (n->getTag() == tag) return n;
  for (Node* c : n->getChildren())
    if (Node* f = byTag(c, tag)) return f;
  return nullptr;
}

// Counts lines rather than occurrences: a line that holds the piece twice still adds one, because
// the comparison contributes 0 or 1.
size_t linesWith(const testsupport::LogCapture& log, const std::string& piece) {
  size_t n = 0;
  for (const auto& l : log.lines) n += l.find(piece) != std::string::npos;
  return n;
}

class NodeGraphTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    // The sizes differ on purpose: the picture is 20 x 10, frame a.png is 8 x 8 and frame b.png is
    // 8 x 6. A node's content size therefore tells which picture it really received.
    dir_.write("pic.png", graphs_test::solidPng(20, 10));
    dir_.write("sheet.png", graphs_test::solidPng(16, 8));
    dir_.write("sheet.plist", graphs_test::spriteSheet(
                                  "sheet.png", {{"a.png", {0, 0, 8, 8}}, {"b.png", {8, 0, 8, 6}}}));
    dir_.write("fx.plist",
               graphs_test::plistDict(
                   {{"maxParticles", "10"}, {"particleLifespan", "1"}, {"duration", "-1"}}));
  }
  // Writes the text into the temporary folder and reads it back by name, so it covers the file
  // path as well as the parser. Any graph, sheet or picture the text refers to must be written
  // before this call, since the read happens at once.
  NodeGraphResult load(const std::string& name, const std::string& json) {
    dir_.write(name, json);
    return NodeGraphReader::load(name);
  }
};

TEST_F(NodeGraphTest, EveryNodeTypeIsBuiltWithItsOwnProperties) {
  // This result is dropped; the call matters because it leaves inner.ccbi on disk for the outer
  // file to include.
  load("inner.ccbi", R"({"root": {"type": "Node", "tag": 500,
                         "children": [{"type": "Sprite", "tag": 501, "image": "pic.png"}]}})");
  auto r = load("all.ccbi", R"({
    "format": "node-graph", "version": 1,
    "root": {"type": "Layer", "tag": 99, "children": [
      {"type": "Node", "tag": 1},
      {"type": "Layer", "tag": 2},
      {"type": "LayerColor", "tag": 3, "color": "#102030", "opacity": 128, "size": [100, 50]},
      {"type": "Sprite", "tag": 4, "image": "pic.png", "flipX": true, "blend": "additive"},
      {"type": "Sprite", "tag": 5, "frame": "b.png", "sheet": "sheet.plist"},
      {"type": "Label", "tag": 6, "text": "Hello", "fontSize": 30, "dimensions": [200, 40],
       "alignH": "left", "alignV": "center"},
      {"type": "LabelBMFont", "tag": 7, "text": "123", "font": "num.fnt"},
      {"type": "ProgressTimer", "tag": 8, "sprite": "pic.png", "timerType": "bar",
       "midpoint": [0, 0.5], "barChangeRate": [1, 0], "percentage": 40},
      {"type": "ParticleSystem", "tag": 9, "file": "fx.plist", "positionType": "grouped",
       "autoRemove": true},
      {"type": "graph", "tag": 10, "file": "inner.ccbi", "position": [5, 6]}
    ]}})");
  ASSERT_TRUE(r);
  Node* root = r.root.get();
  EXPECT_STREQ(root->typeName(), "Layer");
  struct Case {
    int tag;
    const char* type;
  } cases[] = {{1, "Node"},           {2, "Layer"}, {3, "LayerColor"},  {4, "Sprite"},
               {5, "Sprite"},         {6, "Label"}, {7, "LabelBMFont"}, {8, "ProgressTimer"},
               {9, "ParticleSystem"}, {10, "Node"}, {501, "Sprite"}};
  // Tag 10 is expected to be a "Node" because an included graph takes the type of its own root,
  // and finding tag 501 proves that its children came along. The static casts further down rely on
  // the types checked here.
  for (const auto& c : cases) {
    Node* n = byTag(root, c.tag);
    ASSERT_NE(n, nullptr) << "tag " << c.tag;
    EXPECT_STREQ(n->typeName(), c.type) << "tag " << c.tag;
  }
  auto* lc = static_cast<LayerColor*>(byTag(root, 3));
  EXPECT_EQ(lc->getColor().r, 0x10);
  EXPECT_EQ(lc->getColor().b, 0x30);
  EXPECT_EQ(lc->getOpacity(), 128);
  EXPECT_FLOAT_EQ(lc->getContentSize().width, 100);

  auto* image = static_cast<Sprite*>(byTag(root, 4));
  // The file gives this sprite no size, so the width of 20 comes from pic.png.
  EXPECT_FLOAT_EQ(image->getContentSize().width, 20);
  EXPECT_TRUE(image->isFlipX());
  EXPECT_EQ(image->getBlendMode(), BlendMode::Additive);
  auto* framed = static_cast<Sprite*>(byTag(root, 5));
  EXPECT_TRUE(framed->isFrameDisplayed(SpriteFrameCache::instance().findSpriteFrame("b.png")));
  // A height of 6 singles out b.png, as a.png is 8 high. The sheet named on the node itself had to
  // be loaded before the frame could be found.
  EXPECT_FLOAT_EQ(framed->getContentSize().height, 6);

  auto* label = static_cast<Label*>(byTag(root, 6));
  EXPECT_EQ(label->getString(), "Hello");
  EXPECT_FLOAT_EQ(label->getFontSize(), 30);
  EXPECT_FLOAT_EQ(label->getDimensions().width, 200);
  EXPECT_EQ(label->getHorizontalAlignment(), TextAlignH::Left);
  EXPECT_EQ(label->getVerticalAlignment(), TextAlignV::Center);
  EXPECT_EQ(static_cast<Label*>(byTag(root, 7))->getString(), "123");

  auto* timer = static_cast<ProgressTimer*>(byTag(root, 8));
  EXPECT_EQ(timer->getType(), ProgressTimer::Type::Bar);
  EXPECT_FLOAT_EQ(timer->getPercentage(), 40);
  EXPECT_FLOAT_EQ(timer->getMidpoint().x, 0);
  EXPECT_FLOAT_EQ(timer->getBarChangeRate().y, 0);
  EXPECT_FLOAT_EQ(timer->getContentSize().width, 20);

  auto* ps = static_cast<ParticleSystem*>(byTag(root, 9));
  EXPECT_EQ(ps->getTotalParticles(), 10u);
  EXPECT_EQ(ps->getPositionType(), ParticlePositionType::Grouped);
  EXPECT_TRUE(ps->isAutoRemoveOnFinish());

  // The nested graph's root, with the outer node's tag and position on top.
  Node* nested = byTag(root, 10);
  // Tag 500 is gone because the including node's tag 10 replaced it on the nested root. The inner
  // graph adds no wrapper node: its root is the child of the outer layer, with its own single
  // sprite below it.
  EXPECT_EQ(byTag(root, 500), nullptr);
  EXPECT_FLOAT_EQ(nested->getPositionX(), 5);
  EXPECT_EQ(nested->getChildrenCount(), 1u);
  EXPECT_EQ(AnimationManager::forNode(root), r.animationManager.get());
  // Each graph file gets its own manager, so a lookup from the nested root must give neither null
  // nor the outer file's manager.
  EXPECT_NE(AnimationManager::forNode(nested), nullptr);
  EXPECT_NE(AnimationManager::forNode(nested), r.animationManager.get());
}

TEST_F(NodeGraphTest, WidgetsAreBuiltWithTheirSettings) {
  // Picture names here may be sheet frames or plain files. "a.png" and "b.png" exist just as
  // frames of the sheet listed at the top, while "pic.png" exists just as a file, and the menu
  // item uses both kinds.
  auto r = load("widgets.ccbi", R"({"spriteSheets": ["sheet.plist"],
    "root": {"type": "Layer", "children": [
      {"type": "Menu", "tag": 20, "touchPriority": -384, "children": [
        {"type": "MenuItemImage", "tag": 21, "normal": "a.png", "selected": "b.png",
         "disabled": "pic.png", "position": [100, 50]},
        {"type": "MenuItemImage", "tag": 22, "normal": "a.png", "enabled": false}]},
      {"type": "ControlButton", "tag": 30, "title": "Go", "fontSize": 20,
       "titles": {"disabled": "Wait"}, "titleColors": {"highlighted": "#ff0000"},
       "backgrounds": {"normal": "a.png", "highlighted": "b.png"},
       "preferredSize": [98, 99], "zoomOnTouchDown": false, "enabled": false,
       "touchPriority": -128},
      {"type": "ControlSlider", "tag": 40, "track": "pic.png", "progress": "pic.png",
       "thumb": "a.png", "minimumValue": 0, "maximumValue": 10, "value": 2.5},
      {"type": "ScrollView", "tag": 50, "viewSize": [640, 600], "direction": "vertical",
       "size": [640, 1200], "bounceable": false,
       "container": {"type": "Node", "tag": 51},
       "children": [{"type": "Sprite", "tag": 52, "image": "pic.png",
                     "position": [50, 50], "positionUnit": "percent"}]}
    ]}})");
  ASSERT_TRUE(r);
  Node* root = r.root.get();
  // A dynamic cast yields null for a wrong type, so the assertion after it stops the test before
  // the widget is used.
  auto* menu = dynamic_cast<Menu*>(byTag(root, 20));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->getTouchPriority(), -384);
  auto* item = dynamic_cast<MenuItemImage*>(byTag(root, 21));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->getParent(), menu);
  // The item takes its size from the normal image, 8 x 8; the selected one would give 8 x 6.
  EXPECT_EQ(item->getContentSize(), Size(8, 8));
  EXPECT_NE(item->getSelectedImage(), nullptr);
  EXPECT_NE(item->getDisabledImage(), nullptr);
  EXPECT_EQ(item->getPosition(), Vec2(100, 50));
  EXPECT_TRUE(item->isEnabled());
  EXPECT_FALSE(static_cast<MenuItemImage*>(byTag(root, 22))->isEnabled());

  auto* button = dynamic_cast<ControlButton*>(byTag(root, 30));
  ASSERT_NE(button, nullptr);
  // The plain "title" key fills the normal state, and the "titles" object adds the other states
  // without disturbing it.
  EXPECT_EQ(button->getTitleForState(ControlState::Normal), "Go");
  EXPECT_EQ(button->getTitleForState(ControlState::Disabled), "Wait");
  EXPECT_EQ(button->getTitleColorForState(ControlState::Highlighted), Color3B(255, 0, 0));
  EXPECT_NE(button->getBackgroundSpriteForState(ControlState::Highlighted), nullptr);
  EXPECT_EQ(button->getPreferredSize(), Size(98, 99));
  EXPECT_FALSE(button->getZoomOnTouchDown());
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->getTouchPriority(), -128);

  auto* slider = dynamic_cast<ControlSlider*>(byTag(root, 40));
  ASSERT_NE(slider, nullptr);
  EXPECT_FLOAT_EQ(slider->getMaximumValue(), 10);
  EXPECT_FLOAT_EQ(slider->getValue(), 2.5f);

  auto* view = dynamic_cast<ScrollView*>(byTag(root, 50));
  ASSERT_NE(view, nullptr);
  // A scroll view has two sizes: "viewSize" is the visible window, 640 x 600, and "size" is the
  // scrolled content, 640 x 1200. They have to be different here, otherwise the percent check
  // below could not tell them apart.
  EXPECT_EQ(view->getViewSize(), Size(640, 600));
  EXPECT_EQ(view->getDirection(), ScrollDirection::Vertical);
  EXPECT_FALSE(view->isBounceable());
  ASSERT_EQ(view->getContainer(), byTag(root, 51));
  EXPECT_EQ(view->getContentSize(), Size(640, 1200));
  // Children go into the container; percentages refer to the content.
  Node* inside = byTag(root, 52);
  EXPECT_EQ(inside->getParent(), view->getContainer());
  // 50 percent of the 640 x 1200 content is (320, 600). Measured against the visible window, the y
  // value would be 300.
  EXPECT_EQ(inside->getPosition(), Vec2(320, 600));
}

TEST_F(NodeGraphTest, CommonPropertiesTable) {
  // Each row adds its properties to a child of the 200 x 100 node. Percent values are resolved
  // against the parent first: [50, 25] gives (100, 25). Offsets then count inwards from the named
  // corner, so [10, 20] from topRight gives (200 - 10, 100 - 20) = (190, 80), and 10 percent each
  // way from topLeft is (20, 10), which becomes (20, 90).
  struct Case {
    const char* props;
    std::function<void(Node*)> check;
  };
  // The parent is 200 x 100 points.
  const Case cases[] = {
      {R"("position": [10, 20])", [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(10, 20)); }},
      {R"("position": [50, 25], "positionUnit": "percent")",
       [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(100, 25)); }},
      {R"("position": [10, 20], "positionCorner": "topRight")",
       [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(190, 80)); }},
      {R"("position": [10, 10], "positionUnit": "percent", "positionCorner": "topLeft")",
       [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(20, 90)); }},
      {R"("position": [5, 5], "positionCorner": "bottomRight")",
       [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(195, 5)); }},
      {R"("size": [50, 50], "sizeUnit": "percent")",
       [](Node* n) { EXPECT_EQ(n->getContentSize(), Size(100, 50)); }},
      {R"("size": [7, 8])", [](Node* n) { EXPECT_EQ(n->getContentSize(), Size(7, 8)); }},
      {R"("anchor": [0.5, 1])", [](Node* n) { EXPECT_EQ(n->getAnchorPoint(), Vec2(0.5f, 1)); }},
      {R"("ignoreAnchor": true)",
       [](Node* n) { EXPECT_TRUE(n->isIgnoreAnchorPointForPosition()); }},
      {R"("scale": 2)",
       [](Node* n) {
         // A single number scales both axes alike.
         EXPECT_FLOAT_EQ(n->getScaleX(), 2);
         EXPECT_FLOAT_EQ(n->getScaleY(), 2);
       }},
      {R"("scale": [-1, 0.5])",
       [](Node* n) {
         // A pair sets the axes separately, and a negative factor must survive unchanged.
         EXPECT_FLOAT_EQ(n->getScaleX(), -1);
         EXPECT_FLOAT_EQ(n->getScaleY(), 0.5f);
       }},
      {R"("rotation": 45)", [](Node* n) { EXPECT_FLOAT_EQ(n->getRotation(), 45); }},
      {R"("visible": false)", [](Node* n) { EXPECT_FALSE(n->isVisible()); }},
      {R"("opacity": 100)", [](Node* n) { EXPECT_EQ(n->getOpacity(), 100); }},
      {R"("color": [1, 2, 3])", [](Node* n) { EXPECT_EQ(n->getColor(), Color3B(1, 2, 3)); }},
      {R"("color": "#ff8000")", [](Node* n) { EXPECT_EQ(n->getColor(), Color3B(255, 128, 0)); }},
      {R"("name": "hero")", [](Node* n) { EXPECT_EQ(n->getName(), "hero"); }},
      {R"("cascadeOpacity": true, "cascadeColor": true)",
       [](Node* n) {
         EXPECT_TRUE(n->isCascadeOpacityEnabled());
         EXPECT_TRUE(n->isCascadeColorEnabled());
       }},
      {R"("z": -3)", [](Node* n) { EXPECT_EQ(n->getZOrder(), -3); }},
      {R"("_comment": "ignored")", [](Node* n) { EXPECT_EQ(n->getTag(), 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.props);
    // A fresh capture per row keeps one row's messages from failing the next. Since the reader
    // logs property names it doesn't know, an empty log shows that the row's keys were recognised,
    // or skipped in the case of "_comment".
    testsupport::LogCapture log;
    // The properties are spliced in after the tag, so the child can be found by tag 1 whatever the
    // row sets.
    std::string json =
        std::string(R"({"root": {"type": "Node", "size": [200, 100], "children": [)") +
        R"({"type": "Node", "tag": 1, )" + c.props + "}]}}";
    auto r = NodeGraphReader().readFromString(json, "props.ccbi");
    ASSERT_TRUE(r);
    c.check(byTag(r.root.get(), 1));
    // front() is evaluated just when the expectation fails, which means the list has at least one
    // line; on success it is never called on an empty vector.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  }
}

TEST_F(NodeGraphTest, ChildrenKeepZOrderThenFileOrderAndTagsResolve) {
  auto r = NodeGraphReader().readFromString(R"({"root": {"type": "Node", "children": [
      {"type": "Node", "tag": 1, "z": 2}, {"type": "Node", "tag": 2, "z": -1},
      {"type": "Node", "tag": 3}, {"type": "Node", "tag": 4},
      {"type": "Node", "tag": 5, "children": [{"type": "Node", "tag": 6}]}]}})",
                                            "order.ccbi");
  ASSERT_TRUE(r);
  std::vector<int> tags;
  for (Node* c : r.root->getChildren()) tags.push_back(c->getTag());
  // Nodes without "z" count as 0, so the order is -1 (tag 2), then the zeros in file order (3, 4,
  // 5), then 2 (tag 1).
  EXPECT_EQ(tags, (std::vector<int>{2, 3, 4, 5, 1}));
  EXPECT_EQ(r.root->getChildByTag(5)->getChildByTag(6)->getParent()->getTag(), 5);
}

TEST_F(NodeGraphTest, BrokenFilesGiveAnEmptyResultAndOneLogLine) {
  // 300 nested arrays pass the JSON limit of 256 and must be stopped while parsing, before any
  // node is looked at.
  std::string deepJson(300, '[');
  deepJson += std::string(300, ']');
  std::string deepNodes = R"({"type": "Node"})";
  // Seventy wrappings around one node give 71 levels, above the node limit of 64. A level costs
  // one object and one array, about 142 JSON levels in total, so the JSON limit of 256 does not
  // trigger first and hide the node check.
  for (int i = 0; i < 70; ++i) deepNodes = R"({"type": "Node", "children": [)" + deepNodes + "]}";
  // 150 groups of 150: over the node limit without one very wide node.
  std::string group = R"({"type": "Node", "children": [)";
  // The total is 150 x 150 = 22500 leaves, plus 150 groups and the root: 22651 nodes against a
  // limit of 20000.
  for (int i = 0; i < 150; ++i) group += std::string(i ? "," : "") + R"({"type": "Node"})";
  group += "]}";
  std::string many = R"({"root": {"type": "Node", "children": [)";
  for (int i = 0; i < 150; ++i) many += (i ? "," : "") + group;
  many += "]}}";
  // The child already has a "type" before the given properties. In the "type.ccbi" case the object
  // therefore holds that key twice, and the expected message shows that the later value counts.
  auto node = [](const std::string& props) {
    return R"({"root": {"type": "Node", "children": [{"type": "Node", )" + props + "}]}}";
  };
  struct Case {
    const char* name;
    std::string json;  // empty: no such file
    const char* fault;
  };
  const std::vector<Case> cases = {
      {"missing.ccbi", "", "cannot read the file"},
      {"syntax.ccbi", "{\n  \"root\": {\n    \"type\": \"Node\",,\n  }\n}", "JSON error at line 3"},
      {"array.ccbi", "[1, 2]", "must hold a JSON object"},
      {"noroot.ccbi", "{}", "no 'root' node"},
      {"type.ccbi", node(R"("type": "Sprit")"),
       "root/children[0] (Sprit): unknown node type 'Sprit'"},
      {"tag.ccbi", node(R"("tag": "x")"), "'tag' must be an integer"},
      {"pos.ccbi", node(R"("position": [1])"), "'position' must be an array of two numbers"},
      {"opacity.ccbi", node(R"("opacity": 300)"), "'opacity' must be 0..255"},
      {"color.ccbi", node(R"("color": "#12")"), "'color' must be [r, g, b]"},
      {"visible.ccbi", node(R"("visible": 1)"), "'visible' must be true or false"},
      {"children.ccbi", node(R"("children": {})"), "'children' must be an array"},
      {"unit.ccbi", node(R"("positionUnit": "inch")"), "'positionUnit' must be one of"},
      {"animseq.ccbi", node(R"("animations": {"nope": {}})"), "unknown sequence 'nope'"},
      {"easing.ccbi",
       R"({"sequences": [{"name": "a", "duration": 1}], "root": {"type": "Node", "animations":
          {"a": {"rotation": [{"time": 0, "value": 1, "easing": "wobble"}]}}}})",
       "unknown easing 'wobble'"},
      {"prop.ccbi",
       R"({"sequences": [{"name": "a", "duration": 1}], "root": {"type": "Node", "animations":
          {"a": {"skew": [{"time": 0, "value": 1}]}}}})",
       "cannot animate 'skew'"},
      {"dup.ccbi",
       R"({"sequences": [{"name": "a", "duration": 1}, {"name": "a", "duration": 2}],
           "root": {"type": "Node"}})",
       "two sequences are named 'a'"},
      {"next.ccbi",
       R"({"sequences": [{"name": "a", "duration": 1, "next": "b"}], "root": {"type": "Node"}})",
       "chains to unknown sequence 'b'"},
      {"autoplay.ccbi", R"({"autoplay": "x", "root": {"type": "Node"}})",
       "'autoplay' names unknown sequence 'x'"},
      {"version.ccbi", R"({"version": 2, "root": {"type": "Node"}})", "version 2 is not supported"},
      {"deepjson.ccbi", deepJson, "JSON nested deeper than 256"},
      {"deepnodes.ccbi", R"({"root": )" + deepNodes + "}", "nodes nested deeper than 64"},
      {"many.ccbi", many, "more than 20000 nodes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Skipping the write is what makes the missing-file case: the name is then loaded without ever
    // having existed in the temporary folder.
    if (!c.json.empty()) dir_.write(c.name, c.json);
    testsupport::LogCapture log;
    NodeGraphResult r = NodeGraphReader::load(c.name);
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.animationManager);
    // This must be fatal, because the checks below index the first line. Exactly one line is
    // wanted, so a fault may not set off follow-up messages.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(std::string("node graph '") + c.name + "'"), std::string::npos)
        << log.lines[0];
    EXPECT_NE(log.lines[0].find(c.fault), std::string::npos) << log.lines[0];
    // Objects autoreleased while a case was read are freed here rather than piling up across the
    // table.
    AutoreleasePool::current().clear();
  }
}

TEST_F(NodeGraphTest, MissingPicturesKeepTheirPlaceAndAreLogged) {
  testsupport::LogCapture log;
  auto r = load("holes.ccbi", R"({"root": {"type": "Node", "children": [
      {"type": "Sprite", "tag": 1, "image": "gone.png", "size": [30, 40], "position": [7, 8]},
      {"type": "Sprite", "tag": 2, "frame": "gone-frame.png", "size": [5, 6]},
      {"type": "ProgressTimer", "tag": 3, "sprite": "gone-bar.png", "size": [50, 10]},
      {"type": "ParticleSystem", "tag": 4, "file": "gone.plist"},
      {"type": "graph", "tag": 5, "file": "gone.ccbi", "size": [11, 12]},
      {"type": "Node", "tag": 6}]}})");
  ASSERT_TRUE(r);
  Node* root = r.root.get();
  // A node whose resource is missing still takes its place among the children, so sibling order
  // and tag lookups stay as the file describes. With no picture to measure, the size given in the
  // file is the one that counts.
  ASSERT_EQ(root->getChildrenCount(), 6u);
  auto* s = dynamic_cast<Sprite*>(byTag(root, 1));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getContentSize(), Size(30, 40));
  EXPECT_EQ(s->getPosition(), Vec2(7, 8));
  EXPECT_EQ(byTag(root, 2)->getContentSize(), Size(5, 6));
  EXPECT_EQ(byTag(root, 3)->getContentSize(), Size(50, 10));
  auto* ps = dynamic_cast<ParticleSystem*>(byTag(root, 4));
  ASSERT_NE(ps, nullptr);
  // Without its settings file the particle system exists but must not be running.
  EXPECT_FALSE(ps->isActive());
  EXPECT_EQ(byTag(root, 5)->getContentSize(), Size(11, 12));
  for (const char* name :
       {"gone.png", "gone-frame.png", "gone-bar.png", "gone.plist", "gone.ccbi"}) {
    // At least one line rather than exactly one, because a cache may report the same missing name
    // in addition to the reader.
    EXPECT_GE(linesWith(log, name), 1u) << name;
    EXPECT_GE(linesWith(log, "node graph 'holes.ccbi'"), 1u);
  }
}

TEST_F(NodeGraphTest, UnknownPropertiesAreWarnedAboutButLoad) {
  testsupport::LogCapture log;
  auto r = NodeGraphReader().readFromString(
      R"({"root": {"type": "Node", "tga": 5, "_note": "fine"}, "extra": 1})", "typo.ccbi");
  ASSERT_TRUE(r);
  // One unknown key sits on a node and the other at the top of the file, so both levels are
  // checked. Keys that start with an underscore serve as notes and must leave no trace in the log.
  EXPECT_EQ(linesWith(log, "unknown property 'tga'"), 1u);
  EXPECT_EQ(linesWith(log, "unknown property 'extra'"), 1u);
  EXPECT_EQ(linesWith(log, "_note"), 0u);
}

TEST_F(NodeGraphTest, TopLevelSpriteSheetsAreLoadedBeforeTheNodes) {
  // The sprite names a frame but no sheet, so it can be found just if the top-level list was
  // loaded first. Tear-down empties the frame cache, which keeps a sheet from an earlier test from
  // making this pass.
  auto r = load("sheets.ccbi", R"({"spriteSheets": ["sheet.plist"],
      "root": {"type": "Sprite", "frame": "a.png"}})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r.root->getContentSize(), Size(8, 8));
}

TEST_F(NodeGraphTest, NestedGraphsKeepTheirOwnTimelinesAndAutoplay) {
  // The rotation runs from 0 to 90 in one second and starts by autoplay. Both includes below use
  // this same file, which shows that two copies get separate managers.
  load("inner.ccbi", R"({
      "sequences": [{"name": "spin", "duration": 1}], "autoplay": "spin",
      "root": {"type": "Node", "tag": 100, "children": [
        {"type": "Node", "tag": 101, "animations": {"spin": {"rotation": [
          {"time": 0, "value": 0}, {"time": 1, "value": 90}]}}}]}})");
  auto r = load("outer.ccbi", R"({
      "sequences": [{"name": "fade", "duration": 2}],
      "root": {"type": "Node", "children": [
        {"type": "graph", "file": "inner.ccbi", "tag": 10, "position": [1, 2]},
        {"type": "graph", "file": "inner.ccbi", "tag": 11,
         "animations": {"fade": {"opacity": [{"time": 0, "value": 0}]}}}]}})");
  ASSERT_TRUE(r);
  Node* a = r.root->getChildByTag(10);
  Node* b = r.root->getChildByTag(11);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->getPosition(), Vec2(1, 2));
  AnimationManager* ma = AnimationManager::forNode(a);
  AnimationManager* mb = AnimationManager::forNode(b);
  ASSERT_NE(ma, nullptr);
  ASSERT_NE(mb, nullptr);
  EXPECT_NE(ma, mb);
  EXPECT_EQ(ma->getSequenceNames(), std::vector<std::string>{"spin"});
  EXPECT_EQ(r.animationManager->getSequenceNames(), std::vector<std::string>{"fade"});
  EXPECT_EQ(ma->getRunningSequenceName(), "spin");
  // The outer file has a sequence but no "autoplay", so nothing runs there until it is asked for,
  // even though the nested graphs have started.
  EXPECT_EQ(r.animationManager->getRunningSequenceName(), "");

  scene()->addChild(r.root.get());
  // Five frames of 0.1 s are half of the one-second sequence, so the rotation is 90 x 0.5 = 45.
  // The tolerance absorbs rounding in the summed steps.
  frames(5, 0.1f);
  EXPECT_NEAR(a->getChildByTag(101)->getRotation(), 45, 0.01);
  EXPECT_NEAR(b->getChildByTag(101)->getRotation(), 45, 0.01);
  // The outer timeline animates the nested root without touching its own.
  r.animationManager->runAnimationsForSequenceNamed("fade");
  // No frame has passed since the call, so the key at time 0 has to be applied when the sequence
  // starts.
  EXPECT_EQ(b->getOpacity(), 0);
  EXPECT_EQ(mb->getRunningSequenceName(), "spin");
  r.root->removeFromParent();
}

TEST_F(NodeGraphTest, NestedIncludeCyclesAreCut) {
  // At this point a.ccbi does not exist, so this load may log a missing file. The capture is
  // therefore created after it, which keeps that out of the count at the end.
  load("b.ccbi", R"({"root": {"type": "Node", "tag": 2, "children": [
      {"type": "graph", "file": "a.ccbi", "tag": 3}]}})");
  testsupport::LogCapture log;
  auto r = load("a.ccbi", R"({"root": {"type": "Node", "tag": 1, "children": [
      {"type": "graph", "file": "b.ccbi"}, {"type": "graph", "file": "a.ccbi", "tag": 4}]}})");
  ASSERT_TRUE(r);
  // a -> b -> (a cut off), and a -> (a cut off).
  Node* b = r.root->getChildByTag(2);
  ASSERT_NE(b, nullptr);
  Node* cut = b->getChildByTag(3);
  ASSERT_NE(cut, nullptr);
  // A cut include stays as an empty node with the including node's tag; the rest of the graph
  // loads normally.
  EXPECT_EQ(cut->getChildrenCount(), 0u);
  ASSERT_NE(r.root->getChildByTag(4), nullptr);
  EXPECT_EQ(r.root->getChildByTag(4)->getChildrenCount(), 0u);
  EXPECT_EQ(linesWith(log, "includes itself"), 2u);
}

TEST_F(NodeGraphTest, TooManyNestedFilesFailTheWholeRead) {
  load("leaf.ccbi", R"({"root": {"type": "Node"}})");
  std::string fan = R"({"root": {"type": "Node", "children": [)";
  // The limit of 256 counts includes, not distinct files: the same small file is named 300 times.
  // A missing or circular include leaves an empty node, but passing this limit makes the whole
  // result empty, with one log line.
  for (int i = 0; i < 300; ++i)
    fan += std::string(i ? "," : "") + R"({"type": "graph", "file": "leaf.ccbi"})";
  fan += "]}}";
  testsupport::LogCapture log;
  EXPECT_FALSE(load("fan.ccbi", fan));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("more than 256 nested graph files"), std::string::npos);
}

TEST_F(NodeGraphTest, RootAloneKeepsItsManagerReachable) {
  dir_.write("one.ccbi", R"({"sequences": [{"name": "s", "duration": 1}], "autoplay": "s",
                             "root": {"type": "Node", "tag": 7}})");
  // This form returns just the node, so the caller never holds the manager. It has to stay alive
  // through the root and be found from there, with autoplay already started.
  Node* root = NodeGraphReader::loadRoot("one.ccbi");
  ASSERT_NE(root, nullptr);
  AnimationManager* m = AnimationManager::forNode(root);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->getRunningSequenceName(), "s");
  EXPECT_EQ(m->getRootNode(), root);
  // A failed read comes back as null, not as an empty node.
  EXPECT_EQ(NodeGraphReader::loadRoot("none.ccbi"), nullptr);
}

}  // namespace

namespace {

// Every complete file (a JSON block with a "root") in the format document
// must load; its pictures do not exist here, which is only warned about.
TEST_F(NodeGraphTest, TheFormatDocumentsExamplesLoad) {
  // The document is read from the source tree, not from the temporary folder on the search path.
  std::ifstream in(std::string(BORRELS_SOURCE_DIR) + "/docs/node-graph-format.md");
  ASSERT_TRUE(in.good());
  std::stringstream ss;
  ss << in.rdbuf();
  std::string doc = ss.str();
  int files = 0;
  for (size_t at = doc.find("```json\n"); at != std::string::npos;
       at = doc.find("```json\n", at + 1)) {
    // The opening fence with its line break is 8 characters long, so the block's text starts right
    // behind it.
    size_t start = at + 8;
    size_t end = doc.find("```", start);
    // A fence that is never closed would otherwise turn the rest of the document into one block.
    ASSERT_NE(end, std::string::npos);
    std::string block = doc.substr(start, end - start);
    // Fragments that show a single node or property have no "root" and could not load alone, so
    // they are skipped and not counted.
    if (block.find("\"root\"") == std::string::npos) continue;
    ++files;
    std::vector<std::string> errors;
    {
      // The inner scope ends the capture before the expectation below reports, and the errors are
      // copied out because the log's lines go with it.
      testsupport::LogCapture log;
      NodeGraphResult r = NodeGraphReader().readFromString(block, "example.ccbi");
      EXPECT_TRUE(r) << block;
      // Missing art is logged as errors by the caches; only the reader's own count.
      for (const std::string& line : log.linesAtLeast(LogLevel::Error))
        if (line.rfind("node graph '", 0) == 0) errors.push_back(line);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
  }
  // Guards against passing without testing anything, for example if the fences were written
  // differently and the loop found no blocks.
  EXPECT_GE(files, 3);
}

}  // namespace
