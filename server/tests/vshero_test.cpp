// Tests of the head-to-head tendencies: a table of small six-seat hands with the whole result
// object expected for one hero and villain, the same hands summed, and the re-raise test alone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "six_max_hand.h"
#include "stats/vshero.h"

namespace feltwise {
namespace {

using json = nlohmann::ordered_json;

// Interns a player name so that reraise_spot can be called with the Name values of the case
// table's plain strings.
Name n(std::string_view name) { return Name::intern(name); }

// The expected object for Fox (hero) against `villain` from its seven numbers.
json want(const char* villain, int together, int contested, int net, const char* threebets,
          const char* folds_3bet, const char* folds_cbet) {
  // ordered_json keeps keys in the order they are set, so the expected object lists its fields in
  // this order.
  json out = json::object();
  out["villain"] = villain;
  out["hands_together"] = together;
  out["pots_contested"] = contested;
  out["hero_net_cents"] = net;
  // The three rates come in as JSON text and are parsed, so each compares as an object of pct, n
  // and opp.
  out["threebets_your_opens"] = json::parse(threebets);
  out["folds_to_your_3bet"] = json::parse(folds_3bet);
  out["folds_to_your_cbet"] = json::parse(folds_cbet);
  return out;
}

// A rate is n spots taken out of opp chances, with pct as the share rounded to one decimal. kNone
// has no chance, kNoneOf1 has one chance not taken, and kAllOf1 has one chance taken.
constexpr const char* kNone = R"({"pct":0.0,"n":0,"opp":0})";
constexpr const char* kNoneOf1 = R"({"pct":0.0,"n":0,"opp":1})";
constexpr const char* kAllOf1 = R"({"pct":100.0,"n":1,"opp":1})";
// A flop line moves the hand to the next street, which the c-bet cases need.
constexpr std::string_view kFlop = "*** FLOP *** [2c 7d Th]\n";

// One hand body, the villain it is read for, and the whole object expected for that pair.
struct Situation {
  const char* name;
  std::string body;
  const char* villain;
  json expected;  // Fox is the hero
};

std::vector<Situation> situations() {
  // Folding the three seats before Fox makes Fox's raise the first raise of the hand, an open.
  const std::string fold_to_fox = "Cat: folds\nDan: folds\nEve: folds\n";
  // Each net is what Fox put in, less what he collected. When Fox opens to $0.25 and folds to the
  // re-raise, that is -25. When he opens and c-bets $0.30 into a call, it is -25 - 30 = -55. When
  // he opens and raises a donk to $0.90, it is -25 - 90 = -115.
  return {
      {"hero opens, villain folds; the hero wins without the villain paying in",
       fold_to_fox + "Fox: raises $0.15 to $0.25\nAnn: folds\nBen: folds\n"
                     "Uncalled bet ($0.15) returned to Fox\nFox collected $0.25 from pot\n",
       "Ben", want("Ben", 1, 0, 0, kNoneOf1, kNone, kNone)},
      {"hero opens, villain re-raises, hero folds",
       fold_to_fox + "Fox: raises $0.15 to $0.25\nAnn: folds\nBen: raises $0.65 to $0.90\n"
                     "Fox: folds\nUncalled bet ($0.65) returned to Ben\n"
                     "Ben collected $0.55 from pot\n",
       "Ben", want("Ben", 1, 1, -25, kAllOf1, kNone, kNone)},
      {"hero opens, a third player re-raises before the villain acts: no spot",
       fold_to_fox + "Fox: raises $0.15 to $0.25\nAnn: raises $0.65 to $0.90\nBen: folds\n"
                     "Fox: folds\n",
       "Ben", want("Ben", 1, 0, 0, kNone, kNone, kNone)},
      {"hero limps, villain raises: no spot in any rate",
       fold_to_fox + "Fox: calls $0.10\nAnn: folds\nBen: raises $0.30 to $0.40\nFox: folds\n"
                     "Uncalled bet ($0.30) returned to Ben\nBen collected $0.25 from pot\n",
       "Ben", want("Ben", 1, 1, -10, kNone, kNone, kNone)},
      {"villain opens, hero 3-bets, a fourth player shoves, villain folds",
       "Cat: raises $0.20 to $0.30\nDan: folds\nEve: folds\nFox: raises $0.60 to $0.90\n"
       "Ann: folds\nBen: raises $9.10 to $10 and is all-in\nCat: folds\nFox: folds\n",
       "Cat", want("Cat", 1, 1, -90, kNone, kAllOf1, kNone)},
      {"villain opens, hero only calls: no fold-to-3-bet spot",
       "Cat: raises $0.20 to $0.30\nDan: folds\nEve: folds\nFox: calls $0.30\nAnn: folds\n"
       "Ben: folds\n" +
           std::string(kFlop) + "Cat: bets $0.40\nFox: folds\n",
       "Cat", want("Cat", 1, 1, -30, kNone, kNone, kNone)},
      {"hero c-bets the flop, the villain who checked folds",
       fold_to_fox + "Fox: raises $0.15 to $0.25\nAnn: folds\nBen: calls $0.15\n" +
           std::string(kFlop) +
           "Ben: checks\nFox: bets $0.30\nBen: folds\n"
           "Uncalled bet ($0.30) returned to Fox\nFox collected $0.55 from pot\n",
       "Ben", want("Ben", 1, 1, 30, kNoneOf1, kNone, kAllOf1)},
      {"villain donks into the hero: no c-bet, no spot",
       fold_to_fox + "Fox: raises $0.15 to $0.25\nAnn: folds\nBen: calls $0.15\n" +
           std::string(kFlop) + "Ben: bets $0.30\nFox: raises $0.60 to $0.90\nBen: folds\n",
       "Ben", want("Ben", 1, 1, -115, kNoneOf1, kNone, kNone)},
      {"hero c-bets, the villain calls",
       fold_to_fox + "Fox: raises $0.15 to $0.25\nAnn: folds\nBen: calls $0.15\n" +
           std::string(kFlop) + "Ben: checks\nFox: bets $0.30\nBen: calls $0.30\n",
       "Ben", want("Ben", 1, 1, -55, kNoneOf1, kNone, kNoneOf1)},
  };
}

// Each situation is checked as a list of one hand, and the whole result object is compared at
// once.
TEST(VsHero, SituationsTable) {
  for (const Situation& s : situations()) {
    const Hand h = six_max_hand(s.body);
    // A one-element array of hand pointers.
    const Hand* refs[] = {&h};
    EXPECT_EQ(vs_hero_stats(refs, "Fox", s.villain), s.expected) << s.name;
  }
}

TEST(VsHero, SumsOverHandsAndRounds) {
  // The hands are all pushed first and their addresses taken afterwards, because growing the
  // vector while taking addresses could move the hands and leave the pointers dangling.
  std::vector<Hand> hands;
  for (const Situation& s : situations())
    if (std::string_view(s.villain) == "Ben") hands.push_back(six_max_hand(s.body));
  std::vector<const Hand*> refs;
  // The net sums the five contested Ben hands: -25 - 10 + 30 - 115 - 55 = -175 cents.
  for (const Hand& h : hands) refs.push_back(&h);
  // Ben hands: 7; contested 5 (all but the first and third); opens answered in 5 of them (the
  // third-player re-raise and the limp have no spot), one re-raised: 1/5 = 20.0; c-bets faced 2,
  // one folded.
  EXPECT_EQ(vs_hero_stats(refs, "Fox", "Ben"),
            want("Ben", 7, 5, -25 - 10 + 30 - 115 - 55, R"({"pct":20.0,"n":1,"opp":5})", kNone,
                 R"({"pct":50.0,"n":1,"opp":2})"));

  // Eve sits in every hand but never enters a pot; Ann answered one open of three.
  const json eve = vs_hero_stats(refs, "Fox", "Eve");
  // Eve only folds, so she shares all seven hands and contests none of them, and Fox's net against
  // her is zero.
  EXPECT_EQ(eve["hands_together"], 7);
  EXPECT_EQ(eve["pots_contested"], 0);
  EXPECT_EQ(eve["hero_net_cents"], 0);
  const json ann = vs_hero_stats(refs, "Fox", "Ann");
  // Here pct is n over opp, rounded to one decimal: 1 / 6 = 16.67, which gives 16.7.
  EXPECT_EQ(ann["threebets_your_opens"], json::parse(R"({"pct":16.7,"n":1,"opp":6})"));
}

// With no hand in common, every count is zero and the villain's name is still echoed back.
TEST(VsHero, NoSharedHand) {
  const Hand h = six_max_hand("Cat: folds\nDan: folds\nEve: folds\nFox: folds\nAnn: folds\n");
  const Hand* refs[] = {&h};
  const json expected = want("Never-Seen-Villain", 0, 0, 0, kNone, kNone, kNone);
  EXPECT_EQ(vs_hero_stats(refs, "Fox", "Never-Seen-Villain"), expected);
  // An empty braced list gives vs_hero_stats no hands at all.
  EXPECT_EQ(vs_hero_stats({}, "Fox", "Ben"), want("Ben", 0, 0, 0, kNone, kNone, kNone));
}

// reraise_spot gives an empty ReraiseSpot when the named opener did not make the first raise, or
// when the re-raiser never acts after it. Otherwise the first flag is set, and the second follows
// a re-raise, as in the calls case {true, false, false} against the raise case {true, true,
// false}. The third flag is set when the opener then folds, as in {true, true, true}.
TEST(VsHero, ReraiseTest) {
  struct Case {
    const char* name;
    const char* body;
    const char* opener;
    const char* reraiser;
    ReraiseSpot want;
  };
  const Case cases[] = {
      {"someone else opens first",
       "Cat: raises $0.20 to $0.30\nDan: raises $0.60 to $0.90\n",
       "Dan",
       "Cat",
       {}},
      {"re-raiser calls",
       "Cat: raises $0.20 to $0.30\nDan: calls $0.30\n",
       "Cat",
       "Dan",
       {true, false, false}},
      {"limps before the open are skipped",
       "Cat: calls $0.10\nDan: raises $0.30 to $0.40\nEve: calls $0.40\nFox: raises $1 to $1.40\n"
       "Ann: folds\nBen: folds\nCat: folds\nDan: calls $1\n",
       "Dan",
       "Fox",
       {true, true, false}},
      {"opener folds to the re-raise",
       "Cat: raises $0.20 to $0.30\nDan: raises $0.60 to $0.90\nEve: folds\nFox: folds\n"
       "Ann: folds\nBen: folds\nCat: folds\n",
       "Cat",
       "Dan",
       {true, true, true}},
      {"re-raiser never acts after the open",
       "Cat: raises $0.20 to $0.30\nDan: folds\n",
       "Cat",
       "Eve",
       {}},
      {"no raise at all", "Cat: calls $0.10\nDan: calls $0.10\n", "Cat", "Dan", {}},
  };
  // Each case's ReraiseSpot is compared whole, with the case name printed when it differs.
  for (const Case& c : cases) {
    const Hand h = six_max_hand(c.body);
    EXPECT_EQ(reraise_spot(h, n(c.opener), n(c.reraiser)), c.want) << c.name;
  }
}

}  // namespace
}  // namespace feltwise
