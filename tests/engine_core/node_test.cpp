/*
 * Checks the node tree: child order, coordinate conversion, entering and leaving the running
 * scene, reference counts, and the passing down of opacity and colour. Tests that need a running
 * tree give a scene to the Director and run a frame first; the others work on loose nodes. Nodes
 * from create() belong to the autorelease pool until something retains them, while those made with
 * new carry a reference the test must release. Leak checks compare the live object count with one
 * taken at the start of the test, so objects alive beforehand do not matter.
 */
#include "engine/node.h"

#include <gtest/gtest.h>

#include "engine/action.h"
#include "engine/layer.h"
#include "engine_test_env.h"

using namespace engine;
using testsupport::EngineTest;

namespace {

class NodeTest : public EngineTest {};

// Reads the children as a list of tags, so that a whole order can be compared at once.
std::vector<int> tags(const Node* n) {
  std::vector<int> out;
  for (Node* c : n->getChildren()) out.push_back(c->getTag());
  return out;
}

// Logs each lifecycle call before the base version passes it to the children, which is why a
// parent's entry comes ahead of its child's.
struct Probe : Node {
  std::vector<std::string>* log;
  std::string name;
  Probe(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  void onEnter() override {
    log->push_back(name + ".enter");
    Node::onEnter();
  }
  void onEnterTransitionDidFinish() override {
    log->push_back(name + ".entered");
    Node::onEnterTransitionDidFinish();
  }
  void onExitTransitionDidStart() override {
    log->push_back(name + ".exitStart");
    Node::onExitTransitionDidStart();
  }
  void onExit() override {
    log->push_back(name + ".exit");
    Node::onExit();
  }
};

}  // namespace

TEST_F(NodeTest, ChildrenSortByZThenInsertion) {
  Node* root = Node::create();
  root->addChild(Node::create(), 0, 1);
  root->addChild(Node::create(), -1, 2);
  root->addChild(Node::create(), 0, 3);
  root->addChild(Node::create(), 5, 4);
  root->addChild(Node::create(), -1, 5);
  // Tags 2 and 5 share z -1, tags 1 and 3 share z 0, and tag 4 has z 5; within one z the earlier
  // arrival comes first.
  EXPECT_EQ(tags(root), (std::vector<int>{2, 5, 1, 3, 4}));
  // Reordering counts as a new arrival within its z-order.
  root->reorderChild(root->getChildByTag(1), 0);
  EXPECT_EQ(tags(root), (std::vector<int>{2, 5, 3, 1, 4}));
}

TEST_F(NodeTest, ChildByTagReturnsFirstInChildOrder) {
  Node* root = Node::create();
  Node* a = Node::create();
  Node* b = Node::create();
  root->addChild(a, 2, 7);
  root->addChild(b, 1, 7);
  EXPECT_EQ(root->getChildByTag(7), b);  // b sorts first (lower z)
  EXPECT_EQ(root->getChildByTag(8), nullptr);
  // The invalid tag is never a match, so it cannot be used to look up a child.
  EXPECT_EQ(root->getChildByTag(kNodeTagInvalid), nullptr);
}

// Each case places a 20x40 node at (100, 200), converts one local point to world space, compares
// it with a value worked out by hand, and converts it back.
TEST_F(NodeTest, TransformsHonourAnchorScaleRotationAndIgnoredAnchor) {
  struct Case {
    const char* name;
    Vec2 anchor;
    bool ignore;
    float scale, rotation;
    Vec2 local, expectedWorld;
  };
  // With a centred anchor the local origin lies at (100 - 10, 200 - 20) = (90, 180), and at scale
  // 2 at (100 - 20, 200 - 40) = (80, 160). Turning (10, 0) clockwise by 90 degrees gives (0, -10),
  // hence (100, 190). Mirroring turns the x offset of -10 into +10, hence 110.
  const Case cases[] = {
      {"anchor centre", {0.5f, 0.5f}, false, 1, 0, {0, 0}, {90, 180}},
      {"anchor ignored", {0.5f, 0.5f}, true, 1, 0, {0, 0}, {100, 200}},
      {"scaled 2x about anchor", {0.5f, 0.5f}, false, 2, 0, {0, 0}, {80, 160}},
      {"rotated 90 clockwise", {0, 0}, false, 1, 90, {10, 0}, {100, 190}},
      {"mirrored x", {0.5f, 0.5f}, false, -1, 0, {0, 0}, {110, 180}},
  };
  for (const Case& c : cases) {
    Node* n = Node::create();
    n->setContentSize(Size(20, 40));
    n->setAnchorPoint(c.anchor);
    n->ignoreAnchorPointForPosition(c.ignore);
    n->setPosition(100, 200);
    // Mirrors one axis only; setScale(-1) would flip y as well and give 220 instead of 180.
    if (c.name == std::string("mirrored x")) {
      n->setScaleX(-1);
    } else {
      n->setScale(c.scale);
    }
    n->setRotation(c.rotation);
    Vec2 w = n->convertToWorldSpace(c.local);
    EXPECT_NEAR(w.x, c.expectedWorld.x, 1e-3) << c.name;
    EXPECT_NEAR(w.y, c.expectedWorld.y, 1e-3) << c.name;
    // The way back must undo the same transform, negative scale included.
    Vec2 back = n->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, c.local.x, 1e-3) << c.name;
    EXPECT_NEAR(back.y, c.local.y, 1e-3) << c.name;
  }
}

