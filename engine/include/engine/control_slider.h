// The slider: a track, a progress bar that shows the part of the track up to
// the value, and a thumb at the value. Touching the track or dragging the
// thumb moves the value; every change of the value sends ValueChanged (256).
// The slider's content size is the track's; x = 0 on the track is the
// minimum, x = width the maximum.
//
// Lifetimes: the three sprites become children (owned by the tree);
// create() functions return autoreleased nodes, or null (with a log line)
// when a picture is missing.
#pragma once

#include <string>

#include "engine/control.h"

namespace engine {

class Sprite;

class ControlSlider : public Control {
 public:
  static ControlSlider* create(Sprite* track, Sprite* progress, Sprite* thumb);
  static ControlSlider* create(const std::string& trackFile, const std::string& progressFile,
                               const std::string& thumbFile);
  const char* typeName() const override { return "ControlSlider"; }

  bool initWithSprites(Sprite* track, Sprite* progress, Sprite* thumb);

  float getValue() const { return value_; }
  // Clamped to [minimum, maximum]; sends ValueChanged when the value changes.
  void setValue(float v);
  float getMinimumValue() const { return min_; }
  float getMaximumValue() const { return max_; }
  // A minimum at or above the maximum pushes the maximum to minimum + 1 (and
  // the reverse), so the range never collapses; the value is clamped again.
  void setMinimumValue(float v);
  void setMaximumValue(float v);

  Sprite* getBackgroundSprite() const { return track_; }
  Sprite* getProgressSprite() const { return progress_; }
  Sprite* getThumbSprite() const { return thumb_; }

  void setEnabled(bool e) override;
  // Inside the track widened by the thumb (fingers are wider than tracks).
  bool isTouchInside(Touch* touch) const override;

  bool onTouchBegan(Touch* touch) override;
  void onTouchMoved(Touch* touch) override;
  void onTouchEnded(Touch* touch) override;
  void onTouchCancelled(Touch* touch) override;

  // The value a touch at `location` (design coordinates) stands for.
  float valueForLocation(const Vec2& location) const;

 protected:
  void needsLayout() override;

 private:
  Sprite* track_ = nullptr;  // children
  Sprite* progress_ = nullptr;
  Sprite* thumb_ = nullptr;
  Rect progressRect_;  // the progress picture's full rectangle
  float value_ = 0, min_ = 0, max_ = 1;
  bool tracking_ = false;
};

}  // namespace engine
