// The node tree: every visible thing and every screen is a Node. A node holds
// one reference on each child; a parent pointer is borrowed. Children are kept
// sorted by z-order, and by insertion order within one z-order.
//
// Life cycle: a node is "running" between onEnter() and onExit(), which the
// tree propagates from the running scene. A running node's actions and
// schedules tick; when it leaves, they pause; cleanup() (done on removal with
// clean-up) stops them for good.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace engine {

class Action;
class Renderer;
class Touch;

constexpr int kNodeTagInvalid = -1;
constexpr unsigned kRepeatForever = 0xfffffffeu;

class Node : public Ref {
 public:
  static Node* create();  // autoreleased
  Node();
  ~Node() override;

  // Class name for logs and the node-graph reader.
  virtual const char* typeName() const { return "Node"; }

  // ---- tree ----
  virtual void addChild(Node* child);
  virtual void addChild(Node* child, int zOrder);
  virtual void addChild(Node* child, int zOrder, int tag);
  // First child in child order with the tag, or null.
  Node* getChildByTag(int tag) const;
  const std::vector<Node*>& getChildren() const { return children_; }
  size_t getChildrenCount() const { return children_.size(); }
  Node* getParent() const { return parent_; }

  void removeFromParent() { removeFromParentAndCleanup(true); }
  void removeFromParentAndCleanup(bool cleanup);
  virtual void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeAllChildren() { removeAllChildrenWithCleanup(true); }
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  void reorderChild(Node* child, int zOrder);

  int getZOrder() const { return zOrder_; }
  void setZOrder(int z);
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::string& getName() const { return name_; }
  void setName(const std::string& n) { name_ = n; }

  // ---- geometry (parent space; rotation in degrees, clockwise) ----
  const Vec2& getPosition() const { return position_; }
  virtual void setPosition(const Vec2& p);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }
  void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
  void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }

  const Vec2& getAnchorPoint() const { return anchor_; }
  virtual void setAnchorPoint(const Vec2& a);
  // With the flag set the node is placed by its bottom-left corner whatever its
  // anchor (scenes and layers do this); rotation and scale still use the anchor.
  void ignoreAnchorPointForPosition(bool ignore);
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
  Vec2 getAnchorPointInPoints() const;

  const Size& getContentSize() const { return contentSize_; }
  virtual void setContentSize(const Size& s);

  float getScale() const { return scaleX_; }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  void setScale(float s) {
    setScaleX(s);
    setScaleY(s);
  }
  void setScale(float sx, float sy) {
    setScaleX(sx);
    setScaleY(sy);
  }
  void setScaleX(float s) {
    scaleX_ = s;
    dirty_ = true;
  }
  void setScaleY(float s) {
    scaleY_ = s;
    dirty_ = true;
  }
  float getRotation() const { return rotation_; }
  void setRotation(float deg) {
    rotation_ = deg;
    dirty_ = true;
  }

  bool isVisible() const { return visible_; }
  virtual void setVisible(bool v) { visible_ = v; }

  // ---- colour and opacity ----
  uint8_t getOpacity() const { return opacity_; }
  virtual void setOpacity(uint8_t o) { opacity_ = o; }
  const Color3B& getColor() const { return color_; }
  virtual void setColor(const Color3B& c) { color_ = c; }
  // When enabled, children draw with their opacity / colour multiplied by this
  // node's displayed values. Layers, menus and controls enable it.
  void setCascadeOpacityEnabled(bool e) { cascadeOpacity_ = e; }
  bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
  void setCascadeColorEnabled(bool e) { cascadeColor_ = e; }
  bool isCascadeColorEnabled() const { return cascadeColor_; }
  // The opacity and colour the node draws with, after its ancestors' cascades.
  uint8_t getDisplayedOpacity() const;
  Color3B getDisplayedColor() const;

  // ---- transforms ----
  AffineTransform nodeToParentTransform() const;
  AffineTransform parentToNodeTransform() const { return nodeToParentTransform().inverted(); }
  AffineTransform nodeToWorldTransform() const;
  AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }
  Vec2 convertToNodeSpace(const Vec2& world) const;
  Vec2 convertToWorldSpace(const Vec2& local) const;
  // The same relative to the anchor point.
  Vec2 convertToNodeSpaceAR(const Vec2& world) const;
  Vec2 convertToWorldSpaceAR(const Vec2& local) const;
  Vec2 convertTouchToNodeSpace(const Touch* touch) const;
  // The content rectangle in the parent's space (axis-aligned bound).
  Rect boundingBox() const;

  // ---- life cycle ----
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExitTransitionDidStart();
  virtual void onExit();
  // Stops this node's actions and schedules, and its children's.
  virtual void cleanup();
  bool isRunning() const { return running_; }

  // ---- actions ----
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  Action* getActionByTag(int tag) const;
  size_t numberOfRunningActions() const;

  // ---- scheduling (callbacks run only while the node is running and not paused) ----
  void scheduleUpdate();
  void unscheduleUpdate();
  virtual void update(float dt);
  // A timer under a key (re-scheduling a key replaces its interval). interval 0
  // fires every frame; repeat is the number of extra firings after the first.
  void schedule(const std::string& key, std::function<void(float)> fn, float interval = 0,
                unsigned repeat = kRepeatForever, float delay = 0);
  void scheduleOnce(const std::string& key, std::function<void(float)> fn, float delay);
  void unschedule(const std::string& key);
  bool isScheduled(const std::string& key) const;
  void unscheduleAllSelectors();
  void pauseSchedulerAndActions();
  void resumeSchedulerAndActions();

  // ---- user data ----
  void* getUserData() const { return userData_; }
  void setUserData(void* p) { userData_ = p; }
  Ref* getUserObject() const { return userObject_; }
  void setUserObject(Ref* o);

  // ---- drawing ----
  // Walks the subtree: children with negative z, this node, the rest.
  virtual void visit(Renderer& r);
  // Draws this node alone in world space `world` (override in visible nodes).
  virtual void draw(Renderer& r, const AffineTransform& world);

 protected:
  void setParent(Node* p) { parent_ = p; }
  void insertChild(Node* child, int z);
  void detachChild(Node* child, size_t index, bool cleanup);
  // Visit helpers for subclasses that wrap drawing (clipping).
  void visitChildren(Renderer& r, bool negative);
  void sortChildrenIfNeeded();

 private:
  std::vector<Node*> children_;
  Node* parent_ = nullptr;
  int zOrder_ = 0;
  int tag_ = kNodeTagInvalid;
  unsigned arrival_ = 0;  // insertion counter, for stable order within a z-order
  bool reorderDirty_ = false;
  std::string name_;

  Vec2 position_;
  Vec2 anchor_;
  Size contentSize_;
  float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
  bool ignoreAnchor_ = false;
  bool visible_ = true;
  mutable bool dirty_ = true;
  mutable AffineTransform transform_;

 protected:
  // World transform computed by the last visit (valid during drawing).
  AffineTransform visitWorld_;

 private:
  uint8_t opacity_ = 255;
  Color3B color_;
  bool cascadeOpacity_ = false;
  bool cascadeColor_ = false;

  bool running_ = false;
  void* userData_ = nullptr;
  Ref* userObject_ = nullptr;

  friend class Director;
};

}  // namespace engine
