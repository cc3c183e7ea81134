// Tests of the player statistics: the record over small hands, the empty record, the one-pass
// counting against the predicates themselves (on generated and real hands, for every seated
// player), opponent_stats against per-player computation, the JSON key order, and the table of
// fields (kStatFields) behind the JSON form, the look-ups, finish_stats and the counts'
// arithmetic.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/json_text.h"
#include "base/money.h"
#include "corpus_hands.h"
#include "generator.h"
#include "hand/parser.h"
#include "six_max_hand.h"
#include "stats/ledger.h"
#include "stats/primitives.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

// The record of `player` over `hands`, counted straight from the predicates and the ledger.
PlayerStats by_definition(HandList hands, Name player) {
  PlayerStats s;
  s.player = std::string(player.str());
  double bb_total = 0.0;
  int64_t aggressive = 0, calls = 0;
  const auto add = [](Spot spot, int64_t& taken, int64_t& opp) {
    opp += spot.opportunity;
    taken += spot.taken;
  };
  for (const Hand* hp : hands) {
    const Hand& h = *hp;
    bool seated = false;
    for (const Seat& seat : h.seats()) seated |= seat.player == player;
    if (!seated) continue;
    ++s.hands;
    s.vpip_n += voluntary_pf(h, player);
    s.pfr_n += pfr(h, player);
    add(three_bet_spot(h, player), s.three_bet_n, s.three_bet_opp);
    add(cbet_flop_spot(h, player), s.cbet_n, s.cbet_opp);
    add(fold_to_cbet_spot(h, player), s.fold_cbet_n, s.fold_cbet_opp);
    const AggressionCounts ac = aggression_counts(h, player);
    aggressive += ac.aggressive;
    calls += ac.calls;
    if (saw_flop(h, player)) {
      ++s.saw_flop_n;
      s.wwsf_n += won_money(h, player);
      if (went_to_showdown(h, player)) {
        ++s.showdown_n;
        s.won_showdown_n += won_money(h, player);
      }
    }
    add(fold_to_three_bet_spot(h, player), s.fold_3bet_n, s.fold_3bet_opp);
    add(cold_call_spot(h, player), s.cold_call_n, s.cold_call_opp);
    add(call_2bet_spot(h, player), s.call_2bet_n, s.call_2bet_opp);
    add(squeeze_spot(h, player), s.squeeze_n, s.squeeze_opp);
    add(cold_4bet_spot(h, player), s.cold_4bet_n, s.cold_4bet_opp);
    const int64_t net = net_cents(h, player);
    s.net_cents += net;
    if (h.bb_cents() > 0) bb_total += static_cast<double>(net) / static_cast<double>(h.bb_cents());
    s.total_rake_cents += rake_contribution_cents(h, player);
  }
  s.aggression_factor = ratio(aggressive, calls);
  // Percentages and the two rounded figures are compared by the caller through the counts.
  (void)bb_total;
  return s;
}

// Compares every count of `got` with `want` (the derived floats follow from the counts).
void expect_same_counts(const PlayerStats& got, const PlayerStats& want, const std::string& where) {
  PlayerStats g = got;
  // Only the counts and the aggression factor were filled in `want`.
  g.vpip_pct = g.pfr_pct = g.three_bet_pct = g.cbet_flop_pct = g.fold_to_cbet_pct = 0.0;
  g.wtsd_pct = g.wsd_pct = g.rake_per_hand_cents = g.wwsf_pct = g.fold_to_3bet_pct = 0.0;
  g.bb_100 = g.cold_call_pct = g.call_2bet_pct = g.squeeze_pct = g.cold_4bet_pct = 0.0;
  EXPECT_EQ(dump_json(to_json(g)), dump_json(to_json(want))) << where;
}

