/*
 * Probes the server's onboarding route with libcurl and, on ReadinessWaiter's own thread, repeats
 * the probe until a ready status, the deadline or the destructor ends it. The stop_ flag under mu_
 * is checked between probes and by each probe's progress callback. Setting it in the destructor
 * therefore ends a sleep through stop_cv_ and a transfer in progress through the callback. run
 * ends in one of three ways: a ready line and done(true), a deadline line and done(false), or a
 * silent return.
 */
#include "core/readiness.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>

namespace feltwise::desktop {
namespace {

// The longest single probe: a server that accepted but hangs is asked again.
constexpr std::chrono::milliseconds kProbeTimeout{5000};

// Reports every byte as handled, because curl treats a shorter count as an error; the body itself
// is not needed.
size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

// A nonzero return makes curl abort the transfer, so curl_easy_perform fails and the probe answers
// 0.
int check_cancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return (*static_cast<const std::function<bool()>*>(cancelled))() ? 1 : 0;
}

std::string seconds_text(double seconds, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, seconds);
  return text;
}

}  // namespace

long probe_status(uint16_t port, std::chrono::milliseconds timeout,
                  const std::function<bool()>& cancelled) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return 0;
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/onboarding";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // NOSIGNAL stops libcurl from using signals for its timeouts, which matters in a process with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");  // loopback, never through a proxy
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_body);
  // Progress reporting must be on, or curl never calls the xferinfo callback.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_cancelled);
  // The callback receives the caller's std::function by address, and it stays alive for the whole
  // call.
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &cancelled);
  long status = 0;
  // The status stays 0 whenever perform fails, a cancelled probe included.
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return status;
}

bool is_ready_status(long status) {
  // For example, 200 and 404 are ready, while 0, 302 and 503 are not.
  return (status >= 200 && status <= 299) || (status >= 400 && status <= 499);
}

ReadinessWaiter::ReadinessWaiter(ReadinessOptions options, LogSink log, Done done)
    : options_(options), log_(std::move(log)), done_(std::move(done)) {}

// run checks stopping() after each probe and stop_ after each wait, so after this point done_ is
// not called before the join.
ReadinessWaiter::~ReadinessWaiter() {
  {
    MutexLock lock(mu_);
    stop_ = true;
    stop_cv_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void ReadinessWaiter::start() {
  // A second call while the first thread is still joinable would end the program through
  // std::terminate.
  thread_ = std::thread([this] { run(); });
}

bool ReadinessWaiter::stopping() {
  MutexLock lock(mu_);
  return stop_;
}

void ReadinessWaiter::run() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point begin = Clock::now();
  const Clock::time_point end = begin + options_.deadline;
  const std::function<bool()> cancelled = [this] { return stopping(); };
  while (Clock::now() <= end) {
    // The probe's timeout is the time left, clamped to between 1 ms and 5 s: with 120 ms left the
    // probe gets 120 ms, and past the end it still gets 1 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    const long status = probe_status(
        options_.port, std::clamp(left, std::chrono::milliseconds(1), kProbeTimeout), cancelled);
    if (stopping()) return;
    if (is_ready_status(status)) {
      const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
      log_(LogLevel::kInfo, own_line("Sidecar ready after " + seconds_text(seconds, "%.1f") + "s"));
      done_(true);
      return;
    }
    MutexLock lock(mu_);
    const auto next =
        std::min(Clock::now() + options_.interval, end + std::chrono::milliseconds(1));
    // The empty loop ignores spurious wakeups, so only stop_ or the timeout ends the wait. Capping
    // `next` at end + 1 ms makes the last wait finish just past the deadline, so the outer check
    // fails and the deadline line follows.
    while (!stop_ && stop_cv_.wait_until(mu_, next) != std::cv_status::timeout) {
    }
    if (stop_) return;
  }
  // With "%g" a 180000 ms deadline prints as "180".
  log_(LogLevel::kError,
       own_line("Sidecar didn't start within " +
                seconds_text(std::chrono::duration<double>(options_.deadline).count(), "%g") +
                "s, showing anyway"));
  done_(false);
}

}  // namespace feltwise::desktop
