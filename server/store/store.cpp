#include "store/store.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>

#include "store/hand_codec.h"
#include "store/store_schema.h"

namespace feltwise {
namespace {

// The statements a Store runs, prepared on first use and kept until it closes.
enum Sql : size_t {
  kBegin,
  kBeginRead,
  kCommit,
  kRollback,
  kUpsertHand,
  kInsertPlayer,
  kCountHands,
  kTallyHands,
  kHasTally,
  kHasDeletedTally,
  kMark,
  kMarkWithoutDeleted,
  kLatestHandId,
  kLoadHands,
  kHandById,
  kHandsAfter,
  kHandsWith,
  kCountHandsWith,
  kMaxRow,
  kBatchEnd,
  kDeleteHandRows,
  kGetNote,
  kSetNote,
  kGetSetting,
  kSetSetting,
  kClearSetting,
  kGetSummary,
  kSetSummary,
  kAddUsage,
  kCountUsage,
  kCountUsageSince,
  kUserVersion,
  kSqlCount
};

// A richer encoding (a longer text) replaces the stored blob and hero and moves the row to the
// end (a row number above every other, as a new row gets), so that readers following the row
// numbers see the replacement; the other columns keep their first values. sqlite3_changes is 1
// when a row was created or replaced, else 0.
constexpr std::string_view kUpsertHandSql =
    "INSERT INTO hands (hand_id, played_at, table_name, max_seats, bb_cents, hero, blob) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
    "ON CONFLICT(hand_id) DO UPDATE SET blob = excluded.blob, hero = excluded.hero, "
    "rowid = (SELECT max(rowid) FROM hands) + 1 "
    "WHERE length(excluded.blob) > length(hands.blob)";

// Hand queries return CAST(hand_id AS INTEGER), hand_id and blob; the order by the first
// column is made after decoding (see ordered_hands).
constexpr std::array<std::string_view, kSqlCount> kSqlText = [] {
  std::array<std::string_view, kSqlCount> t{};
  t[kBegin] = "BEGIN IMMEDIATE";
  t[kBeginRead] = "BEGIN";
  t[kCommit] = "COMMIT";
  t[kRollback] = "ROLLBACK";
  t[kUpsertHand] = kUpsertHandSql;
  t[kInsertPlayer] =
      "INSERT OR IGNORE INTO hand_players (hand_id, player, seat_no) VALUES (?1, ?2, ?3)";
  t[kCountHands] = "SELECT count(*) FROM hands";
  t[kTallyHands] = "SELECT hands FROM hand_tally WHERE id = 1";
  t[kHasTally] = "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'hand_tally'";
  // The greatest played_at comes from its index; only the hands of that instant are compared.
  t[kLatestHandId] =
      "SELECT hand_id FROM hands WHERE played_at = (SELECT max(played_at) FROM hands) "
      "ORDER BY hand_id DESC LIMIT 1";
  t[kLoadHands] = "SELECT CAST(hand_id AS INTEGER), hand_id, blob FROM hands";
  t[kHandById] = "SELECT rowid, hand_id, blob FROM hands WHERE hand_id = ?1";
  t[kHasDeletedTally] =
      "SELECT count(*) FROM pragma_table_info('hand_tally') WHERE name = 'deleted'";
  t[kMark] = "SELECT (SELECT coalesce(max(rowid), 0) FROM hands), deleted FROM hand_tally";
  t[kMarkWithoutDeleted] = "SELECT coalesce(max(rowid), 0), 0 FROM hands";
  t[kHandsAfter] = "SELECT rowid, hand_id, blob FROM hands WHERE rowid > ?1";
  t[kHandsWith] = kHandsWithSql;
  t[kCountHandsWith] = "SELECT count(*) FROM hand_players WHERE player = ?1";
  t[kMaxRow] = "SELECT coalesce(max(rowid), 0) FROM hands";
  // The row that ends a batch of ?3 hands after row ?1, or nothing when fewer than ?3 are left
  // up to row ?2.
  t[kBatchEnd] =
      "SELECT rowid FROM hands WHERE rowid > ?1 AND rowid <= ?2 ORDER BY rowid LIMIT 1 "
      "OFFSET ?3 - 1";
  // The hands of rows ?1 (exclusive) to ?2; their seat rows go with them (cascading delete).
  t[kDeleteHandRows] = "DELETE FROM hands WHERE rowid > ?1 AND rowid <= ?2";
  t[kGetNote] = "SELECT note, tag, updated_at FROM player_notes WHERE player = ?1";
  t[kSetNote] =
      "INSERT INTO player_notes (player, note, tag, updated_at) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT(player) DO UPDATE SET note = excluded.note, tag = excluded.tag, "
      "updated_at = excluded.updated_at";
  t[kGetSetting] = "SELECT value FROM settings WHERE key = ?1";
  t[kSetSetting] =
      "INSERT INTO settings (key, value, updated_at) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at";
  t[kClearSetting] = "DELETE FROM settings WHERE key = ?1";
  t[kGetSummary] = "SELECT summary FROM player_summaries WHERE player = ?1 AND stats_hash = ?2";
  t[kSetSummary] =
      "INSERT INTO player_summaries (player, summary, stats_hash, updated_at) "
      "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(player) DO UPDATE SET summary = excluded.summary, "
      "stats_hash = excluded.stats_hash, updated_at = excluded.updated_at";
  t[kAddUsage] =
      "INSERT INTO summary_usage (account, player, model, created_at) VALUES (?1, ?2, ?3, ?4)";
  t[kCountUsage] = "SELECT count(*) FROM summary_usage WHERE account = ?1";
  t[kCountUsageSince] =
      "SELECT count(*) FROM summary_usage WHERE account = ?1 AND created_at >= ?2";
  t[kUserVersion] = "PRAGMA user_version";
  return t;
}();

// One writer at a time within this process, per database file. SQLite's busy timeout orders
// the writers of different processes, but the server's own writers must not fail one another
// when a long write (deleting every hand of a large history) outlasts it.
std::mutex& writer_mutex(const std::filesystem::path& path) {
  static std::mutex map_mu;
  static std::map<std::string, std::unique_ptr<std::mutex>> mutexes;
  std::error_code ec;
  std::filesystem::path key = std::filesystem::weakly_canonical(path, ec);
  if (ec) key = std::filesystem::absolute(path, ec);
  std::lock_guard lock(map_mu);
  std::unique_ptr<std::mutex>& mu = mutexes[key.string()];
  if (!mu) mu = std::make_unique<std::mutex>();
  return *mu;
}

std::string_view column_text(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return {text == nullptr ? "" : text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))};
}

}  // namespace