TEST(PlayerStats, OnePassCountingAgreesWithThePredicates) {
  gen::GenOptions options;
  options.seed = 11;
  options.hands = 20000;
  std::vector<Hand> hands = parse_text(gen::generate_text(options));
  const std::vector<Hand> real = corpus_hands();
  ASSERT_GE(real.size(), 20u);  // the corpus hands whose headers the parser reads
  hands.insert(hands.end(), real.begin(), real.end());
  // Hand by hand, for every seated player: a disagreement names the hand.
  PlayerStats seen;  // how many of each spot the hands hold, so the check means something
  for (const Hand& h : hands) {
    const Hand* one[] = {&h};
    for (const Seat& seat : h.seats()) {
      const PlayerStats want = by_definition(one, seat.player);
      expect_same_counts(
          compute_player_stats(one, seat.player.str()), want,
          "hand " + std::string(h.hand_id()) + " player " + std::string(seat.player.str()));
      if (HasFailure()) return;
      seen.three_bet_n += want.three_bet_n;
      seen.fold_3bet_n += want.fold_3bet_n;
      seen.cbet_n += want.cbet_n;
      seen.fold_cbet_n += want.fold_cbet_n;
      seen.cold_call_n += want.cold_call_n;
      seen.call_2bet_n += want.call_2bet_n;
      seen.squeeze_n += want.squeeze_n;
      seen.squeeze_opp += want.squeeze_opp;
      seen.cold_4bet_n += want.cold_4bet_n;
      seen.cold_4bet_opp += want.cold_4bet_opp;
      seen.showdown_n += want.showdown_n;
    }
  }
  for (const int64_t n :
       {seen.three_bet_n, seen.fold_3bet_n, seen.cbet_n, seen.fold_cbet_n, seen.cold_call_n,
        seen.call_2bet_n, seen.squeeze_n, seen.squeeze_opp - seen.squeeze_n, seen.cold_4bet_n,
        seen.cold_4bet_opp - seen.cold_4bet_n, seen.showdown_n})
    EXPECT_GT(n, 0);
}

TEST(PlayerStats, RecordOverSmallHands) {
  // Three hands of Ben at a $0.05/$0.10 table (the third at $1/$2): he wins a walk, loses a
  // called open, and wins a three-bet pot at showdown.
  const std::string head =
      "Table 'T' 6-max Seat #3 is the button\n"
      "Seat 1: Ann ($10 in chips)\nSeat 2: Ben ($10 in chips)\nSeat 3: Cat ($10 in chips)\n";
  const std::string text =
      "PokerStars Hand #1: Hold'em No Limit ($0.05/$0.10 USD) - 2026/06/25 21:04:33 ET\n" + head +
      "Ann: posts small blind $0.05\nBen: posts big blind $0.10\n*** HOLE CARDS ***\n"
      "Cat: folds\nAnn: folds\nUncalled bet ($0.05) returned to Ben\nBen collected $0.10 from pot\n"
      "*** SUMMARY ***\nTotal pot $0.10 | Rake $0\n\n\n"
      "PokerStars Hand #2: Hold'em No Limit ($0.05/$0.10 USD) - 2026/06/25 21:05:33 ET\n" +
      head +
      "Ann: posts small blind $0.05\nBen: posts big blind $0.10\n*** HOLE CARDS ***\n"
      "Cat: raises $0.20 to $0.30\nAnn: folds\nBen: calls $0.20\n*** FLOP *** [2c 7d Th]\n"
      "Ben: checks\nCat: bets $0.40\nBen: folds\nUncalled bet ($0.40) returned to Cat\n"
      "Cat collected $0.62 from pot\n*** SUMMARY ***\nTotal pot $0.65 | Rake $0.03\n\n\n"
      "PokerStars Hand #3: Hold'em No Limit ($1/$2 USD) - 2026/06/25 21:06:33 ET\n" +
      head +
      "Ann: posts small blind $1\nBen: posts big blind $2\n*** HOLE CARDS ***\n"
      "Cat: raises $4 to $6\nAnn: folds\nBen: raises $8 to $14\nCat: calls $8\n"
      "*** FLOP *** [2c 7d Th]\nBen: bets $10\nCat: calls $10\n*** TURN *** [2c 7d Th] [Jc]\n"
      "Ben: checks\nCat: checks\n*** RIVER *** [2c 7d Th Jc] [3s]\nBen: checks\nCat: checks\n"
      "*** SHOW DOWN ***\nBen: shows [Ah Ad] (a pair of Aces)\nCat: mucks hand\n"
      "Ben collected $47 from pot\n*** SUMMARY ***\nTotal pot $49 | Rake $2\n";
  const std::vector<Hand> hands = parse_text(text);
  ASSERT_EQ(hands.size(), 3u);
  const std::vector<const Hand*> refs = hand_refs(hands);
  const PlayerStats s = compute_player_stats(refs, "Ben");
  EXPECT_EQ(s.hands, 3);
  EXPECT_EQ(s.net_cents, 5 - 30 + 2300);  // the walk nets his small blind's half returned
  EXPECT_EQ(s.total_rake_cents, 1 + 98);  // (3 × 30 + 32) / 65 and (200 × 2400 + 2450) / 4900
  EXPECT_EQ(s.rake_per_hand_cents, 33.0);
  EXPECT_EQ(s.vpip_n, 2);
  EXPECT_EQ(s.pfr_n, 1);
  EXPECT_DOUBLE_EQ(s.vpip_pct, 200.0 / 3.0);
  EXPECT_EQ(s.three_bet_opp, 2);  // the called open and the three-bet
  EXPECT_EQ(s.three_bet_n, 1);
  EXPECT_EQ(s.fold_cbet_opp, 1);
  EXPECT_EQ(s.fold_cbet_n, 1);
  EXPECT_EQ(s.cbet_opp, 1);  // his three-bet made him the aggressor
  EXPECT_EQ(s.cbet_n, 1);
  EXPECT_EQ(s.saw_flop_n, 2);
  EXPECT_EQ(s.showdown_n, 1);
  EXPECT_EQ(s.won_showdown_n, 1);
  EXPECT_EQ(s.wwsf_n, 1);
  EXPECT_DOUBLE_EQ(s.wtsd_pct, 50.0);
  EXPECT_DOUBLE_EQ(s.aggression_factor, 0.0);  // a bet and no call after preflop
  // bb_100: (0.5 − 3 + 11.5) big blinds over 3 hands × 100 = 300.0.
  EXPECT_EQ(s.bb_100, 300.0);
}

