// The supervisor against real child processes: the fake server (fake_server.py) and, for the
// clean-up of a leftover server, the real feltwise-server, each on a free loopback port.
#include "core/supervisor.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "core/listeners.h"
#include "desktop_test_support.h"
#include "temp_folder.h"

namespace feltwise::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::accepts;
using testing::alive;
using testing::ChildProcess;
using testing::LogCollector;
using testing::wait_until;

// Options that run the fake server with `args` and short delays.
SupervisorOptions fake_options(uint16_t port, std::vector<std::string> args) {
  // All three delays are 100 ms so that failed spawns, respawns and retries finish well within the
  // tests' timeouts. A test that needs the app's own timing overrides a single field afterwards.
  SupervisorOptions o;
  o.server = FAKE_SERVER;
  o.args = std::move(args);
  o.port = port;
  o.attempt_delay = 100ms;
  o.respawn_delay = 100ms;
  o.retry_delay = 100ms;
  return o;
}

// The pid of the supervisor's child once there is one other than `not_this`.
std::optional<pid_t> wait_for_child(Supervisor& s, pid_t not_this = -1,
                                    std::chrono::milliseconds timeout = 10s) {
  // The lambda stores the last value it read in `pid`, so that value is still there after the
  // wait. With the default `not_this` of -1, any child pid qualifies.
  std::optional<pid_t> pid;
  wait_until(
      [&] {
        pid = s.child_pid();
        return pid && *pid != not_this;
      },
      timeout);
  // The condition is checked again here because the result of wait_until is discarded. On a
  // timeout `pid` may be empty or still equal to `not_this`, and both cases give nullopt.
  return pid && *pid != not_this ? pid : std::nullopt;
}

// A real server already listening on the port must be killed before the supervisor spawns the fake
// server. The kill must be logged exactly once, with that server's pid, and afterwards the port
// must be held only by the new child.
TEST(Supervisor, LeftoverServerOfOursIsKilledBeforeTheStart) {
#ifndef FELTWISE_SERVER
  // The real server path comes from FELTWISE_SERVER. Without that macro there is nothing to start
  // as the leftover server.
  GTEST_SKIP() << "this tree builds no feltwise-server";
#else
  // The real server runs with HOME set to a fresh temporary folder.
  TempFolder home("supervisor_test");
  const uint16_t port = testing::free_port();
  ChildProcess stale({FELTWISE_SERVER, "--port", std::to_string(port), "--no-browser"},
                     {"HOME=" + home.path().string()});
  // Allows up to 60 s because the real server may take a while to start listening.
  ASSERT_TRUE(wait_until([&] { return accepts(port); }, 60s)) << "the real server never listened";

  LogCollector log;
  // The fake server is given the same port. Its "listening on" line therefore shows that it bound
  // the port only after the leftover server was gone.
  Supervisor s(fake_options(port, {"--port", std::to_string(port)}), log.sink(), nullptr);
  s.start();
  EXPECT_TRUE(stale.wait_exit(10s)) << log.dump();
  ASSERT_TRUE(log.wait_for("listening on " + std::to_string(port))) << log.dump();
  EXPECT_EQ(log.count("[feltwise] Pre-spawn zombie kill on :" + std::to_string(port) + " (pid " +
                      std::to_string(stale.pid()) + ")"),
            1u)
      << log.dump();
  // The new server holds the port now.
  const std::vector<Listener> now = port_listeners("/proc", port);
  // port_listeners reads from /proc who listens on the port. There must be exactly one listener,
  // and it must be the supervisor's own child, not the stale server.
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].pid, s.child_pid());
#endif
}

// A listening socket of the test process itself, on 127.0.0.1 or ::1.
class OwnListener {
 public:
  // If socket() fails, fd_ holds -1 and the bind below fails, so ok_ stays false. SO_REUSEADDR
  // lets the bind succeed even while an earlier socket on this port lingers in TIME_WAIT.
  OwnListener(int family, uint16_t port) : fd_(::socket(family, SOCK_STREAM, 0)) {
    int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Any family other than AF_INET is treated as IPv6 and bound to ::1.
    if (family == AF_INET) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    } else {
      sockaddr_in6 a{};
      a.sin6_family = AF_INET6;
      a.sin6_port = htons(port);
      a.sin6_addr = in6addr_loopback;
      ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // ok_ is true only when both bind and listen succeed. A backlog of 4 is enough because
    // still_listening makes one connection at a time.
    ok_ = ok_ && ::listen(fd_, 4) == 0;
  }
  ~OwnListener() { ::close(fd_); }
  bool ok() const { return ok_; }
  // Whether the socket still listens: a connection made now is waiting to be accepted.
  bool still_listening(int family, uint16_t port) {
    // The socket is never accepted, yet a loopback connect still succeeds while it listens,
    // because the connection waits in the backlog. Once the socket is closed, the connect is
    // refused and this returns false.
    const int c = ::socket(family, SOCK_STREAM, 0);
    bool connected;
    if (family == AF_INET) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      connected = ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    } else {
      sockaddr_in6 a{};
      a.sin6_family = AF_INET6;
      a.sin6_port = htons(port);
      a.sin6_addr = in6addr_loopback;
      connected = ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ::close(c);
    return connected;
  }

