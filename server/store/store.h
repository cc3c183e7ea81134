// store: the one persistent database of the server (SQLite): hands with a per-seat index,
// player notes, settings, the cache of AI-written texts and the log of AI generations.
//
// Callers see plain operations and never SQL. A hand's key is its hand_id; storing is
// idempotent except that a hand whose encoding is longer than the stored one replaces it
// (the richer version wins). Every open applies foreign keys on, write-ahead logging and a
// 5000 ms busy timeout, creates missing tables and indexes, and runs the migrations of the
// user-version number.
//
// Threading: a Store wraps one connection and belongs to the thread that opened it; it is
// never shared. Open one per request or ingestion and close it after use; SQLite's busy
// timeout orders concurrent writers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hand/model.h"

namespace feltwise {

// A database error (locked past the busy timeout, disk full, damaged file, failed
// migration), or a stored hand that cannot be decoded. `code` is SQLite's primary result code
// (SQLITE_BUSY, SQLITE_FULL …); a hand that cannot be decoded has SQLITE_CORRUPT, a call on a
// closed store SQLITE_MISUSE.
class StoreError : public std::runtime_error {
 public:
  StoreError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }
  // Whether another connection held the database past the busy timeout (SQLITE_BUSY or
  // SQLITE_LOCKED): nothing was changed, and the same call may succeed later.
  bool busy() const;
  // Whether the disk (or the database's size limit) is full (SQLITE_FULL): the call changed
  // nothing; what was stored before stays.
  bool full() const;
  // Whether the database cannot be written at all (SQLITE_READONLY and its extended forms: a
  // read-only file, folder or file system): reads still work, writes change nothing.
  bool read_only() const;

 private:
  int code_;
};

// What one insert_hands call did: hands stored (new or richer replacements), hands skipped,
// and the ids of the stored hands in input order.
struct InsertResult {
  int64_t stored = 0;
  int64_t skipped = 0;
  std::vector<std::string> ids;
};

// What an import of files did (the command-line import adds its batches up in one).
struct ImportResult {
  int64_t files = 0;
  int64_t parsed = 0;
  int64_t inserted = 0;
  int64_t skipped = 0;
};

// A stored hand and its row number. Storing a hand new, or replacing it by a richer copy, gives
// its row a number above every other row's, so a reader that remembers the greatest row number
// it has seen finds everything stored since, whoever stored it. Clearing every hand lets the
// numbers start again from 1.
struct StoredHand {
  int64_t row = 0;
  Hand hand;
};

// Where the store's history of changes stands: a reader that remembers a mark and sees the
// same `deleted` later finds every hand stored or replaced since above `last_row`.
struct StoreMark {
  int64_t last_row = 0;  // the greatest row number; 0 when the store is empty
  int64_t deleted = 0;   // hands deleted over the store's life
  bool operator==(const StoreMark&) const = default;
};

// What the store holds after a row number, read at one moment.
struct StoreChanges {
  int64_t count = 0;              // the number of stored hands
  StoreMark mark;                 // the store's mark
  std::vector<StoredHand> hands;  // the hands after the given row, in row order
};

// A player's note; note, tag and updated_at are empty when he has none.
struct PlayerNote {
  std::string player;
  std::string note;
  std::string tag;
  std::string updated_at;
};

// The path that opens a private in-memory database.
inline constexpr std::string_view kMemoryDatabase = ":memory:";

// How a store is opened. The defaults are the ones every caller uses; tests shorten the busy
// timeout and give their own migration lists.
struct StoreOptions {
  // How long a statement waits for another connection's lock before failing with SQLITE_BUSY.
  int busy_timeout_ms = 5000;
  // The migration scripts, entry i bringing the database to version i+1; nothing means the
  // store's own list. The strings must outlive the open.
  std::optional<std::span<const std::string_view>> migrations;
};

// Told, as insert_hands goes through its hands, how many it has gone through (stored or
// skipped), before its commit; called on the thread of the call.
using InsertProgress = std::function<void(int64_t hands_done)>;

// Told, after each batch of clear_all_hands is committed, how many hands it has deleted so
// far; called on the thread of the call, with no lock held.
using ClearProgress = std::function<void(int64_t hands_deleted)>;

