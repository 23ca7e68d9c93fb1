// The shipped sounds through the SDL backend on SDL's dummy driver: the game's
// sound functions play every table sound and every board sound without a load
// failure, and each file decodes whole to the length its frames promise.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "SoundHelper.h"
#include "engine/audio_engine.h"
#include "engine/sdl/sdl_audio.h"
#include "sounds_support.h"

namespace gamesounds {
namespace {

class SdlSounds : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    shippedSounds();  // tables before the audio engine, so their log lines stay out of ours
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto sdl = std::make_unique<engine::SdlAudioEngine>();
    audio = sdl.get();
    engine::AudioEngine::setInstance(std::move(sdl));
    ASSERT_TRUE(audio->hasDevice());
  }
  void TearDown() override {
    engine::AudioEngine::setInstance(nullptr);
    SoundTest::TearDown();
  }
  engine::SdlAudioEngine* audio = nullptr;
};

TEST_F(SdlSounds, TheGameSoundFunctionsPlayEverySoundWithoutAFailure) {
  const ShippedSounds& s = shippedSounds();
  testsupport::LogCapture log;
  for (const auto& row : s.table) {
    SCOPED_TRACE(row.second);
    if (s.isMusic(row.first)) {
      EXPECT_TRUE(playBGMusic(row.first, true));
      EXPECT_TRUE(audio->isBackgroundMusicPlaying());
      EXPECT_NE(std::string::npos, audio->currentMusic().find(row.second + ".mp3"));
    } else {
      EXPECT_TRUE(PlaySoundEffect(row.first));
      EXPECT_EQ(1, audio->playingEffects());
      audio->stopAllEffects();
    }
  }
  for (const auto& name : s.byName) {
    SCOPED_TRACE(name);
    PreloadSoundEffect(name);
    EXPECT_TRUE(PlaySoundEffect(name));
    EXPECT_EQ(1, audio->playingEffects());
    audio->stopAllEffects();
  }
  stopBGMusic(true);
  for (const auto& line : log.lines) EXPECT_EQ(std::string::npos, line.find("cannot play")) << line;
}

TEST_F(SdlSounds, EachFileDecodesWholeToItsFrameLength) {
  int rate = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_EQ(1, Mix_QuerySpec(&rate, &format, &channels));
  const int bytesPerFrame = channels * (SDL_AUDIO_BITSIZE(format) / 8);
  auto& files = engine::FileUtils::instance();
  for (const std::string& file : allFiles()) {
    SCOPED_TRACE(file);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(files.getFileData(file, bytes));
    const double expected = mp3Length(bytes).seconds;
    Mix_Chunk* chunk =
        Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    ASSERT_NE(nullptr, chunk) << Mix_GetError();
    const double decoded = static_cast<double>(chunk->alen) / bytesPerFrame / rate;
    Mix_FreeChunk(chunk);
    // The decoder drops the encoder's delay and padding (up to two frames) and the
    // resampler to the device rate a little more; a cut-short decode misses far more.
    EXPECT_NEAR(expected, decoded, 0.15);
    EXPECT_GT(decoded, 0.03);
  }
}

}  // namespace
}  // namespace gamesounds
