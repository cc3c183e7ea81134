// temp_folder: a fresh folder under the system's temporary folder for the running test, named
// after the test program, the process and the test, and removed with all it holds afterwards.
//
// Test-only; one object per test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace feltwise {

class TempFolder {
 public:
  // Creates "<program>_<pid>_<test name>", emptied first should an earlier run have left it.
  explicit TempFolder(std::string_view program)
      : path_(std::filesystem::temp_directory_path() /
              (std::string(program) + "_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace feltwise
