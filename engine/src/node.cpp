/*
 * Implements the scene graph node: a tree with drawing order, transforms, enter and exit events,
 * and a front for the scheduler and action manager. A parent retains its children, while a child
 * only points back. running_ follows onEnter and onExit and decides whether new schedules and
 * actions start paused. Drawing goes down through visit: children with negative z first, then the
 * node itself, then the other children. The child list stays sorted for this.
 */
#include "engine/node.h"

#include <algorithm>
#include <cmath>

#include "engine/action.h"
#include "engine/action_manager.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/scheduler.h"
#include "engine/touch.h"

namespace engine {

Node* Node::create() {
  Node* n = new Node();
  n->autorelease();
  return n;
}

Node::Node() = default;

Node::~Node() {
  // Schedules and actions name this node; they must not outlive it.
  Scheduler::instance().unscheduleAll(this);
  ActionManager::instance().removeAllActionsFromTarget(this);
  // A child that someone else still holds outlives this node, so its parent pointer must be
  // cleared before the release.
  for (Node* c : children_) {
    c->setParent(nullptr);
    c->release();
  }
  if (userObject_) userObject_->release();
}

// ---- tree ----

void Node::addChild(Node* child) { addChild(child, child ? child->zOrder_ : 0); }

// Keeps the tag the child already has.
void Node::addChild(Node* child, int zOrder) {
  addChild(child, zOrder, child ? child->tag_ : kNodeTagInvalid);
}

void Node::addChild(Node* child, int zOrder, int tag) {
  // A null child, a child with a parent and the node itself are refused before anything changes.
  if (!ENGINE_ASSERT(child, "Argument must be non-nil")) return;
  if (!ENGINE_ASSERT(child->parent_ == nullptr, "child already added. It can't be added again"))
    return;
  if (!ENGINE_ASSERT(child != this, "a node cannot be its own child")) return;
  child->retain();
  child->tag_ = tag;
  insertChild(child, zOrder);
  child->setParent(this);
  // A running parent has had its own enter events, so the child gets both at once. Otherwise they
  // come when the parent enters.
  if (running_) {
    child->onEnter();
    child->onEnterTransitionDidFinish();
  }
}

namespace {
// One counter for all insertions and reorders keeps "later wins" within a z-order.
unsigned gArrival = 0;
}  // namespace

void Node::insertChild(Node* child, int z) {
  child->zOrder_ = z;
  child->arrival_ = ++gArrival;
  // The newest child goes after every child of its z-order: insert in place
  // instead of re-sorting (graphs add thousands of children in order).
  sortChildrenIfNeeded();
  // Finds the first child with a greater z. With z-orders 0, 0, 5 a new 0 goes in at index 2. The
  // search needs a sorted list, hence the sort just before.
  auto pos = std::upper_bound(children_.begin(), children_.end(), z,
                              [](int zz, const Node* n) { return zz < n->zOrder_; });
  children_.insert(pos, child);
}

void Node::sortChildrenIfNeeded() {
  if (!reorderDirty_) return;
  std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
    // Arrival breaks ties, so siblings with the same z draw in the order they were added or last
    // reordered.
    if (a->zOrder_ != b->zOrder_) return a->zOrder_ < b->zOrder_;
    return a->arrival_ < b->arrival_;
  });
  reorderDirty_ = false;
}

Node* Node::getChildByTag(int tag) const {
  // The invalid tag matches no child, even one that carries it. Among equal tags the first in
  // drawing order is returned.
  if (tag == kNodeTagInvalid) return nullptr;
  for (Node* c : children_)
    if (c->tag_ == tag) return c;
  return nullptr;
}

void Node::removeFromParentAndCleanup(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child) return;
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  detachChild(child, static_cast<size_t>(it - children_.begin()), cleanup);
}

