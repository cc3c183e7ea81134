// Tests of the hand store over real SQLite files in a temporary folder: the schema and the
// connection settings, richer-wins storing, numeric order, the per-player index, notes,
// settings, cached texts and the generation log, rollback of failed inserts, migrations,
// damaged blobs, reopening and closing. Imports of files go through the ingestion pipeline
// (ingestion_test).
#include "store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "parser_test_support.h"
#include "store/hand_codec.h"
#include "store/store_schema.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;
using parser_test::ids_of;

// Shorthand for Name::intern, so hands and expected values can be written with plain strings.
Name N(std::string_view text) { return Name::intern(text); }

// A small complete hand: seats 1.. for `players` (the first two post the blinds), `checks`
// preflop checks to lengthen its encoding.
Hand make_hand(std::string_view id, std::string_view hero = "", int checks = 0,
               std::vector<std::string> players = {"Alice", "Bob", "Carol"},
               std::string_view table = "Wezen") {
  // Every field except id, hero, check count, players and table is fixed. Two calls with the same
  // arguments therefore give the same encoding, and the tests rely on that when they rebuild
  // expected hands and compare encodings.
  HandBuilder b;
  b.hand_id = std::string(id);
  b.variant = N("Hold'em No Limit");
  b.sb_cents = 5;
  b.bb_cents = 10;
  b.currency = N("USD");
  b.datetime_et = "2025/08/02 5:24:53 ET";
  b.table = N(table);
  b.max_seats = 6;
  b.button_seat = 1;
  for (size_t i = 0; i < players.size(); ++i)
    b.seats.push_back({static_cast<int32_t>(i + 1), N(players[i]), 1000});
  // With the default empty hero, the hand has no hero name.
  b.hero = N(hero);
  // The first two names post 5 and 10 cents, so `players` must hold at least two names.
  b.posts = {{N(players[0]), 5}, {N(players[1]), 10}};
  // The k-th check goes to players[k % size]. With three players and checks = 4 that is Alice,
  // Bob, Carol, Alice. Each check lengthens the encoding, which the richer-wins and ordering tests
  // use to tell versions apart.
  for (int k = 0; k < checks; ++k) {
    Action a;
    a.street = Street::PREFLOP;
    a.player = N(players[static_cast<size_t>(k) % players.size()]);
    a.type = ActionType::CHECK;
    b.actions.push_back(a);
  }
  // Only the preflop street is marked as dealt.
  b.streets_dealt.insert(Street::PREFLOP);
  // The second player collects the 15 cents the two blinds put in, and the total pot matches it.
  b.collected_cents = {{N(players[1]), 15}};
  b.total_pot_cents = 15;
  return b.build();
}

// Hands are compared through their encoded text, so two vectors are equal only if every hand
// encodes the same and they come in the same order.
std::vector<std::string> encodings(const std::vector<Hand>& hands) {
  std::vector<std::string> out;
  for (const Hand& h : hands) out.push_back(encode_hand(h));
  return out;
}

// Every row of `sql` on `db`, each row its columns joined by "|" (NULL as "NULL").
std::vector<std::string> rows(sqlite3* db, std::string_view sql) {
  // The SQL length is passed explicitly, so the string_view need not end in a NUL.
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db) << " in " << sql;
  std::vector<std::string> out;
  // A failed prepare leaves no statement; the EXPECT above has already reported it, and an empty
  // list comes back.
  if (stmt == nullptr) return out;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      if (c > 0) row += '|';
      // SQLite converts each column to text, so integers read as digits such as "3". A NULL column
      // gives a null pointer, which is written as NULL.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
      row += text == nullptr ? "NULL" : text;
    }
    out.push_back(row);
  }
  // Each prepared statement is finalized before returning, so repeated queries leave no statements
  // open on the connection.
  sqlite3_finalize(stmt);
  return out;
}

std::string single(sqlite3* db, std::string_view sql) {
  const std::vector<std::string> r = rows(db, sql);
  return r.empty() ? "<none>" : r.front();
}

// Being an ASSERT inside a void helper, a failure ends only this helper; the calling test goes on
// and reports the failure at the end.
void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error != nullptr ? error : "") << " in " << sql;
}

