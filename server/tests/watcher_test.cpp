// Tests of the folder watcher on real files and SQLite databases in temporary folders: tailing
// (growing, replaced, rewritten, unchanged and nested files, pieces cut inside characters and
// inside the first header line, reads in small pieces, a huge file without line breaks),
// failed ingestions, the background thread's life, and a watcher writing the database while two
// imports run.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/paths.h"
#include "generator.h"
#include "hand/hand_json.h"
#include "hand/parser.h"
#include "live/watcher.h"
#include "locked_database.h"
#include "parser_test_support.h"
#include "store/ingestion.h"
#include "store/store.h"
#include "tailing_cases.h"
#include "temp_folder.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;
using parser_test::count_of;
using parser_test::hand_text;
using parser_test::kFullHandLines;
using parser_test::replace_all;

constexpr double kShortInterval = 0.05;

// A complete hand (summary included) with the given id, followed by blank lines.
std::string full_hand(std::string_view id) { return hand_text(kFullHandLines, id) + "\n\n\n"; }

void append_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Waits until `done` holds, polling; false when it still does not after `seconds`.
bool eventually(const std::function<bool()>& done, double seconds = 10.0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A temporary folder holding the watched folder "hh" and the database file.
class WatcherTest : public ::testing::Test {
 protected:
  WatcherTest() { fs::create_directories(folder_); }

  // Stored hands: id → readable record.
  std::map<std::string, std::string> stored() {
    std::map<std::string, std::string> out;
    for (const Hand& h : open_store(db_).load_hands())
      out[std::string(h.hand_id())] = hand_record_json(h).dump();
    return out;
  }
  std::set<std::string> stored_ids() {
    std::set<std::string> out;
    for (const auto& [id, record] : stored()) out.insert(id);
    return out;
  }

  TempFolder temp_{"watcher_test"};
  fs::path dir_ = temp_.path();
  fs::path folder_ = dir_ / "hh";
  fs::path db_ = dir_ / "hands.db";
  std::shared_ptr<Ingestion> pipeline_ =
      std::make_shared<Ingestion>([db = db_] { return open_store(db); });
};

// Records of the hands of `text` parsed whole: id → readable record.
std::map<std::string, std::string> whole_file_records(std::string_view text) {
  std::map<std::string, std::string> out;
  for (const Hand& h : parse_text(text)) out[std::string(h.hand_id())] = hand_record_json(h).dump();
  return out;
}

// Compares records by id, showing only the hands that differ.
void expect_same_records(const std::map<std::string, std::string>& got,
                         const std::map<std::string, std::string>& want) {
  EXPECT_EQ(got.size(), want.size());
  for (const auto& [id, record] : want) {
    const auto it = got.find(id);
    if (it == got.end()) {
      ADD_FAILURE() << "hand " << id << " not stored";
    } else if (it->second != record) {
      const std::string& a = it->second;
      const size_t at =
          std::mismatch(a.begin(), a.end(), record.begin(), record.end()).first - a.begin();
      const size_t from = at < 80 ? 0 : at - 80;
      ADD_FAILURE() << "hand " << id << " differs at byte " << at << ":\n stored: …"
                    << a.substr(from, 160) << "\n whole:  …" << record.substr(from, 160);
    }
  }
}

TEST_F(WatcherTest, HalfAHandStaysPendingUntilItsSummaryArrives) {
  const fs::path file = folder_ / "table.txt";
  const std::string second = full_hand("2");
  const size_t half = second.find("*** FLOP ***");
  append_file(file, full_hand("1") + second.substr(0, half));

  FolderWatcher watcher(pipeline_, folder_, kShortInterval);
  const double before = now_seconds();
  EXPECT_EQ(watcher.scan_once(), 1);
  EXPECT_GE(watcher.last_scan(), before);
  EXPECT_EQ(stored_ids(), std::set<std::string>{"1"});
  ASSERT_TRUE(watcher.progress(file));
  EXPECT_EQ(watcher.progress(file)->pending, second.substr(0, half));

  append_file(file, second.substr(half));
  EXPECT_EQ(watcher.scan_once(), 1);
  EXPECT_EQ(stored_ids(), (std::set<std::string>{"1", "2"}));
  EXPECT_EQ(watcher.lifetime_inserted(), 2);
  EXPECT_EQ(watcher.progress(file)->offset, static_cast<int64_t>(fs::file_size(file)));
}

TEST_F(WatcherTest, HandsNotStoredAreLoggedOncePerFileAndReason) {
  // Hands of a game the records cannot hold, of play money, and cut off by the next hand.
  const auto other = [](std::string_view id, std::string_view game) {
    return parser_test::replace_all(full_hand(id), "Hold'em No Limit ($0.05/$0.10 USD)", game);
  };
  const std::string razz = "Razz Limit ($0.04/$0.08 USD)";
  const std::string cut = full_hand("3").substr(0, full_hand("3").find("*** FLOP ***"));
  const fs::path table = folder_ / "table.txt";
  write_file(table, other("1", razz) + other("2", "Hold'em No Limit (10/20)") + cut +
                        full_hand("4") + other("5", razz));
  write_file(folder_ / "other.txt", other("6", razz) + full_hand("7"));

  FolderWatcher watcher(pipeline_, folder_, kShortInterval);
  LogCapture log;
  watcher.scan_once();
  append_file(table, other("8", razz) + full_hand("9"));
  watcher.scan_once();
  watcher.scan_once();  // the last hand, once the file has stopped growing
  EXPECT_EQ(stored_ids(), (std::set<std::string>{"4", "7", "9"}));
  const std::string text = log.text();
  for (const char* line : {"not imported from table.txt: unsupported game: Razz Limit\n",
                           "not imported from table.txt: play money\n",
                           "not imported from table.txt: incomplete hand\n",
                           "not imported from other.txt: unsupported game: Razz Limit\n"})
    EXPECT_EQ(parser_test::count_of(text, line), 1u) << line << text;
  EXPECT_EQ(parser_test::count_of(text, "not imported from"), 4u) << text;
}

TEST_F(WatcherTest, ReplacedFileIsReadFromItsStart) {
  struct Case {
    const char* name;
    std::string replacement;
    bool rename_over;  // a new file moved over the old one, else rewritten in place
  };
  const Case cases[] = {
      {"shorter, rewritten in place", full_hand("3"), false},
      {"shorter, moved over", full_hand("3"), true},
      {"longer, moved over", full_hand("3") + full_hand("4") + full_hand("5"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::remove(db_);
    const fs::path file = folder_ / "table.txt";
    write_file(file, full_hand("1") + full_hand("2"));
    FolderWatcher watcher(pipeline_, folder_, kShortInterval);
    ASSERT_EQ(watcher.scan_once(), 2);

    if (c.rename_over) {
      write_file(dir_ / "new.txt", c.replacement);
      fs::rename(dir_ / "new.txt", file);
    } else {
      write_file(file, c.replacement);
    }
    const int64_t added = static_cast<int64_t>(whole_file_records(c.replacement).size());
    EXPECT_EQ(watcher.scan_once(), added);
    EXPECT_EQ(stored().size(), static_cast<size_t>(2 + added));
    EXPECT_EQ(watcher.progress(file)->offset, static_cast<int64_t>(c.replacement.size()));
    EXPECT_EQ(watcher.progress(file)->pending, parse_text_partial(c.replacement).tail);
  }
}

// A file changed under the watcher: every hand of both texts is stored exactly once (a hand
// stored again would count again in lifetime_inserted) and as the whole file gives it, and the
// file is read from its first byte again only when the change needs it.
TEST_F(WatcherTest, ChangedFileGivesEveryHandOnce) {
  for (const FileChange& c : file_changes()) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::remove(db_);
    const fs::path file = folder_ / "table.txt";
    write_file(file, c.before);
    FolderWatcher watcher(pipeline_, folder_, kShortInterval);
    int64_t stored_before = watcher.scan_once();
    stored_before += watcher.scan_once();  // a last hand waiting for the file to stop growing
    EXPECT_EQ(stored_before, static_cast<int64_t>(whole_file_records(c.before).size()));

    apply_change(c, file, dir_ / "new.txt");
    watcher.scan_once();
    watcher.scan_once();
    std::map<std::string, std::string> want = whole_file_records(c.before);
    for (auto& [id, record] : whole_file_records(c.after)) want[id] = std::move(record);
    expect_same_records(stored(), want);
    EXPECT_EQ(watcher.lifetime_inserted(), static_cast<int64_t>(want.size()));
    EXPECT_EQ(watcher.bytes_read(),
              static_cast<int64_t>((c.restart ? c.before.size() : 0) + c.after.size()));
    EXPECT_EQ(watcher.progress(file)->offset, static_cast<int64_t>(c.after.size()));
  }
}

// Reads of a few bytes each, cut inside hands, lines and characters, give the hands of the
// whole file in one scan.
TEST_F(WatcherTest, SmallReadPiecesGiveTheHandsOfTheWholeFile) {
  gen::GenOptions options;
  options.seed = 9;
  options.hands = 30;
  options.tables = 2;
  options.hero = "Ren\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::string text = "\xEF\xBB\xBF" + replace_all(gen::generate_text(options), "\n", "\r\n");
  write_file(folder_ / "table.txt", text);
  CursorLimits limits;
  limits.piece_bytes = 97;
  FolderWatcher watcher(pipeline_, folder_, kShortInterval, limits);
  watcher.scan_once();
  watcher.scan_once();
  expect_same_records(stored(), whole_file_records(text));
  EXPECT_EQ(watcher.lifetime_inserted(), static_cast<int64_t>(options.hands));
  EXPECT_EQ(watcher.bytes_read(), static_cast<int64_t>(text.size()));
}

// A file of megabytes without a line break, read in pieces of a bounded size: its pending text
// stays within the bound, and the hands of the other file and those written after it are
// stored.
TEST_F(WatcherTest, HugeFileWithoutLineBreaksIsReadWithinBounds) {
  const CursorLimits limits = small_limits();
  for (const char* start : kHugeLineStarts) {
    SCOPED_TRACE(start);
    fs::remove_all(folder_);
    fs::remove(db_);
    const std::string junk = huge_line(start);
    const fs::path huge = folder_ / "huge.txt";
    write_file(huge, junk);
    write_file(folder_ / "table.txt", full_hand("1"));
    FolderWatcher watcher(pipeline_, folder_, kShortInterval, limits);
    EXPECT_EQ(watcher.scan_once(), 1);
    EXPECT_EQ(watcher.progress(huge)->offset, static_cast<int64_t>(junk.size()));
    EXPECT_LE(watcher.progress(huge)->pending.size(), limits.max_pending_bytes);
    EXPECT_EQ(watcher.bytes_read(), static_cast<int64_t>(junk.size() + full_hand("1").size()));

    append_file(huge, "\n" + full_hand("2"));
    EXPECT_EQ(watcher.scan_once(), 1);
    EXPECT_EQ(stored_ids(), (std::set<std::string>{"1", "2"}));
  }
}

// A last hand waiting for the blank line that ends it is stored before its file, replaced, is
// read again from its first byte.
TEST_F(WatcherTest, HandWaitingForItsEndIsStoredBeforeItsFileIsReadAgain) {
  const fs::path file = folder_ / "table.txt";
  write_file(file, hand_text(kFullHandLines, "1"));
  FolderWatcher watcher(pipeline_, folder_, kShortInterval);
  EXPECT_EQ(watcher.scan_once(), 0);  // waits for a blank line, another hand or a quiet scan

  write_file(dir_ / "new.txt", full_hand("3"));
  fs::rename(dir_ / "new.txt", file);
  EXPECT_EQ(watcher.scan_once(), 2);
  EXPECT_EQ(stored_ids(), (std::set<std::string>{"1", "3"}));
}

TEST_F(WatcherTest, UnchangedFileIsNotReadAgain) {
  const fs::path file = folder_ / "table.txt";
  append_file(file, full_hand("1"));
  FolderWatcher watcher(pipeline_, folder_, kShortInterval);
  EXPECT_EQ(watcher.scan_once(), 1);
  EXPECT_EQ(watcher.bytes_read(), static_cast<int64_t>(fs::file_size(file)));

  EXPECT_EQ(watcher.scan_once(), 0);
  EXPECT_EQ(watcher.bytes_read(), static_cast<int64_t>(fs::file_size(file)));

  const std::string more = full_hand("2");
  append_file(file, more);
  EXPECT_EQ(watcher.scan_once(), 1);
  EXPECT_EQ(watcher.bytes_read(), static_cast<int64_t>(fs::file_size(file)));  // only the new bytes
}

TEST_F(WatcherTest, TextFilesAreFoundAtEveryDepth) {
  write_file(folder_ / "a.txt", full_hand("1"));
  write_file(folder_ / "sub" / "deeper" / "b.txt", full_hand("2"));
  write_file(folder_ / "sub" / "c.log", full_hand("90"));       // not a ".txt" file
  write_file(folder_ / "named.txt" / "d.txt", full_hand("3"));  // a folder named like a file
  FolderWatcher watcher(pipeline_, folder_, kShortInterval);
  EXPECT_EQ(watcher.scan_once(), 3);
  EXPECT_EQ(stored_ids(), (std::set<std::string>{"1", "2", "3"}));
}

TEST_F(WatcherTest, MissingFolderScansNothingAndAFolderThatReturnsIsReadAfresh) {
  fs::remove_all(folder_);
  FolderWatcher watcher(pipeline_, folder_, kShortInterval);
  EXPECT_EQ(watcher.scan_once(), 0);
  watcher.start();
  ASSERT_TRUE(eventually([&] { return watcher.last_scan() > 0; }));
  EXPECT_TRUE(watcher.active());

  write_file(folder_ / "table.txt", full_hand("1") + full_hand("2"));
  ASSERT_TRUE(eventually([&] { return watcher.lifetime_inserted() == 2; }));

  fs::remove_all(folder_);
  const double gone = now_seconds();
  ASSERT_TRUE(eventually([&] { return watcher.last_scan() > gone; }));
  EXPECT_TRUE(watcher.active());

  // Same name, other hands, longer than before: read from its first byte.
  write_file(folder_ / "table.txt", full_hand("3") + full_hand("4") + full_hand("5"));
  ASSERT_TRUE(eventually([&] { return watcher.lifetime_inserted() == 5; }));
  watcher.stop();
  EXPECT_FALSE(watcher.active());
  EXPECT_EQ(stored_ids(), (std::set<std::string>{"1", "2", "3", "4", "5"}));
}

// The file as the client might write it, read after every 1 to 7 bytes: the hands stored are
// exactly those of the whole file, and so is the pending text.
TEST_F(WatcherTest, FileReadInTinyPiecesGivesTheHandsOfTheWholeFile) {
  gen::GenOptions options;
  options.seed = 7;
  options.hands = 10;
  options.tables = 2;
  options.hero =
      "Ren\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // "René€😀": 2-, 3- and 4-byte characters
  const std::string lf = gen::generate_text(options);
  ASSERT_GT(count_of(lf, options.hero), 10u);

  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"LF", lf},
      {"BOM and CR LF", "\xEF\xBB\xBF" + replace_all(lf, "\n", "\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::remove(db_);
    const fs::path file = folder_ / "table.txt";
    write_file(file, "");
    FolderWatcher watcher(pipeline_, folder_, kShortInterval);

    std::mt19937 rng(42);
    std::uniform_int_distribution<size_t> piece(1, 7);
    size_t pieces_with_cut_character = 0;
    for (size_t at = 0; at < c.text.size();) {
      const size_t n = std::min(piece(rng), c.text.size() - at);
      append_file(file, std::string_view(c.text).substr(at, n));
      at += n;
      watcher.scan_once();
      if (!watcher.progress(file)->held_bytes.empty()) ++pieces_with_cut_character;
    }
    EXPECT_GT(pieces_with_cut_character, 0u);  // the pieces did cut characters

    const std::map<std::string, std::string> want = whole_file_records(c.text);
    EXPECT_EQ(want.size(), options.hands);
    expect_same_records(stored(), want);
    const FileProgress progress = *watcher.progress(file);
    EXPECT_EQ(progress.offset, static_cast<int64_t>(c.text.size()));
    EXPECT_EQ(progress.pending, parse_text_partial(c.text).tail);
    EXPECT_TRUE(progress.held_bytes.empty());
  }
}

// The last hand of a file is stored once its summary is known to be complete, so an early
// version that the store cannot tell from the final one (a pot of one digit reads 0 before its
// line arrives: same length) is never stored.
TEST_F(WatcherTest, LastHandIsStoredOnceItsSummaryIsComplete) {
  const std::string hand =
      parser_test::replace_all(hand_text(kFullHandLines, "9"), "Total pot $1.87 | Rake $0.07",
                               "Total pot $0.05 | Rake $0.07");
  const size_t after_marker = hand.find("*** SUMMARY ***\n") + 16;
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // one scan after each
    std::vector<int64_t> stored;      // what each scan stores
  };
  const Case cases[] = {
      {"blank lines end the hand",
       {hand.substr(0, after_marker), hand.substr(after_marker) + "\n\n"},
       {0, 1}},
      {"the next hand ends it",
       {hand.substr(0, after_marker), hand.substr(after_marker), "PokerStars Hand #10: "},
       {0, 0, 1}},
      {"the file stops growing",
       {hand.substr(0, after_marker), hand.substr(after_marker), ""},
       {0, 0, 1}},
      {"the file stops growing inside a line", {hand.substr(0, hand.size() - 1), ""}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::remove(db_);
    const fs::path file = folder_ / "table.txt";
    write_file(file, "");
    FolderWatcher watcher(pipeline_, folder_, kShortInterval);
    std::vector<int64_t> stored_per_scan;
    for (const std::string& piece : c.pieces) {
      append_file(file, piece);
      stored_per_scan.push_back(watcher.scan_once());
    }
    EXPECT_EQ(stored_per_scan, c.stored);
    ASSERT_EQ(stored().count("9"), 1u);
    EXPECT_EQ(stored()["9"], whole_file_records(hand)["9"]);
    EXPECT_EQ(watcher.scan_once(), 0);  // stored once
  }
}

// A piece that ends inside the first header line of a file still gives that hand later.
TEST_F(WatcherTest, UnfinishedFirstHeaderLineIsKeptUntilItEnds) {
  const std::string hand = full_hand("12");
  const std::string header_start = "PokerStars Hand #12";
  struct Case {
    const char* name;
    std::string text;
    size_t first_piece;
  };
  const Case cases[] = {
      {"inside the hand-start words", hand, 7},
      {"after a byte-order mark, inside the id", "\xEF\xBB\xBF" + hand, 3 + header_start.size()},
      {"inside the byte-order mark", "\xEF\xBB\xBF" + hand, 2},
      {"after blank lines", "\n\r\n" + hand, 3 + 12},
      {"inside the date", hand, hand.find(" ET]")},
      {"a Zoom hand", replace_all(hand, "PokerStars Hand", "PokerStars Zoom Hand"), 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::remove(db_);
    const fs::path file = folder_ / "table.txt";
    write_file(file, c.text.substr(0, c.first_piece));
    FolderWatcher watcher(pipeline_, folder_, kShortInterval);
    EXPECT_EQ(watcher.scan_once(), 0);
    append_file(file, c.text.substr(c.first_piece));
    EXPECT_EQ(watcher.scan_once(), 1);
    EXPECT_EQ(stored(), whole_file_records(c.text));
  }
}

TEST_F(WatcherTest, FailedIngestionLeavesThePieceForTheNextScan) {
  StoreOptions quick;
  quick.busy_timeout_ms = 50;
  auto pipeline = std::make_shared<Ingestion>([this, quick] { return open_store(db_, quick); });
  const fs::path file = folder_ / "table.txt";
  const std::string second = full_hand("2");
  const size_t half = second.find("*** SUMMARY ***");
  append_file(file, full_hand("1") + second.substr(0, half));

  LockedDatabase lock(db_);
  FolderWatcher watcher(pipeline, folder_, kShortInterval);
  EXPECT_THROW(watcher.scan_once(), StoreError);
  ASSERT_TRUE(watcher.progress(file));
  EXPECT_EQ(watcher.progress(file)->offset, 0);  // nothing consumed
  EXPECT_EQ(watcher.progress(file)->pending, "");
  EXPECT_EQ(watcher.lifetime_inserted(), 0);
  EXPECT_FALSE(watcher.first_pass().done) << "a pass cut short is not the first pass done";
  EXPECT_FALSE(watcher.first_pass().running);

  {
    LogCapture log;
    watcher.start();
    ASSERT_TRUE(
        eventually([&] { return log.text().find("watcher scan error: ") != std::string::npos; }));
    watcher.stop();
  }
  lock.release();

  EXPECT_EQ(watcher.scan_once(), 1);
  EXPECT_EQ(stored_ids(), std::set<std::string>{"1"});
  const FirstPass pass = watcher.first_pass();
  EXPECT_TRUE(pass.done);
  EXPECT_EQ(std::vector<int64_t>({pass.files_done, pass.files_total, pass.hands_read,
                                  pass.hands_stored, pass.bytes_done}),
            std::vector<int64_t>({1, 1, 1, 1, static_cast<int64_t>(fs::file_size(file))}))
      << "counted afresh by the pass that read every file";
  EXPECT_EQ(watcher.progress(file)->pending, second.substr(0, half));

  // A piece that completes the pending hand, stored only at the second try.
  append_file(file, second.substr(half));
  LockedDatabase again(db_);
  EXPECT_THROW(watcher.scan_once(), StoreError);
  EXPECT_EQ(watcher.progress(file)->pending, second.substr(0, half));
  again.release();
  EXPECT_EQ(watcher.scan_once(), 1);
  EXPECT_EQ(stored_ids(), (std::set<std::string>{"1", "2"}));
  EXPECT_EQ(watcher.lifetime_inserted(), 2);
}

TEST_F(WatcherTest, StopDoesNotWaitForAStuckScanAndScansNeverOverlap) {
  std::mutex mu;
  std::condition_variable cv;
  bool entered = false;
  bool release = false;
  std::string thread_name;
  pipeline_->subscribe([&](const IngestResult&) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::unique_lock lock(mu);
    if (entered) return;  // only the first call blocks
    thread_name = name;
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  });
  append_file(folder_ / "table.txt", full_hand("1"));

  FolderWatcher watcher(pipeline_, folder_, kShortInterval);
  watcher.start();
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
  }
  EXPECT_EQ(thread_name, "hh-watcher");

  // A second scan waits for the running one.
  std::atomic<bool> second_done{false};
  std::thread second([&] {
    watcher.scan_once();
    second_done = true;
  });
  watcher.stop();  // gives up on the stuck thread after a while
  EXPECT_TRUE(watcher.active());
  EXPECT_FALSE(second_done);

  {
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  second.join();
  EXPECT_TRUE(eventually([&] { return !watcher.active(); }));
  EXPECT_EQ(watcher.lifetime_inserted(), 1);
}

TEST_F(WatcherTest, StartingARunningWatcherChangesNothing) {
  LogCapture log;
  FolderWatcher watcher(pipeline_, folder_, kShortInterval);
  watcher.start();
  watcher.start();
  EXPECT_TRUE(watcher.active());
  watcher.stop();
  EXPECT_FALSE(watcher.active());
  EXPECT_EQ(count_of(log.text(), "watcher started on"), 1u);
  EXPECT_NE(log.text().find("INFO    feltwise.watcher \xE2\x80\x94 watcher started on " +
                            folder_.string() + " (every 0.05s)\n"),
            std::string::npos)
      << log.text();

  // The default interval, and a folder given from the home folder.
  FolderWatcher home(pipeline_, "~/feltwise-no-such-folder");
  EXPECT_EQ(home.folder(), expand_home("~/feltwise-no-such-folder"));
  home.start();
  home.stop();
  EXPECT_NE(log.text().find("(every 5.0s)"), std::string::npos);
}

// Two imports and a watcher write the same database at once: no caller sees an error, and
// every hand is stored exactly once.
TEST_F(WatcherTest, ImportsAndWatcherWriteOneDatabaseAtOnce) {
  auto generated = [](uint64_t seed) {
    gen::GenOptions options;
    options.seed = seed;
    options.hands = 2500;
    options.tables = 4;
    return gen::generate_text(options);
  };
  const std::string watched = generated(3);
  const std::vector<Hand> import_a = parse_text(generated(1));
  const std::vector<Hand> import_b = parse_text(generated(2));
  std::set<std::string> want;
  for (const auto& [id, record] : whole_file_records(watched)) want.insert(id);
  for (const auto* hands : {&import_a, &import_b}) {
    for (const Hand& h : *hands) want.insert(std::string(h.hand_id()));
  }

  LogCapture log;
  FolderWatcher watcher(pipeline_, folder_, 0.01);
  watcher.start();
  std::atomic<int> errors{0};
  auto import = [&](const std::vector<Hand>& hands) {
    try {
      // In a few calls, so that the writers take turns.
      const size_t step = hands.size() / 4 + 1;
      for (size_t at = 0; at < hands.size(); at += step) {
        pipeline_->ingest_hands(std::span(hands).subspan(at, std::min(step, hands.size() - at)));
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << "an importer failed: " << e.what();
      ++errors;
    }
  };
  std::thread writer([&] {
    const size_t step = watched.size() / 40 + 1;
    for (size_t at = 0; at < watched.size(); at += step) {
      append_file(folder_ / "table.txt", std::string_view(watched).substr(at, step));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::thread a(import, std::cref(import_a));
  std::thread b(import, std::cref(import_b));
  writer.join();
  a.join();
  b.join();
  watcher.stop();
  EXPECT_NO_THROW(watcher.scan_once());  // whatever the loop had not reached yet

  EXPECT_EQ(errors, 0);
  EXPECT_EQ(log.text().find("watcher scan error"), std::string::npos) << log.text();
  Store store = open_store(db_);
  EXPECT_EQ(store.count(), static_cast<int64_t>(want.size()));
  EXPECT_EQ(stored_ids(), want);
}

}  // namespace
}  // namespace feltwise
