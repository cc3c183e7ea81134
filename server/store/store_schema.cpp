#include "store/store_schema.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>

#include "base/log.h"

namespace feltwise {

const std::string_view kStoreSchema = R"sql(
CREATE TABLE IF NOT EXISTS hands (
  hand_id    TEXT PRIMARY KEY,
  played_at  TEXT NOT NULL,
  table_name TEXT NOT NULL,
  max_seats  INTEGER NOT NULL,
  bb_cents   INTEGER NOT NULL,
  hero       TEXT NOT NULL,
  blob       TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS hand_players (
  hand_id TEXT NOT NULL REFERENCES hands(hand_id) ON DELETE CASCADE,
  player  TEXT NOT NULL,
  seat_no INTEGER NOT NULL,
  PRIMARY KEY (hand_id, player)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS idx_hand_players_player ON hand_players(player);
CREATE INDEX IF NOT EXISTS idx_hands_played_at ON hands(played_at);
CREATE TABLE IF NOT EXISTS player_notes (
  player     TEXT PRIMARY KEY,
  note       TEXT NOT NULL DEFAULT '',
  tag        TEXT NOT NULL DEFAULT '',
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS player_summaries (
  player     TEXT PRIMARY KEY,
  summary    TEXT NOT NULL,
  stats_hash TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS summary_usage (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  account    TEXT NOT NULL DEFAULT 'local',
  player     TEXT NOT NULL,
  model      TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_usage_account_time ON summary_usage(account, created_at);
CREATE TABLE IF NOT EXISTS settings (
  key        TEXT PRIMARY KEY,
  value      TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
)sql";

namespace {

// Version 1 is the schema above, which every open creates; nothing to run.
// Version 2 keeps the number of stored hands in a one-row table maintained by triggers, so that
// counting the hands (polled by the pages every few seconds) reads one row instead of an index
// of a million entries. A richer copy replaces a hand through the upsert's UPDATE, which leaves
// the count alone.
// Version 3 counts the hands ever deleted beside it: with the greatest row number (StoredHand in
// store.h) it tells a reader that remembers both whether anything was stored or deleted since.
constexpr std::string_view kMigrations[] = {
    "",
    R"sql(
CREATE TABLE IF NOT EXISTS hand_tally (
  id    INTEGER PRIMARY KEY CHECK (id = 1),
  hands INTEGER NOT NULL
);
INSERT OR REPLACE INTO hand_tally (id, hands) SELECT 1, count(*) FROM hands;
CREATE TRIGGER IF NOT EXISTS hand_tally_insert AFTER INSERT ON hands
BEGIN
  UPDATE hand_tally SET hands = hands + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS hand_tally_delete AFTER DELETE ON hands
BEGIN
  UPDATE hand_tally SET hands = hands - 1 WHERE id = 1;
END;
)sql",
    R"sql(
ALTER TABLE hand_tally ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0;
DROP TRIGGER IF EXISTS hand_tally_delete;
CREATE TRIGGER hand_tally_delete AFTER DELETE ON hands
BEGIN
  UPDATE hand_tally SET hands = hands - 1, deleted = deleted + 1 WHERE id = 1;
END;
)sql",
};

bool blank(std::string_view script) {
  return std::all_of(script.begin(), script.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

// Rolls back the open transaction, if any; a failure here changes nothing for the caller,
// whose own error is the one that matters.
void rollback_quietly(sqlite3* db) {
  if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace

std::span<const std::string_view> store_migrations() { return kMigrations; }

void throw_store_error(sqlite3* db, int rc, std::string_view what) {
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw StoreError(fmt::format("{}: {}", what, message), rc & 0xff);
}

void exec_script(sqlite3* db, std::string_view sql, std::string_view what) {
  const char* p = sql.data();
  const char* const end = sql.data() + sql.size();
  while (p < end) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db, p, static_cast<int>(end - p), 0, &stmt, &tail);
    if (rc != SQLITE_OK) throw_store_error(db, rc, what);
    p = tail;
    if (stmt == nullptr) continue;  // blanks or a comment
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw_store_error(db, rc, what);
  }
}

namespace {

// The connection's journal mode in lower case ("wal", "delete", "memory" …).
std::string journal_mode(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) throw_store_error(db, rc, "reading the journal mode");
  std::string mode;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (text != nullptr) mode = text;
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw_store_error(db, rc, "reading the journal mode");
  for (char& c : mode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return mode;
}

}  // namespace

void apply_connection_settings(sqlite3* db, int busy_timeout_ms) {
  const int rc = sqlite3_busy_timeout(db, busy_timeout_ms);
  if (rc != SQLITE_OK) throw_store_error(db, rc, "setting the busy timeout");
  // Two tuning settings for imports of many hands: 16 KiB pages (they take effect only on a
  // new file, so they come before anything is written) hold a dozen hands each and halve the
  // page writes of an import; a page cache of up to 64 MiB keeps the seat index's pages in
  // memory while one transaction stores hundreds of thousands of hands. The cache grows only
  // as pages are read, so a short-lived store stays small.
  exec_script(db, "PRAGMA page_size = 16384", "setting the page size");
  exec_script(db, "PRAGMA cache_size = -65536", "setting the cache size");
  exec_script(db, "PRAGMA foreign_keys = ON", "turning on foreign keys");
  // Changing the journal mode does not wait through the busy handler: while another
  // connection creates the same new file (or commits), it fails at once with "database is
  // locked". Retry until the file is in WAL mode, within the busy timeout.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_timeout_ms);
  // (An in-memory database stays in "memory" mode: one successful request is enough.)
  while (journal_mode(db) != "wal") {
    try {
      exec_script(db, "PRAGMA journal_mode = WAL", "turning on write-ahead logging");
      break;
    } catch (const StoreError& e) {
      if ((e.code() != SQLITE_BUSY && e.code() != SQLITE_LOCKED) ||
          std::chrono::steady_clock::now() >= deadline)
        throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  exec_script(db, "PRAGMA synchronous = NORMAL", "setting the sync level");
  // A connection that stays open (the server keeps one) keeps the write-ahead log from being
  // removed; after a checkpoint that rewinds it, a log grown by a large import is cut back.
  exec_script(db, "PRAGMA journal_size_limit = 16777216", "limiting the log's size");
}

void ensure_schema(sqlite3* db) {
  // Each statement runs on its own: on an existing file none of them takes the write lock,
  // so opening a store never waits for a writer.
  exec_script(db, kStoreSchema, "creating the tables");
}

int read_user_version(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db, "PRAGMA user_version", -1, 0, &stmt, nullptr);
  if (rc != SQLITE_OK) throw_store_error(db, rc, "reading the user version");
  rc = sqlite3_step(stmt);
  const int version = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW) throw_store_error(db, rc, "reading the user version");
  return version;
}

void run_migrations(sqlite3* db, std::span<const std::string_view> migrations) {
  const Logger& log = get_logger("store");
  const int count = static_cast<int>(migrations.size());
  for (int v = read_user_version(db); v < count; ++v) {
    const int target = v + 1;
    const std::string_view script = migrations[static_cast<size_t>(v)];
    try {
      exec_script(db, "BEGIN IMMEDIATE", "starting a migration");
      // Another connection may have migrated while this one waited for the lock.
      const int now = read_user_version(db);
      if (now > v) {
        exec_script(db, "COMMIT", "ending a migration");
        v = now - 1;
        continue;
      }
      const std::string what = fmt::format("schema migration to v{}", target);
      if (!blank(script)) exec_script(db, script, what);
      exec_script(db, fmt::format("PRAGMA user_version = {}", target), what);
      exec_script(db, "COMMIT", what);
    } catch (const StoreError&) {
      rollback_quietly(db);
      log.error(
          fmt::format("schema migration to v{} FAILED \xE2\x80\x94 db left at v{}", target, v));
      throw;
    }
    if (!blank(script)) log.info(fmt::format("schema migrated to v{}", target));
  }
}

}  // namespace feltwise
