/*
 * Shows a backdrop with a farewell text and ends the application through the director once the
 * transition into the scene has finished.
 */
#include "ExitGameScene.h"

#include "GameTables.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/sprite.h"

namespace {

constexpr int kTextFarewell = 730;

}  // namespace

bool CExitGameScene::init() {
  // What the fade shows on its way in: the menus' backdrop and a farewell.
  if (engine::Sprite* backdrop = engine::Sprite::create("scene/UI_Backdrop.png")) {
    backdrop->setPosition(engine::Vec2(320, 480));
    addChild(backdrop);
  }
  engine::Label* farewell =
      engine::Label::create(GetString(kTextFarewell), "Minijiankatong.ttf", 36);
  farewell->setPosition(engine::Vec2(320, 480));
  addChild(farewell, 1, TAG_FAREWELL);
  return true;
}

// Ending here rather than in init lets the fade play out first, so the farewell is seen.
void CExitGameScene::onEnterTransitionDidFinish() {
  CMyLayerBase::onEnterTransitionDidFinish();
  ENGINE_LOGI("exit screen: ending the application");
  engine::Director::instance().end();
}