struct Store::Impl {
  sqlite3* db = nullptr;
  std::array<sqlite3_stmt*, kSqlCount> stmts{};
  std::string encoded;                    // the encode buffer insert_hands reuses
  std::optional<bool> has_tally;          // whether the hand_tally table exists; asked once
  std::optional<bool> has_deleted_tally;  // whether it counts deleted hands; asked once

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() { close(); }

  void close() {
    for (sqlite3_stmt*& s : stmts) {
      sqlite3_finalize(s);
      s = nullptr;
    }
    sqlite3_close_v2(db);
    db = nullptr;
  }

  sqlite3_stmt* stmt(Sql id) {
    sqlite3_stmt*& s = stmts[id];
    if (s == nullptr) {
      const std::string_view sql = kSqlText[id];
      const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &s, nullptr);
      if (rc != SQLITE_OK) throw_store_error(db, rc, "preparing a statement");
    }
    return s;
  }

  // A write transaction that rolls back unless committed.
  class Transaction {
   public:
    Transaction(Impl& impl, std::string_view what);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

   private:
    Impl& impl_;
    std::string_view what_;
    std::unique_lock<std::mutex> writer_;  // released after the commit or the rollback
  };

  // Rolls back the open transaction, if any, with the statement its start prepared.
  void roll_back_open() {
    if (sqlite3_get_autocommit(db) != 0) return;
    sqlite3_stmt* rollback = stmts[kRollback];
    sqlite3_step(rollback);
    sqlite3_reset(rollback);
  }

  // The writer mutex of this database file, held for one write (a transaction or a single
  // writing statement); an in-memory database has none.
  std::unique_lock<std::mutex> writer_lock() {
    return writer ? std::unique_lock(*writer) : std::unique_lock<std::mutex>();
  }
  std::mutex* writer = nullptr;

  // A read transaction: the reads made while it lives see one state of the database. It ends
  // when it goes out of scope.
  class ReadTransaction {
   public:
    ReadTransaction(Impl& impl, std::string_view what);
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    ~ReadTransaction();

   private:
    Impl& impl_;
  };
};

