// Tests of the data folder: where it is, how it is created and kept private.
#include "base/paths.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/log.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;

// A private HOME for one test; the old value comes back afterwards.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("HOME")) saved_ = old;
    // mkdtemp replaces the six X's in place and returns null on failure, so the pattern must be a
    // writable array and not a string literal.
    char pattern[] = "/tmp/feltwise-paths-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home_ = pattern;
    ::setenv("HOME", home_.c_str(), 1);
  }
  // HOME is restored, or unset again if it was unset before SetUp. The error_code overload keeps a
  // failed cleanup from throwing out of TearDown.
  void TearDown() override {
    if (saved_) {
      ::setenv("HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    std::error_code ec;
    fs::remove_all(home_, ec);
  }

  // Keeps only the permission bits. If stat fails, the expectation records the failure and the
  // zeroed struct makes the result 0.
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

  // An existing folder keeps its contents; one that others may use is made private, once.
  std::ofstream(folder / "feltwise.db") << "kept";
  // Each mode lets the group or others in. The first call must narrow it to 0700 and log the old
  // mode in four octal digits, e.g. 0705 gives "mode 0705); it is made private".
  for (const unsigned mode : {0750u, 0705u, 0777u}) {
    SCOPED_TRACE(mode);
    ::chmod(folder.c_str(), mode);
    LogCapture log;
    EXPECT_EQ(ensure_data_folder(), folder);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_NE(log.text().find(fmt::format("mode {:04o}); it is made private", mode)),
              std::string::npos)
        << log.text();
    // The folder is already 0700 here, so a second call must log nothing.
    LogCapture quiet;
    ensure_data_folder();
    EXPECT_EQ(quiet.text(), "");
  }
  EXPECT_TRUE(fs::exists(folder / "feltwise.db"));
}

TEST_F(DataFolderTest, AFileOthersCanReadIsMadePrivateButNotALinksTarget) {
  const fs::path key_file = home_ / ".env";
  std::ofstream(key_file) << "ZAI_API_KEY=k\n";
  struct Case {
    unsigned before, after;
    bool changed;
  };
  // 0644 and 0640 narrow to 0600 and report a change. 0600 is left alone, and 0400 is already
  // tighter, so it is not widened to 0600.
  for (const Case c : {Case{0644, 0600, true}, Case{0640, 0600, true}, Case{0600, 0600, false},
                       Case{0400, 0400, false}}) {
    SCOPED_TRACE(c.before);
    ::chmod(key_file.c_str(), c.before);
    EXPECT_EQ(keep_private(key_file, 0600), c.changed);
    EXPECT_EQ(mode_of(key_file), c.after);
  }
  ::chmod(key_file.c_str(), 0644);
  const fs::path link = home_ / "link";
  fs::create_symlink(key_file, link);
  // A link is refused, and its target keeps 0644. A missing path returns false rather than
  // throwing.
  EXPECT_FALSE(keep_private(link, 0600));
  EXPECT_EQ(mode_of(key_file), 0644u);
  EXPECT_FALSE(keep_private(home_ / "missing", 0600));
}

TEST_F(DataFolderTest, FailsWithTheFolderNamedWhenItCannotBeMade) {
  // HOME is a file, so nothing can be created below it.
  std::ofstream(home_ / "file") << "x";
  ::setenv("HOME", (home_ / "file").c_str(), 1);
  try {
    ensure_data_folder();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // The message must name the full path that could not be made, not just HOME.
    EXPECT_NE(std::string(e.what()).find((home_ / "file" / ".feltwise").string()),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace feltwise
