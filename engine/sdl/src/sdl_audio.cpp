/*
 * Plays one music track and many short effects through SDL_mixer. Files are resolved to full
 * paths, checked for readability and then decoded; the current track stays in music_ and decoded
 * effects stay in chunks_ until released. Each playing effect has an id in effects_ that maps to
 * its mixer channel and chunk. Without an audio device the calls still work silently, and music
 * state is tracked in playing_ and paused_ alone.
 */
#include "engine/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/file_utils.h"
#include "engine/log.h"

namespace engine {

namespace {

int mixVolume(float v) {
  return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// Needs no audio device, so missing files are reported even when sound is silent.
bool readable(const std::string& path) {
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) return false;
  SDL_RWclose(rw);
  return true;
}

}  // namespace

SdlAudioEngine::SdlAudioEngine() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    ENGINE_LOGW("SdlAudioEngine: no audio (%s); sound is silent", SDL_GetError());
    return;
  }
  audioStarted_ = true;
  int wanted = MIX_INIT_MP3 | MIX_INIT_OGG;
  int got = Mix_Init(wanted);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    ENGINE_LOGW("SdlAudioEngine: cannot open an audio device (%s); sound is silent",
                Mix_GetError());
    return;
  }
  device_ = true;
  Mix_AllocateChannels(kChannels);
  std::string decoders;
  for (int i = 0; i < Mix_GetNumMusicDecoders(); ++i) {
    decoders += (i ? " " : "") + std::string(Mix_GetMusicDecoder(i));
  }
  ENGINE_LOGI("SdlAudioEngine: driver %s, %d channels, decoders: %s%s", SDL_GetCurrentAudioDriver(),
              kChannels, decoders.c_str(), (got & MIX_INIT_MP3) ? "" : " (no MP3 support)");
}

// end() must come first: music and chunks are freed while the mixer is still open.
SdlAudioEngine::~SdlAudioEngine() {
  end();
  if (device_) Mix_CloseAudio();
  if (audioStarted_) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudioEngine::reportOnce(const std::string& name, const char* what, const char* why) {
  // insert() reports true only for a new name, so a broken file that is requested again and again
  // is logged once. Music and effects share the set.
  if (reported_.insert(name).second) {
    ENGINE_LOGE("SdlAudioEngine: cannot play %s \"%s\": %s", what, name.c_str(), why);
  }
}

// ---- music ----

Mix_Music* SdlAudioEngine::loadMusic(const std::string& full, const std::string& name) {
  if (music_ && musicPath_ == full) return music_;
  if (!readable(full)) {
    reportOnce(name, "music", "file missing or unreadable");
    return nullptr;
  }
  if (!device_) return nullptr;
  // Type from the content, not the name.
  Mix_Music* m = Mix_LoadMUSType_RW(SDL_RWFromFile(full.c_str(), "rb"), MUS_NONE, 1);
  if (!m) {
    reportOnce(name, "music", Mix_GetError());
    return nullptr;
  }
  // The old track is given up only after the new one has loaded, so a failed load leaves the
  // current music playing.
  if (music_) {
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
  }
  music_ = m;
  musicPath_ = full;
  return m;
}

void SdlAudioEngine::preloadBackgroundMusic(const std::string& path) {
  std::string full = FileUtils::instance().fullPathForFilename(path);
  // SDL_mixer counts paused music as playing, so a paused track is kept as well. Preloading the
  // current track passes through and returns the cached one.
  if (device_ && Mix_PlayingMusic() && musicPath_ != full) return;  // keep what plays
  loadMusic(full, path);
}

void SdlAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
  std::string full = FileUtils::instance().fullPathForFilename(path);
  if (!device_) {
    if (!readable(full)) {
      reportOnce(path, "music", "file missing or unreadable");
      return;
    }
    // Only the state is recorded here. No mixer ends the track, so even music that does not loop
    // counts as playing until it is stopped.
    musicPath_ = full;
    playing_ = true;
    paused_ = false;
    return;
  }
  Mix_Music* m = loadMusic(full, path);
  if (!m) return;
  Mix_VolumeMusic(mixVolume(musicVolume_));
  // For music, 1 means play once and -1 repeat forever; Mix_PlayChannel() in playEffect() counts
  // extra repeats instead, so there 0 means once.
  if (Mix_PlayMusic(m, loop ? -1 : 1) != 0) {
    reportOnce(path, "music", Mix_GetError());
    return;
  }
  playing_ = true;
  paused_ = false;
}

void SdlAudioEngine::stopBackgroundMusic(bool releaseData) {
  playing_ = paused_ = false;
  if (device_) Mix_HaltMusic();
  // Without releaseData the decoded track stays, and playing the same path again skips the load.
  // The path is cleared along with the pointer because loadMusic() compares both.
  if (releaseData) {
    if (music_) Mix_FreeMusic(music_);
    music_ = nullptr;
    musicPath_.clear();
  }
}

