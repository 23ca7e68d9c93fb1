/*
 * Turns touches into item activations and keeps each item's pictures in step with its state. A
 * touch that begins on an enabled item is tracked: moves shift the selection, the end activates
 * the item under it, and a cancel or leaving the scene drops it. The menu holds a reference to the
 * selected item between these events, and state_ admits one touch at a time. An item's pictures
 * are child nodes, of which at most the one matching its state is visible.
 */
#include "engine/menu.h"

#include <algorithm>

#include "engine/director.h"
#include "engine/scroll_view.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"

namespace engine {

namespace {
// Tags of an item's pictures among its children.
constexpr int kNormalTag = 0x1;
constexpr int kSelectedTag = 0x2;
constexpr int kDisabledTag = 0x3;

// A hidden ancestor hides the whole branch without changing the flags below it, so the node's own
// flag is not enough.
bool visibleWithAncestors(const Node* n) {
  for (; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}
}  // namespace

// ---- MenuItem ----

MenuItem* MenuItem::create(MenuCallback cb) {
  auto* m = new MenuItem();
  m->setCallback(std::move(cb));
  m->autorelease();
  return m;
}

MenuItem::MenuItem() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
  // Fading or tinting the item then reaches its pictures, which are children.
  setCascadeOpacityEnabled(true);
  setCascadeColorEnabled(true);
}

void MenuItem::activate() {
  if (!enabled_ || !callback_) return;
  // The callback may remove the item (or the whole screen); keep both alive.
  RefPtr<MenuItem> keep(this);
  // Run a copy: the callback may set a new one on this item, which would destroy the function
  // while it runs.
  MenuCallback cb = callback_;
  cb(this);
}

// The box in the parent's coordinates, without scale or rotation. A 100 x 40 item at (50, 50) with
// a centred anchor gives (0, 30, 100, 40).
Rect MenuItem::rect() const {
  const Size& s = getContentSize();
  const Vec2& a = getAnchorPoint();
  return Rect(getPositionX() - s.width * a.x, getPositionY() - s.height * a.y, s.width, s.height);
}

// ---- MenuItemSprite ----

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       MenuCallback cb) {
  auto* m = new MenuItemSprite();
  m->initWithNormalSprite(normal, selected, disabled, std::move(cb));
  m->autorelease();
  return m;
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled,
                                          MenuCallback cb) {
  setCallback(std::move(cb));
  setNormalImage(normal);
  setSelectedImage(selected);
  setDisabledImage(disabled);
  return true;
}

// Puts a picture into a slot. The slot is a bare pointer; the child list holds the reference, so
// the slot must change along with the list.
void MenuItemSprite::replaceImage(Node*& slot, Node* n, int tag) {
  // Without this the steps below would add the picture again and then remove it as the old one.
  if (slot == n) return;
  if (n) {
    // addChild refuses a node that still has a parent. No cleanup here, as that would stop the
    // picture's actions.
    if (n->getParent()) n->removeFromParentAndCleanup(false);
    addChild(n, 0, tag);
    // With its corner at the item's origin, the normal picture exactly fills the content box that
    // is taken from it.
    n->setAnchorPoint(Vec2(0, 0));
    n->setPosition(Vec2(0, 0));
  }
  if (slot) removeChild(slot, true);
  slot = n;
}

void MenuItemSprite::setNormalImage(Node* n) {
  replaceImage(normal_, n, kNormalTag);
  // Only the normal picture sets the size, which is also the touch area. Without one the last size
  // stays.
  if (normal_) setContentSize(normal_->getContentSize());
  updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* n) {
  replaceImage(selectedImage_, n, kSelectedTag);
  updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* n) {
  replaceImage(disabled_, n, kDisabledTag);
  updateImagesVisibility();
}

void MenuItemSprite::selected() {
  MenuItem::selected();
  updateImagesVisibility();
}

void MenuItemSprite::unselected() {
  MenuItem::unselected();
  updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool e) {
  if (isEnabled() == e) return;
  MenuItem::setEnabled(e);
  updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility() {
  // Which picture shows; a missing one falls back to the normal picture.
  Node* shown = normal_;
  // Disabled wins over selected: an item disabled during a touch never shows its selected picture.
  if (!isEnabled()) {
    if (disabled_) shown = disabled_;
  } else if (isSelected()) {
    if (selectedImage_) shown = selectedImage_;
  }
  if (normal_) normal_->setVisible(shown == normal_);
  if (selectedImage_) selectedImage_->setVisible(shown == selectedImage_);
  if (disabled_) disabled_->setVisible(shown == disabled_);
}

// ---- MenuItemImage ----

namespace {
// An empty name or null frame gives no picture, which leaves the slot empty and lets the normal
// picture stand in.
Sprite* spriteFromFile(const std::string& f) { return f.empty() ? nullptr : Sprite::create(f); }
Sprite* spriteFromFrame(SpriteFrame* f) { return f ? Sprite::createWithSpriteFrame(f) : nullptr; }
Sprite* spriteFromFrameName(const std::string& n) {
  return n.empty() ? nullptr : Sprite::createWithSpriteFrameName(n);
}
}  // namespace

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, MenuCallback cb) {
  auto* m = new MenuItemImage();
  m->initWithNormalSprite(spriteFromFile(normalFile), spriteFromFile(selectedFile),
                          spriteFromFile(disabledFile), std::move(cb));
  m->autorelease();
  return m;
}

