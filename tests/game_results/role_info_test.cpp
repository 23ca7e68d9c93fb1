// The hero screen on the shipped tables: choosing skills with the
// three-skill rule, wearing one piece of each kind and the values it changes
// (also in the next battle), buying with diamonds through the message box,
// the guide on first use and the way back; with pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Battle.h"
#include "ChapterScene.h"
#include "Character.h"
#include "GameDialog.h"
#include "GameMessageBox.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "Notify.h"
#include "PlayerAttrib.h"
#include "RoleInfoScene.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "engine/label.h"
#include "engine/settings_store.h"
#include "engine/sprite.h"
#include "screen_pictures.h"

namespace {

// The first kind's pieces in table order: 1, 2, 3, 10.
class RoleInfoTest : public testsupport::ScreenPictureTest {
 protected:
  // The guide is marked as seen so that it does not open over the screen and take the touches; the
  // guide's own test sets the flag back to false.
  void SetUp() override {
    ScreenPictureTest::SetUp();
    launch();
    engine::SettingsStore::instance().setBool("rwsxGuide", true);
    stages().setGameMode(ITEM_MODE_STORY);
  }
  CStageService& stages() { return *CSingleton<CStageService>::g_pSingleton; }
  CGlobalConfig& config() { return *CSingleton<CGlobalConfig>::g_pSingleton; }
  CPlayerAttrib& player() { return *g_playerAttribute; }
  // The centre of visible cell i of the table.
  engine::Vec2 cellAt(int i) { return engine::Vec2(16 + 150 * i + 75, 252 + 82); }
  // Takes the index in the table, while cellAt and markBox work out places on the screen. The two
  // agree only as long as the table has not been scrolled. The result is null if the cell is of
  // another type.
  CRoleInfoCell* cell(int i) {
    return dynamic_cast<CRoleInfoCell*>(current<CRoleInfoScene>()->table()->cellAtIndex(i));
  }
  std::string text(int tag) { return nodeAs<engine::Label>(tag)->getString(); }
  // Where visible cell i's in-use mark is drawn.
  engine::Rect markBox(int i) {
    // A box of 30 points centred on the mark, which is 110 points right of the cell's left edge
    // and 126 above its bottom. For cell 1 it starts at (261, 363).
    return engine::Rect(16 + 150 * i + 110 - 15, 252 + 126 - 15, 30, 30);
  }
  // The configured values already contain the bonuses of what is worn, so each bonus is subtracted
  // before its slot is set to -1. Clearing the slot alone would leave the bonus in the values for
  // good and spoil the sums of the tests.
  void wearNothing() {
    for (int k = 0; k < 3; ++k) {
      const int worn = player().m_arrEquipedEquip[k];
      if (worn == -1) continue;
      config().setPlayerHp(config().getPlayerHp() - stages().getEquipHP(worn));
      config().setPlayerMaxMp(config().getPlayerMaxMp() - stages().getEquipMP(worn));
      config().setPlayerAttack(config().getPlayerAttack() - stages().getEquipAttack(worn));
      player().m_arrEquipedEquip[k] = -1;
    }
  }
};

TEST_F(RoleInfoTest, AFourthSkillReplacesTheReplacementSkillAndTheCountStaysThree) {
  // Four skills are made usable but three are worn, so that skill 5 is the one that finds no free
  // place.
  for (int s : {2, 3, 4, 5}) player().AddCanUsedSkill(s);
  player().m_vecEquipedSkill.clear();
  for (int s : {2, 3, 4}) player().addEquipedSkill(ITEM_MODE_STORY, s);
  CRoleInfoScene* screen = showScreen<CRoleInfoScene>();
  ASSERT_NE(nullptr, screen);
  settle();
  const std::vector<int> usable = player().m_vecCanUseSkill;
  // On opening, the first worn skill is the one to give way. It is read now because the touch
  // below removes it from the list.
  const int first = player().m_vecEquipedSkill.front();
  EXPECT_EQ(first, screen->replacementSkill());
  // Cells follow the order of the usable skills, so a skill's position in that list is its cell's
  // index.
  const int fifth = static_cast<int>(std::find(usable.begin(), usable.end(), 5) - usable.begin());
  ASSERT_LT(fifth, 4) << "skill 5 is in the first page of cells";
  // The touch positions hold for an unscrolled table, so the cell has to be among the first four,
  // which take up 4 x 150 = 600 points.
  snap("skills");
  EXPECT_TRUE(cell(fifth)->m_pNotInUseMark->isVisible());

  tapAt(cellAt(fifth));
  std::vector<int> worn = player().m_vecEquipedSkill;
  EXPECT_EQ(3u, worn.size());
  EXPECT_NE(worn.end(), std::find(worn.begin(), worn.end(), 5));
  EXPECT_EQ(worn.end(), std::find(worn.begin(), worn.end(), first)) << "the replacement went out";
  // The skill just chosen is now the next to give way, not the oldest of those left.
  EXPECT_EQ(5, screen->replacementSkill());
  EXPECT_TRUE(cell(fifth)->m_bInUse);
  EXPECT_EQ(std::string(GetSkillName(5)), text(1012));
  EXPECT_EQ(3, engine::SettingsStore::instance().getInt("equipedSkillCount"));

  // Taking the replacement out, then choosing another with two worn: three
  // again, and the new one is the replacement.
  tapAt(cellAt(fifth));
  EXPECT_EQ(2u, player().m_vecEquipedSkill.size());
  // Taking out the replacement skill leaves none marked, shown as -1, and the two remaining skills
  // stay worn.
  EXPECT_EQ(-1, screen->replacementSkill());
  const int back =
      static_cast<int>(std::find(usable.begin(), usable.end(), first) - usable.begin());
  tapAt(cellAt(back));
  // With two worn there is a free place, so nothing is pushed out this time; the skill that went
  // out earlier comes back.
  EXPECT_EQ(3u, player().m_vecEquipedSkill.size());
  EXPECT_EQ(first, screen->replacementSkill());
}

TEST_F(RoleInfoTest, WearingAPieceChangesTheValuesAndTheNextBattlesPlayer) {
  wearNothing();
  player().setEquipMap(1);
  player().setEquipMap(2);
  // Taken with all slots empty, so these are the bare values against which each bonus is measured.
  const int hp = config().getPlayerHp(), attack = config().getPlayerAttack();
  ASSERT_NE(nullptr, showScreen<CRoleInfoScene>());
  ASSERT_TRUE(tap(1111));
  EXPECT_EQ(1, current<CRoleInfoScene>()->currentTab());
  EXPECT_EQ(std::to_string(attack), text(1009));
  EXPECT_EQ(std::string(GetEquipName(1)), text(1012)) << "the first piece is shown at once";

  tapAt(cellAt(0));
  EXPECT_EQ(1, player().m_arrEquipedEquip[0]);
  // An empty slot is stored as -1, so the default is -7: a missing entry cannot pass for a piece
  // that was taken off.
  EXPECT_EQ(1, engine::SettingsStore::instance().getInt("equipedEquipType0", -7));
  EXPECT_EQ(attack + 5, config().getPlayerAttack());
  EXPECT_EQ(std::to_string(attack + 5), text(1009));
  EXPECT_EQ(engine::Color3B(255, 0, 0), nodeAs<engine::Label>(1009)->getColor());

  // B replaces A in the slot: A's bonus goes, B's comes.
  tapAt(cellAt(1));
  EXPECT_EQ(2, player().m_arrEquipedEquip[0]);
  // Piece 1 gives 5 and piece 2 gives 10. A swap that forgot to take off the first bonus would end
  // at 15 above the bare value.
  EXPECT_EQ(attack + 10, config().getPlayerAttack());
  EXPECT_EQ(hp, config().getPlayerHp());
  EXPECT_FALSE(cell(0)->m_bInUse);
  EXPECT_TRUE(cell(1)->m_bInUse);
  settle();
  snap("weapons");
  const engine::Color4B tick(82, 201, 74, 255);
  EXPECT_GT(countNear(markBox(1), tick, 50), 100) << "the worn piece's green tick";
  EXPECT_LT(countNear(markBox(0), tick, 50), 20) << "no tick on the piece taken off";
  // The third cell starts at 16 + 2 x 150 = 316; the area keeps 20 points inside its edges.
  EXPECT_GT(variety(engine::Rect(16 + 300 + 20, 252 + 20, 110, 120)), 8) << "a priced piece";

  stages().m_nChapterID = 1;
  // At difficulty 1 the stage id and the stage info id are the same number, so one assignment
  // serves both.
  stages().m_nStageID = stages().m_nStageInfoID = 110;
  stages().m_nDifficulty = 1;
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  // The old player is released first, so that init has to build one from the values as they are
  // now.
  battle->playerRelease();
  battle->init(ITEM_MODE_STORY);
  ASSERT_NE(nullptr, battle->getPlayer());
  EXPECT_EQ(attack + 10 - 5, battle->getPlayer()->m_nAttack)
      << "the battle starts from the worn values";
  battle->playerRelease();

  // Touching the worn piece again takes it off.
  tapAt(cellAt(1));
  EXPECT_EQ(-1, player().m_arrEquipedEquip[0]);
  EXPECT_EQ(-1, engine::SettingsStore::instance().getInt("equipedEquipType0", -7));
  // Back at the bare value, which shows that the bonus taken off is the same as the one put on.
  EXPECT_EQ(attack, config().getPlayerAttack());
  EXPECT_EQ(std::to_string(attack), text(1009));

  // Armour changes hit points and charms mana.
  player().setEquipMap(4);
  player().setEquipMap(7);
  // Read before any charm is worn; the armour put on next must not count towards it.
  const int mp = config().getPlayerMaxMp();
  ASSERT_TRUE(tap(1112));
  // Slots and tabs go by kind: cell 0 is now piece 4, the first of the armour, and under the next
  // tab it is piece 7, the first of the charms.
  tapAt(cellAt(0));
  EXPECT_EQ(hp + stages().getEquipHP(4), config().getPlayerHp());
  EXPECT_EQ(std::to_string(hp + stages().getEquipHP(4)), text(1007));
  ASSERT_TRUE(tap(1113));
  tapAt(cellAt(0));
  EXPECT_EQ(mp + stages().getEquipMP(7), config().getPlayerMaxMp());
  EXPECT_EQ(std::to_string(mp + stages().getEquipMP(7)), text(1008));
}

TEST_F(RoleInfoTest, BuyingWithJustEnoughDiamondsAndTooFew) {
  wearNothing();
  // Pieces 3 and 10 must not be owned, or touching their cells would wear them instead of offering
  // them. They stand in cells 2 and 3, as the first kind is listed as 1, 2, 3, 10.
  player().m_mapEquip.erase(3);
  player().m_mapEquip.erase(10);
  const int price = static_cast<int>(GetEquipCost(3));
  // Exactly the price is the lowest balance that may buy, and it has to end at 0.
  player().m_nDiamond = price;
  ASSERT_NE(nullptr, showScreen<CRoleInfoScene>());
  ASSERT_TRUE(tap(1111));
  EXPECT_TRUE(cell(2)->m_pPrice->isVisible());
  EXPECT_EQ(std::to_string(price), cell(2)->m_pPrice->getString());
  tapAt(cellAt(2));
  EXPECT_EQ(std::string(GetEquipName(3)), text(1012));
  EXPECT_NE(std::string::npos,
            text(1013).find("Attack +" + std::to_string(stages().getEquipAttack(3))))
      << "what it adds shows before buying: " << text(1013);
  CGameMessageBox* box = FindLayerOfType<CGameMessageBox>(current<CRoleInfoScene>());
  ASSERT_NE(nullptr, box);
  EXPECT_TRUE(node(103, box)->isVisible()) << "the purchase page";
  settle();
  snap("buying");
  // The tag is looked up inside the box, so a node of the screen behind it with the same number
  // cannot be hit instead.
  ASSERT_TRUE(tap(1001, box));
  EXPECT_EQ(1u, player().m_mapEquip.count(3));
  EXPECT_EQ(-1, player().m_arrEquipedEquip[0]) << "bought, not worn";
  EXPECT_EQ(0, player().m_nDiamond);
  EXPECT_EQ(0, engine::SettingsStore::instance().getInt("playerDiamond", -1));
  EXPECT_EQ("0", text(1006));
  EXPECT_TRUE(cell(2)->m_bHave);
  EXPECT_FALSE(cell(2)->m_bInUse);
  EXPECT_FALSE(cell(2)->m_pPrice->isVisible());

  // One diamond short is the highest balance that must be refused.
  player().m_nDiamond = static_cast<int>(GetEquipCost(10)) - 1;
  // Both answers must leave the piece unbought and the balance untouched.
  for (int answer : {1001, 1002}) {
    tapAt(cellAt(3));
    // Searched for again after each touch: a pointer kept from the box answered before may no
    // longer be valid.
    box = FindLayerOfType<CGameMessageBox>(current<CRoleInfoScene>());
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(node(101, box)->isVisible()) << "the not-enough-diamonds page";
    ASSERT_TRUE(tap(answer, box));
    EXPECT_EQ(0u, player().m_mapEquip.count(10));
    EXPECT_EQ(static_cast<int>(GetEquipCost(10)) - 1, player().m_nDiamond);
  }
}

// The table lies on its strip's face (the strip keeps 9 points of rim round
// it), so the first and last cells leave the rim showing.
TEST_F(RoleInfoTest, TheTableSitsInsideItsPanel) {
  player().m_vecCanUseSkill = {1, 2, 3, 4, 5, 51};  // more cells than fit
  ASSERT_NE(nullptr, showScreen<CRoleInfoScene>());
  engine::Node* panel = nullptr;
  for (engine::Node* n : node(1012)->getParent()->getChildren())
    if (n->getName() == "table panel") panel = n;
  ASSERT_NE(nullptr, panel);
  auto box = [](engine::Node* n) { return worldBox(n); };
  const engine::Rect outer = box(panel);
  // As with other stretched pictures, the rim scales with the panel: at a scale of 2 the 9 points
  // become 18 on each side.
  const float sx = 9 * panel->getScaleX(), sy = 9 * panel->getScaleY();
  const engine::Rect face(outer.minX() + sx, outer.minY() + sy, outer.size.width - 2 * sx,
                          outer.size.height - 2 * sy);
  const engine::Rect table = box(current<CRoleInfoScene>()->table());
  EXPECT_TRUE(face.containsPoint(engine::Vec2(table.minX(), table.minY())) &&
              face.containsPoint(engine::Vec2(table.maxX(), table.maxY())))
      << "the table at (" << table.minX() << ", " << table.minY() << ") to (" << table.maxX()
      << ", " << table.maxY() << ") leaves its panel's face (" << face.minX() << ", " << face.minY()
      << ") to (" << face.maxX() << ", " << face.maxY() << ")";
  settle();
  snap("table in its panel");
  // The rim left of the first cell is drawn, not covered by it.
  EXPECT_GT(variety(engine::Rect(outer.minX(), 300, 12, 60), 1), 2) << "the strip's left rim";
}

TEST_F(RoleInfoTest, ADragAcrossTheCellsScrollsWithoutTouchingThem) {
  player().m_vecCanUseSkill = {1, 2, 3, 4, 5, 51};  // more cells than fit
  // A copy, so that a skill chosen by mistake during the drag shows up as a difference.
  const std::vector<int> worn = player().m_vecEquipedSkill;
  ASSERT_NE(nullptr, showScreen<CRoleInfoScene>());
  const float before = current<CRoleInfoScene>()->table()->getContentOffset().x;
  host().drag(cellAt(2), cellAt(2) + engine::Vec2(-140, 0), 8);
  frames(30);
  EXPECT_EQ(worn, player().m_vecEquipedSkill) << "the drag chose nothing";
  // Dragging to the left makes the offset smaller. The margin of 20 is well under the 140 dragged,
  // so the test asks for a real scroll without fixing its exact length.
  EXPECT_LT(current<CRoleInfoScene>()->table()->getContentOffset().x, before - 20);
}

TEST_F(RoleInfoTest, TheGuideOnFirstUseAndTheWayBack) {
  // Undoes what SetUp stored, and does so before the screen opens, since that is when the guide is
  // decided on.
  engine::SettingsStore::instance().setBool("rwsxGuide", false);
  ASSERT_NE(nullptr, showScreen<CRoleInfoScene>());
  EXPECT_NE(nullptr, current<CRoleInfoScene>()->getChildByTag(kGameGuideTag));
  // The flag is already stored while the guide is still up, so it counts as seen even if it is not
  // followed to its end.
  EXPECT_TRUE(engine::SettingsStore::instance().getBool("rwsxGuide", false));
  settle();
  snap("guide");
  GameEvents::PostGuideEnd();
  // The guide is looked for again only after a couple of frames, which gives its removal time to
  // happen.
  frames(2);
  EXPECT_EQ(nullptr, current<CRoleInfoScene>()->getChildByTag(kGameGuideTag));

  pressBack();
  settle();
  ASSERT_NE(nullptr, current<CRoleInfoScene>()) << "the back key stays";
  // Set while the screen is already open: the way back is chosen when the button is touched, not
  // when the screen is made.
  player().m_nRoleInfoReturnScene = RETURN_TO_CHAPTER;
  ASSERT_TRUE(tap(1000));
  settle();
  EXPECT_NE(nullptr, current<CChapterScene>());
}

}  // namespace