void SdlAudioEngine::pauseBackgroundMusic() {
  if (!playing_) return;
  paused_ = true;
  if (device_) Mix_PauseMusic();
}

void SdlAudioEngine::resumeBackgroundMusic() {
  if (!playing_) return;
  paused_ = false;
  if (device_) Mix_ResumeMusic();
}

bool SdlAudioEngine::isBackgroundMusicPlaying() const {
  if (!device_) return playing_ && !paused_;
  // playing_ stays true when a track runs out on its own, so the mixer has the final word.
  return playing_ && Mix_PlayingMusic() && !Mix_PausedMusic();
}

void SdlAudioEngine::setBackgroundMusicVolume(float v) {
  musicVolume_ = std::clamp(v, 0.0f, 1.0f);
  if (device_) Mix_VolumeMusic(mixVolume(musicVolume_));
}

// ---- effects ----

Mix_Chunk* SdlAudioEngine::chunk(const std::string& path) {
  std::string full = FileUtils::instance().fullPathForFilename(path);
  auto it = chunks_.find(full);
  if (it != chunks_.end()) return it->second;
  if (!readable(full)) {
    reportOnce(path, "effect", "file missing or unreadable");
    return nullptr;
  }
  if (!device_) return nullptr;
  // Mix_LoadWAV_RW looks at the content: WAV, OGG, FLAC and MP3 alike.
  Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromFile(full.c_str(), "rb"), 1);
  if (!c) {
    reportOnce(path, "effect", Mix_GetError());
    return nullptr;
  }
  // Only successes are cached; a failed file is tried again at the next request.
  chunks_[full] = c;
  return c;
}

void SdlAudioEngine::preloadEffect(const std::string& path) { chunk(path); }

// Ids and channels that refer to the chunk are cleared before it is freed, since effects_ holds
// plain pointers to it.
void SdlAudioEngine::unloadEffect(const std::string& path) {
  std::string full = FileUtils::instance().fullPathForFilename(path);
  auto it = chunks_.find(full);
  if (it == chunks_.end()) return;
  for (auto e = effects_.begin(); e != effects_.end();) {
    if (e->second.chunk == it->second) {
      if (Mix_GetChunk(e->second.channel) == it->second) Mix_HaltChannel(e->second.channel);
      e = effects_.erase(e);
    } else {
      ++e;
    }
  }
  // A channel may still hold it after the effect ended on its own.
  for (int ch = 0; ch < kChannels; ++ch) {
    if (Mix_GetChunk(ch) == it->second) Mix_HaltChannel(ch);
  }
  Mix_FreeChunk(it->second);
  chunks_.erase(it);
}

// Returns an id for stopEffect(), or 0 when nothing was started.
unsigned SdlAudioEngine::playEffect(const std::string& path, bool loop) {
  Mix_Chunk* c = chunk(path);
  if (!c) return 0;
  // Forget effects that ended.
  for (auto e = effects_.begin(); e != effects_.end();) {
    // The channel must be playing this same chunk; a busy channel alone may already carry another
    // sound.
    bool live =
        Mix_Playing(e->second.channel) && Mix_GetChunk(e->second.channel) == e->second.chunk;
    e = live ? std::next(e) : effects_.erase(e);
  }
  int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  if (ch < 0) return 0;  // every channel busy: the effect is dropped
  Mix_Volume(ch, mixVolume(effectsVolume_));
  // Another id on that channel is over now.
  for (auto e = effects_.begin(); e != effects_.end();) {
    // If id 5 ended on channel 2 after the sweep above and the new sound took that channel with
    // the same chunk, stopEffect(5) would otherwise halt the new sound.
    e = e->second.channel == ch ? effects_.erase(e) : std::next(e);
  }
  unsigned id = nextId_++;
  // Skips 0 when the counter wraps, because 0 means failure.
  if (nextId_ == 0) nextId_ = 1;
  effects_[id] = Playing{ch, c};
  return id;
}

void SdlAudioEngine::stopEffect(unsigned id) {
  auto it = effects_.find(id);
  if (it == effects_.end()) return;
  // Halts only while the channel still holds this id's chunk, so a sound that took the channel
  // over is left alone.
  if (device_ && Mix_GetChunk(it->second.channel) == it->second.chunk)
    Mix_HaltChannel(it->second.channel);
  effects_.erase(it);
}

void SdlAudioEngine::stopAllEffects() {
  if (device_) Mix_HaltChannel(-1);
  effects_.clear();
}

void SdlAudioEngine::setEffectsVolume(float v) {
  effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
  if (device_) Mix_Volume(-1, mixVolume(effectsVolume_));
}

int SdlAudioEngine::playingEffects() const { return device_ ? Mix_Playing(-1) : 0; }

// Frees the sounds but leaves the device open, so later play calls load their files afresh.
void SdlAudioEngine::end() {
  stopAllEffects();
  stopBackgroundMusic(true);
  if (device_) Mix_HaltChannel(-1);
  for (auto& c : chunks_) Mix_FreeChunk(c.second);
  chunks_.clear();
}

}  // namespace engine
