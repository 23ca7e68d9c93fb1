// The battle's graphic effects as the game uses them: every row of the
// shipped effect table names a graph that loads cleanly with its sequence and
// pictures; one-shot effects end once and are swept by the projectile layer,
// loop effects keep going, flight effects stay small and are swept after
// their bullet lands; every flying bullet of the table leaves an empty layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "Bullet.h"
#include "EffectObject.h"
#include "GameTables.h"
#include "SceneObject.h"
#include "SkillTarget.h"
#include "assets_support.h"
#include "battle_globals.h"
#include "engine/layer.h"
#include "engine/node_graph.h"
#include "engine/particle_system.h"
#include "engine/sprite.h"

namespace gameassets {
namespace {

using namespace engine;

enum class Role { OneShot, Loop, Fly };

struct Row {
  int id;
  std::string file, sequence;
  Role role() const {
    if (sequence == "loop") return Role::Loop;
    if (sequence == "fly") return Role::Fly;
    return Role::OneShot;
  }
};

class BattleEffects : public AssetTest {
 protected:
  static void SetUpTestSuite() {
    testsupport::GameSearchPaths paths;
    loaded = LoadGameTables();
  }
  static inline int loaded = 0;

  void SetUp() override {
    AssetTest::SetUp();
    ASSERT_EQ(15, loaded);
    scene = Scene::create();
    Director::instance().runWithScene(scene);
    frame(0);
  }
  void TearDown() override {
    if (layer) layer->removeFromParent();
    layer = nullptr;
    AssetTest::TearDown();
  }

  static std::vector<Row> rows() {
    auto* table = static_cast<CFlexiExcelTable*>(GetGraphicEffectTable());
    std::vector<Row> out;
    for (uint32_t r = 0; r < table->GetItemCount(); ++r) {
      int row = static_cast<int>(r), id = -1;
      table->Get(row, CGraphicEffectTable::ID, id, -1);
      const std::string* file = table->GetStringFieldValue(row, CGraphicEffectTable::GraphFile);
      const std::string* seq = table->GetStringFieldValue(row, CGraphicEffectTable::Sequence);
      out.push_back({id, file ? *file : "", seq ? *seq : ""});
    }
    return out;
  }

  CBulletManager* makeLayer() {
    layer = CBulletManager::CreateInstance();
    scene->addChild(layer.get());
    return layer.get();
  }
  bool listed(CEffectObject* e) const {
    for (const auto& x : layer->m_lstEffect)
      if (x.get() == e) return true;
    return false;
  }

