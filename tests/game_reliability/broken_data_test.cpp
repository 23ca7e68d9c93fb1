// The launch over broken data: each case copies the game's resources into a
// scratch root (links, and the one damaged file as a real file), launches the
// application object headless in a child process over it, runs the first
// screen and then the first story battle, and reports back. A case passes
// when the child neither crashes nor hangs and ends in a running game or a
// log line naming the damaged file; a damaged settings store must also keep
// its bytes (in place or set aside).
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "GameScene.h"
#include "GameTables.h"
#include "ScreenDirectory.h"
#include "StageService.h"
#include "StoryScene.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/settings_store.h"
#include "log_capture.h"
#include "screen_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// What a case does to its file (relative to the resource root), or to the
// settings store when `file` is empty.
struct Case {
  std::string name;
  std::string file;
  std::function<void(const fs::path& target)> damage;
};

std::function<void(const fs::path&)> missing() {
  return [](const fs::path& p) { fs::remove(p); };
}
std::function<void(const fs::path&)> contents(std::string bytes) {
  return [bytes](const fs::path& p) { writeFile(p, bytes); };
}
// The shipped bytes, changed by `edit`.
std::function<void(const fs::path&)> edited(std::function<void(std::string&)> edit) {
  return [edit](const fs::path& p) {
    std::string bytes = readFile(p);
    edit(bytes);
    writeFile(p, bytes);
  };
}
std::string garbage(size_t n) {
  std::string g(n, '\0');
  uint32_t x = 2463534242u;
  for (char& c : g) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return g;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const SGameTableInfo& t : GetGameTableList()) {
    std::string bin = std::string("data/") + t.file;
    bin.replace(bin.rfind(".txt"), 4, ".bin");
    const std::string n = fs::path(bin).stem().string();
    cases.push_back({n + " missing", bin, missing()});
    cases.push_back({n + " empty", bin, contents("")});
    cases.push_back(
        {n + " cut short", bin, edited([](std::string& b) { b.resize(b.size() / 2); })});
    // The format version is the file's first four bytes (little-endian).
    cases.push_back({n + " wrong version", bin, edited([](std::string& b) {
                       if (b.size() >= 4) b.replace(0, 4, std::string("\x63\0\0\0", 4));
                     })});
    cases.push_back({n + " garbage", bin, contents(garbage(4096))});
  }
  for (const char* script : {"data/GlobalConfig.lua", "data/DefaultJewelPanel.lua"}) {
    const std::string n = fs::path(script).filename().string();
    cases.push_back({n + " missing", script, missing()});
    cases.push_back({n + " broken", script, contents("gPlayerHp = = 1\nfunction (\n")});
    cases.push_back({n + " endless", script, contents("while true do end\n")});
    cases.push_back({n + " bytecode", script, contents("\x1bLJ\x02\x0a garbage")});
  }
  for (const char* graph : {"scene/GameScene.ccbi", "scene/MS.ccbi"}) {
    const std::string n = fs::path(graph).filename().string();
    cases.push_back({n + " missing", graph, missing()});
    cases.push_back(
        {n + " cut short", graph, edited([](std::string& b) { b.resize(b.size() / 3); })});
    cases.push_back({n + " garbage", graph, contents(garbage(2048))});
  }
  for (const char* sheet : {"scene/GameSceneUI.plist", "iphone4/HongBaoShi.plist"}) {
    const std::string n = fs::path(sheet).filename().string();
    cases.push_back({n + " missing", sheet, missing()});
    cases.push_back({n + " broken", sheet, edited([](std::string& b) { b.resize(b.size() / 2); })});
  }
  // The settings store (no file: the store itself).
  cases.push_back({"store unreadable", "", [](const fs::path& p) { fs::create_directories(p); }});
  cases.push_back({"store cut short", "", [](const fs::path& p) {
                     {
                       engine::SettingsStore s(p.string());
                       for (int i = 0; i < 200; ++i)
                         s.setString("key" + std::to_string(i), std::string(100, 'v'));
                       s.flush();
                     }
                     std::string b = readFile(p);
                     b.resize(b.size() / 2);
                     writeFile(p, b);
                   }});
  cases.push_back({"store of an older build", "", [](const fs::path& p) {
                     sqlite3* db = nullptr;
                     sqlite3_open(p.c_str(), &db);
                     sqlite3_exec(db,
                                  "CREATE TABLE prefs(name TEXT, value TEXT);"
                                  "INSERT INTO prefs VALUES('coins','120');",
                                  nullptr, nullptr, nullptr);
                     sqlite3_close(db);
                   }});
  return cases;
}

