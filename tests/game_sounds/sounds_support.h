// Shared by the sound tests: the shipped sound names (the sound table, the
// music choices of GlobalConfig.lua and every "sfx_" name the game code plays),
// gathered once with the game's search paths, and an MP3 frame walker that
// measures a file's length without decoding it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Battle.h"
#include "GameApplication.h"
#include "GameTables.h"
#include "GlobalConfig.h"
#include "engine/file_utils.h"
#include "engine/script_engine.h"
#include "engine_test_env.h"
#include "search_paths.h"

namespace gamesounds {

using testsupport::gameSearchPaths;

// Every distinct "sfx_..." string literal in the game's sources: the sounds
// played by name. Scanning keeps a newly added name from going unnoticed.
inline std::set<std::string> soundNamesInCode(const std::string& dir) {
  std::set<std::string> names;
  const std::regex literal("\"(sfx_[A-Za-z0-9_]+)\"");
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), literal), end; it != end; ++it)
      names.insert((*it)[1].str());
  }
  return names;
}

struct Mp3Length {
  double seconds = 0;
  int frames = 0;
  std::string fault;  // empty when every byte belongs to a tag or a whole frame
};

// Walks the MPEG audio frames (skipping ID3 tags and the encoder's info frame)
// and adds up their samples.
inline Mp3Length mp3Length(const std::vector<uint8_t>& b) {
  Mp3Length out;
  size_t pos = 0;
  if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
    pos = 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f));
  static const int kRates[3] = {44100, 48000, 32000};
  static const int kKbpsV1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                  112, 128, 160, 192, 224, 256, 320, 0};
  static const int kKbpsV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  bool first = true;
  while (pos < b.size()) {
    if (b.size() - pos == 128 && b[pos] == 'T' && b[pos + 1] == 'A' && b[pos + 2] == 'G') break;
    if (b.size() - pos < 4 || b[pos] != 0xff || (b[pos + 1] & 0xe0) != 0xe0) {
      out.fault = "no frame header at byte " + std::to_string(pos);
      return out;
    }
    const int version = (b[pos + 1] >> 3) & 3;  // 3 = MPEG 1, 2 = MPEG 2, 0 = MPEG 2.5
    const int layer = (b[pos + 1] >> 1) & 3;    // 1 = layer III
    const int kbpsIndex = b[pos + 2] >> 4, rateIndex = (b[pos + 2] >> 2) & 3;
    const int padding = (b[pos + 2] >> 1) & 1;
    if (version == 1 || layer != 1 || rateIndex == 3 || kbpsIndex == 0 || kbpsIndex == 15) {
      out.fault = "unsupported frame header at byte " + std::to_string(pos);
      return out;
    }
    const int rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int kbps = (version == 3 ? kKbpsV1 : kKbpsV2)[kbpsIndex];
    const int samplesPerFrame = version == 3 ? 1152 : 576;
    const size_t length = samplesPerFrame / 8 * kbps * 1000 / rate + padding;
    if (pos + length > b.size()) {
      out.fault = "frame cut short at byte " + std::to_string(pos);
      return out;
    }
    // The encoder's first frame may be an info frame ("Xing"/"Info"): no audio.
    const std::string head(b.begin() + pos, b.begin() + pos + std::min<size_t>(length, 64));
    const bool info =
        first && (head.find("Xing") != std::string::npos || head.find("Info") != std::string::npos);
    if (!info) {
      out.seconds += static_cast<double>(samplesPerFrame) / rate;
      ++out.frames;
    }
    first = false;
    pos += length;
  }
  return out;
}

struct ShippedSounds {
  std::map<int, std::string> table;  // sound-table ID -> file name (without ".mp3")
  std::map<std::string, int> music;  // "gBGStorySoundId" -> its sound ID
  std::set<std::string> byName;      // names the code plays directly
  std::set<int> skillSounds;         // sound IDs of the skill table
  int tablesLoaded = 0;
  bool configRead = false;

  bool isMusic(int id) const {
    for (const auto& m : music)
      if (m.second == id) return true;
    return false;
  }
};

// Loads the shipped tables and configuration once per test program.
inline const ShippedSounds& shippedSounds() {
  static const std::unique_ptr<ShippedSounds> sounds = [] {
    auto s = std::make_unique<ShippedSounds>();
    testsupport::GameSearchPaths paths;
    s->tablesLoaded = LoadGameTables();
    CFlexiExcelTable* table = static_cast<CFlexiExcelTable*>(GetSoundEffectTable());
    for (uint32_t row = 0; row < table->GetItemCount(); ++row) {
      int id = -1;
      table->Get(static_cast<int>(row), CSoundEffect::ID, id, -1);
      const std::string* name =
          table->GetStringFieldValue(static_cast<int>(row), CSoundEffect::FileName);
      s->table[id] = name ? *name : "";
    }
    CFSDExcelTable* skills = GetSkillTable();
    for (uint32_t row = 0; row < skills->GetItemCount(); ++row) {
      int id = -1;
      skills->Get(static_cast<int>(row), CSkillTable::SoundID, id, -1);
      if (id != -1) s->skillSounds.insert(id);
    }
    {
      engine::ScriptEngine script;
      engine::ScriptEngine::setCurrent(&script);
      CGlobalConfig config;
      s->configRead = config.init("GlobalConfig.lua");
      s->music = {{"gBGGameSoundId", config.getBGGameSoundId()},
                  {"gBGStorySoundId", config.getBGStorySoundId()},
                  {"gBGEndlessSoundId", config.getBGEndlessSoundId()},
                  {"gBGChallengeSoundId", config.getBGChallengeSoundId()},
                  {"after a battle", CBattle::kAfterBattleMusicID}};
      engine::ScriptEngine::setCurrent(nullptr);
    }
    s->byName = soundNamesInCode(BORRELS_CLASSES_DIR);
    return s;
  }();
  return *sounds;
}

// The game's search paths around each test.
class SoundTest : public testsupport::EngineTest {
 protected:
  testsupport::GameSearchPaths paths_;
  // Every shipped sound file name (with ".mp3"), each once.
  static std::set<std::string> allFiles() {
    std::set<std::string> files;
    for (const auto& row : shippedSounds().table) files.insert(row.second + ".mp3");
    for (const auto& name : shippedSounds().byName) files.insert(name + ".mp3");
    return files;
  }

 private:
};

}  // namespace gamesounds
