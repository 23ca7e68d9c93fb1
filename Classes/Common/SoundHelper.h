// The game's sound rules over engine::AudioEngine: sounds are named without
// extension and played as "<name>.mp3" (resolved through the search paths),
// sound IDs go through the sound table, and a volume of 0 or below is muted
// (there is no separate mute flag). Main thread only.
#pragma once

#include <string>

// Current volumes, 0.0 to 1.0; 0.5 at process start. Written only through the
// setters below (and read by the launch from the stored settings).
extern float gBGMVolume;
extern float gSoundEffectVolume;

bool IsBGMMute();
bool IsSoundEffectMute();
std::string GetSoundFileFullName(const std::string& name);

void PreloadSoundEffect(const std::string& name);
void PreloadBGMusic(const std::string& name);
// Plays once unless effects are muted; always true.
bool PlaySoundEffect(const std::string& name);
bool PlaySoundEffect(const char* name);
// False when the sound table has no row `id` or the row names no file.
bool PlaySoundEffect(int id);
// False when the sound table has no usable row `id`; otherwise true, and the
// music starts unless music is muted (muted leaves any playing music alone).
bool playBGMusic(int id, bool loop);
void stopBGMusic(bool release);

void setSoundEffectsVolume(float volume);
float getSoundEffectsVolume();
void setBGMVolume(float volume);
float getBGMVolume();
