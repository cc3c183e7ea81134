// Tests of the ingestion pipeline on real SQLite files: what is stored and reported, when and in
// which order subscribers are told, store errors, and imports of paths: which files they take,
// in which order, what they count and log, idempotence, and all or nothing under failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/paths.h"
#include "hand/parser.h"
#include "locked_database.h"
#include "parser_test_support.h"
#include "store/ingestion.h"
#include "store/store.h"
#include "temp_folder.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;
using parser_test::hand_text;
using parser_test::ids_of;
using parser_test::kFullHandLines;

// A complete hand (summary included) with the given id, at the given table.
std::string full_hand(std::string_view id, std::string_view table = "Wezen") {
  return parser_test::replace_all(hand_text(kFullHandLines, id), "'Wezen'",
                                  "'" + std::string(table) + "'") +
         "\n\n";
}

// The complete hands of the given ids, at the given table.
std::string full_hands(std::initializer_list<std::string_view> ids,
                       std::string_view table = "Wezen") {
  std::string out;
  for (std::string_view id : ids) out += full_hand(id, table);
  return out;
}

void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A temporary folder with a database file; the factory counts the stores it opens.
class IngestionTest : public ::testing::Test {
 protected:
  StoreFactory factory() {
    return [this] {
      ++opens_;
      return open_store(db_);
    };
  }
  int64_t stored_count() { return open_store(db_).count(); }

  TempFolder temp_{"ingestion_test"};
  fs::path dir_ = temp_.path();
  fs::path db_ = dir_ / "hands.db";
  int opens_ = 0;
};

TEST_F(IngestionTest, StoresNewHandsAndNotifiesOnlyWhenSomethingWasStored) {
  std::vector<IngestResult> told;
  Ingestion ingestion(factory(), [&](const IngestResult& r) { told.push_back(r); });
  const std::vector<Hand> hands = parse_text(full_hand("7") + full_hand("3") + full_hand("5"));

  const IngestResult first = ingestion.ingest_hands(hands);
  EXPECT_EQ(first.parsed, 3);
  EXPECT_EQ(first.inserted, 3);
  EXPECT_EQ(first.skipped, 0);
  EXPECT_EQ(first.new_hand_ids, (std::vector<std::string>{"7", "3", "5"}));  // input order
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].new_hand_ids, first.new_hand_ids);

  // All stored already: nothing new, nobody told.
  const IngestResult again = ingestion.ingest_hands(hands);
  EXPECT_EQ(again.parsed, 3);
  EXPECT_EQ(again.inserted, 0);
  EXPECT_EQ(again.skipped, 3);
  EXPECT_TRUE(again.new_hand_ids.empty());
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(opens_, 2);  // one store per ingestion
  EXPECT_EQ(stored_count(), 3);
}

TEST_F(IngestionTest, EmptyListOpensAStoreAndReportsZeros) {
  int told = 0;
  Ingestion ingestion(factory(), [&](const IngestResult&) { ++told; });
  const IngestResult r = ingestion.ingest_hands({});
  EXPECT_EQ(opens_, 1);
  EXPECT_EQ(r.parsed, 0);
  EXPECT_EQ(r.inserted, 0);
  EXPECT_EQ(r.skipped, 0);
  EXPECT_TRUE(r.new_hand_ids.empty());
  EXPECT_EQ(told, 0);
}

TEST_F(IngestionTest, RicherReparseCountsAsInsertedAndNotifies) {
  std::vector<IngestResult> told;
  Ingestion ingestion(factory(), [&](const IngestResult& r) { told.push_back(r); });
  const std::string full = hand_text(kFullHandLines, "42");
  // The same hand as it stood before its summary was written (a hand in progress).
  const std::string early = full.substr(0, full.find("*** SUMMARY ***"));
  ASSERT_EQ(ingestion.ingest_hands(std::vector<Hand>{*parse_hand(early)}).inserted, 1);

  const IngestResult r = ingestion.ingest_hands(parse_text(full));
  EXPECT_EQ(r.inserted, 1);
  EXPECT_EQ(r.skipped, 0);
  EXPECT_EQ(r.new_hand_ids, std::vector<std::string>{"42"});
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1].new_hand_ids, std::vector<std::string>{"42"});

  // The poorer version again changes nothing.
  EXPECT_EQ(ingestion.ingest_hands(parse_text(early)).inserted, 0);
  EXPECT_EQ(told.size(), 2u);
  EXPECT_EQ(open_store(db_).hand_by_id("42")->total_pot_cents(), 187);
}

