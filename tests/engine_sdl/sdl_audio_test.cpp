// SdlAudioEngine on SDL's dummy driver (mixes into nothing, so channels and
// music report as a real device would), and without any device.
#include "engine/sdl/sdl_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine_test_env.h"

namespace {

using engine::SdlAudioEngine;

// Per process: ctest runs the cases of this file side by side.
std::string tmpFile(const std::string& name) {
  // The result is ignored because the directory usually exists already; a real failure shows up
  // when writeBytes cannot open its file.
  mkdir(BORRELS_TEST_TMP, 0755);
  return std::string(BORRELS_TEST_TMP) + "/" + std::to_string(getpid()) + "-" + name;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// One second of a 440 Hz tone as 16-bit mono WAV bytes.
std::vector<uint8_t> toneWav() {
  const int rate = 22050, n = rate;
  std::vector<uint8_t> b;
  // WAV numbers are stored low byte first whatever the host's byte order, so they are pushed byte
  // by byte.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
  };
  auto u16 = [&](uint16_t v) {
    b.push_back(v & 0xff);
    b.push_back(v >> 8);
  };
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes: 36 header bytes plus 22050 * 2 sample bytes
  // make 44136.
  u32(36 + n * 2);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  // Bytes per second: one channel of two-byte samples. This has to change together with the
  // channel count, the sample width and the block size below.
  u32(rate * 2);
  u16(2);
  u16(16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  u32(n * 2);
  // The step 0.1254 is 2 * pi * 440 / 22050. Each sample passes through int16_t first, because
  // converting a negative double straight to an unsigned type is undefined.
  for (int i = 0; i < n; ++i)
    u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1254))));
  return b;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads this variable when it opens the audio device, so it must be set before the engine
    // is constructed.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    tone = tmpFile("tone.mp3");  // WAV inside: decoded by content
    writeBytes(tone, toneWav());
    broken = tmpFile("broken.mp3");
    writeBytes(broken, std::vector<uint8_t>(300, 0x5a));
    audio = std::make_unique<SdlAudioEngine>();
    ASSERT_TRUE(audio->hasDevice());
  }
  void TearDown() override { audio.reset(); }
  int linesNaming(const testsupport::LogCapture& log, const std::string& name) {
    int n = 0;
    // Counts lines, not occurrences: a line that names the file twice still adds 1.
    for (const auto& l : log.lines) n += l.find(name) != std::string::npos;
    return n;
  }
  std::string tone, broken;
  std::unique_ptr<SdlAudioEngine> audio;
};

TEST_F(AudioTest, EffectsPlayTogetherAndStopOneByOne) {
  unsigned a = audio->playEffect(tone), b = audio->playEffect(tone), c = audio->playEffect(tone);
  ASSERT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  // The tone lasts a second, so all three effects are still sounding when they are counted.
  EXPECT_EQ(audio->playingEffects(), 3);
  audio->stopEffect(b);
  EXPECT_EQ(audio->playingEffects(), 2);
  audio->stopEffect(b);  // twice: nothing more happens
  EXPECT_EQ(audio->playingEffects(), 2);
  audio->stopAllEffects();
  EXPECT_EQ(audio->playingEffects(), 0);
}

TEST_F(AudioTest, MoreEffectsThanChannelsDropTheRest) {
  int started = 0;
  // playEffect returns 0 when nothing was started, so the sum counts the successes out of
  // kChannels + 4 tries.
  for (int i = 0; i < SdlAudioEngine::kChannels + 4; ++i) started += audio->playEffect(tone) != 0;
  EXPECT_EQ(started, SdlAudioEngine::kChannels);
  EXPECT_EQ(audio->playingEffects(), SdlAudioEngine::kChannels);
}