 private:
  // The listening socket, closed by the destructor.
  int fd_;
  // Stays false unless both bind and listen succeed.
  bool ok_ = false;
};

// When another program holds the port (here, the test process itself), the supervisor must name
// that program by pid and executable path and must leave it listening. This is checked for IPv4
// and IPv6.
TEST(Supervisor, OtherListenerOnThePortIsNamedAndLeftRunning) {
  for (const int family : {AF_INET, AF_INET6}) {
    SCOPED_TRACE(family == AF_INET ? "IPv4" : "IPv6");
    const uint16_t port = testing::free_port();
    OwnListener other(family, port);
    if (!other.ok()) {
      ASSERT_EQ(family, AF_INET6) << "cannot listen on loopback";
      continue;  // no IPv6 loopback here
    }
    LogCollector log;
    {
      // The supervisor lives in an inner block, so it is destroyed before the log is counted and
      // the listener is probed.
      Supervisor s(fake_options(port, {"--out", "up"}), log.sink(), nullptr);
      s.start();
      ASSERT_TRUE(log.wait_for("[sidecar] up")) << log.dump();
    }
    // The path /proc/self/exe resolves to is the executable path the supervisor is expected to
    // report for the pid holding the port.
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(log.count("[feltwise] Port :" + std::to_string(port) + " is held by pid " +
                        std::to_string(::getpid()) + " (" + exe + "), not a feltwise-server"),
              1u)
        << log.dump();
    // "zombie" appears only in the pre-spawn kill message, so a count of zero means no kill of the
    // foreign holder was attempted.
    EXPECT_EQ(log.count("zombie"), 0u) << log.dump();
    EXPECT_TRUE(other.still_listening(family, port));
  }
}

// A SIGKILLed child must come back after the default respawn delay of 2 s. The new pid must appear
// between 1.9 s and 5 s after the kill.
TEST(Supervisor, KilledServerIsBackAfterTwoSeconds) {
  LogCollector log;
  SupervisorOptions options = fake_options(testing::free_port(), {"--out", "up"});
  // Restores the default delay, which the log line below expects to read as "respawning in 2s".
  options.respawn_delay = SupervisorOptions{}.respawn_delay;  // the app's own delay
  Supervisor s(options, log.sink(), nullptr);
  s.start();
  const std::optional<pid_t> first = wait_for_child(s);
  ASSERT_TRUE(first);
  ASSERT_TRUE(log.wait_for("[sidecar] up"));
  // The time is taken before the kill, so the measured gap also includes how long the supervisor
  // takes to notice the exit.
  const auto killed_at = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(*first, SIGKILL), 0);
  const std::optional<pid_t> second = wait_for_child(s, *first);
  ASSERT_TRUE(second) << log.dump();
  const auto back_after = std::chrono::steady_clock::now() - killed_at;
  // The 100 ms below 2 s leaves slack for clock and scheduling differences.
  EXPECT_GE(back_after, 1900ms);
  EXPECT_LT(back_after, 5s);
  ASSERT_TRUE(log.wait_for("Sidecar respawned successfully")) << log.dump();
  EXPECT_EQ(log.count("[feltwise] [sidecar] terminated: no exit code, signal 9 (Killed) — "
                      "respawning in 2s"),
            1u)
      << log.dump();
  EXPECT_EQ(log.count("[feltwise] Respawning feltwise-server sidecar..."), 1u);
  // A count of 2 waits for a second "up" line, and only the respawned server can print it.
  EXPECT_TRUE(log.wait_for("[sidecar] up", 10s, 2));
  EXPECT_FALSE(alive(*first));
  // Each of the two children is announced exactly once.
  for (const pid_t pid : {*first, *second})
    EXPECT_EQ(log.count("[feltwise] Sidecar running (pid " + std::to_string(pid) + ")"), 1u)
        << log.dump();
}

