// Scene transitions. A transition is a scene that shows the old (out) scene
// turning into the new (in) one over a duration. The in-scene is entered when
// the transition starts and the out-scene is left when it ends; then the
// director runs the in-scene directly. The types follow the game's list of 26.
#pragma once

#include "engine/layer.h"

namespace engine {

enum class TransitionType {
  RotoZoom = 0,
  JumpZoom,
  MoveInL,
  MoveInR,
  MoveInT,
  MoveInB,
  SlideInL,
  SlideInR,
  SlideInT,
  SlideInB,
  ShrinkGrow,
  FlipX,
  FlipY,
  FlipAngular,
  ZoomFlipX,
  ZoomFlipY,
  ZoomFlipAngular,
  Fade,
  CrossFade,
  TurnOffTiles,
  SplitCols,
  SplitRows,
  FadeTR,
  FadeBL,
  FadeUp,
  FadeDown,
};
constexpr int kTransitionTypeCount = 26;

class TransitionScene : public Scene {
 public:
  // Autoreleased. `fadeColor` is used by Fade only.
  static TransitionScene* create(TransitionType type, float duration, Scene* inScene,
                                 const Color3B& fadeColor = Color3B(0, 0, 0));
  ~TransitionScene() override;
  const char* typeName() const override { return "TransitionScene"; }

  TransitionType type() const { return type_; }
  float duration() const { return duration_; }
  // 0 at the start, 1 at the end.
  float progress() const;
  Scene* inScene() const { return in_; }
  Scene* outScene() const { return out_; }
  bool isFinished() const { return finished_; }

  void onEnter() override;
  void onExit() override;
  void cleanup() override;
  void update(float dt) override;
  void visit(Renderer& r) override;

 private:
  friend class Director;
  // Set by the director from the running scene just before entering.
  void setOutScene(Scene* out);
  void finish();
  void drawPicture(Renderer& r, float t);

  TransitionType type_ = TransitionType::Fade;
  float duration_ = 0.5f;
  float elapsed_ = 0;
  Color3B fadeColor_;
  Scene* in_ = nullptr;   // one reference
  Scene* out_ = nullptr;  // one reference
  bool finished_ = false;
  bool outExited_ = false;
  unsigned seed_ = 1;
};

}  // namespace engine
