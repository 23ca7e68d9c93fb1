/*
 * A push button that shows one label and one background per control state and turns touches into
 * control events. Titles, colours, labels and backgrounds sit in arrays indexed by slot(), and a
 * state without its own entry falls back to Normal. Setters store their value and call
 * needsLayout(), which picks the nodes for the current state, hides the others and computes the
 * size. Touch handlers use pushed_ for a press in progress and the highlighted flag for whether
 * the finger is over the button.
 */
#include "engine/control_button.h"

#include <algorithm>

#include "engine/action.h"
#include "engine/label.h"
#include "engine/sprite.h"

namespace engine {

namespace {
// Marks the zoom animation so that a new one can stop the one before it.
constexpr int kZoomActionTag = 0x5a00;
constexpr int kBackgroundZ = 0;
constexpr int kLabelZ = 1;
}  // namespace

// Normal must stay at index 0, since the getters use that entry as their fallback.
int ControlButton::slot(ControlState s) {
  switch (s) {
    case ControlState::Highlighted:
      return 1;
    case ControlState::Disabled:
      return 2;
    case ControlState::Selected:
      return 3;
    case ControlState::Normal:
      break;
  }
  return 0;
}

ControlButton* ControlButton::create() { return create(nullptr, nullptr); }

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName,
                                     float fontSize) {
  return create(Label::create(title, fontName, fontSize), nullptr);
}

ControlButton* ControlButton::create(Node* titleLabel, Node* backgroundSprite) {
  auto* b = new ControlButton();
  b->initWithLabelAndBackgroundSprite(titleLabel, backgroundSprite);
  b->autorelease();
  return b;
}

// Takes text and colour from the label as the Normal title, because layout writes the stored title
// and colour back into the label.
bool ControlButton::initWithLabelAndBackgroundSprite(Node* titleLabel, Node* backgroundSprite) {
  laying_ = true;  // one layout at the end
  if (titleLabel) {
    setTitleLabelForState(titleLabel, ControlState::Normal);
    if (auto* l = dynamic_cast<Label*>(titleLabel))
      setTitleForState(l->getString(), ControlState::Normal);
    setTitleColorForState(titleLabel->getColor(), ControlState::Normal);
  }
  if (backgroundSprite) setBackgroundSpriteForState(backgroundSprite, ControlState::Normal);
  laying_ = false;
  needsLayout();
  return true;
}

// Makes n a centred child. It is detached from a former parent without cleanup, so its running
// actions survive. Callers hold a reference meanwhile, as that parent may have owned the last one.
void ControlButton::adopt(Node* n, int z) {
  if (!n || n->getParent() == this) return;
  if (n->getParent()) n->removeFromParentAndCleanup(false);
  n->setAnchorPoint(Vec2(0.5f, 0.5f));
  addChild(n, z);
}

// One node may serve several states, so it is removed only when no slot refers to it any more.
// Call this after the slot has been overwritten, or the node still counts as used.
void ControlButton::dropIfUnused(Node* n) {
  if (!n) return;
  for (int i = 0; i < kStates; ++i)
    if (labels_[i] == n || backgrounds_[i] == n) return;
  if (shownLabel_ == n) shownLabel_ = nullptr;
  if (shownBackground_ == n) shownBackground_ = nullptr;
  if (n->getParent() == this) removeChild(n, true);
}

// ---- titles ----

std::string ControlButton::getTitleForState(ControlState s) const {
  int i = slot(s);
  if (hasTitle_[i]) return titles_[i];
  return hasTitle_[0] ? titles_[0] : std::string();
}

void ControlButton::setTitleForState(const std::string& title, ControlState s) {
  int i = slot(s);
  titles_[i] = title;
  hasTitle_[i] = true;
  // A title with nowhere to show gets a label in the default font.
  if (!labels_[0] && !labels_[i])
    setTitleLabelForState(Label::create(title, kDefaultFontFile, 24), ControlState::Normal);
  needsLayout();
}

