// Tests of the dashboard distributions: small hands written as hand-history text (or built field
// by field where only the money and the stamp matter), and consistency checks over the real
// histories of the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "corpus_hands.h"
#include "hand/parser.h"
#include "stats/graphs.h"
#include "stats/ledger.h"

namespace feltwise {
namespace {

Name n(std::string_view text) { return Name::intern(text); }

// A hand at a table of `seats` seats with the button on the last seat: players S1, S2, … in
// seats 1, 2, …, except that "Hero" sits in seat `hero_seat`. Blinds $0.05/$0.10 (no posts are
// written: `body` holds every line after the seats, from the posts to the last collection). The
// summary gives a total pot of `pot` and the board `board` when not empty.
Hand table_hand(int seats, int hero_seat, std::string_view body, std::string_view pot = "$1",
                std::string_view board = "") {
  std::string t =
      "PokerStars Hand #7001: Hold'em No Limit ($0.05/$0.10 USD) - 2026/06/25 21:04:33 ET\n"
      "Table 'Wezen' " +
      std::to_string(seats) + "-max Seat #" + std::to_string(seats) + " is the button\n";
  for (int s = 1; s <= seats; ++s)
    t += "Seat " + std::to_string(s) + ": " +
         (s == hero_seat ? std::string("Hero") : "S" + std::to_string(s)) + " ($10 in chips)\n";
  t += body;
  t += "*** SUMMARY ***\nTotal pot " + std::string(pot) + " | Rake $0\n";
  if (!board.empty()) t += "Board [" + std::string(board) + "]\n";
  // Its betting lines, not its money, are under test: its chips need not add up, so it is
  // parsed as one hand rather than taken whole.
  std::optional<Hand> hand = parse_hand(t);
  EXPECT_TRUE(hand.has_value()) << t;
  return hand ? std::move(*hand) : Hand();
}

// A hand built field by field: Hero alone in seat 1 with a net of `net_cents` (all collected,
// nothing invested), big blind `bb_cents`, stamp `stamp` and total pot `pot_cents`.
Hand money_hand(int64_t net_cents, int64_t bb_cents,
                std::string_view stamp = "2026/06/25 21:04:33 ET", int64_t pot_cents = 0) {
  HandBuilder b;
  b.hand_id = "9001";
  b.bb_cents = bb_cents;
  b.sb_cents = bb_cents / 2;
  b.datetime_et = std::string(stamp);
  b.max_seats = 6;
  b.button_seat = 1;
  b.seats = {Seat{1, n("Hero"), 1000}};
  b.hero = n("Hero");
  if (net_cents != 0) {
    EXPECT_TRUE(HandBuilder::add_amount(b.collected_cents, n("Hero"), net_cents));
  }
  b.total_pot_cents = pot_cents;
  return b.build();
}

std::vector<const Hand*> refs(const std::vector<Hand>& hands) { return hand_refs(hands); }

template <typename Row>
std::string rows_json(const std::vector<Row>& rows) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const Row& r : rows) out.push_back(to_json(r));
  return dump_json(out);
}

// Hero folds preflop as the big blind, losing 0.1 big blinds ($0.10 at $0.10).
constexpr std::string_view kHeroFoldsBlind =
    "Hero: posts big blind $0.10\n*** HOLE CARDS ***\nDealt to Hero [2c 7d]\nS1: raises $0.20 to "
    "$0.30\n"
    "Hero: folds\n";

