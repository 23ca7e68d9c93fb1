// Helpers shared by the table tests: the shared log capture and scratch
// files, and a small writer for hand-made binary table files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assert_guard.h"
#include "log_capture.h"
#include "temp_dir.h"

using testsupport::LogCapture;
using testsupport::ScratchFile;

// Little-endian byte builder for hand-made table files.
struct Bytes {
  std::string s;
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Bytes& f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u32(u);
  }
  Bytes& u16(uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
    return *this;
  }
  Bytes& str(const std::string& v) {
    u32(static_cast<uint32_t>(v.size()));
    s += v;
    return *this;
  }
};
