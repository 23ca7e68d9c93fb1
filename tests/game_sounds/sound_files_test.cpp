// The shipped sounds as files: every sound the tables, the configuration and
// the code name is an MP3 in the sound directory that the search paths reach,
// made of whole frames, music long enough to loop and effects short.
#include <gtest/gtest.h>

#include "SoundHelper.h"
#include "sounds_support.h"

namespace gamesounds {
namespace {

using ShippedFiles = SoundTest;

TEST(Mp3Walker, MeasuresFramesAndRejectsCutOrForeignBytes) {
  // Two MPEG-1 layer III frames, 128 kbit/s at 44.1 kHz (417 bytes without padding).
  std::vector<uint8_t> frame(417, 0);
  frame[0] = 0xff, frame[1] = 0xfb, frame[2] = 0x90, frame[3] = 0x00;
  std::vector<uint8_t> two = frame;
  two.insert(two.end(), frame.begin(), frame.end());
  Mp3Length l = mp3Length(two);
  EXPECT_EQ("", l.fault);
  EXPECT_EQ(2, l.frames);
  EXPECT_NEAR(2 * 1152.0 / 44100, l.seconds, 1e-9);

  std::vector<uint8_t> cut(two.begin(), two.end() - 10);
  EXPECT_NE("", mp3Length(cut).fault);
  std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  EXPECT_NE("", mp3Length(wav).fault);
}

TEST_F(ShippedFiles, TablesAndConfigurationNameTheSounds) {
  const ShippedSounds& s = shippedSounds();
  ASSERT_EQ(15, s.tablesLoaded);
  ASSERT_TRUE(s.configRead);
  ASSERT_FALSE(s.table.empty());
  for (const auto& row : s.table) EXPECT_NE("", row.second) << "sound " << row.first;
  // The five board sounds are among the names the scan found (the scan works).
  for (const char* board :
       {"sfx_fall", "sfx_unswap", "sfx_ClearGem", "sfx_ClearCoin", "sfx_Attack_01"})
    EXPECT_EQ(1u, s.byName.count(board)) << board;
  // Every music choice is a table row; the menu plays after a battle too, and
  // each battle mode has its own piece.
  for (const auto& m : s.music) EXPECT_EQ(1u, s.table.count(m.second)) << m.first;
  EXPECT_EQ(s.music.at("gBGGameSoundId"), s.music.at("after a battle"));
  std::set<std::string> pieces;
  for (const char* key :
       {"gBGGameSoundId", "gBGStorySoundId", "gBGEndlessSoundId", "gBGChallengeSoundId"})
    pieces.insert(s.table.at(s.music.at(key)));
  EXPECT_EQ(4u, pieces.size());
  for (int id : s.skillSounds) EXPECT_EQ(1u, s.table.count(id)) << "skill sound " << id;
}

TEST_F(ShippedFiles, EveryNameResolvesToAnMp3OfTheRightLength) {
  const ShippedSounds& s = shippedSounds();
  auto& files = engine::FileUtils::instance();
  auto check = [&](const std::string& name, bool music) {
    const std::string file = GetSoundFileFullName(name);
    const std::string full = files.fullPathForFilename(file);
    ASSERT_TRUE(files.isFileExist(file)) << file;
    EXPECT_NE(std::string::npos, full.find("/sounds/ogg/" + file)) << full;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(files.getFileData(file, bytes)) << file;
    Mp3Length l = mp3Length(bytes);
    EXPECT_EQ("", l.fault) << file;
    if (music) {
      EXPECT_GE(l.seconds, 20.0) << file;
      EXPECT_LE(l.seconds, 60.0) << file;
    } else {
      EXPECT_GE(l.seconds, 0.04) << file;
      EXPECT_LE(l.seconds, 2.0) << file;
    }
  };
  for (const auto& row : s.table) check(row.second, s.isMusic(row.first));
  for (const auto& name : s.byName) check(name, false);
}

}  // namespace
}  // namespace gamesounds
