// readiness: waits until the analysis server answers, so that the app can swap its splash
// window for the main window. It sends GET http://127.0.0.1:<port>/api/onboarding at once and
// then every 300 ms after each unsuccessful probe; the first answer with a status from 200 to
// 299 or from 400 to 499 (an older server without that route still counts) means ready, and
// after 180 s without one the app shows its main window anyway. Only the status is read.
//
// Lines: "Sidecar ready after <s>s" (seconds to one decimal) or, as an error, "Sidecar didn't
// start within <deadline>s, showing anyway". After showing the main window the app logs
// kMainShownText itself.
//
// Threading: start() probes on a std::thread of its own; the log sink and the done callback
// are called on that thread (the app writes the lines straight to its log and posts the done
// callback to the GLib main loop). The destructor cuts a
// wait or a probe short and joins the thread; the done callback is then not called. The app
// calls curl_global_init in main before any thread starts (libcurl 7.84 and later also
// initialise safely on first use, which the tests rely on).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "core/boot_log.h"
#include "core/thread_annotations.h"

namespace feltwise::desktop {

inline constexpr std::string_view kMainShownText =
    "Main window shown (bundled frontend + api shim)";

struct ReadinessOptions {
  uint16_t port = 8765;
  std::chrono::milliseconds interval{300};
  std::chrono::milliseconds deadline{180000};
};

// One probe: the HTTP status of GET http://127.0.0.1:<port>/api/onboarding, or 0 when no
// answer came within `timeout` (refused, reset, timed out). `cancelled` is polled meanwhile and
// aborts the probe when it answers true.
long probe_status(uint16_t port, std::chrono::milliseconds timeout,
                  const std::function<bool()>& cancelled);

// Whether a probe's status means that the server is up.
bool is_ready_status(long status);

class ReadinessWaiter {
 public:
  // `done(ready)`: true when the server answered, false when the deadline passed.
  using Done = std::function<void(bool ready)>;

  ReadinessWaiter(ReadinessOptions options, LogSink log, Done done);
  ~ReadinessWaiter();
  ReadinessWaiter(const ReadinessWaiter&) = delete;
  ReadinessWaiter& operator=(const ReadinessWaiter&) = delete;

  // Starts probing; call once.
  void start();

 private:
  void run();
  bool stopping() EXCLUDES(mu_);

  const ReadinessOptions options_;
  const LogSink log_;
  const Done done_;
  Mutex mu_;
  std::condition_variable_any stop_cv_;
  bool stop_ GUARDED_BY(mu_) = false;
  std::thread thread_;
};

}  // namespace feltwise::desktop
