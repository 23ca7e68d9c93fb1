// A picture of every battle effect of the shipped effect table, each caught
// part-way through its timeline on a dark battle-like background, in a grid
// of 3 x 5 cells; flights move in from the lower left so their trails show.
// Saved as pictures/BattleEffectsPreview.EveryEffectMidTimeline.png for
// people to look at; the checks hold that every cell shows its effect.
#include <gtest/gtest.h>

#include <algorithm>

#include "EffectObject.h"
#include "GameTables.h"
#include "SceneObject.h"
#include "assets_support.h"
#include "battle_globals.h"
#include "engine/action.h"
#include "engine/label.h"
#include "picture_support.h"

namespace gameassets {
namespace {

using namespace engine;

const Color4B kBackground(18, 16, 34, 255);
constexpr int kCols = 3, kRows = 5;
constexpr float kCellW = 640.0f / kCols, kCellH = 960.0f / kRows;

class BattleEffectsPreview : public pictures::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    ASSERT_EQ(15, LoadGameTables());
  }
  void TearDown() override {
    save();
    PictureTest::TearDown();
  }
  testsupport::BattleGlobals globals;
  testsupport::GameSearchPaths paths_;
};

struct Shown {
  int id;
  std::string name, sequence;
  float at;  // seconds into the sequence when the picture is taken
  Vec2 centre;
  TRefCountPtr<CEffectObject> effect;
};

TEST_F(BattleEffectsPreview, EveryEffectMidTimeline) {
  auto* table = static_cast<CFlexiExcelTable*>(GetGraphicEffectTable());
  Scene* s = pictures::solidScene(kBackground);
  show(s);
  std::vector<Shown> cells;
  for (uint32_t r = 0; r < table->GetItemCount() && cells.size() < kCols * kRows; ++r) {
    int row = static_cast<int>(r), id = -1;
    table->Get(row, CGraphicEffectTable::ID, id, -1);
    const std::string* file = table->GetStringFieldValue(row, CGraphicEffectTable::GraphFile);
    const std::string* seq = table->GetStringFieldValue(row, CGraphicEffectTable::Sequence);
    ASSERT_TRUE(file && seq) << "row " << id;
    int i = static_cast<int>(cells.size());
    Vec2 centre((i % kCols + 0.5f) * kCellW, 960 - (i / kCols + 0.5f) * kCellH - 8);
    std::string name = file->substr(file->find('/') + 1);
    name = name.substr(0, name.find('.'));
    cells.push_back({id, name, *seq, 0, centre, nullptr});
    Label* label = Label::create(std::to_string(id) + " " + name, "fonts/DejaVuSans.ttf", 16);
    ASSERT_NE(label, nullptr);
    label->setColor(Color3B(150, 150, 190));
    label->setPosition(centre.x, centre.y + kCellH / 2 - 4);
    label->setAnchorPoint(Vec2(0.5f, 1));
    s->addChild(label, 5);
  }
  // Sample times: one-shots a third of the way in, where they are fullest;
  // loops and flights after a second, when trails have built up.
  for (Shown& c : cells) {
    TRefCountPtr<CEffectObject> probe = CEffectObject::CreateInstance(c.id, false);
    ASSERT_TRUE(probe) << c.name;
    float d = probe->m_pAnimationManager->getSequenceDuration(c.sequence);
    c.at = (c.sequence == "loop" || c.sequence == "fly") ? 1.0f + d * 0.3f : d * 0.35f;
  }
  // Start the effects so that all reach their sample time together.
  std::vector<Shown*> order;
  for (Shown& c : cells) order.push_back(&c);
  std::sort(order.begin(), order.end(), [](Shown* a, Shown* b) { return a->at > b->at; });
  const float end = order.front()->at;
  float now = 0;
  const float dt = 1.0f / 60;
  for (Shown* c : order) {
    while (now + dt <= end - c->at) frame(dt), now += dt;
    c->effect = CEffectObject::CreateInstance(c->id, true);
    ASSERT_TRUE(c->effect) << c->name;
    s->addChild(c->effect.get(), 1);
    if (c->sequence == "fly") {
      // The last 0.3 s of a flight into the cell centre at a bullet's pace
      // (about 600 points a second), so the trail shows behind it.
      c->effect->setPosition(c->centre + Vec2(-150, -110));
      c->effect->runAction(Sequence::create(
          {DelayTime::create(std::max(0.0f, end - now - 0.3f)), MoveTo::create(0.3f, c->centre)}));
    } else {
      c->effect->setPosition(c->centre);
    }
  }
  while (now + dt <= end) frame(dt), now += dt;
  draw();

  for (const Shown& c : cells) {
    SCOPED_TRACE(c.name);
    // Ink near the effect's centre, clearly brighter than the background.
    Rect box = inkBox(Rect(c.centre.x - 40, c.centre.y - 40, 80, 80), kBackground, 60);
    EXPECT_GT(box.size.width, 20) << "no visible ink";
    EXPECT_GT(box.size.height, 20) << "no visible ink";
    int bright = 0;
    for (float y = c.centre.y - 30; y <= c.centre.y + 30; y += 3)
      for (float x = c.centre.x - 30; x <= c.centre.x + 30; x += 3) {
        Color4B p = at(x, y);
        if (p.r + p.g + p.b > 3 * 110) ++bright;
      }
    EXPECT_GT(bright, 6) << "too faint to read";
  }
}

}  // namespace
}  // namespace gameassets
