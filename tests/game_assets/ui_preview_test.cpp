// The battle screen's graphs (written by tools/uigen) as the game loads them:
// every tag the battle code looks up is there with its kind, text is big
// enough to read on a phone, buttons are big enough to touch, nothing sits
// off the screen; and each graph drawn offscreen in the state a player sees
// (the HUD mid-fight over a board, the pause panel, a dialog line, the three
// tutorial cards, the skill-ready glows) into pictures/UiPreview.*.png, with
// checks on what must show where.
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "assets_support.h"
#include "engine/control_button.h"
#include "engine/file_utils.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/node_graph.h"
#include "engine/progress_timer.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "picture_support.h"

namespace gameassets {
namespace {

using namespace engine;

enum class Kind { AnyNode, Sprite, BitmapLabel, Label, MenuItem, Control };

struct Tagged {
  int tag;
  Kind kind;
};

struct GraphCheck {
  const char* file;
  std::vector<Tagged> tags;
  std::vector<int> hidden;  // tags that must load hidden (pictures code replaces)
};

std::vector<Tagged> tagged(Kind k, std::initializer_list<int> tags) {
  std::vector<Tagged> out;
  for (int t : tags) out.push_back({t, k});
  return out;
}

std::vector<Tagged> join(std::initializer_list<std::vector<Tagged>> parts) {
  std::vector<Tagged> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::vector<GraphCheck>& graphChecks() {
  static const std::vector<GraphCheck> all = {
      {"scene/GameScene.ccbi",
       join({tagged(Kind::AnyNode, {1001, 1002, 1015, 1016, 1019, 112, 111, 1082, 116, 117,
                                    1004, 1010, 120,  121,  122,  123, 124, 125,  130, 115}),
             tagged(Kind::Sprite, {1030, 1031, 1032, 1084, 1003, 1017, 1040, 1050, 1060, 2004, 2005,
                                   2006, 1009, 2001, 2002, 2003}),
             tagged(Kind::BitmapLabel, {1070, 1083, 1006, 1008, 1018, 1005, 1042, 1052, 1062, 1012,
                                        1014, 1011, 1081, 1085}),
             tagged(Kind::MenuItem, {1041, 1051, 1061, 4001}), tagged(Kind::Control, {1071})}),
       {1003, 1009, 1017, 2001, 2002, 2003, 2004, 2005, 2006, 1084, 1085}},
      {"scene/ZT.ccbi", tagged(Kind::MenuItem, {1001, 1002, 1004}), {}},
      {"scene/DH.ccbi",
       join({tagged(Kind::Sprite, {2000, 2001, 2004, 2005}), tagged(Kind::AnyNode, {2002, 2003}),
             tagged(Kind::Label, {2006, 2007, 2009})}),
       {}},
      {"GameScenehelp.ccbi", {}, {}},
      {"ItemHelp.ccbi", {}, {}},
      {"RWSXHelp.ccbi", {}, {}},
      {"effect/Effect_CD_Ready_01.ccbi", {}, {}},
      {"effect/Effect_CD_Ready_02.ccbi", {}, {}},
  };
  return all;
}

// Warnings and errors logged while alive.
struct Complaints {
  Complaints() {
    old = setLogSink([this](LogLevel level, const std::string& line) {
      if (level >= LogLevel::Warn) lines += line + "\n";
    });
  }
  ~Complaints() { setLogSink(old); }
  std::string lines;
  LogSink old;
};

bool isKind(Node* n, Kind k) {
  switch (k) {
    case Kind::AnyNode:
      return n != nullptr;
    case Kind::Sprite:
      return dynamic_cast<Sprite*>(n) != nullptr;
    case Kind::BitmapLabel:
      return dynamic_cast<LabelBMFont*>(n) != nullptr;
    case Kind::Label:
      return dynamic_cast<Label*>(n) != nullptr;
    case Kind::MenuItem:
      return dynamic_cast<MenuItem*>(n) != nullptr;
    case Kind::Control:
      return dynamic_cast<ControlButton*>(n) != nullptr;
  }
  return false;
}

void walk(Node* n, const std::function<void(Node*)>& f) {
  f(n);
  for (Node* c : n->getChildren()) walk(c, f);
}

Node* byTag(Node* root, int tag) {
  Node* found = nullptr;
  walk(root, [&](Node* n) {
    if (!found && n->getTag() == tag) found = n;
  });
  return found;
}

// Pictures and titles a button makes for itself (not the graph's nodes).
bool insideButton(Node* n) {
  for (Node* p = n->getParent(); p; p = p->getParent())
    if (dynamic_cast<MenuItem*>(p) || dynamic_cast<ControlButton*>(p)) return true;
  return false;
}

bool shown(Node* n) {
  for (; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

// The node's box on the screen (its content rectangle through its transforms).
Rect screenBox(Node* n) {
  const Size& s = n->getContentSize();
  Vec2 corners[4] = {n->convertToWorldSpace(Vec2(0, 0)), n->convertToWorldSpace(Vec2(s.width, 0)),
                     n->convertToWorldSpace(Vec2(0, s.height)),
                     n->convertToWorldSpace(Vec2(s.width, s.height))};
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const Vec2& c : corners) {
    x0 = std::min(x0, c.x), y0 = std::min(y0, c.y);
    x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

float screenScaleY(Node* n) {
  float s = 1;
  for (; n; n = n->getParent()) s *= std::fabs(n->getScaleY());
  return s;
}

class UiPreview : public pictures::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    saved_ = FileUtils::instance().searchPaths();
    FileUtils::instance().setSearchPaths(gameSearchPaths());
  }
  void TearDown() override {
    PictureTest::TearDown();
    FileUtils::instance().setSearchPaths(saved_);
  }

  // A graph's root added to `parent` (kept alive by it).
  Node* add(Node* parent, const char* file, int z = 0) {
    NodeGraphResult g = NodeGraphReader::load(file);
    EXPECT_TRUE(g) << file;
    if (!g) return nullptr;
    parent->addChild(g.root.get(), z);
    return g.root.get();
  }

  // The board as the game draws it: half-transparent cells and a jewel in each.
  void addBoard(Node* root) {
    ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("jewels2.plist"));
    SpriteBatchNode* batch = SpriteBatchNode::create("jewels2.pvr.ccz");
    ASSERT_NE(batch, nullptr);
    root->addChild(batch, 100);
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y) {
        Vec2 at(16 + 76 * x + 38, 24 + 76 * y + 38);
        Sprite* cell = Sprite::createWithSpriteFrameName("GS_JewelFrame_Pic.png");
        cell->setOpacity(128);
        cell->setPosition(at);
        batch->addChild(cell, 0);
        Sprite* jewel = Sprite::createWithSpriteFrameName(jewelFrames()[(x * 5 + y * 3) % 7]);
        jewel->setPosition(at);
        batch->addChild(jewel, 1);
      }
  }

  // What the battle code does with a hidden picture: a progress timer over it
  // in the given parent, at the picture's place.
  ProgressTimer* timerOver(Node* root, int picture, int parent, ProgressTimer::Type type,
                           float pct) {
    auto* pic = dynamic_cast<Sprite*>(byTag(root, picture));
    Node* into = byTag(root, parent);
    EXPECT_TRUE(pic && into) << picture << " " << parent;
    if (!pic || !into) return nullptr;
    ProgressTimer* t = ProgressTimer::create(Sprite::createWithSpriteFrame(pic->displayFrame()));
    t->setType(type);
    if (type == ProgressTimer::Type::Bar) {
      t->setMidpoint(Vec2(0, 0.5f));
      t->setBarChangeRate(Vec2(1, 0));
    }
    t->setPosition(pic->getPosition());
    t->setPercentage(pct);
    into->addChild(t);
    return t;
  }

  void setText(Node* root, int tag, const std::string& s) {
    auto* l = dynamic_cast<Label*>(byTag(root, tag));
    ASSERT_NE(l, nullptr) << tag;
    l->setString(s);
  }

  // The figures' graphs when they are there (another generator writes them).
  void addFigure(Node* root, int holderTag, const char* file) {
    if (!FileUtils::instance().isFileExist(file)) return;
    Node* holder = byTag(root, holderTag);
    ASSERT_NE(holder, nullptr);
    if (Node* f = add(holder, file)) {
      f->setScale(0.6f);
      f->setPositionY(f->getPositionY() + 15);
    }
  }

  Node* battleScreen(Scene* s, bool midFight, bool board = true) {
    Node* root = add(s, "scene/GameScene.ccbi");
    if (!root) return nullptr;
    if (board) addBoard(root);
    addFigure(root, 1001, "PlayerHead.ccbi");
    addFigure(root, 1002, "NpcSlime.ccbi");
    // Skill icons as the battle places them: half size, at (40, 40) of the holder.
    const char* icons[] = {"skillIcon/Fireball.ccbi", "skillIcon/Quake.ccbi",
                           "skillIcon/Heal.ccbi"};
    for (int i = 0; i < 3; ++i) {
      if (!FileUtils::instance().isFileExist(icons[i])) continue;
      if (Node* icon = add(byTag(root, 1040 + 10 * i), icons[i])) {
        icon->setScale(0.5f);
        icon->setPosition(Vec2(40, 40));
      }
    }
    float hp = midFight ? 70 : 100, npc = midFight ? 45 : 100, mp = midFight ? 60 : 0;
    timerOver(root, 1003, 1004, ProgressTimer::Type::Bar, hp);
    timerOver(root, 1009, 1010, ProgressTimer::Type::Bar, npc);
    timerOver(root, 1017, 1019, ProgressTimer::Type::Radial, mp);
    if (midFight) {
      timerOver(root, 2005, 121, ProgressTimer::Type::Radial, 40);
      timerOver(root, 2001, 123, ProgressTimer::Type::Radial, 70);
    }
    setText(root, 1006, midFight ? "84" : "120");
    setText(root, 1008, "120");
    setText(root, 1012, midFight ? "90" : "200");
    setText(root, 1014, "200");
    setText(root, 1018, midFight ? "36" : "0");
    setText(root, 1005, "12");
    setText(root, 1011, "8");
    setText(root, 1083, midFight ? "1250" : "300");
    for (int i = 0; i < 3; ++i) setText(root, 1042 + 10 * i, std::to_string(10 + 10 * i));
    if (midFight) {  // as the endless mode shows it
      byTag(root, 1084)->setVisible(true);
      byTag(root, 1085)->setVisible(true);
      setText(root, 1085, "2");
    }
    return root;
  }

  std::vector<std::string> saved_;
};

// One pass over every graph: clean load, tags and kinds, unique tags, text
// and button sizes, everything on screen.
TEST_F(UiPreview, EveryGraphKeepsItsContract) {
  for (const GraphCheck& check : graphChecks()) {
    SCOPED_TRACE(check.file);
    Complaints log;
    NodeGraphResult g = NodeGraphReader::load(check.file);
    ASSERT_TRUE(g) << log.lines;
    EXPECT_EQ(log.lines, "");
    Node* root = g.root.get();
    Scene* s = Scene::create();
    s->addChild(root);

    for (const Tagged& t : check.tags) {
      Node* n = byTag(root, t.tag);
      ASSERT_NE(n, nullptr) << "tag " << t.tag << " missing";
      EXPECT_TRUE(isKind(n, t.kind)) << "tag " << t.tag << " has the wrong kind";
    }
    for (int t : check.hidden) EXPECT_FALSE(byTag(root, t)->isVisible()) << "tag " << t;

    std::map<int, int> seen;
    walk(root, [&](Node* n) {
      if (n->getTag() != -1 && !insideButton(n)) ++seen[n->getTag()];
    });
    for (const auto& kv : seen) EXPECT_EQ(kv.second, 1) << "tag " << kv.first << " is used twice";

    walk(root, [&](Node* n) {
      if (auto* l = dynamic_cast<Label*>(n)) {
        float pts = l->getFontSize() * screenScaleY(l);
        EXPECT_GE(pts, 21.9f) << "text '" << l->getString() << "' is " << pts << " points";
      }
      if (dynamic_cast<MenuItem*>(n) || dynamic_cast<ControlButton*>(n)) {
        float h = n->getContentSize().height * screenScaleY(n);
        EXPECT_GE(h, 88) << "button tag " << n->getTag() << " is " << h << " points tall";
      }
      if (n != root && shown(n) &&
          (dynamic_cast<Sprite*>(n) || dynamic_cast<Label*>(n) || dynamic_cast<MenuItem*>(n) ||
           dynamic_cast<ControlButton*>(n))) {
        Rect b = screenBox(n);
        // Graphs made to be placed by code (the glows) are drawn around 0, 0.
        if (std::string(check.file).rfind("effect/", 0) == 0) b.origin = b.origin + Vec2(320, 480);
        EXPECT_TRUE(b.minX() >= -1 && b.minY() >= -1 && b.maxX() <= 641 && b.maxY() <= 961)
            << "tag " << n->getTag() << " at " << b.minX() << "," << b.minY() << " .. " << b.maxX()
            << "," << b.maxY() << " leaves the screen";
      }
    });
  }
}

TEST_F(UiPreview, BattleScreenMidFight) {
  Scene* s = Scene::create();
  Node* root = battleScreen(s, true);
  ASSERT_NE(root, nullptr);
  show(s);

  // Bars fill from the left: full colour inside the value, the dark trough past it.
  auto green = [](Color4B c) { return c.g > c.r + 40 && c.g > c.b + 40; };
  auto red = [](Color4B c) { return c.r > c.g + 60 && c.r > c.b + 60; };
  auto dark = [](Color4B c) { return c.r < 60 && c.g < 60 && c.b < 70; };
  EXPECT_TRUE(green(at(60, 852))) << "player bar at 20%";
  EXPECT_TRUE(dark(at(210, 852))) << "player bar at 90%";
  EXPECT_TRUE(red(at(430, 852))) << "monster bar at 15%";
  EXPECT_TRUE(dark(at(590, 852))) << "monster bar at 90%";
  // The mana circle sweeps clockwise from the top: 60% covers three o'clock,
  // not ten o'clock.
  Color4B east = at(356, 836), west = at(290, 850);
  EXPECT_GT(east.b, east.r + 60) << "mana at 25%";
  EXPECT_LT(west.b, 90) << "mana at 85%";
  // A skill cooling down is shaded against a ready one, at the same spot.
  Color4B ready = at(222 + 20, 724 + 30), cooling = at(320 + 20, 724 + 30);
  EXPECT_LT(cooling.r + cooling.g + cooling.b, (ready.r + ready.g + ready.b) * 0.7f);
  // The numbers are drawn: light ink on the time plate and the coin plate.
  Color4B ink(255, 246, 224, 255);
  EXPECT_GT(count(Rect(436, 905, 80, 26), ink, 60), 20) << "time label";
  EXPECT_GT(count(Rect(148, 905, 80, 26), Color4B(255, 201, 60, 255), 60), 20) << "coins";
  // The drop box, once shown, sits on its plate.
  EXPECT_GT(count(Rect(270, 904, 32, 28), Color4B(216, 128, 64, 255), 60), 20) << "drop box";
  // The board keeps its frame clear above it: the HUD starts at y 640.
  EXPECT_TRUE(pictures::near(at(320, 636), at(200, 636), 30));
}

TEST_F(UiPreview, BattleScreenAtStart) {
  Scene* s = Scene::create();
  ASSERT_NE(battleScreen(s, false), nullptr);
  show(s);
  // Without the endless mode the drop box and its plate stay away.
  EXPECT_EQ(count(Rect(264, 896, 116, 44), Color4B(168, 98, 12, 255), 40), 0);
  // Full bars end to end.
  EXPECT_GT(at(225, 852).g, at(225, 852).r + 40);
  EXPECT_GT(at(600, 852).r, at(600, 852).g + 60);
}

TEST_F(UiPreview, PausePanelAsTheBattleShowsIt) {
  Scene* s = Scene::create();
  ASSERT_NE(battleScreen(s, true), nullptr);
  Node* panel = add(s, "scene/ZT.ccbi", 10);
  ASSERT_NE(panel, nullptr);
  Node* resume = byTag(panel, 1001);
  Node* leave = byTag(panel, 1004);
  resume->setPositionY(resume->getPositionY() - 90);
  byTag(panel, 1002)->setVisible(false);
  leave->setPositionY(leave->getPositionY() + 90);
  show(s);
  EXPECT_NEAR(resume->getPositionY(), 510, 1);
  EXPECT_NEAR(leave->getPositionY(), 390, 1);
  Color4B go = at(220, 500), stop = at(220, 380);
  EXPECT_GT(go.g, go.r + 40) << "resume is green";
  EXPECT_GT(stop.r, stop.g + 60) << "leave is red";
  // The buttons do not touch: the panel shows between them.
  Color4B gap = at(320, 450);
  EXPECT_FALSE(gap.g > gap.r + 40 || gap.r > gap.g + 60);
}

TEST_F(UiPreview, DialogLineOnTheLeft) {
  // The opening dialog comes before the board.
  Scene* s = Scene::create();
  ASSERT_NE(battleScreen(s, false, false), nullptr);
  Node* d = add(s, "scene/DH.ccbi", 10);
  ASSERT_NE(d, nullptr);
  Director::instance().runWithScene(s);
  frame(0);
  // As the dialog shows a line spoken on side 0 with more to come.
  for (int t : {2001, 2005, 2007}) byTag(d, t)->setVisible(false);
  setText(d, 2006, "Hero");
  setText(d, 2009, "The slimes came down from the hills last night. Let us clear the way!");
  addFigure(d, 2003, "PlayerHead.ccbi");
  for (int i = 0; i < 30; ++i) frame(1.0f / 30);
  draw();
  // The speaker's side is lit, the other is not.
  Color4B lit = at(60, 470), unlit = at(580, 470);
  EXPECT_GT(lit.r + lit.g, unlit.r + unlit.g + 40);
  // Dark text on the light box.
  EXPECT_GT(count(Rect(60, 150, 520, 80), Color4B(42, 21, 64, 255), 60), 200);
  // The name on its plate and the "more" marker.
  EXPECT_GT(count(Rect(120, 276, 100, 32), Color4B(255, 242, 168, 255), 70), 20);
  EXPECT_GT(count(Rect(560, 50, 36, 36), Color4B(255, 201, 60, 255), 70), 30);
}

// The last line, spoken by a monster on side 1: mirrored to face the player.
TEST_F(UiPreview, DialogLastLineOnTheRight) {
  Scene* s = Scene::create();
  ASSERT_NE(battleScreen(s, false, false), nullptr);
  Node* d = add(s, "scene/DH.ccbi", 10);
  ASSERT_NE(d, nullptr);
  Director::instance().runWithScene(s);
  frame(0);
  for (int t : {2000, 2004, 2006}) byTag(d, t)->setVisible(false);
  setText(d, 2007, "Slime");
  setText(d, 2009, "Blub! You shall not pass!");
  byTag(d, 2002)->setScaleX(-1);
  addFigure(d, 2002, "NpcSlime.ccbi");
  for (int i = 0; i < 30; ++i) frame(1.0f / 30);
  draw();
  Color4B lit = at(580, 470), unlit = at(60, 470);
  EXPECT_GT(lit.r + lit.g, unlit.r + unlit.g + 40);
  EXPECT_GT(count(Rect(420, 276, 100, 32), Color4B(255, 242, 168, 255), 70), 20) << "name";
  EXPECT_GT(count(Rect(560, 50, 36, 36), Color4B(255, 201, 60, 255), 70), 30) << "last mark";
}

// The tutorial cards: "in" shows the card, "out" takes it away and completes.
TEST_F(UiPreview, TutorialCards) {
  for (const char* file : {"GameScenehelp.ccbi", "ItemHelp.ccbi", "RWSXHelp.ccbi"}) {
    SCOPED_TRACE(file);
    Scene* s = Scene::create();
    ASSERT_NE(battleScreen(s, false), nullptr);
    NodeGraphResult g = NodeGraphReader::load(file);
    ASSERT_TRUE(g);
    s->addChild(g.root.get(), 10);
    int ended = 0;
    AnimationManager* am = g.animationManager.get();
    am->setAnimationCompletedCallback([&] { ++ended; });
    Director::instance().runWithScene(s);
    frame(0);
    am->runAnimationsForSequenceNamed("in");
    for (int i = 0; i < 30; ++i) frame(1.0f / 30);
    draw();
    std::string name(file);
    save("." + name.substr(0, name.find('.')));
    // "in" has ended and the card idles.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(am->getRunningSequenceName(), "idle");
    // The card is up: its face in the middle, the red title ribbon on top.
    Color4B face = at(560, 615), ribbon = at(200, 800);
    EXPECT_TRUE(pictures::near(face, Color4B(62, 42, 108, 255), 40))
        << int(face.r) << "," << int(face.g) << "," << int(face.b);
    EXPECT_GT(ribbon.r, ribbon.g + 60);
    // Captions are drawn in the light ink.
    EXPECT_GT(count(Rect(300, 300, 300, 400), Color4B(255, 246, 224, 255), 50), 400);

    // "out" ends once and nothing follows it.
    ended = 0;
    am->runAnimationsForSequenceNamed("out");
    for (int i = 0; i < 20; ++i) frame(1.0f / 30);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(am->getRunningSequenceName(), "");
    Node* card = nullptr;
    walk(g.root.get(), [&](Node* n) {
      if (n->getName() == "card") card = n;
    });
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->getDisplayedOpacity(), 0);
  }
}

// The skill-ready glows play by themselves, round the buttons they are put on.
TEST_F(UiPreview, SkillReadyGlows) {
  Scene* s = Scene::create();
  Node* root = battleScreen(s, false);
  ASSERT_NE(root, nullptr);
  show(s);
  Color4B before = at(222, 774);
  std::vector<AnimationManager*> managers;
  for (int i = 0; i < 3; ++i) {
    Node* slot = byTag(root, 1041 + 10 * i);
    Node* fx = add(byTag(root, 112), "effect/Effect_CD_Ready_01.ccbi");
    ASSERT_NE(fx, nullptr);
    fx->setPosition(slot->getPosition());
    managers.push_back(AnimationManager::forNode(fx));
    Node* npc = add(byTag(root, 111), "effect/Effect_CD_Ready_02.ccbi");
    ASSERT_NE(npc, nullptr);
    npc->setPosition(byTag(root, 1030 + i)->getPosition());
    managers.push_back(AnimationManager::forNode(npc));
  }
  for (int i = 0; i < 24; ++i) frame(1.0f / 30);  // the glow near its brightest
  draw();
  Color4B glow = at(222, 774);
  EXPECT_GT(glow.r + glow.g, before.r + before.g + 30) << "the rim above skill 0 glows";
  for (int i = 0; i < 150; ++i) frame(1.0f / 30);
  for (AnimationManager* m : managers) EXPECT_EQ(m->getRunningSequenceName(), "loop");
}

// The kit's buttons in their states, drawn side by side: pressed is darker,
// disabled and locked lose their colour, so nobody mistakes them for live.
TEST_F(UiPreview, ButtonStates) {
  ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("scene/UI.plist"));
  Scene* s = pictures::solidScene(Color4B(35, 22, 64, 255));
  const char* bases[] = {"UI_Button_Green", "UI_Button_Blue", "UI_Button_Red",
                         "UI_Button_Small", "UI_Icon_Pause",  "UI_Icon_Help"};
  const char* states[] = {"", "_Down", "_Grey", "_Locked"};
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 4; ++c) {
      std::string name = std::string(bases[r]) + states[c] + ".png";
      if ((r == 2 || r >= 4) && c == 3) continue;  // red and the icons have no locked look
      Sprite* sp = Sprite::createWithSpriteFrameName(name);
      sp->setScale(0.5f);
      sp->setPosition(Vec2(80 + 160 * c, 880 - 150 * r));
      s->addChild(sp);
    }
  show(s);
  auto saturation = [](Color4B p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}); };
  auto brightness = [](Color4B p) { return p.r + p.g + p.b; };
  for (int r = 0; r < 4; ++r) {  // sample each button's face left of its middle
    SCOPED_TRACE(bases[r]);
    float y = 880 - 150 * r + 6, left = r == 3 ? 35 : 45;
    Color4B normal = at(80 - left, y), down = at(240 - left, y), grey = at(400 - left, y);
    EXPECT_GT(saturation(normal), 80);
    EXPECT_LT(brightness(down), brightness(normal));
    EXPECT_LT(saturation(grey), 16);
    EXPECT_LT(brightness(grey), brightness(normal));
    if (r != 2) {  // red has no locked look
      Color4B face = at(560 - left, y);
      EXPECT_LT(saturation(face), 16);
      // The lock stands out in the middle, where the face is otherwise plain.
      Rect lock(548, y - 20, 24, 28), plain(560 - left - 4, y - 20, 8, 28);
      EXPECT_GT(lock.size.width * lock.size.height - count(lock, face, 30), 150);
      EXPECT_LT(plain.size.width * plain.size.height - count(plain, face, 30), 10);
    }
  }
}

}  // namespace
}  // namespace gameassets
