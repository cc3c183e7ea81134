// Tests of the steal and blind-defence tallies: a table of small preflop situations at six and
// nine seats with the tallies each player should get, then sums, rounding and the JSON shape.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_hands.h"
#include "hand/parser.h"
#include "stats/steals.h"

namespace feltwise {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* kSix[] = {"Ann", "Ben", "Cat", "Dan", "Eve", "Fox"};
// Nine seats: SB BB UTG UTG1 MP MP1 LJ HJ BTN, so no seat is labelled CO.
constexpr const char* kNine[] = {"Ann", "Ben", "Cat", "Dan", "Eve", "Fox", "Gus", "Hal", "Ivy"};

// A hand at a table of `names` (seats 1..n, $10 each, the last seat on the button, Ann posting
// the small blind and Ben the big blind), then `body` and a summary.
Hand table_hand(std::span<const char* const> names, std::string_view body) {
  std::string t =
      "PokerStars Hand #7001: Hold'em No Limit ($0.05/$0.10 USD) - 2026/06/25 21:04:33 ET\n"
      "Table 'Wezen' 9-max Seat #" +
      std::to_string(names.size()) + " is the button\n";
  for (size_t i = 0; i < names.size(); ++i)
    t += "Seat " + std::to_string(i + 1) + ": " + names[i] + " ($10 in chips)\n";
  t += "Ann: posts small blind $0.05\nBen: posts big blind $0.10\n*** HOLE CARDS ***\n";
  t += body;
  t += "*** SUMMARY ***\nTotal pot $1 | Rake $0\n";
  // Its betting lines, not its money, are under test: its chips need not add up, so it is
  // parsed as one hand rather than taken whole.
  std::optional<Hand> hand = parse_hand(t);
  EXPECT_TRUE(hand.has_value()) << t;
  return hand ? std::move(*hand) : Hand();
}

constexpr const char* kStatNames[] = {"attempt_to_steal", "fold_blind_to_steal", "three_bet_steal",
                                      "call_steal"};

// The tallies with an opportunity, as "name made/opp" joined by ", " in output order.
std::string tallies_text(const json& stats) {
  std::string out;
  for (const char* name : kStatNames) {
    const json& t = stats.at(name);
    const int64_t made = t.at("made").get<int64_t>();
    const int64_t opp = t.at("opp").get<int64_t>();
    EXPECT_EQ(t.at("pct").is_null(), opp == 0) << name;
    if (opp == 0) continue;
    if (!out.empty()) out += ", ";
    out += std::string(name) + " " + std::to_string(made) + "/" + std::to_string(opp);
  }
  return out;
}

std::string tallies_of(const Hand& hand, std::string_view player) {
  const Hand* refs[] = {&hand};
  return tallies_text(steal_stats(refs, player));
}

struct Situation {
  const char* name;
  bool nine_handed;
  std::string body;
  std::vector<std::pair<const char*, const char*>> wants;  // player → tallies
};

TEST(Steals, SituationsTable) {
  const Situation cases[] = {
      {"folded to the button, who raises; small blind folds, big blind calls",
       false,
       "Cat: folds\nDan: folds\nEve: folds\nFox: raises $0.15 to $0.25\nAnn: folds\n"
       "Ben: calls $0.15\n",
       {{"Fox", "attempt_to_steal 1/1"},
        {"Ann", "fold_blind_to_steal 1/1, three_bet_steal 0/1, call_steal 0/1"},
        {"Ben", "fold_blind_to_steal 0/1, three_bet_steal 0/1, call_steal 1/1"},
        {"Eve", "attempt_to_steal 0/1"},  // the cut-off folded an unopened pot
        {"Cat", ""}}},
      {"the cut-off limps, the button raises: no attempt for him, defence for the blinds",
       false,
       "Cat: folds\nDan: folds\nEve: calls $0.10\nFox: raises $0.30 to $0.40\nAnn: folds\n"
       "Ben: raises $1 to $1.40\nEve: folds\nFox: folds\n",
       {{"Eve", "attempt_to_steal 0/1"},
        {"Fox", ""},
        {"Ann", "fold_blind_to_steal 1/1, three_bet_steal 0/1, call_steal 0/1"},
        {"Ben", "fold_blind_to_steal 0/1, three_bet_steal 1/1, call_steal 0/1"}}},
      {"small blind opens after all fold; the big blind defends against him",
       false,
       "Cat: folds\nDan: folds\nEve: folds\nFox: folds\nAnn: raises $0.20 to $0.30\nBen: folds\n",
       {{"Ann", "attempt_to_steal 1/1"},
        {"Fox", "attempt_to_steal 0/1"},
        {"Ben", "fold_blind_to_steal 1/1, three_bet_steal 0/1, call_steal 0/1"}}},
      {"small blind completes: a limp is an attempt not taken",
       false,
       "Cat: folds\nDan: folds\nEve: folds\nFox: folds\nAnn: calls $0.05\nBen: checks\n",
       {{"Ann", "attempt_to_steal 0/1"}, {"Ben", ""}}},
      {"first raise from early position: no defence spot, no attempt behind it",
       false,
       "Cat: raises $0.20 to $0.30\nDan: folds\nEve: folds\nFox: folds\nAnn: folds\n"
       "Ben: calls $0.20\n",
       {{"Cat", ""}, {"Eve", ""}, {"Fox", ""}, {"Ann", ""}, {"Ben", ""}}},
      {"a re-raise before the big blind's turn: his first action still answers the steal",
       false,
       "Cat: folds\nDan: folds\nEve: raises $0.15 to $0.25\nFox: folds\nAnn: raises $0.75 to $1\n"
       "Ben: folds\nEve: folds\n",
       {{"Eve", "attempt_to_steal 1/1"},
        {"Fox", ""},
        {"Ann", "fold_blind_to_steal 0/1, three_bet_steal 1/1, call_steal 0/1"},
        {"Ben", "fold_blind_to_steal 1/1, three_bet_steal 0/1, call_steal 0/1"}}},
      {"a walk: the big blind has no action at all",
       false,
       "Cat: folds\nDan: folds\nEve: folds\nFox: folds\nAnn: folds\n"
       "Uncalled bet ($0.05) returned to Ben\nBen collected $0.10 from pot\n",
       {{"Ben", ""}, {"Ann", "attempt_to_steal 0/1"}, {"Zed", ""}}},
      {"nine seats: the seat before the button is HJ, which cannot steal",
       true,
       "Cat: folds\nDan: folds\nEve: folds\nFox: folds\nGus: folds\nHal: raises $0.20 to $0.30\n"
       "Ivy: folds\nAnn: folds\nBen: calls $0.20\n",
       {{"Hal", ""}, {"Ivy", ""}, {"Ann", ""}, {"Ben", ""}}},
      {"nine seats: folded to the button, who raises",
       true,
       "Cat: folds\nDan: folds\nEve: folds\nFox: folds\nGus: folds\nHal: folds\n"
       "Ivy: raises $0.20 to $0.30\nAnn: folds\nBen: folds\n",
       {{"Hal", ""},
        {"Ivy", "attempt_to_steal 1/1"},
        {"Ben", "fold_blind_to_steal 1/1, three_bet_steal 0/1, call_steal 0/1"}}},
  };
  for (const Situation& s : cases) {
    const Hand h = s.nine_handed ? table_hand(kNine, s.body) : table_hand(kSix, s.body);
    for (const auto& [player, want] : s.wants)
      EXPECT_EQ(tallies_of(h, player), want) << s.name << ": " << player;
  }
}

TEST(Steals, SumsRoundsAndShape) {
  const Hand steal = table_hand(kSix,
                                "Cat: folds\nDan: folds\nEve: folds\nFox: raises $0.15 to $0.25\n"
                                "Ann: folds\nBen: calls $0.15\n");
  const Hand limp = table_hand(kSix,
                               "Cat: folds\nDan: folds\nEve: folds\nFox: calls $0.10\n"
                               "Ann: folds\nBen: checks\n");
  const Hand* refs[] = {&steal, &limp, &limp};
  const json fox = steal_stats(refs, "Fox");
  std::vector<std::string> keys;
  for (const auto& [k, v] : fox.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>(std::begin(kStatNames), std::end(kStatNames))));
  EXPECT_EQ(fox["attempt_to_steal"], json::parse(R"({"pct":33.3,"made":1,"opp":3})"));
  EXPECT_EQ(fox["call_steal"], json::parse(R"({"pct":null,"made":0,"opp":0})"));
  const json ben = steal_stats(refs, "Ben");
  EXPECT_EQ(ben["call_steal"], json::parse(R"({"pct":100.0,"made":1,"opp":1})"));
  EXPECT_EQ(ben["fold_blind_to_steal"], json::parse(R"({"pct":0.0,"made":0,"opp":1})"));