Color3B ControlButton::getTitleColorForState(ControlState s) const {
  int i = slot(s);
  if (hasColor_[i]) return titleColors_[i];
  return hasColor_[0] ? titleColors_[0] : Color3B(255, 255, 255);
}

void ControlButton::setTitleColorForState(const Color3B& c, ControlState s) {
  int i = slot(s);
  titleColors_[i] = c;
  hasColor_[i] = true;
  needsLayout();
}

Node* ControlButton::getTitleLabelForState(ControlState s) const {
  int i = slot(s);
  return labels_[i] ? labels_[i] : labels_[0];
}

void ControlButton::setTitleLabelForState(Node* label, ControlState s) {
  int i = slot(s);
  Node* old = labels_[i];
  if (old == label) return;
  // Holds the new label while adopt() moves it between parents.
  RefPtr<Node> keep(label);
  adopt(label, kLabelZ);
  labels_[i] = label;
  dropIfUnused(old);
  needsLayout();
}

void ControlButton::setTitleFont(const std::string& fontName) {
  for (Node* n : labels_)
    if (auto* l = dynamic_cast<Label*>(n)) l->setFontName(fontName);
  needsLayout();
}

void ControlButton::setTitleFontSize(float size) {
  for (Node* n : labels_)
    if (auto* l = dynamic_cast<Label*>(n)) l->setFontSize(size);
  needsLayout();
}

// ---- backgrounds ----

Node* ControlButton::getBackgroundSpriteForState(ControlState s) const {
  int i = slot(s);
  return backgrounds_[i] ? backgrounds_[i] : backgrounds_[0];
}

void ControlButton::setBackgroundSpriteForState(Node* sprite, ControlState s) {
  int i = slot(s);
  Node* old = backgrounds_[i];
  if (old == sprite) return;
  RefPtr<Node> keep(sprite);
  adopt(sprite, kBackgroundZ);
  backgrounds_[i] = sprite;
  dropIfUnused(old);
  needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* frame, ControlState s) {
  if (!frame) return;
  setBackgroundSpriteForState(Sprite::createWithSpriteFrame(frame), s);
}

// ---- layout ----

void ControlButton::setPreferredSize(const Size& s) {
  preferredSize_ = s;
  needsLayout();
}

void ControlButton::setMargins(float horizontal, float vertical) {
  marginH_ = horizontal;
  marginV_ = vertical;
  needsLayout();
}

// Rebuilds the look for the current state. laying_ blocks nested calls, both from setters used
// during layout and from the initialiser, which wants a single pass.
void ControlButton::needsLayout() {
  if (laying_) return;
  laying_ = true;
  ControlState st = getState();
  Node* label = getTitleLabelForState(st);
  Node* bg = getBackgroundSpriteForState(st);
  for (Node* n : labels_)
    if (n) n->setVisible(n == label);
  for (Node* n : backgrounds_)
    if (n) n->setVisible(n == bg);
  shownLabel_ = label;
  shownBackground_ = bg;

  Size text;
  if (label) {
    // A label can be shared between states, so its text and colour are written again on each
    // layout.
    if (auto* l = dynamic_cast<Label*>(label)) l->setString(getTitleForState(st));
    label->setColor(getTitleColorForState(st));
    const Size& ls = label->getContentSize();
    text = Size(ls.width * label->getScaleX(), ls.height * label->getScaleY());
  }
  // An empty title (a picture-only button) adds no margins.
  auto* asLabel = dynamic_cast<Label*>(label);
  bool hasText = label && !(asLabel && asLabel->getString().empty());
  Size padded = hasText ? Size(text.width + 2 * marginH_, text.height + 2 * marginV_) : Size();
  // A preferred size wins if both sides are positive. Otherwise the larger of background and
  // padded text is taken per axis: text of 100 x 20 with margins 10 and 5 needs 120 x 30, and with
  // a background of 80 x 40 the button becomes 120 x 40.
  Size size;
  bool preferred = preferredSize_.width > 0 && preferredSize_.height > 0;
  if (preferred) {
    size = preferredSize_;
  } else if (bg) {
    const Size& b = bg->getContentSize();
    size = Size(std::max(b.width * bg->getScaleX(), padded.width),
                std::max(b.height * bg->getScaleY(), padded.height));
  } else {
    size = padded;
  }
  setContentSize(size);
  Vec2 centre(size.width / 2, size.height / 2);
  if (label) label->setPosition(centre);
  for (Node* n : backgrounds_) {
    if (!n) continue;
    n->setPosition(centre);
    const Size& b = n->getContentSize();
    // Without nine-slice pictures, fitting the preferred size means stretching.
    if (preferred && b.width > 0 && b.height > 0)
      n->setScale(size.width / b.width, size.height / b.height);
  }
  laying_ = false;
}