TEST(Graphs, NoHandsGiveZeroRows) {
  const std::vector<const Hand*> none;
  EXPECT_EQ(
      rows_json(winnings_by_position(none, "Hero")),
      R"([{"position":"EP","showdown_bb":0.0,"nonshowdown_bb":0.0,"total_bb":0.0,"hands":0},)"
      R"({"position":"MP","showdown_bb":0.0,"nonshowdown_bb":0.0,"total_bb":0.0,"hands":0},)"
      R"({"position":"CO","showdown_bb":0.0,"nonshowdown_bb":0.0,"total_bb":0.0,"hands":0},)"
      R"({"position":"BTN","showdown_bb":0.0,"nonshowdown_bb":0.0,"total_bb":0.0,"hands":0},)"
      R"({"position":"SB","showdown_bb":0.0,"nonshowdown_bb":0.0,"total_bb":0.0,"hands":0},)"
      R"({"position":"BB","showdown_bb":0.0,"nonshowdown_bb":0.0,"total_bb":0.0,"hands":0}])");
  EXPECT_EQ(
      rows_json(max_street_distribution(none, "Hero")),
      R"([{"street":"Preflop","count":0},{"street":"Flop","count":0},{"street":"Turn","count":0},)"
      R"({"street":"River","count":0},{"street":"Showdown","count":0}])");
  const auto hours = winnings_by_hour(none, "Hero");
  ASSERT_EQ(hours.size(), 24u);
  for (int h = 0; h < 24; ++h) EXPECT_EQ(hours[h], (HourWinnings{h, 0.0, 0}));
  EXPECT_EQ(dump_json(to_json(hours[23])), R"({"hour":23,"bb":0.0,"hands":0})");
  EXPECT_TRUE(showdown_by_strength(none, "Hero").empty());
  EXPECT_EQ(
      rows_json(pot_size_distribution(none, "Hero")),
      R"([{"range":"0-2","count":0},{"range":"2-4","count":0},{"range":"4-8","count":0},)"
      R"({"range":"8-15","count":0},{"range":"15-25","count":0},{"range":"25-40","count":0},)"
      R"({"range":"40-60","count":0},{"range":"60-100","count":0},{"range":"100-200","count":0},)"
      R"({"range":"200+","count":0}])");
}

TEST(Graphs, UnknownOrUnseatedHeroCountsNothing) {
  const std::vector<Hand> hands = {table_hand(6, 2, kHeroFoldsBlind), money_hand(500, 100)};
  for (const std::string_view who : {"Nobody Ever Seen Here", "S1x"}) {
    for (const auto& row : winnings_by_position(refs(hands), who)) EXPECT_EQ(row.hands, 0) << who;
    for (const auto& row : max_street_distribution(refs(hands), who))
      EXPECT_EQ(row.count, 0) << who;
    for (const auto& row : winnings_by_hour(refs(hands), who)) EXPECT_EQ(row.hands, 0) << who;
    for (const auto& row : pot_size_distribution(refs(hands), who)) EXPECT_EQ(row.count, 0) << who;
    EXPECT_TRUE(showdown_by_strength(refs(hands), who).empty());
  }
  // S3 is seated in the six-seat hand only.
  int64_t seen = 0;
  for (const auto& row : max_street_distribution(refs(hands), "S3")) seen += row.count;
  EXPECT_EQ(seen, 1);
}

// Labels of tables of several sizes fold into the six chart rows; MP2 (over ten seats) is left out.
TEST(Graphs, PositionsFoldIntoSixRows) {
  struct Case {
    int seats;
    int hero_seat;
    std::string_view row;  // "" when the hand is skipped
  };
  const Case cases[] = {
      {9, 3, "EP"},                                                             // UTG
      {9, 4, "EP"},                                                             // UTG1
      {9, 5, "MP"},                                                             // MP
      {9, 6, "MP"},                                                             // MP1
      {9, 7, "MP"},                                                             // LJ
      {9, 8, "CO"},                                                             // HJ
      {9, 9, "BTN"}, {9, 1, "SB"},  {9, 2, "BB"}, {10, 9, "CO"},                // CO
      {6, 3, "EP"},  {6, 4, "MP"},  {6, 5, "CO"}, {6, 6, "BTN"}, {4, 3, "EP"},  // UTG of four seats
      {2, 1, "BB"},  // heads-up: the seat after the button is the big blind
      {2, 2, "BTN"}, {3, 3, "BTN"},
  };
  for (const Case& c : cases) {
    const std::vector<Hand> hands = {table_hand(c.seats, c.hero_seat, kHeroFoldsBlind)};
    const auto rows = winnings_by_position(refs(hands), "Hero");
    ASSERT_EQ(rows.size(), 6u);
    std::string got;
    for (const auto& r : rows)
      if (r.hands == 1) {
        got += r.position;
      } else {
        EXPECT_EQ(r.hands, 0);
      }
    EXPECT_EQ(got, c.row) << c.seats << " seats, hero in seat " << c.hero_seat;
  }
}