// With `--exit 3` each child exits at once with code 3. Waiting for two successful respawns shows
// that restarts go on, each after a recorded exit code and the 0.1 s delay.
TEST(Supervisor, ExitedServerIsRestartedWithItsRecord) {
  LogCollector log;
  Supervisor s(fake_options(testing::free_port(), {"--exit", "3"}), log.sink(), nullptr);
  s.start();
  ASSERT_TRUE(log.wait_for("Sidecar respawned successfully", 10s, 2)) << log.dump();
  // The check is "at least 2" because more exits may be logged before the count is taken.
  EXPECT_GE(log.count("[feltwise] [sidecar] terminated: exit code 3, no signal — respawning in "
                      "0.1s"),
            2u)
      << log.dump();
}

TEST(Supervisor, CloseKillsTheChildOnceAndNothingStartsAgain) {
  const uint16_t port = testing::free_port();
  LogCollector log;
  Supervisor s(fake_options(port, {"--port", std::to_string(port)}), log.sink(), nullptr);
  s.start();
  const std::optional<pid_t> child = wait_for_child(s);
  ASSERT_TRUE(child);
  ASSERT_TRUE(log.wait_for("listening on"));

  // close returns true only when it found a running child to kill. The second call below must
  // therefore return false.
  EXPECT_TRUE(s.close());
  EXPECT_FALSE(s.close()) << "a second close found a child to kill";
  // Once the child dies after close, the supervisor must log that it will not respawn.
  ASSERT_TRUE(log.wait_for("not respawning: the main window was closed")) << log.dump();
  EXPECT_FALSE(alive(*child));
  EXPECT_FALSE(s.child_pid());
  // The port must have no listener left.
  EXPECT_TRUE(port_listeners("/proc", port).empty()) << "a server is left on the port";
  EXPECT_EQ(log.count("[feltwise] Killing sidecar on main window close..."), 1u);
  EXPECT_EQ(log.count("Respawning"), 0u) << log.dump();
}

// With a 60 s respawn delay, close must cut that wait short. Here the child exits with code 0, the
// supervisor starts the long wait, and the close arrives during it.
TEST(Supervisor, CloseBetweenRunsStopsTheRestart) {
  LogCollector log;
  SupervisorOptions options = fake_options(testing::free_port(), {"--exit", "0"});
  options.respawn_delay = 60s;
  auto s = std::make_unique<Supervisor>(options, log.sink(), nullptr);
  s->start();
  ASSERT_TRUE(log.wait_for("respawning in 60s")) << log.dump();
  const auto closed_at = std::chrono::steady_clock::now();
  // Nothing runs during the wait, so close has no child to kill and returns false.
  EXPECT_FALSE(s->close());  // nothing runs during the 60 s wait
  s.reset();                 // joins: the wait must end with the close, not after 60 s
  EXPECT_LT(std::chrono::steady_clock::now() - closed_at, 5s);
  EXPECT_EQ(log.count("Respawning"), 0u) << log.dump();
}

// A server path that does not exist must fail three spawn attempts, each logged at error level,
// and must then call the give-up callback with kGaveUpText.
TEST(Supervisor, MissingServerGivesUpAfterThreeAttempts) {
  TempFolder dir("supervisor_test");
  LogCollector log;
  SupervisorOptions options = fake_options(testing::free_port(), {});
  // This file is never created in the empty temporary folder, so every spawn fails with ENOENT.
  options.server = dir.path() / "feltwise-server";
  // Calling set_value a second time would throw std::future_error, so the give-up callback must
  // run at most once.
  std::promise<std::string> gave_up;
  Supervisor s(options, log.sink(),
               [&](std::string_view text) { gave_up.set_value(std::string(text)); });
  const auto started = std::chrono::steady_clock::now();
  s.start();
  std::future<std::string> text = gave_up.get_future();
  ASSERT_EQ(text.wait_for(10s), std::future_status::ready) << log.dump();
  EXPECT_EQ(text.get(), kGaveUpText);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);  // three waits of 100 ms
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(log.count("[feltwise] sidecar spawn attempt " + std::to_string(n) +
                        "/3 failed: " + options.server.string() + ": No such file or directory"),
              1u)
        << log.dump();
  }
  // There must be no fourth attempt.
  EXPECT_EQ(log.count("attempt 4"), 0u);
  // Every log line that mentions an attempt must be at error level.
  for (const auto& line : log.lines()) {
    if (line.text.find("attempt") != std::string::npos) {
      EXPECT_EQ(line.level, LogLevel::kError);
    }
  }
}