TEST_F(NodeTest, NestedConversionAndBoundingBox) {
  Node* parent = Node::create();
  parent->setPosition(50, 60);
  parent->setScale(2);
  Node* child = Node::create();
  child->setContentSize(Size(10, 10));
  child->setPosition(5, 5);
  parent->addChild(child);
  // The parent's scale applies to the child's position: 50 + 2 * 5 = 60 and 60 + 2 * 5 = 70.
  Vec2 w = child->convertToWorldSpace(Vec2(0, 0));
  EXPECT_NEAR(w.x, 60, 1e-4);
  EXPECT_NEAR(w.y, 70, 1e-4);
  Vec2 ar = child->convertToWorldSpaceAR(Vec2(0, 0));
  EXPECT_NEAR(ar.x, 60, 1e-4);  // anchor (0,0) for plain nodes
  // The box is in the parent's coordinates, so the parent's scale of 2 is left out and the width
  // stays 10.
  Rect bb = child->boundingBox();
  EXPECT_FLOAT_EQ(bb.size.width, 10);
  EXPECT_FLOAT_EQ(bb.origin.x, 5);
}

TEST_F(NodeTest, RemovalWithCleanupStopsActionsAndSchedulesWithoutKeepsThem) {
  Scene* scene = Scene::create();
  Director::instance().runWithScene(scene);
  frame();
  for (bool cleanup : {true, false}) {
    Node* n = Node::create();
    scene->addChild(n);
    n->runAction(MoveBy::create(1, Vec2(100, 0)));
    int fired = 0;
    n->schedule("tick", [&](float) { ++fired; });
    frame();
    // After the frame above the pool no longer holds the node, so without this reference removal
    // from its only parent would destroy it.
    n->retain();
    n->removeFromParentAndCleanup(cleanup);
    EXPECT_FALSE(n->isRunning());
    // Adding the node again shows what survived the removal: kept actions and timers go on,
    // cleaned-up ones stay gone.
    scene->addChild(n);
    n->release();
    int before = fired;
    frame();
    frame();
    if (cleanup) {
      EXPECT_EQ(n->numberOfRunningActions(), 0u);
      EXPECT_EQ(fired, before) << "cleaned-up schedule fired";
    } else {
      EXPECT_EQ(n->numberOfRunningActions(), 1u);
      EXPECT_GT(fired, before) << "schedule lost without clean-up";
    }
    // The timer writes to `fired`, which ends with this turn of the loop, so the node must be off
    // the running tree before then.
    n->removeFromParent();
  }
}