namespace {

// One use of a cached statement: binds, steps, and resets it (dropping its bindings) when
// it goes out of scope.
class Query {
 public:
  Query(sqlite3* db, sqlite3_stmt* stmt, std::string_view what) : db_(db), s_(stmt), what_(what) {}
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }

  // Binds `text`, which must stay valid until the statement is reset.
  Query& text(int index, std::string_view text) {
    check(sqlite3_bind_text(s_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
    return *this;
  }
  Query& integer(int index, int64_t value) {
    check(sqlite3_bind_int64(s_, index, value));
    return *this;
  }
  // Steps once: true with a row, false when done.
  bool step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) throw_store_error(db_, rc, what_);
    return false;
  }
  // Steps through a statement that returns no row.
  void run() { step(); }
  // Resets for the next row of a loop, keeping the bindings that are bound again anyway.
  void reset() { sqlite3_reset(s_); }
  int64_t single_integer() {
    if (!step()) return 0;
    return sqlite3_column_int64(s_, 0);
  }
  sqlite3_stmt* stmt() const { return s_; }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) throw_store_error(db_, rc, what_);
  }
  sqlite3* db_;
  sqlite3_stmt* s_;
  std::string_view what_;
};

// The hand of the current row of `s` (columns: integer key, hand_id, blob).
Hand decode_row(HandDecoder& decoder, sqlite3_stmt* s) {
  try {
    return decoder.decode(column_text(s, 2));
  } catch (const HandDecodeError& e) {
    throw StoreError(
        fmt::format("stored hand {} cannot be decoded: {}", column_text(s, 1), e.what()),
        SQLITE_CORRUPT);
  }
}

// Steps `q` to its end, decoding the blob of every row (columns: integer key, hand_id, blob)
// into `out`, then orders the new hands by key; equal keys keep their row order. Ordering here
// rather than in SQL keeps SQLite's sorter from carrying every blob through temporary files.
void read_hands(Query& q, std::vector<Hand>& out) {
  HandDecoder decoder;
  std::vector<int64_t> keys;
  keys.reserve(out.capacity());
  sqlite3_stmt* s = q.stmt();
  while (q.step()) {
    keys.push_back(sqlite3_column_int64(s, 0));
    out.push_back(decode_row(decoder, s));
  }
  if (std::is_sorted(keys.begin(), keys.end())) return;
  std::vector<uint32_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  // Position p takes the hand at order[p]: follow each cycle of the permutation in place,
  // so that a million hands are not held twice.
  for (uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    Hand first = std::move(out[start]);
    uint32_t p = start;
    while (order[p] != start) {
      const uint32_t next = order[p];
      out[p] = std::move(out[next]);
      order[p] = p;
      p = next;
    }
    out[p] = std::move(first);
    order[p] = p;
  }
}

}  // namespace

bool StoreError::busy() const { return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED; }
bool StoreError::full() const { return code_ == SQLITE_FULL; }
bool StoreError::read_only() const { return code_ == SQLITE_READONLY; }

Store::Impl::Transaction::Transaction(Impl& impl, std::string_view what)
    : impl_(impl), what_(what), writer_(impl.writer_lock()) {
  impl.stmt(kRollback);  // prepared first, so that rolling back cannot fail to prepare
  Query(impl.db, impl.stmt(kBegin), what).run();
}

