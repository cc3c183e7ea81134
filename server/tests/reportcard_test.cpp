// Tests of the session report card: the minimum sample, the per-statistic grades and their
// penalties, the overall letter from the unrounded score, the band table chosen from the hands,
// the luck verdict from all-in equity and from the statistics, the highlights, the summary
// sentences, the JSON form, and a card over every session of generated hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/money.h"
#include "coach/baselines.h"
#include "coach/reportcard.h"
#include "generator.h"
#include "hand/parser.h"
#include "stats/ledger.h"
#include "stats/series.h"
#include "stats/sessions.h"

namespace feltwise {
namespace {

using json = nlohmann::ordered_json;

// Interned once so that every fixture and every call to net_cents, hero_allin_adjusted and
// is_seated compares against the same Name values.
const Name kHero = Name::intern("Hero");
const Name kVillain = Name::intern("Villain");

// Statistics of `hands` hands sitting in the middle of every 6-max band.
PlayerStats healthy_stats(int64_t hands = 30) {
  PlayerStats s;
  s.player = "Hero";
  // The default of 30 hands is above the 20-hand minimum that TooFewHandsGiveAnUngradedCard shows,
  // so a card built from these statistics is graded unless a test passes fewer.
  s.hands = hands;
  s.vpip_pct = 23.0;
  s.pfr_pct = 19.0;
  s.three_bet_pct = 8.0;
  s.cbet_flop_pct = 63.0;
  s.fold_to_cbet_pct = 47.0;
  s.aggression_factor = 3.0;
  s.wtsd_pct = 27.0;
  s.wsd_pct = 52.0;
  return s;
}

// Wraps statistics in session number 1, spanning one hour, with the given net and bb/100 copied
// through untouched; the card echoes these three values back as they are.
Session session_of(PlayerStats stats, int64_t net_cents = 0, double bb_per_100 = 0.0) {
  Session s;
  s.index = 1;
  s.started = "2026/06/25 20:00:00 ET";
  s.ended = "2026/06/25 21:00:00 ET";
  // Read stats.hands before the move at the end, because stats is moved-from afterwards.
  s.hands = stats.hands;
  s.net_cents = net_cents;
  s.bb_per_100 = bb_per_100;
  s.stats = std::move(stats);
  return s;
}

// Sets the graded field `field` of `s` to `value`.
void set_field(PlayerStats& s, std::string_view field, double value) {
  // slots and names are parallel arrays: the i-th name selects the i-th member, so both must stay
  // in the same order.
  double* slots[] = {&s.vpip_pct,         &s.pfr_pct,           &s.three_bet_pct, &s.cbet_flop_pct,
                     &s.fold_to_cbet_pct, &s.aggression_factor, &s.wtsd_pct,      &s.wsd_pct};
  const std::string_view names[] = {"vpip_pct",      "pfr_pct",          "three_bet_pct",
                                    "cbet_flop_pct", "fold_to_cbet_pct", "aggression_factor",
                                    "wtsd_pct",      "wsd_pct"};
  // A name that matches none of the eight leaves s unchanged, so a misspelt field in a case grades
  // as healthy instead of failing here.
  for (size_t i = 0; i < 8; ++i)
    if (names[i] == field) *slots[i] = value;
}

// Looks a grade up by attribute name rather than by position, so most tests do not depend on the
// band table's order.
const StatGrade& grade_of(const ReportCard& card, std::string_view attr) {
  const auto it = std::find_if(card.stat_grades.begin(), card.stat_grades.end(),
                               [&](const StatGrade& g) { return g.attr == attr; });
  EXPECT_NE(it, card.stat_grades.end()) << attr;
  return *it;
}

// Turns text codes such as "Ah" into cards in the order given; hole cards and boards are both
// built this way.
std::vector<Card> cards(std::initializer_list<const char*> codes) {
  std::vector<Card> out;
  for (const char* c : codes) out.push_back(card_from_text(c));
  return out;
}

// A 6-max hand `id` in which Hero (big blind) and Villain (small blind) each put in `stake`
// cents, the rest of it all in on `street` by a bet and a call; both show. Hero and Villain
// collect what is given; the pot is 2 × stake with `rake` of it kept by the house.
struct AllIn {
  // Used as the hand id; tests that compare highlights identify hands by it.
  std::string id;
  Street street;
  // Hero's cards are both dealt to him and shown; Villain's are only shown, at the showdown.
  std::vector<Card> hero_cards, villain_cards, board;
  // Also each player's whole starting stack, so the bet on street puts both all in.
  int64_t stake = 0;
  // A collect of 0 adds no entry, so the loser of the pot has no collected line at all.
  int64_t hero_collects = 0;
  int64_t villain_collects = 0;
  // Stored as the hand's rake; what the winner collects must already leave it out.
  int64_t rake = 0;
};

// Two players only, Villain in seat 1 and Hero in seat 2; max_seats is 6, so these hands count as
// 6-max.
Hand allin_hand(const AllIn& a) {
  HandBuilder b;
  b.hand_id = a.id;
  b.sb_cents = 5;
  b.bb_cents = 10;
  b.max_seats = 6;
  b.datetime_et = "2026/06/25 20:10:00 ET";
  b.hero = kHero;
  b.hero_cards = a.hero_cards;
  b.seats = {{1, kVillain, a.stake}, {2, kHero, a.stake}};
  b.posts = {{kVillain, 5}, {kHero, 10}};
  // Villain completes the small blind by 5 and Hero checks, so each has 10 in; then each puts
  // stake − 10 more on street, all in. With stake 1000 that is 10 + 990 = 1000 invested apiece.
  b.actions = {{5, 0, kVillain, Street::PREFLOP, ActionType::CALL, false},
               {0, 0, kHero, Street::PREFLOP, ActionType::CHECK, false},
               {a.stake - 10, 0, kHero, a.street, ActionType::BET, true},
               {a.stake - 10, 0, kVillain, a.street, ActionType::CALL, true}};
  b.board = a.board;
  // Both players are marked all in and at showdown with shown cards, which is what lets
  // hero_allin_adjusted give an equity result for the hand.
  b.all_in_players = {kHero, kVillain};
  b.showdown_players = {kHero, kVillain};
  b.set_shown_cards(kHero, a.hero_cards);
  b.set_shown_cards(kVillain, a.villain_cards);
  if (a.hero_collects > 0) b.collected_cents.push_back({kHero, a.hero_collects});
  if (a.villain_collects > 0) b.collected_cents.push_back({kVillain, a.villain_collects});
  // The pot is recorded before rake; a raked win therefore collects less than total_pot_cents.
  b.total_pot_cents = 2 * a.stake;
  b.rake_cents = a.rake;
  return b.build();
}

// A river all-in of `stake` each that Hero wins with aces over kings, collecting the pot less
// `rake`: the adjusted result is the whole pot less the stake, so it beats the actual net by
// exactly the rake.
Hand river_win(std::string id, int64_t stake, int64_t rake = 0) {
  // Aces against kings on a finished board: Hero wins with certainty, so the equity result is the
  // full pot. Stake 1000 and rake 300 give a collect of 1700, a net of +700 and an adjusted +1000.
  return allin_hand({std::move(id), Street::RIVER, cards({"Ah", "As"}), cards({"Kh", "Kd"}),
                     cards({"2c", "7d", "9h", "Js", "3c"}), stake, 2 * stake - rake, 0, rake});
}

// A river all-in of `stake` each that Hero loses with kings against aces: adjusted = actual.
Hand river_loss(std::string id, int64_t stake) {
  // Villain collects the whole pot and no rake is taken, so Hero's net and adjusted result are
  // both −stake.
  return allin_hand({std::move(id), Street::RIVER, cards({"Kh", "Kd"}), cards({"Ah", "As"}),
                     cards({"2c", "7d", "9h", "Js", "3c"}), stake, 0, 2 * stake, 0});
}

// A hand of `max_seats` seats in which Hero nets `net` cents (Villain the opposite), no all-in.
Hand plain_hand(std::string id, int64_t net, int32_t max_seats = 6) {
  // The hand has blinds and collects but no actions or all-in, so hero_allin_adjusted gives
  // nothing for it and only its net counts.
  HandBuilder b;
  b.hand_id = std::move(id);
  b.sb_cents = 5;
  b.bb_cents = 10;
  b.max_seats = max_seats;
  b.datetime_et = "2026/06/25 20:20:00 ET";
  b.hero = kHero;
  // The floor of 10 keeps a break-even hand a real pot: net 0 still posts 10 each and hands each
  // 10 back. Net −250 posts 250 each and Villain collects 500.
  const int64_t stake = std::max<int64_t>(std::abs(net), 10);
  // Stacks of 100000 cover the largest stake used, 99999 in the highlights test.
  b.seats = {{1, kVillain, 100000}, {2, kHero, 100000}};
  b.posts = {{kVillain, stake}, {kHero, stake}};
  if (net != 0)
    b.collected_cents.push_back({net > 0 ? kHero : kVillain, 2 * stake});
  else
    b.collected_cents = {{kHero, stake}, {kVillain, stake}};
  b.total_pot_cents = 2 * stake;
  return b.build();
}

TEST(ReportCard, FixturesMeanWhatTheySay) {
  const Hand win = river_win("1", 1000, 300);
  EXPECT_EQ(invested_cents(win, kHero), 1000);
  EXPECT_EQ(net_cents(win, kHero), 700);
  // A certain win is credited the whole 2000 pot less the 1000 staked, so the adjusted result
  // exceeds the actual 700 by the 300 rake.
  EXPECT_EQ(hero_allin_adjusted(win, kHero), 1000);
  const Hand loss = river_loss("2", 800);
  EXPECT_EQ(net_cents(loss, kHero), -800);
  EXPECT_EQ(hero_allin_adjusted(loss, kHero), -800);
  EXPECT_EQ(net_cents(plain_hand("3", -250), kHero), -250);
  EXPECT_EQ(net_cents(plain_hand("4", 0), kHero), 0);
  // A hand with no all-in gives no adjusted result at all, not 0.
  EXPECT_EQ(hero_allin_adjusted(plain_hand("5", 90), kHero), std::nullopt);
}

TEST(ReportCard, TooFewHandsGiveAnUngradedCard) {
  for (int64_t n : {0, 1, 19}) {
    SCOPED_TRACE(n);
    // The list holds an all-in win and a +900 hand, yet the expected card has no highlights and no
    // variance: below the minimum the card reports neither.
    const std::vector<Hand> hands = {river_win("1", 500), plain_hand("2", 900)};
    const std::vector<const Hand*> refs = hand_refs(hands);
    const ReportCard card = build_report_card(session_of(healthy_stats(n), -1234, -5.5), refs);
    const std::string ns = std::to_string(n);
    // The hand count, net and bb/100 come from the session and appear in the card even though
    // nothing is graded.
    const json want = {
        {"grade", "—"},
        {"skill_score", 0.0},
        {"variance_label", "neutral"},
        {"variance_cents", 0},
        {"variance_note",
         "Only " + ns + " hands — too few to grade fairly. Play 20+ for a real report card."},
        {"stat_grades", json::array()},
        {"top_deviations", json::array()},
        {"biggest_win", nullptr},
        {"biggest_loss", nullptr},
        {"hands", n},
        {"net_cents", -1234},
        {"bb_per_100", -5.5},
        {"summary", "Sample too small (" + ns + " hands). Keep playing!"},
        {"graded", false}};
    // The check compares serialized text, so key order and number formats (0.0 against 0) must
    // also match.
    EXPECT_EQ(dump_json(to_json(card)), dump_json(want));
  }
  // Exactly 20 hands is enough; this call passes no hand list, which the rest of the file shows
  // selects the 6-max table.
  const ReportCard twenty = build_report_card(session_of(healthy_stats(20)));
  EXPECT_TRUE(twenty.graded);
  EXPECT_EQ(twenty.stat_grades.size(), 8u);
}

TEST(ReportCard, HealthyStatisticsScoreAPlus) {
  // Values on the band edges are inside the band.
  for (bool on_edges : {false, true}) {
    SCOPED_TRACE(on_edges ? "on the edges" : "in the middle");
    PlayerStats stats = healthy_stats();
    if (on_edges) {
      // The 6-max VPIP band starts at 20, and W$SD's starts at 48; PFR 22 and an aggression factor
      // of 4 are the upper edges of their bands.
      stats.vpip_pct = 20.0;
      stats.pfr_pct = 22.0;
      stats.aggression_factor = 4.0;
      stats.wsd_pct = 48.0;
    }
    const ReportCard card = build_report_card(session_of(stats, 0));
    EXPECT_EQ(card.grade, "A+");
    EXPECT_EQ(card.skill_score, 100.0);
    EXPECT_TRUE(card.top_deviations.empty());
    ASSERT_EQ(card.stat_grades.size(), 8u);
    for (const StatGrade& g : card.stat_grades) {
      EXPECT_EQ(g.grade, "A") << g.attr;
      EXPECT_EQ(g.penalty, 0.0) << g.attr;
    }
  }
}

TEST(ReportCard, StatisticGradesFollowThePenalty) {
  struct Case {
    const char* field;
    double value;
    double penalty;
    const char* grade;
  };
  // Severity is the distance outside the band over its width: VPIP 26.96 lies 0.96 above the 20–26
  // band, 0.96 / 6 = 0.16. Below a severity of 0.1 the penalty is a fraction of it, from 0.1 on it
  // equals it.
  const Case cases[] = {
      {"vpip_pct", 26.3, 0.015, "A-"},  // severity 0.05 costs 30 %
      {"vpip_pct", 19.7, 0.015, "A-"},  // the same below the band
      {"vpip_pct", 26.6, 0.1, "A-"},    // severity 0.1 costs all of it
      {"vpip_pct", 26.96, 0.16, "B"},
      {"three_bet_pct", 11.0, 0.25, "B"},
      {"wsd_pct", 59.0, 0.375, "C"},
      {"aggression_factor", 5.0, 0.5, "C"},
      {"aggression_factor", 5.5, 0.75, "D"},  // bounds are inclusive
      {"aggression_factor", 5.6, 0.8, "F"},
      {"cbet_flop_pct", 100.0, 1.0, "F"},  // severity is capped at 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
    PlayerStats stats = healthy_stats();
    set_field(stats, c.field, c.value);
    const ReportCard card = build_report_card(session_of(stats));
    const StatGrade& g = grade_of(card, c.field);
    // The penalties are computed in floating point (0.3 / 6 × 0.3 for the first case), so they are
    // compared with a tolerance.
    EXPECT_NEAR(g.penalty, c.penalty, 1e-9);
    EXPECT_EQ(g.grade, c.grade);
    // The grade reports the value as given, not rounded.
    EXPECT_EQ(g.value, c.value);
    ASSERT_EQ(card.top_deviations.size(), 1u);
    EXPECT_EQ(card.top_deviations[0].stat, g.stat);
    for (const StatGrade& other : card.stat_grades) {
      if (other.attr != c.field) {
        EXPECT_EQ(other.grade, "A") << other.attr;
      }
    }
    // The score is 100 less 100 × penalty × weight, rounded to one decimal half to even; VPIP at
    // 26.96 gives 100 − 100 × 0.16 × 0.20 = 96.8.
    EXPECT_NEAR(card.skill_score, round_half_even(100.0 - 100.0 * c.penalty * g.weight, 1), 1e-9);
  }
}

TEST(ReportCard, OverallLetterComesFromTheUnroundedScore) {
  // Each listed statistic at 0 lies a full band width or more below its band (penalty 1), so
  // the score is 100 less 100 × the sum of their weights.
  struct Case {
    std::vector<const char*> zeroed;
    double score;
    const char* letter;
  };
  // The weights follow from these scores: W$SD 0.08, 3-Bet 0.12, C-Bet 0.13, VPIP 0.20, PFR 0.15,
  // Aggression Factor and WTSD 0.10 each, Fold to C-Bet 0.12, a sum of 1.
  const Case cases[] = {
      {{}, 100.0, "A+"},
      {{"wsd_pct"}, 92.0, "A"},
      {{"three_bet_pct"}, 88.0, "A"},  // lower bounds are inclusive
      {{"cbet_flop_pct"}, 87.0, "A-"},
      {{"vpip_pct"}, 80.0, "B+"},
      {{"pfr_pct", "aggression_factor"}, 75.0, "B+"},
      {{"vpip_pct", "wtsd_pct"}, 70.0, "B"},
      {{"vpip_pct", "pfr_pct"}, 65.0, "B-"},
      {{"vpip_pct", "pfr_pct", "three_bet_pct"}, 53.0, "C+"},
      {{"vpip_pct", "pfr_pct", "wsd_pct", "aggression_factor"}, 47.0, "C"},
      {{"vpip_pct", "pfr_pct", "three_bet_pct", "cbet_flop_pct"}, 40.0, "D+"},
      {{"vpip_pct", "pfr_pct", "three_bet_pct", "cbet_flop_pct", "wsd_pct"}, 32.0, "D"},
      {{"vpip_pct", "pfr_pct", "three_bet_pct", "cbet_flop_pct", "fold_to_cbet_pct"}, 28.0, "F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    PlayerStats stats = healthy_stats();
    for (const char* f : c.zeroed) set_field(stats, f, 0.0);
    const ReportCard card = build_report_card(session_of(stats));
    EXPECT_EQ(card.skill_score, c.score);
    EXPECT_EQ(card.grade, c.letter);
  }

  // 100 − 100 × 0.2 × 0.252 = 94.96: shown as 95.0 but graded "A".
  PlayerStats stats = healthy_stats();
  // 26 + 1.512 = 27.512 is 1.512 above the band, severity 1.512 / 6 = 0.252, which is also the
  // penalty.
  stats.vpip_pct = 26.0 + 6.0 * 0.252;
  const ReportCard card = build_report_card(session_of(stats));
  // The stored score is rounded for display; the letter below is taken from 94.96.
  EXPECT_EQ(card.skill_score, 95.0);
  EXPECT_EQ(card.grade, "A");
}

TEST(ReportCard, EveryStatisticAtZeroGradesFAndListsTheFirstThreeInTableOrder) {
  // A default-constructed record with 25 hands: the expected score of 0 means every graded
  // statistic carries the full penalty.
  PlayerStats stats;
  stats.player = "Hero";
  stats.hands = 25;
  const ReportCard card = build_report_card(session_of(stats, 0));
  EXPECT_EQ(card.skill_score, 0.0);
  EXPECT_EQ(card.grade, "F");
  for (const StatGrade& g : card.stat_grades) EXPECT_EQ(g.grade, "F") << g.attr;
  // All eight tie at severity 1, so ties keep table order and only the first three are listed.
  ASSERT_EQ(card.top_deviations.size(), 3u);
  EXPECT_EQ(card.top_deviations[0].stat, "VPIP");
  EXPECT_EQ(card.top_deviations[1].stat, "PFR");
  EXPECT_EQ(card.top_deviations[2].stat, "3-Bet");
}

TEST(ReportCard, BandTableFollowsTheHandsTableSize) {
  // VPIP 17 is healthy at a full-ring table but far too tight at 6-max.
  PlayerStats stats = healthy_stats();
  // PFR 15 and 3-Bet 6.5 are moved as well so that every statistic fits the full-ring bands; the
  // grade A+ below depends on it.
  stats.vpip_pct = 17.0;
  stats.pfr_pct = 15.0;
  stats.three_bet_pct = 6.5;
  const Session session = session_of(stats);
  // Two of the three hands come from nine-seat tables and the card grades them against the
  // full-ring table.
  const std::vector<Hand> ring = {plain_hand("1", 10, 9), plain_hand("2", -10, 9),
                                  plain_hand("3", 0, 6)};
  const std::vector<const Hand*> ring_refs = hand_refs(ring);

  const ReportCard full = build_report_card(session, ring_refs);
  EXPECT_EQ(full.grade, "A+");
  // Full-ring VPIP band 14–20, which holds 17.
  EXPECT_EQ(grade_of(full, "vpip_pct").low, 14.0);
  EXPECT_EQ(grade_of(full, "vpip_pct").high, 20.0);
  EXPECT_EQ(grade_of(full, "vpip_pct").note, kFullringBaselines[0].band.note);

  for (bool empty_list : {false, true}) {
    SCOPED_TRACE(empty_list ? "empty list" : "no list");
    const std::vector<const Hand*> none;
    // An empty list and no list at all both fall back to the 6-max table.
    const ReportCard six =
        empty_list ? build_report_card(session, none) : build_report_card(session);
    EXPECT_EQ(grade_of(six, "vpip_pct").low, 20.0);
    // VPIP 17 is 3 below the 6-max band of 20–26: 3 / 6 = 0.5.
    EXPECT_EQ(grade_of(six, "vpip_pct").grade, "C");  // severity 0.5
    EXPECT_EQ(six.biggest_win, std::nullopt);
    EXPECT_EQ(six.biggest_loss, std::nullopt);
  }
}

TEST(ReportCard, StatGradesAreInTableOrderWithTheirWeights) {
  const ReportCard card = build_report_card(session_of(healthy_stats()));
  ASSERT_EQ(card.stat_grades.size(), kSixmaxBaselines.size());
  double total = 0.0;
  for (size_t i = 0; i < kSixmaxBaselines.size(); ++i) {
    EXPECT_EQ(card.stat_grades[i].attr, kSixmaxBaselines[i].field);
    EXPECT_EQ(card.stat_grades[i].stat, kSixmaxBaselines[i].band.stat);
    total += card.stat_grades[i].weight;
  }
  // The weights are floating point, so their sum is compared with a tolerance rather than exactly.
  EXPECT_NEAR(total, 1.0, 1e-12);
  EXPECT_EQ(grade_of(card, "vpip_pct").weight, 0.20);
  EXPECT_EQ(grade_of(card, "wsd_pct").weight, 0.08);
}

TEST(ReportCard, LuckFromAllInEquity) {
  struct Case {
    const char* name;
    std::vector<Hand> hands;
    int64_t net;
    const char* label;
    int64_t variance;
    std::string note;
  };
  std::vector<Case> cases;
  // Adjusted results equal the actual ones: gap 0 within the tolerance of 15 % of 4000 + 200.
  cases.push_back(
      {"matched",
       {river_win("1", 1000), river_loss("2", 3000), river_loss("3", 2000)},
       -4000,
       "neutral",
       0,
       "All-in EV (-40.00) is close to actual (-40.00). Results mostly matched the equity."});
  // The rake of river wins is equity Hero did not get: 1500 against a tolerance of 350.
  cases.push_back(
      {"deserved more",
       {river_win("1", 1000, 500), river_win("2", 1000, 500), river_win("3", 1000, 500)},
       1000,
       "ran bad",
       1500,
       "All-in EV says you deserved +25.00 but got +10.00. That gap is variance — "
       "your decisions were better than the result."});
  // At a gap of exactly the tolerance the verdict stays neutral.
  cases.push_back(
      {"gap at the tolerance",
       {river_win("1", 1000, 350), river_loss("2", 1000), river_loss("3", 1000)},
       1000,
       "neutral",
       350,
       "All-in EV (+13.50) is close to actual (+10.00). Results mostly matched the equity."});
  // Hero hit two outs on the river with kings against aces all in on the turn, three times:
  // each time he was owed 2/44 of the 4400 pot (200) but won it all.
  {
    // Kings against aces all in on the turn leave 44 unseen cards, two of them kings: equity 2 /
    // 44 × 4400 = 200, an adjusted −2000 against an actual +2200, so the gap is −4200 a hand and
    // −12600 in all.
    std::vector<Hand> hands;
    for (const char* id : {"1", "2", "3"})
      hands.push_back(allin_hand({id, Street::TURN, cards({"Kh", "Kd"}), cards({"Ah", "As"}),
                                  cards({"2c", "7d", "9h", "Js", "Kc"}), 2200, 4400, 0, 0}));
    cases.push_back({"suck-outs", std::move(hands), 6600, "ran good", 3 * (-2000 - 2200),
                     "All-in EV says you deserved -60.00 but got +66.00. You won more than the "
                     "cards owed you."});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Hand> hands;
    for (const Hand& h : c.hands) hands.push_back(h);
    // Added to every case; as it has no all-in its +50 changes neither side of the gap.
    hands.push_back(plain_hand("9", 50));  // no all-in: no part in the gap
    const std::vector<const Hand*> refs = hand_refs(hands);
    // Statistics that alone would say "ran bad" for a loss and "ran good" for a win.
    PlayerStats stats = healthy_stats();
    // Zeroing these four costs weights 0.20 + 0.15 + 0.12 + 0.13 = 0.60, a score of 40; the
    // untouched score of 100 would read "ran bad" for a loss, so each verdict must come from
    // equity.
    if (c.net > 0) stats.vpip_pct = stats.pfr_pct = stats.three_bet_pct = stats.cbet_flop_pct = 0.0;
    // The net comes from the session, not from summing the hands, which is why the notes show net
    // + gap.
    const ReportCard card = build_report_card(session_of(stats, c.net), refs);
    EXPECT_EQ(card.variance_label, c.label);
    EXPECT_EQ(card.variance_cents, c.variance);
    EXPECT_EQ(card.variance_note, c.note);
  }
}

TEST(ReportCard, LuckFromTheStatisticsWithFewerThanThreeAllIns) {
  struct Case {
    const char* name;
    std::vector<const char*> zeroed;  // each costs its weight
    int64_t net;
    const char* label;
    int64_t variance;
    std::string note;
  };
  // Here the variance is minus the session net when a verdict is given and 0 when neutral; a loss
  // scored 75 is "ran bad" but one scored 70 is not.
  const Case cases[] = {
      {"score 80, a loss",
       {"vpip_pct"},
       -2500,
       "ran bad",
       2500,
       "Your stats say you played well (score 80) but the session was a loss. That's variance — "
       "keep making these decisions."},
      {"score 75, a loss",
       {"pfr_pct", "aggression_factor"},
       -1,
       "ran bad",
       1,
       "Your stats say you played well (score 75) but the session was a loss. That's variance — "
       "keep making these decisions."},
      {"score 70, a loss",
       {"vpip_pct", "wtsd_pct"},
       -2500,
       "neutral",
       0,
       "Result and decision quality are broadly aligned — a few stats to tighten."},
      {"score 100, break-even",
       {},
       0,
       "neutral",
       0,
       "Result and decision quality are broadly aligned."},
      {"score 47, a win",
       {"vpip_pct", "pfr_pct", "wsd_pct", "aggression_factor"},
       3000,
       "ran good",
       -3000,
       "You won despite some stat leaks (score 47). Enjoy it, but don't let the result mask the "
       "areas "
       "to work on."},
      {"score 47, break-even",
       {"vpip_pct", "pfr_pct", "wsd_pct", "aggression_factor"},
       0,
       "neutral",
       0,
       "Result and decision quality are broadly aligned."},
      {"score 53, a win",
       {"vpip_pct", "pfr_pct", "three_bet_pct"},
       3000,
       "neutral",
       0,
       "Result and decision quality are broadly aligned."},
  };
  // Two all-in hands that ran far below their equity still leave the verdict to the statistics.
  const std::vector<Hand> hands = {river_win("1", 5000, 2000), river_win("2", 5000, 2000),
                                   plain_hand("3", 100)};
  // These two wins carry a gap of 2 × 4000 = 8000, far above any tolerance, yet with fewer than
  // three all-ins the verdict must match the run without hands.
  const std::vector<const Hand*> refs = hand_refs(hands);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerStats stats = healthy_stats();
    for (const char* f : c.zeroed) set_field(stats, f, 0.0);
    for (bool with_hands : {true, false}) {
      SCOPED_TRACE(with_hands ? "two all-ins" : "no hands");
      const ReportCard card = with_hands ? build_report_card(session_of(stats, c.net), refs)
                                         : build_report_card(session_of(stats, c.net));
      EXPECT_EQ(card.variance_label, c.label);
      EXPECT_EQ(card.variance_cents, c.variance);
      EXPECT_EQ(card.variance_note, c.note);
    }
  }

  // The note rounds the score to a whole number, halves to even: 100 − 100 × 0.2 × 0.125 = 97.5.
  PlayerStats stats = healthy_stats();
  // 0.75 above the band: severity 0.125, times weight 0.20 = 0.025, a score of 97.5.
  stats.vpip_pct = 26.75;
  const ReportCard card = build_report_card(session_of(stats, -100));
  EXPECT_EQ(card.skill_score, 97.5);
  // 97.5 rounds half to even to 98, the even neighbour.
  EXPECT_NE(card.variance_note.find("(score 98)"), std::string::npos) << card.variance_note;
}

TEST(ReportCard, HighlightsAreTheFirstLargestWinAndLoss) {
  struct Case {
    const char* name;
    std::vector<int64_t> nets;  // Hero's net in hands "1", "2", … in list order
    std::optional<HandHighlight> win, loss;
  };
  const Case cases[] = {
      {"ties keep the earlier hand",
       {500, -300, 500, -700, 250, -700},
       HandHighlight{"1", 500, "Won $5.00"},
       HandHighlight{"4", -700, "Lost $7.00"}},
      {"later and larger replaces",
       {5, 1234, -5, -99999},
       HandHighlight{"2", 1234, "Won $12.34"},
       HandHighlight{"4", -99999, "Lost $999.99"}},
      {"only losses", {-40, -1}, std::nullopt, HandHighlight{"1", -40, "Lost $0.40"}},
      {"only break-even", {0, 0}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Hand> hands;
    for (size_t i = 0; i < c.nets.size(); ++i)
      hands.push_back(plain_hand(std::to_string(i + 1), c.nets[i]));
    const std::vector<const Hand*> refs = hand_refs(hands);
    const ReportCard card = build_report_card(session_of(healthy_stats()), refs);
    EXPECT_EQ(card.biggest_win, c.win);
    EXPECT_EQ(card.biggest_loss, c.loss);
  }
}

TEST(ReportCard, SummaryNamesGradeVerdictAndResult) {
  struct Case {
    const char* name;
    std::vector<const char*> zeroed;
    int64_t net;
    std::string summary;
  };
  // Scores by case, from the weights above: 80, 47, 100, 100 and 65; the verdicts match the luck
  // test for the same scores and nets.
  const Case cases[] = {
      {"ran bad",
       {"vpip_pct"},
       -4321,
       "Grade B+ — played well, ran bad. down $43.21 but the decisions are sound."},
      {"ran good",
       {"vpip_pct", "pfr_pct", "wsd_pct", "aggression_factor"},
       1005,
       "Grade C — got lucky, up $10.05. Lock in the study, don't chase the result."},
      {"neutral win",
       {},
       700,
       "Grade A+ — solid session, up $7.00. Decisions and results aligned."},
      {"neutral break-even",
       {},
       0,
       "Grade A+ — solid session, up $0.00. Decisions and results aligned."},
      {"neutral loss",
       {"vpip_pct", "pfr_pct"},
       -50,
       "Grade B- — down $0.50. A few stats to tighten up next session."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerStats stats = healthy_stats();
    for (const char* f : c.zeroed) set_field(stats, f, 0.0);
    const ReportCard card = build_report_card(session_of(stats, c.net));
    EXPECT_EQ(card.summary, c.summary);
    EXPECT_EQ(card.net_cents, c.net);
  }
}

TEST(ReportCard, JsonListsTheFieldsInRecordOrder) {
  PlayerStats stats = healthy_stats(42);
  stats.three_bet_pct = 11.0;
  const std::vector<Hand> hands = {plain_hand("7", 300), plain_hand("8", -120)};
  const std::vector<const Hand*> refs = hand_refs(hands);
  // The session claims 42 hands while the list has two; the card's hand count follows the session.
  const json j = to_json(build_report_card(session_of(stats, 180, 21.4), refs));
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "grade", "skill_score", "variance_label", "variance_cents", "variance_note",
                      "stat_grades", "top_deviations", "biggest_win", "biggest_loss", "hands",
                      "net_cents", "bb_per_100", "summary", "graded"}));
  // Index 2 is 3-Bet because grades follow table order; 11 is 1 above 6–10, severity 0.25, which
  // is also the penalty.
  EXPECT_EQ(
      dump_json(j["stat_grades"][2]),
      R"({"stat":"3-Bet","attr":"three_bet_pct","value":11.0,"low":6.0,"high":10.0,"grade":"B",)"
      R"("penalty":0.25,"weight":0.12,"note":"reraise %; too low = exploitable/passive, too high = spewy"})");
  EXPECT_EQ(
      dump_json(j["top_deviations"]),
      R"([{"stat":"3-Bet","value":11.0,"low":6.0,"high":10.0,"direction":"above","severity":0.25,)"
      R"("note":"reraise %; too low = exploitable/passive, too high = spewy"}])");
  EXPECT_EQ(dump_json(j["biggest_win"]),
            R"({"hand_id":"7","net_cents":300,"description":"Won $3.00"})");
  EXPECT_EQ(dump_json(j["biggest_loss"]),
            R"({"hand_id":"8","net_cents":-120,"description":"Lost $1.20"})");
  EXPECT_EQ(j["hands"], 42);
  EXPECT_EQ(j["bb_per_100"], 21.4);
  EXPECT_EQ(j["graded"], true);
}

// The hero's hands of a session as the report-card endpoint selects them: his hands in list
// order whose time lies between the session's first and last stamps.
std::vector<const Hand*> session_list(HandList hands, const Session& s) {
  std::vector<const Hand*> out;
  const auto from = read_stamp(s.started), to = read_stamp(s.ended);
  for (const Hand* h : hands) {
    if (!is_seated(*h, kHero)) continue;
    const auto t = read_stamp(h->datetime_et());
    // Bounds are inclusive; with both bounds readable, a hand whose own stamp cannot be read is
    // dropped.
    if (from && to && (!t || *t < *from || *t > *to)) continue;
    out.push_back(h);
  }
  return out;
}

TEST(ReportCard, CardsOfGeneratedSessionsAreWellFormed) {
  gen::GenOptions options;
  options.seed = 11;
  options.hands = 1500;
  options.tables = 2;
  options.opponents = 40;
  // Generated text goes through the real parser, so these cards come from parsed hands rather than
  // builders.
  const std::vector<Hand> hands = parse_text(gen::generate_text(options));
  const std::vector<const Hand*> refs = hand_refs(hands);
  // The sessions come from the same hand list the card later reads.
  const std::vector<Session> sessions = group_sessions(refs, "Hero");
  ASSERT_FALSE(sessions.empty());
  int graded = 0;
  for (const Session& s : sessions) {
    SCOPED_TRACE(s.index);
    const std::vector<const Hand*> list = session_list(refs, s);
    const ReportCard card = build_report_card(s, list);
    EXPECT_EQ(card.hands, s.stats.hands);
    EXPECT_EQ(card.net_cents, s.net_cents);
    EXPECT_EQ(card.bb_per_100, s.bb_per_100);
    // The minimum is checked against the session's statistics, not the length of the filtered
    // list.
    EXPECT_EQ(card.graded, s.stats.hands >= 20);
    // Whatever the card holds, its JSON text must parse back.
    EXPECT_NO_THROW(json::parse(dump_json(to_json(card))));
    if (!card.graded) continue;
    ++graded;

    // Grades against the chosen table, the score from their penalties.
    const BandTable table = baselines_for_hands(list);
    ASSERT_EQ(card.stat_grades.size(), table.size());
    double lost = 0.0;
    size_t off_band = 0;
    for (size_t i = 0; i < table.size(); ++i) {
      const StatGrade& g = card.stat_grades[i];
      EXPECT_EQ(g.attr, table[i].field);
      EXPECT_EQ(g.low, table[i].band.low);
      EXPECT_GE(g.penalty, 0.0);
      EXPECT_LE(g.penalty, 1.0);
      // A grade is "A" exactly when its penalty is zero.
      EXPECT_EQ(g.penalty == 0.0, g.grade == "A") << g.attr;
      off_band += g.penalty > 0.0;
      lost += g.penalty * g.weight;
    }
    // The score is clamped at 0 before rounding, so large penalties cannot make it negative.
    EXPECT_EQ(card.skill_score, round_half_even(std::max(0.0, 100.0 - 100.0 * lost), 1));
    // One top deviation per off-band statistic, at most three, ordered by falling severity.
    EXPECT_EQ(card.top_deviations.size(), std::min<size_t>(off_band, 3));
    for (size_t i = 1; i < card.top_deviations.size(); ++i)
      EXPECT_GE(card.top_deviations[i - 1].severity, card.top_deviations[i].severity);
    EXPECT_EQ(card.summary.rfind("Grade " + card.grade + " — ", 0), 0u) << card.summary;

    // Highlights are the extremes of the hero's nets; the luck gap matches the all-in curve.
    int64_t best = 0, worst = 0, allins = 0;
    for (const Hand* h : list) {
      best = std::max(best, net_cents(*h, kHero));
      worst = std::min(worst, net_cents(*h, kHero));
      allins += hero_allin_adjusted(*h, kHero).has_value();
    }
    EXPECT_EQ(card.biggest_win ? card.biggest_win->net_cents : 0, best);
    EXPECT_EQ(card.biggest_loss ? card.biggest_loss->net_cents : 0, worst);
    // From three all-ins on, the card's variance must equal the last point of the all-in curve,
    // adjusted minus actual.
    if (allins >= 3) {
      const std::vector<AllInPoint> curve = allin_ev_curve(list, "Hero");
      ASSERT_FALSE(curve.empty());
      EXPECT_EQ(card.variance_cents,
                curve.back().cum_adjusted_cents - curve.back().cum_actual_cents);
    } else {
      // With fewer all-ins the verdict comes from the statistics: neutral, or a variance of minus
      // the session net.
      EXPECT_TRUE(card.variance_label == "neutral" || card.variance_cents == -s.net_cents);
    }
  }
  // At least one session must be graded, otherwise the checks above never ran.
  EXPECT_GT(graded, 0);
}

}  // namespace
}  // namespace feltwise