  testsupport::BattleGlobals globals;
  TRefCountPtr<CBulletManager> layer;
  Scene* scene = nullptr;
};

void collect(Node* n, std::vector<Sprite*>& sprites, std::vector<ParticleSystem*>& systems) {
  if (auto* s = dynamic_cast<Sprite*>(n)) sprites.push_back(s);
  if (auto* p = dynamic_cast<ParticleSystem*>(n)) systems.push_back(p);
  for (Node* c : n->getChildren()) collect(c, sprites, systems);
}

// The box (in the root's parent's space) covered by sprites that show, over
// one run of the sequence sampled every frame.
Rect visibleExtent(Node* root, const std::vector<Sprite*>& sprites, float seconds,
                   const std::function<void()>& step) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (float t = 0; t < seconds; t += 1.0f / 60) {
    step();
    for (Sprite* s : sprites) {
      if (s->getDisplayedOpacity() < 40 || !s->isVisible()) continue;
      Size cs = s->getContentSize();
      for (Vec2 c :
           {Vec2(0, 0), Vec2(cs.width, 0), Vec2(0, cs.height), Vec2(cs.width, cs.height)}) {
        Vec2 w = root->convertToNodeSpace(s->convertToWorldSpace(c));
        x0 = std::min(x0, w.x), y0 = std::min(y0, w.y);
        x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
      }
    }
  }
  if (x1 < x0) return Rect();
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

TEST_F(BattleEffects, TheTableNamesEveryEffectTheBattleDataUses) {
  std::map<int, Role> byId;
  for (const Row& r : rows()) byId[r.id] = r.role();
  // Effects carried by flying bullets are flights; effects of buffers loop
  // while the buffer lasts; effects of actions are one-shots (or the rebound
  // flash, which is the rebound shield's loop shown once).
  CFSDExcelTable* bullets = GetBulletTable();
  for (uint32_t r = 0; r < bullets->GetItemCount(); ++r) {
    int id = 0, fly = 0, effect = -1;
    bullets->Get(static_cast<int>(r), CBulletTable::ID, id, 0);
    bullets->Get(static_cast<int>(r), CBulletTable::FlyType, fly, 0);
    bullets->Get(static_cast<int>(r), CBulletTable::FlyEffectID, effect, -1);
    if (fly != 2 || effect < 0) continue;
    ASSERT_TRUE(byId.count(effect)) << "bullet " << id << " effect " << effect;
    EXPECT_EQ(Role::Fly, byId[effect]) << "bullet " << id << " carries effect " << effect;
  }
  CFSDExcelTable* buffers = GetBufferTable();
  for (uint32_t r = 0; r < buffers->GetItemCount(); ++r) {
    int id = 0, effect = -1;
    buffers->Get(static_cast<int>(r), CBufferTable::ID, id, 0);
    buffers->Get(static_cast<int>(r), CBufferTable::EffectID, effect, -1);
    if (effect < 0) continue;
    ASSERT_TRUE(byId.count(effect)) << "buffer " << id;
    EXPECT_EQ(Role::Loop, byId[effect]) << "buffer " << id << " shows effect " << effect;
  }
  CFSDExcelTable* actions = GetActionTable();
  for (uint32_t r = 0; r < actions->GetItemCount(); ++r) {
    int id = 0, effect = -1;
    actions->Get(static_cast<int>(r), CActionTable::ID, id, 0);
    actions->Get(static_cast<int>(r), CActionTable::EffectID, effect, -1);
    if (effect < 0) continue;
    ASSERT_TRUE(byId.count(effect)) << "action " << id;
    EXPECT_NE(Role::Fly, byId[effect]) << "action " << id << " shows a flight at its target";
  }
  ASSERT_TRUE(byId.count(7));
  EXPECT_EQ(Role::OneShot, byId[7]) << "the magic box's burst";
}

TEST_F(BattleEffects, EveryGraphLoadsCleanlyWithItsSequencePicturesAndRole) {
  for (const Row& r : rows()) {
    SCOPED_TRACE(r.file + " (" + std::to_string(r.id) + ")");
    testsupport::LogCapture log;
    NodeGraphResult g = NodeGraphReader::load(r.file);
    ASSERT_TRUE(g);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    AnimationManager* am = g.animationManager.get();
    ASSERT_TRUE(am->hasSequence(r.sequence)) << "no sequence '" << r.sequence << "'";
    std::vector<Sprite*> sprites;
    std::vector<ParticleSystem*> systems;
    collect(g.root.get(), sprites, systems);
    EXPECT_FALSE(sprites.empty());
    for (Sprite* s : sprites) EXPECT_NE(s->getTexture(), nullptr) << "a sprite without a picture";
    for (ParticleSystem* p : systems) EXPECT_NE(p->getTexture(), nullptr);

    const TimelineSequence* seq = am->findSequence(r.sequence);
    const float d = am->getSequenceDuration(r.sequence);
    switch (r.role()) {
      case Role::OneShot:
        EXPECT_TRUE(seq->next.empty()) << "a one-shot chains on";
        EXPECT_FALSE(am->isRunning()) << "a one-shot autoplays";
        EXPECT_GE(d, 0.3f);
        EXPECT_LE(d, 0.8f);
        // Endless emitters would keep the projectile layer from sweeping it.
        for (ParticleSystem* p : systems) EXPECT_GE(p->getDuration(), 0) << "endless emitter";
        break;
      case Role::Loop:
        EXPECT_EQ(seq->next, r.sequence) << "does not loop";
        EXPECT_GE(d, 0.8f);
        EXPECT_LE(d, 1.5f);
        // A buffer's effect goes to the projectile layer without being stopped.
        EXPECT_TRUE(systems.empty()) << "particles in a buffer effect";
        break;
      case Role::Fly:
        EXPECT_EQ(seq->next, r.sequence) << "does not loop";
        EXPECT_GE(d, 0.3f);
        EXPECT_LE(d, 0.6f);
        EXPECT_FALSE(systems.empty()) << "no trail";
        break;
    }

    // Sizes: flights fit a jewel-to-counter flight, everything fits the board.
    scene->addChild(g.root.get());
    am->runAnimationsForSequenceNamed(r.sequence);
    Rect box = visibleExtent(g.root.get(), sprites, d, [&] { frame(1.0f / 60); });
    float extent = std::max(box.size.width, box.size.height);
    EXPECT_GT(extent, 30) << "hardly visible";
    EXPECT_LE(extent, r.role() == Role::Fly ? 100.f : 330.f) << "too large";
    // Centred on the point the game places it at.
    EXPECT_NEAR((box.minX() + box.maxX()) / 2, 0, extent * 0.2f);
    EXPECT_NEAR((box.minY() + box.maxY()) / 2, 0, extent * 0.2f);
    g.root->removeFromParent();
  }
}

TEST_F(BattleEffects, OneShotsEndOnceAndLoopsKeepGoing) {
  for (const Row& r : rows()) {
    SCOPED_TRACE(r.file);
    NodeGraphResult g = NodeGraphReader::load(r.file);
    ASSERT_TRUE(g);
    AnimationManager* am = g.animationManager.get();
    const float d = am->getSequenceDuration(r.sequence);
    int ended = 0;
    am->setAnimationCompletedCallback([&] { ++ended; });
    scene->addChild(g.root.get());
    ASSERT_TRUE(am->runAnimationsForSequenceNamed(r.sequence));
    float t = 0;
    while (t < d - 0.03f) frame(0.02f), t += 0.02f;
    EXPECT_EQ(ended, 0) << "ended early";
    for (int i = 0; i < 4; ++i) frame(0.02f), t += 0.02f;
    EXPECT_EQ(ended, 1) << "did not end on time";
    // Five more cycles' worth.
    while (t < 6 * d) frame(0.02f), t += 0.02f;
    if (r.role() == Role::OneShot) {
      EXPECT_EQ(ended, 1) << "ran again";
      EXPECT_FALSE(am->isRunning());
    } else {
      EXPECT_GE(ended, 4);
      EXPECT_EQ(am->getRunningSequenceName(), r.sequence) << "stopped looping";
    }
    g.root->removeFromParent();
  }
}

TEST_F(BattleEffects, EffectObjectsRunAndTheProjectileLayerSweepsThemWhenDone) {
  makeLayer();
  for (const Row& r : rows()) {
    SCOPED_TRACE(r.file);
    testsupport::LogCapture log;
    TRefCountPtr<CEffectObject> e = CEffectObject::CreateInstance(r.id, true);
    ASSERT_TRUE(e);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_EQ(e->m_strSequence, r.sequence);
    CEffectObject* raw = e.get();
    const float d = e->m_pAnimationManager->getSequenceDuration(r.sequence);
    switch (r.role()) {
      case Role::OneShot: {
        // As an action shows it: on the layer, swept once the sequence and
        // its particles are done.
        e->setPosition(300, 400);
        layer->AddEffectObject(e);
        e = nullptr;
        float t = 0;
        while (t < d - 0.12f) frame(0.02f), t += 0.02f;
        EXPECT_TRUE(listed(raw)) << "swept before it ended";
        EXPECT_FALSE(raw->IsStoped());
        while (listed(raw) && t < d + 0.6f) frame(0.02f), t += 0.02f;
        EXPECT_FALSE(listed(raw)) << "still on the layer after " << t << " s";
        break;
      }
      case Role::Loop: {
        // As a buffer shows it: looping on the battle screen until the buffer
        // ends, then handed to the layer, which takes it off soon after.
        scene->addChild(raw);
        for (float t = 0; t < 5 * d; t += 0.02f) frame(0.02f);
        EXPECT_EQ(e->m_pAnimationManager->getRunningSequenceName(), r.sequence);
        layer->AddEffectObject(e);
        e = nullptr;
        for (float t = 0; t < d + 0.2f; t += 0.02f) frame(0.02f);
        EXPECT_FALSE(listed(raw)) << "never swept";
        break;
      }
      case Role::Fly: {
        // As a bullet carries it: the trail runs for the whole flight; when
        // the bullet lands the trail stops and the layer sweeps the effect
        // once the last particles have faded.
        Node* bullet = Node::create();
        layer->addChild(bullet);
        bullet->addChild(raw);
        for (float t = 0; t < 2.5f; t += 0.02f) {
          bullet->setPosition(100 + 200 * t, 100 + 150 * t);
          frame(0.02f);
        }
        EXPECT_FALSE(raw->IsStoped()) << "the trail ended mid-flight";
        size_t live = 0;
        for (ParticleSystem* p : raw->m_vecParticle) live += p->getParticleCount();
        EXPECT_GT(live, 3u) << "no trail behind the bullet";
        raw->Stop(false);
        layer->AddEffectObject(e);
        bullet->removeFromParent();
        e = nullptr;
        float t = 0;
        while (listed(raw) && t < 1.0f) frame(0.02f), t += 0.02f;
        EXPECT_FALSE(listed(raw)) << "still on the layer after " << t << " s";
        break;
      }
    }
  }
  EXPECT_EQ(layer->getChildrenCount(), 0u);
}

// A target at a fixed point that updates its buffers like a character.
class Target : public CSkillTarget {
 public:
  bool GetBulletHitPoint(Vec2& pt) override {
    pt = point;
    return true;
  }
  Vec2 point{320, 820};
};

TEST_F(BattleEffects, EveryFlyingBulletOfTheTableLeavesAnEmptyLayerAfterItsHit) {
  makeLayer();
  CFSDExcelTable* bullets = GetBulletTable();
  int flown = 0;
  for (uint32_t r = 0; r < bullets->GetItemCount(); ++r) {
    int id = 0, fly = 0, kind = 0;
    bullets->Get(static_cast<int>(r), CBulletTable::ID, id, 0);
    bullets->Get(static_cast<int>(r), CBulletTable::FlyType, fly, 0);
    bullets->Get(static_cast<int>(r), CBulletTable::TargetType, kind, 0);
    if (fly != 2 || kind != 2) continue;
    SCOPED_TRACE("bullet " + std::to_string(id));
    Target owner, target;
    testsupport::LogCapture log;
    TRefCountPtr<CBullet> b =
        layer->FireBullet(id, owner.m_dwCRID, Vec2(100, 200), target.m_dwCRID);
    ASSERT_EQ(b->getParent(), layer.get());
    EXPECT_TRUE(b->m_pEffect) << "flies unseen";
    b = nullptr;
    // The flight (at most ~1.5 s for the slowest), the hit effect, the sweep.
    for (float t = 0; t < 3.5f; t += 1.0f / 60) {
      target.update(1.0f / 60);
      frame(1.0f / 60);
    }
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_EQ(layer->getChildrenCount(), 0u) << "something stays on the layer";
    EXPECT_TRUE(layer->m_lstEffect.empty());
    target.RemoveBuffer(-1);
    ++flown;
  }
  EXPECT_GE(flown, 5);
}

}  // namespace
}  // namespace gameassets
