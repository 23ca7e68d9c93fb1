/*
 * Builds the board scene and hands it to the director; a failed build changes nothing.
 */
#include "board_scene.h"

#include "BoardPracticeScene.h"
#include "engine/director.h"
#include "engine/layer.h"

namespace host {

bool startBoardScene() {
  engine::Scene* scene = CreateBoardPracticeScene();
  if (!scene) return false;
  engine::Director::instance().replaceScene(scene);
  return true;
}

}  // namespace host