TEST(Graphs, TableOverTenSeatsSkipsItsExtraMiddleSeat) {
  // Eleven seats: SB BB UTG UTG1 MP MP1 MP2 LJ HJ CO BTN; seat 7 is MP2, seat 8 LJ.
  for (const auto& [seat, want] : std::map<int, int64_t>{{7, 0}, {8, 1}}) {
    const std::vector<Hand> hands = {table_hand(11, seat, kHeroFoldsBlind)};
    ASSERT_EQ(hands.front().seats().size(), 11u);
    EXPECT_EQ(winnings_by_position(refs(hands), "Hero")[1].hands, want) << seat;  // MP row
    // The distributions that do not depend on the position still count the hand.
    EXPECT_EQ(max_street_distribution(refs(hands), "Hero")[0].count, 1);
  }
}

TEST(Graphs, PositionNetSplitsByShowdown) {
  // Button hero: wins $0.30 net at showdown in one hand, loses $0.10 without one in another, and
  // in a third shows his cards after everybody folded (a show counts as a showdown too).
  const std::vector<Hand> hands = {
      table_hand(
          6, 6,
          "S1: posts small blind $0.05\nS2: posts big blind $0.10\n*** HOLE CARDS ***\n"
          "Dealt to Hero [Ah Ad]\nHero: raises $0.20 to $0.30\nS1: folds\nS2: calls $0.20\n"
          "*** FLOP *** [2c 7d Th]\nS2: checks\nHero: checks\n*** TURN *** [2c 7d Th] [3s]\n"
          "S2: checks\nHero: checks\n*** RIVER *** [2c 7d Th 3s] [9c]\nS2: checks\nHero: checks\n"
          "*** SHOW DOWN ***\nHero: shows [Ah Ad] (a pair of Aces)\nS2: mucks hand\n"
          "Hero collected $0.65 from pot\n",
          "$0.65", "2c 7d Th 3s 9c"),
      table_hand(6, 6,
                 "S1: posts small blind $0.05\nS2: posts big blind $0.10\n*** HOLE CARDS ***\n"
                 "Dealt to Hero [Kh Qd]\nHero: raises $0.10 to $0.20\nS1: folds\nS2: raises $0.40 "
                 "to $0.60\n"
                 "Hero: folds\nUncalled bet ($0.40) returned to S2\nS2 collected $0.45 from pot\n",
                 "$0.45"),
      table_hand(6, 6,
                 "S1: posts small blind $0.05\nS2: posts big blind $0.10\n*** HOLE CARDS ***\n"
                 "Dealt to Hero [Jh Jd]\nHero: raises $0.20 to $0.30\nS1: folds\nS2: folds\n"
                 "Uncalled bet ($0.20) returned to Hero\nHero collected $0.25 from pot\n"
                 "Hero: shows [Jh Jd]\n",
                 "$0.25"),
  };
  ASSERT_EQ(net_cents(hands[0], n("Hero")), 35);
  ASSERT_EQ(net_cents(hands[1], n("Hero")), -20);
  ASSERT_EQ(net_cents(hands[2], n("Hero")), 15);
  const auto rows = winnings_by_position(refs(hands), "Hero");
  EXPECT_EQ(
      dump_json(to_json(rows[3])),
      R"({"position":"BTN","showdown_bb":5.0,"nonshowdown_bb":-2.0,"total_bb":3.0,"hands":3})");
  for (size_t i = 0; i < rows.size(); ++i)
    if (i != 3) {
      EXPECT_EQ(rows[i].hands, 0);
    }
  // The big blind S2 lost $0.30 at showdown, won $0.25 net and lost his $0.10 blind without one.
  EXPECT_EQ(winnings_by_position(refs(hands), "S2")[5],
            (PositionWinnings{"BB", -3.0, 1.5, -1.5, 3}));
}

