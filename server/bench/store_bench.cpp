// store_bench: what the database costs, next to what SQLite alone costs.
//
// BM_PlainInsert is the floor under an import: the rows of FELTWISE_BENCH_HANDS generated
// hands (1,000,000 by default; seed FELTWISE_BENCH_SEED, 5 by default; four tables, hero
// "Hero", so the same hands `feltwise-cli gen --seed 5 --hands N` writes) parsed and encoded
// before the clock starts, then inserted into a fresh database with the store's own schema
// and statements, in transactions of kBatchHands hands (the import's default batch), and the
// connection closed (which checkpoints the log). The import itself is timed from outside, by
// scripts/run-bench.sh running feltwise-cli import on the generated files.
//
// BM_LoadHands is Store::load_hands of the database FELTWISE_BENCH_DB (a database built here
// from the same generated hands when unset): wall time, and the growth of the resident set
// (/proc/self/statm) per loaded hand. Run it in a process of its own
// (--benchmark_filter=BM_LoadHands), so that no memory freed by another benchmark is reused.
//
// Threading: single-threaded.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_text.h"
#include "generator.h"
#include "hand/parser.h"
#include "store/hand_codec.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kBatchHands = 50000;

// The store's statements for one hand and its seats (store/store.cpp).
constexpr std::string_view kUpsertHandSql =
    "INSERT INTO hands (hand_id, played_at, table_name, max_seats, bb_cents, hero, blob) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
    "ON CONFLICT(hand_id) DO UPDATE SET blob = excluded.blob, hero = excluded.hero "
    "WHERE length(excluded.blob) > length(hands.blob)";
constexpr std::string_view kInsertPlayerSql =
    "INSERT OR IGNORE INTO hand_players (hand_id, player, seat_no) VALUES (?1, ?2, ?3)";

uint64_t env_number(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// The generated hands of FELTWISE_BENCH_SEED and FELTWISE_BENCH_HANDS.
std::vector<feltwise::Hand> generated_hands() {
  feltwise::gen::GenOptions options;
  options.seed = env_number("FELTWISE_BENCH_SEED", 5);
  options.hands = env_number("FELTWISE_BENCH_HANDS", 1000000);
  return feltwise::parse_text(feltwise::gen::generate_text(options));
}

// One hand as the store writes it.
struct Row {
  std::string hand_id, played_at, table, hero, blob;
  int64_t max_seats = 0, bb_cents = 0;
  std::vector<std::pair<std::string, int64_t>> seats;  // player, seat number
};

void check(sqlite3* db, int rc, int expected = SQLITE_OK) {
  if (rc != expected) throw std::runtime_error(sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql) {
  check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

void bind_text(sqlite3* db, sqlite3_stmt* s, int index, const std::string& text) {
  check(db, sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
}

// Runs `s` to its end and resets it.
void step(sqlite3* db, sqlite3_stmt* s) {
  check(db, sqlite3_step(s), SQLITE_DONE);
  sqlite3_reset(s);
}

// Inserts `rows` into the database at `path` as the store does: the same connection settings,
// statements and per-hand rule, one transaction per kBatchHands rows; closes the connection.
// Returns the number of hands stored.
int64_t plain_insert(const fs::path& path, const std::vector<Row>& rows) {
  sqlite3* db = nullptr;
  check(db,
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr));
  check(db, sqlite3_busy_timeout(db, 5000));
  exec(db, "PRAGMA foreign_keys = ON");
  exec(db, "PRAGMA journal_mode = WAL");
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* seat = nullptr;
  check(db, sqlite3_prepare_v3(db, kUpsertHandSql.data(), static_cast<int>(kUpsertHandSql.size()),
                               SQLITE_PREPARE_PERSISTENT, &upsert, nullptr));
  check(db,
        sqlite3_prepare_v3(db, kInsertPlayerSql.data(), static_cast<int>(kInsertPlayerSql.size()),
                           SQLITE_PREPARE_PERSISTENT, &seat, nullptr));
  int64_t stored = 0;
  for (size_t first = 0; first < rows.size(); first += kBatchHands) {
    const size_t last = std::min(rows.size(), first + kBatchHands);
    exec(db, "BEGIN IMMEDIATE");
    for (size_t i = first; i < last; ++i) {
      const Row& r = rows[i];
      bind_text(db, upsert, 1, r.hand_id);
      bind_text(db, upsert, 2, r.played_at);
      bind_text(db, upsert, 3, r.table);
      check(db, sqlite3_bind_int64(upsert, 4, r.max_seats));
      check(db, sqlite3_bind_int64(upsert, 5, r.bb_cents));
      bind_text(db, upsert, 6, r.hero);
      bind_text(db, upsert, 7, r.blob);
      step(db, upsert);
      if (sqlite3_changes(db) == 0) continue;
      bind_text(db, seat, 1, r.hand_id);
      for (const auto& [player, seat_no] : r.seats) {
        bind_text(db, seat, 2, player);
        check(db, sqlite3_bind_int64(seat, 3, seat_no));
        step(db, seat);
      }
      ++stored;
    }
    exec(db, "COMMIT");
  }
  sqlite3_finalize(upsert);
  sqlite3_finalize(seat);
  check(db, sqlite3_close(db));
  return stored;
}

void BM_PlainInsert(benchmark::State& state) {
  std::vector<Row> rows;
  {
    const std::vector<feltwise::Hand> hands = generated_hands();
    rows.reserve(hands.size());
    for (const feltwise::Hand& h : hands) {
      Row r{std::string(h.hand_id()),
            std::string(h.datetime_et()),
            std::string(h.table().str()),
            std::string(h.hero().str()),
            feltwise::encode_hand(h),
            h.max_seats(),
            h.bb_cents(),
            {}};
      for (const feltwise::Seat& s : h.seats())
        r.seats.emplace_back(std::string(s.player.str()), s.seat_no);
      rows.push_back(std::move(r));
    }
  }
  // One iteration: a second would insert into a database that holds the rows already.
  feltwise::bench::ScratchDir dir{"store"};
  const fs::path db = dir.path() / "plain.db";
  feltwise::open_store(db).close();  // the store's schema, in write-ahead-log mode
  int64_t stored = 0;
  for (auto _ : state) stored = plain_insert(db, rows);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * stored);
  state.counters["hands"] = static_cast<double>(stored);
  state.counters["batch_hands"] = static_cast<double>(kBatchHands);
}
BENCHMARK(BM_PlainInsert)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadHands(benchmark::State& state) {
  std::optional<feltwise::bench::ScratchDir> dir;
  fs::path db;
  if (const char* given = std::getenv("FELTWISE_BENCH_DB"); given != nullptr && *given != '\0') {
    db = given;
  } else {
    dir.emplace("store");
    db = dir->path() / "load.db";
    feltwise::open_store(db).insert_hands(generated_hands());
  }
  feltwise::Store store = feltwise::open_store(db);
  std::vector<feltwise::Hand> hands;
  malloc_trim(0);
  size_t rss_before = 0, rss_after = 0;
  for (auto _ : state) {
    hands = {};
    rss_before = feltwise::bench::resident_bytes();
    hands = store.load_hands();
    rss_after = feltwise::bench::resident_bytes();
  }
  const int64_t loaded = static_cast<int64_t>(hands.size());
  state.counters["rss_bytes_per_hand"] =
      (static_cast<double>(rss_after) - static_cast<double>(rss_before)) /
      static_cast<double>(loaded);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * loaded);
  state.counters["hands"] = static_cast<double>(loaded);
}
BENCHMARK(BM_LoadHands)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