  const json nobody = steal_stats(refs, "Never-Seen-Player");
  for (const char* name : kStatNames)
    EXPECT_EQ(nobody[name], json::parse(R"({"pct":null,"made":0,"opp":0})")) << name;
}

// Over the real histories, for every player: the three answers to a steal share one
// denominator and at most one is made.
TEST(Steals, RealHandsAddUp) {
  const std::vector<Hand> hands = corpus_hands();
  ASSERT_FALSE(hands.empty());
  std::vector<const Hand*> refs;
  std::set<std::string> names;
  for (const Hand& h : hands) {
    refs.push_back(&h);
    for (const Seat& seat : h.seats()) names.insert(std::string(seat.player.str()));
  }
  int64_t attempts = 0, defences = 0;
  for (const std::string& name : names) {
    const json out = steal_stats(refs, name);
    tallies_text(out);  // pct is null exactly without opportunities
    const int64_t answers = out["fold_blind_to_steal"]["opp"].get<int64_t>();
    EXPECT_EQ(out["three_bet_steal"]["opp"], answers) << name;
    EXPECT_EQ(out["call_steal"]["opp"], answers) << name;
    EXPECT_LE(out["fold_blind_to_steal"]["made"].get<int64_t>() +
                  out["three_bet_steal"]["made"].get<int64_t>() +
                  out["call_steal"]["made"].get<int64_t>(),
              answers)
        << name;
    EXPECT_LE(out["attempt_to_steal"]["made"], out["attempt_to_steal"]["opp"]) << name;
    attempts += out["attempt_to_steal"]["opp"].get<int64_t>();
    defences += answers;
  }
  EXPECT_GT(attempts, 0);
  EXPECT_GT(defences, 0);
}

}  // namespace
}  // namespace feltwise
