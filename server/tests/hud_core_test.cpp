// Tests of the HUD core: hand boundaries across chunks, the provisional last hand and its
// replacement, files that grow, shrink, are replaced or rewritten, start with a byte-order mark
// or are cut inside a character, tables shared by files, the table getters, the hero, the
// pending bound (a huge file without line breaks included), the clock behind the recency window
// and the forgetting of idle tables, the live files (the newest recently written ones) and the
// tables they keep recent, and generated sessions fed and read in pieces.
#include "live/hud_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "hand/hand_json.h"
#include "hand/parser.h"
#include "parser_test_support.h"
#include "stats/stats.h"
#include "tailing_cases.h"
#include "temp_folder.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;

// One small hand: the first player posts the small blind, bets the flop and wins; the second
// posts the big blind, calls and folds the flop; everybody else folds preflop.
struct HandSpec {
  std::string id = "1";
  std::string table = "Wezen";
  int max_seats = 6;
  int button = 1;
  std::vector<std::string> players = {"Alice", "Bob", "Carol"};
  std::string hero = "Bob";  // "" for no "Dealt to" line
};

// The hand's text up to, not including, "*** SUMMARY ***".
std::string hand_body(const HandSpec& s) {
  const std::vector<std::string>& p = s.players;
  std::string t =
      "PokerStars Hand #" + s.id + ": Hold'em No Limit ($0.05/$0.10 USD) - 2025/08/02 5:24:53 ET\n";
  t += "Table '" + s.table + "' " + std::to_string(s.max_seats) + "-max Seat #" +
       std::to_string(s.button) + " is the button\n";
  for (size_t i = 0; i < p.size(); ++i) {
    t += "Seat " + std::to_string(i + 1) + ": " + p[i] + " ($10 in chips)\n";
  }
  t += p[0] + ": posts small blind $0.05\n" + p[1] + ": posts big blind $0.10\n";
  t += "*** HOLE CARDS ***\n";
  if (!s.hero.empty()) t += "Dealt to " + s.hero + " [Ah Kd]\n";
  for (size_t i = 2; i < p.size(); ++i) t += p[i] + ": folds\n";
  t += p[0] + ": raises $0.20 to $0.30\n" + p[1] + ": calls $0.20\n";
  t += "*** FLOP *** [Qh Ad Ts]\n" + p[0] + ": bets $0.40\n" + p[1] + ": folds\n";
  t += "Uncalled bet ($0.40) returned to " + p[0] + "\n" + p[0] + " collected $0.57 from pot\n";
  return t;
}

// The hand's summary: the totals (a pot of 60 cents), the board and one line per seat.
std::string hand_summary(const HandSpec& s) {
  std::string t = "*** SUMMARY ***\nTotal pot $0.60 | Rake $0.03\nBoard [Qh Ad Ts]\n";
  for (size_t i = 0; i < s.players.size(); ++i) {
    t += "Seat " + std::to_string(i + 1) + ": " + s.players[i] +
         (i == 0 ? " collected ($0.57)\n" : " folded before Flop\n");
  }
  return t;
}

// The whole hand, followed by blank lines as the client writes them.
std::string hand(const HandSpec& s) { return hand_body(s) + hand_summary(s) + "\n\n\n"; }
std::string hand(std::string id) {
  HandSpec s;
  s.id = std::move(id);
  return hand(s);
}

std::vector<std::string> ids_of(const std::vector<LiveHand>& hands) {
  std::vector<std::string> ids;
  for (const LiveHand& h : hands) ids.emplace_back(h->hand_id());
  return ids;
}

std::vector<std::string> seated_names(const Seating& seating) {
  std::vector<std::string> names;
  for (const auto& [seat, player] : seating) names.push_back(player);
  return names;
}

// A clock the test moves by hand.
struct FakeClock {
  double now = 1000.0;
  HudCore::Clock fn() {
    return [this] { return now; };
  }
};

// Expects `got` to hold the tables of `want`: names, latest seating, button, size, statistics,
// and every seated player's live hands, record for record.
void expect_same_state(const HudCore& got, const HudCore& want) {
  ASSERT_EQ(got.tables(), want.tables());
  for (const std::string& table : want.tables()) {
    SCOPED_TRACE(table);
    EXPECT_EQ(got.table_seating(table), want.table_seating(table));
    EXPECT_EQ(got.table_button(table), want.table_button(table));
    EXPECT_EQ(got.table_max_seats(table), want.table_max_seats(table));
    EXPECT_EQ(got.table_state(table), want.table_state(table));
    for (const auto& [seat, player] : want.table_seating(table)) {
      const std::vector<LiveHand> a = want.live_hands_for(table, player);
      const std::vector<LiveHand> b = got.live_hands_for(table, player);
      ASSERT_EQ(ids_of(b), ids_of(a)) << player;
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(hand_record_json(*b[i]), hand_record_json(*a[i]));
      }
    }
  }
}