// When a respawn fails, it must be retried every retry_delay (0.1 s) until the server file is
// back, and then the supervisor must report a successful respawn.
TEST(Supervisor, FailedRespawnIsRetriedUntilTheServerIsBack) {
  TempFolder dir("supervisor_test");
  const fs::path server = dir.path() / "feltwise-server";
  fs::create_symlink(FAKE_SERVER, server);
  LogCollector log;
  SupervisorOptions options = fake_options(testing::free_port(), {"--out", "up"});
  options.server = server;
  Supervisor s(options, log.sink(), nullptr);
  s.start();
  const std::optional<pid_t> first = wait_for_child(s);
  ASSERT_TRUE(first);
  // The file is removed before the kill, so the respawn that follows finds nothing to run.
  fs::remove(server);
  ::kill(*first, SIGKILL);
  // A count of 2 shows that the failed respawn was retried at least once.
  ASSERT_TRUE(log.wait_for("Sidecar respawn failed: " + server.string() +
                               ": No such file or directory — retrying in 0.1s",
                           10s, 2))
      << log.dump();
  // Restoring the link lets the next retry start a child whose pid differs from the killed one.
  fs::create_symlink(FAKE_SERVER, server);
  EXPECT_TRUE(wait_for_child(s, *first)) << log.dump();
  EXPECT_TRUE(log.wait_for("Sidecar respawned successfully")) << log.dump();
}

// Stdout lines are relayed at info level with the "[sidecar] " prefix, and stderr lines at error
// level with "[sidecar err] ". Ill-formed UTF-8 is replaced with U+FFFD.
TEST(Supervisor, RelaysOutputLinesWithIllFormedUtf8Replaced) {
  LogCollector log;
  // "ok \xff f\xe2\x82" and a lone continuation byte: each ill-formed part becomes U+FFFD.
  Supervisor s(
      fake_options(testing::free_port(), {"--out", "plain line", "--out-hex", "6f6b20ff2066e282",
                                          "--out-hex", "80e282ac", "--err", "warning: disk"}),
      log.sink(), nullptr);
  s.start();
  // Stdout and stderr are separate streams with no fixed order between them. Waiting for the
  // stderr line and for "€", which ends the last stdout line, makes sure every line has arrived
  // before the log is scanned.
  ASSERT_TRUE(log.wait_for("[sidecar err] warning: disk")) << log.dump();
  ASSERT_TRUE(log.wait_for("€"));
  std::vector<std::string> out, err;
  for (const auto& line : log.lines()) {
    if (line.text.starts_with("[sidecar] ")) out.push_back(line.text);
    if (line.text.starts_with("[sidecar err] ")) err.push_back(line.text);
    if (line.text.starts_with("[sidecar")) {
      EXPECT_EQ(line.level,
                line.text.starts_with("[sidecar err]") ? LogLevel::kError : LogLevel::kInfo);
    }
  }
  // Each lone 0xFF or 0x80 becomes one U+FFFD. The truncated E2 82 at the end of a line also
  // becomes a single U+FFFD, not one per byte, while the complete E2 82 AC stays "€".
  const std::vector<std::string> expected_out = {
      "[sidecar] plain line",
      "[sidecar] ok \xEF\xBF\xBD f\xEF\xBF\xBD",
      "[sidecar] \xEF\xBF\xBD€",
  };
  EXPECT_EQ(out, expected_out) << log.dump();
  EXPECT_EQ(err, std::vector<std::string>{"[sidecar err] warning: disk"});
}

// locate_server returns the feltwise-server beside the given folder when that file exists, and the
// fallback otherwise. The file written here is not made executable and is still chosen.
TEST(LocateServer, PrefersTheServerBesideTheApp) {
  TempFolder dir("supervisor_test");
  const fs::path fallback = "/nonexistent/build/bin/feltwise-server";
  EXPECT_EQ(locate_server(dir.path(), fallback), fallback);
  std::ofstream(dir.path() / "feltwise-server") << "#!/bin/sh\n";
  EXPECT_EQ(locate_server(dir.path(), fallback), dir.path() / "feltwise-server");
  // own_exe_dir is the folder that holds the running executable.
  EXPECT_EQ(own_exe_dir(), fs::read_symlink("/proc/self/exe").parent_path());
}

// A non-empty argument names the server program as given. An empty or null argument falls back to
// what locate_server finds beside this executable, or else the development tree's server.
TEST(ServerProgram, TheVariableNamesTheServerElseTheFoundOne) {
  const fs::path found = locate_server(own_exe_dir(), dev_tree_server());
  EXPECT_EQ(server_program("/opt/other/feltwise-server"), "/opt/other/feltwise-server");
  EXPECT_EQ(server_program(""), found);
  EXPECT_EQ(server_program(nullptr), found);
}

}  // namespace
}  // namespace feltwise::desktop
