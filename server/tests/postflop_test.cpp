// Tests of the postflop lines: one table of small six-seat hands with the lines each player
// should get per street, then the aggregation, pot-type split and JSON shape over a hand list.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_hands.h"
#include "hand/parser.h"
#include "stats/postflop.h"

namespace feltwise {
namespace {

using json = nlohmann::ordered_json;

// A six-seat hand: Ann (seat 1, small blind), Ben (2, big blind), Cat (3), Dan (4), Eve (5) and
// Fox (6, button) with $10 each except Cat, who has `cat_chips`; then `body` (the lines after
// the blinds) and a summary. Returns the parsed hand.
Hand six_max(std::string_view body, std::string_view cat_chips = "$10") {
  // The header and the first seats are built in pieces so that Cat's stack can be spliced between
  // "Seat 3: Cat (" and " in chips)". Every other seat, the button and both blinds are the same in
  // each hand built here.
  std::string t =
      "PokerStars Hand #6001: Hold'em No Limit ($0.05/$0.10 USD) - 2026/06/25 21:04:33 ET\n"
      "Table 'Wezen' 6-max Seat #6 is the button\n"
      "Seat 1: Ann ($10 in chips)\nSeat 2: Ben ($10 in chips)\nSeat 3: Cat (";
  // For example, "$2" gives "Seat 3: Cat ($2 in chips)". This lets a raise to $2 put Cat all-in
  // preflop.
  t += cat_chips;
  t += " in chips)\nSeat 4: Dan ($10 in chips)\nSeat 5: Eve ($10 in chips)\n"
       "Seat 6: Fox ($10 in chips)\nAnn: posts small blind $0.05\nBen: posts big blind $0.10\n"
       "*** HOLE CARDS ***\n";
  t += body;
  // Every hand ends with the same fixed summary after the body, whatever the body did with the
  // money.
  t += "*** SUMMARY ***\nTotal pot $1 | Rake $0\n";
  // Its betting lines, not its money, are under test: its chips need not add up, so it is
  // parsed as one hand rather than taken whole.
  std::optional<Hand> hand = parse_hand(t);
  // A parse failure is reported with the whole text but does not stop the test. A
  // default-constructed Hand is returned instead, so the remaining cases still run.
  EXPECT_TRUE(hand.has_value()) << t;
  return hand ? std::move(*hand) : Hand();
}

// These are the seven lines of each street, in the order the JSON lists them before its two pot
// splits. lines_text prints them in this same order.
constexpr const char* kLineNames[] = {"cbet", "fold_to_cbet", "call_cbet",  "raise_cbet",
                                      "donk", "fold_to_donk", "check_raise"};

// The lines of one street object with an opportunity, as "name made/opp" joined by ", " in
// output order; checks on the way that every pct agrees with its counts.
std::string lines_text(const json& street) {
  std::string out;
  for (const char* name : kLineNames) {
    // The at() lookups throw if a line or field is missing, so a wrong JSON shape fails the test
    // instead of reading null.
    const json& t = street.at(name);
    const int64_t made = t.at("made").get<int64_t>();
    const int64_t opp = t.at("opp").get<int64_t>();
    EXPECT_LE(made, opp) << name;
    // A line with no opportunity must carry a null pct and is left out of the text. An empty
    // string therefore means no line had a chance on that street.
    if (opp == 0) {
      EXPECT_TRUE(t.at("pct").is_null()) << name;
      continue;
    }
    // The pct is compared exactly with Tally::pct, so the JSON must carry the same rounded value.
    // For example, made 1 of opp 3 gives 33.3.
    EXPECT_EQ(t.at("pct").get<double>(), (Tally{made, opp}.pct())) << name;
    if (!out.empty()) out += ", ";
    // Each line with an opportunity is written as, for example, "cbet 1/1" or "fold_to_cbet 0/1",
    // separated by ", ".
    out += std::string(name) + " " + std::to_string(made) + "/" + std::to_string(opp);
  }
  return out;
}

// The lines of `player` in `hand` at `where`: "flop", or "flop/pot_3bet" for a pot-type split.
std::string lines_of(const Hand& hand, std::string_view player, std::string_view where) {
  // The single hand is wrapped as a one-element list of pointers, so the totals over the list are
  // just this hand's lines.
  const Hand* refs[] = {&hand};
  const json out = postflop_lines(refs, player);
  // For "flop" there is no slash, so substr(0, npos) is the whole word. For "flop/pot_3bet" the
  // street is "flop" and the part after the slash names the pot-type object inside it.
  const size_t slash = where.find('/');
  const json& street = out.at(std::string(where.substr(0, slash)));
  if (slash == std::string_view::npos) return lines_text(street);
  return lines_text(street.at(std::string(where.substr(slash + 1))));
}

// This is one expectation: a player, a street (optionally with a pot type), and the exact text
// lines_text must give.
struct Want {
  const char* player;
  const char* where;
  const char* lines;
};

// cat_chips defaults to the same "$10" as six_max, so only a case that overrides it changes Cat's
// stack.
struct Situation {
  const char* name;
  std::string body;
  std::vector<Want> wants;
  const char* cat_chips = "$10";
};

constexpr std::string_view kFlop = "*** FLOP *** [2c 7d Th]\n";
constexpr std::string_view kTurn = "*** TURN *** [2c 7d Th] [Jc]\n";
constexpr std::string_view kRiver = "*** RIVER *** [2c 7d Th Jc] [3s]\n";

TEST(Postflop, LinesTable) {
  // Cat opens and only Dan calls. This gives a heads-up flop where the raiser, Cat, acts before
  // the caller.
  const std::string cat_opens_dan_calls =
      "Cat: raises $0.20 to $0.30\nDan: calls $0.30\nEve: folds\nFox: folds\nAnn: folds\n"
      "Ben: folds\n";
  // Fox raises on the button and only the big blind, Ben, calls. This gives a heads-up flop where
  // the caller acts first and the raiser acts last.
  const std::string fox_steals_ben_calls =
      "Cat: folds\nDan: folds\nEve: folds\nFox: raises $0.15 to $0.25\nAnn: folds\n"
      "Ben: calls $0.15\n";
  // Each case builds one hand and checks several players' lines in it. A player expected to have
  // "" had no opportunity for any line on that street or pot type.
  const Situation cases[] = {
      {"raise and fold-out: nobody reaches the flop",
       "Cat: raises $0.20 to $0.30\nDan: folds\nEve: folds\nFox: folds\nAnn: folds\nBen: folds\n"
       "Uncalled bet ($0.20) returned to Cat\nCat collected $0.25 from pot\n",
       {{"Cat", "flop", ""}, {"Ben", "flop", ""}, {"Cat", "turn", ""}, {"Cat", "river", ""}}},
      {"raiser bets the flop, the caller in position calls",
       cat_opens_dan_calls + std::string(kFlop) + "Cat: bets $0.40\nDan: calls $0.40\n",
       {{"Cat", "flop", "cbet 1/1"},
        {"Dan", "flop", "fold_to_cbet 0/1, call_cbet 1/1, raise_cbet 0/1"},
        {"Eve", "flop", ""}}},
      {"the caller out of position checks, then calls the c-bet: a donk spot not taken",
       fox_steals_ben_calls + std::string(kFlop) +
           "Ben: checks\nFox: bets $0.30\nBen: calls $0.30\n",
       {{"Fox", "flop", "cbet 1/1"},
        {"Ben", "flop",
         "fold_to_cbet 0/1, call_cbet 1/1, raise_cbet 0/1, donk 0/1, check_raise 0/1"}}},
      {"raiser checks, the caller behind him bets, raiser calls",
       cat_opens_dan_calls + std::string(kFlop) +
           "Cat: checks\nDan: bets $0.40\nCat: calls $0.40\n",
       {{"Cat", "flop", "cbet 0/1, fold_to_donk 0/1, check_raise 0/1"}, {"Dan", "flop", ""}}},
      {"out-of-position caller leads into the raiser, who folds",
       fox_steals_ben_calls + std::string(kFlop) + "Ben: bets $0.30\nFox: folds\n",
       {{"Ben", "flop", "donk 1/1"}, {"Fox", "flop", "cbet 0/1, fold_to_donk 1/1"}}},
      {"raiser's c-bet is raised: a raise answer, and the caller's check-raise",
       fox_steals_ben_calls + std::string(kFlop) +
           "Ben: checks\nFox: bets $0.30\nBen: raises $0.60 to $0.90\nFox: folds\n",
       {{"Ben", "flop",
         "fold_to_cbet 0/1, call_cbet 0/1, raise_cbet 1/1, donk 0/1, check_raise 1/1"},
        {"Fox", "flop", "cbet 1/1"}}},
      {"flop checked through, turn bet: no c-bet or donk spot on the turn",
       fox_steals_ben_calls + std::string(kFlop) + "Ben: checks\nFox: checks\n" +
           std::string(kTurn) + "Ben: checks\nFox: bets $0.40\nBen: folds\n",
       {{"Ben", "flop", "donk 0/1, check_raise 0/1"},
        {"Fox", "flop", "cbet 0/1, check_raise 0/1"},
        {"Ben", "turn", "check_raise 0/1"},
        {"Fox", "turn", ""},
        {"Ben", "river", ""}}},
      {"turn and river lines belong to the last aggressor of the street before",
       fox_steals_ben_calls + std::string(kFlop) + "Ben: bets $0.20\nFox: calls $0.20\n" +
           std::string(kTurn) + "Ben: checks\nFox: bets $0.50\nBen: calls $0.50\n" +
           std::string(kRiver) + "Ben: bets $1\nFox: folds\n",
       {{"Ben", "flop", "donk 1/1"},
        {"Fox", "flop", "cbet 0/1, fold_to_donk 0/1"},
        {"Ben", "turn", "cbet 0/1, fold_to_donk 0/1, check_raise 0/1"},
        {"Fox", "turn", ""},
        {"Ben", "river", "donk 1/1"},
        {"Fox", "river", "cbet 0/1, fold_to_donk 1/1"}}},
      {"check, call, then re-raise on the same street is a check-raise",
       "Cat: raises $0.20 to $0.30\nDan: calls $0.30\nEve: folds\nFox: folds\nAnn: folds\n"
       "Ben: calls $0.20\n" +
           std::string(kFlop) +
           "Ben: checks\nCat: bets $0.40\nBen: calls $0.40\nDan: raises $0.80 to $1.20\n"
           "Cat: folds\nBen: raises $1.80 to $3\nDan: calls $1.80\n",
       {{"Ben", "flop",
         "fold_to_cbet 0/1, call_cbet 1/1, raise_cbet 0/1, donk 0/1, check_raise 1/1"},
        {"Dan", "flop", "fold_to_cbet 0/1, call_cbet 0/1, raise_cbet 1/1"},
        {"Cat", "flop", "cbet 1/1"}}},
      {"raiser all-in preflop: everybody acting on the flop has a donk spot",
       "Cat: raises $1.90 to $2 and is all-in\nDan: calls $2\nEve: folds\nFox: folds\n"
       "Ann: folds\nBen: calls $1.90\n" +
           std::string(kFlop) + "Ben: checks\nDan: bets $1\nBen: calls $1\n" + std::string(kTurn) +
           "Ben: checks\nDan: bets $2\nBen: folds\n",
       {{"Cat", "flop", ""},
        {"Ben", "flop", "donk 0/1, check_raise 0/1"},
        {"Dan", "flop", "donk 1/1"},
        {"Dan", "turn", "cbet 1/1"},
        {"Ben", "turn",
         "fold_to_cbet 1/1, call_cbet 0/1, raise_cbet 0/1, donk 0/1, check_raise 0/1"}},
       "$2"},
      {"two preflop raises: counted in the 3-bet pot lines only",
       "Cat: raises $0.20 to $0.30\nDan: raises $0.70 to $1\nEve: folds\nFox: folds\nAnn: folds\n"
       "Ben: folds\nCat: calls $0.70\n" +
           std::string(kFlop) + "Cat: checks\nDan: bets $1\nCat: folds\n",
       {{"Dan", "flop", "cbet 1/1"},
        {"Dan", "flop/pot_3bet", "cbet 1/1"},
        {"Dan", "flop/pot_single", ""},
        {"Cat", "flop/pot_3bet",
         "fold_to_cbet 1/1, call_cbet 0/1, raise_cbet 0/1, donk 0/1, check_raise 0/1"},
        {"Cat", "flop/pot_single", ""}}},
      {"limped pot: single-pot lines, no aggressor so only check-raise counts",
       "Cat: calls $0.10\nDan: folds\nEve: folds\nFox: folds\nAnn: folds\nBen: checks\n" +
           std::string(kFlop) +
           "Ben: checks\nCat: bets $0.20\nBen: raises $0.40 to $0.60\nCat: folds\n",
       {{"Ben", "flop", "check_raise 1/1"},
        {"Ben", "flop/pot_single", "check_raise 1/1"},
        {"Ben", "flop/pot_3bet", ""},
        {"Cat", "flop", ""}}},
  };
  for (const Situation& s : cases) {
    // Each case's cat_chips is passed through, so the all-in case gets its $2 stack.
    const Hand h = six_max(s.body, s.cat_chips);
    for (const Want& w : s.wants)
      EXPECT_EQ(lines_of(h, w.player, w.where), w.lines)
          << s.name << ": " << w.player << " " << w.where;
  }
}

TEST(Postflop, SumsOverHandsAndRounds) {
  // Fox c-bets one flop of three; Ben (not seated in the third hand) calls once.
  const std::string steal =
      "Cat: folds\nDan: folds\nEve: folds\nFox: raises $0.15 to $0.25\nAnn: folds\n";
  // In this hand Fox c-bets the flop after Ben checks, and Ben calls.
  const Hand cbet = six_max(steal + "Ben: calls $0.15\n" + std::string(kFlop) +
                            "Ben: checks\nFox: bets $0.30\nBen: calls $0.30\n");
  const Hand check =
      six_max(steal + "Ben: calls $0.15\n" + std::string(kFlop) + "Ben: checks\nFox: checks\n");
  // The checked-through hand is listed twice and counts twice. Fox therefore has three c-bet spots
  // with one taken, while Ben faces one c-bet but has a donk and check-raise chance on all three
  // flops.
  const Hand* refs[] = {&cbet, &check, &check};
  const json out = postflop_lines(refs, "Fox");
  // One of three is 33.333…, rounded to one decimal.
  EXPECT_EQ(out["flop"]["cbet"], json::parse(R"({"pct":33.3,"made":1,"opp":3})"));
  // All three pots were single-raised, so the pot_single split equals the street total and
  // pot_3bet stays empty.
  EXPECT_EQ(out["flop"]["pot_single"]["cbet"], out["flop"]["cbet"]);
  EXPECT_EQ(out["flop"]["pot_3bet"]["cbet"], json::parse(R"({"pct":null,"made":0,"opp":0})"));
  const json ben = postflop_lines(refs, "Ben");
  EXPECT_EQ(ben["flop"]["call_cbet"], json::parse(R"({"pct":100.0,"made":1,"opp":1})"));
  EXPECT_EQ(ben["flop"]["check_raise"], json::parse(R"({"pct":0.0,"made":0,"opp":3})"));
  EXPECT_EQ(ben["flop"]["donk"]["opp"], 3);

  // 2 of 3 rounds to 66.7; 1 of 8 = 12.5 stays; half-even at one decimal is round_half_even's.
  const Hand* twice[] = {&cbet, &cbet, &check};
  // Two of three is 66.666…, which rounds up to 66.7.
  EXPECT_DOUBLE_EQ(postflop_lines(twice, "Fox")["flop"]["cbet"]["pct"].get<double>(), 66.7);
  EXPECT_EQ((Tally{1, 8}.pct()), std::optional<double>(12.5));
  // No opportunities gives no percentage, which is what appears as a JSON null.
  EXPECT_EQ((Tally{0, 0}.pct()), std::nullopt);
}

TEST(Postflop, ShapeAndUnknownPlayer) {
  const Hand h = six_max(
      "Cat: raises $0.20 to $0.30\nDan: folds\nEve: folds\nFox: folds\n"
      "Ann: folds\nBen: folds\n");
  const Hand* refs[] = {&h};
  // A seated player with no flop and a name seen nowhere must both give the same full, all-zero
  // shape.
  for (const char* who : {"Cat", "Nobody-Ever-Seen-Here"}) {
    const json out = postflop_lines(refs, who);
    std::vector<std::string> streets;
    // ordered_json keeps insertion order, so items() walks the keys in the order postflop_lines
    // wrote them.
    for (const auto& [key, street] : out.items()) {
      streets.push_back(key);
      std::vector<std::string> keys;
      for (const auto& [k, v] : street.items()) keys.push_back(k);
      // Every street holds the seven lines and then the two pot-type objects, in this order.
      EXPECT_EQ(keys, (std::vector<std::string>{"cbet", "fold_to_cbet", "call_cbet", "raise_cbet",
                                                "donk", "fold_to_donk", "check_raise", "pot_3bet",
                                                "pot_single"}));
      for (const char* name : kLineNames) {
        EXPECT_EQ(street[name], json::parse(R"({"pct":null,"made":0,"opp":0})"))
            << who << " " << key << " " << name;
        EXPECT_EQ(street["pot_3bet"][name], street[name]);
        EXPECT_EQ(street["pot_single"][name], street[name]);
      }
    }
    EXPECT_EQ(streets, (std::vector<std::string>{"flop", "turn", "river"}));
  }
  // An empty hand list gives the same JSON as a hand in which Cat saw no flop.
  EXPECT_EQ(postflop_lines({}, "Cat"), postflop_lines(refs, "Cat"));
}

// Over the real histories, for every player: each street's lines are the sum of its two pot
// types, the three answers to a c-bet share one denominator, and at most one answer is made.
TEST(Postflop, RealHandsAddUp) {
  const std::vector<Hand> hands = corpus_hands();
  ASSERT_FALSE(hands.empty());
  std::vector<const Hand*> refs;
  // The std::set removes names seated in more than one hand and makes the order of players fixed.
  std::set<std::string> names;
  for (const Hand& h : hands) {
    refs.push_back(&h);
    for (const Seat& seat : h.seats()) names.insert(std::string(seat.player.str()));
  }
  int64_t cbet_spots = 0;
  for (const std::string& name : names) {
    const json out = postflop_lines(refs, name);
    for (const auto& [street_name, street] : out.items()) {
      for (const char* line : kLineNames) {
        // For each line, made and opp over a street must equal the sum of the 3-bet pot and
        // single-raised pot counts.
        for (const char* field : {"made", "opp"})
          EXPECT_EQ(street[line][field].get<int64_t>(),
                    street["pot_3bet"][line][field].get<int64_t>() +
                        street["pot_single"][line][field].get<int64_t>())
              << name << " " << street_name << " " << line;
      }
      // Folding, calling and raising answer the same c-bet, so all three must share fold_to_cbet's
      // opp.
      const int64_t answers = street["fold_to_cbet"]["opp"].get<int64_t>();
      EXPECT_EQ(street["call_cbet"]["opp"], answers) << name;
      EXPECT_EQ(street["raise_cbet"]["opp"], answers) << name;
      // At most one answer is made per c-bet faced, so the three made counts together cannot
      // exceed that shared opp.
      EXPECT_LE(street["fold_to_cbet"]["made"].get<int64_t>() +
                    street["call_cbet"]["made"].get<int64_t>() +
                    street["raise_cbet"]["made"].get<int64_t>(),
                answers)
          << name;
      // lines_text is called only for its checks; its text is discarded.
      lines_text(street);  // made <= opp and pct agreement for every line
      cbet_spots += street["cbet"]["opp"].get<int64_t>();
    }
  }
  // This requires at least one c-bet spot somewhere, so the sums above cannot pass just because
  // every count is zero.
  EXPECT_GT(cbet_spots, 0);
}

}  // namespace
}  // namespace feltwise
