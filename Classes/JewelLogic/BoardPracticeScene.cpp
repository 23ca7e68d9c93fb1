/*
 * Builds the board before the scene, so a board that fails returns null with no scene left over,
 * and a good one is placed over a plain colour layer.
 */
#include "BoardPracticeScene.h"

#include "JewelPanel.h"
#include "engine/layer.h"
#include "engine/log.h"

engine::Scene* CreateBoardPracticeScene() {
  TRefCountPtr<CJewelPanel> board = CJewelPanel::Create("DefaultJewelPanel.lua");
  if (!board) {
    ENGINE_LOGE("practice board: the board could not be built from DefaultJewelPanel.lua");
    return nullptr;
  }
  engine::Scene* scene = engine::Scene::create();
  scene->addChild(engine::LayerColor::create(engine::Color4B(28, 24, 48, 255)));
  scene->addChild(board.get());  // the scene holds the board from here on
  return scene;
}