// The hands clear_all_hands deletes per transaction: each holds the write lock for a fraction
// of a second, so writers of other programs (feltwise-cli) get their turn within their busy
// timeout.
inline constexpr int64_t kClearBatchHands = 5000;

class Store {
 public:
  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;
  ~Store();  // closes

  // Stores each hand (richer wins) and commits once; nothing is stored when it throws.
  // `progress`, when given, is told after each hand.
  InsertResult insert_hands(std::span<const Hand> hands, const InsertProgress& progress = {});

  // Every stored hand, ordered by hand_id as an integer (ties in storing order), and, when
  // `mark` is given, the store's mark of the same moment. A stored hand that cannot be decoded
  // throws StoreError (SQLITE_CORRUPT), as in the calls below.
  std::vector<Hand> load_hands(StoreMark* mark = nullptr);
  // The hand with that id, or nothing.
  std::optional<Hand> hand_by_id(std::string_view hand_id);
  // The hand with that id and its row number, or nothing.
  std::optional<StoredHand> stored_hand(std::string_view hand_id);
  // The store's mark: its greatest row number and the number of hands ever deleted.
  StoreMark mark();
  // The number of hands, the mark and the hands whose row number is above `after`, except the
  // rows listed in `skip` (ascending), all read at one moment.
  StoreChanges changes_after(int64_t after, std::span<const int64_t> skip = {});
  // Every stored hand with a seat of `player`, ordered by hand_id as an integer.
  std::vector<Hand> hands_with(std::string_view player);
  // Number of stored hands.
  int64_t count();
  // The hand_id of the stored hand with the greatest played_at text, ties going to the greatest
  // hand_id text; nothing when the store is empty. This is text order, not the order of play
  // (hand/play_order.h), so that the answer comes from the played_at index without decoding a
  // hand: the sync status shows it as the database's own latest hand beside the cache's last
  // one, and the two differ where hours of one and two digits mix.
  std::optional<std::string> latest_hand_id();
  // Deletes every hand stored when it starts, with its seat rows, in transactions of
  // kClearBatchHands hands, and returns how many it deleted; hands stored meanwhile by others
  // stay. Notes, settings, cached texts and the generation log stay. A failure throws after
  // the batches committed before it (those hands are gone).
  int64_t clear_all_hands(const ClearProgress& progress = {});

  PlayerNote get_note(std::string_view player);
  void set_note(std::string_view player, std::string_view note, std::string_view tag,
                std::string_view updated_at);

  // The stored value, or nothing when the key was never set.
  std::optional<std::string> get_setting(std::string_view key);
  void set_setting(std::string_view key, std::string_view value, std::string_view updated_at);
  void clear_setting(std::string_view key);

  // The cached text of `key` when its fingerprint equals `stats_hash` exactly, else nothing.
  std::optional<std::string> get_summary(std::string_view key, std::string_view stats_hash);
  void set_summary(std::string_view key, std::string_view text, std::string_view stats_hash,
                   std::string_view updated_at);
  void record_summary_usage(std::string_view key, std::string_view model,
                            std::string_view created_at, std::string_view account = "local");
  // Generation rows of `account`, only those with created_at >= `since` when given.
  int64_t summary_usage_count(std::string_view account = "local",
                              std::optional<std::string_view> since = std::nullopt);

  // The database's user-version number.
  int user_version();

  // Closes the connection; later calls throw StoreError.
  void close();

 private:
  friend Store open_store(const std::filesystem::path& path, const StoreOptions& options);
  friend struct StoreTestAccess;  // store/store_schema.h: the raw connection, for tests
  struct Impl;
  explicit Store(std::unique_ptr<Impl> impl);
  Impl& open_impl();  // throws StoreError once closed
  std::unique_ptr<Impl> impl_;
};

// Opens (creating when missing, readable and writable by the user only) the database at
// `path`, or a private in-memory database for kMemoryDatabase; applies the settings, ensures
// the schema and migrates. Throws StoreError.
Store open_store(const std::filesystem::path& path = std::filesystem::path(kMemoryDatabase));
// The same with other options (a shorter busy timeout, an injected migration list).
Store open_store(const std::filesystem::path& path, const StoreOptions& options);

}  // namespace feltwise
