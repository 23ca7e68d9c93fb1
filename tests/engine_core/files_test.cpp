/*
 * Checks how file names are resolved against resource roots and search paths, how whole files are
 * read, and how the writable folder is chosen. The tests build small trees in a temporary folder
 * and give the same name different contents, so the text read back tells which folder won.
 * FileUtils is one shared instance, so every setting a test changes is put back afterwards, by the
 * fixture or by the test itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/file_utils.h"
#include "temp_dir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Saves the roots and search paths before each test and restores them after it. The writable path,
// application name and environment are not covered; a test that changes those restores them
// itself.
class FilesTest : public ::testing::Test {
 protected:
  testsupport::TempDir scratch{"borrels_files"};
  // Initialised from `scratch`, so it must stay declared after it.
  fs::path root{scratch.path()};
  std::vector<std::string> oldRoots;
  std::vector<std::string> oldPaths;
  void SetUp() override {
    oldRoots = FileUtils::instance().resourceRoots();
    oldPaths = FileUtils::instance().searchPaths();
    FileUtils::instance().setResourceRoot(root.string());
  }
  void TearDown() override {
    FileUtils::instance().setResourceRoots(oldRoots);
    FileUtils::instance().setSearchPaths(oldPaths);
  }
  // Creates the folders in between, and writes in binary mode so the bytes land unchanged. The
  // temporary stream closes at the end of the statement, so the content is on disk when the call
  // returns.
  void write(const std::string& rel, const std::string& content) {
    fs::path p = root / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
};

}  // namespace

TEST_F(FilesTest, SearchPathsResolveInOrder) {
  write("data/a.txt", "data");
  write("scene/a.txt", "scene");
  write("scene/b.txt", "only scene");
  write("top.txt", "root");
  FileUtils& fu = FileUtils::instance();
  // No "iphone4" folder exists here; a search path without the file is passed over and the next
  // one is tried.
  fu.setSearchPaths({"iphone4", "data", "scene"});
  EXPECT_EQ(fu.getStringFromFile("a.txt"), "data");
  EXPECT_EQ(fu.getStringFromFile("b.txt"), "only scene");
  EXPECT_EQ(fu.getStringFromFile("top.txt"), "root") << "the root itself is searched last";
  EXPECT_EQ(fu.getStringFromFile("scene/a.txt"), "scene") << "names with folders resolve too";
  fu.setSearchPaths({"scene", "data"});
  EXPECT_EQ(fu.getStringFromFile("a.txt"), "scene") << "the list is replaced, not appended";
  EXPECT_EQ(fu.fullPathForFilename("a.txt"), (root / "scene/a.txt").string());
}

TEST_F(FilesTest, MissingFilesAndWholeBinaryReads) {
  FileUtils& fu = FileUtils::instance();
  fu.setSearchPaths({"data"});
  // The length is given because the text holds a zero byte, at which a plain C string would end.
  // The six bytes also cover a line ending and a value above 127, which a text-mode read could
  // alter.
  std::string bytes("a\0b\r\n\xff", 6);
  write("data/bin.dat", bytes);
  // Starts non-empty so that the failed read is seen to clear it, rather than leave old bytes
  // behind.
  std::vector<uint8_t> data{1, 2, 3};
  EXPECT_FALSE(fu.getFileData("nope.dat", data));
  EXPECT_TRUE(data.empty());
  // A name that resolves nowhere comes back as it was given, so a non-empty result does not mean
  // the file exists.
  EXPECT_EQ(fu.fullPathForFilename("nope.dat"), "nope.dat");
  ASSERT_TRUE(fu.getFileData("bin.dat", data));
  EXPECT_EQ(std::string(data.begin(), data.end()), bytes);
  EXPECT_FALSE(fu.getFileData("data", data)) << "a folder is not a file";
}

TEST_F(FilesTest, WritablePathIsCreated) {
  FileUtils& fu = FileUtils::instance();
  std::string old = fu.writablePath();
  // Neither folder level exists yet, so both have to be created.
  fu.setWritablePath((root / "save" / "deep").string());
  EXPECT_TRUE(fs::is_directory(fu.writablePath()));
  // Unset, it is the application's folder below the user's data folder.
  const std::string oldName = fu.applicationName();
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Copied because the setenv call below may invalidate the pointer getenv returned.
  const std::string oldXdg = xdg ? xdg : "";
  ::setenv("XDG_DATA_HOME", root.c_str(), 1);
  fu.setWritablePath("");
  fu.setApplicationName("some-game");
  EXPECT_EQ(fu.writablePath(), (root / "some-game").string());
  EXPECT_TRUE(fs::is_directory(root / "some-game"));
  // An unset variable and an empty one are different states, so an unset one is removed again
  // rather than set to "".
  if (xdg) {
    ::setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  fu.setApplicationName(oldName);
  fu.setWritablePath(old);
}

// The host names the roots; relative search paths are tried below each in
// order, absolute ones as they are.
TEST_F(FilesTest, ResourceRootsAreSearchedInOrder) {
  FileUtils& fu = FileUtils::instance();
  write("generated/data/t.bin", "generated");
  write("shipped/data/t.bin", "shipped");
  write("shipped/data/only.txt", "only shipped");
  write("abs/x.txt", "absolute");
  fu.setResourceRoots({(root / "generated").string(), (root / "shipped").string()});
  fu.setSearchPaths({"data", (root / "abs").string()});
  // Both roots hold data/t.bin and the first listed wins; only.txt is missing from the first, so
  // the search goes on to the second.
  EXPECT_EQ(fu.getStringFromFile("t.bin"), "generated");
  EXPECT_EQ(fu.getStringFromFile("only.txt"), "only shipped");
  EXPECT_EQ(fu.getStringFromFile("x.txt"), "absolute");
  EXPECT_EQ(fu.resourceRoot(), (root / "shipped").string()) << "the last root: the shipped files";
  // Without roots the relative path "data" leads nowhere, while the absolute one stays in the
  // search list and still works.
  fu.setResourceRoots({});
  EXPECT_FALSE(fu.isFileExist("only.txt"));
  EXPECT_EQ(fu.getStringFromFile("x.txt"), "absolute") << "absolute paths need no root";
  EXPECT_EQ(fu.resourceRoot(), "");
}
