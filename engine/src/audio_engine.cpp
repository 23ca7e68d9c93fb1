#include "engine/audio_engine.h"

#include <algorithm>

namespace engine {
namespace {
std::unique_ptr<AudioEngine>& slot() {
  static std::unique_ptr<AudioEngine> e;
  return e;
}
float clampVolume(float v) { return std::max(0.0f, std::min(1.0f, v)); }
}  // namespace

AudioEngine& AudioEngine::instance() {
  if (!slot()) slot() = std::make_unique<SilentAudioEngine>();
  return *slot();
}

void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) {
  if (slot()) slot()->end();
  slot() = std::move(engine);
}

void SilentAudioEngine::preloadBackgroundMusic(const std::string& path) {
  calls_.push_back("preloadMusic " + path);
}

void SilentAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
  music_ = path;
  loop_ = loop;
  playing_ = true;
  paused_ = false;
  calls_.push_back("playMusic " + path);
}

void SilentAudioEngine::stopBackgroundMusic(bool releaseData) {
  playing_ = false;
  paused_ = false;
  if (releaseData) music_.clear();
  calls_.push_back("stopMusic");
}

void SilentAudioEngine::pauseBackgroundMusic() {
  if (playing_) paused_ = true;
  calls_.push_back("pauseMusic");
}

void SilentAudioEngine::resumeBackgroundMusic() {
  paused_ = false;
  calls_.push_back("resumeMusic");
}

void SilentAudioEngine::setBackgroundMusicVolume(float v) { musicVolume_ = clampVolume(v); }

void SilentAudioEngine::preloadEffect(const std::string& path) {
  calls_.push_back("preloadEffect " + path);
}

void SilentAudioEngine::unloadEffect(const std::string& path) {
  calls_.push_back("unloadEffect " + path);
}

unsigned SilentAudioEngine::playEffect(const std::string& path, bool) {
  calls_.push_back("playEffect " + path);
  return nextId_++;
}

void SilentAudioEngine::stopEffect(unsigned) { calls_.push_back("stopEffect"); }

void SilentAudioEngine::stopAllEffects() { calls_.push_back("stopAllEffects"); }

void SilentAudioEngine::setEffectsVolume(float v) { effectsVolume_ = clampVolume(v); }

void SilentAudioEngine::end() {
  playing_ = paused_ = false;
  music_.clear();
  calls_.push_back("end");
}

}  // namespace engine