Store::Impl::Transaction::~Transaction() { impl_.roll_back_open(); }

void Store::Impl::Transaction::commit() { Query(impl_.db, impl_.stmt(kCommit), what_).run(); }

Store::Impl::ReadTransaction::ReadTransaction(Impl& impl, std::string_view what) : impl_(impl) {
  impl.stmt(kRollback);  // prepared first, so that ending the read cannot fail to prepare
  Query(impl.db, impl.stmt(kBeginRead), what).run();
}

Store::Impl::ReadTransaction::~ReadTransaction() { impl_.roll_back_open(); }

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;
Store::~Store() = default;

Store::Impl& Store::open_impl() {
  if (impl_ == nullptr || impl_->db == nullptr)
    throw StoreError("the store is closed", SQLITE_MISUSE);
  return *impl_;
}

InsertResult Store::insert_hands(std::span<const Hand> hands, const InsertProgress& progress) {
  Impl& impl = open_impl();
  InsertResult result;
  if (hands.empty()) return result;
  constexpr std::string_view kWhat = "storing hands";
  Impl::Transaction tx(impl, kWhat);
  Query upsert(impl.db, impl.stmt(kUpsertHand), kWhat);
  Query seat(impl.db, impl.stmt(kInsertPlayer), kWhat);
  std::string& encoded = impl.encoded;
  for (const Hand& hand : hands) {
    encoded.clear();
    encode_hand(hand, encoded);
    upsert.text(1, hand.hand_id())
        .text(2, hand.datetime_et())
        .text(3, hand.table().str())
        .integer(4, hand.max_seats())
        .integer(5, hand.bb_cents())
        .text(6, hand.hero().str())
        .text(7, encoded);
    upsert.run();
    upsert.reset();
    if (sqlite3_changes(impl.db) == 0) {
      ++result.skipped;
    } else {
      seat.text(1, hand.hand_id());
      for (const Seat& s : hand.seats()) {
        seat.text(2, s.player.str()).integer(3, s.seat_no);
        seat.run();
        seat.reset();
      }
      ++result.stored;
      result.ids.emplace_back(hand.hand_id());
    }
    if (progress) progress(result.stored + result.skipped);
  }
  tx.commit();
  return result;
}

std::vector<Hand> Store::load_hands(StoreMark* mark) {
  Impl& impl = open_impl();
  constexpr std::string_view kWhat = "loading hands";
  Impl::ReadTransaction tx(impl, kWhat);
  if (mark != nullptr) *mark = this->mark();
  std::vector<Hand> hands;
  hands.reserve(static_cast<size_t>(count()));
  Query q(impl.db, impl.stmt(kLoadHands), kWhat);
  read_hands(q, hands);
  return hands;
}

std::optional<Hand> Store::hand_by_id(std::string_view hand_id) {
  if (auto stored = stored_hand(hand_id)) return std::move(stored->hand);
  return std::nullopt;
}

std::optional<StoredHand> Store::stored_hand(std::string_view hand_id) {
  Impl& impl = open_impl();
  Query q(impl.db, impl.stmt(kHandById), "loading a hand");
  q.text(1, hand_id);
  if (!q.step()) return std::nullopt;
  HandDecoder decoder;
  return StoredHand{sqlite3_column_int64(q.stmt(), 0), decode_row(decoder, q.stmt())};
}

StoreMark Store::mark() {
  Impl& impl = open_impl();
  constexpr std::string_view kWhat = "reading the store's mark";
  // Databases migrated by another list may lack the count of deleted hands; it reads as 0.
  if (!impl.has_deleted_tally)
    impl.has_deleted_tally =
        Query(impl.db, impl.stmt(kHasDeletedTally), kWhat).single_integer() > 0;
  Query q(impl.db, impl.stmt(*impl.has_deleted_tally ? kMark : kMarkWithoutDeleted), kWhat);
  if (!q.step()) return {};
  return {sqlite3_column_int64(q.stmt(), 0), sqlite3_column_int64(q.stmt(), 1)};
}

