#include "board_scene.h"

#include "JewelPanel.h"
#include "engine/director.h"
#include "engine/layer.h"
#include "engine/log.h"

namespace host {

using namespace engine;

bool startBoardScene() {
  TRefCountPtr<CJewelPanel> board = CJewelPanel::Create("DefaultJewelPanel.lua");
  if (!board) {
    ENGINE_LOGE("--board: the board could not be built from DefaultJewelPanel.lua");
    return false;
  }
  Scene* scene = Scene::create();
  scene->addChild(LayerColor::create(Color4B(28, 24, 48, 255)));
  scene->addChild(board.get());  // the scene holds the board from here on
  Director::instance().replaceScene(scene);
  return true;
}

}  // namespace host
