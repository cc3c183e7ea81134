// The readiness waiter against the fake server on a free loopback port.
#include "core/readiness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "desktop_test_support.h"
#include "temp_folder.h"

namespace feltwise::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::accepts;
using testing::ChildProcess;
using testing::LogCollector;
using testing::wait_until;

// The fake server answering every request with `status` on a free port.
struct FakeServer {
  // The port comes from free_port. The server answers either a fixed status or one read from
  // status_file, which lets a test change it mid-run. The constructor waits up to 20s for
  // connections to be accepted and marks the test failed, without stopping it, if they never are.
  explicit FakeServer(int status, const std::string& status_file = "")
      : port(testing::free_port()),
        process(status_file.empty()
                    ? std::vector<std::string>{PYTHON3, FAKE_SERVER, "--port", std::to_string(port),
                                               "--status", std::to_string(status)}
                    : std::vector<std::string>{PYTHON3, FAKE_SERVER, "--port", std::to_string(port),
                                               "--status-file", status_file}) {
    EXPECT_TRUE(wait_until([&] { return accepts(port); }, 20s)) << "the fake server never listened";
  }
  uint16_t port;
  ChildProcess process;
};

// Runs a waiter to its end; answers (ready, seconds it took).
std::pair<bool, double> wait_ready(ReadinessOptions options, LogCollector& log) {
  // The callback fulfils a promise. A waiter that never calls back is cut off after 30s and
  // reported as (false, -1).
  std::promise<bool> done;
  const auto begin = std::chrono::steady_clock::now();
  ReadinessWaiter waiter(options, log.sink(), [&](bool ready) { done.set_value(ready); });
  waiter.start();
  std::future<bool> result = done.get_future();
  if (result.wait_for(30s) != std::future_status::ready) return {false, -1};
  const bool ready = result.get();
  return {ready, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count()};
}

// 302 is neither 2xx nor 4xx, so it counts as not ready, like the 5xx codes.
TEST(Readiness, AnswersOfTheServerThatCountAsReady) {
  struct Case {
    int status;
    bool ready;
  };
  // 2xx and 4xx (an older server without the route) are ready; 5xx is not.
  for (const Case c : {Case{200, true}, Case{204, true}, Case{404, true}, Case{422, true},
                       Case{500, false}, Case{503, false}, Case{302, false}}) {
    SCOPED_TRACE(c.status);
    FakeServer server(c.status);
    LogCollector log;
    ReadinessOptions options;
    options.port = server.port;
    options.interval = c.ready ? 5s : 50ms;  // a ready server is probed at once, not after a wait
    options.deadline = c.ready ? 20s : 800ms;
    const auto [ready, seconds] = wait_ready(options, log);
    EXPECT_EQ(ready, c.ready) << log.dump();
    if (c.ready) {
      // Ready means one line, starting "after 0.", so it came within the first second despite the
      // 5s interval.
      EXPECT_LT(seconds, 4.0);
      ASSERT_EQ(log.lines().size(), 1u) << log.dump();
      EXPECT_TRUE(log.lines()[0].text.starts_with("[feltwise] Sidecar ready after 0."))
          << log.dump();
    } else {
      // A failure takes at least the whole deadline, and its line prints that deadline in seconds:
      // 800ms shows as "0.8s".
      EXPECT_GE(seconds, 0.8);
      EXPECT_EQ(log.count("[feltwise] Sidecar didn't start within 0.8s, showing anyway"), 1u)
          << log.dump();
    }
  }
}

// Nothing listens on the free port, so every probe is refused until the 600ms deadline.
TEST(Readiness, NoServerTimesOutWithTheDeadlineInItsLine) {
  LogCollector log;
  ReadinessOptions options;
  options.port = testing::free_port();
  options.interval = 100ms;
  options.deadline = 600ms;
  const auto [ready, seconds] = wait_ready(options, log);
  EXPECT_FALSE(ready);
  EXPECT_GE(seconds, 0.6);
  EXPECT_LT(seconds, 5.0);
  ASSERT_EQ(log.lines().size(), 1u) << log.dump();
  EXPECT_EQ(log.lines()[0].text, "[feltwise] Sidecar didn't start within 0.6s, showing anyway");
  // The timeout line is logged at error level.
  EXPECT_EQ(log.lines()[0].level, LogLevel::kError);
}

// The server starts answering 500. After at least three probes, each counted as a line of
// "<status>.log", the status file switches to 200, and the waiter must report ready exactly once.
TEST(Readiness, ServerErrorsThenReadyAtTheFirstGoodAnswer) {
  TempFolder dir("readiness_test");
  const fs::path status = dir.path() / "status";
  std::ofstream(status) << "500\n";
  FakeServer server(0, status.string());
  LogCollector log;
  ReadinessOptions options;
  options.port = server.port;
  options.interval = 50ms;
  options.deadline = 30s;
  std::promise<bool> done;
  ReadinessWaiter waiter(options, log.sink(), [&](bool ready) { done.set_value(ready); });
  waiter.start();
  auto probes = [&] {
    std::ifstream in(status.string() + ".log");
    std::string line;
    int n = 0;
    while (std::getline(in, line)) ++n;
    return n;
  };
  ASSERT_TRUE(wait_until([&] { return probes() >= 3; })) << "the waiter stopped probing";
  std::ofstream(status) << "200\n";
  std::future<bool> result = done.get_future();
  ASSERT_EQ(result.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(result.get());
  EXPECT_EQ(log.count("Sidecar ready after"), 1u);
}

// A 60s interval keeps the waiter idle between probes. Destroying it must still return within 5s,
// without calling back and without logging.
TEST(Readiness, DestroyingTheWaiterEndsItWithoutAnAnswer) {
  LogCollector log;
  ReadinessOptions options;
  options.port = testing::free_port();
  options.interval = 60s;
  bool called = false;
  auto waiter =
      std::make_unique<ReadinessWaiter>(options, log.sink(), [&](bool) { called = true; });
  waiter->start();
  const auto begin = std::chrono::steady_clock::now();
  waiter.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  EXPECT_FALSE(called);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace feltwise::desktop
