// The boot log: where it lives, and a process whose output lands in it.
#include "core/boot_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_folder.h"

namespace feltwise::desktop {
namespace {

namespace fs = std::filesystem;

// The cases trace the rule the path follows: an absolute XDG_STATE_HOME is used as the base and
// gets "feltwise/boot.log" appended, whether or not home is set. An unset, empty or relative value
// falls back to home plus ".local/state". With no home either, the base is /tmp, so {nullptr,
// nullptr} gives "/tmp/.local/state/feltwise/boot.log".
TEST(BootLogPath, FollowsTheStateFolderRules) {
  struct Case {
    const char* xdg_state_home;
    const char* home;
    const char* path;
  };
  const Case cases[] = {
      {"/srv/state", "/home/ann", "/srv/state/feltwise/boot.log"},
      {nullptr, "/home/ann", "/home/ann/.local/state/feltwise/boot.log"},
      {"", "/home/ann", "/home/ann/.local/state/feltwise/boot.log"},
      {"relative/state", "/home/ann", "/home/ann/.local/state/feltwise/boot.log"},
      {nullptr, nullptr, "/tmp/.local/state/feltwise/boot.log"},
      {"/srv/state", nullptr, "/srv/state/feltwise/boot.log"},
  };
  for (const Case& c : cases) {
    // The failure message prints "(unset)" for a null input, so a failing null case can be told
    // apart from the empty-string case.
    EXPECT_EQ(boot_log_path(c.xdg_state_home, c.home), fs::path(c.path))
        << (c.xdg_state_home ? c.xdg_state_home : "(unset)") << " "
        << (c.home ? c.home : "(unset)");
  }
}

// dir_ is a reference into folder_, so folder_ must stay declared first: members initialize in
// declaration order, and dir_ would otherwise bind to an unbuilt object.
class BootLogFile : public ::testing::Test {
 protected:
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TempFolder folder_{"boot_log_test"};
  const fs::path& dir_ = folder_.path();
};

// open_boot_log takes over the process's output, so it runs in a forked child and the test
// runner's own stdout is left alone. The child ends with _exit, so no gtest teardown or atexit
// handler runs twice.
TEST_F(BootLogFile, ProcessOutputGoesIntoTheTruncatedLog) {
  const fs::path log = dir_ / "state" / "feltwise" / "boot.log";
  fs::create_directories(log.parent_path());
  // A line from the previous run is written first, so the final comparison shows the log was
  // truncated and not appended to.
  std::ofstream(log) << "a line of the previous run\n";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit status 2 marks a failed open, which the parent's status check then reports.
    if (!open_boot_log(log)) ::_exit(2);
    const char* argv[] = {"/opt/feltwise/Feltwise", "--flag"};
    write_start_lines(log, 2, argv);
    write_line(LogLevel::kError, own_line("an error"));
    // _exit skips stdio flushing, so the plain printf must be flushed by hand; without it the
    // library's line would never reach the log.
    std::printf("a library's own line\n");
    std::fflush(stdout);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The expected text holds the start lines (the log path, the arguments as a quoted list, and the
  // cwd the child inherited from the test), then own_line's text with the "[feltwise] " prefix.
  // The raw printf line follows unprefixed, and the old run's line is gone.
  const std::string expected = "[feltwise] Boot log started — " + log.string() +
                               "\n"
                               "[feltwise] Launch args: [\"/opt/feltwise/Feltwise\", \"--flag\"]\n"
                               "[feltwise] cwd: " +
                               fs::current_path().string() +
                               "\n"
                               "[feltwise] Launching from main()...\n"
                               "[feltwise] an error\n"
                               "a library's own line\n";
  EXPECT_EQ(read(log), expected);
}

// Only an XDG base is passed, so the log lands under dir_/xdg/feltwise, folders the test never
// makes. The open runs in a child because it may redirect output.
TEST_F(BootLogFile, CreatesTheFolders) {
  const fs::path log = boot_log_path((dir_ / "xdg").c_str(), nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(open_boot_log(log) ? 0 : 2);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::is_regular_file(log));
}

// This test runs in the test process itself. A failing open must leave stdout on the same file,
// checked by comparing inode and device before and after.
TEST_F(BootLogFile, UnopenableLogChangesNothing) {
  struct stat before {
  }, after{};
  ASSERT_EQ(::fstat(STDOUT_FILENO, &before), 0);
  // A plain file named "state" blocks creating the folder of that name, so the first open fails on
  // its parent path.
  std::ofstream(dir_ / "state") << "a file where the folder should be\n";
  EXPECT_FALSE(open_boot_log(dir_ / "state" / "feltwise" / "boot.log"));
  EXPECT_FALSE(open_boot_log(dir_));  // a folder is no file to write
  ASSERT_EQ(::fstat(STDOUT_FILENO, &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_dev, after.st_dev);
}

}  // namespace
}  // namespace feltwise::desktop
