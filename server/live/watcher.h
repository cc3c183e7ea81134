// watcher: tails the poker client's hand-history folder into the ingestion pipeline.
//
// Every `interval` seconds (after the end of the previous scan) it looks at every
// hand-history file of the folder and its subfolders (hand/history_files.h), reads the bytes
// added since its last look, and ingests the hands completed in them. Each file is read
// through a FileCursor (live/file_cursor.h) in pieces of bounded size; changes are found by
// polling sizes and modification times. Per file it keeps the bytes consumed and the text of a
// hand that may still be growing, in memory only: a new watcher reads every file from its
// first byte, and the store skips what it holds.
// Only whole lines are parsed: an unfinished last line (the start of a first hand header
// included) waits in the pending text for its line break, and the bytes of a character that a
// read cut in two wait for the rest of it. The last hand of a file is stored once a blank line
// or another hand follows it, once the file stops growing, or before the file is read again
// from its first byte. So a file read in pieces gives the hands of the whole file. A file that
// is truncated, replaced (another inode), rewritten in place or no longer listed is read again
// from its first byte; the store keeps each hand once.
// A piece is consumed only once its hands are stored: an ingestion that fails leaves the
// file's offset and pending text as they were, so the next scan reads the piece again.
//
// The first scan that runs (the loop's own, or scan_once on a thread of the caller's) is the
// first pass over the folder, and its progress is counted for the sync status: a folder of a
// year of hands takes a minute or more. A scan running when its watcher is stopped ends between
// two files.
//
// Threading: the loop runs on its own thread named "hh-watcher". scan_once may also be called
// from other threads; scans of one watcher never overlap (a second caller waits). last_scan,
// lifetime_inserted, bytes_read, first_pass and active may be read from any thread at any time;
// progress waits for a running scan.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "live/file_cursor.h"
#include "store/ingestion.h"

namespace feltwise {

// What a watcher holds for one file: the bytes consumed, the text not yet consumed (a hand
// that may still be growing and an unfinished last line) and the raw bytes of a character that
// the last read cut in two.
struct FileProgress {
  int64_t offset = 0;
  std::string pending;
  std::string held_bytes;
};

// The first pass over the folder: running, then done once it read every file listed at its
// start (a pass cut short by an error or a stop is not done, and the next scan counts afresh).
// `error` tells why the latest try stopped short (a database that is full or cannot be
// written, say); it stays while the next try runs and is cleared once a try completes.
struct FirstPass {
  bool running = false;
  bool done = false;
  int64_t files_done = 0;
  int64_t files_total = 0;  // the hand-history files listed at its start
  int64_t bytes_done = 0;
  int64_t bytes_total = 0;   // their sizes at its start
  int64_t hands_read = 0;    // hands parsed from them
  int64_t hands_stored = 0;  // of which new to the store (or richer copies)
  std::string error;         // "" unless the latest try failed
};

class FolderWatcher {
 public:
  // Nothing starts yet. `folder` may begin with "~". `limits` bound each file's reads and
  // pending text.
  FolderWatcher(std::shared_ptr<Ingestion> pipeline, const std::filesystem::path& folder,
                double interval_seconds = 5.0, CursorLimits limits = {});
  ~FolderWatcher();  // stops
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // Starts the background loop unless it runs already; logs "watcher started on …".
  void start();
  // Signals the loop to end and waits for its thread at most 2 seconds (not at all when called
  // from the loop's own thread); a thread still scanning then ends after that scan.
  void stop();
  // Whether the loop's thread is alive.
  bool active() const;
  // The watched folder, "~" expanded.
  const std::filesystem::path& folder() const;

  // One pass over the folder; returns the number of hands it stored. A missing folder gives 0.
  // Ingestion errors propagate (the piece stays unconsumed).
  int64_t scan_once();

  // Wall-clock seconds at which the latest scan began; 0 before the first.
  double last_scan() const;
  // Hands this watcher has stored since it was created.
  int64_t lifetime_inserted() const;
  // Bytes this watcher has read from files since it was created.
  int64_t bytes_read() const;
  // The first pass's progress; all zero before it starts.
  FirstPass first_pass() const;
  // What the watcher holds for `file` (a path under folder()), or nothing for a file it has not
  // seen or has forgotten. Waits for a running scan.
  std::optional<FileProgress> progress(const std::filesystem::path& file) const;

 private:
  struct State;
  std::shared_ptr<State> state_;  // shared with the loop's thread, which may outlive a stop
};

}  // namespace feltwise