TEST(Graphs, RowsRoundOnlyWhenBuilt) {
  // 0.04 big blinds at showdown and 0.04 without one: each rounds to 0.0, their sum to 0.1.
  // Three hands of 0.05 add up to 0.15000000000000002, which rounds up to 0.2 only because the
  // sum is kept unrounded.
  std::vector<Hand> hands;
  for (int i = 0; i < 3; ++i) hands.push_back(money_hand(5, 100));
  const auto hours = winnings_by_hour(refs(hands), "Hero");
  EXPECT_EQ(hours[21], (HourWinnings{21, 0.2, 3}));
  const auto pos = winnings_by_position(refs(hands), "Hero");  // the lone hero is the button
  EXPECT_EQ(pos[3], (PositionWinnings{"BTN", 0.0, 0.2, 0.2, 3}));

  std::vector<Hand> mixed = {money_hand(4, 100), money_hand(4, 100)};
  // Make the second one a showdown hand: built with Hero at showdown.
  HandBuilder b;
  b.hand_id = "9002";
  b.bb_cents = 100;
  b.datetime_et = "2026/06/25 21:04:33 ET";
  b.button_seat = 1;
  b.seats = {Seat{1, n("Hero"), 1000}};
  b.showdown_players = {n("Hero")};
  ASSERT_TRUE(HandBuilder::add_amount(b.collected_cents, n("Hero"), 4));
  mixed[1] = b.build();
  EXPECT_EQ(winnings_by_position(refs(mixed), "Hero")[3],
            (PositionWinnings{"BTN", 0.0, 0.0, 0.1, 2}));
  EXPECT_EQ(winnings_by_hour(refs(mixed), "Hero")[21], (HourWinnings{21, 0.1, 2}));
}

TEST(Graphs, ZeroBigBlindCountsCents) {
  const std::vector<Hand> hands = {money_hand(250, 0), money_hand(-40, 0), money_hand(100, 50)};
  EXPECT_EQ(winnings_by_hour(refs(hands), "Hero")[21], (HourWinnings{21, 212.0, 3}));
  EXPECT_EQ(winnings_by_position(refs(hands), "Hero")[3],
            (PositionWinnings{"BTN", 0.0, 212.0, 212.0, 3}));
}

TEST(Graphs, MaxStreetByShowdownThenBoard) {
  const std::string deal = "*** HOLE CARDS ***\nDealt to Hero [2c 3d]\n";
  const std::string flop = "*** FLOP *** [Ah Kh Qh]\n";
  const std::string turn = "*** TURN *** [Ah Kh Qh] [Jh]\n";
  const std::string river = "*** RIVER *** [Ah Kh Qh Jh] [4s]\n";
  struct Case {
    const char* name;
    std::string body;
    std::string_view street;
  };
  const Case cases[] = {
      {"everybody folds to the big blind", deal + "S1: folds\nS2: folds\n", "Preflop"},
      {"ends on the flop", deal + flop + "S1: bets $1\nS2: folds\n", "Flop"},
      {"ends on the turn", deal + flop + turn + "S1: bets $1\nS2: folds\n", "Turn"},
      {"ends on the river without a show", deal + flop + turn + river + "S1: bets $1\nS2: folds\n",
       "River"},
      {"ends on the turn but a player shows his cards",
       deal + flop + turn + "S1: bets $1\nS2: folds\nS1: shows [As Ad]\n", "Showdown"},
      {"the hero folded preflop; two others reach showdown, one mucking",
       deal + "Hero: folds\n" + flop + turn + river +
           "*** SHOW DOWN ***\nS1: shows [As Ad]\nS2: mucks hand\n",
       "Showdown"},
      {"a muck alone is a showdown", deal + flop + "*** SHOW DOWN ***\nS2: mucks hand\n",
       "Showdown"},
  };
  for (const Case& c : cases) {
    const std::vector<Hand> hands = {table_hand(6, 3, c.body)};
    std::string got;
    for (const auto& row : max_street_distribution(refs(hands), "Hero"))
      if (row.count == 1) {
        got += row.street;
      } else {
        EXPECT_EQ(row.count, 0) << c.name;
      }
    EXPECT_EQ(got, c.street) << c.name;
  }
}

