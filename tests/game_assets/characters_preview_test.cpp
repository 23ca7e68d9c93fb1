// The battle's characters and skill icons as the game uses them: the hero's
// head graph and every monster graph of the NPC table load with their
// pictures and no warning, idle at once, and play "attack" (towards the foe)
// and "hit" to their end before idling again; every icon the skill table
// names loads.
// A contact sheet of them all, at the battle's scale, is saved as
// pictures/CharactersPreview.ContactSheet.png for people to look at (nine
// characters a page; the pages before the last as ContactSheet_<n>.png); its
// checks hold that each character is drawn at a readable size, standing on
// its foot point, and that no two monsters look alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "GameTables.h"
#include "assets_support.h"
#include "engine/animation_manager.h"
#include "engine/node_graph.h"
#include "engine/sprite.h"
#include "log_capture.h"
#include "picture_support.h"

namespace gameassets {
namespace {

using namespace engine;

// The battle screen's placement of a character graph in its holder.
constexpr float kBattleScale = 0.6f, kBattleRaise = 15;
// The hero and the monster graphs the NPC table names: every story monster
// has its own, beside the training dummy.
constexpr size_t kCharacters = 24;
// The UI kit's night, behind the characters on every screen.
const Color4B kNight(35, 22, 64, 255);

struct Character {
  std::string file;
  bool hero;  // faces right; the monsters face left
};

std::vector<Character> characters() {
  // "PlayerHead.ccbi" is what GetPlayerHead of GlobalConfig.lua returns.
  std::vector<Character> out = {{"PlayerHead.ccbi", true}};
  auto* npcs = static_cast<CFlexiExcelTable*>(GetNPCTable());
  std::set<std::string> seen;
  for (uint32_t r = 0; r < npcs->GetItemCount(); ++r) {
    const std::string* f = npcs->GetStringFieldValue(static_cast<int>(r), CNPCTable::NpcImage);
    if (f && !f->empty() && seen.insert(*f).second) out.push_back({*f, false});
  }
  return out;
}

std::vector<std::string> skillIcons() {
  auto* skills = static_cast<CFlexiExcelTable*>(GetSkillTable());
  std::vector<std::string> out;
  for (uint32_t r = 0; r < skills->GetItemCount(); ++r) {
    const std::string* f =
        skills->GetStringFieldValue(static_cast<int>(r), CSkillTable::IconGraphFile);
    if (f && !f->empty()) out.push_back(*f);
  }
  return out;
}

Sprite* childSprite(Node* root, const std::string& name) {
  for (Node* c : root->getChildren())
    if (c->getName() == name) return dynamic_cast<Sprite*>(c);
  return nullptr;
}

class CharactersPreview : public pictures::PictureTest {
 protected:
  static void SetUpTestSuite() {
    std::vector<std::string> saved = FileUtils::instance().searchPaths();
    FileUtils::instance().setSearchPaths(gameSearchPaths());
    loaded = LoadGameTables();  // once: the tables stay loaded for the process
    FileUtils::instance().setSearchPaths(saved);
  }
  static inline int loaded = 0;

  void SetUp() override {
    PictureTest::SetUp();
    saved_ = FileUtils::instance().searchPaths();
    FileUtils::instance().setSearchPaths(gameSearchPaths());
    ASSERT_EQ(15, loaded);
    scene = pictures::solidScene(kNight);
    show(scene);
  }
  void TearDown() override {
    PictureTest::TearDown();
    FileUtils::instance().setSearchPaths(saved_);
  }
  void run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60) frame(1.0f / 60);
  }
  Scene* scene = nullptr;
  std::vector<std::string> saved_;
};

TEST_F(CharactersPreview, EveryCharacterIdlesAttacksAndIsHit) {
  std::vector<Character> list = characters();
  ASSERT_EQ(kCharacters, list.size()) << "the hero and every monster graph of the NPC table";
  for (const Character& c : list) {
    SCOPED_TRACE(c.file);
    testsupport::LogCapture log;
    NodeGraphResult g = NodeGraphReader::load(c.file);
    ASSERT_TRUE(g);
    EXPECT_TRUE(log.linesAtLeast(LogLevel::Warn).empty()) << log.all();
    Sprite* body = childSprite(g.root.get(), "body");
    Sprite* flash = childSprite(g.root.get(), "flash");
    ASSERT_TRUE(body && flash);
    // The picture came from its sheet (a missing frame leaves an empty sprite).
    EXPECT_GT(body->getContentSize().height, 200);
    EXPECT_GT(body->getContentSize().width, 200);
    EXPECT_EQ("idle", g.animationManager->getRunningSequenceName());
    for (const char* seq : {"attack", "hit"}) {
      float d = g.animationManager->getSequenceDuration(seq);
      EXPECT_GT(d, 0.2f) << seq;
      EXPECT_LT(d, 1.0f) << seq;
    }
    scene->addChild(g.root.get());

    int ended = 0;
    g.animationManager->setAnimationCompletedCallback([&] { ++ended; });
    ASSERT_TRUE(g.animationManager->runAnimationsForSequenceNamed("attack"));
    run(0.28f);  // the lunge at its furthest
    float dx = body->getPosition().x;
    if (c.hero)
      EXPECT_GT(dx, 20) << "the hero lunges right, at the monster";
    else
      EXPECT_LT(dx, -20) << "a monster lunges left, at the hero";
    run(0.4f);
    EXPECT_EQ(1, ended) << "attack ends once";
    EXPECT_EQ("idle", g.animationManager->getRunningSequenceName());

    ASSERT_TRUE(g.animationManager->runAnimationsForSequenceNamed("hit"));
    frame(1.0f / 60);
    EXPECT_GT(int(flash->getOpacity()), 150) << "the hit flashes";
    EXPECT_LT(body->getColor().g, 200) << "and tints red";
    run(0.58f);
    EXPECT_EQ(2, ended) << "hit ends once";
    EXPECT_EQ("idle", g.animationManager->getRunningSequenceName());
    EXPECT_EQ(0, int(flash->getOpacity()));
    EXPECT_EQ(255, body->getColor().g);
    g.root->removeFromParent();
  }
}

