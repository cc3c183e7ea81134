// generator: synthetic PokerStars cash-game hand histories for benchmarks and soak tests.
//
// Seeded and deterministic: the same options give byte-identical files. Writes the text as the
// PokerStars client writes cash-game files, one file per table, named as the client names them.
//
// Threading: `generate` and `generate_text` keep no global state and may run concurrently.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"

namespace feltwise::gen {

struct GenOptions {
  uint64_t seed = 1;
  uint64_t hands = 1000;      // total hands over all tables
  uint32_t tables = 4;        // tables played at once
  std::string hero = "Hero";  // the history owner, seated at every table
  uint32_t opponents = 600;   // the pool of other players the tables draw from (8 to 1000000)
};

struct GenResult {
  std::vector<std::filesystem::path> files;  // in creation order
  uint64_t hands = 0;
  uint64_t bytes = 0;
};

// Writes the hand-history files into `out_dir` (created when missing). Like the client's
// files, some start with a UTF-8 byte-order mark and some have CR LF line ends, and each is
// dated (its modification time) when its last hand was over; never later than an hour before
// it is written, so a generated folder reads as played in the past. Throws std::system_error
// when a file cannot be written or dated, std::invalid_argument on bad options.
GenResult generate(const GenOptions& options, const std::filesystem::path& out_dir);

// The same hands as one text in memory (the files' contents concatenated in file order),
// for benchmarks that must not touch the disk; always LF line ends and no byte-order mark.
std::string generate_text(const GenOptions& options);

// One table that deals a hand whenever asked, for a demonstration in real time: its history file
// grows hand by hand as the client's does during play. Its hand numbers are above those of any
// history `generate` writes, and rise with the hands' times.
class LiveTable {
 public:
  // A table for `options`' seed, hero and opponents (its tables and hands are not used) whose
  // file is named after `first`, the time of its first hand. Throws std::invalid_argument on bad
  // options.
  LiveTable(const GenOptions& options, EtSeconds first);
  ~LiveTable();
  LiveTable(const LiveTable&) = delete;
  LiveTable& operator=(const LiveTable&) = delete;

  // The name the client gives the table's history file.
  std::string file_name() const;

  // Deals the next hand, started at `at` (or a second after the last hand's start, when that is
  // later), and returns its text as the client appends it (LF line ends).
  std::string deal(EtSeconds at);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace feltwise::gen
