// A scroll view: a window of `viewSize` onto a larger container node that the
// user drags, that keeps gliding after release and springs back inside its
// bounds. The content offset is the container's position in the view (0, 0
// shows the container's bottom-left corner at the view's bottom-left; a
// negative y shows content further up). Drawing is clipped to the view
// rectangle through Renderer::pushClip.
//
// Children added to the scroll view go into the container. setContentSize()
// sets the container's size; getContentSize() through a ScrollView pointer
// returns it too, while the node's own size (its bounding box) is the view size.
//
// Touches: claimed when they begin inside the view (while running and visible
// with all ancestors), not swallowed by default, so controls inside the
// content still see them. A touch counts as a drag once it moved beyond a
// small threshold (isTouchMoved()).
//
// Lifetimes: create() returns an autoreleased node; the container is a child
// (owned by the tree); the delegate is borrowed and must outlive the view or
// be cleared.
#pragma once

#include "engine/layer.h"

namespace engine {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  // After every change of the content offset.
  virtual void scrollViewDidScroll(ScrollView*) {}
  virtual void scrollViewDidZoom(ScrollView*) {}
};

enum class ScrollDirection { None, Horizontal, Vertical, Both };

class ScrollView : public Layer {
 public:
  // Duration of setContentOffset(.., true) and of the spring back.
  static constexpr float kAnimatedMoveDuration = 0.15f;

  static ScrollView* create(const Size& viewSize, Node* container = nullptr);
  ScrollView();
  ~ScrollView() override;
  const char* typeName() const override { return "ScrollView"; }

  bool initWithViewSize(const Size& viewSize, Node* container = nullptr);

  // ---- geometry ----
  void setViewSize(const Size& s);
  const Size& getViewSize() const { return viewSize_; }
  // The view rectangle in design (world) coordinates (axis-aligned bound).
  Rect getViewRect() const;
  Node* getContainer() const { return container_; }
  // Replaces the container (the old one leaves the tree); offset becomes 0.
  void setContainer(Node* container);
  // The container's size.
  void setContentSize(const Size& s) override;
  const Size& getContentSize() const;

  // ---- offset ----
  Vec2 getContentOffset() const;
  // Jumps, or with `animated` glides there over kAnimatedMoveDuration with an
  // ease-out. Not clamped when bounceable (the content may sit out of bounds
  // until the next drag ends); clamped otherwise.
  void setContentOffset(const Vec2& offset, bool animated = false);
  void setContentOffsetInDuration(const Vec2& offset, float seconds);
  bool isAnimating() const { return animating_; }
  bool isDecelerating() const { return decelerating_; }
  // Offsets between which the content fills the view. Content smaller than
  // the view sits at the view's top-left.
  Vec2 minContainerOffset() const;
  Vec2 maxContainerOffset() const;
  // Stops gliding and moves (optionally animated) back inside the bounds.
  void relocateContainer(bool animated);

  // ---- zoom (the container's scale; the view centre stays put) ----
  void setZoomScale(float s);
  float getZoomScale() const;
  void setMinScale(float s) { minScale_ = s; }
  void setMaxScale(float s) { maxScale_ = s; }

  // ---- behaviour ----
  void setDirection(ScrollDirection d) { direction_ = d; }
  ScrollDirection getDirection() const { return direction_; }
  void setBounceable(bool b) { bounceable_ = b; }
  bool isBounceable() const { return bounceable_; }
  void setClippingToBounds(bool c) { clipping_ = c; }
  bool isClippingToBounds() const { return clipping_; }
  // Distance (design points) a touch must travel before it drags.
  void setTouchMoveThreshold(float d) { moveThreshold_ = d; }
  float getTouchMoveThreshold() const { return moveThreshold_; }

  void setDelegate(ScrollViewDelegate* d) { delegate_ = d; }
  ScrollViewDelegate* getDelegate() const { return delegate_; }

  bool isDragging() const { return dragging_; }
  bool isTouchMoved() const { return touchMoved_; }
  // Whether a design point lies inside the view rectangle.
  bool isInsideView(const Vec2& designPoint) const;
  // Whether the point falls outside a clipping scroll view that holds `node`
  // (where the node is not drawn, so touches there must not reach it).
  static bool isClippedAt(const Node* node, const Vec2& designPoint);

  // ---- tree, touches, drawing ----
  using Node::addChild;
  void addChild(Node* child, int zOrder, int tag) override;
  bool onTouchBegan(Touch* touch) override;
  void onTouchMoved(Touch* touch) override;
  void onTouchEnded(Touch* touch) override;
  void onTouchCancelled(Touch* touch) override;
  void onExit() override;
  void visit(Renderer& r) override;

 protected:
  // Called after each offset change; the default tells the delegate.
  virtual void didScroll();
  // Moves the container and reports the change (no clamping here).
  void applyOffset(const Vec2& offset);
  Vec2 clampOffset(const Vec2& offset) const;

 private:
  void stopAnimatedMove();
  void stopDeceleration();
  void trackVelocity(float dt);
  void decelerate(float dt);
  void animateStep(float dt);

  Size viewSize_;
  Node* container_ = nullptr;  // child, owned by the tree
  ScrollViewDelegate* delegate_ = nullptr;
  ScrollDirection direction_ = ScrollDirection::Both;
  bool bounceable_ = true;
  bool clipping_ = true;
  float moveThreshold_ = 8;
  float minScale_ = 0.5f, maxScale_ = 2;

  bool dragging_ = false;
  bool touchMoved_ = false;
  Vec2 lastSampleOffset_;
  Vec2 velocity_;  // points per second, while dragging and gliding
  bool decelerating_ = false;

  bool animating_ = false;
  Vec2 animFrom_, animTo_;
  float animElapsed_ = 0, animDuration_ = 0;
};

}  // namespace engine
