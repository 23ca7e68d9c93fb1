// The button control: a title and/or a background picture per state (normal,
// highlighted = pressed, disabled, selected); a state without its own falls
// back to the normal one. Events: TouchDown when a touch is claimed inside,
// drag enter / exit / inside / outside while it moves, TouchUpInside (32) or
// TouchUpOutside (64) when it ends, TouchCancel when it is taken away.
// Disabled buttons and buttons that are hidden (or under a hidden ancestor)
// claim nothing.
//
// Size: the preferred size when set (backgrounds are stretched to it), else
// the background's size grown to fit the title plus margins, else the
// title plus margins. Title and background are centred.
//
// Lifetimes: title labels and backgrounds are children (owned by the tree);
// one node may serve several states. create() returns autoreleased nodes.
#pragma once

#include <string>

#include "engine/control.h"

namespace engine {

class SpriteFrame;

class ControlButton : public Control {
 public:
  static constexpr float kZoomFactor = 1.1f;  // scale while pressed with zoom on
  static constexpr float kZoomDuration = 0.05f;

  static ControlButton* create();
  // A Label title with no background.
  static ControlButton* create(const std::string& title, const std::string& fontName,
                               float fontSize);
  // Either may be null. A Label title gives the normal state's title text.
  static ControlButton* create(Node* titleLabel, Node* backgroundSprite);
  static ControlButton* create(Node* backgroundSprite) { return create(nullptr, backgroundSprite); }
  const char* typeName() const override { return "ControlButton"; }

  bool initWithLabelAndBackgroundSprite(Node* titleLabel, Node* backgroundSprite);

  // ---- titles (text shown by Label title nodes) ----
  std::string getTitleForState(ControlState s) const;
  void setTitleForState(const std::string& title, ControlState s);
  Color3B getTitleColorForState(ControlState s) const;
  void setTitleColorForState(const Color3B& c, ControlState s);
  Node* getTitleLabelForState(ControlState s) const;
  void setTitleLabelForState(Node* label, ControlState s);
  // Font and size of every Label title node.
  void setTitleFont(const std::string& fontName);
  void setTitleFontSize(float size);
  // What is shown now.
  Node* getTitleLabel() const { return shownLabel_; }
  std::string getCurrentTitle() const { return getTitleForState(getState()); }

  // ---- backgrounds ----
  Node* getBackgroundSpriteForState(ControlState s) const;
  void setBackgroundSpriteForState(Node* sprite, ControlState s);
  void setBackgroundSpriteFrameForState(SpriteFrame* frame, ControlState s);
  Node* getBackgroundSprite() const { return shownBackground_; }

  // ---- layout and feel ----
  // Size(0, 0) (the default) means "fit the content".
  void setPreferredSize(const Size& s);
  const Size& getPreferredSize() const { return preferredSize_; }
  void setMargins(float horizontal, float vertical);
  float getHorizontalMargin() const { return marginH_; }
  float getVerticalMargin() const { return marginV_; }
  void setZoomOnTouchDown(bool z) { zoomOnTouchDown_ = z; }
  bool getZoomOnTouchDown() const { return zoomOnTouchDown_; }

  void setHighlighted(bool h) override;
  bool isPushed() const { return pushed_; }

  bool onTouchBegan(Touch* touch) override;
  void onTouchMoved(Touch* touch) override;
  void onTouchEnded(Touch* touch) override;
  void onTouchCancelled(Touch* touch) override;
  // A press in progress is dropped (no event) when the button leaves.
  void onExit() override;

 protected:
  void needsLayout() override;

 private:
  static constexpr int kStates = 4;
  static int slot(ControlState s);
  void adopt(Node* n, int z);
  void dropIfUnused(Node* n);

  Node* labels_[kStates] = {};       // children, possibly shared between states
  Node* backgrounds_[kStates] = {};  // children, possibly shared between states
  std::string titles_[kStates];
  bool hasTitle_[kStates] = {};
  Color3B titleColors_[kStates];
  bool hasColor_[kStates] = {};
  Node* shownLabel_ = nullptr;
  Node* shownBackground_ = nullptr;

  Size preferredSize_;
  float marginH_ = 24, marginV_ = 12;
  bool zoomOnTouchDown_ = true;
  bool zoomed_ = false;
  float baseScaleX_ = 1, baseScaleY_ = 1;
  bool pushed_ = false;
  bool laying_ = false;
};

}  // namespace engine
