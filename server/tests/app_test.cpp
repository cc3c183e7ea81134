// Tests of the application frame's hand cache over a real database file in a temporary folder:
// the lazy first load, immutable snapshots, the merge order of new hands (the order of play of
// hand/play_order.h) on each merge path, richer copies, failed merges, clearing, the hero rule,
// the all-in curve's cache, concurrent first use, and the live HUD's index per player carried
// through merges.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/app.h"
#include "api/hud_index.h"
#include "api/request_context.h"
#include "api/store_answer.h"
#include "base/log.h"
#include "cache_check.h"
#include "generator.h"
#include "hand/parser.h"
#include "hand/play_order.h"
#include "parser_test_support.h"
#include "store/store.h"
#include "store/store_schema.h"

namespace feltwise::api {
namespace {

namespace fs = std::filesystem;
using parser_test::count_of;
using parser_test::hand_text;
using parser_test::kFullHandLines;
using parser_test::replace_all;
using Ids = std::vector<std::string>;

// The stamp of parser_test::hand_text, replaced by each test's own.
constexpr std::string_view kTemplateStamp = "2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET]";

// Stamps whose text order differs from their time order ("9:04" is earlier than "10:15").
constexpr std::string_view kEve = "2026/06/24 23:00:00 ET";
constexpr std::string_view k0904 = "2026/06/25 9:04:33 ET";
constexpr std::string_view k0930 = "2026/06/25 9:30:00 ET";
constexpr std::string_view k1015 = "2026/06/25 10:15:00 ET";
constexpr std::string_view k1100 = "2026/06/25 11:00:00 ET";

// A complete hand (Alice, Bob dealt in, Carol; Bob all-in and shown) with its id and stamp.
std::string hand(std::string_view id, std::string_view stamp,
                 std::string_view lines = kFullHandLines) {
  return replace_all(hand_text(lines, id), kTemplateStamp, stamp) + "\n\n\n";
}

// The same hand without Bob's shown cards: a poorer copy, which a full one replaces.
std::string poor_hand(std::string_view id, std::string_view stamp) {
  return hand(id, stamp,
              replace_all(kFullHandLines, "Bob: shows [Ah Kd] (two pair, Aces and Queens)\n", ""));
}

Ids ids_of(const HandsPtr& snapshot) {
  Ids out;
  if (snapshot)
    for (const Hand* h : snapshot->hands) out.emplace_back(h->hand_id());
  return out;
}

// A frame on a fresh database file in its own temporary folder.
class AppTest : public ::testing::Test {
 protected:
  AppTest()
      : dir_(fs::temp_directory_path() /
             ("app_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    app_ = std::make_unique<App>(AppConfig{dir_ / "feltwise.db", "", 8765, {}});
  }
  ~AppTest() override {
    app_.reset();
    fs::remove_all(dir_);
  }

  // Stores the hands of `text` through the ingestion pipeline (so the cache hears of them).
  IngestResult ingest(std::string_view text) {
    const std::vector<Hand> hands = parse_text(text);
    return app_->ingestion().ingest_hands(hands);
  }
  // Stores the hands of `text` behind the cache's back.
  void store_quietly(std::string_view text) {
    Store store = app_->open_store();
    store.insert_hands(parse_text(text));
  }

  App& app() { return *app_; }

 private:
  fs::path dir_;
  std::unique_ptr<App> app_;
};

TEST_F(AppTest, FirstUseLoadsEveryStoredHandInNumericIdOrder) {
  const IngestResult stored = ingest(hand("100", k0904) + hand("99", k1015) + hand("7", kEve));
  EXPECT_EQ(stored.inserted, 3);
  EXPECT_EQ(app().peek_hands(), nullptr) << "ingesting into an empty cache must not load it";
  EXPECT_EQ(app().store_count(), 3);

  const HandsPtr first = app().hands();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ids_of(first), (Ids{"7", "99", "100"}));
  EXPECT_EQ(app().peek_hands(), first);
  EXPECT_EQ(app().hands(), first);

