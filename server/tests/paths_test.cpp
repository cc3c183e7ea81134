// Tests of the data folder: where it is and how it is created.
#include "base/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace feltwise {
namespace {

namespace fs = std::filesystem;

// A private HOME for one test; the old value comes back afterwards.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("HOME")) saved_ = old;
    char pattern[] = "/tmp/feltwise-paths-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home_ = pattern;
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    std::error_code ec;
    fs::remove_all(home_, ec);
  }

  static unsigned mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
  }

  fs::path home_;
  std::optional<std::string> saved_;
};

TEST_F(DataFolderTest, IsTheFeltwiseFolderOfHome) {
  EXPECT_EQ(data_folder(), home_ / ".feltwise");
  ::setenv("HOME", "/some/where", 1);
  EXPECT_EQ(data_folder(), fs::path("/some/where/.feltwise"));
}

TEST_F(DataFolderTest, IsCreatedPrivateWithItsParentsAndKeptWhenPresent) {
  const mode_t old_mask = ::umask(0);  // a permissive mask must not widen the folder
  const fs::path nested = home_ / "deeper" / "home";
  ::setenv("HOME", nested.c_str(), 1);
  const fs::path folder = ensure_data_folder();
  ::umask(old_mask);
  EXPECT_EQ(folder, nested / ".feltwise");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(mode_of(folder), 0700u);

  // An existing folder is used as it is: its mode and contents stay.
  ::chmod(folder.c_str(), 0750);
  std::ofstream(folder / "feltwise.db") << "kept";
  EXPECT_EQ(ensure_data_folder(), folder);
  EXPECT_EQ(mode_of(folder), 0750u);
  EXPECT_TRUE(fs::exists(folder / "feltwise.db"));
}

TEST_F(DataFolderTest, FailsWithTheFolderNamedWhenItCannotBeMade) {
  // HOME is a file, so nothing can be created below it.
  std::ofstream(home_ / "file") << "x";
  ::setenv("HOME", (home_ / "file").c_str(), 1);
  try {
    ensure_data_folder();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find((home_ / "file" / ".feltwise").string()), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace feltwise
