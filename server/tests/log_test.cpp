// Tests of the log's standard-error output and the hook that takes it over: what reaches the
// real standard error (redirected to a file) with and without a hook, and that a hook gets
// whole lines one at a time from several logging threads.
#include "base/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace feltwise {
namespace {

// Points file descriptor 2 at a file for its lifetime and gives back what was written there.
class StderrToFile {
 public:
  explicit StderrToFile(const std::filesystem::path& path) : path_(path) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StderrToFile() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;

  std::string text() const {
    std::fflush(stderr);
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path path_;
  int saved_ = -1;
};

const std::regex kLine("\\d\\d:\\d\\d:\\d\\d WARNING feltwise\\.log_test \xE2\x80\x94 [^\n]*\n");

TEST(StderrLogHook, TakesStandardErrorForItsLifetimeOnly) {
  TempFolder tmp("log_test");
  StderrToFile err(tmp.path() / "stderr.txt");
  const Logger& log = get_logger("log_test");
  LogCapture capture;
  log.warning("before");
  std::vector<std::string> hooked;
  {
    StderrLogHook hook([&](std::string_view line) { hooked.emplace_back(line); });
    log.warning("during one");
    log.warning("during two");
  }
  log.warning("after");

  ASSERT_EQ(hooked.size(), 2u);
  EXPECT_TRUE(std::regex_match(hooked[0], kLine)) << hooked[0];
  EXPECT_TRUE(hooked[0].ends_with(" during one\n")) << hooked[0];
  EXPECT_TRUE(hooked[1].ends_with(" during two\n")) << hooked[1];
  const std::string text = err.text();
  EXPECT_NE(text.find(" before\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" after\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("during"), std::string::npos) << text;
  // The hook replaces standard error only: a capture still gets every line.
  EXPECT_NE(capture.text().find(" during two\n"), std::string::npos) << capture.text();
}

TEST(StderrLogHook, GetsWholeLinesOneAtATimeFromEveryThread) {
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 300;
  std::atomic<bool> inside{false};
  std::atomic<int> overlaps{0};
  std::vector<std::string> lines;  // guarded by the log writing one line at a time
  {
    StderrLogHook hook([&](std::string_view line) {
      if (inside.exchange(true)) ++overlaps;
      lines.emplace_back(line);
      inside = false;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        for (int i = 0; i < kLinesEach; ++i)
          get_logger("log_test")
              .warning("thread " + std::to_string(t) + " line " + std::to_string(i));
      });
    }
    for (std::thread& t : threads) t.join();
  }
  EXPECT_EQ(overlaps.load(), 0);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesEach));
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, kLine)) << line;
}

}  // namespace
}  // namespace feltwise