struct Cell {
  std::string name;
  Vec2 foot;
  Rect box;
  std::vector<bool> mask;  // ink around the foot point, for comparing shapes
  float r = 0, g = 0, b = 0;
};

constexpr int kMaskW = 220, kMaskH = 240;

TEST_F(CharactersPreview, ContactSheet) {
  std::vector<Character> list = characters();
  ASSERT_EQ(kCharacters, list.size());
  // The skill icons along the bottom: as the role screen shows them, and at
  // the half size of the battle's skill buttons.
  std::vector<std::string> icons = skillIcons();
  ASSERT_FALSE(icons.empty());
  std::vector<NodeGraphResult> graphs;
  for (size_t i = 0; i < icons.size(); ++i) {
    for (int half = 0; half < 2; ++half) {
      testsupport::LogCapture log;
      NodeGraphResult g = NodeGraphReader::load(icons[i]);
      ASSERT_TRUE(g) << icons[i];
      EXPECT_TRUE(log.linesAtLeast(LogLevel::Warn).empty()) << log.all();
      g.root->setPosition(70 + 120.0f * i, half ? 28 : 110);
      if (half) g.root->setScale(0.5f);
      scene->addChild(g.root.get());
      graphs.push_back(g);
    }
  }
  // Three characters a row and three rows a page, each in a holder as the
  // battle places it.
  const float cellW = 640.0f / 3, cellH = 250;
  const size_t perPage = 9;
  std::vector<Cell> cells;
  for (size_t first = 0; first < list.size(); first += perPage) {
    std::vector<Node*> holders;
    size_t end = std::min(list.size(), first + perPage);
    for (size_t i = first; i < end; ++i) {
      NodeGraphResult g = NodeGraphReader::load(list[i].file);
      ASSERT_TRUE(g) << list[i].file;
      Node* holder = Node::create();
      size_t slot = i - first;
      Vec2 foot((slot % 3 + 0.5f) * cellW, 960 - (slot / 3 + 1) * cellH + 10);
      holder->setPosition(foot);
      g.root->setPosition(0, kBattleRaise);
      g.root->setScale(kBattleScale);
      holder->addChild(g.root.get());
      scene->addChild(holder);
      holders.push_back(holder);
      graphs.push_back(g);
      cells.push_back({list[i].file, foot, Rect(), {}, 0, 0, 0});
    }
    run(0.5f);
    draw();

    for (size_t i = first; i < end; ++i) {
      Cell& c = cells[i];
      SCOPED_TRACE(c.name);
      c.box = inkBox(Rect(c.foot.x - cellW / 2, c.foot.y - 12, cellW, cellH), kNight, 30);
      // Readable on a phone: about 150 to 220 points tall at the battle's scale.
      EXPECT_GT(c.box.size.height, 140);
      EXPECT_LT(c.box.size.height, 235);
      EXPECT_GT(c.box.size.width, 110);
      // Standing on the holder: the feet (and shadow) at the foot point raised
      // by 15, the body centred over it.
      EXPECT_NEAR(c.box.minY(), c.foot.y + kBattleRaise, 14);
      EXPECT_NEAR((c.box.minX() + c.box.maxX()) / 2, c.foot.x, 45);
      // Within 96 points of the foot point each way: the battle's holders stand
      // about that far from the skill buttons and the screen's edge.
      EXPECT_GT(c.box.minX(), c.foot.x - 96);
      EXPECT_LT(c.box.maxX(), c.foot.x + 96);
      c.mask.assign(kMaskW * kMaskH, false);
      int n = 0;
      for (int y = 0; y < kMaskH; ++y)
        for (int x = 0; x < kMaskW; ++x) {
          Color4B p = at(c.foot.x - kMaskW / 2.0f + x + 0.5f, c.foot.y + y + 0.5f);
          if (pictures::near(p, kNight, 30)) continue;
          c.mask[static_cast<size_t>(y) * kMaskW + x] = true;
          c.r += p.r, c.g += p.g, c.b += p.b, ++n;
        }
      ASSERT_GT(n, 0);
      c.r /= n, c.g /= n, c.b /= n;
    }
    if (end < list.size()) {  // the last page is saved at the end of the test
      save("_" + std::to_string(first / perPage + 1));
      for (Node* h : holders) h->removeFromParent();
    }
  }
  // No two monsters alike: each pair differs in colour or in outline.
  for (size_t i = 1; i < cells.size(); ++i)
    for (size_t j = i + 1; j < cells.size(); ++j) {
      const Cell &a = cells[i], &b = cells[j];
      int both = 0, either = 0;
      for (size_t k = 0; k < a.mask.size(); ++k) {
        both += a.mask[k] && b.mask[k];
        either += a.mask[k] || b.mask[k];
      }
      float overlap = static_cast<float>(both) / std::max(1, either);
      float colour = std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                               (a.b - b.b) * (a.b - b.b));
      EXPECT_TRUE(overlap < 0.7f || colour > 30)
          << a.name << " and " << b.name << ": outline overlap " << overlap << ", colour distance "
          << colour;
    }
  // Every icon shows its picture.
  for (size_t i = 0; i < icons.size(); ++i) {
    SCOPED_TRACE(icons[i]);
    Rect box = inkBox(Rect(70 + 120.0f * i - 60, 56, 120, 110), kNight, 30);
    EXPECT_GT(box.size.width, 70);
    EXPECT_LT(box.size.width, 110);
    EXPECT_NEAR((box.minX() + box.maxX()) / 2, 70 + 120.0f * i, 3);
  }
}

