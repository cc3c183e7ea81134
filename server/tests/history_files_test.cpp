// Tests of the rule for which files of a folder are hand histories, on a real folder tree:
// names, types, links, depth, order, and folders that cannot be listed.
#include "hand/history_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;

// A temporary folder tree, removed afterwards.
class HistoryFilesTest : public ::testing::Test {
 protected:
  ~HistoryFilesTest() override {
    std::error_code ec;
    fs::permissions(dir_ / "hh" / "locked", fs::perms::owner_all, ec);  // so that it is removed
  }

  // Creates the file `relative` under the tree, with its folders.
  fs::path touch(const fs::path& relative) const {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "text";
    return path;
  }

  TempFolder temp_{"history_files_test"};
  fs::path dir_ = temp_.path();
};

TEST_F(HistoryFilesTest, RegularTextFilesAtEveryDepthInPathOrder) {
  struct Entry {
    const char* path;  // under hh/
    bool listed;
  };
  const Entry entries[] = {
      {"b.txt", true},
      {"a.txt", true},
      {"Alice/2025/deeper.txt", true},  // a screen-name subfolder, at any depth
      {"Alice/notes.log", false},       // another extension
      {"Alice/old.txt.bak", false},
      {"Alice/UPPER.TXT", false},       // the name's case counts
      {"folder.txt/inside.txt", true},  // a folder named like a file: only its files
  };
  for (const Entry& e : entries) touch(fs::path("hh") / e.path);
  const fs::path hh = dir_ / "hh";
  fs::create_symlink(hh / "a.txt", hh / "link.txt");        // a link to a file counts
  fs::create_symlink(hh / "missing", hh / "dangling.txt");  // a link to nothing does not
  touch("elsewhere/e.txt");
  // A link to a folder is not entered.
  fs::create_directory_symlink(dir_ / "elsewhere", hh / "linked");

  std::vector<fs::path> want;
  for (const Entry& e : entries) {
    if (e.listed) want.push_back(hh / e.path);
  }
  want.push_back(hh / "link.txt");
  std::sort(want.begin(), want.end());

  std::error_code ec;
  EXPECT_EQ(hand_history_files(hh, ec), want);
  EXPECT_FALSE(ec);
  EXPECT_EQ(hand_history_files(hh), want);
  EXPECT_TRUE(is_hand_history_file(fs::directory_entry(hh / "link.txt")));
  EXPECT_FALSE(is_hand_history_file(fs::directory_entry(hh / "folder.txt")));
  EXPECT_FALSE(is_hand_history_file(fs::directory_entry(hh / "dangling.txt")));
}

TEST_F(HistoryFilesTest, MissingFolderIsAnError) {
  std::error_code ec;
  EXPECT_TRUE(hand_history_files(dir_ / "absent", ec).empty());
  EXPECT_TRUE(ec);
  EXPECT_THROW(hand_history_files(dir_ / "absent"), fs::filesystem_error);
}

TEST_F(HistoryFilesTest, FolderWithoutPermissionIsSkipped) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  touch("hh/a.txt");
  touch("hh/locked/b.txt");
  touch("hh/z/c.txt");
  fs::permissions(dir_ / "hh" / "locked", fs::perms::none);
  std::error_code ec;
  EXPECT_EQ(hand_history_files(dir_ / "hh", ec),
            (std::vector<fs::path>{dir_ / "hh" / "a.txt", dir_ / "hh" / "z" / "c.txt"}));
  EXPECT_FALSE(ec);
}

}  // namespace
}  // namespace feltwise
