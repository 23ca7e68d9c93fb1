// SDL_mixer, loaded when the first sound call comes. The mixer and its codecs
// (FluidSynth, JACK, FLAC, Opus, Vorbis, MPG123, ModPlug and what they need)
// are some twenty shared libraries, and mapping and binding them was about a
// tenth of a headless run, which plays through the silent engine and never
// calls the mixer. These definitions take the place of the library's for the
// sound backend; the executable is linked with --as-needed, so the mixer is
// no longer among the libraries every run loads.
//
// Only the functions the sound backend calls are here: one it starts to call
// without an entry below binds to the library at link time again (the run
// still works, the library is loaded at start-up as before).
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

namespace {

// The library's own function of that name, or null (the reason set as SDL's
// error) when the library cannot be loaded.
void* mixerFunction(const char* name) {
  static void* const library = [] {
    void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) SDL_SetError("SDL_mixer could not be loaded: %s", dlerror());
    return lib;
  }();
  if (!library) {
    SDL_SetError("SDL_mixer could not be loaded");
    return nullptr;
  }
  return dlsym(library, name);
}

}  // namespace

// Each forwards to the library's function; without the library it returns
// what the mixer returns for a failure (or does nothing).
#define BORRELS_MIXER_CALL(result, name, params, args, failed)                        \
  result name params {                                                                \
    static const auto real = reinterpret_cast<decltype(&name)>(mixerFunction(#name)); \
    if (!real) return failed;                                                         \
    return real args;                                                                 \
  }
#define BORRELS_MIXER_VOID(name, params, args)                                        \
  void name params {                                                                  \
    static const auto real = reinterpret_cast<decltype(&name)>(mixerFunction(#name)); \
    if (real) real args;                                                              \
  }

BORRELS_MIXER_CALL(int, Mix_Init, (int flags), (flags), 0)
BORRELS_MIXER_VOID(Mix_Quit, (void), ())
BORRELS_MIXER_CALL(int, Mix_OpenAudio, (int frequency, Uint16 format, int channels, int chunksize),
                   (frequency, format, channels, chunksize), -1)
BORRELS_MIXER_VOID(Mix_CloseAudio, (void), ())
BORRELS_MIXER_CALL(int, Mix_AllocateChannels, (int numchans), (numchans), 0)
BORRELS_MIXER_CALL(int, Mix_GetNumMusicDecoders, (void), (), 0)
BORRELS_MIXER_CALL(const char*, Mix_GetMusicDecoder, (int index), (index), nullptr)
BORRELS_MIXER_CALL(Mix_Chunk*, Mix_LoadWAV_RW, (SDL_RWops * src, int freesrc), (src, freesrc),
                   nullptr)
BORRELS_MIXER_CALL(Mix_Music*, Mix_LoadMUSType_RW,
                   (SDL_RWops * src, Mix_MusicType type, int freesrc), (src, type, freesrc),
                   nullptr)
BORRELS_MIXER_VOID(Mix_FreeChunk, (Mix_Chunk * chunk), (chunk))
BORRELS_MIXER_VOID(Mix_FreeMusic, (Mix_Music * music), (music))
BORRELS_MIXER_CALL(int, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops),
                   (channel, chunk, loops), -1)
BORRELS_MIXER_CALL(int, Mix_PlayMusic, (Mix_Music * music, int loops), (music, loops), -1)
BORRELS_MIXER_CALL(int, Mix_HaltChannel, (int channel), (channel), 0)
BORRELS_MIXER_CALL(int, Mix_HaltMusic, (void), (), 0)
BORRELS_MIXER_VOID(Mix_PauseMusic, (void), ())
BORRELS_MIXER_VOID(Mix_ResumeMusic, (void), ())
BORRELS_MIXER_CALL(int, Mix_PausedMusic, (void), (), 0)
BORRELS_MIXER_CALL(int, Mix_PlayingMusic, (void), (), 0)
BORRELS_MIXER_CALL(int, Mix_Playing, (int channel), (channel), 0)
BORRELS_MIXER_CALL(Mix_Chunk*, Mix_GetChunk, (int channel), (channel), nullptr)
BORRELS_MIXER_CALL(int, Mix_Volume, (int channel, int volume), (channel, volume), 0)
BORRELS_MIXER_CALL(int, Mix_VolumeMusic, (int volume), (volume), 0)
