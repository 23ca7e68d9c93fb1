/*
 * Draws a slider from three sprites and turns touches along its track into a value between a
 * minimum and a maximum. A touch point becomes a value in valueForLocation, and setValue clamps
 * it, redraws through needsLayout and tells listeners. Limit changes go through setValue as well,
 * so value_ stays within min_ and max_. tracking_ links the touch callbacks: moves and ends count
 * only after an accepted began.
 */
#include "engine/control_slider.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/scroll_view.h"
#include "engine/sprite.h"

namespace engine {

namespace {
const Color3B kThumbPressed(200, 200, 200);
}

ControlSlider* ControlSlider::create(Sprite* track, Sprite* progress, Sprite* thumb) {
  auto* s = new ControlSlider();
  if (!s->initWithSprites(track, progress, thumb)) {
    s->release();
    return nullptr;
  }
  s->autorelease();
  return s;
}

ControlSlider* ControlSlider::create(const std::string& trackFile, const std::string& progressFile,
                                     const std::string& thumbFile) {
  return create(Sprite::create(trackFile), Sprite::create(progressFile), Sprite::create(thumbFile));
}

bool ControlSlider::initWithSprites(Sprite* track, Sprite* progress, Sprite* thumb) {
  if (!track || !progress || !thumb) {
    ENGINE_LOGE("ControlSlider: track, progress and thumb pictures are all needed");
    return false;
  }
  track_ = track;
  progress_ = progress;
  thumb_ = thumb;
  // The full rectangle is kept because needsLayout crops from it each time; cropping the already
  // cropped rectangle would shrink the picture further on every change.
  progressRect_ = progress->getTextureRect();
  Size size = track->getContentSize();
  setContentSize(size);
  track->setAnchorPoint(Vec2(0.5f, 0.5f));
  track->setPosition(Vec2(size.width / 2, size.height / 2));
  progress->setAnchorPoint(Vec2(0, 0.5f));
  progress->setPosition(Vec2(0, size.height / 2));
  thumb->setAnchorPoint(Vec2(0.5f, 0.5f));
  addChild(track);
  addChild(progress);
  addChild(thumb);
  needsLayout();
  return true;
}

void ControlSlider::setValue(float v) {
  v = std::clamp(v, min_, max_);
  // An unchanged value sends no event, so dragging past either end does not repeat ValueChanged.
  if (v == value_) return;
  value_ = v;
  needsLayout();
  sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void ControlSlider::setMinimumValue(float v) {
  min_ = v;
  // Keeps max_ above min_, since needsLayout divides by their difference: a minimum of 5 with a
  // maximum of 3 gives a maximum of 6.
  if (min_ >= max_) max_ = min_ + 1;
  // Re-clamp (sends ValueChanged if the value had to move).
  setValue(value_);
  // setValue returns early when the value did not move, yet the fraction changed with the range,
  // so the layout is redone here.
  needsLayout();
}

void ControlSlider::setMaximumValue(float v) {
  max_ = v;
  if (max_ <= min_) min_ = max_ - 1;
  setValue(value_);
  needsLayout();
}

void ControlSlider::setEnabled(bool e) {
  Control::setEnabled(e);
  if (thumb_) thumb_->setOpacity(e ? 255 : 128);
}

void ControlSlider::needsLayout() {
  if (!thumb_) return;
  const Size& size = getContentSize();
  float fraction = (value_ - min_) / (max_ - min_);
  thumb_->setPosition(Vec2(size.width * fraction, size.height / 2));
  // Show the progress picture up to the thumb.
  if (progress_->isTextureRectRotated()) {
    progress_->setScaleX(fraction);
  } else {
    Rect r = progressRect_;
    r.size.width *= fraction;
    progress_->setTextureRect(r);
  }
}

bool ControlSlider::isTouchInside(Touch* touch) const {
  if (ScrollView::isClippedAt(this, touch->getLocation())) return false;
  Vec2 local = convertToNodeSpace(touch->getLocation());
  const Size& size = getContentSize();
  Size t = thumb_ ? thumb_->getContentSize() : Size();
  // Widens the track so the thumb can be grabbed at both ends: a 200 x 10 track with a 30 x 40
  // thumb gives x from -15 to 215 and y from -15 to 25.
  Rect area(-t.width / 2, std::min(0.f, (size.height - t.height) / 2), size.width + t.width,
            std::max(size.height, t.height));
  return area.containsPoint(local);
}

float ControlSlider::valueForLocation(const Vec2& location) const {
  float w = getContentSize().width;
  if (w <= 0) return min_;
  float x = std::clamp(convertToNodeSpace(location).x, 0.f, w);
  return min_ + (x / w) * (max_ - min_);
}

bool ControlSlider::onTouchBegan(Touch* touch) {
  if (!canTakeTouches() || !isTouchInside(touch)) return false;
  tracking_ = true;
  setSelected(true);
  thumb_->setColor(kThumbPressed);
  setValue(valueForLocation(touch->getLocation()));
  return true;
}

void ControlSlider::onTouchMoved(Touch* touch) {
  // Disabling the slider during a drag freezes the value but leaves tracking_ set, so the end of
  // the touch still restores the thumb.
  if (!tracking_ || !isEnabled()) return;
  setValue(valueForLocation(touch->getLocation()));
}

void ControlSlider::onTouchEnded(Touch* touch) {
  if (!tracking_) return;
  tracking_ = false;
  setSelected(false);
  thumb_->setColor(Color3B(255, 255, 255));
  if (isEnabled()) setValue(valueForLocation(touch->getLocation()));
}

void ControlSlider::onTouchCancelled(Touch*) {
  tracking_ = false;
  setSelected(false);
  if (thumb_) thumb_->setColor(Color3B(255, 255, 255));
}

}  // namespace engine
