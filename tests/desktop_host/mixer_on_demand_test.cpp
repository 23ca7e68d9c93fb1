// SDL_mixer loaded on demand: not mapped until the first sound call, then the
// calls reach the library (SDL's dummy audio driver: no device needed).
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

bool mixerMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("libSDL2_mixer") != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(MixerOnDemandTest, LoadsAtTheFirstSoundCallAndForwards) {
  ASSERT_FALSE(mixerMapped()) << "the mixer is linked, not loaded on demand";
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  Mix_Init(0);
  EXPECT_TRUE(mixerMapped());
  ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
  EXPECT_EQ(Mix_AllocateChannels(4), 4);
  EXPECT_EQ(Mix_AllocateChannels(-1), 4);
  EXPECT_EQ(Mix_Volume(1, 40), MIX_MAX_VOLUME);  // the old volume
  EXPECT_EQ(Mix_Volume(1, -1), 40);
  EXPECT_EQ(Mix_Playing(-1), 0);
  EXPECT_GT(Mix_GetNumMusicDecoders(), 0);
  EXPECT_NE(Mix_GetMusicDecoder(0), nullptr);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
