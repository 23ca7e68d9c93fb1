// Skills, bullets and effects: each target kind and flight kind flying and
// landing, buffers given on landing, flight effects handed to the projectile
// layer and swept, cool-downs and the point helpers.
#include <gtest/gtest.h>

#include "BulletTarget.h"
#include "JewelPanel.h"
#include "Skill.h"
#include "battle_fixture.h"

namespace {

using battletest::BattleTest;
using battletest::RecordingTarget;
using testsupport::LoadTable;

// Tests fire through the projectile layer and step the scene with frame(), checking a bullet's
// state, its parent and its target's buffers after each step.
class Bullets : public BattleTest {
 protected:
  void LoadTables() override {
    // Keeps the effect rows, since bullet 205 flies with effect 1.
    BattleTest::LoadTables();
    // ID, unused, target kind, flight kind, speed, flight effect, buffer
    LoadTable(GetBulletTable(), "BulletTable.txt",
              {"201\t0\t1\t1\t0\t-1\t11", "202\t0\t2\t2\t100\t-1\t11", "203\t0\t3\t1\t0\t-1\t-1",
               "3\t0\t3\t1\t0\t-1\t-1", "116\t0\t3\t1\t0\t-1\t-1", "204\t0\t4\t1\t0\t-1\t11",
               "205\t0\t2\t2\t100\t1\t999", "206\t0\t9\t1\t0\t-1\t-1", "207\t0\t2\t3\t0\t-1\t-1"});
    // Here buffer 11 is passive with duration type 3, so it does not run out with frame time and
    // FindBuffer can still see it after the landing frame.
    LoadTable(GetBufferTable(), "BufferTable.txt", {"11\t0\t1\t3\t1\t-1\t-1\t-1"});
    // 19 columns: ID .. cool-down(7), icon(8) .. sound(16), bullets(17, 18)
    LoadTable(GetSkillTable(), "SkillTable.txt",
              {"301\t0\t-1\t-1\t2\t3\t4\t2\t\t1\t1\t0\t0\t0\t0\t1\t-1\t201\t202",
               "302\t0\t-1\t-1\t-1\t0\t0\t0\t\t1\t0\t0\t0\t0\t0\t0\t-1\t201\t-1",
               "303\t0\t-1\t-1\t-1\t0\t0\t0\tno_icon.json\t1\t0\t0\t0\t0\t0\t0\t-1\t-1\t-1"});
  }
  // Gives 0 before MakeLayer has been called. The count covers every child of the layer, so an
  // effect left there by a landed bullet counts too.
  size_t Bullets_() const { return layer ? layer->getChildrenCount() : 0; }
};

// Target kind 1 ignores the target argument, here 12345, and takes the owner instead. Flight kind
// 1 has no flight: the bullet is in STATE_ARRIVED as soon as it is fired, and the first update
// lands it.
TEST_F(Bullets, FlightKindOneLandsAtItsFirstUpdateAndGivesItsBuffer) {
  MakeLayer();
  RecordingTarget owner;
  std::vector<uint32_t> hits;
  engine::NotificationCenter::instance().addObserver(
      this, "Event_Game_Bullet_Hit",
      [&](engine::Ref* o) { hits.push_back(*reinterpret_cast<uint32_t*>(o)); });
  TRefCountPtr<CBullet> b = layer->FireBullet(201, owner.m_dwCRID, engine::Vec2(5, 5), 12345);
  ASSERT_EQ(layer.get(), b->getParent());
  EXPECT_EQ(owner.m_dwCRID, b->m_dwTargetCRID) << "kind 1 hits its owner";
  EXPECT_EQ(CBullet::STATE_ARRIVED, b->m_nState);
  // Gives up the test's own reference, so the bullet has to get through its landing on the
  // references held by the engine.
  b = nullptr;
  frame(0.016f);
  EXPECT_EQ(std::vector<uint32_t>{owner.m_dwCRID}, hits);
  EXPECT_TRUE(owner.FindBuffer(11));
  EXPECT_EQ(0u, Bullets_()) << "landed bullets leave the layer";
}

// Arriving and landing are separate updates. The bullet stops on the target in one frame, and only
// the next gives the buffer, sets STATE_IDLE and takes it off the layer.
TEST_F(Bullets, FlyingBulletReachesItsTargetAndLandsAtTheFollowingUpdate) {
  MakeLayer();
  RecordingTarget target;
  target.hasPoint = true;
  target.point = engine::Vec2(30, 0);
  TRefCountPtr<CBullet> b =
      layer->FireBullet(202, kInvalidCRID, engine::Vec2(0, 0), target.m_dwCRID);
  ASSERT_EQ(CBullet::STATE_FLYING, b->m_nState);
  EXPECT_FLOAT_EQ(100, b->m_fSpeed);
  // At speed 100 this frame covers 10 of the 30 points. The next could cover 30 with only 20 to
  // go, so without the exact placement the bullet would end at 40.
  frame(0.1f);
  EXPECT_NEAR(10, b->getPositionX(), 1e-4);
  frame(0.3f);  // 30 points left over, more than enough: placed exactly
  EXPECT_EQ(engine::Vec2(30, 0), b->getPosition());
  EXPECT_EQ(CBullet::STATE_ARRIVED, b->m_nState);
  EXPECT_FALSE(target.FindBuffer(11));
  frame(0.016f);
  EXPECT_EQ(CBullet::STATE_IDLE, b->m_nState);
  EXPECT_TRUE(target.FindBuffer(11));
  EXPECT_EQ(nullptr, b->getParent());
}

TEST_F(Bullets, ABulletWhoseTargetVanishesLandsWhereItWasWithoutItsBuffer) {
  MakeLayer();
  // Held by pointer so that the target can be destroyed in mid-flight; the bullet knows it only by
  // CRID.
  auto target = std::make_unique<RecordingTarget>();
  target->hasPoint = true;
  target->point = engine::Vec2(0, 40);
  uint32_t crid = target->m_dwCRID;
  TRefCountPtr<CBullet> b = layer->FireBullet(202, kInvalidCRID, engine::Vec2(0, 0), crid);
  frame(0.1f);
  target.reset();
  // The lookup now finds no target, so the bullet keeps to the last known point. It has flown 10
  // of the 40 points, and 0.5 s at speed 100 is enough for the other 30.
  frame(0.5f);
  EXPECT_EQ(engine::Vec2(0, 40), b->getPosition());
  frame(0.016f);
  EXPECT_EQ(CBullet::STATE_IDLE, b->m_nState);
}

// A distance of zero must not stall the flight or divide by zero. It still takes two frames, one
// to arrive and one to land, just as a longer flight ends.
TEST_F(Bullets, ABulletAlreadyOnItsTargetLandsAtTheNextUpdate) {
  MakeLayer();
  RecordingTarget target;
  target.hasPoint = true;
  target.point = engine::Vec2(50, 50);
  TRefCountPtr<CBullet> b =
      layer->FireBullet(202, kInvalidCRID, engine::Vec2(50, 50), target.m_dwCRID);
  frame(0.016f);
  EXPECT_EQ(CBullet::STATE_ARRIVED, b->m_nState);
  frame(0.016f);
  EXPECT_EQ(CBullet::STATE_IDLE, b->m_nState);
}

// The real board without a script: 3 x 3 jewels placed by hand, none idle
// until a test says so.
class TestBoard : public CJewelPanel {
 public:
  // The size must be 3 by 3 with nine jewels, because OnlyIdle computes its index from a column
  // height of 3.
  TestBoard() {
    m_nXCount = m_nYCount = 3;
    m_pJewels.resize(9);
    for (auto& j : m_pJewels) j = TRefCountPtr<CJewel>::Attach(new CJewel());
  }
  // Only the jewel at (x, y) idle; its CRID.
  uint32_t OnlyIdle(int x, int y) {
    // Every jewel is set falling first, so repeated calls move the single idle jewel instead of
    // adding another.
    for (auto& j : m_pJewels) j->ChangeToState(CJewel::STATE_FALLING, 0);
    // Jewels are stored column by column: (0, 1) is index 1, and (1, 1) is index 4.
    CJewel* j = m_pJewels[x * 3 + y].get();
    j->ChangeToState(CJewel::STATE_IDLE, 0);
    return j->m_dwCRID;
  }
};

TEST_F(Bullets, BoardBulletsAskForAJewelWithTheirMargins) {
  testsupport::expectAsserts(5,
                             "each bullet that finds no idle jewel within its margins asserts in "
                             "its build (four cases and the falling board)");
  MakeLayer();
  auto* board = new TestBoard();
  // The global holds the board's reference and the test keeps just a raw pointer, so board is
  // valid only until the global is cleared below.
  gJewelPanelForBullet = TRefCountPtr<CJewelPanel>::Attach(board);
  // Bullet 3 keeps one cell from every edge, 116 one row from the top and
  // bottom, 203 none: a lone idle jewel at the centre, the left edge and a
  // corner tells them apart.
  struct Case {
    int x, y;
    bool hit3, hit116, hit203;
  } cases[] = {{1, 1, true, true, true}, {0, 1, false, true, true}, {0, 0, false, false, true}};
  // On a 3 x 3 board, bullet 3 can pick only the centre, 116 any column of the middle row, and 203
  // any cell. The idle jewel at (0, 1) is therefore missed by 3 alone, and the one at (0, 0) by
  // both 3 and 116.
  for (const auto& c : cases) {
    uint32_t idle = board->OnlyIdle(c.x, c.y);
    const std::pair<int, bool> shots[] = {{3, c.hit3}, {116, c.hit116}, {203, c.hit203}};
    for (const auto& shot : shots) {
      testsupport::LogCapture log;
      TRefCountPtr<CBullet> b = layer->FireBullet(shot.first, 1, engine::Vec2(), 2);
      if (shot.second) {
        // The target is the jewel chosen from the board, not the CRID 2 passed to FireBullet.
        EXPECT_EQ(idle, b->m_dwTargetCRID) << shot.first << " at " << c.x << ", " << c.y;
      } else {
        EXPECT_TRUE(log.contains("Bullet function:Build line:79"))
            << shot.first << " at " << c.x << ", " << c.y;
        // FireBullet returns an object even when the build fails, so callers must look at its
        // parent, not at null, to learn whether it was launched.
        EXPECT_EQ(nullptr, b->getParent());
      }
    }
  }
  frame(0.016f);
  EXPECT_EQ(0u, Bullets_());

  for (auto& j : board->m_pJewels) j->ChangeToState(CJewel::STATE_FALLING, 0);  // no idle jewel
  testsupport::LogCapture log;
  TRefCountPtr<CBullet> b = layer->FireBullet(203, 1, engine::Vec2(), 2);
  EXPECT_TRUE(log.contains("Bullet function:Build line:79"));
  EXPECT_EQ(nullptr, b->getParent());
  EXPECT_EQ(0u, Bullets_());
  // Releases the board through the global, which also sets up the last case: with no panel to ask,
  // the bullet is not added to the layer.
  gJewelPanelForBullet = nullptr;
  TRefCountPtr<CBullet> c = layer->FireBullet(203, 1, engine::Vec2(), 2);
  EXPECT_EQ(nullptr, c->getParent()) << "no board at all";
}

// Target kind 4 takes its target from gSceneCRID and ignores the 999 passed in. The owner is
// written to gOwnerCRID while firing, before any frame runs.
TEST_F(Bullets, SceneBulletsHitTheScreenAndRememberTheirOwner) {
  MakeLayer();
  RecordingTarget screen, owner;
  gSceneCRID = screen.m_dwCRID;
  layer->FireBullet(204, owner.m_dwCRID, engine::Vec2(), 999);
  EXPECT_EQ(owner.m_dwCRID, gOwnerCRID);
  frame(0.016f);
  EXPECT_TRUE(screen.FindBuffer(11));
}

// Three separate ways to fail: target kind 9 in row 206, flight kind 3 in row 207, and an ID with
// no row at all. The logged position tells them apart.
TEST_F(Bullets, UnbuildableBulletsAreReportedAndNotAdded) {
  testsupport::expectAsserts(3, "each unbuildable bullet asserts in its build");
  MakeLayer();
  struct Case {
    int id;
    const char* where;
  } cases[] = {{206, "Bullet function:Build line:91"},
               {207, "Bullet function:Build line:130"},
               {555, "Bullet function:Build line:39"}};
  for (const Case& c : cases) {
    testsupport::LogCapture log;
    TRefCountPtr<CBullet> b = layer->FireBullet(c.id, 1, engine::Vec2(), 2);
    EXPECT_TRUE(log.contains(c.where)) << c.where;
    EXPECT_EQ(nullptr, b->getParent());
  }
  EXPECT_EQ(0u, Bullets_());
}

// The effect outlives its bullet. It starts as the bullet's child, moves to the layer on landing
// because about 0.09 s of its 0.2 s sequence is left, and is removed by a sweep once it has
// stopped.
TEST_F(Bullets, FlightEffectIsHandedToTheLayerOnLandingAndSweptWhenStopped) {
  MakeLayer();
  RecordingTarget target;
  target.hasPoint = true;
  target.point = engine::Vec2(10, 0);
  TRefCountPtr<CBullet> b =
      layer->FireBullet(205, kInvalidCRID, engine::Vec2(0, 0), target.m_dwCRID);
  ASSERT_FALSE(b->m_pEffect.IsNull());
  // A separate reference lets the test look at the effect after the bullet and the layer have let
  // go of it.
  TRefCountPtr<CEffectObject> effect = b->m_pEffect;
  EXPECT_EQ(b.get(), effect->getParent());
  EXPECT_FALSE(effect->IsStoped()) << "its 0.2 s sequence is running";
  testsupport::LogCapture log;
  frame(0.1f);   // arrives
  frame(0.01f);  // lands
  // A buffer missing from the table is only logged; the landing still completes and hands over the
  // effect.
  EXPECT_TRUE(log.contains("Can't find buffer (999) in table."));
  EXPECT_EQ(layer.get(), effect->getParent()) << "kept on the layer while it plays";
  // The effect sat inside the bullet, so its position has to be converted when the parent changes
  // or it would jump away from (10, 0).
  EXPECT_EQ(engine::Vec2(10, 0), effect->getPosition()) << "keeps its place on the screen";
  ASSERT_EQ(1u, layer->m_lstEffect.size());
  // Ten steps of 0.05 s make 0.5 s, enough for the rest of the sequence and for a sweep after it.
  for (int i = 0; i < 10; ++i) frame(0.05f);
  EXPECT_TRUE(effect->IsStoped());
  EXPECT_EQ(nullptr, effect->getParent());
  EXPECT_TRUE(layer->m_lstEffect.empty());
  EXPECT_EQ(0u, Bullets_());
}

TEST_F(Bullets, SweepRunsAtMostTenTimesASecond) {
  MakeLayer();
  // An effect without a sequence or particles counts as stopped from the start, so the only thing
  // that can keep it on the layer is the sweep timer.
  TRefCountPtr<CEffectObject> e = CEffectObject::CreateInstance(2, true);  // no sequence
  ASSERT_FALSE(e.IsNull());
  EXPECT_TRUE(e->IsStoped());
  frame(0.09f);  // the first sweep is due after 0.1 s
  layer->AddEffectObject(e);
  frame(0.005f);
  EXPECT_EQ(layer.get(), e->getParent()) << "0.095 s: no sweep yet";
  // The timer goes from 0.095 to 0.105 s and passes 0.1, so this frame sweeps.
  frame(0.01f);
  EXPECT_EQ(nullptr, e->getParent()) << "swept once 0.1 s have passed";
  EXPECT_TRUE(layer->m_lstEffect.empty());
}

TEST_F(Bullets, EffectsWithLiveParticlesAreNotStopped) {
  TRefCountPtr<CEffectObject> e = CEffectObject::CreateInstance(2, false);
  ASSERT_FALSE(e.IsNull());
  engine::ParticleSystem* ps = engine::ParticleSystem::createWithTotalParticles(5);
  e->addChild(ps);
  // The particle system was added after the effect was built, so the list is emptied and gathered
  // again to include it exactly once.
  e->m_vecParticle.clear();
  e->FindParticleSystem(e.get());
  ASSERT_EQ(1u, e->m_vecParticle.size());
  e->Play();
  EXPECT_FALSE(e->IsStoped()) << "emitting";
  e->Stop(true);
  EXPECT_FALSE(ps->isActive());
  // Stopping ends the emission, but particles already in the air may remain. The check ties
  // IsStoped to the particle count, whichever it is at this moment.
  EXPECT_EQ(ps->getParticleCount() == 0, e->IsStoped());
}

// Both IDs give null for different reasons: row 3 exists but its graph file cannot be loaded,
// while 404 has no row.
TEST_F(Bullets, EffectRowsWithoutAGraphFail) {
  testsupport::expectAsserts(1, "an effect row whose graph is missing asserts in the effect build");
  testsupport::LogCapture log;
  EXPECT_TRUE(CEffectObject::CreateInstance(3, true).IsNull());
  EXPECT_TRUE(log.contains("EffectObject function:Build line:43"));
  EXPECT_TRUE(CEffectObject::CreateInstance(404, true).IsNull());
}

TEST_F(Bullets, SkillsReadTheirRowAndFireBothBullets) {
  testsupport::expectAsserts(2, "skill 303's missing icon and skill 404's missing row each assert");
  MakeLayer();
  // In row 301 columns 4 to 7 hold 2, 3, 4 and 2: group, level, cost and cool-down. The group and
  // the cool-down share a value, so these checks would not notice the two being swapped.
  TRefCountPtr<CSkill> s = CSkill::CreateInstance(301);
  ASSERT_FALSE(s.IsNull());
  EXPECT_EQ(301, s->m_nID);
  EXPECT_FLOAT_EQ(2, s->m_fCoolDownTime);
  EXPECT_FLOAT_EQ(4, s->m_fCostMP);
  EXPECT_EQ(2, s->m_nGroupID);
  EXPECT_EQ(3, s->m_nLevel);
  EXPECT_EQ(1, s->m_nCanRebound);
  EXPECT_EQ(201, s->m_arrBulletID[0]);
  EXPECT_EQ(202, s->m_arrBulletID[1]);
  EXPECT_FLOAT_EQ(-1, s->m_fCurCoolDown);
  EXPECT_TRUE(s->Fire(1, engine::Vec2(), 2));
  EXPECT_EQ(2u, Bullets_());
  // Fire leaves the timer at or below zero. Whoever fires must start the cool-down, as the next
  // test does by hand.
  EXPECT_EQ(0, s->m_fCurCoolDown > 0) << "firing leaves the cool-down alone";

  testsupport::LogCapture log;
  EXPECT_FALSE(CSkill::CreateInstance(303).IsNull()) << "a missing icon does not fail the build";
  EXPECT_TRUE(log.contains("SkillManager function:Build line:56"));
  EXPECT_TRUE(CSkill::CreateInstance(404).IsNull());
  EXPECT_TRUE(log.contains("Can't find skill id(404) in table."));
}

// A cool-down of 2 s ends at the fourth step of 0.5 s, and the fifth must not report it again.
// Skill 302 has a cool-down of 0 and never reports, since there is nothing to end.
TEST_F(Bullets, CoolDownEndsWithOneNotification) {
  TRefCountPtr<CSkill> s = CSkill::CreateInstance(301);
  TRefCountPtr<CSkill> zero = CSkill::CreateInstance(302);
  std::vector<CSkill*> ready;
  engine::NotificationCenter::instance().addObserver(
      this, "Event_Game_Skill_CoolDown",
      [&](engine::Ref* o) { ready.push_back(reinterpret_cast<TRefCountPtr<CSkill>*>(o)->get()); });
  s->m_fCurCoolDown = s->m_fCoolDownTime;
  zero->m_fCurCoolDown = zero->m_fCoolDownTime;
  for (int i = 0; i < 5; ++i) {
    s->update(0.5f);
    zero->update(0.5f);
  }
  EXPECT_EQ(std::vector<CSkill*>{s.get()}, ready);
}

// A slot without its marker node reports failure, so the caller must not use the point. With a
// marker, the point is in world space: parent (100, 200) plus marker (5, 6) gives (105, 206).
TEST_F(Bullets, SlotsGiveTheirMarkersOrigin) {
  testsupport::expectAsserts(2, "a coin slot and a magic slot without a marker node each assert");
  CCoinSlot coin;
  CMagicSlot magic;
  engine::Vec2 pt;
  testsupport::LogCapture log;
  EXPECT_FALSE(coin.GetBulletHitPoint(pt));
  EXPECT_TRUE(log.contains("BulletTarget function:GetBulletHitPoint line:39"));
  EXPECT_FALSE(magic.GetBulletHitPoint(pt));
  EXPECT_TRUE(log.contains("BulletTarget function:GetBulletHitPoint line:16"));
  engine::Node* parent = engine::Node::create();
  parent->setPosition(100, 200);
  engine::Node* marker = engine::Node::create();
  marker->setPosition(5, 6);
  parent->addChild(marker);
  coin.m_pNode = marker;
  ASSERT_TRUE(coin.GetBulletHitPoint(pt));
  EXPECT_EQ(engine::Vec2(105, 206), pt);
}

// Vectors of almost no length come back unchanged instead of being divided by a tiny number, as
// the 0.000001 case shows. Otherwise each part is divided by the length: (3, 4) has length 5 and
// gives (0.6, 0.8).
TEST(PointHelpers, Normalize) {
  struct Case {
    engine::Vec2 in, out;
  } cases[] = {{{0, 0}, {0, 0}},
               {{3, 4}, {0.6f, 0.8f}},
               {{0.000001f, 0}, {0.000001f, 0}},
               {{-10, 0}, {-1, 0}}};
  for (const Case& c : cases) {
    engine::Vec2 got = Normalize(c.in);
    EXPECT_NEAR(c.out.x, got.x, 1e-6) << c.in.x << "," << c.in.y;
    EXPECT_NEAR(c.out.y, got.y, 1e-6) << c.in.x << "," << c.in.y;
  }
  EXPECT_EQ(engine::Vec2(4, 6), PointAdd({1, 2}, {3, 4}));
  EXPECT_EQ(engine::Vec2(-2, -2), PointSub({1, 2}, {3, 4}));
  EXPECT_EQ(engine::Vec2(2, 4), PointMult({1, 2}, 2));
}

}  // namespace
