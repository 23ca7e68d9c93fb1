/*
 * Holds the one audio engine of the process and provides a silent one that plays nothing. The
 * silent engine only tracks state (music path, loop, playing, paused, volumes) and logs most calls
 * as text. It is created on first use when no other engine has been set.
 */
#include "engine/audio_engine.h"

#include <algorithm>
#include <cstddef>
#include <utility>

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

// The old engine is told to end() before it is destroyed. Passing null leaves the slot empty, so
// the next instance() call creates a silent engine.
void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) {
  if (slot()) slot()->end();
  slot() = std::move(engine);
}

void SilentAudioEngine::note(std::string call) {
  // Once the log reaches twice the limit, only the newest kCallLogLimit entries stay, so memory is
  // bounded and the erase is rare.
  if (calls_.size() >= 2 * kCallLogLimit)
    calls_.erase(calls_.begin(), calls_.end() - static_cast<std::ptrdiff_t>(kCallLogLimit));
  calls_.push_back(std::move(call));
}

void SilentAudioEngine::preloadBackgroundMusic(const std::string& path) {
  note("preloadMusic " + path);
}

void SilentAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
  music_ = path;
  loop_ = loop;
  playing_ = true;
  paused_ = false;
  note("playMusic " + path);
}

void SilentAudioEngine::stopBackgroundMusic(bool releaseData) {
  playing_ = false;
  paused_ = false;
  if (releaseData) music_.clear();
  note("stopMusic");
}

void SilentAudioEngine::pauseBackgroundMusic() {
  // Pausing has no effect on the state unless music is playing.
  if (playing_) paused_ = true;
  note("pauseMusic");
}

void SilentAudioEngine::resumeBackgroundMusic() {
  paused_ = false;
  note("resumeMusic");
}

void SilentAudioEngine::setBackgroundMusicVolume(float v) { musicVolume_ = clampVolume(v); }

void SilentAudioEngine::preloadEffect(const std::string& path) { note("preloadEffect " + path); }

void SilentAudioEngine::unloadEffect(const std::string& path) { note("unloadEffect " + path); }

unsigned SilentAudioEngine::playEffect(const std::string& path, bool) {
  note("playEffect " + path);
  return nextId_++;
}

void SilentAudioEngine::stopEffect(unsigned) { note("stopEffect"); }

void SilentAudioEngine::stopAllEffects() { note("stopAllEffects"); }

void SilentAudioEngine::setEffectsVolume(float v) { effectsVolume_ = clampVolume(v); }

void SilentAudioEngine::end() {
  playing_ = paused_ = false;
  music_.clear();
  note("end");
}

}  // namespace engine
