// Background music and sound effects behind one interface. The process has one
// current engine: silent by default (tests, headless runs); the SDL backend
// installs a real one. Paths are resolved through the search paths by the
// implementation.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioEngine {
 public:
  virtual ~AudioEngine() = default;

  static AudioEngine& instance();
  // Replaces the current engine (ends the old one). Null restores the silent one.
  static void setInstance(std::unique_ptr<AudioEngine> engine);

  virtual void preloadBackgroundMusic(const std::string& path) = 0;
  virtual void playBackgroundMusic(const std::string& path, bool loop) = 0;
  virtual void stopBackgroundMusic(bool releaseData) = 0;
  virtual void pauseBackgroundMusic() = 0;
  virtual void resumeBackgroundMusic() = 0;
  virtual bool isBackgroundMusicPlaying() const = 0;
  virtual float getBackgroundMusicVolume() const = 0;
  virtual void setBackgroundMusicVolume(float v) = 0;

  virtual void preloadEffect(const std::string& path) = 0;
  virtual void unloadEffect(const std::string& path) = 0;
  // Returns an id for stopEffect (0 when nothing plays).
  virtual unsigned playEffect(const std::string& path, bool loop = false) = 0;
  virtual void stopEffect(unsigned id) = 0;
  virtual void stopAllEffects() = 0;
  virtual float getEffectsVolume() const = 0;
  virtual void setEffectsVolume(float v) = 0;

  // Releases everything; the engine stays usable afterwards.
  virtual void end() = 0;
};

// Plays nothing but keeps the state a real engine would report, and a log of
// the latest calls that tests read. The log is bounded: a headless run plays
// for hours on this engine, and a battle makes hundreds of sounds.
class SilentAudioEngine : public AudioEngine {
 public:
  static constexpr size_t kCallLogLimit = 4096;

  void preloadBackgroundMusic(const std::string& path) override;
  void playBackgroundMusic(const std::string& path, bool loop) override;
  void stopBackgroundMusic(bool releaseData) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  bool isBackgroundMusicPlaying() const override { return playing_ && !paused_; }
  float getBackgroundMusicVolume() const override { return musicVolume_; }
  void setBackgroundMusicVolume(float v) override;
  void preloadEffect(const std::string& path) override;
  void unloadEffect(const std::string& path) override;
  unsigned playEffect(const std::string& path, bool loop) override;
  void stopEffect(unsigned id) override;
  void stopAllEffects() override;
  float getEffectsVolume() const override { return effectsVolume_; }
  void setEffectsVolume(float v) override;
  void end() override;

  const std::string& currentMusic() const { return music_; }
  bool isMusicLooping() const { return loop_; }
  // "playMusic <path>", "playEffect <path>", "stopMusic", ... in call order:
  // the last kCallLogLimit at least, never more than twice that.
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }

 private:
  void note(std::string call);

  std::string music_;
  bool playing_ = false, paused_ = false, loop_ = false;
  float musicVolume_ = 1, effectsVolume_ = 1;
  unsigned nextId_ = 1;
  std::vector<std::string> calls_;
};

}  // namespace engine