  // An empty database loads an empty list, which is still a loaded cache.
  app().clear_hands();
  app().open_store().clear_all_hands();
  const HandsPtr empty = app().hands();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_EQ(app().peek_hands(), empty);
}

TEST_F(AppTest, AHeldSnapshotNeverChanges) {
  ingest(hand("1", k0904) + hand("2", k1015));
  const HandsPtr held = app().hands();
  const std::vector<const Hand*> pointers = held->hands;
  const Ids ids = ids_of(held);

  ingest(hand("3", k0930));
  ingest(poor_hand("4", kEve) + hand("2", k1015, kFullHandLines) + hand("5", k1100));
  EXPECT_EQ(held->hands, pointers);
  EXPECT_EQ(ids_of(held), ids);
  EXPECT_EQ(held->size(), 2u);

  const HandsPtr next = app().hands();
  ASSERT_NE(next, held);
  EXPECT_EQ(app().peek_hands(), next);
  EXPECT_GT(next->generation, held->generation);
  EXPECT_TRUE(next->stamp_ordered);
  EXPECT_EQ(ids_of(next), (Ids{"4", "1", "3", "2", "5"}));
}

TEST_F(AppTest, MergesOrderByStampTimeThenTextThenNumericId) {
  // Loaded in id order: 5, 99, 100, 1000.
  ingest(hand("100", k1015) + hand("99", k1015) + hand("5", k0904) + hand("1000", kEve));
  ASSERT_EQ(ids_of(app().hands()), (Ids{"5", "99", "100", "1000"}));

  std::string seventy;
  Ids seventy_ids;
  for (int id = 10; id < 80; ++id) {
    seventy += hand(std::to_string(id), k0904);
    seventy_ids.push_back(std::to_string(id));
  }
  Ids after_seventy = {"1000", "5", "7"};
  after_seventy.insert(after_seventy.end(), seventy_ids.begin(), seventy_ids.end());
  after_seventy.insert(after_seventy.end(), {"2", "98", "99", "100", "101", "3"});

  struct Step {
    const char* path;
    std::string hands;
    Ids expected;
  };
  const Step steps[] = {
      {"first merge after the load: the id-ordered list is sorted whole",
       hand("7", k0904),
       {"1000", "5", "7", "99", "100"}},
      {"a few new hands: each inserted in place",
       hand("98", k1015) + hand("101", k1015) + hand("2", k0930) + hand("3", k1100),
       {"1000", "5", "7", "2", "98", "99", "100", "101", "3"}},
      {"more than 64 new hands: sorted whole", seventy, after_seventy},
  };
  uint64_t generation = app().hands()->generation;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.path);
    ingest(step.hands);
    const HandsPtr merged = app().peek_hands();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(ids_of(merged), step.expected);
    EXPECT_TRUE(merged->stamp_ordered);
    EXPECT_GT(merged->generation, generation);
    generation = merged->generation;
  }
}

// Generated hands given ids of every length and stamps from a small pool (equal times written
// differently, hours of one and two digits, the local-and-Eastern form, minutes only, an
// unreadable stamp), so that ties of time and of text are common.
std::vector<Hand> scrambled_hands(uint64_t seed, uint64_t count) {
  static constexpr std::string_view kStamps[] = {
      "2026/06/25 9:04:33 ET",
      "2026/6/25 9:04:33 ET",
      "2026/06/25 10:15:00 ET",
      "2026/06/25 10:15 ET",
      "2026/06/24 23:59:59 ET",
      "2026/06/25 1:00:00 ET",
      "2026/06/25 16:04:33 CET [2026/06/25 10:04:33 ET]",
      "not a time at all",
  };
  std::mt19937_64 rng(seed);
  std::set<uint64_t> used;
  const std::string text = gen::generate_text({.seed = seed, .hands = count, .tables = 4});
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string_view line(text.data() + start, end - start);
    start = end;
    if (!line.starts_with("PokerStars Hand #")) {
      out += line;
      continue;
    }
    uint64_t id = 0;
    do {
      const int digits = std::uniform_int_distribution<int>(1, 12)(rng);
      uint64_t top = 1;
      for (int i = 0; i < digits; ++i) top *= 10;
      id = std::uniform_int_distribution<uint64_t>(1, top - 1)(rng);
    } while (!used.insert(id).second);
    const size_t colon = line.find(':');
    const size_t dash = line.find(") - ");
    out += "PokerStars Hand #" + std::to_string(id);
    out += line.substr(colon, dash + 4 - colon);
    out += kStamps[std::uniform_int_distribution<size_t>(0, std::size(kStamps) - 1)(rng)];
    out += "\n";
  }
  return parse_text(out);
}

