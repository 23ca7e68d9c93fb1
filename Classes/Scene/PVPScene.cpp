/*
 * Replaces the battle's hooks with near-empty ones; leaving still releases timelines first.
 */
#include "PVPScene.h"

void CPVPScene::onEnter() { CMyLayerBase::onEnter(); }
void CPVPScene::onExit() {
  releaseTimelines();
  CMyLayerBase::onExit();
}
void CPVPScene::update(float) {}
bool CPVPScene::onInitOfNpc() { return true; }
void CPVPScene::OnRecvGameEnd(bool) {}
