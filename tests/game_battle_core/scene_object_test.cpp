// The CRID registry and the notification payloads.
#include <gtest/gtest.h>

#include <vector>

#include "Notify.h"
#include "SceneObject.h"
#include "battle_globals.h"
#include "engine/notification_center.h"
#include "engine_test_env.h"

namespace {

// Checks two halves of the scene object code: the registry that numbers objects with CRIDs, and
// the notification payloads that carry those CRIDs to observers. Constructing a CSceneObj
// registers it and destroying it takes it out again, so the tests drive the registry mainly
// through object lifetimes. The fixture's globals own the registry and outlive the locals of a
// test body, so objects declared there normally die first. The CRID counter is static and outlives
// each registry, which is why most expectations are relative.
class SceneObjects : public testsupport::EngineTest {
 protected:
  void SetUp() override { EngineTest::SetUp(); }
  void TearDown() override { EngineTest::TearDown(); }
  testsupport::BattleGlobals globals;
};

TEST_F(SceneObjects, CridsCountUpAndAreNeverReused) {
  // The counter holds the next CRID to be given out, so reading it before the first object keeps
  // the numbers below independent of earlier tests in the process.
  uint32_t base = CSceneObjectManager::m_dwEmptyCRID;
  CSceneObj a, b, c;
  EXPECT_EQ(base, a.m_dwCRID);
  EXPECT_EQ(base + 1, b.m_dwCRID);
  EXPECT_EQ(base + 2, c.m_dwCRID);
  // Registering again drops the old number and takes the next one. With a base of 10, b moves from
  // 11 to 13, so 11 finds nothing and 13 finds b.
  globals.registry->ReRegisterSceneObj(&b);
  EXPECT_EQ(base + 3, b.m_dwCRID);
  EXPECT_EQ(nullptr, globals.registry->GetSceneObj(base + 1));
  EXPECT_EQ(&b, globals.registry->GetSceneObj(base + 3));
  {
    CSceneObj d;
    EXPECT_EQ(base + 4, d.m_dwCRID);
  }
  // A destroyed object's CRID is not found and not handed out again.
  EXPECT_EQ(nullptr, globals.registry->GetSceneObj(base + 4));
  CSceneObj e;
  EXPECT_EQ(base + 5, e.m_dwCRID);
  // The four are a, b, c and e: d left with its scope, and registering b again did not leave a
  // second entry.
  EXPECT_EQ(4u, globals.registry->GetSceneObjCount());
}

TEST_F(SceneObjects, FirstObjectsOfAFreshProcessGetZeroOneTwo) {
  // CTest runs each case in its own process; in a shared run the counter has moved on.
  if (CSceneObjectManager::m_dwEmptyCRID != 0) GTEST_SKIP() << "not a fresh process";
  CSceneObj a, b, c;
  EXPECT_EQ(0u, a.m_dwCRID);
  EXPECT_EQ(1u, b.m_dwCRID);
  EXPECT_EQ(2u, c.m_dwCRID);
}

TEST_F(SceneObjects, MisuseIsReportedAndHarmless) {
  // The two asserts come from the second RegisterSceneObj and the second UnregisterSceneObj. The
  // closing registration acts on an object without a CRID and adds none.
  testsupport::expectAsserts(
      2, "registering a registered object and unregistering an unregistered one each assert");
  CSceneObj a;
  uint32_t crid = a.m_dwCRID;
  {
    testsupport::LogCapture log;
    globals.registry->RegisterSceneObj(&a);  // already registered
    // The number is part of the matched text, so a change to the position the registry logs fails
    // this check.
    EXPECT_TRUE(log.contains("SceneObjectManager function:RegisterSceneObj line:25"));
    EXPECT_EQ(crid, a.m_dwCRID);
  }
  ASSERT_TRUE(globals.registry->UnregisterSceneObj(&a));
  EXPECT_EQ(kInvalidCRID, a.m_dwCRID);
  testsupport::LogCapture log;
  EXPECT_FALSE(globals.registry->UnregisterSceneObj(&a));
  EXPECT_TRUE(log.contains("function:UnregisterSceneObj line:42"));
  EXPECT_EQ(kInvalidCRID, a.m_dwCRID);
  globals.registry->RegisterSceneObj(&a);  // leave it registered for its destructor
}

TEST_F(SceneObjects, TwoHundredObjectsAreReportedButKept) {
  testsupport::expectAsserts(2, "the 200th and the 201st registered object each assert");
  std::vector<std::unique_ptr<CSceneObj>> objs;
  for (int i = 0; i < 199; ++i) objs.push_back(std::make_unique<CSceneObj>());
  // Capture starts after 199 objects, so the first count covers the 200th registration alone.
  testsupport::LogCapture log;
  objs.push_back(std::make_unique<CSceneObj>());
  EXPECT_EQ(1, std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
              return l.find("RegisterSceneObj line:34") != std::string::npos;
            }));
  // The limit is reported at every registration from the 200th on, not just on reaching it, so the
  // same capture now holds two messages.
  objs.push_back(std::make_unique<CSceneObj>());
  EXPECT_EQ(2, std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
              return l.find("RegisterSceneObj line:34") != std::string::npos;
            }));
  EXPECT_EQ(objs.back().get(), globals.registry->GetSceneObj(objs.back()->m_dwCRID));
}

