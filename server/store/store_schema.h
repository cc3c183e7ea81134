// store_schema: the store's database layout and the SQLite plumbing under Store (internal to
// the store and its tests; no other module includes it).
//
// Holds the connection settings, the tables and indexes, the migration list and its runner,
// the statement helpers that turn SQLite failures into StoreError, and the texts of the
// queries whose plans the tests check.
//
// Threading: every function works on the connection it is given, which belongs to the calling
// thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace feltwise {

// The tables and indexes, each created only when missing.
extern const std::string_view kStoreSchema;

// The store's migration list: entry i brings the database to version i+1; a blank entry only
// moves the version number.
std::span<const std::string_view> store_migrations();

// Hands of one player, found through the player index of hand_players: columns
// CAST(hand_id AS INTEGER), hand_id, blob; parameter 1 is the player. Unordered.
inline constexpr std::string_view kHandsWithSql =
    "SELECT CAST(h.hand_id AS INTEGER), h.hand_id, h.blob FROM hand_players AS p "
    "JOIN hands AS h ON h.hand_id = p.hand_id WHERE p.player = ?1";

// Throws StoreError with `what`, SQLite's message of `db` and the primary code of `rc`.
[[noreturn]] void throw_store_error(sqlite3* db, int rc, std::string_view what);

// Runs every statement of `sql` (statements without parameters, such as the schema or a
// migration script); throws StoreError naming `what`.
void exec_script(sqlite3* db, std::string_view sql, std::string_view what);

// Applies the connection settings: busy timeout, foreign keys on, write-ahead logging, and
// the page size (of a new file) and page cache that make large imports fast.
void apply_connection_settings(sqlite3* db, int busy_timeout_ms);

// Creates the missing tables and indexes.
void ensure_schema(sqlite3* db);

// The database's user-version number.
int read_user_version(sqlite3* db);

// Applies the entries of `migrations` from the database's user version on, each in its own
// transaction, logging "schema migrated to v%d" after each non-blank one. A failing entry is
// rolled back, logged at error level ("schema migration to v%d FAILED — db left at v%d") and
// thrown as StoreError.
void run_migrations(sqlite3* db, std::span<const std::string_view> migrations);

// Test access to a store's own connection (to read its settings and plans). Throws StoreError
// when the store is closed.
struct StoreTestAccess {
  static sqlite3* connection(Store& store);
};

}  // namespace feltwise