TEST_F(AppTest, MergingInRandomBatchesEqualsSortingTheWholeSet) {
  for (uint64_t seed : {11u, 12u}) {
    SCOPED_TRACE(seed);
    app().clear_hands();
    app().open_store().clear_all_hands();
    std::vector<Hand> hands = scrambled_hands(seed, 400);
    ASSERT_EQ(hands.size(), 400u);
    std::mt19937_64 rng(seed);
    std::shuffle(hands.begin(), hands.end(), rng);

    std::vector<const Hand*> stored;
    size_t at = 0;
    int few = 0, many = 0;
    while (at < hands.size()) {
      // Mostly small batches, now and then one past the insertion path's limit.
      const size_t size = std::uniform_int_distribution<int>(0, 5)(rng) == 0
                              ? std::uniform_int_distribution<size_t>(65, 90)(rng)
                              : std::uniform_int_distribution<size_t>(1, 40)(rng);
      const std::span<const Hand> batch(hands.data() + at, std::min(size, hands.size() - at));
      at += batch.size();
      (batch.size() > 64 ? many : few) += 1;
      ASSERT_EQ(app().ingestion().ingest_hands(batch).inserted, static_cast<int64_t>(batch.size()));
      for (const Hand& h : batch) stored.push_back(&h);
      if (!app().peek_hands()) {
        EXPECT_EQ(app().hands()->size(), stored.size());
        continue;
      }
      std::vector<const Hand*> expected = stored;
      sort_in_play_order(expected);
      Ids expected_ids;
      for (const Hand* h : expected) expected_ids.emplace_back(h->hand_id());
      ASSERT_EQ(ids_of(app().peek_hands()), expected_ids) << "after " << stored.size() << " hands";
    }
    EXPECT_GT(few, 1);
    EXPECT_GT(many, 0);
  }
}

