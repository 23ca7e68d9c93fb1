// The screen toolkit: tag search order, scene changes, the layer base's cache
// clean-up, the millisecond clock; and the shared reference and singleton bases.
#include "engine/layer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "MyLayerBase.h"
#include "SceneManager.h"
#include "Singleton.h"
#include "TRefCountPtr.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/texture_cache.h"
#include "engine/transition.h"
#include "engine_test_env.h"

namespace {

using engine::Node;

// Builds small node trees, scenes and textures by hand and checks what the toolkit does with them.
// The fixture's frame() drives the director, since scene changes take effect in a frame and not at
// the call. The clock test and the two shared-base tests at the end are plain TESTs outside this
// fixture. Ownership is checked through reference counts, so the order of retain, release and pool
// clearing is part of each test.
class ToolkitTest : public testsupport::EngineTest {};

// The returned pointer is borrowed: the parent keeps the node alive. Nested calls build a chain,
// so Child(Child(a, 3), 9) puts tag 3 under a and tag 9 under that.
Node* Child(Node* parent, int tag) {
  Node* n = Node::create();
  parent->addChild(n, 0, tag);
  return n;
}

TEST_F(ToolkitTest, FindNodeByTagSearchOrder) {
  TRefCountPtr<Node> root = Node::create();
  root->setTag(7);  // the node itself is never a match
  Node* a = Child(root, 1);
  Node* b = Child(root, 2);
  Node* aDeep = Child(Child(a, 3), 9);  // tag 9 two levels below the first child
  Node* bDirect = Child(b, 9);          // tag 9 directly below the second child
  Node* aTwin = Child(a, 5);            // tag 5 under a and under b at the same depth
  Child(b, 5);
  Node* c = Child(root, 4);
  Node* cChild = Child(c, 8);

  // Not a breadth-first search: bDirect is two levels down and aDeep three, yet aDeep is found. No
  // direct child of root has tag 9, so the whole subtree of a is searched before b is looked into.
  EXPECT_EQ(aDeep, FindNodeByTag(root, 9)) << "subtrees are searched in child order";
  EXPECT_EQ(bDirect, FindNodeByTag(b, 9));
  EXPECT_EQ(aTwin, FindNodeByTag(root, 5)) << "same depth: the earlier child wins";
  EXPECT_EQ(cChild, FindNodeByTag(root, 8));
  EXPECT_EQ(nullptr, FindNodeByTag(root, 7));
  EXPECT_EQ(nullptr, FindNodeByTag(root, 42));
  EXPECT_EQ(nullptr, FindNodeByTag(cChild, 8)) << "a leaf";
  EXPECT_EQ(nullptr, FindNodeByTag(nullptr, 1));

  // A direct child beats any deeper node, even one in an earlier subtree.
  Node* deepFirst = Child(Child(a, 30), 6);
  Node* direct = Child(root, 6);
  EXPECT_NE(deepFirst, direct);
  EXPECT_EQ(direct, FindNodeByTag(root, 6));
}

TEST_F(ToolkitTest, ChangeSceneMapsTypesAndFallsBackToRotoZoom) {
  // Gives the first case a running scene to leave; later cases leave the scene of the case before.
  engine::Director& d = engine::Director::instance();
  d.runWithScene(engine::Scene::create());
  frame();
  struct Case {
    int type;
    engine::TransitionType expected;
  } cases[] = {{0, engine::TransitionType::RotoZoom},   {2, engine::TransitionType::MoveInL},
               {11, engine::TransitionType::FlipX},     {17, engine::TransitionType::Fade},
               {18, engine::TransitionType::CrossFade}, {25, engine::TransitionType::FadeDown},
               {26, engine::TransitionType::RotoZoom},  {-1, engine::TransitionType::RotoZoom},
               {1000, engine::TransitionType::RotoZoom}};
  // Types 0, 26, -1 and 1000 have no transition of their own and end up as RotoZoom; 2 and 25 are
  // the lowest and highest tested that do.
  for (const Case& c : cases) {
    engine::Scene* next = engine::Scene::create();
    SceneManager::changeScene(c.type, next, 0.5f);
    // Read before frame(), while the transition is still queued as the next scene. The cast gives
    // null for a bare scene, which the ASSERT catches before t is used.
    auto* t = dynamic_cast<engine::TransitionScene*>(d.getNextScene());
    ASSERT_NE(nullptr, t) << c.type;
    EXPECT_EQ(c.expected, t->type()) << c.type;
    EXPECT_FLOAT_EQ(0.5f, t->duration());
    EXPECT_EQ(next, t->inScene());
    // One frame starts the transition, the 1.0 s step outlasts its 0.5 s, and the last frame lets
    // the incoming scene take over.
    frame();
    frame(1.0f);  // past the end of the transition
    frame();
    EXPECT_EQ(next, d.getRunningScene()) << c.type;
  }
}

class ProbeLayer : public CMyLayerBase {
 public:
  // autorelease() gives the reference from new to the current pool. The caller only borrows the
  // layer, and must retain it or add it to a parent before the pool is cleared.
  static ProbeLayer* create() {
    auto* l = new ProbeLayer;
    l->autorelease();
    return l;
  }
};

TEST_F(ToolkitTest, LayerBaseDropsUnusedTexturesAndItsChildren) {
  engine::TextureCache& cache = engine::TextureCache::instance();
  // The cache is shared by the whole process and the counts below are absolute, so leftovers of
  // other tests have to go first.
  cache.removeAllTextures();
  const uint8_t px[4] = {255, 0, 0, 255};
  cache.addRGBA("unused", px, 1, 1);
  engine::Texture2D* held = cache.addRGBA("held", px, 1, 1);
  // A second reference next to the cache's own, which is what tells "held" from "unused" when the
  // layer is entered.
  held->retain();
  ASSERT_EQ(2u, cache.textureCount());

  engine::Scene* scene = engine::Scene::create();
  ProbeLayer* layer = ProbeLayer::create();
  Node* child = Node::create();
  // Ten seconds never pass here; the timer exists only so that its cancellation can be checked.
  child->scheduleOnce(
      "never", [](float) {}, 10.0f);
  layer->addChild(child);
  scene->addChild(layer);
  engine::Director::instance().runWithScene(scene);
  frame();
  EXPECT_EQ(1u, cache.textureCount()) << "entering drops what nobody holds";
  EXPECT_NE(nullptr, cache.textureForKey("held"));

  // Without these two references the scene change could free both objects, and the checks after it
  // would read dead memory.
  TRefCountPtr<Node> keepChild = child;
  TRefCountPtr<ProbeLayer> keepLayer = layer;  // outlives its scene
  // Has to come before the scene change: only then is the cache the last holder, so that leaving
  // the layer takes the count from 1 to 0.
  held->release();
  engine::Director::instance().replaceScene(engine::Scene::create());
  frame();
  EXPECT_EQ(0u, layer->getChildrenCount()) << "leaving removes every child";
  EXPECT_EQ(nullptr, keepChild->getParent());
  EXPECT_FALSE(keepChild->isScheduled("never")) << "with clean-up";
  EXPECT_EQ(0u, cache.textureCount()) << "and drops the textures it no longer uses";
}

TEST_F(ToolkitTest, NodeGraphLoadingAndAdding) {
  std::string path = testing::TempDir() + "graph" + std::to_string(getpid()) + ".ccbi";
  std::ofstream(path) << R"({"root": {"type": "Node", "tag": 10, "children": [
      {"type": "Node", "tag": 11, "children": [{"type": "Node", "tag": 13}]},
      {"type": "Node", "tag": 12}]}})";
  {
    TRefCountPtr<Node> root = LoadNodeGraphFromFile(path.c_str());
    ASSERT_TRUE(root);
    EXPECT_EQ(10, root->getTag());
    // The pool still holds references from loading; clearing it leaves just those that are really
    // owned.
    engine::AutoreleasePool::current().clear();  // the end of the frame
    EXPECT_EQ(1u, root->referenceCount()) << "the caller's pointer is the only holder";
    ASSERT_NE(nullptr, FindNodeByTag(root, 13));
  }
  ProbeLayer* layer = ProbeLayer::create();
  Node* added = layer->AddNodeGraphFromFile(path.c_str());
  ASSERT_NE(nullptr, added);
  EXPECT_EQ(layer, added->getParent());
  // The pool owns the layer's only reference, so clearing it without this retain would destroy the
  // layer and the added node with it. The release near the end of the test is its counterpart.
  layer->retain();
  engine::AutoreleasePool::current().clear();
  EXPECT_EQ(1u, added->referenceCount()) << "the layer holds it, the result is borrowed";
  EXPECT_EQ(added, FindNodeByTag(layer, 10));

  testsupport::LogCapture log;
  EXPECT_FALSE(LoadNodeGraphFromFile("scene/NoSuchScreen.ccbi"));
  EXPECT_EQ(nullptr, layer->AddNodeGraphFromFile("scene/NoSuchScreen.ccbi"));
  EXPECT_EQ(1u, layer->getChildrenCount()) << "nothing added for a missing file";
  EXPECT_TRUE(log.contains("NoSuchScreen.ccbi")) << "the reader names the file";
  layer->release();
  std::remove(path.c_str());
}

