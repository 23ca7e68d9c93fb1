// PNG encoding of RGBA8 pictures (rows top to bottom): offscreen pictures,
// generated art and test fixtures all write PNGs through here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Encodes `channels` (1-4) bytes per pixel into PNG bytes; empty on failure.
std::vector<uint8_t> encodePng(const uint8_t* pixels, int width, int height, int channels = 4);
// Writes a PNG file; false (and a log line naming the file) on failure.
bool writePng(const std::string& path, const uint8_t* pixels, int width, int height,
              int channels = 4);

}  // namespace engine