TEST(Graphs, HourFromTheStampsSecondWord) {
  struct Case {
    std::string_view stamp;
    int hour;  // -1: skipped
  };
  const Case cases[] = {
      {"2026/06/25 21:04:33 ET", 21},
      {"2026/06/25 7:04:33 ET", 7},
      {"2026/06/25 00:59:59 ET", 0},
      {"2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET]", 11},  // the time written first
      {"  2026/06/25   23:00:00", 23},                          // runs of blanks separate words
      {"2026/06/25 9", 9},                                      // no colon: the whole word
      {"2026/06/25", -1},
      {"", -1},
      {"2026/06/25 24:00:00 ET", -1},
      {"2026/06/25 x1:00:00 ET", -1},
      {"2026/06/25 :10:00 ET", -1},
      {"2026/06/25 -1:00:00 ET", -1},
      {"2026/06/25 123456789012345678901:00 ET", -1},
  };
  for (const Case& c : cases) {
    const std::vector<Hand> hands = {money_hand(30, 10, c.stamp)};
    const auto rows = winnings_by_hour(refs(hands), "Hero");
    ASSERT_EQ(rows.size(), 24u);
    int got = -1;
    for (const auto& r : rows)
      if (r.hands == 1) {
        EXPECT_EQ(r.bb, 3.0) << c.stamp;
        got = r.hour;
      }
    EXPECT_EQ(got, c.hour) << c.stamp;
  }
}

TEST(Graphs, PotRangesIncludeTheirLowerEdge) {
  struct Case {
    int64_t pot_cents;
    int64_t bb_cents;
    std::string_view range;
  };
  const Case cases[] = {
      {0, 10, "0-2"},          {19, 10, "0-2"},
      {20, 10, "2-4"},         {39, 10, "2-4"},
      {40, 10, "4-8"},         {150, 10, "15-25"},
      {999, 10, "60-100"},     {1000, 10, "100-200"},
      {19999, 100, "100-200"}, {20000, 100, "200+"},
      {5000000, 100, "200+"},  {150, 0, "100-200"},  // a zero big blind leaves the pot in cents
      {-5, 10, "0-2"},
  };
  for (const Case& c : cases) {
    const std::vector<Hand> hands = {
        money_hand(0, c.bb_cents, "2026/06/25 21:04:33 ET", c.pot_cents)};
    std::string got;
    for (const auto& row : pot_size_distribution(refs(hands), "Hero"))
      if (row.count == 1) got += row.range;
    EXPECT_EQ(got, c.range) << c.pot_cents << " at " << c.bb_cents;
  }
}