// A temporary folder for hand-history files, removed afterwards.
class HudCoreFiles : public ::testing::Test {
 protected:
  fs::path path(std::string_view name) const { return dir_ / name; }
  static void write(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  }
  static void append(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
  }

  TempFolder temp_{"hud_core_test"};
  fs::path dir_ = temp_.path();
};

// ---- Hand boundaries and the provisional last hand ----

TEST(HudCoreFeed, NextHandStartIngestsTheHandBeforeIt) {
  HudCore core;
  const std::string second = hand("2");
  const size_t first_line = second.find('\n') + 1;
  EXPECT_EQ(core.feed(hand("1") + second.substr(0, first_line)), 1);
  EXPECT_EQ(core.feed(second.substr(first_line)), 1);
  EXPECT_EQ(core.feed(hand("3")), 1);  // the complete "2" again, not counted, and "3"
  for (const char* player : {"Alice", "Bob", "Carol"}) {
    EXPECT_EQ(ids_of(core.live_hands_for("Wezen", player)),
              (std::vector<std::string>{"1", "2", "3"}))
        << player;
  }
}

// A hand no table could have dealt is not taken live either, complete or provisional: its
// players collect more than the pot, cash out more than it holds, or a seat has a negative
// stack. The hands around it are.
TEST(HudCoreFeed, ImplausibleHandsAreNotIngested) {
  const std::string ok = hand("1");
  const std::pair<const char*, const char*> edits[] = {
      {"Alice collected $0.57 from pot", "Alice collected $99999.38 from pot"},
      {"Alice collected $0.57 from pot",
       "Bob cashed out the hand for $99999.38\nAlice collected $0.57 from pot"},
      {"Seat 3: Carol ($10 in chips)", "Seat 3: Carol (-$10 in chips)"},
  };
  for (const auto& [from, to] : edits) {
    SCOPED_TRACE(to);
    const std::string bad = parser_test::replace_all(hand("2"), from, to);
    ASSERT_NE(bad, hand("2"));
    HudCore core;
    EXPECT_EQ(core.feed(ok + bad), 1);
    EXPECT_EQ(core.feed(hand("3")), 1);
    EXPECT_EQ(ids_of(core.live_hands_for("Wezen", "Alice")), (std::vector<std::string>{"1", "3"}));
  }
}

TEST(HudCoreFeed, ProvisionalHandIsReplacedInEveryPlayersList) {
  HudCore core;
  const HandSpec spec;
  const std::string summary = hand_summary(spec);
  const size_t marker_line = summary.find('\n') + 1;  // "*** SUMMARY ***" only, no totals yet
  const size_t totals_line = summary.find('\n', marker_line) + 1;
  // A hand is taken once whole: its summary's total has arrived.
  EXPECT_EQ(core.feed(hand_body(spec) + summary.substr(0, marker_line)), 0);
  EXPECT_TRUE(core.live_hands_for("Wezen", "Alice").empty());
  EXPECT_EQ(core.feed(summary.substr(marker_line, totals_line - marker_line)), 1);
  const uint64_t version = core.table_version("Wezen");
  const LiveHand provisional = core.live_hands_for("Wezen", "Alice").at(0);
  EXPECT_EQ(provisional->total_pot_cents(), 60);

  // The rest of the summary replaces it everywhere.
  EXPECT_EQ(core.feed(summary.substr(totals_line)), 0);
  EXPECT_GT(core.table_version("Wezen"), version);  // re-ingestion bumps it too
  const LiveHand complete = core.live_hands_for("Wezen", "Alice").at(0);
  EXPECT_NE(complete, provisional);
  for (const char* player : {"Alice", "Bob", "Carol"}) {
    const std::vector<LiveHand> hands = core.live_hands_for("Wezen", player);
    ASSERT_EQ(hands.size(), 1u) << player;
    EXPECT_EQ(hands[0], complete) << player << ": one shared record";
  }
}

TEST(HudCoreTables, AllHandsHoldsEachHandIdOnceTheEntryMetLastWinning) {
  auto live = [](std::string id) {
    return std::make_shared<const Hand>(*parse_hand(hand(std::move(id))));
  };
  const LiveHand h1 = live("1"), h2 = live("2"), h2_again = live("2"), h3 = live("3");
  TableState table;
  table.player_order = {"Bob", "Alice"};
  table.seats["Alice"] = {h1, h2, h3};
  table.seats["Bob"] = {h2_again};
  const std::vector<LiveHand> all = table.all_hands();
  EXPECT_EQ(ids_of(all), (std::vector<std::string>{"2", "1", "3"}));
  EXPECT_EQ(all[0], h2);
}