TEST(PlayerStats, SqueezeAndColdFourBetAreSharesOfTheirChances) {
  // Eve squeezes once and folds once behind an open and a call, cold 4-bets once and folds once
  // to an open and a 3-bet: each percentage is one of two chances.
  const char* kPreflops[] = {
      "Cat: raises $0.20 to $0.30\nDan: calls $0.30\nEve: raises $1 to $1.30\nFox: folds\n"
      "Ann: folds\nBen: folds\nCat: folds\nDan: folds\n",
      "Cat: raises $0.20 to $0.30\nDan: calls $0.30\nEve: folds\nFox: folds\nAnn: folds\n"
      "Ben: folds\n",
      "Cat: raises $0.20 to $0.30\nDan: raises $0.70 to $1\nEve: raises $2 to $3\nFox: folds\n"
      "Ann: folds\nBen: folds\nCat: folds\nDan: folds\n",
      "Cat: raises $0.20 to $0.30\nDan: raises $0.70 to $1\nEve: folds\nFox: folds\n"
      "Ann: folds\nBen: folds\nCat: folds\n",
  };
  std::vector<Hand> hands;
  int id = 1;
  for (const char* preflop : kPreflops)
    hands.push_back(six_max_hand(preflop, "", std::to_string(id++)));
  const PlayerStats eve = compute_player_stats(hand_refs(hands), "Eve");
  EXPECT_EQ(eve.squeeze_opp, 2);
  EXPECT_EQ(eve.squeeze_n, 1);
  EXPECT_DOUBLE_EQ(eve.squeeze_pct, 50.0);
  EXPECT_EQ(eve.cold_4bet_opp, 2);
  EXPECT_EQ(eve.cold_4bet_n, 1);
  EXPECT_DOUBLE_EQ(eve.cold_4bet_pct, 50.0);
  // The big blind folded to two raises twice (behind Eve's squeeze and behind the 3-bet she
  // folded to: two cold 4-bet chances) and to the open and the call once (a squeeze chance).
  const PlayerStats ben = compute_player_stats(hand_refs(hands), "Ben");
  EXPECT_EQ(ben.cold_4bet_opp, 2);
  EXPECT_EQ(ben.cold_4bet_n, 0);
  EXPECT_EQ(ben.squeeze_opp, 1);
  EXPECT_EQ(ben.squeeze_n, 0);
}

