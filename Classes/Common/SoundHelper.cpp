/*
 * Plays effects and background music by name or table ID, applying the mute rule when a sound is
 * asked for. SoundFileOf turns an ID into a name, which then gets its extension. The volume
 * globals are both the current setting and the mute test, so each setter updates its global and
 * the audio engine together.
 */
#include "SoundHelper.h"

#include "GameTables.h"
#include "engine/audio_engine.h"

float gBGMVolume = 0.5f;
float gSoundEffectVolume = 0.5f;

namespace {

// The file name of sound table row `id`, or null when the row or its name is missing.
const std::string* SoundFileOf(int id) {
  CFlexiExcelTable* table = static_cast<CFlexiExcelTable*>(GetSoundEffectTable());
  // A negative row means the ID is not in the table, and must be caught before the field is read.
  int row = table->FindLn(0, id);
  if (row < 0) return nullptr;
  const std::string* name = table->GetStringFieldValue(row, CSoundEffect::FileName);
  return name && !name->empty() ? name : nullptr;
}

}  // namespace

bool IsBGMMute() { return gBGMVolume <= 0; }
bool IsSoundEffectMute() { return gSoundEffectVolume <= 0; }

std::string GetSoundFileFullName(const std::string& name) { return name + ".mp3"; }

void PreloadSoundEffect(const std::string& name) {
  engine::AudioEngine::instance().preloadEffect(GetSoundFileFullName(name));
}

void PreloadBGMusic(const std::string& name) {
  engine::AudioEngine::instance().preloadBackgroundMusic(GetSoundFileFullName(name));
}

bool PlaySoundEffect(const std::string& name) {
  if (!IsSoundEffectMute())
    engine::AudioEngine::instance().playEffect(GetSoundFileFullName(name), false);
  return true;
}

// Building a std::string from null is undefined, hence the substitute. The explicit conversion
// also selects the std::string overload; passing `name` on directly would call this function
// again.
bool PlaySoundEffect(const char* name) { return PlaySoundEffect(std::string(name ? name : "")); }

bool PlaySoundEffect(int id) {
  const std::string* file = SoundFileOf(id);
  return file ? PlaySoundEffect(*file) : false;
}

bool playBGMusic(int id, bool loop) {
  const std::string* file = SoundFileOf(id);
  if (!file) return false;
  // Tested after the lookup, so the result depends on the table alone. A muted request is not
  // remembered for a later unmute.
  if (!IsBGMMute())
    engine::AudioEngine::instance().playBackgroundMusic(GetSoundFileFullName(*file), loop);
  return true;
}

void stopBGMusic(bool release) { engine::AudioEngine::instance().stopBackgroundMusic(release); }

void setSoundEffectsVolume(float volume) {
  gSoundEffectVolume = volume;
  engine::AudioEngine::instance().setEffectsVolume(volume);
}

float getSoundEffectsVolume() { return gSoundEffectVolume; }

void setBGMVolume(float volume) {
  gBGMVolume = volume;
  engine::AudioEngine::instance().setBackgroundMusicVolume(volume);
}

float getBGMVolume() { return gBGMVolume; }