// A heads-up showdown: Hero (seat 1, big blind) holds `hero_cards`, S2 (button, small blind)
// shows `villain`, on `board` (five cards). Hero collects `hero_collects` (may be "").
Hand showdown(std::string_view hero_cards, std::string_view villain, std::string_view board,
              bool hero_wins) {
  std::string body =
      "S2: posts small blind $0.05\nHero: posts big blind $0.10\n*** HOLE CARDS ***\n"
      "Dealt to Hero [" +
      std::string(hero_cards) +
      "]\nS2: raises $0.90 to $1\nHero: calls $0.90\n"
      "*** FLOP *** [" +
      std::string(board.substr(0, 8)) + "]\n*** TURN *** [" + std::string(board.substr(0, 8)) +
      "] [" + std::string(board.substr(9, 2)) + "]\n*** RIVER *** [" +
      std::string(board.substr(0, 11)) + "] [" + std::string(board.substr(12, 2)) +
      "]\n*** SHOW DOWN ***\nHero: shows [" + std::string(hero_cards) + "]\nS2: shows [" +
      std::string(villain) + "]\n" + (hero_wins ? "Hero" : "S2") + " collected $2 from pot\n";
  return table_hand(2, 1, body, "$2", board);
}

TEST(Graphs, ShowdownByStrength) {
  const std::vector<Hand> hands = {
      // Two pair (kings and sevens) loses to a set: -10 big blinds.
      showdown("Kh 7c", "2d 2s", "Kd 7d 2h 9s 3c", false),
      // Another two pair wins: +10.
      showdown("Ah 9c", "Kc Qc", "Ad 9d 4h 5s Jc", true),
      // A flush wins; a high card loses.
      showdown("Ah 3h", "Kd Qc", "5h 8h Jh 2c 2d", true),
      showdown("Ah 3c", "Kd Qc", "5h 8d Jh 2c 7s", false),
      // A straight flush wins.
      showdown("9h Th", "As Ad", "Jh Qh Kh 2c 2d", true),
  };
  ASSERT_EQ(net_cents(hands[0], n("Hero")), -100);
  EXPECT_EQ(rows_json(showdown_by_strength(refs(hands), "Hero")),
            R"([{"hand_class":"High Card","won_bb":0.0,"lost_bb":-10.0,"count":1},)"
            R"({"hand_class":"Two Pair","won_bb":10.0,"lost_bb":-10.0,"count":2},)"
            R"({"hand_class":"Flush","won_bb":10.0,"lost_bb":0.0,"count":1},)"
            R"({"hand_class":"Straight Flush","won_bb":10.0,"lost_bb":0.0,"count":1}])");
  // The villain was at every showdown, but the class always comes from the hand's own hole
  // cards (the history's hero), so his rows repeat the hero's classes with his money.
  EXPECT_EQ(rows_json(showdown_by_strength(refs(hands), "S2")),
            R"([{"hand_class":"High Card","won_bb":10.0,"lost_bb":0.0,"count":1},)"
            R"({"hand_class":"Two Pair","won_bb":10.0,"lost_bb":-10.0,"count":2},)"
            R"({"hand_class":"Flush","won_bb":0.0,"lost_bb":-10.0,"count":1},)"
            R"({"hand_class":"Straight Flush","won_bb":0.0,"lost_bb":-10.0,"count":1}])");
}

TEST(Graphs, ShowdownByStrengthSkipsUnusableCards) {
  const std::string deal =
      "S2: posts small blind $0.05\nHero: posts big blind $0.10\n*** HOLE CARDS ***\n";
  struct Case {
    const char* name;
    std::string body;
    std::string board;
  };
  const Case cases[] = {
      {"all-in preflop with no board dealt",
       deal + "Dealt to Hero [Ah Ad]\nS2: raises $9.90 to $10 and is all-in\nHero: calls $9.90\n"
              "*** SHOW DOWN ***\nHero: shows [Ah Ad]\nS2: shows [Kh Kd]\nHero collected $20 from "
              "pot\n",
       ""},
      {"hero at showdown without known hole cards, three board cards",
       deal + "S2: raises $0.90 to $1\nHero: calls $0.90\n*** FLOP *** [2c 7d Th]\n"
              "*** SHOW DOWN ***\nHero: mucks hand\nS2 collected $2 from pot\n",
       "2c 7d Th"},
      {"hero not at showdown",
       deal + "Dealt to Hero [Ah Ad]\nS2: raises $0.90 to $1\nHero: folds\nS2 collected $0.20 from "
              "pot\n",
       ""},
      {"a hole card repeated on the board",
       deal + "Dealt to Hero [Ah Ad]\nS2: raises $0.90 to $1\nHero: calls $0.90\n*** FLOP *** [Ah "
              "7d Th]\n"
              "*** TURN *** [Ah 7d Th] [3s]\n*** RIVER *** [Ah 7d Th 3s] [9c]\n*** SHOW DOWN ***\n"
              "Hero: shows [Ah Ad]\nHero collected $2 from pot\n",
       "Ah 7d Th 3s 9c"},
  };
  for (const Case& c : cases) {
    const std::vector<Hand> hands = {table_hand(2, 1, c.body, "$2", c.board)};
    EXPECT_TRUE(showdown_by_strength(refs(hands), "Hero").empty()) << c.name;
  }
}