TEST(MilliSeconds, FollowsTheEngineClockAndWraps) {
  engine::Clock::set({1000, 999999});
  // 1000 s give 1000000 ms and 999999 microseconds are cut to 999 ms, not rounded up to 1000.
  EXPECT_EQ(1000 * 1000 + 999, getCurrMilliSeconds());
  // 2^32 ms is about 49.7 days: pick a time just before a wrap.
  const int64_t wrapSeconds = (int64_t{1} << 32) / 1000;  // 4294967 s
  // 4294967 s are 4294967000 ms, 296 short of 2^32. Adding 1500 ms therefore gives 1204 after the
  // wrap.
  engine::Clock::set({wrapSeconds, 0});
  int before = getCurrMilliSeconds();
  engine::Clock::advanceMillis(1500);
  int after = getCurrMilliSeconds();
  EXPECT_LT(static_cast<uint32_t>(after), static_cast<uint32_t>(before)) << "the value wrapped";
  // Unsigned subtraction works modulo 2^32, so 1204 - 4294967000 still gives the true 1500.
  // Differences of these values should be taken this way.
  EXPECT_EQ(1500u, static_cast<uint32_t>(after) - static_cast<uint32_t>(before));
  // The set clock is global and would otherwise stay in force for later tests.
  engine::Clock::useSystem();
}