TEST_F(SceneObjects, RegistryDestroyedWithObjectsLeftReportsAndLeavesThemAlone) {
  testsupport::expectAsserts(1, "destroying the registry with an object left asserts");
  auto obj = std::make_unique<CSceneObj>();
  testsupport::LogCapture log;
  // Clearing the owner runs the registry's destructor while obj is still registered, and that
  // destructor also clears the singleton pointer.
  globals.registry = nullptr;
  EXPECT_TRUE(log.contains("function:~CSceneObjectManager line:12"));
  EXPECT_EQ(nullptr, CSingleton<CSceneObjectManager>::g_pSingleton);
  obj.reset();  // no registry any more: must not touch the freed map
}

// A copy of what an observer received. The payloads are temporaries that die at the end of the
// sending statement, so their fields are copied out.
struct Seen {
  std::string name;
  uint32_t crid;
  float value;
};

TEST_F(SceneObjects, PayloadsArriveSynchronouslyWithTheirNames) {
  std::vector<Seen> seen;
  auto& nc = engine::NotificationCenter::instance();
  const char* names[] = {"Notify_ModifyHP", "Notify_ModifyMP",   "Notify_AttackGain",
                         "Notify_MPGain",   "Notify_ModifyCoin", "Notify_DestroyJewel"};
  for (const char* n : names)
    nc.addObserver(this, n, [&seen, n](engine::Ref* o) {
      auto* p = dynamic_cast<SNotifyCRIDValue*>(o);
      // A failed ASSERT leaves only this lambda, not the test, and nothing is recorded for that
      // payload.
      ASSERT_NE(nullptr, p);
      seen.push_back({n, p->m_dwCRID, p->m_fValue});
    });
  int fight = -1, starts = 0;
  nc.addObserver(this, "Notify_GameFight",
                 [&](engine::Ref* o) { fight = static_cast<SNotifyGameFight*>(o)->m_nFightType; });
  nc.addObserver(this, "Notify_GameStart", [&](engine::Ref*) {
    ++starts;
    // Re-entrant: an observer posts again and that post completes first.
    if (starts == 1) SNotifyGameFight(3).SendNofity();
  });

  SNotifyModifyHP(7, -55).SendNofity();
  EXPECT_EQ(1u, seen.size());  // delivered inside the call
  SNotifyModifyMP(8, 2).SendNofity();
  SNotifyAttackGain(9, 4).SendNofity();
  SNotifyMPGain(10, 6).SendNofity();
  SNotifyModifyCoin(11, 110).SendNofity();
  SNotifyDestroyJewel(12, 4.0f).SendNofity();
  SNotifyGameStart().SendNofity();
  // The GameStart observer posted the fight type 3 from inside its own call, so seeing it here
  // shows that the nested post was delivered before the outer one returned.
  EXPECT_EQ(3, fight);
  EXPECT_EQ(1, starts);

  ASSERT_EQ(6u, seen.size());
  // The sends follow the order of names with CRIDs 7 to 12, so index 5 must be Notify_DestroyJewel
  // with CRID 12.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(names[i], seen[i].name);
    EXPECT_EQ(7u + i, seen[i].crid);
  }
  EXPECT_FLOAT_EQ(-55, seen[0].value);
  EXPECT_EQ(4, static_cast<int>(seen[5].value));
  EXPECT_STREQ("Notify_ReboundAttack", SNotifyReboundAttack().GetName());
  EXPECT_STREQ("Notify_PlayerOrNpcDied", SNotifyPlayerOrNpcDied().GetName());
  EXPECT_STREQ("Notify_JewelPanelDied", SNotifyJewelPanelDied().GetName());
  SNotifyJewelPanelDied().SendNofity();  // no observers: nothing happens
}

}  // namespace