TEST(PlayerStats, EmptyRecordAndZeroBigBlind) {
  const PlayerStats none = compute_player_stats({}, "Nobody");
  EXPECT_EQ(dump_json(to_json(none)), dump_json(to_json(PlayerStats{.player = "Nobody"})));
  const nlohmann::ordered_json j = to_json(none);
  ASSERT_EQ(j.size(), 42u);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys.front(), "player");
  EXPECT_EQ(keys[26], "bb_100");
  EXPECT_EQ(keys.back(), "cold_4bet_opp");
  EXPECT_EQ(dump_json(j).substr(0, 60),
            R"({"player":"Nobody","hands":0,"net_cents":0,"vpip_pct":0.0,"p)");
}

TEST(PlayerStats, OpponentStatsMatchesOneCallPerOpponent) {
  gen::GenOptions options;
  options.seed = 3;
  options.hands = 30000;  // large enough for the threaded path
  const std::vector<Hand> hands = parse_text(gen::generate_text(options));
  const std::vector<const Hand*> refs = hand_refs(hands);
  const std::vector<PlayerStats> all = opponent_stats(refs, "Hero", 1);
  const std::vector<PlayerStats> busy = opponent_stats(refs, "Hero", 200);
  ASSERT_FALSE(busy.empty());
  ASSERT_LT(busy.size(), all.size());
  std::map<std::string, int64_t> seen;
  for (const Hand& h : hands)
    for (const Seat& s : h.seats())
      if (s.player != h.hero()) ++seen[std::string(s.player.str())];
  EXPECT_EQ(all.size(), seen.size());
  for (size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i - 1].hands, all[i].hands);
  for (const PlayerStats& s : busy) {
    EXPECT_GE(s.hands, 200);
    EXPECT_EQ(dump_json(to_json(s)), dump_json(to_json(compute_player_stats(refs, s.player))));
  }
  // The hero is left out; one hand gives one record per other seated player.
  for (const PlayerStats& s : all) EXPECT_NE(s.player, "Hero");
  const Hand* one[] = {&hands.front()};
  EXPECT_EQ(opponent_stats(one, "Hero").size(), hands.front().seats().size() - 1);
  // A hero named by the caller is the one left out, whoever the hands' own hero is.
  const std::string other(hands.front().seats().back().player.str());
  const std::vector<PlayerStats> without_other = opponent_stats(one, other);
  EXPECT_EQ(without_other.size(), hands.front().seats().size() - 1);
  EXPECT_TRUE(std::any_of(without_other.begin(), without_other.end(),
                          [](const PlayerStats& s) { return s.player == "Hero"; }));
  EXPECT_EQ(opponent_stats(one, "").size(), hands.front().seats().size());
}

// ---------------------------------------------------------------------------------------------
// The table of fields