// A second connection of its own to a database file.
class RawDb {
 public:
  // This connection is separate from any Store's and is used to inspect the file or hold locks
  // against the store. Its 5000 ms busy timeout lets its reads wait out the store's writers
  // instead of failing with SQLITE_BUSY.
  explicit RawDb(const fs::path& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    sqlite3_busy_timeout(db_, 5000);
  }
  // The handle is closed on destruction; copying is deleted, so no two objects ever close the same
  // handle.
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Each test gets a fresh folder under the system's temporary folder, removed afterwards.
class StoreTest : public testing::Test {
 protected:
  // The folder name joins the process id with a counter shared by all tests of the process. Tests
  // in one run and test processes running side by side thus never share a file. Any leftover
  // folder of that name is removed first.
  void SetUp() override {
    static std::atomic<int> counter{0};
    dir_ = fs::temp_directory_path() /
           ("feltwise-store-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // The error_code overload keeps a failed removal from throwing during teardown.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Each test's database lives at a fixed name inside its own folder, so tests that reopen the
  // file find the same one.
  fs::path db_path() const { return dir_ / "feltwise.db"; }

  fs::path dir_;
};

// ---- Schema and connection -------------------------------------------------------------------

TEST_F(StoreTest, CreatesExactlyTheTablesColumnsAndIndexes) {
  // The store creates the schema and is closed at once, so the raw connection reads the file as a
  // fresh store leaves it.
  open_store(db_path()).close();
  RawDb raw(db_path());
  sqlite3* db = raw.get();

  // sqlite_sequence is listed because SQLite creates it for the AUTOINCREMENT table checked below.
  EXPECT_EQ(rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            (std::vector<std::string>{"hand_players", "hand_tally", "hands", "player_notes",
                                      "player_summaries", "settings", "sqlite_sequence",
                                      "summary_usage"}));

  // name|type|notnull|default|primary-key position
  struct Table {
    // One expected row per column, in the format of the comment above.
    const char* name;
    std::vector<std::string> columns;
  };
  // A primary key position above 0 marks the key columns. hand_players has the two-column key
  // (hand_id 1, player 2). Defaults show as SQL literals, such as '' and 'local'.
  const Table tables[] = {
      {"hands",
       {"hand_id|TEXT|0|NULL|1", "played_at|TEXT|1|NULL|0", "table_name|TEXT|1|NULL|0",
        "max_seats|INTEGER|1|NULL|0", "bb_cents|INTEGER|1|NULL|0", "hero|TEXT|1|NULL|0",
        "blob|TEXT|1|NULL|0"}},
      {"hand_players",
       {"hand_id|TEXT|1|NULL|1", "player|TEXT|1|NULL|2", "seat_no|INTEGER|1|NULL|0"}},
      {"player_notes",
       {"player|TEXT|0|NULL|1", "note|TEXT|1|''|0", "tag|TEXT|1|''|0", "updated_at|TEXT|1|NULL|0"}},
      {"player_summaries",
       {"player|TEXT|0|NULL|1", "summary|TEXT|1|NULL|0", "stats_hash|TEXT|1|NULL|0",
        "updated_at|TEXT|1|NULL|0"}},
      {"summary_usage",
       {"id|INTEGER|0|NULL|1", "account|TEXT|1|'local'|0", "player|TEXT|1|NULL|0",
        "model|TEXT|1|NULL|0", "created_at|TEXT|1|NULL|0"}},
      {"settings", {"key|TEXT|0|NULL|1", "value|TEXT|1|NULL|0", "updated_at|TEXT|1|NULL|0"}},
  };
  // Columns are read in declaration order (cid), so their order is checked as well as their
  // attributes.
  for (const Table& t : tables) {
    EXPECT_EQ(rows(db, std::string("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                   "pragma_table_info('") +
                           t.name + "') ORDER BY cid"),
              t.columns)
        << t.name;
  }
  // The keyword is looked for in the stored CREATE statement itself.
  EXPECT_NE(single(db, "SELECT sql FROM sqlite_master WHERE name = 'summary_usage'")
                .find("AUTOINCREMENT"),
            std::string::npos);

  // Named indexes: index|table|columns in order.
  EXPECT_EQ(rows(db,
                 "SELECT m.name, m.tbl_name, group_concat(i.name, ',') FROM sqlite_master AS m, "
                 "pragma_index_info(m.name) AS i WHERE m.type = 'index' AND m.sql IS NOT NULL "
                 "GROUP BY m.name ORDER BY m.name"),
            (std::vector<std::string>{"idx_hand_players_player|hand_players|player",
                                      "idx_hands_played_at|hands|played_at",
                                      "idx_usage_account_time|summary_usage|account,created_at"}));

  // id|seq|table|from|to|on_update|on_delete|match
  EXPECT_EQ(rows(db,
                 "SELECT \"table\", \"from\", \"to\", on_delete FROM "
                 "pragma_foreign_key_list('hand_players')"),
            (std::vector<std::string>{"hands|hand_id|hand_id|CASCADE"}));
  // Version 3 is what a new file reaches with the default migration list; later tests expect the
  // same value after reopening and upgrading.
  EXPECT_EQ(single(db, "PRAGMA user_version"), "3");
}

// The database holds a player's whole history: a new file and its journal files are the user's
// alone, whatever the process's umask.
TEST_F(StoreTest, ANewDatabaseFileIsPrivateToTheUser) {
  // A umask of 0022 would normally leave new files readable by group and others. The expected
  // owner-only mode must therefore come from the store. The old mask is restored after the store's
  // block closes.
  const mode_t old_mask = ::umask(0022);
  {
    Store store = open_store(db_path());
    // A write is made so that the -wal and -shm files exist beside the database while the store is
    // still open.
    store.insert_hands(std::vector<Hand>{make_hand("1")});
    for (const std::string suffix : {"", "-wal", "-shm"}) {
      SCOPED_TRACE(suffix);
      const fs::path file = db_path().string() + suffix;
      ASSERT_TRUE(fs::exists(file));
      // Masking with perms::all keeps only the nine read/write/execute bits, so set-id and sticky
      // bits cannot affect the comparison.
      EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
    }
  }
  ::umask(old_mask);
}

// foreign_keys and busy_timeout are per-connection settings in SQLite, so every opened store must
// set them again. The WAL journal mode is checked on the file-backed store.
TEST_F(StoreTest, EveryConnectionGetsItsSettings) {
  Store file = open_store(db_path());
  sqlite3* db = StoreTestAccess::connection(file);
  EXPECT_EQ(single(db, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(single(db, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(single(db, "PRAGMA busy_timeout"), "5000");

  // For the store opened without a path, only the two per-connection settings are checked, not the
  // journal mode.
  Store memory = open_store();
  EXPECT_EQ(single(StoreTestAccess::connection(memory), "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(single(StoreTestAccess::connection(memory), "PRAGMA busy_timeout"), "5000");

  // The timeout in StoreOptions replaces the 5000 ms default on that connection only.
  StoreOptions quick;
  quick.busy_timeout_ms = 250;
  Store second = open_store(db_path(), quick);
  EXPECT_EQ(single(StoreTestAccess::connection(second), "PRAGMA busy_timeout"), "250");
  EXPECT_EQ(single(StoreTestAccess::connection(second), "PRAGMA foreign_keys"), "1");
}

// The delete goes straight through SQL, bypassing Store. Hand 1's seat rows vanish only through
// the ON DELETE CASCADE foreign key, which works only while foreign_keys is on for this
// connection.
TEST_F(StoreTest, DeletingAHandDeletesItsSeatRows) {
  Store store = open_store(db_path());
  store.insert_hands(std::vector<Hand>{make_hand("1"), make_hand("2")});
  sqlite3* db = StoreTestAccess::connection(store);
  exec(db, "DELETE FROM hands WHERE hand_id = '1'");
  EXPECT_EQ(rows(db, "SELECT hand_id, player, seat_no FROM hand_players ORDER BY seat_no"),
            (std::vector<std::string>{"2|Alice|1", "2|Bob|2", "2|Carol|3"}));
}

// ---- Storing hands ----------------------------------------------------------------------------

TEST_F(StoreTest, StoringTheSameHandsAgainStoresNothing) {
  Store store = open_store(db_path());
  const std::vector<Hand> hands = {make_hand("12"), make_hand("3"), make_hand("7")};

  const InsertResult first = store.insert_hands(hands);
  EXPECT_EQ(first.stored, 3);
  EXPECT_EQ(first.skipped, 0);
  // The ids come back in input order, not in numeric order.
  EXPECT_EQ(first.ids, (std::vector<std::string>{"12", "3", "7"}));  // input order

  // ids lists only the hands actually stored, so a call that skips everything returns an empty
  // list.
  const InsertResult again = store.insert_hands(hands);
  EXPECT_EQ(again.stored, 0);
  EXPECT_EQ(again.skipped, 3);
  EXPECT_TRUE(again.ids.empty());
  EXPECT_EQ(store.count(), 3);
  // Three hands of three players give nine seat rows; the repeated insert added none.
  EXPECT_EQ(single(StoreTestAccess::connection(store), "SELECT count(*) FROM hand_players"), "9");

  // A repeat inside one call is skipped like any other.
  const InsertResult twice = store.insert_hands(std::vector<Hand>{make_hand("5"), make_hand("5")});
  // The second copy has the same encoding length as the first, so it is skipped under the
  // richer-wins rule.
  EXPECT_EQ(twice.stored, 1);
  EXPECT_EQ(twice.skipped, 1);
  EXPECT_EQ(twice.ids, std::vector<std::string>{"5"});

  // An empty input stores and skips nothing.
  const InsertResult none = store.insert_hands({});
  EXPECT_EQ(none.stored + none.skipped, 0);
}

// The callback is called once per input hand, skipped ones included, with the running count 1, 2,
// ..., n. Each call comes before the commit.
TEST_F(StoreTest, AnInsertTellsEachHandGoneThroughBeforeItCommits) {
  Store store = open_store(db_path());
  // Under WAL this separate connection sees only committed data, so its count shows whether the
  // insert has committed yet.
  RawDb reader(db_path());
  struct Case {
    const char* name;
    std::vector<Hand> hands;
  };
  const Case cases[] = {
      {"new hands", {make_hand("12"), make_hand("3"), make_hand("7")}},
      {"skipped hands count too", {make_hand("3"), make_hand("8"), make_hand("12")}},
      {"a repeat inside the call", {make_hand("5"), make_hand("5")}},
      {"no hands", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = single(reader.get(), "SELECT count(*) FROM hands");
    std::vector<int64_t> told;
    store.insert_hands(c.hands, [&](int64_t done) {
      told.push_back(done);
      EXPECT_EQ(single(reader.get(), "SELECT count(*) FROM hands"), before);  // not committed
    });
    // The expected reports run 1..size. For "no hands" the list is empty, so the callback must
    // never be called.
    std::vector<int64_t> each(c.hands.size());
    std::iota(each.begin(), each.end(), 1);
    EXPECT_EQ(told, each);
  }
}

// A stored hand is replaced only when the new encoding is strictly longer. Equal length keeps the
// first version, and "Ann" and "Bob" are names of the same length.
TEST_F(StoreTest, TheLongerEncodingWins) {
  struct Case {
    const char* name;
    Hand first;
    Hand second;
    bool replaced;
  };
  const Case cases[] = {
      // Longer: a hero, more actions, a fourth seat and another table name.
      {"longer", make_hand("1"),
       make_hand("1", "Bob", 2, {"Alice", "Bob", "Carol", "Dave"}, "Wezen II"), true},
      {"equal length", make_hand("1", "Ann"), make_hand("1", "Bob"), false},
      {"shorter", make_hand("1", "Ann", 2), make_hand("1", "Bob"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh pathless store, so no hand from an earlier case interferes.
    Store store = open_store();
    // A one-element span over the case's hand, so no vector needs to be built.
    store.insert_hands(std::span(&c.first, 1));
    const InsertResult r = store.insert_hands(std::span(&c.second, 1));
    const Hand& winner = c.replaced ? c.second : c.first;
    EXPECT_EQ(r.stored, c.replaced ? 1 : 0);
    EXPECT_EQ(r.skipped, c.replaced ? 0 : 1);
    // A replacement counts as stored and puts the id in ids; a kept first version counts as
    // skipped.
    EXPECT_EQ(r.ids, c.replaced ? std::vector<std::string>{"1"} : std::vector<std::string>{});

    sqlite3* db = StoreTestAccess::connection(store);
    // blob and hero follow the winner; the other columns keep their first values.
    EXPECT_EQ(single(db, "SELECT hero, table_name FROM hands"),
              std::string(winner.hero().str()) + "|Wezen");
    // The stored blob is exactly encode_hand of the winning version.
    EXPECT_EQ(single(db, "SELECT blob FROM hands"), encode_hand(winner));
    const std::optional<Hand> loaded = store.hand_by_id("1");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(encode_hand(*loaded), encode_hand(winner));
    // A replacement adds the seat rows of the richer version.
    EXPECT_EQ(store.hands_with("Dave").size(), c.replaced ? 1u : 0u);
    // Replacing a hand never adds a second row for its id.
    EXPECT_EQ(store.count(), 1);
  }
}

TEST_F(StoreTest, TheHandCountFollowsEveryChangeAndSurvivesTheUpgrade) {
  // A file of the first schema version with hands in it gets its count when it is upgraded.
  const std::string_view v1[] = {""};
  // A list of one blank step leaves the file at version 1, as the failed-migration test below
  // reads back. The store then has no hand_tally table to count from.
  StoreOptions options;
  options.migrations = v1;
  {
    Store old = open_store(db_path(), options);
    old.insert_hands(std::vector<Hand>{make_hand("1"), make_hand("2"), make_hand("3")});
    EXPECT_EQ(old.count(), 3);  // no tally yet: rows are counted
  }
  // Opening with the default list upgrades the file to version 3 and fills the tally from the
  // three existing rows.
  Store store = open_store(db_path());
  EXPECT_EQ(store.user_version(), 3);
  sqlite3* db = StoreTestAccess::connection(store);
  EXPECT_EQ(single(db, "SELECT hands FROM hand_tally"), "3");
  EXPECT_EQ(store.count(), 3);

  // Hand 3 is skipped and hand 4 is new, so the count goes from 3 to 4.
  store.insert_hands(std::vector<Hand>{make_hand("3"), make_hand("4")});  // one new
  // A longer version of hand 1 replaces it and leaves the count at 4.
  store.insert_hands(
      std::vector<Hand>{make_hand("1", "Bob", 2, {"Alice", "Bob", "Carol", "Dave"})});
  EXPECT_EQ(store.count(), 4);
  // clear_all_hands returns how many hands it deleted.
  EXPECT_EQ(store.clear_all_hands(), 4);
  EXPECT_EQ(store.count(), 0);
  store.insert_hands(std::vector<Hand>{make_hand("9")});
  EXPECT_EQ(store.count(), 1);
  // Every way of counting agrees with the rows themselves.
  EXPECT_EQ(single(db, "SELECT count(*) FROM hands"), "1");
}

// A reader that remembers the store's mark finds everything stored or replaced since above its
// row number, whichever connection stored it, and sees any deletion in the mark.
TEST_F(StoreTest, TheMarkShowsWhatWasStoredReplacedOrDeletedSince) {
  // An empty store's mark equals a default StoreMark.
  Store store = open_store(db_path());
  EXPECT_EQ(store.mark(), StoreMark{});
  store.insert_hands(std::vector<Hand>{make_hand("1"), make_hand("2"), make_hand("3")});
  StoreMark loaded;
  // load_hands fills in the mark as of its read: last row 3 and no deletions.
  ASSERT_EQ(store.load_hands(&loaded).size(), 3u);
  EXPECT_EQ(loaded, (StoreMark{3, 0}));

  // Renders each changed hand as "row:id" so row numbers and ids are checked together.
  const auto ids = [](const StoreChanges& c) {
    std::vector<std::string> out;
    for (const StoredHand& h : c.hands)
      out.push_back(std::to_string(h.row) + ":" + std::string(h.hand.hand_id()));
    return out;
  };
  {
    // A second store on the same file, so the changes come from another connection.
    Store other = open_store(db_path());
    other.insert_hands(std::vector<Hand>{make_hand("4")});
    // The richer version of hand 2 is written under a new row number, 5, above the reader's mark.
    other.insert_hands(std::vector<Hand>{make_hand("2", "Bob", 2)});  // richer: moves up
    // An identical hand 3 is skipped and keeps its row, 3, below the mark.
    other.insert_hands(std::vector<Hand>{make_hand("3")});            // the same again: stays
  }
  // count is the total number of hands, 4, not the number changed. Only rows above 3 come back, in
  // row order.
  StoreChanges changes = store.changes_after(loaded.last_row);
  EXPECT_EQ(changes.count, 4);
  EXPECT_EQ(changes.mark, (StoreMark{5, 0}));
  EXPECT_EQ(ids(changes), (std::vector<std::string>{"4:4", "5:2"}));
  EXPECT_EQ(changes.hands[1].hand.hero(), N("Bob"));
  // stored_hand reports the row a hand now lives in; an unknown id gives no value.
  EXPECT_EQ(store.stored_hand("2")->row, 5);
  EXPECT_FALSE(store.stored_hand("9").has_value());
  // Rows the reader knows already are passed over.
  const int64_t known[] = {4};
  // Row 4 is passed as already known, so only row 5 remains.
  EXPECT_EQ(ids(store.changes_after(loaded.last_row, known)), (std::vector<std::string>{"5:2"}));
  EXPECT_TRUE(store.changes_after(5).hands.empty());

  // Row numbers start again after a clear; the count of deleted hands tells.
  EXPECT_EQ(store.clear_all_hands(), 4);
  // After the clear, row numbers start again, so hands 7 and 8 take rows 1 and 2. The second field
  // of the mark now holds the 4 deleted hands.
  store.insert_hands(std::vector<Hand>{make_hand("7"), make_hand("8")});
  EXPECT_EQ(store.mark(), (StoreMark{2, 4}));
}

TEST_F(StoreTest, HandsComeBackInNumericOrderOfTheirIds) {
  Store store = open_store(db_path());
  // Hand 5 carries a hero and three checks, so its encoding differs from the others'.
  const std::vector<Hand> hands = {make_hand("100"), make_hand("99"), make_hand("1000"),
                                   make_hand("5", "Bob", 3)};
  store.insert_hands(hands);

  const std::vector<Hand> loaded = store.load_hands();
  // Ids sort as numbers: as text, "1000" and "100" would come before "5".
  EXPECT_EQ(ids_of(loaded), (std::vector<std::string>{"5", "99", "100", "1000"}));
  EXPECT_EQ(encodings(loaded), encodings({hands[3], hands[1], hands[0], hands[2]}));
  // hands_with returns hands in the same numeric order.
  EXPECT_EQ(ids_of(store.hands_with("Alice")),
            (std::vector<std::string>{"5", "99", "100", "1000"}));

  // Many hands stored in a scrambled order (a permutation of many cycles), each one with
  // content of its own, come back sorted and whole.
  for (int n : {300, 5000}) {
    SCOPED_TRACE(n);
    std::vector<Hand> many;
    std::vector<std::string> expected;
    for (int i = 1; i <= n; ++i) {
      // Because 7919 shares no factor with n, i -> i*7919 mod n is a permutation. For n = 300: i =
      // 1 gives 20119, i = 2 gives 20238, and i = 300 gives 20000.
      const int id = 20000 + (i * 7919) % n;  // 7919 is a prime above n: every id once
      // id % 5 checks give neighbouring hands encodings of different lengths, so a hand landing in
      // another hand's place would show.
      many.push_back(make_hand(std::to_string(id), "", id % 5));
    }
    // The expected list is rebuilt in numeric order, relying on make_hand giving the same encoding
    // for the same arguments.
    for (int id = 20000; id < 20000 + n; ++id)
      expected.push_back(encode_hand(make_hand(std::to_string(id), "", id % 5)));
    // The clear removes the four hands above and the previous round's hands, so each round loads
    // exactly its own n.
    store.clear_all_hands();
    store.insert_hands(many);
    EXPECT_EQ(encodings(store.load_hands()), expected);
  }
}

TEST_F(StoreTest, FindsHandsByIdAndByPlayer) {
  Store store = open_store(db_path());
  store.insert_hands(std::vector<Hand>{
      make_hand("20", "", 0, {"Alice", "Bob"}), make_hand("3", "", 0, {"Carol", "Bob"}),
      make_hand("100", "", 0, {"Alice", "Dave"}), make_hand("4", "", 0, {"Dave", "Carol"})});

  // Bob sits in hands 20 and 3; they come back numerically as 3 then 20.
  EXPECT_EQ(ids_of(store.hands_with("Bob")), (std::vector<std::string>{"3", "20"}));
  EXPECT_EQ(ids_of(store.hands_with("Dave")), (std::vector<std::string>{"4", "100"}));
  EXPECT_TRUE(store.hands_with("Nobody").empty());
  // An empty name matches no seat row.
  EXPECT_TRUE(store.hands_with("").empty());

  ASSERT_TRUE(store.hand_by_id("100").has_value());
  EXPECT_EQ(store.hand_by_id("100")->hand_id(), "100");
  // Ids are matched as exact text, so "0100" does not find "100".
  EXPECT_FALSE(store.hand_by_id("0100").has_value());  // ids are texts, not numbers
  EXPECT_FALSE(store.hand_by_id("7").has_value());

  // The player's hands are found through the seat index, not by reading every hand.
  const std::string plan = [&] {
    std::string all;
    for (const std::string& r : rows(StoreTestAccess::connection(store),
                                     "EXPLAIN QUERY PLAN " + std::string(kHandsWithSql)))
      all += r + "\n";
    return all;
  }();
  EXPECT_NE(plan.find("idx_hand_players_player"), std::string::npos) << plan;
  // A SCAN step in the plan would mean a full table read instead of a search through the index.
  EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;
}

TEST_F(StoreTest, ClearingHandsKeepsEverythingElse) {
  Store store = open_store(db_path());
  // One entry goes into each non-hand table, so the clear below can be shown to leave them all
  // alone.
  store.set_note("Bob", "calls too much", "fish", "2026-06-25T14:03:07+00:00");
  store.set_setting("hero_name", "Alice", "2026-06-25T14:03:07+00:00");
  store.set_summary("Bob", "a loose player", "h1", "2026-06-25T14:03:07+00:00");
  store.record_summary_usage("Bob", "glm-4", "2026-06-25T14:03:07+00:00");

  // Clearing an empty store deletes nothing and returns 0.
  EXPECT_EQ(store.clear_all_hands(), 0);
  EXPECT_EQ(store.count(), 0);

  store.insert_hands(std::vector<Hand>{make_hand("1"), make_hand("2"), make_hand("3")});
  EXPECT_EQ(store.clear_all_hands(), 3);
  EXPECT_EQ(store.count(), 0);
  EXPECT_TRUE(store.load_hands().empty());
  // The clear also empties the seat rows.
  EXPECT_EQ(single(StoreTestAccess::connection(store), "SELECT count(*) FROM hand_players"), "0");

  EXPECT_EQ(store.get_note("Bob").note, "calls too much");
  EXPECT_EQ(store.get_setting("hero_name"), "Alice");
  EXPECT_EQ(store.get_summary("Bob", "h1"), "a loose player");
  EXPECT_EQ(store.summary_usage_count(), 1);

  // The same hands can be stored again afterwards.
  EXPECT_EQ(store.insert_hands(std::vector<Hand>{make_hand("1")}).stored, 1);
}

// ---- Notes, settings, cached texts, generation log --------------------------------------------

TEST_F(StoreTest, NotesAreCreatedAndReplaced) {
  Store store = open_store(db_path());
  // An unknown player gives a note with the name filled in and empty texts, not an empty optional.
  const PlayerNote none = store.get_note("Bob");
  EXPECT_EQ(none.player, "Bob");
  EXPECT_EQ(none.note + none.tag + none.updated_at, "");

  store.set_note("Bob", "3-bets light", "reg", "2026-06-25T14:03:07+00:00");
  // Setting a note replaces the whole row: the empty note overwrites the old text instead of
  // keeping it.
  store.set_note("Bob", "", "nit", "2026-06-26T09:00:00+00:00");
  // Names and notes outside ASCII are stored and read back as given.
  store.set_note("Zoë 🂡", "ünïcode", "", "2026-06-26T09:00:00+00:00");
  const PlayerNote bob = store.get_note("Bob");
  EXPECT_EQ(bob.note, "");
  EXPECT_EQ(bob.tag, "nit");
  EXPECT_EQ(bob.updated_at, "2026-06-26T09:00:00+00:00");
  EXPECT_EQ(store.get_note("Zoë 🂡").note, "ünïcode");
  // The lookup matches names exactly, so "bob" is a different player from "Bob".
  EXPECT_EQ(store.get_note("bob").note, "");  // names are exact
}

TEST_F(StoreTest, SettingsAreTextsThatCanBeCleared) {
  Store store = open_store(db_path());
  // A key that was never set reads as nullopt.
  EXPECT_EQ(store.get_setting("skill_level"), std::nullopt);
  store.set_setting("skill_level", "beginner", "2026-06-25T14:03:07+00:00");
  store.set_setting("skill_level", "advanced", "2026-06-25T14:04:07+00:00");
  // An empty value is stored as a value; only clear_setting removes a key.
  store.set_setting("hero_name", "", "2026-06-25T14:03:07+00:00");
  EXPECT_EQ(store.get_setting("skill_level"), "advanced");
  EXPECT_EQ(store.get_setting("hero_name"), "");  // set to empty is not unset

  store.clear_setting("skill_level");
  // Clearing a key that was never set does nothing and does not throw.
  store.clear_setting("never_set");
  EXPECT_EQ(store.get_setting("skill_level"), std::nullopt);
  EXPECT_EQ(store.get_setting("hero_name"), "");
}

TEST_F(StoreTest, CachedTextsNeedTheirExactFingerprint) {
  Store store = open_store(db_path());
  // A cached text is stored under a name with a fingerprint and is returned only for that exact
  // fingerprint.
  store.set_summary("__debrief", "old text", "abc", "2026-06-25T14:03:07+00:00");
  EXPECT_EQ(store.get_summary("__debrief", "abc"), "old text");
  // The match is exact: one changed letter, another case or an empty fingerprint each miss, as
  // does the same fingerprint under another name.
  EXPECT_EQ(store.get_summary("__debrief", "abd"), std::nullopt);
  EXPECT_EQ(store.get_summary("__debrief", "ABC"), std::nullopt);
  EXPECT_EQ(store.get_summary("__debrief", ""), std::nullopt);
  EXPECT_EQ(store.get_summary("Bob", "abc"), std::nullopt);

  // A new fingerprint replaces the cached text, so the old fingerprint no longer finds anything.
  store.set_summary("__debrief", "new text", "xyz", "2026-06-25T15:00:00+00:00");
  EXPECT_EQ(store.get_summary("__debrief", "abc"), std::nullopt);
  EXPECT_EQ(store.get_summary("__debrief", "xyz"), "new text");
}

TEST_F(StoreTest, GenerationsAreCountedPerAccountFromABound) {
  Store store = open_store(db_path());
  EXPECT_EQ(store.summary_usage_count(), 0);
  // Without an account argument, usage is recorded under "local", the column's default.
  store.record_summary_usage("Bob", "glm-4", "2026-06-24T23:59:59+00:00");
  store.record_summary_usage("__coach", "claude", "2026-06-25T00:00:00+00:00");
  store.record_summary_usage("Bob", "glm-4", "2026-06-25T10:00:00+00:00");
  store.record_summary_usage("Bob", "grok", "2026-06-25T10:00:00+00:00", "team");

  // With no arguments, the count covers the "local" account with no time bound: the three local
  // rows.
  EXPECT_EQ(store.summary_usage_count(), 3);
  // The bound is inclusive: the rows at 00:00:00 and 10:00:00 count, and the earlier one on the
  // 24th does not, giving 2.
  EXPECT_EQ(store.summary_usage_count("local", "2026-06-25T00:00:00+00:00"), 2);  // inclusive
  EXPECT_EQ(store.summary_usage_count("local", "2026-06-25T10:00:01+00:00"), 0);
  // An empty bound counts every row of the account.
  EXPECT_EQ(store.summary_usage_count("local", ""), 3);
  EXPECT_EQ(store.summary_usage_count("team"), 1);
  EXPECT_EQ(store.summary_usage_count("nobody"), 0);
  // Reading in id order shows each record in the order it was made, with its account.
  EXPECT_EQ(rows(StoreTestAccess::connection(store),
                 "SELECT account, player, model FROM summary_usage ORDER BY id"),
            (std::vector<std::string>{"local|Bob|glm-4", "local|__coach|claude", "local|Bob|glm-4",
                                      "team|Bob|grok"}));
}

// ---- Failures ---------------------------------------------------------------------------------

TEST_F(StoreTest, AnInsertThatFailsMidwayStoresNothing) {
  Store store = open_store(db_path());
  store.insert_hands(std::vector<Hand>{make_hand("1")});
  {
    // The trigger is added from another connection and makes any insert of hand 4 fail.
    RawDb raw(db_path());
    exec(raw.get(),
         "CREATE TRIGGER reject_4 BEFORE INSERT ON hands WHEN NEW.hand_id = '4' "
         "BEGIN SELECT RAISE(ABORT, 'hand 4 rejected'); END");
  }
  // The batch mixes a replacement of hand 1, new hands 2 and 3, the rejected hand 4 and hand 5
  // after it.
  const std::vector<Hand> hands = {make_hand("1", "Bob", 3), make_hand("2"), make_hand("3"),
                                   make_hand("4"), make_hand("5")};
  try {
    store.insert_hands(hands);
    FAIL() << "insert_hands did not throw";
  } catch (const StoreError& e) {
    // RAISE(ABORT, ...) in a trigger surfaces as SQLITE_CONSTRAINT, with the message text carried
    // into the error.
    EXPECT_EQ(e.code(), SQLITE_CONSTRAINT);
    EXPECT_NE(std::string(e.what()).find("hand 4 rejected"), std::string::npos) << e.what();
  }
  // Neither the new hands nor the richer version of hand 1 were kept.
  EXPECT_EQ(store.count(), 1);
  // Hand 1 still has its original encoding, so the replacement made earlier in the batch was
  // rolled back with the rest.
  EXPECT_EQ(encodings(store.load_hands()), encodings({make_hand("1")}));
  // Only hand 1's three seat rows remain.
  EXPECT_EQ(single(StoreTestAccess::connection(store), "SELECT count(*) FROM hand_players"), "3");

  // The trigger is dropped through the store's own connection, and the same batch is tried again.
  exec(StoreTestAccess::connection(store), "DROP TRIGGER reject_4");
  // All five count as stored, the replacement of hand 1 among them.
  EXPECT_EQ(store.insert_hands(hands).stored, 5);
}

TEST_F(StoreTest, AWriterThatCannotGetTheLockFailsWithBusy) {
  open_store(db_path()).close();
  RawDb other(db_path());
  // BEGIN IMMEDIATE takes the write lock at once, and the uncommitted insert keeps it held.
  exec(other.get(), "BEGIN IMMEDIATE");
  exec(other.get(), "INSERT INTO settings (key, value, updated_at) VALUES ('k', 'v', 't')");

  // Opening an existing file needs no write lock, and readers are not blocked.
  StoreOptions quick;
  // A short timeout makes the blocked write give up quickly.
  quick.busy_timeout_ms = 50;
  Store store = open_store(db_path(), quick);
  // Under WAL the uncommitted row is invisible, and the read is not blocked by the held lock.
  EXPECT_EQ(store.count(), 0);
  try {
    store.insert_hands(std::vector<Hand>{make_hand("1"), make_hand("2")});
    FAIL() << "insert_hands did not throw";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.code(), SQLITE_BUSY) << e.what();
    EXPECT_TRUE(e.busy());
  }
  // Any write, not only inserting hands, fails while the lock is held.
  EXPECT_THROW(store.set_setting("a", "b", "c"), StoreError);

  // Once the other connection rolls back, the same insert goes through.
  exec(other.get(), "ROLLBACK");
  EXPECT_EQ(store.insert_hands(std::vector<Hand>{make_hand("1"), make_hand("2")}).stored, 2);
}

// Writers of one process never fail one another, even when a write (deleting every hand)
// outlasts the busy timeout: each waits its turn.
TEST_F(StoreTest, WritersOfOneProcessTakeTurns) {
  open_store(db_path()).close();
  StoreOptions quick;
  // With a 1 ms timeout, any writer left to SQLite's busy wait would fail almost at once, so
  // success shows the store makes writers of one process wait their turn.
  quick.busy_timeout_ms = 1;
  std::vector<Hand> batch;
  // 3000 hands make each insert and each clear take long enough to overlap the other threads.
  for (int i = 0; i < 3000; ++i) batch.push_back(make_hand(std::to_string(i + 1)));
  std::atomic<int> failures{0};
  // Turns a write into a thread body that opens its own store and repeats the write 8 times,
  // counting each StoreError. `write` is captured by copy because the std::function it refers to
  // is a temporary gone once guarded returns.
  const auto guarded = [&](const std::function<void(Store&)>& write) {
    return [&, write] {
      try {
        Store store = open_store(db_path(), quick);
        for (int round = 0; round < 8; ++round) write(store);
      } catch (const StoreError& e) {
        ADD_FAILURE() << e.what();
        ++failures;
      }
    };
  };
  std::thread inserter(guarded([&](Store& s) { s.insert_hands(batch); }));
  std::thread deleter(guarded([&](Store& s) { s.clear_all_hands(); }));
  std::thread settings(guarded([&](Store& s) {
    for (int i = 0; i < 50; ++i) s.set_setting("k", std::to_string(i), "t");
  }));
  inserter.join();
  deleter.join();
  settings.join();
  EXPECT_EQ(failures, 0);
}

// Clearing a large history holds the write lock one batch at a time, so another program's
// writer (which does not share this process's writer mutex) gets in between the batches within
// a busy timeout of nothing at all; the count is that of the hands there were, and a hand
// stored meanwhile stays.
TEST_F(StoreTest, ClearingDeletesInBatchesThatLetOtherWritersIn) {
  // Two full batches and one more hand, so the clear needs three batches, the last of a single
  // hand.
  const int64_t total = 2 * kClearBatchHands + 1;
  {
    std::vector<Hand> hands;
    for (int64_t i = 1; i <= total; ++i) hands.push_back(make_hand(std::to_string(i)));
    Store store = open_store(db_path());
    ASSERT_EQ(store.insert_hands(hands).stored, total);
  }
  Store store = open_store(db_path());
  // The hook counts the commits of the store's own connection; returning 0 lets each commit go
  // ahead.
  int commits = 0;
  sqlite3_commit_hook(
      StoreTestAccess::connection(store),
      [](void* n) {
        ++*static_cast<int*>(n);
        return 0;
      },
      &commits);
  RawDb other(db_path());
  // With no busy timeout, the other connection's BEGIN IMMEDIATE fails at once if the clear still
  // holds the lock.
  sqlite3_busy_timeout(other.get(), 0);
  std::vector<int64_t> told;
  // The callback gets the running total of deleted hands after each batch.
  const int64_t deleted = store.clear_all_hands([&](int64_t so_far) {
    // Only the first report is used, after the first batch has committed and the lock has been
    // released.
    if (told.empty()) {
      // Between two batches: the lock is free, and a hand stored now is not part of the clear.
      exec(other.get(), "BEGIN IMMEDIATE");
      exec(other.get(), "INSERT INTO settings (key, value, updated_at) VALUES ('k', 'v', 't')");
      exec(other.get(), "COMMIT");
      // A separate store in this process stores a new hand between batches; the later batches must
      // leave it in place.
      Store own = open_store(db_path());
      EXPECT_EQ(own.insert_hands(std::vector<Hand>{make_hand("999999")}).stored, 1);
    }
    told.push_back(so_far);
  });
  // The hook is removed so it no longer points at the local counter.
  sqlite3_commit_hook(StoreTestAccess::connection(store), nullptr, nullptr);
  // The hand stored in between is not counted among the deleted.
  EXPECT_EQ(deleted, total);
  EXPECT_EQ(told, (std::vector<int64_t>{kClearBatchHands, 2 * kClearBatchHands, total}));
  // Three commits, one per batch. Writes from the other connections do not run this connection's
  // hook.
  EXPECT_EQ(commits, 3);
  EXPECT_EQ(ids_of(store.load_hands()), (std::vector<std::string>{"999999"}));
  // No seat rows of the cleared hands remain.
  EXPECT_EQ(single(StoreTestAccess::connection(store),
                   "SELECT count(*) FROM hand_players WHERE hand_id <> '999999'"),
            "0");
  EXPECT_EQ(store.get_setting("k"), "v");
  // The tally agrees with the one hand left.
  EXPECT_EQ(store.count(), 1);
}

// A full disk and a database that cannot be written fail the write with their own kind of
// error, and change nothing: what was stored before still reads back.
TEST_F(StoreTest, AFullOrReadOnlyDatabaseFailsWritesAndKeepsReads) {
  Store store = open_store(db_path());
  store.insert_hands(std::vector<Hand>{make_hand("1"), make_hand("2")});
  store.set_note("Bob", "calls too much", "fish", "t0");
  sqlite3* db = StoreTestAccess::connection(store);
  struct Case {
    std::string name;
    std::string pragma;  // how the fault is made
    bool full;
  };
  // The page cap is set to the current page count, so the next write needing a new page fails as
  // on a full disk. query_only makes every write fail as read-only.
  const Case cases[] = {
      // No page may be added: the next page a write needs fails as a full disk would.
      {"disk full", "PRAGMA max_page_count = " + single(db, "PRAGMA page_count"), true},
      {"read-only", "PRAGMA query_only = 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec(db, c.pragma);
    // Each write is large enough to need new pages: a 200000-character note, a hand with 2000
    // checks and a 100000-character setting.
    const std::vector<std::function<void()>> writes = {
        [&] { store.set_note("Bob", std::string(200000, 'x'), "", "t1"); },
        [&] {
          store.insert_hands(std::vector<Hand>{make_hand("3", "", 2000), make_hand("4")});
        },
        [&] { store.set_setting("hero_name", std::string(100000, 'h'), "t1"); },
    };
    for (const auto& write : writes) {
      try {
        write();
        ADD_FAILURE() << "the write succeeded";
      } catch (const StoreError& e) {
        // Each fault sets exactly one of full() and read_only(), matching the case, and never
        // busy().
        EXPECT_EQ(e.full(), c.full) << e.what();
        EXPECT_EQ(e.read_only(), !c.full) << e.what();
        EXPECT_FALSE(e.busy());
      }
    }
    // Reads still work, and none of the failed writes left anything behind.
    EXPECT_EQ(ids_of(store.load_hands()), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(store.get_note("Bob").note, "calls too much");
    EXPECT_EQ(store.get_setting("hero_name"), std::nullopt);
    // Both faults are lifted before the next case, so each case starts from a writable file.
    exec(db, "PRAGMA query_only = 0");
    exec(db, "PRAGMA max_page_count = 1073741823");
  }
}

TEST_F(StoreTest, AFailedMigrationIsRolledBackAndFailsTheOpen) {
  // Captures log output from here on, so the messages of the later steps can be searched.
  LogCapture log;
  const std::string_view v1[] = {""};
  StoreOptions options;
  options.migrations = v1;
  open_store(db_path(), options).close();  // v1: a blank step logs nothing
  // A blank step brings the file to version 1 without logging a migration.
  EXPECT_EQ(log.text().find("schema migrated"), std::string::npos) << log.text();

  // The second step creates a table and then fails on a table that does not exist, so the table it
  // created must be rolled back too.
  const std::string_view broken[] = {"", "CREATE TABLE extra (x); INSERT INTO missing VALUES (1);"};
  options.migrations = broken;
  try {
    open_store(db_path(), options);
    FAIL() << "open_store did not throw";
  } catch (const StoreError& e) {
    // The insert into a missing table fails with SQLITE_ERROR, and the message names the table.
    EXPECT_EQ(e.code(), SQLITE_ERROR);
    EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
  }
  // The log must contain the exact error line, naming the version it tried and the version the
  // file was left at.
  EXPECT_NE(log.text().find("ERROR   feltwise.store \xE2\x80\x94 schema migration to v2 FAILED "
                            "\xE2\x80\x94 db left at v1\n"),
            std::string::npos)
      << log.text();
  {
    RawDb raw(db_path());
    // The file is still at version 1, and the step's CREATE TABLE is undone.
    EXPECT_EQ(single(raw.get(), "PRAGMA user_version"), "1");
    EXPECT_EQ(single(raw.get(), "SELECT count(*) FROM sqlite_master WHERE name = 'extra'"), "0");
    // The runner itself leaves a connection that stays open outside any transaction.
    EXPECT_THROW(run_migrations(raw.get(), broken), StoreError);
    // A nonzero autocommit value means no transaction is left open after the failure.
    EXPECT_NE(sqlite3_get_autocommit(raw.get()), 0);
    EXPECT_EQ(single(raw.get(), "SELECT count(*) FROM sqlite_master WHERE name = 'extra'"), "0");
  }

  // Steps run from the stored version on, each logged once.
  const std::string_view good[] = {"CREATE TABLE never_run (x)", "CREATE TABLE extra (x)", "  \n",
                                   "INSERT INTO extra VALUES (4)"};
  // The file is at version 1, so step 1 is skipped; steps 2 to 4 run, ending at version 4.
  options.migrations = good;
  Store store = open_store(db_path(), options);
  EXPECT_EQ(store.user_version(), 4);
  sqlite3* db = StoreTestAccess::connection(store);
  // The absence of never_run shows that steps at or below the stored version are not run again.
  EXPECT_EQ(single(db, "SELECT count(*) FROM sqlite_master WHERE name = 'never_run'"), "0");
  EXPECT_EQ(single(db, "SELECT x FROM extra"), "4");
  const std::string text = log.text();
  EXPECT_NE(text.find("INFO    feltwise.store \xE2\x80\x94 schema migrated to v2\n"),
            std::string::npos)
      << text;
  // The whitespace-only step still raises the version but logs nothing.
  EXPECT_EQ(text.find("schema migrated to v3"), std::string::npos) << text;
  EXPECT_NE(text.find("schema migrated to v4\n"), std::string::npos) << text;
  store.close();

  // A file newer than the running list is left as it is.
  EXPECT_EQ(open_store(db_path()).user_version(), 4);
}

// hand 2's blob is damaged in three ways, and every read path that decodes it must fail.
TEST_F(StoreTest, AHandThatCannotBeDecodedFailsEveryRead) {
  Store store = open_store(db_path());
  store.insert_hands(std::vector<Hand>{make_hand("1"), make_hand("2")});
  // The blobs are cut-off JSON, text that is not JSON and JSON that lacks most keys.
  for (const char* blob : {"{\"hand_id\":", "not json", "{\"hand_id\":\"2\"}"}) {
    SCOPED_TRACE(blob);
    sqlite3* db = StoreTestAccess::connection(store);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE hands SET blob = ?1 WHERE hand_id = '2'", -1, &stmt,
                                 nullptr),
              SQLITE_OK);
    // SQLITE_STATIC is enough because each blob is a string literal that outlives the statement.
    sqlite3_bind_text(stmt, 1, blob, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);

    const std::vector<std::function<void()>> reads = {
        [&] { store.load_hands(); },
        [&] { store.hand_by_id("2"); },
        [&] { store.hands_with("Alice"); },
    };
    for (const auto& read : reads) {
      try {
        read();
        ADD_FAILURE() << "no error";
      } catch (const StoreError& e) {
        // Every read that meets hand 2 fails with SQLITE_CORRUPT and names the hand.
        EXPECT_EQ(e.code(), SQLITE_CORRUPT);
        EXPECT_NE(std::string(e.what()).find("stored hand 2 "), std::string::npos) << e.what();
      }
    }
    // Hand 1 can still be read, since hand_by_id decodes only the requested row.
    EXPECT_TRUE(store.hand_by_id("1").has_value());
  }
}

TEST_F(StoreTest, ABlobWithoutTheLaterKeysStillLoads) {
  Store store = open_store(db_path());
  const Hand hand = make_hand("1", "Bob", 1);
  store.insert_hands(std::span(&hand, 1));
  // The blob is encoded from the hand, and the five keys below are cut out of it.
  std::string blob = encode_hand(hand);
  // Each key is removed with its leading comma, so the rest stays valid JSON; the ASSERT fails if
  // the key is not in the blob.
  for (std::string_view key : {",\"antes\":{}", ",\"board2\":[]", ",\"run_twice\":false",
                               ",\"shown_cards\":{}", ",\"all_in_players\":[]"}) {
    const size_t at = blob.find(key);
    ASSERT_NE(at, std::string::npos) << key << " in " << blob;
    blob.erase(at, key.size());
  }
  sqlite3* db = StoreTestAccess::connection(store);
  sqlite3_stmt* stmt = nullptr;
  // No WHERE clause is needed, since the store holds only this hand.
  ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE hands SET blob = ?1", -1, &stmt, nullptr), SQLITE_OK);
  sqlite3_bind_text(stmt, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
  sqlite3_finalize(stmt);

  const std::vector<Hand> loaded = store.load_hands();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_TRUE(loaded[0].antes().empty());
  EXPECT_TRUE(loaded[0].board2().empty());
  EXPECT_FALSE(loaded[0].run_twice());
  EXPECT_TRUE(loaded[0].shown_cards().empty());
  EXPECT_TRUE(loaded[0].all_in_players().empty());
  // Decoding fills the missing keys with their defaults, so the hand encodes back to the original
  // blob, keys included.
  EXPECT_EQ(encode_hand(loaded[0]), encode_hand(hand));
}

// ---- Lifetime ---------------------------------------------------------------------------------

TEST_F(StoreTest, ReopeningAFileKeepsEverything) {
  const std::vector<Hand> hands = {make_hand("2", "Bob"), make_hand("1")};
  {
    Store store = open_store(db_path());
    store.insert_hands(hands);
    store.set_note("Bob", "note", "tag", "2026-06-25T14:03:07+00:00");
    store.set_setting("onboarded", "true", "2026-06-25T14:03:07+00:00");
  }  // closed by its destructor
  Store store = open_store(db_path());
  // The reopened file is still at version 3 and is not migrated again.
  EXPECT_EQ(store.user_version(), 3);
  EXPECT_EQ(store.count(), 2);
  // Hands come back in numeric order: hand 1, then hand 2.
  EXPECT_EQ(encodings(store.load_hands()), encodings({hands[1], hands[0]}));
  EXPECT_EQ(store.get_note("Bob").tag, "tag");
  EXPECT_EQ(store.get_setting("onboarded"), "true");
  // Both hands are already there, so both are skipped.
  EXPECT_EQ(store.insert_hands(hands).skipped, 2);
}

TEST_F(StoreTest, AClosedOrMovedFromStoreRefusesEveryCall) {
  Store store = open_store(db_path());
  store.insert_hands(std::vector<Hand>{make_hand("1")});
  // The move leaves `store` without a connection; `moved` keeps the data.
  Store moved = std::move(store);
  EXPECT_EQ(moved.count(), 1);
  moved.close();
  // A second close() on an already-closed store does not throw.
  moved.close();  // a second close is harmless

  // Every public call is tried, reads and writes alike.
  const std::vector<std::function<void(Store&)>> calls = {
      [](Store& s) { s.insert_hands({}); },
      [](Store& s) { s.load_hands(); },
      [](Store& s) { s.hand_by_id("1"); },
      [](Store& s) { s.hands_with("Alice"); },
      [](Store& s) { s.count(); },
      [](Store& s) { s.clear_all_hands(); },
      [](Store& s) { s.get_note("a"); },
      [](Store& s) { s.set_note("a", "b", "c", "d"); },
      [](Store& s) { s.get_setting("a"); },
      [](Store& s) { s.set_setting("a", "b", "c"); },
      [](Store& s) { s.clear_setting("a"); },
      [](Store& s) { s.get_summary("a", "b"); },
      [](Store& s) { s.set_summary("a", "b", "c", "d"); },
      [](Store& s) { s.record_summary_usage("a", "b", "c"); },
      [](Store& s) { s.summary_usage_count(); },
      [](Store& s) { s.user_version(); },
  };
  // The moved-from store and the closed one both refuse every call with SQLITE_MISUSE.
  for (Store* s : {&store, &moved}) {
    for (size_t i = 0; i < calls.size(); ++i) {
      try {
        calls[i](*s);
        ADD_FAILURE() << "call " << i << " did not throw";
      } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), SQLITE_MISUSE) << "call " << i;
      }
    }
  }
  // Closing lost nothing: a new store on the file still finds the hand.
  EXPECT_EQ(open_store(db_path()).count(), 1);
}

}  // namespace
}  // namespace feltwise

namespace feltwise {
namespace {

// Several connections opening one brand-new file at once all get a store in WAL mode: the
// journal-mode switch, which does not wait for locks by itself, must not fail any of them.
TEST_F(StoreTest, ConcurrentFirstOpensOfANewFileAllSucceed) {
  for (int round = 0; round < 10; ++round) {
    // Each round uses a file that does not yet exist, so every round races on a first open.
    const fs::path path = dir_ / ("fresh" + std::to_string(round) + ".db");
    std::atomic<int> failures{0};
    std::vector<std::thread> openers;
    for (int t = 0; t < 4; ++t) {
      // t is captured by value because the loop variable changes; the ids round*10 + t + 1 differ
      // across threads and rounds (round 2, thread 3 gives 24).
      openers.emplace_back([&, t] {
        try {
          Store store = open_store(path);
          store.insert_hands(std::vector<Hand>{make_hand(std::to_string(round * 10 + t + 1))});
        } catch (const std::exception& e) {
          ADD_FAILURE() << e.what();
          ++failures;
        }
      });
    }
    for (std::thread& t : openers) t.join();
    EXPECT_EQ(failures, 0);
    // All four opens succeeded and each stored its own hand.
    EXPECT_EQ(open_store(path).count(), 4);
  }
}

}  // namespace
}  // namespace feltwise