TEST_F(AppTest, ARicherCopyReplacesTheCachedHandInPlace) {
  const Name bob = Name::intern("Bob");
  struct Case {
    const char* state;
    bool merge_first;      // stamp-ordered after a merge, else id-ordered as loaded
    std::string also_new;  // hands stored in the same ingestion as the richer copy
    Ids expected;
  };
  const Case cases[] = {
      // The first merge after the load also puts the list in stamp order.
      {"as loaded", false, "", {"100", "4", "30"}},
      {"after a merge", true, "", {"2", "100", "4", "30"}},
      {"after a merge, with a new hand", true, hand("5", k0904), {"2", "5", "100", "4", "30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    app().clear_hands();
    app().open_store().clear_all_hands();
    ingest(hand("30", k1015) + poor_hand("4", k0930) + hand("100", k0904));
    app().hands();
    if (c.merge_first) ingest(hand("2", kEve));
    const HandsPtr before = app().peek_hands();
    const auto poor = std::find_if(before->hands.begin(), before->hands.end(),
                                   [](const Hand* h) { return h->hand_id() == "4"; });
    ASSERT_NE(poor, before->hands.end());
    ASSERT_TRUE((*poor)->shown_cards_of(bob).empty());

    ASSERT_EQ(ingest(hand("4", k0930) + c.also_new).inserted, c.also_new.empty() ? 1 : 2)
        << "the store keeps the richer copy";
    const HandsPtr after = app().peek_hands();
    ASSERT_NE(after, before);
    ASSERT_EQ(ids_of(after), c.expected);
    const Hand* rich =
        after->hands[std::find(c.expected.begin(), c.expected.end(), "4") - c.expected.begin()];
    EXPECT_NE(rich, *poor);
    EXPECT_EQ(rich->shown_cards_of(bob).size(), 2u);
    EXPECT_TRUE((*poor)->shown_cards_of(bob).empty()) << "the held list keeps its copy";
  }
}

// One ingestion holding a poorer and a richer copy of a hand the cache has not seen: the store
// keeps one hand, and so must the cache.
TEST_F(AppTest, BothCopiesOfANewHandInOneIngestionMergeAsOneHand) {
  ingest(hand("1", k0904));
  app().hands();
  const IngestResult result = ingest(poor_hand("2", k1015) + hand("2", k1015));
  EXPECT_EQ(app().store_count(), 2);
  EXPECT_EQ(ids_of(app().peek_hands()), (Ids{"1", "2"}))
      << "ids named by the ingestion: " << result.new_hand_ids.size();
}

// The same hand written on a computer set to another time zone carries a longer stamp: the
// store keeps that richer copy under the same id, and the cache must hold it once, at its time.
TEST_F(AppTest, ACopyStampedInAnotherFormReplacesTheCachedHand) {
  constexpr std::string_view k0930Bracketed = "2026/06/25 15:30:00 CET [2026/06/25 9:30:00 ET]";
  for (const bool merge_first : {false, true}) {
    SCOPED_TRACE(merge_first ? "after a merge" : "as loaded");
    app().clear_hands();
    app().open_store().clear_all_hands();
    ingest(hand("30", k1015) + hand("4", k0930) + hand("100", k0904));
    app().hands();
    if (merge_first) ingest(hand("2", kEve));
    ASSERT_EQ(ingest(hand("4", k0930Bracketed)).inserted, 1) << "the store keeps the longer copy";
    const HandsPtr after = app().peek_hands();
    EXPECT_EQ(ids_of(after), merge_first ? (Ids{"2", "100", "4", "30"}) : (Ids{"100", "4", "30"}));
    EXPECT_EQ(cache_against_store(app()), "");
  }
}

// Another process (the command-line import, a second server) writes the same database file:
// the next use of the hand list takes in what it stored, replaced or cleared.
TEST_F(AppTest, HandsStoredByAnotherProcessJoinTheListAtItsNextUse) {
  ingest(hand("1", k0904) + poor_hand("2", k0930));
  const HandsPtr first = app().hands();
  struct Step {
    const char* what;
    std::function<void(Store&)> change;
    Ids expected;
    bool reloads;  // the list is read anew rather than merged
  };
  const Step steps[] = {
      {"new hands",
       [](Store& s) { s.insert_hands(parse_text(hand("3", k1015) + hand("0", kEve))); },
       {"0", "1", "2", "3"},
       false},
      {"a richer copy",
       [](Store& s) { s.insert_hands(parse_text(hand("2", k0930))); },
       {"0", "1", "2", "3"},
       false},
      {"nothing", [](Store&) {}, {"0", "1", "2", "3"}, false},
      {"cleared and refilled",
       [](Store& s) {
         s.clear_all_hands();
         s.insert_hands(parse_text(hand("7", k1100)));
       },
       {"7"},
       true},
      {"cleared and refilled with more hands than before",
       [](Store& s) {
         s.clear_all_hands();
         s.insert_hands(parse_text(hand("8", k0904) + hand("9", k0930) + hand("10", k1015)));
       },
       {"8", "9", "10"},
       true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const HandsPtr before = app().hands();
    const uint64_t clears = app().clear_count();
    {
      Store other = open_store(fs::path(app().config().db_path));
      step.change(other);
    }
    const HandsPtr after = app().hands();
    EXPECT_EQ(ids_of(after), step.expected);
    EXPECT_EQ(app().clear_count() > clears, step.reloads);
    if (std::string_view(step.what) == "nothing") {
      EXPECT_EQ(after, before);
    }
    EXPECT_EQ(cache_against_store(app()), "");
  }
  EXPECT_EQ(ids_of(first), (Ids{"1", "2"})) << "a held list never changes";
}

// The frame's own ingestion and a refresh may both see a stored hand: whichever comes second
// finds it taken in and publishes nothing.
TEST_F(AppTest, AHandSeenByARefreshIsNotMergedAgain) {
  ingest(hand("1", k0904));
  app().hands();
  store_quietly(hand("2", k0930));
  const HandsPtr refreshed = app().hands();
  ASSERT_EQ(ids_of(refreshed), (Ids{"1", "2"}));
  IngestResult result;
  result.inserted = 1;
  result.new_hand_ids = {"2"};
  app().merge_new_hands(result);
  EXPECT_EQ(app().peek_hands(), refreshed);
  EXPECT_EQ(app().hands(), refreshed);
}

TEST_F(AppTest, AFailedMergeIsLoggedAndKeepsTheOldSnapshot) {
  ingest(hand("1", k0904) + hand("2", k1015));
  const HandsPtr old = app().hands();
  store_quietly(hand("3", k0930));
  {
    Store store = app().open_store();
    sqlite3* db = StoreTestAccess::connection(store);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE hands SET blob = 'garbage' WHERE hand_id = '3'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
  }
  LogCapture log;
  IngestResult result;
  result.inserted = 1;
  result.new_hand_ids = {"3"};
  app().merge_new_hands(result);
  EXPECT_EQ(count_of(log.text(), "merge_new_hands FAILED \xE2\x80\x94 cache is stale"), 1u)
      << log.text();
  EXPECT_EQ(app().peek_hands(), old);
  EXPECT_EQ(app().hands(), old);
  EXPECT_EQ(app().hands(), old);
  EXPECT_EQ(count_of(log.text(), "refreshing the hand cache FAILED"), 1u)
      << "a hand that cannot be decoded is reported once, not at every use: " << log.text();

  // Nothing named: nothing to merge, nothing published.
  app().merge_new_hands(IngestResult{});
  EXPECT_EQ(app().peek_hands(), old);
}

TEST_F(AppTest, ClearingEmptiesTheCacheAndTheNextUseReloads) {
  ingest(hand("1", k0904));
  const HandsPtr old = app().hands();
  store_quietly(hand("2", k1015));
  app().clear_hands();
  EXPECT_EQ(app().peek_hands(), nullptr);
  ingest(hand("3", kEve));
  EXPECT_EQ(app().peek_hands(), nullptr);
  const HandsPtr reloaded = app().hands();
  EXPECT_EQ(ids_of(reloaded), (Ids{"1", "2", "3"}));
  EXPECT_GT(reloaded->generation, old->generation);
  EXPECT_EQ(ids_of(old), (Ids{"1"}));
}

TEST_F(AppTest, TheHeroIsTheSettingElseTheFirstDealtHeroElseNothing) {
  const std::string no_hero_lines = replace_all(kFullHandLines, "Dealt to Bob [Ah Kd]\n", "");
  ingest(hand("1", k0904, no_hero_lines) + hand("2", k1015) +
         hand("3", k1100, replace_all(kFullHandLines, "Dealt to Bob", "Dealt to Carol")));
  const HandsPtr all = app().hands();
  const std::vector<const Hand*> none_dealt = {all->hands[0]};
  const std::vector<const Hand*> carol_first = {all->hands[0], all->hands[2], all->hands[1]};

  struct Case {
    std::optional<std::string> setting;
    HandList hands;
    std::string hero;
  };
  const Case cases[] = {
      {std::nullopt, all->list(), "Bob"}, {std::nullopt, carol_first, "Carol"},
      {std::nullopt, none_dealt, ""},     {std::nullopt, {}, ""},
      {"", all->list(), "Bob"},           {"Zed", all->list(), "Zed"},
      {"Zed", none_dealt, "Zed"},         {"Zed", {}, "Zed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.value_or("(unset)") + " over " + std::to_string(c.hands.size()));
    Store store = app().open_store();
    if (c.setting)
      store.set_setting("hero_name", *c.setting, "2026-06-25T10:00:00Z");
    else
      store.clear_setting("hero_name");
    EXPECT_EQ(hero_of(store, c.hands), c.hero);
  }
}

TEST_F(AppTest, TheAllInCurveIsCachedForOneSnapshotAndHero) {
  ingest(hand("1", k0904) + hand("2", k1015));
  const HandsPtr first = app().hands();
  const auto bob = app().allin_curve(first, "Bob");
  ASSERT_EQ(bob->size(), 2u);
  EXPECT_EQ(app().allin_curve(first, "Bob"), bob);

  const auto carol = app().allin_curve(first, "Carol");
  EXPECT_NE(carol, bob);
  EXPECT_EQ(app().allin_curve(first, "Carol"), carol);

  ingest(hand("3", k1100));
  const HandsPtr second = app().hands();
  const auto bob2 = app().allin_curve(second, "Bob");
  EXPECT_NE(bob2, bob);
  EXPECT_EQ(bob2->size(), 3u);
  EXPECT_EQ(app().allin_curve(second, "Bob"), bob2);

  // A list no longer published is computed afresh and does not take the entry.
  const auto stale = app().allin_curve(first, "Bob");
  EXPECT_NE(stale, bob);
  EXPECT_EQ(stale->size(), 2u);
  EXPECT_EQ(app().allin_curve(second, "Bob"), bob2);
}

TEST_F(AppTest, TheWinningsCurveAndOpponentsAreCachedForOneSnapshotAndKey) {
  ingest(hand("1", k0904) + hand("2", k1015));
  const HandsPtr first = app().hands();
  HandFilter small_blind;
  small_blind.positions = {"SB"};
  const auto bob = app().winnings_curve(first, "Bob", HandFilter());
  EXPECT_EQ(*bob, winnings_curve(first->list(), "Bob"));
  EXPECT_EQ(app().winnings_curve(first, "Bob", HandFilter()), bob);

  // Another hero or filter takes the one entry.
  const auto carol = app().winnings_curve(first, "Carol", HandFilter());
  EXPECT_NE(carol, bob);
  EXPECT_EQ(app().winnings_curve(first, "Carol", HandFilter()), carol);
  const auto bob_sb = app().winnings_curve(first, "Bob", small_blind);
  EXPECT_EQ(*bob_sb, winnings_curve(filter_hands(first->list(), "Bob", small_blind), "Bob"));
  EXPECT_NE(app().winnings_curve(first, "Bob", HandFilter()), bob);

  ingest(hand("3", k1100));
  const HandsPtr second = app().hands();
  const auto bob2 = app().winnings_curve(second, "Bob", HandFilter());
  EXPECT_EQ(bob2->size(), 3u);
  EXPECT_EQ(app().winnings_curve(second, "Bob", HandFilter()), bob2);
  // A list no longer published is computed afresh and does not take the entry.
  EXPECT_EQ(app().winnings_curve(first, "Bob", HandFilter())->size(), 2u);
  EXPECT_EQ(app().winnings_curve(second, "Bob", HandFilter()), bob2);

  // The opponents' statistics: one entry per least number of hands, renewed with the list.
  const auto all = app().opponents(second, "Bob", 1);
  EXPECT_EQ(*all, opponent_stats(second->list(), "Bob", 1));
  EXPECT_EQ(app().opponents(second, "Bob", 1), all);
  EXPECT_EQ(*app().opponents(second, "Bob", 3), opponent_stats(second->list(), "Bob", 3));
  EXPECT_EQ(*app().opponents(second, "Carol", 1), opponent_stats(second->list(), "Carol", 1));
  ingest(hand("4", k1100));
  const HandsPtr third = app().hands();
  const auto renewed = app().opponents(third, "Bob", 1);
  EXPECT_EQ(*renewed, opponent_stats(third->list(), "Bob", 1));
  EXPECT_EQ(app().opponents(third, "Bob", 1), renewed);
}

TEST_F(AppTest, ConcurrentFirstUsesShareOneLoad) {
  const std::string text = gen::generate_text({.seed = 5, .hands = 600, .tables = 4});
  ASSERT_EQ(ingest(text).inserted, 600);
  LogCapture log;
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<HandsPtr> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = app().hands();
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[0]->size(), 600u);
  for (const HandsPtr& s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_EQ(count_of(log.text(), "hand cache loaded: 600 hands"), 1u) << log.text();
}

// What the index says of one player, comparable between two indexes.
struct HistoryView {
  Ids hands;
  PlayerStats stats;
  std::string latest;
  bool operator==(const HistoryView&) const = default;
};

HistoryView view_of(const PlayerHistory* entry, Name player) {
  HistoryView v;
  if (!entry) return v;
  for (const Hand* h : entry->hands()) v.hands.emplace_back(h->hand_id());
  v.stats = finish_stats(std::string(player.str()), entry->counts);
  v.stats.bb_100 = 0.0;  // a float sum whose last bits depend on the order of addition
  v.latest = entry->latest ? std::string(entry->latest->hand_id()) : "";
  return v;
}

// The index kept by the frame and carried through every merge (new hands inserted, richer
// copies replacing cached hands, on both merge paths) equals one built afresh from the list:
// the same hands in list order, the same counts and the same latest hand. The hero's entry
// keeps only counts and latest hand.
TEST_F(AppTest, TheHudIndexFollowsMergesLikeAFreshBuild) {
  std::vector<Hand> hands = scrambled_hands(21, 300);
  std::mt19937_64 rng(21);
  std::shuffle(hands.begin(), hands.end(), rng);
  const Name hero = hands.front().hero();
  ASSERT_FALSE(hero.empty());
  ingest(hand("4", k0930) + poor_hand("5", k1015) + hand("6", k0904));
  std::vector<Name> players;
  const auto add_players = [&](const Hand& h) {
    for (const Seat& seat : h.seats())
      if (std::find(players.begin(), players.end(), seat.player) == players.end())
        players.push_back(seat.player);
  };
  for (const Hand& h : hands) add_players(h);
  for (const Hand* h : app().hands()->hands) add_players(*h);  // the players of hand "5" too
  ASSERT_GT(players.size(), 6u);

  const auto check = [&](const char* when) {
    const HandsPtr list = app().hands();
    const auto kept = app().hud_index(list, players, hero);
    const auto fresh = extend_index(nullptr, list, players, hero);
    for (const Name p : players) {
      ASSERT_EQ(view_of(kept->find(p), p), view_of(fresh->find(p), p)) << when << ": " << p.str();
      const PlayerStats direct = compute_player_stats(list->list(), p.str());
      EXPECT_EQ(view_of(kept->find(p), p).stats.vpip_n, direct.vpip_n) << when;
      EXPECT_EQ(view_of(kept->find(p), p).stats.hands, direct.hands) << when;
    }
    EXPECT_TRUE(kept->find(hero)->hands().empty()) << "the hero's list is not kept";
  };
  size_t at = 0;
  check("as loaded");
  bool replaced = false;
  while (at < hands.size()) {
    const size_t size = std::uniform_int_distribution<int>(0, 4)(rng) == 0
                            ? std::uniform_int_distribution<size_t>(65, 80)(rng)
                            : std::uniform_int_distribution<size_t>(1, 12)(rng);
    const std::span<const Hand> batch(hands.data() + at, std::min(size, hands.size() - at));
    at += batch.size();
    ASSERT_EQ(app().ingestion().ingest_hands(batch).inserted, static_cast<int64_t>(batch.size()));
    if (!replaced && at > hands.size() / 2) {
      ingest(hand("5", k1015));  // the richer copy of a cached hand
      replaced = true;
    }
    check("after a merge");
  }
  EXPECT_TRUE(replaced);
}

// The latest hand of a player is the last in the order of play: by its stamp read as a date and
// time, then by the numeric id; text order would misplace "9:04" after "10:15" and "99" after
// "100".
TEST(HandIsLater, ByTimeThenNumericId) {
  struct Case {
    std::string_view a_id, a_stamp, b_id, b_stamp;
    bool a_later;
  };
  const Case cases[] = {
      {"1", k1015, "2", k0904, true},
      {"2", k0904, "1", k1015, false},
      {"100", k0904, "99", k0904, true},
      {"99", k0904, "100", k0904, false},
      {"1", k0904, "2", "not a time", false},  // an unreadable stamp comes last
      {"3", "not a time", "2", "no time either", true},
      {"7", "2026/06/25 16:04:33 CET [2026/06/25 10:04:33 ET]", "8", k0930, true},
  };
  for (const Case& c : cases) {
    const auto a = parse_hand(hand(c.a_id, c.a_stamp));
    const auto b = parse_hand(hand(c.b_id, c.b_stamp));
    ASSERT_TRUE(a && b) << c.a_stamp << " / " << c.b_stamp;
    EXPECT_EQ(hand_is_later(*a, *b), c.a_later)
        << c.a_id << " " << c.a_stamp << " vs " << c.b_id << " " << c.b_stamp;
  }
}

}  // namespace
}  // namespace feltwise::api

namespace feltwise::api {
namespace {

// The answer to each kind of database error, made by real SQLite faults on a real file: a
// size limit that the write would pass (as a full disk), a connection that may not write (as a
// read-only folder), another connection holding the lock past the busy timeout. A write on the
// side of a read swallows those three and nothing else.
TEST_F(AppTest, EachDatabaseFaultHasItsAnswer) {
  auto error_of = [&](const std::string& fault, const std::function<void(sqlite3*)>& before = {}) {
    StoreOptions quick;
    quick.busy_timeout_ms = 20;
    Store store = feltwise::open_store(app().config().db_path, quick);
    sqlite3* db = StoreTestAccess::connection(store);
    if (before) before(db);
    EXPECT_EQ(sqlite3_exec(db, fault.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << fault;
    try {
      store.set_note("Bob", std::string(100000, 'x'), "", "t");
    } catch (const StoreError& e) {
      return std::optional<StoreError>(e);
    }
    return std::optional<StoreError>();
  };
  sqlite3* locker = nullptr;
  ASSERT_EQ(sqlite3_open(app().config().db_path.c_str(), &locker), SQLITE_OK);
  struct Case {
    std::string name;
    std::optional<StoreError> error;
    ErrorAnswer want;
  };
  const std::string page_count = [&] {
    Store store = app().open_store();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(StoreTestAccess::connection(store), "PRAGMA page_count", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const std::string n = std::to_string(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    return n;
  }();
  std::vector<Case> cases;
  cases.push_back(
      {"full", error_of("PRAGMA max_page_count = " + page_count), {507, "disk full", false}});
  cases.push_back(
      {"read-only", error_of("PRAGMA query_only = 1"), {503, "the database is read-only", false}});
  ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  cases.push_back({"busy", error_of("SELECT 1"), {503, "", false}});
  sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(locker);
  cases.push_back({"damaged",
                   StoreError("a damaged page", SQLITE_CORRUPT),
                   {500, "Internal Server Error", true}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.error.has_value());
    ErrorAnswer got = store_error_answer(*c.error);
    if (c.name == "busy") {
      EXPECT_NE(got.detail.find("the database is busy"), std::string::npos) << got.detail;
      got.detail.clear();
    }
    EXPECT_EQ(got, c.want);
    const auto side = [&] { return write_on_the_side("a test write", [&] { throw *c.error; }); };
    if (c.want.fault) {
      EXPECT_THROW(side(), StoreError);
    } else {
      LogCapture log;
      EXPECT_FALSE(side());
      EXPECT_NE(log.text().find("a test write was not written"), std::string::npos) << log.text();
    }
  }
}

}  // namespace
}  // namespace feltwise::api