TEST(HudCoreFeed, TextBeforeTheFirstHandIsDroppedAndTextWithoutOneIsHeld) {
  HudCore core;
  const std::string h = hand("1");
  const size_t cut = std::string_view("PokerStars Ha").size();
  EXPECT_EQ(core.feed("saved by the client\n"), 0);
  EXPECT_EQ(core.feed("more of it\n" + h.substr(0, cut)), 0);  // a hand start not yet whole
  EXPECT_TRUE(core.tables().empty());
  EXPECT_EQ(core.feed(h.substr(cut)), 1);
  EXPECT_EQ(core.tables(), std::vector<std::string>{"Wezen"});

  // Text that is not a hand start, or a start not at a line start, makes no hand.
  HudCore other;
  EXPECT_EQ(other.feed("x" + hand("2") + " " + hand("3")), 0);
  EXPECT_TRUE(other.tables().empty());
}

TEST(HudCoreFeed, ByteOrderMarksBeforeTheFirstHandAreRemoved) {
  HudCore core;
  EXPECT_EQ(core.feed("\xEF\xBB\xBF\xEF\xBB\xBF" + hand("1")), 1);
  EXPECT_EQ(core.table_seating("Wezen").size(), 3u);
}

TEST(HudCoreFeed, BuffersOfDifferentKeysDoNotMix) {
  HudCore core;
  const std::string h = hand("1");
  EXPECT_EQ(core.feed(h.substr(0, 100), "a"), 0);
  EXPECT_EQ(core.feed(hand("2"), "b"), 1);
  EXPECT_EQ(core.feed(h.substr(100), "a"), 1);
  EXPECT_EQ(core.feed(h.substr(100)), 0);  // the shared buffer holds no hand start
  EXPECT_EQ(ids_of(core.live_hands_for("Wezen", "Bob")), (std::vector<std::string>{"2", "1"}));
}

// ---- The table's latest hand and the getters ----

TEST(HudCoreTables, LatestIngestionDefinesTheSeating) {
  HudCore core;
  HandSpec first;
  first.id = "7";
  first.button = 3;
  first.max_seats = 9;
  HandSpec second;
  second.id = "8";
  second.button = 2;
  second.players = {"Dave", "Alice"};
  EXPECT_EQ(core.feed(hand(first) + hand(second)), 2);
  EXPECT_EQ(core.table_seating("Wezen"), (Seating{{1, "Dave"}, {2, "Alice"}}));
  EXPECT_EQ(core.table_button("Wezen"), 2);
  EXPECT_EQ(core.table_max_seats("Wezen"), 6);

  // The older hand arriving again (say, from a re-read file) takes the seating back.
  EXPECT_EQ(core.feed(hand(first), "again"), 0);
  EXPECT_EQ(seated_names(core.table_seating("Wezen")),
            (std::vector<std::string>{"Alice", "Bob", "Carol"}));
  EXPECT_EQ(core.table_button("Wezen"), 3);
  EXPECT_EQ(core.table_max_seats("Wezen"), 9);
  EXPECT_EQ(ids_of(core.live_hands_for("Wezen", "Alice")), (std::vector<std::string>{"7", "8"}));
  // table_state covers the latest hand's players only.
  const auto stats = core.table_state("Wezen");
  EXPECT_EQ(stats.size(), 3u);
  EXPECT_FALSE(stats.contains("Dave"));
  EXPECT_EQ(stats.at("Alice").hands, 2);
}

