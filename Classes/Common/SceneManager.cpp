/*
 * Replaces the running scene through a timed transition, and reads the clock as a count of
 * milliseconds.
 */
#include "SceneManager.h"

#include <cstdint>

#include "engine/clock.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/transition.h"

void SceneManager::changeScene(int type, engine::Scene* scene, float duration) {
  if (!ENGINE_ASSERT(scene != nullptr, "SceneManager::changeScene: null scene")) return;
  if (type < 0 || type >= eSceneChange_Count) type = eSceneChange_RotoZoom;
  engine::TransitionScene* transition =
      engine::TransitionScene::create(static_cast<engine::TransitionType>(type), duration, scene);
  engine::Director::instance().replaceScene(transition);
}

int getCurrMilliSeconds() {
  engine::TimeOfDay t = engine::Clock::now();
  // Unsigned arithmetic lets a large count wrap instead of overflowing int; 3 seconds and 250000
  // microseconds give 3250.
  uint32_t ms =
      static_cast<uint32_t>(t.seconds) * 1000u + static_cast<uint32_t>(t.microseconds / 1000);
  return static_cast<int>(ms);
}
