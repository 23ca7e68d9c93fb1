// Menus: a layer of tappable items. A MenuItem is a node with an enabled flag,
// a selected (pressed) look and a callback fired by activate(); MenuItemSprite
// and MenuItemImage show a normal, a selected and a disabled picture. A Menu
// takes one touch at a time at its touch priority (-128 by default,
// swallowing): it claims a touch that begins on an enabled, visible item,
// shows the item pressed while the touch stays on it and activates it when
// the touch ends on it.
//
// Lifetimes: create() functions return autoreleased nodes. Pictures are
// children of their item (owned by the tree). The callback's sender is the
// item itself (borrowed for the call, kept alive during it).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/layer.h"

namespace engine {

class SpriteFrame;

using MenuCallback = std::function<void(Ref* sender)>;

class MenuItem : public Node {
 public:
  static MenuItem* create(MenuCallback cb = nullptr);
  MenuItem();
  const char* typeName() const override { return "MenuItem"; }

  void setCallback(MenuCallback cb) { callback_ = std::move(cb); }
  bool hasCallback() const { return static_cast<bool>(callback_); }
  // Fires the callback when enabled.
  virtual void activate();
  virtual void selected() { selected_ = true; }
  virtual void unselected() { selected_ = false; }
  bool isSelected() const { return selected_; }
  virtual void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }

  // The item's content rectangle in its parent's space (untransformed by
  // rotation and scale, as the hit test of the menu uses node space).
  Rect rect() const;

 private:
  MenuCallback callback_;
  bool selected_ = false;
  bool enabled_ = true;
};

// An item showing one of three nodes by state: disabled (when a disabled
// picture exists), selected (when a selected picture exists), else normal.
// Its content size is the normal picture's.
class MenuItemSprite : public MenuItem {
 public:
  static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr,
                                MenuCallback cb = nullptr);
  static MenuItemSprite* create(Node* normal, Node* selected, MenuCallback cb) {
    return create(normal, selected, nullptr, std::move(cb));
  }
  const char* typeName() const override { return "MenuItemSprite"; }

  bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, MenuCallback cb);

  Node* getNormalImage() const { return normal_; }
  Node* getSelectedImage() const { return selectedImage_; }
  Node* getDisabledImage() const { return disabled_; }
  // Replace a picture (null removes it); the old one leaves the tree.
  void setNormalImage(Node* n);
  void setSelectedImage(Node* n);
  void setDisabledImage(Node* n);

  void selected() override;
  void unselected() override;
  void setEnabled(bool e) override;

 protected:
  void updateImagesVisibility();

 private:
  void replaceImage(Node*& slot, Node* n, int tag);
  Node* normal_ = nullptr;  // children, owned by the tree
  Node* selectedImage_ = nullptr;
  Node* disabled_ = nullptr;
};

// The same built from picture files or sprite frames (each becomes a Sprite).
// An empty file name means "no such picture"; an unreadable one is logged by
// the sprite loader and left out.
class MenuItemImage : public MenuItemSprite {
 public:
  static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                               const std::string& disabledFile = "", MenuCallback cb = nullptr);
  static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                               MenuCallback cb) {
    return create(normalFile, selectedFile, "", std::move(cb));
  }
  static MenuItemImage* createWithSpriteFrames(SpriteFrame* normal, SpriteFrame* selected,
                                               SpriteFrame* disabled = nullptr,
                                               MenuCallback cb = nullptr);
  // By names in the sprite-frame cache.
  static MenuItemImage* createWithSpriteFrameNames(const std::string& normal,
                                                   const std::string& selected,
                                                   const std::string& disabled = "",
                                                   MenuCallback cb = nullptr);
  const char* typeName() const override { return "MenuItemImage"; }

  void setNormalSpriteFrame(SpriteFrame* f);
  void setSelectedSpriteFrame(SpriteFrame* f);
  void setDisabledSpriteFrame(SpriteFrame* f);
};

class Menu : public Layer {
 public:
  static constexpr int kDefaultPriority = -128;
  enum class State { Waiting, TrackingTouch };

  static Menu* create();
  static Menu* create(const std::vector<MenuItem*>& items);
  Menu();
  const char* typeName() const override { return "Menu"; }

  // Same as setTouchPriority (the menu re-registers when running).
  void setHandlerPriority(int p) { setTouchPriority(p); }
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }

  // Items centred on the menu's origin, top to bottom / left to right.
  void alignItemsVertically(float padding = 5);
  void alignItemsHorizontally(float padding = 5);

  bool onTouchBegan(Touch* touch) override;
  void onTouchMoved(Touch* touch) override;
  void onTouchEnded(Touch* touch) override;
  void onTouchCancelled(Touch* touch) override;
  void onExit() override;

  MenuItem* getSelectedItem() const { return selectedItem_.get(); }
  State getState() const { return state_; }
  // Drops the touch being tracked without activating: the item is shown
  // unpressed and the menu waits for the next touch (used by menus that tell
  // drags from taps).
  void cancelTracking();

 protected:
  // The topmost enabled, visible item under the touch, or null (also where a
  // scroll view holding the menu clips it away).
  virtual MenuItem* itemForTouch(Touch* touch);

  // Held while tracking, so an item removed mid-touch stays valid.
  RefPtr<MenuItem> selectedItem_;
  State state_ = State::Waiting;

 private:
  bool enabled_ = true;
};

}  // namespace engine
