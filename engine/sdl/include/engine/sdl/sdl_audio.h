// Sound through SDL_mixer: background music as Mix_Music (one at a time,
// looping, pause, resume, volume), effects as Mix_Chunk (played once or
// looping on their own channels, preloaded into a cache, one volume for all).
// Files are found through FileUtils and decoded by their content, so a WAV or
// OGG named ".mp3" plays as well as a real MP3. A missing or unreadable file
// is logged once per name and ignored. Without an audio device the engine
// says so once and keeps the state a real one would report, playing nothing.
//
// Lifetimes: owns every music and chunk it loads; end() and the destructor
// free them. Installed with AudioEngine::setInstance, which owns it.
#pragma once

#include <SDL_mixer.h>

#include <map>
#include <set>
#include <string>

#include "engine/audio_engine.h"

namespace engine {

class SdlAudioEngine : public AudioEngine {
 public:
  static constexpr int kChannels = 16;

  SdlAudioEngine();
  ~SdlAudioEngine() override;

  // False when no device could be opened (everything is silent then).
  bool hasDevice() const { return device_; }

  void preloadBackgroundMusic(const std::string& path) override;
  void playBackgroundMusic(const std::string& path, bool loop) override;
  void stopBackgroundMusic(bool releaseData) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  bool isBackgroundMusicPlaying() const override;
  float getBackgroundMusicVolume() const override { return musicVolume_; }
  void setBackgroundMusicVolume(float v) override;

  void preloadEffect(const std::string& path) override;
  void unloadEffect(const std::string& path) override;
  unsigned playEffect(const std::string& path, bool loop = false) override;
  void stopEffect(unsigned id) override;
  void stopAllEffects() override;
  float getEffectsVolume() const override { return effectsVolume_; }
  void setEffectsVolume(float v) override;

  void end() override;

  // Effects sounding now (tests, the demo's read-out).
  int playingEffects() const;
  const std::string& currentMusic() const { return musicPath_; }

 private:
  Mix_Music* loadMusic(const std::string& full, const std::string& name);
  Mix_Chunk* chunk(const std::string& path);
  void reportOnce(const std::string& name, const char* what, const char* why);

  bool device_ = false;
  bool audioStarted_ = false;
  Mix_Music* music_ = nullptr;
  std::string musicPath_;  // full path of music_ (or of the silent "playing" one)
  bool playing_ = false, paused_ = false;
  float musicVolume_ = 1, effectsVolume_ = 1;
  std::map<std::string, Mix_Chunk*> chunks_;  // by full path
  struct Playing {
    int channel;
    Mix_Chunk* chunk;
  };
  std::map<unsigned, Playing> effects_;
  unsigned nextId_ = 1;
  std::set<std::string> reported_;
};

}  // namespace engine
