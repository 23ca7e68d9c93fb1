// Shared set-up for the battle-logic tests: the battle globals, a running
// scene, small fixture tables (testsupport::LoadTable), fixture effect graphs,
// and a recorder of notifications.
#pragma once

#include <string>
#include <vector>

#include "Bullet.h"
#include "Character.h"
#include "GameTables.h"
#include "Notify.h"
#include "SceneObject.h"
#include "battle_globals.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/layer.h"
#include "engine/notification_center.h"
#include "engine_test_env.h"
#include "table_loader.h"
#include "temp_dir.h"

namespace battletest {

// A character with nothing to initialise.
class TestCharacter : public CCharacter {
 public:
  bool init() override { return true; }
  void release() override {}
};

// Counts what the holder reports.
class RecordingTarget : public CSkillTarget {
 public:
  // Only the ID is kept, in the order of the calls, so a test can compare whole lists and see a
  // repeated report as a repeated entry.
  void OnBufferActive(TRefCountPtr<CSkillBuffer> b) override { active.push_back(b->m_nID); }
  void OnBufferDie(TRefCountPtr<CSkillBuffer> b) override { died.push_back(b->m_nID); }
  // Returns false and leaves pt as it was until a test sets hasPoint. A target meant to be flown
  // at therefore needs both hasPoint and point set before the bullet is fired.
  bool GetBulletHitPoint(engine::Vec2& pt) override {
    if (!hasPoint) return false;
    pt = point;
    return true;
  }
  std::vector<int> active, died;
  bool hasPoint = false;
  engine::Vec2 point;
};

// One recorded notification. The value is 0 for Notify_ReboundAttack, whose recorder in Record
// stores no amount.
struct Posted {
  std::string name;
  uint32_t crid;
  float value;
};

class BattleTest : public testsupport::EngineTest {
 protected:
  // The order matters: the search path and the graph files must exist before any test builds an
  // effect, and the list of load failures is emptied before LoadTables so that the check after it
  // sees only this test's tables.
  void SetUp() override {
    EngineTest::SetUp();
    engine::FileUtils::instance().setSearchPaths({engine::FileUtils::instance().resourceRoot()});
    const testsupport::TempDir& dir = testsupport::processTempDir();
    engine::FileUtils::instance().addSearchPath(dir.path());
    dir.write("fx_seq.json", R"({"format":"node-graph","version":1,"root":{"type":"Node"},)"
                             R"("sequences":[{"name":"burst","duration":0.2}]})");
    dir.write("fx_plain.json", R"({"format":"node-graph","version":1,"root":{"type":"Node"}})");
    testsupport::TableLoadFailures().clear();
    LoadTables();
    EXPECT_TRUE(testsupport::TableLoadFailures().empty()) << "a fixture table did not load";
    scene = engine::Scene::create();
    engine::Director::instance().runWithScene(scene);
    // A frame of zero length steps the new scene without using up any of the time that a test goes
    // on to measure.
    frame(0.0f);
  }
  // The layer leaves the scene and the observers are purged before the base class tears down,
  // because the callbacks from Record capture this fixture. The autorelease pool is emptied last,
  // while the globals member still exists.
  void TearDown() override {
    if (layer) layer->removeFromParent();
    layer = nullptr;
    engine::NotificationCenter::instance().purge();
    EngineTest::TearDown();
    engine::AutoreleasePool::current().clear();
  }

  // Overrides call this version first to keep the effect rows. Row 1 plays the 0.2 s burst
  // sequence, row 2 has a graph but names no sequence, and row 3 names a graph file that SetUp
  // does not write.
  virtual void LoadTables() {
    testsupport::LoadTable(GetGraphicEffectTable(), "GraphicEffectTable.txt",
                           {"1\t0\tfx_seq.json\tburst\t-1", "2\t0\tfx_plain.json\t\t-1",
                            "3\t0\tmissing_graph.json\tburst\t-1"});
  }

  // The projectile layer, in the running scene.
  CBulletManager* MakeLayer() {
    // The layer has to be a child of the running scene for frame() to reach it. The member holds a
    // reference, so the returned raw pointer stays usable until TearDown.
    layer = CBulletManager::CreateInstance();
    scene->addChild(layer.get());
    return layer.get();
  }

  // Records the value notifications from now on.
  void Record() {
    for (const char* n : {"Notify_ModifyHP", "Notify_ModifyMP", "Notify_AttackGain",
                          "Notify_MPGain", "Notify_ModifyCoin", "Notify_DestroyJewel"}) {
      // Copied into a string that the callback captures by value, since the callback runs long
      // after this loop has ended.
      std::string name = n;
      engine::NotificationCenter::instance().addObserver(this, n, [this, name](engine::Ref* o) {
        // The cast is unchecked, so a name may be added to this list only if its notification
        // carries an SNotifyCRIDValue.
        auto* p = static_cast<SNotifyCRIDValue*>(o);
        posted.push_back({name, p->m_dwCRID, p->m_fValue});
      });
    }
    engine::NotificationCenter::instance().addObserver(
        this, "Notify_ReboundAttack", [this](engine::Ref* o) {
          posted.push_back(
              {"Notify_ReboundAttack", static_cast<SNotifyReboundAttack*>(o)->m_dwCRID, 0});
        });
  }

  testsupport::BattleGlobals globals;  // first member: outlives the rest
  TRefCountPtr<CBulletManager> layer;
  engine::Scene* scene = nullptr;
  std::vector<Posted> posted;
};

}  // namespace battletest