StoreChanges Store::changes_after(int64_t after, std::span<const int64_t> skip) {
  Impl& impl = open_impl();
  constexpr std::string_view kWhat = "reading the hands stored lately";
  Impl::ReadTransaction tx(impl, kWhat);
  StoreChanges changes;
  changes.count = count();
  changes.mark = mark();
  Query q(impl.db, impl.stmt(kHandsAfter), kWhat);
  q.integer(1, after);
  HandDecoder decoder;
  sqlite3_stmt* s = q.stmt();
  while (q.step()) {
    const int64_t row = sqlite3_column_int64(s, 0);
    if (std::binary_search(skip.begin(), skip.end(), row)) continue;
    changes.hands.push_back({row, decode_row(decoder, s)});
  }
  return changes;
}

std::vector<Hand> Store::hands_with(std::string_view player) {
  Impl& impl = open_impl();
  constexpr std::string_view kWhat = "loading a player's hands";
  std::vector<Hand> hands;
  Query count(impl.db, impl.stmt(kCountHandsWith), kWhat);
  hands.reserve(static_cast<size_t>(count.text(1, player).single_integer()));
  Query q(impl.db, impl.stmt(kHandsWith), kWhat);
  q.text(1, player);
  read_hands(q, hands);
  return hands;
}

int64_t Store::count() {
  Impl& impl = open_impl();
  constexpr std::string_view kWhat = "counting hands";
  // The tally exists from schema version 2 on; a database migrated by another list counts rows.
  if (!impl.has_tally)
    impl.has_tally = Query(impl.db, impl.stmt(kHasTally), kWhat).single_integer() > 0;
  return Query(impl.db, impl.stmt(*impl.has_tally ? kTallyHands : kCountHands), kWhat)
      .single_integer();
}

int64_t Store::clear_all_hands(const ClearProgress& progress) {
  Impl& impl = open_impl();
  constexpr std::string_view kWhat = "clearing hands";
  // Rows stored from now on have greater numbers (StoredHand) and are not part of this clear;
  // the batches go up through the row numbers, so a row numbered anew once the table is empty
  // falls below the batches already done.
  const int64_t last_row = Query(impl.db, impl.stmt(kMaxRow), kWhat).single_integer();
  int64_t deleted = 0;
  for (int64_t after = 0; after < last_row;) {
    {
      Impl::Transaction tx(impl, kWhat);
      const int64_t upto = [&] {
        Query end(impl.db, impl.stmt(kBatchEnd), kWhat);
        end.integer(1, after).integer(2, last_row).integer(3, kClearBatchHands);
        return end.step() ? sqlite3_column_int64(end.stmt(), 0) : last_row;
      }();
      Query(impl.db, impl.stmt(kDeleteHandRows), kWhat).integer(1, after).integer(2, upto).run();
      deleted += sqlite3_changes64(impl.db);
      tx.commit();
      after = upto;
    }
    if (progress) progress(deleted);
  }
  return deleted;
}

PlayerNote Store::get_note(std::string_view player) {
  Impl& impl = open_impl();
  Query q(impl.db, impl.stmt(kGetNote), "reading a note");
  PlayerNote note;
  note.player = std::string(player);
  if (q.text(1, player).step()) {
    note.note = std::string(column_text(q.stmt(), 0));
    note.tag = std::string(column_text(q.stmt(), 1));
    note.updated_at = std::string(column_text(q.stmt(), 2));
  }
  return note;
}

void Store::set_note(std::string_view player, std::string_view note, std::string_view tag,
                     std::string_view updated_at) {
  Impl& impl = open_impl();
  const auto writer = impl.writer_lock();
  Query(impl.db, impl.stmt(kSetNote), "writing a note")
      .text(1, player)
      .text(2, note)
      .text(3, tag)
      .text(4, updated_at)
      .run();
}

std::optional<std::string> Store::latest_hand_id() {
  Impl& impl = open_impl();
  Query q(impl.db, impl.stmt(kLatestHandId), "finding the latest hand");
  if (!q.step()) return std::nullopt;
  return std::string(column_text(q.stmt(), 0));
}

