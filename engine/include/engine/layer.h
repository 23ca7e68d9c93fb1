// Scenes and layers. A Scene is the root of what the director shows; a Layer
// is a full-screen node that can take touches and the back key. Both ignore
// the anchor for positioning and have the design size as content size.
// A layer's handlers are registered while it is running and removed when it
// leaves, so a layer off screen receives nothing.
#pragma once

#include "engine/node.h"
#include "engine/touch.h"

namespace engine {

class Scene : public Node {
 public:
  static Scene* create();
  Scene();
  const char* typeName() const override { return "Scene"; }
};

class Layer : public Node, public TouchDelegate, public BackKeyDelegate {
 public:
  static Layer* create();
  Layer();
  ~Layer() override;
  const char* typeName() const override { return "Layer"; }

  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return touchEnabled_; }
  void setTouchPriority(int priority);
  int getTouchPriority() const { return touchPriority_; }
  void setSwallowsTouches(bool s);
  bool isSwallowsTouches() const { return swallows_; }
  void setKeypadEnabled(bool enabled);
  bool isKeypadEnabled() const { return keypadEnabled_; }

  // Default: claims nothing.
  bool onTouchBegan(Touch*) override { return false; }
  void keyBackClicked() override {}

  void onEnter() override;
  void onExit() override;

 protected:
  // Called when touches are switched on while running or the layer enters;
  // override to register differently (the default is one targeted handler
  // at the layer's priority).
  virtual void registerWithTouchDispatcher();

 private:
  bool touchEnabled_ = false;
  int touchPriority_ = 0;
  bool swallows_ = true;
  bool keypadEnabled_ = false;
};

// A layer filled with one colour (backgrounds, dimming panels).
class LayerColor : public Layer {
 public:
  static LayerColor* create(const Color4B& color);
  static LayerColor* create(const Color4B& color, float width, float height);
  const char* typeName() const override { return "LayerColor"; }
  void draw(Renderer& r, const AffineTransform& world) override;
};

}  // namespace engine