void Node::detachChild(Node* child, size_t index, bool cleanup) {
  // Leave first: the child's exit handlers may still look at its parent.
  if (running_) {
    child->onExitTransitionDidStart();
    child->onExit();
  }
  // Runs while the child is still attached, so cleanup code can also reach its parent.
  if (cleanup) child->cleanup();
  // The exit handlers may have changed the list; find the child again.
  if (index >= children_.size() || children_[index] != child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    // A handler already removed the child, and that call released it; a second release would be
    // one too many.
    if (it == children_.end()) return;
    index = static_cast<size_t>(it - children_.begin());
  }
  children_.erase(children_.begin() + static_cast<long>(index));
  child->setParent(nullptr);
  // Last, because it may destroy the child.
  child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
  Node* c = getChildByTag(tag);
  if (!c) {
    ENGINE_LOGW("removeChildByTag: child not found (tag %d)", tag);
    return;
  }
  removeChild(c, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
  // Detach from a snapshot so exit handlers that touch the list stay safe.
  std::vector<Node*> old;
  // The snapshot takes over the list's references. A handler that removes its node from this
  // parent finds an empty list and does nothing, so each child is released just once.
  old.swap(children_);
  for (Node* c : old) {
    if (running_) {
      c->onExitTransitionDidStart();
      c->onExit();
    }
    if (cleanup) c->cleanup();
    c->setParent(nullptr);
    c->release();
  }
}

void Node::reorderChild(Node* child, int zOrder) {
  if (!child || child->parent_ != this) return;
  child->zOrder_ = zOrder;
  // A fresh arrival number moves the child behind its siblings of the same z, even when z itself
  // does not change.
  child->arrival_ = ++gArrival;
  reorderDirty_ = true;
  sortChildrenIfNeeded();
}

void Node::setZOrder(int z) {
  if (parent_) {
    // Goes through the parent so its list is sorted again. Without a parent the value waits for
    // addChild, which uses it by default.
    parent_->reorderChild(this, z);
  } else {
    zOrder_ = z;
  }
}

// ---- geometry ----

void Node::setPosition(const Vec2& p) {
  position_ = p;
  dirty_ = true;
}

void Node::setAnchorPoint(const Vec2& a) {
  anchor_ = a;
  dirty_ = true;
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
  ignoreAnchor_ = ignore;
  dirty_ = true;
}

Vec2 Node::getAnchorPointInPoints() const {
  return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
}

void Node::setContentSize(const Size& s) {
  contentSize_ = s;
  dirty_ = true;
}

uint8_t Node::getDisplayedOpacity() const {
  // Multiplies in the opacity of each ancestor up to the first that does not cascade; those above
  // it no longer count. 128 under 128 gives 128 * 128 / 255 = 64, rounded down.
  unsigned o = opacity_;
  for (const Node* p = parent_; p; p = p->parent_) {
    if (!p->cascadeOpacity_) break;
    o = o * p->opacity_ / 255;
  }
  return static_cast<uint8_t>(o);
}

Color3B Node::getDisplayedColor() const {
  unsigned r = color_.r, g = color_.g, b = color_.b;
  for (const Node* p = parent_; p; p = p->parent_) {
    if (!p->cascadeColor_) break;
    r = r * p->color_.r / 255;
    g = g * p->color_.g / 255;
    b = b * p->color_.b / 255;
  }
  return Color3B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

AffineTransform Node::nodeToParentTransform() const {
  // The result is kept until a geometry setter marks it dirty, so a change to any input must set
  // that flag.
  if (!dirty_) return transform_;
  Vec2 ap = getAnchorPointInPoints();
  float x = position_.x, y = position_.y;
  // Shifting by the anchor makes the position name the origin corner, when the node is neither
  // scaled nor rotated.
  if (ignoreAnchor_) {
    x += ap.x;
    y += ap.y;
  }
  // Clockwise rotation in degrees, as screens expect.
  float rad = -rotation_ * 3.14159265358979f / 180.0f;
  float c = std::cos(rad), s = std::sin(rad);
  AffineTransform t;
  // Scale applies first, then rotation. For a 100 x 50 node at (200, 100) with a centred anchor
  // and scale 2, the offset becomes (100, 50), and the middle (50, 25) lands on (200, 100).
  t.a = c * scaleX_;
  t.b = s * scaleX_;
  t.c = -s * scaleY_;
  t.d = c * scaleY_;
  // Place the anchor at the position.
  t.tx = x - (t.a * ap.x + t.c * ap.y);
  t.ty = y - (t.b * ap.x + t.d * ap.y);
  transform_ = t;
  dirty_ = false;
  return t;
}

AffineTransform Node::nodeToWorldTransform() const {
  AffineTransform t = nodeToParentTransform();
  // Works outward from the node through each parent. It does not use visitWorld_, so it is also
  // right between two drawings.
  for (const Node* p = parent_; p; p = p->parent_) t = t.concat(p->nodeToParentTransform());
  return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& world) const {
  return worldToNodeTransform().apply(world);
}

Vec2 Node::convertToWorldSpace(const Vec2& local) const {
  return nodeToWorldTransform().apply(local);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& world) const {
  // Measured from the anchor: the middle of a centred 100 x 50 node gives (0, 0) instead of (50,
  // 25).
  return convertToNodeSpace(world) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& local) const {
  return convertToWorldSpace(local + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
  return convertToNodeSpace(touch->getLocation());
}

Rect Node::boundingBox() const {
  AffineTransform t = nodeToParentTransform();
  // All four corners count, since rotation can make any of them the extreme one. A 10 x 20 node
  // turned by 90 degrees gets a 20 x 10 box. Children are not included.
  Vec2 pts[4] = {t.apply({0, 0}), t.apply({contentSize_.width, 0}),
                 t.apply({0, contentSize_.height}),
                 t.apply({contentSize_.width, contentSize_.height})};
  float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
  for (const Vec2& p : pts) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

// ---- life cycle ----

void Node::onEnter() {
  // Set before the children enter, so a child added meanwhile is entered by addChild itself.
  running_ = true;
  resumeSchedulerAndActions();
  // Children added by an onEnter must not be entered twice: walk a snapshot.
  std::vector<Node*> snapshot(children_);
  // One child's handler may remove a later sibling. The references keep the whole snapshot alive,
  // and the parent check skips those that have left.
  for (Node* c : snapshot) c->retain();
  for (Node* c : snapshot) {
    if (c->parent_ == this && !c->running_) c->onEnter();
    c->release();
  }
}

void Node::onEnterTransitionDidFinish() {
  std::vector<Node*> snapshot(children_);
  for (Node* c : snapshot) c->retain();
  for (Node* c : snapshot) {
    if (c->parent_ == this) c->onEnterTransitionDidFinish();
    c->release();
  }
}

void Node::onExitTransitionDidStart() {
  std::vector<Node*> snapshot(children_);
  for (Node* c : snapshot) c->retain();
  for (Node* c : snapshot) {
    if (c->parent_ == this) c->onExitTransitionDidStart();
    c->release();
  }
}

void Node::onExit() {
  pauseSchedulerAndActions();
  // Cleared before the children leave, so a child added by an exit handler is not entered.
  running_ = false;
  std::vector<Node*> snapshot(children_);
  for (Node* c : snapshot) c->retain();
  for (Node* c : snapshot) {
    if (c->parent_ == this && c->running_) c->onExit();
    c->release();
  }
}

void Node::cleanup() {
  // Ends the actions and schedules of this node and all nodes below it. onExit only pauses them,
  // so a node removed without cleanup can carry on when added again.
  stopAllActions();
  unscheduleAllSelectors();
  std::vector<Node*> snapshot(children_);
  for (Node* c : snapshot) c->retain();
  for (Node* c : snapshot) {
    c->cleanup();
    c->release();
  }
}

// ---- actions ----

Action* Node::runAction(Action* action) {
  if (!ENGINE_ASSERT(action, "Argument must be non-nil")) return nullptr;
  // On a node that is not running the action starts paused, and onEnter resumes it.
  ActionManager::instance().addAction(action, this, !running_);
  return action;
}

void Node::stopAllActions() { ActionManager::instance().removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { ActionManager::instance().removeAction(action); }

void Node::stopActionByTag(int tag) { ActionManager::instance().removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) const {
  return ActionManager::instance().getActionByTag(tag, this);
}

size_t Node::numberOfRunningActions() const {
  return ActionManager::instance().numberOfRunningActionsInTarget(this);
}

// ---- scheduling ----

void Node::scheduleUpdate() {
  Scheduler& s = Scheduler::instance();
  // The function holds a bare this; the destructor removes the node's schedules, so it cannot
  // outlive the node.
  s.scheduleUpdate(this, [this](float dt) { update(dt); });
  // Pauses the whole node, not just this schedule; onEnter resumes it.
  if (!running_) s.pauseTarget(this);
}

void Node::unscheduleUpdate() { Scheduler::instance().unscheduleUpdate(this); }

void Node::update(float) {}

void Node::schedule(const std::string& key, std::function<void(float)> fn, float interval,
                    unsigned repeat, float delay) {
  Scheduler& s = Scheduler::instance();
  s.schedule(this, key, std::move(fn), interval, repeat, delay);
  if (!running_) s.pauseTarget(this);
}

void Node::scheduleOnce(const std::string& key, std::function<void(float)> fn, float delay) {
  schedule(key, std::move(fn), 0, 0, delay);
}

void Node::unschedule(const std::string& key) { Scheduler::instance().unschedule(this, key); }

bool Node::isScheduled(const std::string& key) const {
  return Scheduler::instance().isScheduled(this, key);
}

void Node::unscheduleAllSelectors() { Scheduler::instance().unscheduleAll(this); }

void Node::pauseSchedulerAndActions() {
  Scheduler::instance().pauseTarget(this);
  ActionManager::instance().pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
  Scheduler::instance().resumeTarget(this);
  ActionManager::instance().resumeTarget(this);
}

void Node::setUserObject(Ref* o) {
  // Retain before release: setting the same object again could otherwise destroy it in between.
  if (o) o->retain();
  if (userObject_) userObject_->release();
  userObject_ = o;
}

// ---- drawing ----

void Node::visitChildren(Renderer& r, bool negative) {
  for (Node* c : children_) {
    // visit calls this twice, once for each half, so each child is drawn exactly once, behind or
    // in front of the node.
    if ((c->zOrder_ < 0) != negative) continue;
    c->visit(r);
  }
}

void Node::visit(Renderer& r) {
  // Skips the children too, so hiding a node hides its whole branch.
  if (!visible_) return;
  sortChildrenIfNeeded();
  // The parent is being visited, so its world transform is fresh.
  visitWorld_ =
      parent_ ? nodeToParentTransform().concat(parent_->visitWorld_) : nodeToParentTransform();
  visitChildren(r, true);
  draw(r, visitWorld_);
  visitChildren(r, false);
}

void Node::draw(Renderer&, const AffineTransform&) {}

}  // namespace engine