TEST_F(IngestionTest, SubscribersRunInOrderAndAFailingOneIsLoggedAndSkipped) {
  std::vector<std::string> calls;
  Ingestion ingestion(factory(), [&](const IngestResult&) {
    calls.push_back("first");
    throw std::runtime_error("cache refresh broke");
  });
  ingestion.subscribe([&](const IngestResult&) { calls.push_back("second"); });
  ingestion.subscribe([&](const IngestResult&) {
    calls.push_back("third");
    throw 7;  // not even an exception type
  });
  ingestion.subscribe([&](const IngestResult&) { calls.push_back("fourth"); });

  LogCapture log;
  const IngestResult r = ingestion.ingest_hands(parse_text(full_hand("1")));
  EXPECT_EQ(r.inserted, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third", "fourth"}));
  EXPECT_NE(log.text().find("WARNING feltwise.ingestion \xE2\x80\x94 ingest subscriber failed: "
                            "cache refresh broke\n"),
            std::string::npos)
      << log.text();
  EXPECT_NE(log.text().find("ingest subscriber failed: unknown error"), std::string::npos);
}

TEST_F(IngestionTest, StoreErrorsReachTheCallerAndNobodyIsTold) {
  int told = 0;
  // Every store it hands out is closed already, so storing fails.
  Ingestion ingestion(
      [this] {
        Store store = open_store(db_);
        store.close();
        return store;
      },
      [&](const IngestResult&) { ++told; });
  EXPECT_THROW(ingestion.ingest_hands(parse_text(full_hand("1"))), StoreError);
  EXPECT_EQ(told, 0);
  EXPECT_EQ(stored_count(), 0);

  Ingestion failing_factory([]() -> Store { throw StoreError("database is locked", 5); });
  EXPECT_THROW(failing_factory.ingest_hands(parse_text(full_hand("1"))), StoreError);
}

TEST_F(IngestionTest, IngestPathsTakesHandHistoryFilesAtEveryDepthAndNamedFiles) {
  const fs::path folder = dir_ / "hh";
  write_file(folder / "b.txt", full_hand("2"));
  write_file(folder / "a.txt", full_hand("1") + full_hand("3"));
  write_file(folder / "notes.log", full_hand("90"));      // not a ".txt" file
  write_file(folder / "sub" / "c.txt", full_hand("91"));  // a screen-name subfolder
  fs::create_directories(folder / "folder.txt");          // a folder, not a file
  write_file(dir_ / "export.hh", full_hand("4"));         // named itself: taken whatever its name

  std::vector<IngestResult> told;
  Ingestion ingestion(factory(), [&](const IngestResult& r) { told.push_back(r); });
  const std::vector<fs::path> paths = {folder, dir_ / "missing.txt", dir_ / "export.hh"};
  const IngestResult r = ingestion.ingest_paths(paths);

  EXPECT_EQ(r.parsed, 5);
  EXPECT_EQ(r.inserted, 5);
  EXPECT_EQ(r.new_hand_ids, (std::vector<std::string>{"1", "3", "2", "91", "4"}));
  EXPECT_EQ(told.size(), 1u);  // the whole import is one notification
  EXPECT_EQ(opens_, 1);
  EXPECT_EQ(ids_of(open_store(db_).load_hands()),
            (std::vector<std::string>{"1", "2", "3", "4", "91"}));
}

TEST_F(IngestionTest, IngestPathsReadsFoldersInPathOrderCountsAndIsIdempotent) {
  // Hand 7 is in two files with equal-length texts: the file first in path order keeps it.
  write_file(dir_ / "hh/b.txt", full_hands({"7", "8"}, "Bbbb"));
  write_file(dir_ / "hh/a/z.txt", full_hands({"7", "1"}, "Aaaa"));
  write_file(dir_ / "hh/a/deeper/c.txt", full_hands({"20"}));
  write_file(dir_ / "hh/a/deeper/notes.log", full_hands({"30"}));
  write_file(dir_ / "hh/c.txt.bak", full_hands({"31"}));
  write_file(dir_ / "single.dat", full_hands({"40", "41"}));

  LogCapture log;
  Ingestion ingestion(factory());
  const std::vector<fs::path> paths = {dir_ / "hh", dir_ / "missing", dir_ / "missing.txt",
                                       dir_ / "single.dat"};
  const IngestResult r = ingestion.ingest_paths(paths);
  EXPECT_EQ(r.parsed, 7);
  EXPECT_EQ(r.inserted, 6);
  EXPECT_EQ(r.skipped, 1);
  Store store = open_store(db_);
  EXPECT_EQ(ids_of(store.load_hands()),
            (std::vector<std::string>{"1", "7", "8", "20", "40", "41"}));
  ASSERT_TRUE(store.hand_by_id("7").has_value());
  EXPECT_EQ(store.hand_by_id("7")->table(), "Aaaa");
  EXPECT_NE(log.text().find("feltwise.ingestion \xE2\x80\x94 import: 4 file(s), 7 parsed, 6 new, "
                            "1 already present\n"),
            std::string::npos)
      << log.text();

  // Again: everything is present already.
  const IngestResult again = ingestion.ingest_paths(paths);
  EXPECT_EQ(again.inserted, 0);
  EXPECT_EQ(again.skipped, 7);
  EXPECT_EQ(store.count(), 6);
}

TEST_F(IngestionTest, IngestPathsNamingNothingStoresNothing) {
  fs::create_directories(dir_ / "empty");
  int told = 0;
  Ingestion ingestion(factory(), [&](const IngestResult&) { ++told; });
  const std::vector<fs::path> paths = {dir_ / "no-such-folder", dir_ / "no-such-file.txt",
                                       dir_ / "empty"};
  for (const IngestResult& r : {ingestion.ingest_paths(paths), ingestion.ingest_paths({})}) {
    EXPECT_EQ(r.parsed + r.inserted + r.skipped, 0);
    EXPECT_TRUE(r.new_hand_ids.empty());
  }
  EXPECT_EQ(told, 0);
  EXPECT_EQ(stored_count(), 0);
}

// An import whose storing fails stores none of its files' hands; the same import succeeds
// once the database is free.
TEST_F(IngestionTest, IngestPathsStoresAllOrNothing) {
  write_file(dir_ / "hh/a.txt", full_hands({"1", "2"}));
  write_file(dir_ / "hh/screen/b.txt", full_hands({"3"}));
  StoreOptions quick;
  quick.busy_timeout_ms = 50;
  int told = 0;
  Ingestion ingestion([this, quick] { return open_store(db_, quick); },
                      [&](const IngestResult&) { ++told; });
  const std::vector<fs::path> paths = {dir_ / "hh"};

  LockedDatabase lock(db_);
  EXPECT_THROW(ingestion.ingest_paths(paths), StoreError);
  lock.release();
  EXPECT_EQ(stored_count(), 0);
  EXPECT_EQ(told, 0);

  EXPECT_EQ(ingestion.ingest_paths(paths).inserted, 3);
  EXPECT_EQ(told, 1);
}

TEST_F(IngestionTest, IngestPathsExpandsTheHomeFolder) {
  const char* old_home = std::getenv("HOME");
  const std::optional<std::string> saved =
      old_home ? std::optional<std::string>(old_home) : std::nullopt;
  ::setenv("HOME", dir_.c_str(), 1);

  struct Case {
    const char* in;
    fs::path want;
  };
  const Case cases[] = {
      {"~", dir_},
      {"~/", dir_},
      {"~/PokerStars/HandHistory", dir_ / "PokerStars/HandHistory"},
      {"~other/x", "~other/x"},  // another user's home is not looked up
      {"/tmp/~/x", "/tmp/~/x"},  // only a leading "~"
      {"rel/path", "rel/path"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_home(c.in), c.want) << c.in;

  write_file(dir_ / "hh" / "a.txt", full_hand("8"));
  Ingestion ingestion(factory());
  const std::vector<fs::path> paths = {"~/hh"};
  EXPECT_EQ(ingestion.ingest_paths(paths).new_hand_ids, std::vector<std::string>{"8"});

  if (saved) {
    ::setenv("HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

}  // namespace
}  // namespace feltwise