TEST_F(NodeTest, LifecycleOrderAndEnterOnAddToRunningTree) {
  std::vector<std::string> log;
  Scene* scene = Scene::create();
  auto* a = new Probe(&log, "a");
  auto* b = new Probe(&log, "b");
  // A child added to a parent that is not running gets no calls yet; both wait until the scene
  // itself enters.
  a->addChild(b);
  b->release();
  scene->addChild(a);
  a->release();
  Director::instance().runWithScene(scene);
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "b.enter", "a.entered", "b.entered"}));
  log.clear();
  auto* c = new Probe(&log, "c");
  // The scene is already running, so the node gets both enter calls inside addChild, with no frame
  // in between.
  scene->addChild(c);
  c->release();
  EXPECT_EQ(log, (std::vector<std::string>{"c.enter", "c.entered"}));
  log.clear();
  a->removeFromParent();
  // Each stage passes through the whole subtree before the next begins, so b hears exitStart
  // before a exits.
  EXPECT_EQ(log, (std::vector<std::string>{"a.exitStart", "b.exitStart", "a.exit", "b.exit"}));
  Director::instance().reset();  // c still logs into `log` when it leaves
}

TEST_F(NodeTest, AutoreleasedObjectsDieAtFrameEndUnlessRetained) {
  long live = Ref::liveCount();
  Node* kept = Node::create();
  // The node now has two references, the pool's and this one; clearing the pool leaves one. The
  // node created on the next line has only the pool's and dies there.
  kept->retain();
  Node::create();
  EXPECT_EQ(Ref::liveCount(), live + 2);
  AutoreleasePool::current().clear();
  EXPECT_EQ(Ref::liveCount(), live + 1);
  EXPECT_EQ(kept->referenceCount(), 1u);
  kept->release();
  EXPECT_EQ(Ref::liveCount(), live);
}

TEST_F(NodeTest, ChildrenHeldByParentAndReleasedWithIt) {
  long live = Ref::liveCount();
  // Made with new and so not in the pool: clearing the pool leaves it alive with the test's single
  // reference.
  Node* root = new Node();
  Node* child = Node::create();
  root->addChild(child);
  AutoreleasePool::current().clear();
  // The pool's reference is gone, so the one left is the parent's, and releasing the root must
  // destroy both nodes.
  EXPECT_EQ(child->referenceCount(), 1u);
  EXPECT_EQ(child->getParent(), root);
  root->release();
  EXPECT_EQ(Ref::liveCount(), live);
}

TEST_F(NodeTest, OpacityAndColourCascadeOnlyWhereEnabled) {
  Node* root = Node::create();
  root->setOpacity(128);
  root->setColor(Color3B(255, 0, 0));
  Node* child = Node::create();
  child->setOpacity(128);
  root->addChild(child);
  EXPECT_EQ(child->getDisplayedOpacity(), 128);
  // Turned on after the child was added, so the switch itself must update children that are
  // already there.
  root->setCascadeOpacityEnabled(true);
  root->setCascadeColorEnabled(true);
  // The two opacities are multiplied as fractions of 255: 128 * 128 / 255 is about 64.
  EXPECT_EQ(child->getDisplayedOpacity(), 64);
  EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 0));
}

TEST_F(NodeTest, ExitHandlerRemovingSiblingDuringRemoveAllIsSafe) {
  Scene* scene = Scene::create();
  Director::instance().runWithScene(scene);
  frame();
  // Takes a sibling out of the same parent from within its own exit call, which changes the child
  // list while removeAllChildren is working through it.
  struct Remover : Node {
    Node* victim = nullptr;
    void onExit() override {
      // The parent check covers the case where the sibling has already been taken out by the time
      // this runs.
      if (victim && victim->getParent()) victim->removeFromParent();
      Node::onExit();
    }
  };
  auto* r = new Remover();
  Node* victim = Node::create();
  scene->addChild(r);
  scene->addChild(victim);
  r->victim = victim;
  r->release();
  scene->removeAllChildren();
  EXPECT_EQ(scene->getChildrenCount(), 0u);
}
