/*
 * Draws a one-line import progress display on standard error and keeps log output from breaking it
 * up. When shown, the constructor installs a log hook that sends every log line through
 * write_log_line, draws once, and starts a ticker thread that redraws line() until finish sets
 * stopping_. mu_ orders every write to standard error across the hook, the ticker and finish. The
 * counters are relaxed atomics read independently by line(), so one redraw may mix values taken at
 * slightly different moments.
 */
#include "import_progress.h"

#include <algorithm>
#include <cstdio>

namespace {

// Back to the line's first column and erase it.
constexpr std::string_view kClearLine = "\r\033[K";
constexpr int kBarWidth = 24;

// The number of the bar's cells that `bytes` of `total` fill.
int cells(uintmax_t bytes, uintmax_t total) {
  // Dividing as doubles scales before truncating: 8 MiB of 32 MiB gives 0.25 * 24 = 6 cells.
  // line() calls this only when total_bytes_ >= kBarBytes, so total is never zero here.
  const double share = static_cast<double>(bytes) / static_cast<double>(total);
  // The clamp keeps the count in 0..24 when a counter runs past the total, so the string lengths
  // built from it in line() stay within the bar.
  return std::clamp(static_cast<int>(share * kBarWidth), 0, kBarWidth);
}

void write_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  // Flushing makes each carriage-return redraw visible at once, whatever buffering standard error
  // has.
  std::fflush(stderr);
}

}  // namespace

ImportProgress::ImportProgress(bool shown, int64_t total_files, uintmax_t total_bytes)
    : shown_(shown),
      total_files_(total_files),
      total_bytes_(total_bytes),
      start_(std::chrono::steady_clock::now()) {
  if (!shown_) return;
  // The hook captures this, so it has to be dropped before the object goes away; finish does that
  // last.
  hook_.emplace([this](std::string_view log_line) { write_log_line(log_line); });
  {
    // Held so that a log line from another thread cannot interleave with the first draw.
    std::lock_guard lock(mu_);
    write_stderr(line());
  }
  // Started last, once every field the ticker reads is set up.
  ticker_ = std::thread([this] { tick(); });
}

ImportProgress::~ImportProgress() { finish(); }

void ImportProgress::finish() {
  // Not shown means no ticker was started and no hook installed, so there is nothing to stop.
  if (!shown_) return;
  {
    std::lock_guard lock(mu_);
    if (finished_) return;
    stopping_ = true;
  }
  cv_.notify_all();
  // Joined without holding mu_, since the ticker must take it to wake and see stopping_.
  ticker_.join();
  {
    std::lock_guard lock(mu_);
    write_stderr(line() + '\n');
    // Set under the lock so that write_log_line, which can still run until the hook is reset,
    // writes plain log lines from here on.
    finished_ = true;
  }
  // Dropped after finished_ is set, so log lines that arrive in between go straight to standard
  // error.
  hook_.reset();
}

std::string ImportProgress::line() const {
  const int64_t hands = hands_.load(std::memory_order_relaxed);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Guards the division on a first draw that comes before any measurable time has passed.
  const double rate = seconds > 0 ? static_cast<double>(hands) / seconds : 0.0;
  std::string text = std::string(kClearLine) +
                     "import: " + std::to_string(files_.load(std::memory_order_relaxed)) + "/" +
                     std::to_string(total_files_) + " files  " + std::to_string(hands) +
                     " hands  " + std::to_string(static_cast<int64_t>(rate)) + " hands/s";
  if (total_bytes_ >= kBarBytes) {
    const uintmax_t stored = bytes_stored_.load(std::memory_order_relaxed);
    const int done = cells(stored, total_bytes_);
    const uintmax_t read_bytes = bytes_read_.load(std::memory_order_relaxed);
    // read is raised to at least done, so a read counter that lags the stored one cannot make read
    // - done negative; for example, stored at 50% and read at 75% give 12 '#', 6 '-' and 6 '.'.
    const int read = std::max(done, cells(read_bytes, total_bytes_));
    const double percent = 100.0 * static_cast<double>(stored) / static_cast<double>(total_bytes_);
    text += "  [" + std::string(static_cast<size_t>(done), '#') +
            std::string(static_cast<size_t>(read - done), '-') +
            std::string(static_cast<size_t>(kBarWidth - read), '.') + "] " +
            std::to_string(std::clamp(static_cast<int>(percent), 0, 100)) + "%";
  }
  return text;
}

void ImportProgress::tick() {
  // wait_for releases the lock while sleeping and returns true once stopping_ is set, which ends
  // the loop; each timeout redraws with the lock held.
  std::unique_lock lock(mu_);
  while (!cv_.wait_for(lock, kRedrawEvery, [this] { return stopping_; })) write_stderr(line());
}

void ImportProgress::write_log_line(std::string_view log_line) {
  std::lock_guard lock(mu_);
  // After finish the progress line is gone, so the log line goes out unchanged.
  if (finished_) {
    write_stderr(log_line);
    return;
  }
  // Clearing first overwrites the partial progress line, so the log text starts at column one and
  // the redrawn progress line follows it.
  std::string text(kClearLine);
  text += log_line;
  text += line();
  write_stderr(text);
}
