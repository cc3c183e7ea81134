// desktop_test_support: what the desktop core's tests share: a log sink that collects lines and
// waits for them, free loopback ports, child processes started and reaped by the test, and
// waiting with a deadline for a condition the test can observe.
//
// Test-only. LogCollector is safe to feed from any thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/boot_log.h"

extern char** environ;

namespace feltwise::desktop::testing {

using namespace std::chrono_literals;

// Lines written to the log, with their levels.
class LogCollector {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };

  LogSink sink() {
    return [this](LogLevel level, std::string_view text) {
      std::lock_guard lock(mu_);
      lines_.push_back({level, std::string(text)});
      cv_.notify_all();
    };
  }
  std::vector<Line> lines() {
    std::lock_guard lock(mu_);
    return lines_;
  }
  // How many lines contain `part`.
  size_t count(std::string_view part) {
    std::lock_guard lock(mu_);
    size_t n = 0;
    for (const Line& l : lines_) n += l.text.find(part) != std::string::npos;
    return n;
  }
  // Waits until `n` lines contain `part`; false after `timeout`.
  bool wait_for(std::string_view part, std::chrono::milliseconds timeout = 10s, size_t n = 1) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, timeout, [&] {
      size_t found = 0;
      for (const Line& l : lines_) found += l.text.find(part) != std::string::npos;
      return found >= n;
    });
  }
  std::string dump() {
    std::string all;
    for (const Line& l : lines()) all += l.text + "\n";
    return all;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Line> lines_;
};

// Polls `condition` every 10 ms until it holds; false when `timeout` passes first.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = 10s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A loopback port nobody listens on at the moment of asking.
inline uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Whether something accepts connections on 127.0.0.1:port.
inline bool accepts(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Whether the process `pid` still exists (a zombie does not count).
inline bool alive(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  siginfo_t info{};
  return !(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid);
}

// A child process of the test, killed and reaped when the object goes.
class ChildProcess {
 public:
  // Starts `argv` with the test's environment plus `extra_env` ("NAME=value" entries).
  explicit ChildProcess(const std::vector<std::string>& argv,
                        const std::vector<std::string>& extra_env = {}) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& e : extra_env) env.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(nullptr);
    if (::posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), env.data()) != 0) pid_ = -1;
  }
  ~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      reap();
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Waits until the child has ended and reaps it; false after `timeout`.
  bool wait_exit(std::chrono::milliseconds timeout) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    pollfd p{fd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
    ::close(fd);
    if (ended) reap();
    return ended;
  }

 private:
  void reap() {
    int status;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
  }
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace feltwise::desktop::testing