// Each character at rest, mid-lunge and just hit, a row each, small: the
// lunge goes towards the foe and the blow tints the character red. Eight
// characters a page (the pages before the last as PosesMidSequence_<n>.png).
TEST_F(CharactersPreview, PosesMidSequence) {
  std::vector<Character> list = characters();
  ASSERT_EQ(kCharacters, list.size());
  const size_t perPage = 8;
  const float cellW = 640.0f / 3, cellH = 960.0f / perPage, scale = 0.25f;
  const char* poses[] = {"idle", "attack", "hit"};
  struct Shown {
    NodeGraphResult g;
    Vec2 foot;
  };
  auto measure = [&](const Vec2& foot, float& midX, float& redness) {
    Rect box = inkBox(Rect(foot.x - cellW / 2, foot.y - 4, cellW, cellH), kNight, 30);
    midX = (box.minX() + box.maxX()) / 2;
    float r = 0, g = 0;
    for (float y = box.minY() + 0.5f; y < box.maxY(); y += 1)
      for (float x = box.minX() + 0.5f; x < box.maxX(); x += 1) {
        Color4B p = at(x, y);
        if (pictures::near(p, kNight, 30)) continue;
        r += p.r, g += p.g;
      }
    redness = r / std::max(1.0f, r + g);
  };
  for (size_t first = 0; first < list.size(); first += perPage) {
    const size_t end = std::min(list.size(), first + perPage);
    std::vector<Shown> shown;
    for (size_t i = first; i < end; ++i)
      for (int pose = 0; pose < 3; ++pose) {
        NodeGraphResult g = NodeGraphReader::load(list[i].file);
        ASSERT_TRUE(g) << list[i].file;
        size_t slot = (i - first) * 3 + static_cast<size_t>(pose);
        Vec2 foot((slot % 3 + 0.5f) * cellW, 960 - (slot / 3 + 1) * cellH + 4);
        g.root->setPosition(foot);
        g.root->setScale(scale);
        scene->addChild(g.root.get());
        shown.push_back({g, foot});
      }
    // The lunge at its furthest (0.28 s), the blow just landed (0.06 s).
    for (size_t k = 1; k < shown.size(); k += 3)
      shown[k].g.animationManager->runAnimationsForSequenceNamed(poses[1]);
    run(0.22f);
    for (size_t k = 2; k < shown.size(); k += 3)
      shown[k].g.animationManager->runAnimationsForSequenceNamed(poses[2]);
    run(0.06f);
    draw();

    for (size_t i = first; i < end; ++i) {
      SCOPED_TRACE(list[i].file);
      const size_t row = (i - first) * 3;
      float idleX, idleRed, attackX, attackRed, hitX, hitRed;
      measure(shown[row].foot, idleX, idleRed);
      measure(shown[row + 1].foot, attackX, attackRed);
      measure(shown[row + 2].foot, hitX, hitRed);
      float towardsFoe = (attackX - shown[row + 1].foot.x) - (idleX - shown[row].foot.x);
      if (!list[i].hero) towardsFoe = -towardsFoe;
      EXPECT_GT(towardsFoe, 6) << "the lunge goes towards the foe";
      EXPECT_GT(hitRed, idleRed + 0.04f) << "the blow tints red";
    }
    if (end < list.size()) {  // the last page is saved at the end of the test
      save("_" + std::to_string(first / perPage + 1));
      for (Shown& sh : shown) sh.g.root->removeFromParent();
    }
  }
}

}  // namespace
}  // namespace gameassets
