// import_progress: the progress line of `feltwise-cli import` on a terminal's standard error.
//
// The line shows the files whose hands are committed, the hands stored so far (those of the
// batch being stored count as they go in), hands per second and, for inputs of kBarBytes or
// more, a bar by input bytes: '#' for the bytes whose hands are stored, '-' for the bytes read
// and parsed ahead of the store (the file being parsed counts as far as it is), '.' for the
// rest, then the stored share in percent. A ticker thread redraws it every kRedrawEvery from
// counters the import sets, whatever the import is busy with.
//
// While shown, the progress owns standard error: every log line is written through it (the
// line is cleared, the log line written on a line of its own, the progress line drawn again
// below), so nothing else writes in between. Not shown (standard error is not a terminal), it
// draws nothing and the log writes as usual.
//
// Threading: the setters may be called from any thread while the ticker runs; the
// constructor, finish and the destructor belong to one thread. Log lines may come from any
// thread at any time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/log.h"

// Inputs of at least this many bytes get the bar as well as the counts.
inline constexpr uintmax_t kBarBytes = uintmax_t{16} << 20;
// How often the ticker redraws the line.
inline constexpr std::chrono::milliseconds kRedrawEvery{250};

class ImportProgress {
 public:
  // When `shown`, takes standard error over from the log, draws the first line and starts the
  // ticker. `total_files` and `total_bytes` are the whole import's.
  ImportProgress(bool shown, int64_t total_files, uintmax_t total_bytes);
  ~ImportProgress();  // finish()
  ImportProgress(const ImportProgress&) = delete;
  ImportProgress& operator=(const ImportProgress&) = delete;

  // The input bytes read and parsed so far.
  void set_bytes_read(uintmax_t bytes) { bytes_read_.store(bytes, std::memory_order_relaxed); }
  // The hands stored so far and the input bytes they come from.
  void set_stored(int64_t hands, uintmax_t bytes) {
    hands_.store(hands, std::memory_order_relaxed);
    bytes_stored_.store(bytes, std::memory_order_relaxed);
  }
  // The number of files whose hands are committed.
  void set_files_done(int64_t files) { files_.store(files, std::memory_order_relaxed); }

  // Stops the ticker, draws the line a last time ended by a line feed, and gives standard
  // error back to the log. Later calls do nothing.
  void finish();

 private:
  // The line as drawn now, starting with a carriage return and an erase-line.
  std::string line() const;
  // The ticker thread's loop: a redraw every kRedrawEvery until finish().
  void tick();
  // Writes a log line in place of the progress line and draws the line again below it.
  void write_log_line(std::string_view log_line);

  const bool shown_;
  const int64_t total_files_;
  const uintmax_t total_bytes_;
  const std::chrono::steady_clock::time_point start_;
  std::atomic<uintmax_t> bytes_read_{0};
  std::atomic<uintmax_t> bytes_stored_{0};
  std::atomic<int64_t> hands_{0};
  std::atomic<int64_t> files_{0};

  std::mutex mu_;  // held while writing to standard error; guards the two flags below
  std::condition_variable cv_;
  bool stopping_ = false;
  bool finished_ = false;
  std::optional<feltwise::StderrLogHook> hook_;
  std::thread ticker_;
};