std::optional<std::string> Store::get_setting(std::string_view key) {
  Impl& impl = open_impl();
  Query q(impl.db, impl.stmt(kGetSetting), "reading a setting");
  if (!q.text(1, key).step()) return std::nullopt;
  return std::string(column_text(q.stmt(), 0));
}

void Store::set_setting(std::string_view key, std::string_view value, std::string_view updated_at) {
  Impl& impl = open_impl();
  const auto writer = impl.writer_lock();
  Query(impl.db, impl.stmt(kSetSetting), "writing a setting")
      .text(1, key)
      .text(2, value)
      .text(3, updated_at)
      .run();
}

void Store::clear_setting(std::string_view key) {
  Impl& impl = open_impl();
  const auto writer = impl.writer_lock();
  Query(impl.db, impl.stmt(kClearSetting), "clearing a setting").text(1, key).run();
}

std::optional<std::string> Store::get_summary(std::string_view key, std::string_view stats_hash) {
  Impl& impl = open_impl();
  Query q(impl.db, impl.stmt(kGetSummary), "reading a cached text");
  if (!q.text(1, key).text(2, stats_hash).step()) return std::nullopt;
  return std::string(column_text(q.stmt(), 0));
}

void Store::set_summary(std::string_view key, std::string_view text, std::string_view stats_hash,
                        std::string_view updated_at) {
  Impl& impl = open_impl();
  const auto writer = impl.writer_lock();
  Query(impl.db, impl.stmt(kSetSummary), "writing a cached text")
      .text(1, key)
      .text(2, text)
      .text(3, stats_hash)
      .text(4, updated_at)
      .run();
}

void Store::record_summary_usage(std::string_view key, std::string_view model,
                                 std::string_view created_at, std::string_view account) {
  Impl& impl = open_impl();
  const auto writer = impl.writer_lock();
  Query(impl.db, impl.stmt(kAddUsage), "recording a generation")
      .text(1, account)
      .text(2, key)
      .text(3, model)
      .text(4, created_at)
      .run();
}

int64_t Store::summary_usage_count(std::string_view account,
                                   std::optional<std::string_view> since) {
  Impl& impl = open_impl();
  constexpr std::string_view kWhat = "counting generations";
  if (!since)
    return Query(impl.db, impl.stmt(kCountUsage), kWhat).text(1, account).single_integer();
  return Query(impl.db, impl.stmt(kCountUsageSince), kWhat)
      .text(1, account)
      .text(2, *since)
      .single_integer();
}

int Store::user_version() {
  Impl& impl = open_impl();
  return static_cast<int>(
      Query(impl.db, impl.stmt(kUserVersion), "reading the user version").single_integer());
}

void Store::close() {
  if (impl_ != nullptr) impl_->close();
}

Store open_store(const std::filesystem::path& path) { return open_store(path, StoreOptions{}); }

Store open_store(const std::filesystem::path& path, const StoreOptions& options) {
  // Memory statistics cost a global mutex on every SQLite allocation; the store never reads
  // them. This must precede SQLite's initialisation, so it is done once, before the first open.
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
  auto impl = std::make_unique<Store::Impl>();
  const std::string name = path.string();
  if (name != kMemoryDatabase && !name.empty()) impl->writer = &writer_mutex(path);
  // A new database file is private to the user (SQLite gives its journal files the same mode).
  if (name != kMemoryDatabase && !name.empty()) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  const int rc =
      sqlite3_open_v2(name.c_str(), &impl->db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) throw_store_error(impl->db, rc, fmt::format("opening {}", name));
  apply_connection_settings(impl->db, options.busy_timeout_ms);
  ensure_schema(impl->db);
  run_migrations(impl->db, options.migrations.value_or(store_migrations()));
  return Store(std::move(impl));
}

sqlite3* StoreTestAccess::connection(Store& store) { return store.open_impl().db; }

}  // namespace feltwise
