// Replacing the running scene with one of the 26 transitions, and the game's
// millisecond clock. SceneManager is a layer type only for its static call;
// no screen shows one.
#pragma once

#include "MyLayerBase.h"

namespace engine {
class Scene;
}

// Values 0 to 25 in the engine's transition order; anything else is 0.
enum ESceneChangeType {
  eSceneChange_RotoZoom = 0,
  eSceneChange_JumpZoom,
  eSceneChange_MoveInL,
  eSceneChange_MoveInR,
  eSceneChange_MoveInT,
  eSceneChange_MoveInB,
  eSceneChange_SlideInL,
  eSceneChange_SlideInR,
  eSceneChange_SlideInT,
  eSceneChange_SlideInB,
  eSceneChange_ShrinkGrow,
  eSceneChange_FlipX,
  eSceneChange_FlipY,
  eSceneChange_FlipAngular,
  eSceneChange_ZoomFlipX,
  eSceneChange_ZoomFlipY,
  eSceneChange_ZoomFlipAngular,
  eSceneChange_Fade,
  eSceneChange_CrossFade,
  eSceneChange_TurnOffTiles,
  eSceneChange_SplitCols,
  eSceneChange_SplitRows,
  eSceneChange_FadeTR,
  eSceneChange_FadeBL,
  eSceneChange_FadeUp,
  eSceneChange_FadeDown,
  eSceneChange_Count
};

class SceneManager : public CMyLayerBase {
 public:
  // Wraps `scene` (borrowed; the transition retains it) in the transition of
  // `type` lasting `duration` seconds and has the director replace the
  // running scene with it at the end of this frame's updates.
  static void changeScene(int type, engine::Scene* scene, float duration);
};

// Wall-clock milliseconds (seconds * 1000 + microseconds / 1000) in 32-bit
// arithmetic, so it wraps: use it only for differences taken as uint32_t.
int getCurrMilliSeconds();
