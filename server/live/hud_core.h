// hud_core: the live state of the tables the user is playing, for the HUD.
//
// It tails the hand-history files the poker client appends to while the user plays, parses the
// newly appended hands and keeps, per table name, who sat where in the latest hand, the button,
// the table size and every hand seen this run for each player seated there. Hands are split
// at lines beginning with "PokerStars Hand #" or "PokerStars Zoom Hand #", as the parser does;
// text before the first hand start is dropped. The last hand of a chunk is ingested
// provisionally once it holds its summary and stays pending: when the next hand starts it is
// ingested again, complete, and replaces the provisional record without being counted twice.
//
// The live files of a folder are its hand-history files written in the last ten minutes, the
// kMaxLiveFiles most recently written of them: a client that was handed a year of histories at
// once still plays no more tables than that. A table counts as recent while it was fed in the
// window from one of the live files, so a file that drops out of them no longer keeps its
// table on the HUD. The folder is listed once a second at most (kListingSeconds on the core's
// monotonic clock), unless a file was added to one of its folders, removed or renamed (a
// folder's write time says so: one status call per folder): polls in between reuse the last
// listing, so a folder of many thousand files costs one listing a second, not one per poll,
// and a new table's file is seen at the next poll. A listing renewed only because it aged is
// made on a thread of its own while polls go on with the old one (its files were only written
// to since, none added or removed), so a poll does not wait for a folder of many thousand
// files; the first listing of a folder, and one whose folders changed, are made in the poll.
//
// Files are read through a FileCursor each (live/file_cursor.h): from byte offsets, in pieces of
// bounded size, a character cut by a read kept back for the next one, other undecodable bytes
// as U+FFFD. A file that is truncated, replaced or rewritten in place is read again from its
// first byte; its hands are known by id, so only hands never seen before count as new.
//
// Bounds for a long run: pending text that holds no hand start keeps only its last
// kMaxPendingBytes, cut at a line start; a hand in progress is never cut (bounded_pending);
// `forget_idle_tables` drops the tables (and their hands and ids) not fed for a long time, and
// the pending text of files not read for as long.
//
// Threading: the caller serialises every call (the live HUD endpoint holds one lock around each
// use). The one thread of its own lists a folder for live_files, touching nothing of the core;
// its result is taken up by a later call, and the destructor waits for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "hand/model.h"
#include "live/file_cursor.h"
#include "stats/stats.h"

namespace feltwise {

// One hand seen live, shared by the lists of every player seated in it.
using LiveHand = std::shared_ptr<const Hand>;

// The seating of a hand: (seat number, player) in seat-line order.
using Seating = std::vector<std::pair<int32_t, std::string>>;

// The live state of one table (by table name). Mutable; owned by the core.
struct TableState {
  std::string table;
  // Player → every hand seen live at this table in which he was seated, in arrival order.
  std::unordered_map<std::string, std::vector<LiveHand>> seats;
  std::vector<std::string> player_order;  // the players of `seats`, in the order first seated
  std::vector<std::string> last_players;  // seated players of the latest ingested hand
  Seating last_seating;                   // seating of the latest ingested hand
  int32_t last_button = 0;                // its button seat; 0 before any
  int32_t last_max_seats = 6;             // its table size (6 when the hand gives 0)
  double last_polled = 0.0;               // wall-clock seconds of the latest ingestion
  std::unordered_set<std::string> files;  // the files (path text) its hands were polled from
  uint64_t version = 0;                   // bumped by every ingestion of a hand of the table

  // Every hand of the table's players, one per hand id (the entry met last wins), in order of
  // first appearance, the players' lists taken in `player_order`.
  std::vector<LiveHand> all_hands() const;
};

class HudCore {
 public:
  using Clock = std::function<double()>;  // seconds: since the epoch, or of a monotonic clock
  static constexpr size_t kMaxPendingBytes = feltwise::kMaxPendingBytes;
  // The most files read live at once: a poker client plays at most this many tables.
  static constexpr size_t kMaxLiveFiles = 24;
  // The default recency window of files and tables, in seconds.
  static constexpr int kRecentSeconds = 600;
  // A folder's listing of live files is reused for this long (monotonic seconds).
  static constexpr double kListingSeconds = 1.0;

  // `hero` may be empty: the hero of the first ingested hand that names one is adopted and
  // never changes afterwards. `clock` (wall-clock seconds) defaults to the system clock and
  // `monotonic` (the age of a listing) to the steady clock; tests inject their own. `limits`
  // bound the reads of files and every pending text.
  explicit HudCore(std::string hero = "", Clock clock = {}, CursorLimits limits = {},
                   Clock monotonic = {});

  // Ingests a chunk of hand-history text under the pending buffer `key` (a shared default
  // buffer when none); returns how many hands were new to this core.
  int feed(std::string_view text, std::optional<std::string> key = std::nullopt);
  // Reads what was written to `path` since the last poll, piece by piece up to its current
  // size, and ingests it with the file's own pending text; returns the new hands. A missing
  // file gives 0 and changes nothing. File-system errors on an existing file are thrown
  // (std::filesystem::filesystem_error).
  int poll(const std::filesystem::path& path);

