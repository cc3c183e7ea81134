// ingestion: the one door through which hands enter the store, with ordered subscribers.
//
// Every ingestion opens its own store through the factory on the calling thread, stores the
// hands (the store decides what is new) and closes it; when at least one hand was stored,
// each subscriber is called in subscription order on that thread. A subscriber that throws
// is logged ("ingest subscriber failed: …") and the next one is still called.
//
// Threading: ingest_hands and ingest_paths may run concurrently on several threads, so
// subscribers may be called concurrently and must guard their own state. subscribe may be
// called at any time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "hand/model.h"
#include "hand/parser.h"
#include "store/store.h"

namespace feltwise {

// One ingestion: hands handed in, stored (new plus richer replacements), skipped, the stored
// ids in input order, and the hand starts of imported files that gave no hand, by reason.
struct IngestResult {
  int64_t parsed = 0;
  int64_t inserted = 0;
  int64_t skipped = 0;
  std::vector<std::string> new_hand_ids;
  SkippedHands not_imported;
};

using StoreFactory = std::function<Store()>;
using IngestSubscriber = std::function<void(const IngestResult&)>;

class Ingestion {
 public:
  // `factory` opens a new Store on each call; `first`, when given, is the first subscriber.
  explicit Ingestion(StoreFactory factory, IngestSubscriber first = nullptr);

  // Appends a subscriber; there is no unsubscribing.
  void subscribe(IngestSubscriber subscriber);

  // Stores `hands` and notifies. Store errors propagate (nothing of the call is committed and
  // no subscriber is called).
  IngestResult ingest_hands(std::span<const Hand> hands);

  // Parses the given files (whatever their names) and the hand-history files of the given
  // folders (hand/history_files.h: at any depth, sorted by path; a leading "~" is the home
  // folder; paths naming nothing are ignored), then stores all their hands in one ingest_hands
  // and logs "import: N file(s), P parsed, I new, S already present", then a line per reason
  // of the hands not imported. Read errors propagate before anything is stored.
  IngestResult ingest_paths(std::span<const std::filesystem::path> paths);

 private:
  StoreFactory factory_;
  std::mutex mu_;  // guards subscribers_
  std::vector<IngestSubscriber> subscribers_;
};

}  // namespace feltwise
