// The sound rules: ".mp3" names, sound IDs through the sound table, and a
// volume of 0 meaning muted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "FSDExcelTable.h"
#include "GameTables.h"
#include "SoundHelper.h"
#include "engine/audio_engine.h"

namespace {

// Checks the sound rules against a silent audio engine that records its calls. An ID is looked up
// in the sound table, the name found there gets ".mp3", and the result reaches the engine unless
// the volume mutes it. Engine, table and the two volumes are global, so SetUp puts them in a known
// state and TearDown clears or resets them.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto silent = std::make_unique<engine::SilentAudioEngine>();
    // Taken before the move, as silent is empty afterwards. The pointer is only borrowed and ends
    // with the setInstance(nullptr) in TearDown.
    audio_ = silent.get();
    engine::AudioEngine::setInstance(std::move(silent));
    // Sound table: 11 and 12 name files, 13 has an empty name.
    std::string path = testing::TempDir() + "sound" + std::to_string(getpid()) + ".txt";
    std::ofstream(path)
        << "ID\tnone\tFileName\r\n11\t0\tmenu_theme\r\n12\t0\tjewel_pop\r\n13\t0\t\r\n";
    // The switch is shared by all tables, so text reading is turned on for this one load and then
    // put back.
    CExcelTableMng::m_bReadBinFile = false;
    ASSERT_TRUE(GetSoundEffectTable()->ReadFromExcelTextFile(path.c_str(), 1, -1));
    CExcelTableMng::m_bReadBinFile = true;
    std::remove(path.c_str());
    gBGMVolume = 0.5f;
    gSoundEffectVolume = 0.5f;
  }
  void TearDown() override {
    GetSoundEffectTable()->Reset();  // the launch tests load the real one
    engine::AudioEngine::setInstance(nullptr);
    gBGMVolume = 0.5f;
    gSoundEffectVolume = 0.5f;
  }
  engine::SilentAudioEngine* audio_ = nullptr;
};

TEST_F(SoundTest, NamesGetTheMp3Extension) {
  EXPECT_EQ("menu_theme.mp3", GetSoundFileFullName("menu_theme"));
  EXPECT_EQ(".mp3", GetSoundFileFullName(""));
  PreloadSoundEffect("pop");
  PreloadBGMusic("theme");
  EXPECT_TRUE(PlaySoundEffect("pop"));
  // Two preloads and one play. The exact count also relies on SetUp leaving no recorded calls
  // behind.
  ASSERT_EQ(3u, audio_->calls().size());
  EXPECT_NE(std::string::npos, audio_->calls()[0].find("pop.mp3"));
  EXPECT_NE(std::string::npos, audio_->calls()[1].find("theme.mp3"));
  EXPECT_EQ("playEffect pop.mp3", audio_->calls()[2]);
}

TEST_F(SoundTest, MuteIsAVolumeOfZeroOrBelow) {
  struct Case {
    float volume;
    bool muted;
  } cases[] = {{0.5f, false}, {0.01f, false}, {0.0f, true}, {-0.2f, true}, {1.0f, false}};
  // Both sides of the limit are covered: 0.01 still sounds, 0 and -0.2 are muted. The game's own
  // volume keeps the -0.2 as given, while the engine is left at 0.
  for (const Case& c : cases) {
    setBGMVolume(c.volume);
    setSoundEffectsVolume(c.volume);
    EXPECT_EQ(c.muted, IsBGMMute()) << c.volume;
    EXPECT_EQ(c.muted, IsSoundEffectMute()) << c.volume;
    EXPECT_FLOAT_EQ(c.volume, getBGMVolume());
    EXPECT_FLOAT_EQ(c.volume, gSoundEffectVolume);
    // The audio engine keeps its volumes within 0..1.
    EXPECT_FLOAT_EQ(std::max(c.volume, 0.0f), audio_->getBackgroundMusicVolume());
    EXPECT_FLOAT_EQ(std::max(c.volume, 0.0f), audio_->getEffectsVolume());
  }
  // The two volumes are independent.
  setBGMVolume(0);
  setSoundEffectsVolume(0.7f);
  EXPECT_TRUE(IsBGMMute());
  EXPECT_FALSE(IsSoundEffectMute());
  EXPECT_FLOAT_EQ(0.7f, getSoundEffectsVolume());
}

TEST_F(SoundTest, MutedEffectsPlayNothingButSucceed) {
  setSoundEffectsVolume(0);
  // Cleared after the volume is set, so that only the play requests can show up in the list.
  audio_->clearCalls();
  // Being muted is not a failure: callers get true, by name as well as by ID.
  EXPECT_TRUE(PlaySoundEffect("pop"));
  EXPECT_TRUE(PlaySoundEffect(12));
  EXPECT_TRUE(audio_->calls().empty());
}

TEST_F(SoundTest, EffectsById) {
  audio_->clearCalls();
  EXPECT_TRUE(PlaySoundEffect(12));
  EXPECT_FALSE(PlaySoundEffect(99));  // no such row
  EXPECT_FALSE(PlaySoundEffect(13));  // row without a file name
  // Comparing the whole list also proves that the two refused IDs never reached the engine.
  EXPECT_EQ(std::vector<std::string>{"playEffect jewel_pop.mp3"}, audio_->calls());
}

TEST_F(SoundTest, BackgroundMusicById) {
  EXPECT_TRUE(playBGMusic(11, true));
  EXPECT_EQ("menu_theme.mp3", audio_->currentMusic());
  EXPECT_TRUE(audio_->isMusicLooping());
  // An unknown ID and a row without a name both return false and leave the current music playing.
  EXPECT_FALSE(playBGMusic(99, true));
  EXPECT_FALSE(playBGMusic(13, true));
  EXPECT_EQ("menu_theme.mp3", audio_->currentMusic());
  EXPECT_TRUE(audio_->isBackgroundMusicPlaying());

  // Muted: true, nothing new starts and what plays goes on.
  setBGMVolume(0);
  audio_->clearCalls();
  // ID 12 has a valid row, so it is the mute alone that keeps jewel_pop from replacing menu_theme.
  EXPECT_TRUE(playBGMusic(12, false));
  EXPECT_TRUE(audio_->calls().empty());
  EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
  EXPECT_EQ("menu_theme.mp3", audio_->currentMusic());

  // Stopping is not subject to the mute rule: the volume is still 0 here and the music ends all
  // the same.
  stopBGMusic(true);
  EXPECT_FALSE(audio_->isBackgroundMusicPlaying());
}

}  // namespace