// Passing itself as the template argument gives this class a g_pSingleton of its own, apart from
// that of other singletons.
class CTestService : public engine::Ref, public CSingleton<CTestService> {};

TEST(SharedBases, SingletonRegistersAndReportsMisuse) {
  // One assert comes from making second while first is registered, the other from destroying first
  // when the pointer is already null.
  testsupport::expectAsserts(2, "the misused singleton asserts when made and when destroyed");
  EXPECT_EQ(nullptr, CSingleton<CTestService>::g_pSingleton);
  testsupport::LogCapture log;
  auto* first = new CTestService;
  EXPECT_EQ(first, CSingleton<CTestService>::g_pSingleton);
  EXPECT_TRUE(log.lines.empty());
  auto* second = new CTestService;
  EXPECT_EQ(second, CSingleton<CTestService>::g_pSingleton) << "the newest one wins";
  EXPECT_TRUE(log.contains("Assert failed: Null Ptr!"));
  // The line numbers are part of the expected text, so moving lines in Singleton.h means updating
  // this check and the one for the destructor.
  EXPECT_TRUE(log.contains("Singleton.h function:CSingleton line:13"));
  // Destroying second clears the pointer although first is still alive; that is what sets up the
  // assert below.
  second->release();
  EXPECT_EQ(nullptr, CSingleton<CTestService>::g_pSingleton);
  log.lines.clear();
  first->release();
  EXPECT_TRUE(log.contains("Singleton.h function:~CSingleton line:18"));
}

TEST(SharedBases, RefCountPtrReferences) {
  Node* n = new Node;  // count 1, ours
  {
    // Attach takes over the existing reference without adding one, whereas the copy into b raises
    // the count to 2.
    TRefCountPtr<Node> a = TRefCountPtr<Node>::Attach(n);
    EXPECT_EQ(1u, n->referenceCount()) << "a factory's reference is handed over";
    TRefCountPtr<Node> b = a;
    EXPECT_EQ(2u, n->referenceCount());
    b = b;  // self-assignment keeps the object
    EXPECT_EQ(2u, n->referenceCount());
    a = nullptr;
    EXPECT_EQ(1u, n->referenceCount());
    // A move hands the reference over: the count stays 1 and b is left null.
    a = std::move(b);
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(n, a.get());
    TRefCountPtr<engine::Ref> base = a;
    EXPECT_EQ(2u, n->referenceCount());
    // The count is now 3: a, base and this one. The block's end drops the first two, and b holds
    // nothing, so 1 remains for the final release.
    n->retain();
  }
  EXPECT_EQ(1u, n->referenceCount());
  n->release();
}

}  // namespace