  // Table names in the order they were first seen.
  std::vector<std::string> tables() const;
  // The tables whose latest ingestion is at most `max_age_seconds` old, first-seen order.
  std::vector<std::string> recent_tables(int max_age_seconds = kRecentSeconds) const;
  // The same, keeping only the tables that hands were polled for from one of `files`.
  std::vector<std::string> recent_tables(int max_age_seconds,
                                         const std::vector<std::filesystem::path>& files) const;

  // The live files of `location`: of its hand-history files (hand/history_files.h) written at
  // most `max_age_seconds` ago, the kMaxLiveFiles most recently written, newest first, equal
  // times in path order. `location` itself when it is an existing file; none when it is
  // missing. Files that vanish while listed are skipped. A folder's answer is the last listing
  // of the same folder and age while it is less than kListingSeconds old and none of the
  // folders it walked was written since.
  std::vector<std::filesystem::path> live_files(const std::filesystem::path& location,
                                                int max_age_seconds = kRecentSeconds);
  // Waits until a listing renewed on the core's thread (live_files) is made and takes it up;
  // returns at once when none is being made.
  void settle_listing();
  // For each player of the table's latest hand who has live hands: his statistics over this
  // table's live hands only. Unknown table: empty.
  std::map<std::string, PlayerStats> table_state(std::string_view table) const;
  // The seating of the table's latest hand; empty for an unknown table.
  Seating table_seating(std::string_view table) const;
  // A copy of the player's live hands at the table; empty when either is unknown.
  std::vector<LiveHand> live_hands_for(std::string_view table, std::string_view player) const;
  // The button seat of the table's latest hand; 0 for an unknown table.
  int32_t table_button(std::string_view table) const;
  // The table size of the table's latest hand; 6 for an unknown table.
  int32_t table_max_seats(std::string_view table) const;
  // Bumped whenever a hand of the table is ingested; 0 for an unknown table. Lets callers keep
  // results per table until it changes.
  uint64_t table_version(std::string_view table) const;
  // The adopted hero ("" until a hand names one).
  const std::string& hero() const { return hero_; }

  // Drops every table whose latest ingestion is more than `max_idle_seconds` old, with its
  // hands and their ids, and the pending text of files not read for as long. Returns the
  // number of tables dropped. Their hands must already be stored by the caller.
  size_t forget_idle_tables(double max_idle_seconds);

  // Bytes of text held pending over every buffer, with the bytes of cut characters held back
  // from files (for diagnostics).
  size_t pending_bytes() const;

 private:
  struct FileState {
    FileCursor cursor;       // its pending text: a hand in progress, or text holding no start
    double last_read = 0.0;  // when bytes were last read from the file
  };
  struct Pending {
    std::string text;  // valid UTF-8; a hand in progress, or text holding no hand start
    double last_fed = 0.0;
  };

  // The last listing of live files of a folder: which folder, for which age, when
  // (monotonic seconds), what it found, and the write time of every folder it walked.
  struct Listing {
    std::filesystem::path location;
    int max_age_seconds = 0;
    double listed_at = 0.0;
    std::vector<std::filesystem::path> files;
    std::vector<std::pair<std::string, int64_t>> folders;  // (path text, written ns)
  };

  double now() const;
  double monotonic_now() const;
  // Lists the live files of the folder `location` as of wall-clock `now` (live_files without
  // the reuse); touches nothing of the core, so it may run on another thread.
  static Listing list_live_files(const std::filesystem::path& location, int max_age_seconds,
                                 double now);
  // Takes up the listing being renewed when it is made (with `wait`, once it is).
  void take_renewed_listing(bool wait);
  // Ingests the hands of `text` (pending text joined with new text, valid UTF-8); sets `rest`
  // to the part of it to keep pending and returns the new hands.
  // `file` is the key of the polled file the text came from, or null for fed text.
  int ingest_text(std::string_view text, std::string_view& rest, const std::string* file);
  int ingest_block(std::string_view block, const std::string* file);
  TableState& table_for(std::string_view name);
  const TableState* find_table(std::string_view name) const;

  std::string hero_;
  Clock clock_;
  Clock monotonic_;
  CursorLimits limits_;
  std::optional<Listing> listing_;
  std::future<Listing> renewing_;  // the listing being made on the core's thread, if any
  std::unordered_map<std::string, FileState> files_;
  std::unordered_map<std::string, Pending> pending_;  // feed's buffers; "" keys the shared one
  std::vector<std::unique_ptr<TableState>> tables_;   // first-seen order
  std::unordered_map<std::string_view, TableState*> by_name_;  // views of TableState::table
  std::unordered_map<std::string, Name> seen_ids_;             // hand id → its table's name
};

}  // namespace feltwise