MenuItemImage* MenuItemImage::createWithSpriteFrames(SpriteFrame* normal, SpriteFrame* selected,
                                                     SpriteFrame* disabled, MenuCallback cb) {
  auto* m = new MenuItemImage();
  m->initWithNormalSprite(spriteFromFrame(normal), spriteFromFrame(selected),
                          spriteFromFrame(disabled), std::move(cb));
  m->autorelease();
  return m;
}

MenuItemImage* MenuItemImage::createWithSpriteFrameNames(const std::string& normal,
                                                         const std::string& selected,
                                                         const std::string& disabled,
                                                         MenuCallback cb) {
  auto* m = new MenuItemImage();
  m->initWithNormalSprite(spriteFromFrameName(normal), spriteFromFrameName(selected),
                          spriteFromFrameName(disabled), std::move(cb));
  m->autorelease();
  return m;
}

// A new sprite is made on each call, so even the same frame replaces the child.
void MenuItemImage::setNormalSpriteFrame(SpriteFrame* f) { setNormalImage(spriteFromFrame(f)); }
void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* f) { setSelectedImage(spriteFromFrame(f)); }
void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* f) { setDisabledImage(spriteFromFrame(f)); }

// ---- Menu ----

Menu* Menu::create() { return create({}); }

// Null entries are skipped. The order of the list is the drawing order, so later items also win a
// touch where items overlap.
Menu* Menu::create(const std::vector<MenuItem*>& items) {
  auto* m = new Menu();
  for (MenuItem* it : items)
    if (it) m->addChild(it);
  m->autorelease();
  return m;
}

Menu::Menu() {
  // Items at (0, 0) sit at the centre of the screen.
  const Size& win = Director::instance().getWinSize();
  setPosition(Vec2(win.width / 2, win.height / 2));
  // The menu is not running yet, so these calls only store settings; the registration happens in
  // onEnter.
  setTouchPriority(kDefaultPriority);
  setSwallowsTouches(true);
  setTouchEnabled(true);
}

// Finds the topmost visible, enabled item under the touch, or null, also when a scroll view clips
// that point away.
MenuItem* Menu::itemForTouch(Touch* touch) {
  Vec2 p = touch->getLocation();
  if (ScrollView::isClippedAt(this, p)) return nullptr;
  const auto& kids = getChildren();
  // Last drawn is on top.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* item = dynamic_cast<MenuItem*>(*it);
    if (!item || !item->isVisible() || !item->isEnabled()) continue;
    // Testing in the item's own space makes the hit area follow its scale and rotation, and those
    // of its ancestors.
    Vec2 local = item->convertToNodeSpace(p);
    const Size& s = item->getContentSize();
    if (Rect(0, 0, s.width, s.height).containsPoint(local)) return item;
  }
  return nullptr;
}

bool Menu::onTouchBegan(Touch* touch) {
  // A second touch is refused while the first is being tracked.
  if (state_ != State::Waiting || !enabled_ || !isRunning()) return false;
  if (!visibleWithAncestors(this)) return false;
  MenuItem* item = itemForTouch(touch);
  if (!item) return false;
  selectedItem_.reset(item);
  state_ = State::TrackingTouch;
  item->selected();
  return true;
}

void Menu::onTouchMoved(Touch* touch) {
  if (state_ != State::TrackingTouch) return;
  MenuItem* current = itemForTouch(touch);
  if (current == selectedItem_.get()) return;
  if (selectedItem_) selectedItem_->unselected();
  // This may store null: off every item the tracking goes on, so sliding back, or onto another
  // item, selects again.
  selectedItem_.reset(current);
  if (current) current->selected();
}

void Menu::onTouchEnded(Touch* touch) {
  if (state_ != State::TrackingTouch) return;
  // Everything is reset before the callback runs, since that may remove this menu or start new
  // input. The local reference keeps the item alive until the end.
  RefPtr<MenuItem> item = selectedItem_;
  selectedItem_.reset();
  state_ = State::Waiting;
  if (!item) return;
  // The item looks released by the time its callback runs.
  item->unselected();
  // The end point may differ from the last move; only a touch ending on the
  // item counts.
  if (itemForTouch(touch) == item.get()) item->activate();
}

void Menu::onTouchCancelled(Touch*) { cancelTracking(); }

void Menu::cancelTracking() {
  if (selectedItem_) selectedItem_->unselected();
  selectedItem_.reset();
  state_ = State::Waiting;
}

void Menu::onExit() {
  // A menu that left while tracking would otherwise still be in that state on its return and
  // refuse new touches.
  cancelTracking();
  Layer::onExit();
}

void Menu::alignItemsVertically(float padding) {
  const auto& kids = getChildren();
  // Starting at minus one padding cancels the gap counted after the last item. Heights 40 and 60
  // with padding 10 give 110; the centres land at 35 and -25, so the column spans 55 to -55.
  float height = -padding;
  for (Node* c : kids) height += c->getContentSize().height * c->getScaleY() + padding;
  float y = height / 2;
  for (Node* c : kids) {
    float h = c->getContentSize().height * c->getScaleY();
    c->setPosition(Vec2(0, y - h / 2));
    y -= h + padding;
  }
}

void Menu::alignItemsHorizontally(float padding) {
  const auto& kids = getChildren();
  float width = -padding;
  for (Node* c : kids) width += c->getContentSize().width * c->getScaleX() + padding;
  // Runs left to right, centred on 0. Widths 100 and 50 with padding 20 make 170, start at -85 and
  // put the centres at -35 and 60.
  float x = -width / 2;
  for (Node* c : kids) {
    float w = c->getContentSize().width * c->getScaleX();
    c->setPosition(Vec2(x + w / 2, 0));
    x += w + padding;
  }
}

}  // namespace engine
