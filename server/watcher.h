// watcher: tails the poker client's hand-history folder into the ingestion pipeline.
//
// Every `interval` seconds (after the end of the previous scan) it looks at every ".txt" file
// of the folder and its subfolders, reads the bytes added since its last look, and ingests
// the hands completed in them. Changes are found by polling sizes. Per file it keeps the
// bytes consumed and the text of a hand that may still be growing, in memory only: a new
// watcher reads every file from its first byte, and the store skips what it holds.
// A piece is consumed only once its hands are stored: an ingestion that fails leaves the
// file's offset and pending text as they were, so the next scan reads the piece again.
//
// Threading: the loop runs on its own thread named "hh-watcher". scan_once may also be called
// from other threads; scans of one watcher never overlap (a second caller waits). last_scan,
// lifetime_inserted and active may be read from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "ingestion.h"

namespace feltwise {

class FolderWatcher {
 public:
  // Nothing starts yet. `folder` may begin with "~".
  FolderWatcher(std::shared_ptr<Ingestion> pipeline, const std::filesystem::path& folder,
                double interval_seconds = 5.0);
  ~FolderWatcher();  // stops
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // Starts the background loop unless it runs already; logs "watcher started on …".
  void start();
  // Signals the loop to end and waits for its thread at most 2 seconds.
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

 private:
  struct State;
  std::shared_ptr<State> state_;  // shared with the loop's thread, which may outlive a stop
};

}  // namespace feltwise