// A record with a distinct value in every field: the field's index, plus a half in fractional
// fields.
const PlayerStats kDistinct{.player = "P",
                            .hands = 1,
                            .net_cents = 2,
                            .vpip_pct = 3.5,
                            .pfr_pct = 4.5,
                            .three_bet_pct = 5.5,
                            .cbet_flop_pct = 6.5,
                            .fold_to_cbet_pct = 7.5,
                            .aggression_factor = 8.5,
                            .wtsd_pct = 9.5,
                            .wsd_pct = 10.5,
                            .vpip_n = 11,
                            .pfr_n = 12,
                            .three_bet_n = 13,
                            .three_bet_opp = 14,
                            .cbet_n = 15,
                            .cbet_opp = 16,
                            .fold_cbet_n = 17,
                            .fold_cbet_opp = 18,
                            .saw_flop_n = 19,
                            .showdown_n = 20,
                            .won_showdown_n = 21,
                            .total_rake_cents = 22,
                            .rake_per_hand_cents = 23.5,
                            .wwsf_pct = 24.5,
                            .fold_to_3bet_pct = 25.5,
                            .bb_100 = 26.5,
                            .wwsf_n = 27,
                            .fold_3bet_n = 28,
                            .fold_3bet_opp = 29,
                            .cold_call_pct = 30.5,
                            .call_2bet_pct = 31.5,
                            .squeeze_pct = 32.5,
                            .cold_4bet_pct = 33.5,
                            .cold_call_n = 34,
                            .cold_call_opp = 35,
                            .call_2bet_n = 36,
                            .call_2bet_opp = 37,
                            .squeeze_n = 38,
                            .squeeze_opp = 39,
                            .cold_4bet_n = 40,
                            .cold_4bet_opp = 41};

TEST(StatFields, JsonFormAndLookUpsReadEveryFieldUnderItsOwnKey) {
  // The served form: every key once, in this order, with its own field's value and type.
  EXPECT_EQ(dump_json(to_json(kDistinct)),
            R"({"player":"P","hands":1,"net_cents":2,"vpip_pct":3.5,"pfr_pct":4.5,)"
            R"("three_bet_pct":5.5,"cbet_flop_pct":6.5,"fold_to_cbet_pct":7.5,)"
            R"("aggression_factor":8.5,"wtsd_pct":9.5,"wsd_pct":10.5,"vpip_n":11,"pfr_n":12,)"
            R"("three_bet_n":13,"three_bet_opp":14,"cbet_n":15,"cbet_opp":16,"fold_cbet_n":17,)"
            R"("fold_cbet_opp":18,"saw_flop_n":19,"showdown_n":20,"won_showdown_n":21,)"
            R"("total_rake_cents":22,"rake_per_hand_cents":23.5,"wwsf_pct":24.5,)"
            R"("fold_to_3bet_pct":25.5,"bb_100":26.5,"wwsf_n":27,"fold_3bet_n":28,)"
            R"("fold_3bet_opp":29,"cold_call_pct":30.5,"call_2bet_pct":31.5,"squeeze_pct":32.5,)"
            R"("cold_4bet_pct":33.5,"cold_call_n":34,"cold_call_opp":35,"call_2bet_n":36,)"
            R"("call_2bet_opp":37,"squeeze_n":38,"squeeze_opp":39,"cold_4bet_n":40,)"
            R"("cold_4bet_opp":41})");
  // Each key finds its own row, and each fractional member finds its row back.
  for (const StatField& f : kStatFields) {
    EXPECT_EQ(find_stat_field(f.key), &f) << f.key;
    if (f.value != nullptr) {
      EXPECT_EQ(&stat_field(f.value), &f) << f.key;
    }
  }
  EXPECT_EQ(find_stat_field("vpip"), nullptr);
  EXPECT_EQ(kDistinct.*find_stat_field("wwsf_pct")->value, 24.5);
  EXPECT_EQ(kDistinct.*find_stat_field("cold_4bet_opp")->count, 41);
}

// Counts with a distinct value in every field.
const StatCounts kCounts{.hands = 400,
                         .net_cents = -1234,
                         .rake_cents = 333,
                         .money_hands = 300,
                         .bb_total = 56.25,
                         .vpip_n = 101,
                         .pfr_n = 83,
                         .three_bet_n = 7,
                         .three_bet_opp = 61,
                         .cbet_n = 19,
                         .cbet_opp = 29,
                         .fold_cbet_n = 11,
                         .fold_cbet_opp = 23,
                         .aggressive = 47,
                         .calls = 17,
                         .saw_flop_n = 131,
                         .wwsf_n = 59,
                         .showdown_n = 37,
                         .won_showdown_n = 21,
                         .fold_3bet_n = 5,
                         .fold_3bet_opp = 9,
                         .cold_call_n = 13,
                         .cold_call_opp = 43,
                         .call_2bet_n = 31,
                         .call_2bet_opp = 53,
                         .squeeze_n = 2,
                         .squeeze_opp = 3,
                         .cold_4bet_n = 1,
                         .cold_4bet_opp = 4};

