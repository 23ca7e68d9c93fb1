// Items and equipment filled from their table rows: texts through the text
// table, the mode column, prices and bonuses, and IDs or text IDs without rows.
#include "Item.h"

#include <gtest/gtest.h>

#include "Equip.h"
#include "battle_fixture.h"

namespace {

using testsupport::LoadTable;

class ItemsAndEquipment : public battletest::BattleTest {
 protected:
  void LoadTables() override {
    BattleTest::LoadTables();
    LoadTable(GetTxtInfoTable(), "TxtInfo.txt",
              {"1001\tPotion", "1002\tHeals you", "1101\tHelmet", "1102\tSturdy"});
    // ID, name, mode + 1, description, icon, item effect, buffer effect, cost
    LoadTable(
        GetItemInfoTable(), "ItemInfo.txt",
        {"101\t1001\t1\t1002\titem_potion.png\t-1\t15\t300", "102\t999\t2\t998\t\t1\t-1\t50"});
    // ID, -, name, type + 1, description, icon, heads x3, dress, HP, MP, attack, cost
    LoadTable(GetEquipInfoTable(), "EquipInfo.txt",
              {"1\t0\t1101\t1\t1102\thelmet.png\t\t\t\t\t40\t5\t3\t900",
               "2\t0\t997\t2\t996\t\t\t\t\t\t\t\t\t"});
  }
};

TEST_F(ItemsAndEquipment, ItemReadsItsRow) {
  CItem item;
  EXPECT_TRUE(item.init(101));
  EXPECT_EQ(101, item.m_nID);
  EXPECT_EQ("Potion", item.m_strName);
  EXPECT_EQ("Heals you", item.m_strDesc);
  EXPECT_EQ("item_potion.png", item.m_strIcon);
  EXPECT_EQ(ITEM_MODE_STORY + 1, item.m_nMode);
  EXPECT_EQ(300, item.m_nCost);
  EXPECT_EQ(0, item.m_nCount);  // the owner sets it
}

TEST_F(ItemsAndEquipment, TextIDsWithoutRowsGiveEmptyTexts) {
  CItem item;
  EXPECT_TRUE(item.init(102));
  EXPECT_EQ("", item.m_strName);
  EXPECT_EQ("", item.m_strDesc);
  EXPECT_EQ("", item.m_strIcon);
  EXPECT_EQ(ITEM_MODE_ENDLESS + 1, item.m_nMode);
  CEquip equip;
  EXPECT_TRUE(equip.init(2));
  EXPECT_EQ("", equip.m_strName);
  EXPECT_EQ("", equip.m_strDesc);
  // Empty bonus cells read the schema default 0.
  EXPECT_EQ(0, equip.m_nHP);
  EXPECT_EQ(0, equip.m_nMP);
  EXPECT_EQ(0, equip.m_nAttack);
  EXPECT_EQ(0, equip.m_nCost);
}

TEST_F(ItemsAndEquipment, EquipmentReadsItsRow) {
  CEquip equip;
  EXPECT_TRUE(equip.init(1));
  EXPECT_EQ("Helmet", equip.m_strName);
  EXPECT_EQ("Sturdy", equip.m_strDesc);
  EXPECT_EQ("helmet.png", equip.m_strIcon);
  EXPECT_EQ(40, equip.m_nHP);
  EXPECT_EQ(5, equip.m_nMP);
  EXPECT_EQ(3, equip.m_nAttack);
  EXPECT_EQ(900, equip.m_nCost);
}

TEST_F(ItemsAndEquipment, MissingRowsKeepTheConstructedValues) {
  testsupport::LogCapture log;
  CItem item;
  EXPECT_TRUE(item.init(555));
  EXPECT_EQ(555, item.m_nID);
  EXPECT_EQ(-1, item.m_nMode);  // offered in no mode
  EXPECT_EQ("", item.m_strName);
  CEquip equip;
  EXPECT_TRUE(equip.init(77));
  EXPECT_EQ(1, equip.m_nHP);
  EXPECT_EQ(0, equip.m_nCost);
  EXPECT_TRUE(log.contains("555"));
  EXPECT_TRUE(log.contains("77"));
}

}  // namespace