// ---- feel ----

void ControlButton::setHighlighted(bool h) {
  bool was = isHighlighted();
  Control::setHighlighted(h);
  // The flag and layout are already updated; only a real change goes on to start a zoom.
  if (!zoomOnTouchDown_ || was == h) return;
  // Without this, a quick press and release would leave two scale actions working against each
  // other.
  stopActionByTag(kZoomActionTag);
  if (h) {
    if (!zoomed_) {
      baseScaleX_ = getScaleX();
      baseScaleY_ = getScaleY();
      zoomed_ = true;
    }
    Action* a =
        ScaleTo::create(kZoomDuration, baseScaleX_ * kZoomFactor, baseScaleY_ * kZoomFactor);
    a->setTag(kZoomActionTag);
    runAction(a);
  } else if (zoomed_) {
    zoomed_ = false;
    Action* a = ScaleTo::create(kZoomDuration, baseScaleX_, baseScaleY_);
    a->setTag(kZoomActionTag);
    runAction(a);
  }
}

// ---- touches ----

bool ControlButton::onTouchBegan(Touch* touch) {
  if (!canTakeTouches() || !isTouchInside(touch)) return false;
  pushed_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(ControlEvent::TouchDown);
  return true;
}

// Compares the finger's position now with the highlighted flag, which records where it was before:
// inside but not highlighted is an enter, outside but highlighted is an exit, and no difference
// reports a drag inside or outside.
void ControlButton::onTouchMoved(Touch* touch) {
  if (!pushed_) return;
  if (!isEnabled()) {
    setHighlighted(false);
    return;
  }
  bool inside = isTouchInside(touch);
  if (inside && !isHighlighted()) {
    setHighlighted(true);
    sendActionsForControlEvents(ControlEvent::TouchDragEnter);
  } else if (inside) {
    sendActionsForControlEvents(ControlEvent::TouchDragInside);
  } else if (isHighlighted()) {
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvent::TouchDragExit);
  } else {
    sendActionsForControlEvents(ControlEvent::TouchDragOutside);
  }
}

void ControlButton::onTouchEnded(Touch* touch) {
  if (!pushed_) return;
  // Cleared before any action runs, so an action that takes the button off the scene does not make
  // onExit() handle the same press again.
  pushed_ = false;
  setHighlighted(false);
  // Disabled while held: the press is dropped without an event.
  if (!isEnabled()) return;
  sendActionsForControlEvents(isTouchInside(touch) ? ControlEvent::TouchUpInside
                                                   : ControlEvent::TouchUpOutside);
}

void ControlButton::onTouchCancelled(Touch*) {
  if (!pushed_) return;
  pushed_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(ControlEvent::TouchCancel);
}

// Leaving the scene in mid-press drops the press without an event, so the button does not come
// back highlighted.
void ControlButton::onExit() {
  if (pushed_) {
    pushed_ = false;
    setHighlighted(false);
  }
  Control::onExit();
}

}  // namespace engine
