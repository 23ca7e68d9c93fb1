// Shared set-up for the battle-logic tests: a CRID registry, a running scene,
// small fixture tables written by the test and loaded into the game's own
// table instances, fixture effect graphs, and a recorder of notifications.
#pragma once

#include <filesystem>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Bullet.h"
#include "Character.h"
#include "GameTables.h"
#include "Notify.h"
#include "SceneObject.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/layer.h"
#include "engine/notification_center.h"
#include "engine_test_env.h"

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
  void OnBufferActive(TRefCountPtr<CSkillBuffer> b) override { active.push_back(b->m_nID); }
  void OnBufferDie(TRefCountPtr<CSkillBuffer> b) override { died.push_back(b->m_nID); }
  bool GetBulletHitPoint(engine::Vec2& pt) override {
    if (!hasPoint) return false;
    pt = point;
    return true;
  }
  std::vector<int> active, died;
  bool hasPoint = false;
  engine::Vec2 point;
};

struct Posted {
  std::string name;
  uint32_t crid;
  float value;
};

// Fixture files live in a per-process folder under the system temp dir,
// removed when the test program ends.
inline std::string ScratchDir() {
  struct Dir {
    std::filesystem::path path;
    Dir() {
      path = std::filesystem::temp_directory_path() / ("borrels_battle_fixture_" + std::to_string(getpid()));
      std::filesystem::create_directories(path);
    }
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static Dir dir;
  return dir.path.string();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Rows are tab-separated lines; a header line is added and CR LF line ends used.
inline void LoadTable(CFSDExcelTable* table, const std::string& name,
                      const std::vector<std::string>& rows) {
  std::string text = "header\r\n";
  for (const auto& r : rows) text += r + "\r\n";
  std::string path = ScratchDir() + "/" + name;
  WriteFile(path, text);
  table->Reset();
  bool bin = CExcelTableMng::m_bReadBinFile;
  CExcelTableMng::m_bReadBinFile = false;
  bool ok = table->ReadExcelTable(path.c_str(), 1, -1);
  CExcelTableMng::m_bReadBinFile = bin;
  EXPECT_TRUE(ok) << name;
}

class BattleTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    registry = CSceneObjectManager::CreateInstance();
    engine::FileUtils::instance().setSearchPaths({engine::FileUtils::instance().resourceRoot()});
    std::string dir = ScratchDir();  // absolute
    engine::FileUtils::instance().addSearchPath(dir);
    WriteFile(dir + "/fx_seq.json", R"({"format":"node-graph","version":1,"root":{"type":"Node"},)"
                                    R"("sequences":[{"name":"burst","duration":0.2}]})");
    WriteFile(dir + "/fx_plain.json",
              R"({"format":"node-graph","version":1,"root":{"type":"Node"}})");
    LoadTables();
    scene = engine::Scene::create();
    engine::Director::instance().runWithScene(scene);
    frame(0.0f);
  }
  void TearDown() override {
    if (layer) layer->removeFromParent();
    layer = nullptr;
    engine::NotificationCenter::instance().purge();
    gLocalPlayerCRID = gNpcCRID = gSceneCRID = gOwnerCRID = kInvalidCRID;
    gLocalPlayerMaxHP = 0;
    EngineTest::TearDown();
    engine::AutoreleasePool::current().clear();
    registry = nullptr;
  }

  virtual void LoadTables() {
    LoadTable(GetGraphicEffectTable(), "GraphicEffectTable.txt",
              {"1\t0\tfx_seq.json\tburst\t-1", "2\t0\tfx_plain.json\t\t-1",
               "3\t0\tmissing_graph.json\tburst\t-1"});
  }

  // The projectile layer, in the running scene.
  CBulletManager* MakeLayer() {
    layer = CBulletManager::CreateInstance();
    scene->addChild(layer.get());
    return layer.get();
  }

  // Records the value notifications from now on.
  void Record() {
    for (const char* n : {"Notify_ModifyHP", "Notify_ModifyMP", "Notify_AttackGain",
                          "Notify_MPGain", "Notify_ModifyCoin", "Notify_DestroyJewel"}) {
      std::string name = n;
      engine::NotificationCenter::instance().addObserver(this, n, [this, name](engine::Ref* o) {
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

  TRefCountPtr<CSceneObjectManager> registry;
  TRefCountPtr<CBulletManager> layer;
  engine::Scene* scene = nullptr;
  std::vector<Posted> posted;
};

}  // namespace battletest