TEST_F(AudioTest, VolumesMapOntoTheMixerRange) {
  audio->setEffectsVolume(0.25f);
  // SDL_mixer volumes run from 0 to 128, so 0.25 becomes 32. Passing -1 asks for the volume
  // without changing it.
  EXPECT_EQ(Mix_Volume(0, -1), 32);
  audio->setBackgroundMusicVolume(1.5f);  // clamped
  EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1.0f);
  audio->setBackgroundMusicVolume(0.5f);
  // The volume was set before any music was playing and must still hold once it starts: 0.5 * 128
  // = 64.
  audio->playBackgroundMusic(tone, true);
  EXPECT_EQ(Mix_VolumeMusic(-1), 64);
}

TEST_F(AudioTest, MusicLoopsPausesResumesAndStops) {
  audio->playBackgroundMusic(tone, true);
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  audio->pauseBackgroundMusic();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  // The engine's own answer is checked against the mixer's, so a flag that changed without the
  // music really pausing would be noticed.
  EXPECT_TRUE(Mix_PausedMusic());
  audio->resumeBackgroundMusic();
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  audio->stopBackgroundMusic(true);
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  EXPECT_EQ(audio->currentMusic(), "");
  EXPECT_FALSE(Mix_PlayingMusic());
}

// A real MP3 (made with lame, committed as data): the game's sounds are MP3.
TEST_F(AudioTest, RealMp3PlaysAsMusicAndAsEffect) {
  const std::string mp3 = std::string(BORRELS_TEST_DATA) + "/tone.mp3";
  testsupport::LogCapture log;
  EXPECT_NE(audio->playEffect(mp3), 0u);
  EXPECT_EQ(audio->playingEffects(), 1);
  audio->playBackgroundMusic(mp3, false);
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  EXPECT_TRUE(Mix_PlayingMusic());
  EXPECT_EQ(linesNaming(log, "tone.mp3"), 0) << "no load failure expected";
}

TEST_F(AudioTest, MissingAndBrokenFilesAreLoggedOnceAndIgnored) {
  testsupport::LogCapture log;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(audio->playEffect("sounds/no-such.mp3"), 0u);
    audio->playBackgroundMusic("sounds/no-such.mp3", true);
    EXPECT_EQ(audio->playEffect(broken), 0u);
    audio->playBackgroundMusic(broken, false);
    audio->preloadEffect(broken);
  }
  // The missing file was tried 6 times and the broken one 9 times, as effect and as music, yet
  // each may leave a single line in the log.
  EXPECT_EQ(linesNaming(log, "no-such.mp3"), 1);
  EXPECT_EQ(linesNaming(log, "broken.mp3"), 1);
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  // A good file still plays afterwards.
  EXPECT_NE(audio->playEffect(tone), 0u);
}

TEST_F(AudioTest, UnloadStopsTheEffectAndEndReleasesEverything) {
  audio->preloadEffect(tone);
  audio->playEffect(tone, true);
  audio->unloadEffect(tone);
  // The tone has not had time to run out, so the zero comes from the unload itself.
  EXPECT_EQ(audio->playingEffects(), 0);
  EXPECT_NE(audio->playEffect(tone), 0u);  // loads again
  audio->playBackgroundMusic(tone, true);
  audio->end();
  EXPECT_EQ(audio->playingEffects(), 0);
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  EXPECT_NE(audio->playEffect(tone), 0u);  // still usable
}

TEST(AudioWithoutDevice, SaysSoOnceAndKeepsTheState) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testsupport::LogCapture log;
  std::string tone = tmpFile("tone.mp3");
  writeBytes(tone, toneWav());
  {
    // The engine lives in its own block, so it is gone before the driver variable changes back.
    SdlAudioEngine audio;
    EXPECT_FALSE(audio.hasDevice());
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.contains("silent"));
    audio.playBackgroundMusic(tone, true);
    // Nothing can sound here, yet play and pause must still be remembered, so callers get the same
    // answers as with a device.
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(audio.playEffect(tone), 0u);
    audio.setEffectsVolume(0.3f);
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.3f);
  }
  // The environment belongs to the whole process, so a later test would inherit the bad driver
  // name.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