// Every file of the roots below `mirror` (the first root wins a name): the
// generated data copied (it may be mounted over its own folder, see Child),
// the shipped files linked.
void MirrorRoots(const fs::path& generated, const fs::path& shipped, const fs::path& mirror) {
  for (const fs::path& root : {generated, shipped}) {
    if (!fs::is_directory(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      fs::path to = mirror / fs::relative(e.path(), root);
      if (fs::exists(fs::symlink_status(to))) continue;
      fs::create_directories(to.parent_path());
      if (root == generated)
        fs::copy_file(e.path(), to);
      else
        fs::create_symlink(e.path(), to);
    }
  }
}

// Builds whose generated-data root is fixed at compile time search it before
// any root set at run time: in the child's own mount namespace the scratch
// copy is mounted over it (needs root; the case is skipped otherwise).
bool CoverGeneratedData(const fs::path& mirror) {
  const fs::path fixed = fs::path(BORRELS_TEST_GENERATED) / "data";
  if (!fs::is_directory(fixed)) return true;
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount((mirror / "data").c_str(), fixed.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

class BrokenDataTest : public testsupport::ScreenTest {
 protected:
  struct Outcome {
    std::string verdict;  // "running", "named", "skip ...", "crash ...", "hang", "silent"
    std::string detail;
  };

  // In the child: launch, first screen, first story battle. Writes one line.
  void Child(const Case& c, const fs::path& root, const fs::path& store, int out) {
    auto say = [out](const std::string& s) {
      (void)!::write(out, s.data(), s.size());
      ::_exit(0);
    };
    engine::FileUtils::instance().setResourceRoot(root.string());
    const bool covered = CoverGeneratedData(root);
    const std::string name =
        c.file.empty() ? store.filename().string() : fs::path(c.file).filename().string();
    if (!c.file.empty()) {
      // The damaged file must be the one the game finds.
      engine::FileUtils::instance().setSearchPaths(CGameApplication::ResourceSearchPaths());
      const std::string found = engine::FileUtils::instance().fullPathForFilename(name);
      const bool ours = fs::exists(root / c.file)
                            ? readFile(found) == readFile(root / c.file)
                            : !engine::FileUtils::instance().isFileExist(name);
      if (!ours)
        say(std::string("skip the game reads ") + found + ", not the scratch root" +
            (covered ? "" : " (no mount namespace)"));
    }
    engine::SettingsStore::resetForTesting(store.string());
    testsupport::LogCapture log;
    CGameApplication app;
    const bool launched = app.applicationDidFinishLaunching();
    host().runFor(2.0f);
    bool battle = false;
    if (launched && CSingleton<CStageService>::g_pSingleton) {
      CStageService* stage = CSingleton<CStageService>::g_pSingleton;
      stage->setGameMode(ITEM_MODE_STORY);
      stage->m_nChapterID = stage->getFirstChapterID();
      stage->m_nStageID = stage->getFirstStageID(stage->m_nChapterID);
      stage->m_nDifficulty = 1;
      stage->m_nStageInfoID = stage->m_nStageID;
      if (engine::Scene* s = CreateBattleScene(ITEM_MODE_STORY)) {
        engine::Director::instance().replaceScene(s);
        host().runFor(1.0f);
        // Through the opening dialog to the board, which reads its script.
        CStoryScene* screen = current<CStoryScene>();
        for (int i = 0; screen && i < 20 && screen->getChildByTag(CGameScene::kDialogTag); ++i)
          tapAt(engine::Vec2(320, 480));
        host().runFor(3.0f);
        battle = screen && current<CStoryScene>() == screen && screen->jewelPanel();
      }
    }
    const bool running = launched && engine::Director::instance().getRunningScene() != nullptr;
    // BORRELS_BROKEN_DATA_LOG=<case name> prints that case's log.
    if (const char* show = std::getenv("BORRELS_BROKEN_DATA_LOG"); show && c.name == show)
      for (const std::string& l : log.lines) std::fprintf(stderr, "%s\n", l.c_str());
    std::string verdict = log.contains(name) ? "named" : running ? "running" : "silent";
    say(verdict + (battle ? " board" : " no-board"));
  }

  Outcome Run(const Case& c) {
    testsupport::TempDir scratch("broken_data");
    const fs::path root = fs::path(scratch.path()) / "Resources";
    MirrorRoots(BORRELS_TEST_GENERATED, BORRELS_TEST_RESOURCES, root);
    const fs::path store = fs::path(scratch.path()) / "settings.sqlite";
    if (c.file.empty()) {
      c.damage(store);
    } else {
      // The damage goes to a copy of its own, never through the link into
      // the shipped file.
      const fs::path target = root / c.file;
      if (fs::is_symlink(target)) {
        const fs::path shipped = fs::canonical(target);
        fs::remove(target);
        fs::copy_file(shipped, target);
      }
      c.damage(target);
    }
    const std::string storeBytes = fs::is_regular_file(store) ? readFile(store) : "";

    int pipefd[2];
    if (::pipe(pipefd) != 0) return {"crash", "no pipe"};
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipefd[0]);
      Child(c, root, store, pipefd[1]);
    }
    ::close(pipefd[1]);
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int status = 0;
    bool done = false;
    while (!done) {
      pollfd p{pipefd[0], POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) {
        char buf[256];
        ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n > 0) line.append(buf, static_cast<size_t>(n));
      }
      done = ::waitpid(pid, &status, WNOHANG) == pid;
      if (!done && std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ::close(pipefd[0]);
        return {"hang", ""};
      }
    }
    char buf[256];
    for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;)
      line.append(buf, static_cast<size_t>(n));
    ::close(pipefd[0]);
    if (WIFSIGNALED(status)) return {"crash", "signal " + std::to_string(WTERMSIG(status))};
    Outcome o{line.substr(0, line.find(' ')), line};
    if (!storeBytes.empty()) {
      // No lost record: the damaged store's bytes are still there, in place
      // or set aside beside it.
      bool kept = readFile(store) == storeBytes;
      for (const auto& e : fs::directory_iterator(scratch.path()))
        if (e.path().filename().string().rfind("settings.sqlite.broken-", 0) == 0 &&
            e.path().string().find("-wal") == std::string::npos && readFile(e.path()) == storeBytes)
          kept = true;
      if (!kept) o.verdict = "lost";
    }
    return o;
  }
};

TEST_F(BrokenDataTest, EveryCaseEndsInARunningGameOrAMessageNamingTheFile) {
  int skipped = 0;
  std::string table;
  for (const Case& c : Cases()) {
    Outcome o = Run(c);
    table += "  " + c.name + ": " + o.detail +
             (o.verdict == o.detail ? "" : " [" + o.verdict + "]") + "\n";
    if (o.verdict == "skip") {
      ++skipped;
      continue;
    }
    EXPECT_TRUE(o.verdict == "running" || o.verdict == "named")
        << c.name << ": " << o.verdict << " " << o.detail;
  }
  std::printf("broken-data cases:\n%s", table.c_str());
  if (skipped)
    std::printf("%d cases not run: the resource roots are fixed in this build\n", skipped);
}

}  // namespace
