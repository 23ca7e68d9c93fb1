// The battle's process-wide state for one test: a fresh CRID registry while
// the object lives, and the CRID globals and the player's maximum HP put back
// to "none" when it goes. Hold it as a fixture member so it outlives the
// fixture's TearDown (the objects released there still unregister).
#pragma once

#include "SceneObject.h"

namespace testsupport {

class BattleGlobals {
 public:
  BattleGlobals() : registry(CSceneObjectManager::CreateInstance()) {}
  ~BattleGlobals() {
    gLocalPlayerCRID = gNpcCRID = gSceneCRID = gOwnerCRID = kInvalidCRID;
    gLocalPlayerMaxHP = 0;
    registry = nullptr;
  }
  BattleGlobals(const BattleGlobals&) = delete;
  BattleGlobals& operator=(const BattleGlobals&) = delete;

  TRefCountPtr<CSceneObjectManager> registry;
};

}  // namespace testsupport
