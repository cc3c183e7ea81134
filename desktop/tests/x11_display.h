// x11_display: what the X11 tests and the bench share: the fake PokerStars client as a child
// process talking over pipes, and waits with a deadline.
#pragma once

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace feltwise::desktop::testing {

using Clock = std::chrono::steady_clock;
inline constexpr std::chrono::seconds kTimeout{10};

// Checks `done` every few milliseconds until it holds or the time-out passes; whether it held.
template <class Done>
bool wait_until(Done done, std::chrono::milliseconds timeout = kTimeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// fake_poker_client with the given GEOMETRY TITLE pairs, started and waited for ("ready").
class FakeClient {
 public:
  explicit FakeClient(const std::vector<std::string>& args) {
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    std::vector<char*> argv = {const_cast<char*>(FAKE_POKER_CLIENT)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, FAKE_POKER_CLIENT, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
    if (rc != 0) {
      close(in_);
      close(out_);
      throw std::runtime_error("cannot start fake_poker_client");
    }
    for (;;) {
      std::optional<std::string> line = next_line();
      if (!line) {
        kill(pid_, SIGKILL);
        stop();
        throw std::runtime_error("fake_poker_client did not become ready");
      }
      if (*line == "ready") break;
      unsigned long id = 0;
      if (std::sscanf(line->c_str(), "window %*u %lu", &id) == 1) ids.push_back(Window(id));
    }
  }
  ~FakeClient() { stop(); }
  FakeClient(const FakeClient&) = delete;
  FakeClient& operator=(const FakeClient&) = delete;

  // The next line the client printed, or nothing after the time-out.
  std::optional<std::string> next_line(std::chrono::milliseconds timeout = kTimeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      if (size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd{out_, POLLIN, 0};
      if (poll(&fd, 1, int(left.count())) <= 0) continue;
      char chunk[4096];
      ssize_t got = read(out_, chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, size_t(got));
    }
  }

  // Sends one command and returns the client's answer ("ok" once the server has it).
  std::string command(const std::string& line) {
    std::string text = line + "\n";
    if (write(in_, text.data(), text.size()) != ssize_t(text.size())) return "write failed";
    return next_line().value_or("no answer");
  }

  std::vector<Window> ids;  // the windows' X ids, in argument order

 private:
  void stop() {
    close(in_);  // the client ends at the end of its input
    int status;
    waitpid(pid_, &status, 0);
    close(out_);
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
};

}  // namespace feltwise::desktop::testing