TEST(HudCoreTables, TableSizeZeroCountsAsSix) {
  struct Case {
    const char* name;
    int max_seats;
    int32_t recorded;
  };
  const Case cases[] = {{"zero", 0, 6}, {"nine", 9, 9}, {"two", 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HudCore core;
    HandSpec spec;
    spec.max_seats = c.max_seats;
    ASSERT_EQ(core.feed(hand(spec)), 1);
    EXPECT_EQ(core.table_max_seats("Wezen"), c.recorded);
  }
  // A hand without a table line: table "" of size 0, recorded as 6, button 0.
  HudCore core;
  std::string text = hand("5");
  text.erase(text.find("Table '"), text.find("Seat 1") - text.find("Table '"));
  ASSERT_EQ(core.feed(text), 1);
  EXPECT_EQ(core.tables(), std::vector<std::string>{""});
  EXPECT_EQ(core.table_max_seats(""), 6);
  EXPECT_EQ(core.table_button(""), 0);
}

TEST(HudCoreTables, HeroIsAdoptedOnceFromTheFirstHandNamingOne) {
  HudCore core;
  HandSpec none;
  none.id = "1";
  none.hero = "";
  HandSpec bob;
  bob.id = "2";
  HandSpec carol;
  carol.id = "3";
  carol.hero = "Carol";
  EXPECT_EQ(core.feed(hand(none)), 1);
  EXPECT_EQ(core.hero(), "");
  EXPECT_EQ(core.feed(hand(bob)), 1);
  EXPECT_EQ(core.hero(), "Bob");
  EXPECT_EQ(core.feed(hand(carol)), 1);
  EXPECT_EQ(core.hero(), "Bob");

  HudCore given("Zed");
  EXPECT_EQ(given.feed(hand(carol)), 1);
  EXPECT_EQ(given.hero(), "Zed");
}

TEST(HudCoreTables, UnknownTablesAndPlayersGiveEmptyAnswers) {
  HudCore core;
  ASSERT_EQ(core.feed(hand("1")), 1);
  for (const char* table : {"Nowhere", "wezen"}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(core.table_seating(table).empty());
    EXPECT_EQ(core.table_button(table), 0);
    EXPECT_EQ(core.table_max_seats(table), 6);
    EXPECT_EQ(core.table_version(table), 0u);
    EXPECT_TRUE(core.table_state(table).empty());
    EXPECT_TRUE(core.live_hands_for(table, "Alice").empty());
  }
  EXPECT_TRUE(core.live_hands_for("Wezen", "Zed").empty());
}

// ---- Files ----

TEST_F(HudCoreFiles, MissingFileGivesZeroAndChangesNothing) {
  HudCore core;
  EXPECT_EQ(core.poll(path("absent.txt")), 0);
  EXPECT_TRUE(core.tables().empty());
  EXPECT_EQ(core.pending_bytes(), 0u);
}

TEST_F(HudCoreFiles, GrowingFileIsReadFromWhereTheLastPollStopped) {
  HudCore core;
  const fs::path file = path("table.txt");
  write(file, "\xEF\xBB");  // a byte-order mark cut in two
  EXPECT_EQ(core.poll(file), 0);
  append(file, "\xBF" + hand("1") + hand("2"));
  EXPECT_EQ(core.poll(file), 2);  // "2" provisionally
  EXPECT_EQ(core.poll(file), 0);  // nothing new
  append(file, hand("3"));
  EXPECT_EQ(core.poll(file), 1);
  EXPECT_EQ(ids_of(core.live_hands_for("Wezen", "Carol")),
            (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(HudCoreFiles, ShrunkFileIsReadAgainAndItsHandsReplaced) {
  HudCore core;
  const fs::path file = path("table.txt");
  const std::string unfinished = hand_body([] {
    HandSpec s;
    s.id = "4";
    return s;
  }());
  write(file, hand("1") + hand("2") + hand("3") + unfinished);
  EXPECT_EQ(core.poll(file), 3);
  const LiveHand before = core.live_hands_for("Wezen", "Bob").at(0);

  // Replaced by a shorter file: the unfinished hand "4" must not be glued to its start.
  write(file, hand("1") + hand("2"));
  EXPECT_EQ(core.poll(file), 0);
  const std::vector<LiveHand> after = core.live_hands_for("Wezen", "Bob");
  EXPECT_EQ(ids_of(after), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_NE(after[0], before) << "the record read again replaces the old one";
  append(file, hand("5"));
  EXPECT_EQ(core.poll(file), 1);
}

// A file changed under the core: only hands it never saw count as new, once; the tables are
// those of a core fed both texts; and the pending text is the last hand of the new text.
TEST_F(HudCoreFiles, ChangedFileReportsEachNewHandOnce) {
  for (const FileChange& c : file_changes()) {
    SCOPED_TRACE(c.name);
    const fs::path file = path("table.txt");
    write(file, c.before);
    HudCore core;
    HudCore want;
    EXPECT_EQ(core.poll(file), want.feed(c.before, "before"));

    apply_change(c, file, path("new.txt"));
    std::set<std::string> old_ids;
    for (const Hand& h : parse_text(c.before)) old_ids.emplace(h.hand_id());
    int never_seen = 0;
    for (const Hand& h : parse_text(c.after)) {
      if (!old_ids.contains(std::string(h.hand_id()))) ++never_seen;
    }
    const int fresh = core.poll(file);
    EXPECT_EQ(fresh, never_seen);
    EXPECT_EQ(fresh, want.feed(c.after, "after"));
    EXPECT_EQ(core.poll(file), 0);
    expect_same_state(core, want);
    EXPECT_EQ(core.pending_bytes(), split_hand_blocks(c.after).back().size());
  }
}

// A file of megabytes without a line break, read in pieces of a bounded size: the pending text
// stays within its bound, and a hand written after it counts.
TEST_F(HudCoreFiles, HugeFileWithoutLineBreaksCostsBoundedMemory) {
  const CursorLimits limits = small_limits();
  for (const char* start : kHugeLineStarts) {
    SCOPED_TRACE(start);
    const std::string junk = huge_line(start);
    const fs::path file = path("huge.txt");
    write(file, junk);
    HudCore core("", {}, limits);
    EXPECT_EQ(core.poll(file), 0);
    EXPECT_LE(core.pending_bytes(), limits.max_pending_bytes);
    append(file, "\n" + hand("1"));
    EXPECT_EQ(core.poll(file), 1);
    EXPECT_EQ(core.tables(), std::vector<std::string>{"Wezen"});
  }
}

TEST_F(HudCoreFiles, TwoFilesOfOneTableNameShareItsState) {
  HudCore core;
  const fs::path a = path("a.txt");
  const fs::path b = path("b.txt");
  const std::string first = hand("1");
  write(a, first.substr(0, 150));
  write(b, hand("2"));
  EXPECT_EQ(core.poll(a), 0);
  EXPECT_EQ(core.poll(b), 1);
  append(a, first.substr(150));
  EXPECT_EQ(core.poll(a), 1);
  EXPECT_EQ(core.tables(), std::vector<std::string>{"Wezen"});
  EXPECT_EQ(ids_of(core.live_hands_for("Wezen", "Alice")), (std::vector<std::string>{"2", "1"}));
}

// A player's name cut inside a character by a read arrives whole; bytes that are not UTF-8
// become U+FFFD.
TEST_F(HudCoreFiles, CharacterCutByAReadArrivesWhole) {
  HandSpec spec;
  spec.players = {"Zo\xC3\xAB", "\xE6\x9D\x8E\xE6\x98\x8E",
                  "\xF0\x9F\x98\x80"
                  "Ace"};  // Zoë, 李明, 😀Ace
  spec.hero = spec.players[1];
  const std::string text = hand(spec);
  const nlohmann::ordered_json record = hand_record_json(*parse_hand(text));
  const fs::path file = path("table.txt");
  int cases = 0;
  for (size_t cut = 1; cut < text.size(); ++cut) {
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) continue;  // not inside a character
    SCOPED_TRACE(cut);
    ++cases;
    HudCore core;
    const bool has_summary = text.substr(0, cut).find("*** SUMMARY ***") != std::string::npos;
    write(file, text.substr(0, cut));
    EXPECT_EQ(core.poll(file), has_summary ? 1 : 0);
    append(file, text.substr(cut));
    EXPECT_EQ(core.poll(file), has_summary ? 0 : 1);
    EXPECT_EQ(seated_names(core.table_seating("Wezen")), spec.players);
    EXPECT_EQ(core.hero(), spec.players[1]);
    const std::vector<LiveHand> live = core.live_hands_for("Wezen", spec.players[2]);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(hand_record_json(*live[0]), record);
  }
  EXPECT_GT(cases, 20);

  HudCore core;
  HandSpec bad;
  bad.players = {"Alice",
                 "Bo\xFF"
                 "b"};
  bad.hero = "";
  write(file, hand(bad));
  EXPECT_EQ(core.poll(file), 1);
  EXPECT_EQ(seated_names(core.table_seating("Wezen")), (std::vector<std::string>{"Alice",
                                                                                 "Bo\xEF\xBF\xBD"
                                                                                 "b"}));
}

// ---- The pending bound ----

TEST(HudCorePending, TextWithoutAHandStartKeepsOnlyItsEnd) {
  const size_t max = HudCore::kMaxPendingBytes;
  const std::string h = hand("1");
  const size_t cut = std::string_view("PokerStars Ha").size();

  // Many lines: cut at a line start, and a hand start split across feeds still counts.
  HudCore lines;
  std::string chat;
  while (chat.size() < max + 5000) chat += "Alice said, \"nice hand\"\n";
  EXPECT_EQ(lines.feed(chat + h.substr(0, cut), "k"), 0);
  EXPECT_LE(lines.pending_bytes(), max);
  EXPECT_GT(lines.pending_bytes(), max - 100);
  EXPECT_EQ(lines.feed(h.substr(cut), "k"), 1);

  // One endless line of three-byte characters: cut at a character boundary.
  HudCore one_line;
  std::string wide;
  while (wide.size() < max + 1000) wide += "\xE2\x82\xAC";  // €
  EXPECT_EQ(one_line.feed(wide, "k"), 0);
  EXPECT_EQ(one_line.feed(wide.substr(0, 300), "k"), 0);
  EXPECT_LE(one_line.pending_bytes(), max);
  EXPECT_GT(one_line.pending_bytes(), max - 3);
  EXPECT_EQ(one_line.pending_bytes() % 3, 0u);
  EXPECT_EQ(one_line.feed("\n" + h, "k"), 1);
}

TEST(HudCorePending, HandInProgressIsNeverCut) {
  HudCore core;
  HandSpec spec;
  std::string body = hand_body(spec);
  std::string chatter;
  while (chatter.size() < HudCore::kMaxPendingBytes + 5000) chatter += "Carol said, \"hurry up\"\n";
  EXPECT_EQ(core.feed(body + chatter), 0);
  EXPECT_GT(core.pending_bytes(), HudCore::kMaxPendingBytes);
  EXPECT_EQ(core.feed(hand_summary(spec)), 1);
  EXPECT_EQ(seated_names(core.table_seating("Wezen")), spec.players);
  EXPECT_EQ(core.live_hands_for("Wezen", "Alice").at(0)->total_pot_cents(), 60);
}

// ---- Time: the recency window and idle tables ----

TEST(HudCoreClock, RecentTablesAreThoseIngestedWithinTheWindow) {
  FakeClock clock;
  HudCore core("", clock.fn());
  HandSpec a;
  a.id = "1";
  a.table = "A";
  HandSpec b;
  b.id = "2";
  b.table = "B";
  clock.now = 1000;
  ASSERT_EQ(core.feed(hand(a), "a"), 1);
  clock.now = 1300;
  ASSERT_EQ(core.feed(hand(b), "b"), 1);

  clock.now = 1600;
  EXPECT_EQ(core.recent_tables(), (std::vector<std::string>{"A", "B"}));  // "A" exactly 600 s old
  EXPECT_EQ(core.recent_tables(599), std::vector<std::string>{"B"});
  clock.now = 1901;
  EXPECT_TRUE(core.recent_tables().empty());
  EXPECT_EQ(core.tables(), (std::vector<std::string>{"A", "B"}));

  // A re-ingested hand brings its table back; the order stays first-seen.
  clock.now = 2000;
  a.id = "3";
  ASSERT_EQ(core.feed(hand(a), "a"), 1);  // ingests "1" again (complete now) and "3"
  EXPECT_EQ(core.recent_tables(), std::vector<std::string>{"A"});
  clock.now = 2050;
  ASSERT_EQ(core.feed(hand(b), "b"), 0);  // "2" again, not new, but an ingestion
  EXPECT_EQ(core.recent_tables(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(HudCoreFiles, IdleTablesAreForgottenWithTheirHandsAndPendingText) {
  FakeClock clock;
  HudCore core("", clock.fn());
  HandSpec a;
  a.table = "A";
  a.id = "1";
  HandSpec a2 = a;
  a2.id = "2";
  const fs::path file = path("a.txt");
  const std::string unfinished = hand(a2);
  write(file, hand(a) + unfinished.substr(0, 200));
  clock.now = 1000;
  ASSERT_EQ(core.poll(file), 1);
  HandSpec b;
  b.table = "B";
  b.id = "9";
  clock.now = 1400;
  ASSERT_EQ(core.feed(hand(b), "b"), 1);

  clock.now = 1600;
  EXPECT_EQ(core.forget_idle_tables(600), 0u);  // "A" is exactly 600 s old
  EXPECT_GT(core.pending_bytes(), 0u);
  clock.now = 1700;
  EXPECT_EQ(core.forget_idle_tables(600), 1u);
  EXPECT_EQ(core.tables(), std::vector<std::string>{"B"});
  EXPECT_EQ(core.table_version("A"), 0u);
  EXPECT_TRUE(core.live_hands_for("A", "Alice").empty());

  // The file keeps its offset: hand "1" is not read again, and the rest of "2" arrives without
  // its start, so it is dropped. The next hand counts as usual.
  append(file, unfinished.substr(200));
  EXPECT_EQ(core.poll(file), 0);
  EXPECT_EQ(core.tables(), std::vector<std::string>{"B"});
  HandSpec a3 = a;
  a3.id = "3";
  append(file, hand(a3));
  EXPECT_EQ(core.poll(file), 1);
  EXPECT_EQ(core.tables(), (std::vector<std::string>{"B", "A"}));

  // The forgotten ids count as new again; the kept ones do not.
  EXPECT_EQ(core.feed(hand(a) + hand(b), "again"), 1);
}

// ---- Live files: the newest recently written files, and the tables fed from them ----

// Dates `file` `age` before `now`.
void date_file(const fs::path& file, std::chrono::seconds age,
               fs::file_time_type now = fs::file_time_type::clock::now()) {
  fs::last_write_time(file, now - age);
}

// A file per table "T00", "T01" … holding one hand each, written `age(i)` seconds before one
// moment.
template <typename Age>
std::vector<fs::path> table_files(const fs::path& dir, int count, Age age) {
  const fs::file_time_type now = fs::file_time_type::clock::now();
  std::vector<fs::path> files;
  for (int i = 0; i < count; ++i) {
    const std::string name = (i < 10 ? "T0" : "T") + std::to_string(i);
    HandSpec spec;
    spec.id = std::to_string(100 + i);
    spec.table = name;
    files.push_back(dir / (name + ".txt"));
    std::ofstream(files.back(), std::ios::binary) << hand(spec);
    date_file(files.back(), std::chrono::seconds(age(i)), now);
  }
  return files;
}

// Polls the live files of `dir` as the endpoint does and gives the tables they keep recent.
std::vector<std::string> live_tables(HudCore& core, const fs::path& dir) {
  const std::vector<fs::path> files = core.live_files(dir);
  for (const fs::path& file : files) core.poll(file);
  std::vector<std::string> tables = core.recent_tables(HudCore::kRecentSeconds, files);
  std::sort(tables.begin(), tables.end());
  return tables;
}

std::vector<std::string> table_range(int from, int to) {  // "T<from>" … "T<to - 1>"
  std::vector<std::string> names;
  for (int i = from; i < to; ++i) names.push_back((i < 10 ? "T0" : "T") + std::to_string(i));
  return names;
}

// Thirty fresh files (a folder of histories copied in at once): the 24 most recently written
// are live, newest first. A file written again comes back in (once the listing is renewed),
// and the table of the file it pushes out is no longer recent although it was fed a moment ago.
TEST_F(HudCoreFiles, OnlyTheNewestRecentFilesAreLive) {
  const std::vector<fs::path> files = table_files(dir_, 30, [](int i) { return 300 - i; });
  write(path("old.txt"), hand("1"));
  date_file(path("old.txt"), std::chrono::seconds(HudCore::kRecentSeconds + 60));

  FakeClock monotonic;
  HudCore core("", {}, {}, monotonic.fn());
  const std::vector<fs::path> newest(files.rbegin(), files.rbegin() + 24);
  EXPECT_EQ(core.live_files(dir_), newest);
  EXPECT_EQ(live_tables(core, dir_), table_range(6, 30));

  HandSpec again;
  again.id = "200";
  again.table = "T00";
  append(files[0], hand(again));
  date_file(files[0], std::chrono::seconds(0));
  monotonic.now += HudCore::kListingSeconds;
  EXPECT_EQ(core.live_files(dir_), newest) << "an aged listing is renewed beside the poll";
  core.settle_listing();
  const std::vector<fs::path> live = core.live_files(dir_);
  ASSERT_EQ(live.size(), 24u);
  EXPECT_EQ(live.front(), files[0]);
  EXPECT_EQ(live.back(), files[7]);
  std::vector<std::string> want = table_range(7, 30);
  want.insert(want.begin(), "T00");
  EXPECT_EQ(live_tables(core, dir_), want);
  EXPECT_EQ(core.recent_tables().size(), 25u) << "T06 was fed in the window";
}

// Files written at the same time are taken in path order, so the live set never flickers.
TEST_F(HudCoreFiles, FilesWrittenAtOneTimeAreTakenInPathOrder) {
  // Ten files of the newest second, twenty of an older one: the ten and the first 14 of the
  // twenty by path.
  const std::vector<fs::path> files =
      table_files(dir_, 30, [](int i) { return i < 20 ? 200 : 100; });
  HudCore core;
  std::vector<fs::path> want(files.begin() + 20, files.end());
  want.insert(want.end(), files.begin(), files.begin() + 14);
  for (int round = 0; round < 3; ++round) EXPECT_EQ(core.live_files(dir_), want) << round;
}

// The folder is listed once a second at most: within the second a poll gets the last listing
// while files were only written to; after it, the poll goes on with the last listing while a
// new one is made beside it. A file added or removed, another folder or another age is listed
// at once.
TEST_F(HudCoreFiles, ListingIsReusedWithinASecondAndRenewedAfter) {
  const std::vector<fs::path> files = table_files(dir_, 26, [](int i) { return 300 - i; });
  const std::vector<fs::path> first(files.rbegin(), files.rbegin() + 24);  // T25 … T02
  FakeClock monotonic;
  HudCore core("", {}, {}, monotonic.fn());
  EXPECT_EQ(core.live_files(dir_), first);
  core.settle_listing();  // nothing being made: returns at once

  // T00 written again: its folder is not, so the listing stands for the rest of the second.
  date_file(files[0], std::chrono::seconds(0));
  monotonic.now += HudCore::kListingSeconds - 0.01;
  EXPECT_EQ(core.live_files(dir_), first);
  monotonic.now += 0.01;
  EXPECT_EQ(core.live_files(dir_), first) << "the poll goes on while the listing is renewed";
  core.settle_listing();
  std::vector<fs::path> renewed = core.live_files(dir_);
  ASSERT_EQ(renewed.size(), 24u);
  EXPECT_EQ(renewed.front(), files[0]) << "renewed after the second";
  EXPECT_EQ(renewed.back(), files[3]);

  // A file added or removed writes the folder: listed again at once, within the second.
  fs::remove(files[25]);
  write(path("new.txt"), hand("900"));
  renewed = core.live_files(dir_);
  ASSERT_EQ(renewed.size(), 24u);
  EXPECT_EQ(std::set<fs::path>(renewed.begin(), renewed.begin() + 2),
            (std::set<fs::path>{files[0], path("new.txt")}));
  EXPECT_EQ(std::count(renewed.begin(), renewed.end(), files[25]), 0) << "T25 is gone";
  EXPECT_EQ(renewed.back(), files[3]);

  // A renewal begun before a listing made at once is dropped when it is done.
  monotonic.now += HudCore::kListingSeconds;
  EXPECT_EQ(core.live_files(dir_), renewed);  // begins a renewal
  write(path("newer.txt"), hand("901"));
  const std::vector<fs::path> now_listed = core.live_files(dir_);  // the folder changed
  EXPECT_EQ(std::count(now_listed.begin(), now_listed.end(), path("newer.txt")), 1);
  core.settle_listing();
  EXPECT_EQ(core.live_files(dir_), now_listed);

  fs::create_directory(path("other"));
  EXPECT_TRUE(core.live_files(path("other")).empty()) << "another folder is listed at once";
  const std::vector<fs::path> younger = core.live_files(dir_, 297);
  EXPECT_EQ(younger.size(), 24u) << "another age is listed at once";
  EXPECT_EQ(std::count(younger.begin(), younger.end(), files[3]), 0);
}

TEST_F(HudCoreFiles, LiveFilesOfAFileOrAMissingLocation) {
  HudCore core;
  const fs::path file = path("one.txt");
  write(file, hand("1"));
  date_file(file, std::chrono::hours(5));  // a named file counts whatever its age
  EXPECT_EQ(core.live_files(file), std::vector<fs::path>{file});
  EXPECT_TRUE(core.live_files(path("absent")).empty());
  EXPECT_TRUE(core.live_files(dir_).empty());  // the folder's only file is old
}

// ---- Generated sessions ----

// The statistics of each seated player are those of compute_player_stats over the same hands.
TEST(HudCoreGenerated, TableStateIsThePlayerStatsOfTheLiveHands) {
  gen::GenOptions options;
  options.seed = 11;
  options.hands = 300;
  options.tables = 3;
  const std::string text = gen::generate_text(options);
  const std::vector<Hand> parsed = parse_text(text);
  HudCore core;
  EXPECT_EQ(core.feed(text), static_cast<int>(parsed.size()));
  ASSERT_EQ(core.tables().size(), 3u);
  for (const std::string& table : core.tables()) {
    SCOPED_TRACE(table);
    const auto stats = core.table_state(table);
    std::set<std::string> latest;
    for (const auto& [seat, player] : core.table_seating(table)) latest.insert(player);
    std::set<std::string> keys;
    for (const auto& [player, s] : stats) keys.insert(player);
    EXPECT_EQ(keys, latest);
    for (const auto& [player, s] : stats) {
      std::vector<const Hand*> refs;
      for (const Hand& h : parsed) {
        if (h.table() == table && is_seated(h, Name::intern(player))) refs.push_back(&h);
      }
      EXPECT_EQ(s, compute_player_stats(refs, player)) << player;
      EXPECT_EQ(s.hands, static_cast<int64_t>(refs.size())) << player;
    }
  }
}

// The client's files (byte-order marks, CR LF line ends, multi-byte names) written in random
// pieces and polled after each give the same hands as polling each file once, and those are
// the parser's hands of the files.
TEST_F(HudCoreFiles, GeneratedFilesPolledInPiecesGiveTheHandsOfTheWholeFiles) {
  gen::GenOptions options;
  options.seed = 5;
  options.hands = 240;
  options.tables = 3;
  options.hero = "Ren\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // "René€😀"
  const gen::GenResult generated = gen::generate(options, dir_ / "client");

  HudCore whole;
  HudCore pieces;
  CursorLimits tiny;
  tiny.piece_bytes = 97;  // reads cut inside hands, lines and characters
  HudCore small_reads("", {}, tiny);
  std::map<std::string, nlohmann::ordered_json> expected;  // hand id → record
  int whole_new = 0;
  int pieces_new = 0;
  int small_reads_new = 0;
  std::mt19937 rng(3);
  std::uniform_int_distribution<size_t> piece(1, 3000);
  for (const fs::path& source : generated.files) {
    for (const Hand& h : parse_file(source))
      expected[std::string(h.hand_id())] = hand_record_json(h);
    whole_new += whole.poll(source);
    small_reads_new += small_reads.poll(source);
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fs::path copy = path(source.filename().string());
    write(copy, "");
    for (size_t at = 0; at < bytes.size();) {
      const size_t n = std::min(piece(rng), bytes.size() - at);
      append(copy, std::string_view(bytes).substr(at, n));
      at += n;
      pieces_new += pieces.poll(copy);
    }
  }
  EXPECT_EQ(whole_new, static_cast<int>(expected.size()));
  EXPECT_EQ(pieces_new, whole_new);
  EXPECT_EQ(small_reads_new, whole_new);
  EXPECT_EQ(pieces.hero(), options.hero);
  expect_same_state(pieces, whole);
  expect_same_state(small_reads, whole);

  std::set<std::string> seen;
  for (const std::string& table : whole.tables()) {
    SCOPED_TRACE(table);
    for (const auto& [seat, player] : whole.table_seating(table)) {
      for (const LiveHand& hand : whole.live_hands_for(table, player)) {
        EXPECT_EQ(hand_record_json(*hand), expected.at(std::string(hand->hand_id())));
        seen.emplace(hand->hand_id());
      }
    }
  }
  EXPECT_EQ(seen.size(), expected.size());  // the hero sits at every table
}

}  // namespace
}  // namespace feltwise
