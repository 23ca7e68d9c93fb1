// The stage service over the fixture tables: chapter and stage queries, the
// next-stage choice, the story's last stage, dialog lists, item and equipment
// lists, images with the configuration's fallbacks, and the endless prize
// draw with its thresholds, fallback group and same-second reseeding.
#include <cstdlib>

#include "engine/clock.h"
#include "engine_test_env.h"
#include "progress_fixture.h"

namespace progresstest {
namespace {

// Checks one service object, stage_, by asking it questions and comparing the answers with rows
// known in advance. Some answers depend only on the arguments, others on position fields such as
// m_nChapterID, m_nStageID and m_nStageInfoID, which a test must set before it asks. Tests that
// need damaged or special rows load their own table before the queries concerned. Asserts that bad
// lookups will raise are announced at the top of a test, and a log capture is in place before
// messages are checked. The prize test also pins the engine clock, which TearDown returns to
// system time.
class StageServiceTest : public ProgressTest {
 protected:
  void TearDown() override {
    engine::Clock::useSystem();
    ProgressTest::TearDown();
  }
};

TEST_F(StageServiceTest, ChapterAndStageQueries) {
  testsupport::expectAsserts(
      2, "the missing chapter and the missing fourth row read rows out of range");
  CStageService& s = *stage_;
  EXPECT_EQ(3, s.getChapterCountByMode(0));
  EXPECT_EQ(1, s.getFirstChapterID());
  EXPECT_EQ(110, s.getFirstStageID(1));
  EXPECT_EQ(210, s.getFirstStageID(2));
  EXPECT_EQ(130, s.getStageID(1, 2));
  EXPECT_EQ(0, s.getStageID(1, 3)) << "an empty cell reads the default";
  EXPECT_EQ(3, s.getStageCount(1));
  EXPECT_EQ(2, s.getStageCount(2));
  testsupport::LogCapture log;
  EXPECT_EQ(-1, s.getStageID(9, 0)) << "missing chapter";
  EXPECT_EQ(-1, s.getStageCount(4)) << "no fourth row";
  EXPECT_STREQ("The Meadow", s.getChapterName(1));
  EXPECT_EQ(nullptr, s.getChapterName(3)) << "negative text ID";
  EXPECT_EQ(nullptr, s.getChapterName(7)) << "missing chapter";

  // The stage count is read by row position, whatever the ID in the row.
  LoadTable(GetChapterListTable(), "ChapterList.txt", {"1\t3\t110\t120\t130", "7\t2\t210\t220"});
  // A lookup by ID 2 would find no row now; the second row, whose ID is 7, gives 2.
  EXPECT_EQ(2, s.getStageCount(2));
}

TEST_F(StageServiceTest, NextStageAndLastStage) {
  testsupport::expectAsserts(1, "chapter 9 does not exist: its row is out of range");
  CStageService& s = *stage_;
  // A next of -1 does not by itself mean the story is over: 130 ends chapter 1 and 310 ends
  // chapter 3, yet only 310 counts as last. Stage 210 under chapter 1 gives -1 rather than 220, so
  // the search stays in the current chapter's row.
  struct Case {
    int chapter, stage, next;
    bool last;
  } cases[] = {
      {1, 110, 120, false}, {1, 120, 130, false}, {1, 130, -1, false},  // end of a chapter
      {2, 210, 220, false}, {1, 210, -1, false},                        // not in the chapter
      {3, 310, -1, true},   {9, 110, -1, false},                        // story's end; no chapter
  };
  testsupport::LogCapture log;
  for (const Case& c : cases) {
    // Both queries take no arguments and read these two fields, so chapter and stage must be set
    // together before each pair of checks.
    s.m_nChapterID = c.chapter;
    s.m_nStageID = c.stage;
    EXPECT_EQ(c.next, s.getNextStageId()) << "chapter " << c.chapter << " stage " << c.stage;
    EXPECT_EQ(c.last, s.isLastStageID()) << "chapter " << c.chapter << " stage " << c.stage;
  }
}

TEST_F(StageServiceTest, StageRowsAndDialogs) {
  testsupport::expectAsserts(3, "the lookups of absent stages read rows out of range");
  CStageService& s = *stage_;
  EXPECT_EQ(200, s.getStageCoin(121));
  EXPECT_EQ(7, s.getStageSkillID(120));
  EXPECT_EQ(-1, s.getStageSkillID(122)) << "-1 stored: no skill";
  EXPECT_EQ(3, s.GetRewardEquipID(132));
  EXPECT_EQ(2, s.getDropBoxID(110));
  EXPECT_EQ("First Steps", s.getStageName(111));
  s.m_nStageInfoID = 110;
  EXPECT_EQ(110, s.getCurNpcID());
  EXPECT_EQ("scene/NpcSlime.ccbi", s.getCurNpcImage());
  EXPECT_EQ(110, s.m_nNpcID);
  EXPECT_EQ("scene/NpcBig.ccbi", s.getNpcImage(111));
  EXPECT_EQ(1, s.getDialogLeftOrRight(3));
  EXPECT_EQ(110, s.getDialogRoleID(3));
  EXPECT_EQ(5004, s.getDialogTxtID(4));
  EXPECT_EQ("Borrel", s.getTxtString(20));

  // The flag picks one of two first/last pairs in the same row, and both ends are included. A
  // first of 0 or a first above the last gives an empty list.
  EXPECT_EQ((std::vector<int>{3, 4, 5}), s.getDialogIDList(110, true)) << "first 3, last 5";
  EXPECT_EQ(std::vector<int>{}, s.getDialogIDList(120, true)) << "first 0";
  EXPECT_EQ(std::vector<int>{}, s.getDialogIDList(110, false)) << "first 6, last 5";
  EXPECT_EQ(std::vector<int>{}, s.getDialogIDList(4242, true)) << "missing row";

  testsupport::LogCapture log;
  EXPECT_EQ(-1, s.getStageCoin(4242));
  EXPECT_EQ("", s.getStageName(4242));
  EXPECT_EQ("", s.getTxtString(4242));
  EXPECT_EQ("", s.getNpcImage(4242));
}

TEST_F(StageServiceTest, DamagedCountsAndRangesStayBounded) {
  CStageService& s = *stage_;
  LoadTable(GetChapterListTable(), "ChapterList.txt", {"1\t100000\t110\t120"});
  LoadTable(GetStageInfoTable(), "StageInfo.txt",
            {StageRow(110, 1, 0, 1, 2147483647, 7, 7, 0, 0, 0, 0, 0)});
  // Capturing starts after both loads, so the log checks below see only what the queries report.
  testsupport::LogCapture log;
  s.m_nChapterID = 1;
  s.m_nStageID = 110;
  EXPECT_EQ(120, s.getNextStageId());
  // Stage 110 matches in the first column and ends the search early. 999 matches nothing, so the
  // scan runs to its limit, where a trusted count of 100000 would lead far past the row's columns.
  s.m_nStageID = 999;
  EXPECT_EQ(-1, s.getNextStageId()) << "not in the chapter";
  EXPECT_FALSE(log.contains("no such field")) << "the scan stays within the stage columns";
  EXPECT_TRUE(log.contains("ChapterList: chapter 1 has StageCount 100000"));

  std::vector<int> opening = s.getDialogIDList(110, true);
  // The list is cut to 1000 entries counted from the first ID, so 1 to 2147483647 becomes 1 to
  // 1000. The size is asserted because front() and back() need a non-empty vector.
  ASSERT_EQ(1000u, opening.size());
  EXPECT_EQ(1, opening.front());
  EXPECT_EQ(1000, opening.back());
  EXPECT_TRUE(log.contains("StageInfo: row 110 lists dialogs 1 to 2147483647"));
  EXPECT_EQ(std::vector<int>{7}, s.getDialogIDList(110, false)) << "first equal to last";
}

TEST_F(StageServiceTest, ItemsAndEquipment) {
  CStageService& s = *stage_;
  EXPECT_EQ((std::vector<int>{101, 102, 103}), s.getItemListByMode(ITEM_MODE_STORY))
      << "row order, Mode 1";
  EXPECT_EQ((std::vector<int>{104, 105}), s.getItemListByMode(ITEM_MODE_ENDLESS));
  EXPECT_EQ((std::vector<int>{106}), s.getItemListByMode(ITEM_MODE_CHALLENGE));
  EXPECT_EQ(std::vector<int>{}, s.getItemListByMode(ITEM_MODE_PVP));
  EXPECT_EQ(1, s.getItemEffectID(101));
  EXPECT_EQ(-1, s.getItemEffectID(104));
  EXPECT_EQ(16, s.getBuffEffectID(105));
  EXPECT_FALSE(s.isHaveRelifeItem({}));
  EXPECT_FALSE(s.isHaveRelifeItem({101, 105}));
  // Item 101 is in both this list and the one before, so 103 is what turns the answer to true.
  EXPECT_TRUE(s.isHaveRelifeItem({101, 103}));

  EXPECT_EQ((std::vector<int>{1, 2}), s.getAllEquipID(0));
  EXPECT_EQ((std::vector<int>{3}), s.getAllEquipID(1));
  EXPECT_EQ((std::vector<int>{4, 5}), s.getAllEquipID(2));
  EXPECT_EQ(std::vector<int>{}, s.getAllEquipID(3));
  EXPECT_EQ(90, s.getEquipHP(3));
  EXPECT_EQ(40, s.getEquipMP(5));
  EXPECT_EQ(8, s.getEquipAttack(2));

  EXPECT_EQ("dress_default.png", s.getDressRes(-1));
  EXPECT_EQ("dress_default.png", s.getDressRes(1)) << "empty cell";
  EXPECT_EQ("dress_chain.png", s.getDressRes(3));
  EXPECT_EQ("head_hood.png", s.getHeadNormalRes(4));
  EXPECT_EQ("head_hood_a.png", s.getHeadAttackRes(4));
  EXPECT_EQ("head_hood_h.png", s.getHeadBeHitRes(4));
  // Each head state has its own default picture: the plain one here, the _a one for attacking and
  // the _h one for being hit.
  EXPECT_EQ("head_default.png", s.getHeadNormalRes(5));
  EXPECT_EQ("head_default_a.png", s.getHeadAttackRes(-1));
  EXPECT_EQ("head_default_h.png", s.getHeadBeHitRes(2));

  // Equipment and items share the icon lookup, split at 101.
  LoadTable(GetEquipInfoTable(), "EquipInfo.txt", {"100\t0\t1\t1\t1\tequip_100.png"});
  // ID 100 is in both tables on purpose: were it looked up among the items, the icon would be "x".
  LoadTable(GetItemInfoTable(), "ItemInfo.txt", {"101\t1\t1\t1\titem_101.png", "100\t1\t1\t1\tx"});
  EXPECT_EQ("equip_100.png", s.getDropItemIconRes(100));
  EXPECT_EQ("item_101.png", s.getDropItemIconRes(101));
}

// The value every draw of a call made at second t returns.
long DrawAt(int64_t t) {
  // Seeding with the second makes the first lrand48 value a pure function of t, which lets the
  // test predict the service's draw.
  srand48(static_cast<long>(t));
  return lrand48();
}

// A second at or after `from` whose draw satisfies `want`.
int64_t SecondWhere(int64_t from, bool (*want)(long)) {
  // The search is bounded so that a condition no draw meets ends in a recorded failure, not an
  // endless loop.
  for (int64_t t = from; t < from + 100000; ++t)
    if (want(DrawAt(t))) return t;
  ADD_FAILURE() << "no second found";
  return from;
}

TEST_F(StageServiceTest, PrizeThresholdsAndFallback) {
  testsupport::expectAsserts(1, "an absent drop box asserts");
  // Box 1: chances 2500 and 6000 then 0s: r 0-24 the first group, 25-59 the
  // second, 60-99 the fallback group (X mod 10) + 1. Box 2: 10000 always.
  // Box 3: all 0. Box 4: first group certain but its item -1. Box 5: a group
  // whose largest count is below its smallest.
  std::string groups3, groups1, groups4;
  // A group is four cells: item, chance, smallest count, largest count. Boxes 1 to 4 are filled up
  // to ten groups, so (X mod 10) + 1 always lands on one; groups4 and groups1 start later because
  // their boxes write the first one or two groups themselves.
  for (int k = 0; k < 10; ++k) {
    std::string g = "\t" + std::to_string(201 + k) + "\t0\t" + std::to_string(k + 1) + "\t" +
                    std::to_string(k + 1);
    groups3 += g;
    if (k > 0) groups4 += g;
  }
  for (int k = 2; k < 10; ++k) groups1 += "\t" + std::to_string(101 + k) + "\t0\t3\t3";
  // Chances are cumulative limits out of 10000, compared with r = X mod 100. In box 1, 2500 covers
  // r below 25 and 6000 covers r below 60, so the second group wins 35 values of r, not 60.
  LoadTable(GetDropBoxEndlessModeTable(), "DropBoxEndlessMode.txt",
            {"1\t101\t2500\t1\t1\t102\t6000\t2\t4" + groups1, "2\t105\t10000\t3\t3" + groups4,
             "3" + groups3, "4\t-1\t10000\t1\t1" + groups4, "5\t7\t10000\t4\t2"});
  CStageService& s = *stage_;
  struct Case {
    const char* name;
    int box;
    bool (*r)(long);
    int item;  // 0: the fallback group's, (X mod 10) + 1
    int lo, hi;
  } cases[] = {
      {"r 0 first group", 1, [](long x) { return x % 100 == 0; }, 101, 1, 1},
      {"r 24 first group", 1, [](long x) { return x % 100 == 24; }, 101, 1, 1},
      {"r 25 second group", 1, [](long x) { return x % 100 == 25; }, 102, 2, 4},
      {"r 59 second group", 1, [](long x) { return x % 100 == 59; }, 102, 2, 4},
      {"r 60 falls back", 1, [](long x) { return x % 100 == 60; }, 0, 0, 0},
      {"r 99 falls back", 1, [](long x) { return x % 100 == 99; }, 0, 0, 0},
      {"chance 10000, r 99", 2, [](long x) { return x % 100 == 99; }, 105, 3, 3},
      {"all chances 0", 3, [](long) { return true; }, 0, 0, 0},
      {"chosen item -1", 4, [](long) { return true; }, 0, 0, 0},
  };
  int64_t t = 1700000000;
  for (const Case& c : cases) {
    t = SecondWhere(t + 1, c.r);
    // The clock starts at the very beginning of second t, so the 999 ms added later stay within it
    // and the seed does not change.
    engine::Clock::set({t, 0});
    // This draw moves the shared generator on, so the service can match x only by seeding again
    // from the clock.
    long x = DrawAt(t);
    std::vector<int> got = s.getRandomItemInfo(c.box);
    ASSERT_EQ(2u, got.size()) << c.name;
    int item = c.item, lo = c.lo, hi = c.hi;
    if (item == 0) {
      int n = static_cast<int>(x % 10) + 1;
      if (c.box == 1) {
        // These branches repeat box 1's row. With r 60, X mod 10 is 0, so n is 1 and the fallback
        // is item 101, count 1; with r 99, n is 10, giving item 110, count 3.
        item = n == 1 ? 101 : n == 2 ? 102 : 100 + n;
        lo = n == 1 ? 1 : n == 2 ? 2 : 3;
        hi = n == 1 ? 1 : n == 2 ? 4 : 3;
      } else if (c.box == 4 && n == 1) {
        // The fallback can land on the very group whose item is -1, and then -1 is returned with
        // that group's count of 1.
        item = -1, lo = hi = 1;
      } else {
        item = 200 + n, lo = hi = n;
      }
    }
    EXPECT_EQ(item, got[0]) << c.name << " (X " << x << ")";
    // The count comes from the same X as the group. For X = 725, r is 25, so counts run from 2 to
    // 4, and 2 + 725 mod 3 = 4.
    EXPECT_EQ(lo + static_cast<int>(x % (hi - lo + 1)), got[1]) << c.name << " (X " << x << ")";
    // Within the same second a second call agrees.
    engine::Clock::advanceMillis(999);
    EXPECT_EQ(got, s.getRandomItemInfo(c.box)) << c.name;
  }

  testsupport::LogCapture log;
  EXPECT_EQ((std::vector<int>{-1, -1}), s.getRandomItemInfo(77)) << "missing box";
  std::vector<int> bad = s.getRandomItemInfo(5);
  // Chance 10000 selects this group at any second. Its span would be 2 - 4 + 1 = -1, useless as a
  // modulus, so the result is the smallest count, 4, plus a log line naming the box.
  EXPECT_EQ((std::vector<int>{7, 4}), bad) << "largest below smallest: the smallest count";
  EXPECT_TRUE(log.contains("DropBoxEndlessMode: box 5"));
}

}  // namespace
}  // namespace progresstest
