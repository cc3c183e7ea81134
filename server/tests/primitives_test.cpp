// Tests of the per-hand predicates: the spot rules over small hands written as hand-history text,
// one table of (situation, player, expected answers) per group of predicates.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "six_max_hand.h"
#include "stats/primitives.h"

namespace feltwise {
namespace {

Name n(std::string_view name) { return Name::intern(name); }

// The eight spots of one player, written as a string of 8 letters in the order
//   three_bet, fold_to_three_bet, cbet_flop, fold_to_cbet, cold_call, call_2bet, squeeze, cold_4bet
// with '-' no opportunity, 'n' opportunity not taken, 'y' taken.
std::string spots(const Hand& h, Name p) {
  const Spot all[] = {three_bet_spot(h, p),    fold_to_three_bet_spot(h, p), cbet_flop_spot(h, p),
                      fold_to_cbet_spot(h, p), cold_call_spot(h, p),         call_2bet_spot(h, p),
                      squeeze_spot(h, p),      cold_4bet_spot(h, p)};
  std::string out;
  for (const Spot s : all) {
    EXPECT_FALSE(s.taken && !s.opportunity);
    out += !s.opportunity ? '-' : s.taken ? 'y' : 'n';
  }
  return out;
}

// Four flags: voluntary_pf, pfr, folded_pf, saw_flop, then went_to_showdown and won_money.
std::string flags(const Hand& h, Name p) {
  std::string out;
  for (const bool b : {voluntary_pf(h, p), pfr(h, p), folded_pf(h, p), saw_flop(h, p),
                       went_to_showdown(h, p), won_money(h, p)})
    out += b ? '1' : '0';
  return out;
}

constexpr std::string_view kFlop = "*** FLOP *** [2c 7d Th]\n";

struct Situation {
  const char* name;
  std::string body;
  std::map<std::string, std::string> want_spots;  // player → 8 letters
};

TEST(Primitives, SpotsTable) {
  const std::string fold_all = "Cat: folds\nDan: folds\nEve: folds\nFox: folds\n";
  const Situation cases[] = {
      {"walk",
       "Cat: folds\nDan: folds\nEve: folds\nFox: folds\nAnn: folds\n"
       "Uncalled bet ($0.05) returned to Ben\nBen collected $0.10 from pot\n",
       {{"Ben", "--------"}, {"Cat", "--------"}, {"Ann", "--------"}}},
      {"limped pot",
       "Cat: calls $0.10\nDan: folds\nEve: calls $0.10\nFox: folds\nAnn: calls $0.05\nBen: "
       "checks\n" +
           std::string(kFlop) + "Ann: bets $0.20\nBen: folds\nCat: folds\nEve: folds\n",
       {{"Cat", "--------"}, {"Eve", "--------"}, {"Ann", "--------"}, {"Ben", "--------"}}},
      {"open, call, fold, 3-bet by a later player (squeeze), opener folds",
       "Cat: raises $0.20 to $0.30\nDan: calls $0.30\nEve: folds\nFox: raises $1 to $1.30\n"
       "Ann: folds\nBen: folds\nCat: folds\nDan: folds\n",
       // The caller faced one raise and no call of it (a 3-bet chance, no squeeze chance) and
       // the hand holds two raises (no cold call); Eve, after the call, declined a squeeze; the
       // blinds, facing the open and the 3-bet with nothing put in, had a cold 4-bet chance.
       {{"Fox", "y-----y-"},
        {"Eve", "n-----n-"},
        {"Dan", "n-------"},
        {"Cat", "-y------"},
        {"Ann", "-------n"},
        {"Ben", "-------n"}}},
      {"open, 3-bet, everybody folds",
       "Cat: raises $0.20 to $0.30\nDan: raises $0.70 to $1\nEve: folds\nFox: folds\n"
       "Ann: folds\nBen: folds\nCat: folds\n",
       // Nobody called the open, so the 3-bet is no squeeze chance.
       {{"Dan", "y-------"},
        {"Cat", "-y------"},
        {"Eve", "-------n"},
        {"Fox", "-------n"},
        {"Ann", "-------n"},
        {"Ben", "-------n"}}},
      {"open, 3-bet, cold 4-bet; opener's next action still answers the 3-bet",
       "Cat: raises $0.20 to $0.30\nDan: raises $0.70 to $1\nEve: raises $2 to $3\nFox: folds\n"
       "Ann: folds\nBen: folds\nCat: calls $2.70\nDan: folds\n",
       // Those behind the cold 4-bet faced three raises: no cold 4-bet chance.
       {{"Eve", "-------y"},
        {"Cat", "-n------"},
        {"Dan", "y-------"},
        {"Fox", "--------"},
        {"Ben", "--------"}}},
      {"open, 3-bet, a third player calls",
       "Cat: raises $0.20 to $0.30\nDan: raises $0.70 to $1\nEve: calls $1\nFox: folds\n"
       "Ann: folds\nBen: folds\nCat: folds\n",
       {{"Eve", "-------n"}, {"Fox", "-------n"}, {"Dan", "y-------"}}},
      {"open, 3-bet, the small blind cold 4-bets",
       "Cat: raises $0.20 to $0.30\nDan: raises $0.70 to $1\nEve: folds\nFox: folds\n"
       "Ann: raises $2 to $3\nBen: folds\nCat: folds\nDan: folds\n",
       {{"Ann", "-------y"}, {"Ben", "--------"}, {"Eve", "-------n"}}},
      {"limp, raise, limper re-raises",
       "Cat: calls $0.10\nDan: raises $0.30 to $0.40\nEve: folds\nFox: folds\nAnn: folds\nBen: "
       "folds\n"
       "Cat: raises $1 to $1.40\nDan: folds\n",
       // Nobody called the raise before the limper re-raised: no squeeze chance.
       {{"Cat", "y-------"}, {"Dan", "-y------"}, {"Eve", "n-------"}}},
      {"limp, raise, call, limper re-raises (a squeeze)",
       "Cat: calls $0.10\nDan: raises $0.30 to $0.40\nEve: calls $0.40\nFox: folds\nAnn: folds\n"
       "Ben: folds\nCat: raises $1.20 to $1.60\nDan: folds\nEve: folds\n",
       // Eve called the raise and later faced the re-raise having put money in: no cold 4-bet.
       {{"Cat", "y-----y-"},
        {"Dan", "-y------"},
        {"Eve", "n-------"},
        {"Fox", "n-----n-"},
        {"Ann", "n-----n-"},
        {"Ben", "n-----n-"}}},
      {"limp, raise, 3-bet: the limper faces two raises",
       "Cat: calls $0.10\nDan: raises $0.30 to $0.40\nEve: raises $0.80 to $1.20\nFox: folds\n"
       "Ann: folds\nBen: folds\nCat: folds\nDan: folds\n",
       // The limp put money in: no cold 4-bet chance for Cat, who never faced a single raise.
       {{"Cat", "--------"}, {"Eve", "y-------"}, {"Fox", "-------n"}, {"Ben", "-------n"}}},
      {"cutoff opens, button calls, the big blind squeezes",
       "Cat: folds\nDan: folds\nEve: raises $0.15 to $0.25\nFox: calls $0.25\nAnn: folds\n"
       "Ben: raises $0.90 to $1.15\nEve: folds\nFox: calls $0.90\n",
       {{"Ben", "y-----y-"}, {"Ann", "n-----n-"}, {"Fox", "n-------"}, {"Eve", "-y------"}}},
      {"open, call, squeeze, the opener 4-bets: the caller faces it",
       "Cat: raises $0.20 to $0.30\nDan: calls $0.30\nEve: raises $1 to $1.30\nFox: folds\n"
       "Ann: folds\nBen: folds\nCat: raises $2 to $3.30\nDan: folds\nEve: calls $2\n",
       // Dan had called: facing the squeeze and the 4-bet is neither spot for him.
       {{"Dan", "n-------"}, {"Cat", "-n------"}, {"Eve", "y-----y-"}, {"Fox", "-------n"}}},
      {"button opens, small blind folds, big blind calls; big blind c-bet faced and called",
       "Cat: folds\nDan: folds\nEve: folds\nFox: raises $0.15 to $0.25\nAnn: folds\nBen: calls "
       "$0.15\n" +
           std::string(kFlop) + "Ben: checks\nFox: bets $0.30\nBen: calls $0.30\n",
       {{"Ben", "n--nyy--"}, {"Ann", "n---nn--"}, {"Fox", "--y-----"}, {"Cat", "--------"}}},
      {"big blind folds to the c-bet; the caller behind him too",
       "Cat: raises $0.20 to $0.30\nDan: calls $0.30\nEve: folds\nFox: folds\nAnn: folds\n"
       "Ben: calls $0.20\n" +
           std::string(kFlop) + "Ben: checks\nCat: bets $0.50\nDan: folds\nBen: folds\n",
       // Behind Dan's call of the open the big blind had a squeeze chance.
       {{"Ben", "n--yyyn-"}, {"Dan", "n--yyy--"}, {"Cat", "--y-----"}}},
      {"aggressor checks, another player bets, aggressor folds",
       "Cat: raises $0.20 to $0.30\nDan: calls $0.30\nEve: folds\nFox: folds\nAnn: folds\nBen: "
       "folds\n" +
           std::string(kFlop) + "Cat: checks\nDan: bets $0.40\nCat: folds\n",
       {{"Cat", "--n-----"}, {"Dan", "n---yy--"}}},
      {"check-raise by the aggressor is no c-bet; donk then raise",
       "Cat: raises $0.20 to $0.30\nDan: calls $0.30\nEve: folds\nFox: folds\nAnn: folds\nBen: "
       "folds\n" +
           std::string(kFlop) +
           "Cat: checks\nDan: bets $0.40\nCat: raises $0.80 to $1.20\nDan: folds\n",
       {{"Cat", "--n-----"}, {"Dan", "n---yy--"}}},
      {"aggressor all-in preflop, board run out",
       "Cat: raises $9.90 to $10 and is all-in\nDan: calls $10 and is all-in\nEve: folds\n"
       "Fox: folds\nAnn: folds\nBen: folds\n" +
           std::string(kFlop) + "*** TURN *** [2c 7d Th] [Jc]\n*** RIVER *** [2c 7d Th Jc] [3s]\n",
       {{"Cat", "--n-----"}, {"Dan", "n---yy--"}}},
      {"flop call before any bet: nobody is the first bettor",
       "Cat: raises $0.20 to $0.30\nDan: calls $0.30\nEve: folds\nFox: folds\nAnn: folds\nBen: "
       "folds\n" +
           std::string(kFlop) + "Dan: calls $0.10\nCat: bets $0.30\nDan: folds\n",
       {{"Cat", "--n-----"}, {"Dan", "n---yy--"}}},
  };
  for (const Situation& s : cases) {
    const Hand h = six_max_hand(s.body);
    for (const auto& [player, want] : s.want_spots)
      EXPECT_EQ(spots(h, n(player)), want) << s.name << ": " << player;
  }
}

TEST(Primitives, FlagsAndAggression) {
  // A three-way flop: Cat opens, Dan and Ben call; Ben check-raises the flop, Cat calls; turn
  // Ben bets, Cat calls; river both check; Ben shows and wins, Cat mucks.
  const Hand h = six_max_hand(
      "Cat: raises $0.20 to $0.30\nDan: calls $0.30\nEve: folds\nFox: folds\nAnn: folds\n"
      "Ben: calls $0.20\n*** FLOP *** [2c 7d Th]\nBen: checks\nCat: bets $0.40\nDan: folds\n"
      "Ben: raises $0.80 to $1.20\nCat: calls $0.80\n*** TURN *** [2c 7d Th] [Jc]\nBen: bets $1\n"
      "Cat: calls $1\n*** RIVER *** [2c 7d Th Jc] [3s]\nBen: checks\nCat: checks\n"
      "*** SHOW DOWN ***\nBen: shows [Td Tc] (three of a kind, Tens)\nCat: mucks hand\n"
      "Ben collected $5 from pot\n");
  struct Want {
    const char* player;
    const char* flags;
    AggressionCounts agg;
  };
  const Want wants[] = {
      {"Ben", "100111", {2, 0}},  // called preflop (voluntary), raised and bet postflop
      {"Cat", "110110", {1, 2}},  // opened; c-bet, two calls; mucked at showdown
      {"Dan", "100100", {0, 0}},  // folded on the flop: saw it, no showdown
      {"Ann", "001000", {0, 0}},  // folded the small blind
      {"Zed", "000000", {0, 0}},  // not seated
  };
  for (const Want& w : wants) {
    EXPECT_EQ(flags(h, n(w.player)), w.flags) << w.player;
    EXPECT_EQ(aggression_counts(h, n(w.player)), w.agg) << w.player;
  }
  EXPECT_EQ(preflop_aggressor(h), n("Cat"));
  EXPECT_EQ(first_bettor(h, Street::FLOP), n("Cat"));
  EXPECT_EQ(first_bettor(h, Street::TURN), n("Ben"));
  EXPECT_EQ(first_bettor(h, Street::RIVER), std::nullopt);
}

TEST(Primitives, HandsThatEndPreflop) {
  // Everybody folds to a raise: nobody sees a flop, not even the winner, who shows his cards.
  const Hand h = six_max_hand(
      "Cat: raises $0.20 to $0.30\nDan: folds\nEve: folds\nFox: folds\nAnn: folds\nBen: folds\n"
      "Uncalled bet ($0.20) returned to Cat\nCat collected $0.25 from pot\nCat: shows [Ah Ad]\n");
  for (const char* p : {"Ann", "Ben", "Cat", "Dan", "Eve", "Fox"})
    EXPECT_FALSE(saw_flop(h, n(p))) << p;
  EXPECT_TRUE(went_to_showdown(h, n("Cat")));  // he showed after winning uncontested
  EXPECT_TRUE(won_money(h, n("Cat")));
  EXPECT_EQ(preflop_aggressor(h), n("Cat"));
  EXPECT_EQ(spots(h, n("Cat")), "--------");  // no flop, no c-bet spot
  EXPECT_EQ(spots(h, n("Ben")), "n---nn--");

  // A walk: the big blind has no actions; only won_money is true for him.
  const Hand walk = six_max_hand(
      "Cat: folds\nDan: folds\nEve: folds\nFox: folds\nAnn: folds\n"
      "Uncalled bet ($0.05) returned to Ben\nBen collected $0.10 from pot\n");
  EXPECT_EQ(flags(walk, n("Ben")), "000001");
  EXPECT_EQ(flags(walk, n("Fox")), "001000");
  EXPECT_EQ(preflop_aggressor(walk), std::nullopt);
}

}  // namespace
}  // namespace feltwise