TEST(StatFields, FinishMakesEveryFieldFromItsOwnCounts) {
  const StatCounts& c = kCounts;
  const PlayerStats want{
      .player = "P",
      .hands = c.hands,
      .net_cents = c.net_cents,
      .vpip_pct = percent(c.vpip_n, c.hands),
      .pfr_pct = percent(c.pfr_n, c.hands),
      .three_bet_pct = percent(c.three_bet_n, c.three_bet_opp),
      .cbet_flop_pct = percent(c.cbet_n, c.cbet_opp),
      .fold_to_cbet_pct = percent(c.fold_cbet_n, c.fold_cbet_opp),
      .aggression_factor = ratio(c.aggressive, c.calls),
      .wtsd_pct = percent(c.showdown_n, c.saw_flop_n),
      .wsd_pct = percent(c.won_showdown_n, c.showdown_n),
      .vpip_n = c.vpip_n,
      .pfr_n = c.pfr_n,
      .three_bet_n = c.three_bet_n,
      .three_bet_opp = c.three_bet_opp,
      .cbet_n = c.cbet_n,
      .cbet_opp = c.cbet_opp,
      .fold_cbet_n = c.fold_cbet_n,
      .fold_cbet_opp = c.fold_cbet_opp,
      .saw_flop_n = c.saw_flop_n,
      .showdown_n = c.showdown_n,
      .won_showdown_n = c.won_showdown_n,
      .total_rake_cents = c.rake_cents,
      .rake_per_hand_cents = round_half_even(333.0 / 300.0, 2),  // per hand of counted money
      .wwsf_pct = percent(c.wwsf_n, c.saw_flop_n),
      .fold_to_3bet_pct = percent(c.fold_3bet_n, c.fold_3bet_opp),
      .bb_100 = round_half_even(56.25 * 100.0 / 400.0, 2),
      .wwsf_n = c.wwsf_n,
      .fold_3bet_n = c.fold_3bet_n,
      .fold_3bet_opp = c.fold_3bet_opp,
      .cold_call_pct = percent(c.cold_call_n, c.cold_call_opp),
      .call_2bet_pct = percent(c.call_2bet_n, c.call_2bet_opp),
      .squeeze_pct = percent(c.squeeze_n, c.squeeze_opp),
      .cold_4bet_pct = percent(c.cold_4bet_n, c.cold_4bet_opp),
      .cold_call_n = c.cold_call_n,
      .cold_call_opp = c.cold_call_opp,
      .call_2bet_n = c.call_2bet_n,
      .call_2bet_opp = c.call_2bet_opp,
      .squeeze_n = c.squeeze_n,
      .squeeze_opp = c.squeeze_opp,
      .cold_4bet_n = c.cold_4bet_n,
      .cold_4bet_opp = c.cold_4bet_opp};
  EXPECT_EQ(dump_json(to_json(finish_stats("P", c))), dump_json(to_json(want)));
  // Without hands the two averages per hand stay 0.
  const PlayerStats none = finish_stats("P", StatCounts{.rake_cents = 5, .bb_total = 2.5});
  EXPECT_EQ(none.rake_per_hand_cents, 0.0);
  EXPECT_EQ(none.bb_100, 0.0);
}

TEST(StatCounts, AddingAndTakingAwayMoveEveryCountOnce) {
  StatCounts sum;
  sum += kCounts;
  EXPECT_TRUE(sum == kCounts);
  sum += kCounts;
  sum -= kCounts;
  EXPECT_TRUE(sum == kCounts);
  sum -= kCounts;
  EXPECT_TRUE(sum == StatCounts{});
}

}  // namespace
}  // namespace feltwise
