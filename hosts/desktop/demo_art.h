// Pictures and sounds the engine demo makes in code, so the demo needs no art
// files: shaded jewels, a star, an arrow, a rounded bar, a ring, the window
// icon, and two small WAV files (a pop and a looping jingle).
//
// Lifetimes: textures come from the TextureCache (owned by it, borrowed here).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/texture.h"

namespace demo {

// RGBA8 rows, top to bottom, size x size.
std::vector<uint8_t> jewelPixels(int size, engine::Color3B colour);

engine::Texture2D* jewelTexture(int index);  // 0..5, six colours
engine::Texture2D* starTexture();
engine::Texture2D* arrowTexture();  // points right; left half blue, right half orange
engine::Texture2D* barTexture();    // 400 x 36 rounded bar, green to yellow
engine::Texture2D* ringTexture();   // 120 x 120 ring

// Writes pop.wav and jingle.wav into `folder` (made when missing); returns
// false when it cannot write them.
bool writeDemoSounds(const std::string& folder);

}  // namespace demo