// ---- consistency over real histories ----

// Every distribution accounts for each seated hand once, and the money charts add up to the
// hero's total net in big blinds, for every history owner of the corpus (Hold'em, Omaha, draw and
// stud hands alike, whose hole cards the strength chart must skip or rate without failing).
TEST(Graphs, CorpusTotalsAgree) {
  const std::vector<Hand> hands = corpus_hands();
  ASSERT_FALSE(hands.empty());
  std::set<std::string> owners;
  for (const Hand& h : hands)
    if (!h.hero().empty()) owners.insert(std::string(h.hero().str()));
  ASSERT_GT(owners.size(), 1u);
  const std::vector<const Hand*> all = refs(hands);
  int64_t strength_rows = 0, hours_complete = 0;
  for (const std::string& owner : owners) {
    const Name me = n(owner);
    int64_t seated = 0, showdowns = 0;
    double net_bb = 0.0;
    for (const Hand* h : all) {
      if (!is_seated(*h, me)) continue;
      ++seated;
      net_bb += static_cast<double>(net_cents(*h, me)) /
                static_cast<double>(h->bb_cents() == 0 ? 1 : h->bb_cents());
      if (contains(h->showdown_players(), me) || !h->shown_cards_of(me).empty()) ++showdowns;
    }
    int64_t streets = 0, pots = 0, hour_hands = 0, position_hands = 0, strength = 0;
    double hour_bb = 0.0;
    for (const auto& r : max_street_distribution(all, owner)) streets += r.count;
    for (const auto& r : pot_size_distribution(all, owner)) pots += r.count;
    for (const auto& r : winnings_by_hour(all, owner)) {
      hour_hands += r.hands;
      hour_bb += r.bb;
    }
    for (const auto& r : winnings_by_position(all, owner)) {
      position_hands += r.hands;
      EXPECT_NEAR(r.total_bb, r.showdown_bb + r.nonshowdown_bb, 0.1 + 1e-9) << owner;
    }
    for (const auto& r : showdown_by_strength(all, owner)) {
      strength += r.count;
      EXPECT_GT(r.count, 0);
      EXPECT_GE(r.won_bb, 0.0);
      EXPECT_LE(r.lost_bb, 0.0);
    }
    strength_rows += strength;
    EXPECT_EQ(streets, seated) << owner;
    EXPECT_EQ(pots, seated) << owner;
    EXPECT_LE(position_hands, seated) << owner;
    EXPECT_LE(strength, showdowns) << owner;
    // Old stamps of another form may leave hands out of the hour chart; when none is left out,
    // its 24 rounded sums add up to the net.
    EXPECT_LE(hour_hands, seated) << owner;
    if (hour_hands == seated) {
      EXPECT_NEAR(hour_bb, net_bb, 0.05 * 24 + 1e-6) << owner;
    }
    hours_complete += hour_hands == seated;
  }
  EXPECT_GT(strength_rows, 0);
  EXPECT_GT(hours_complete, 0);
}

}  // namespace
}  // namespace feltwise
