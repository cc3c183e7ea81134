// Tests of the hand search: each criterion over small hands written as hand-history text (one
// table per group of criteria), the hero rule of `search`, and the query's JSON forms.
#include "coach/handsearch.h"
#include "corpus_hands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/log.h"
#include "hand/parser.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

// A six-seat hand: Ann (seat 1, small blind), Ben (2, big blind), Cat, Dan, Eve and Fox (button)
// with $10 each. `hero` (when not empty) is dealt "Kh Qc"; `body` holds the actions and streets
// after the hole cards, `summary` the lines after the summary header.
Hand six_max(std::string_view hero, std::string_view body,
             std::string_view summary = "Total pot $1 | Rake $0\n", std::string_view id = "7001") {
  // The header puts the button at seat 6 and posts both blinds before the hole-card marker, so a
  // body starts with Cat, the first player to act after the big blind.
  std::string t =
      "PokerStars Hand #" + std::string(id) +
      ": Hold'em No Limit ($0.05/$0.10 USD) - 2026/06/25 21:04:33 ET\n"
      "Table 'Wezen' 6-max Seat #6 is the button\n"
      "Seat 1: Ann ($10 in chips)\nSeat 2: Ben ($10 in chips)\nSeat 3: Cat ($10 in chips)\n"
      "Seat 4: Dan ($10 in chips)\nSeat 5: Eve ($10 in chips)\nSeat 6: Fox ($10 in chips)\n"
      "Ann: posts small blind $0.05\nBen: posts big blind $0.10\n*** HOLE CARDS ***\n";
  // An empty hero leaves out the Dealt line, giving a hand with no hero at all; the search test
  // uses this to build a hand that no hero name can return.
  if (!hero.empty()) t += "Dealt to " + std::string(hero) + " [Kh Qc]\n";
  t += body;
  t += "*** SUMMARY ***\n";
  t += summary;
  // Its betting lines, not its money, are under test: its chips need not add up, so it is
  // parsed as one hand rather than taken whole.
  std::optional<Hand> hand = parse_hand(t);
  // A failed parse is reported with the whole text, but the test goes on with a default Hand, so
  // one bad case does not stop the remaining cases.
  EXPECT_TRUE(hand.has_value()) << t;
  return hand ? std::move(*hand) : Hand();
}

using Criterion = std::optional<bool> HandQuery::*;

// The property behind one yes/no criterion as '1' or '0', read through the query both ways: a
// query asking for it and one asking for its absence must give opposite answers.
char property(const Hand& hand, Criterion field) {
  // The same member is set to true in one query and false in the other, so for any hand exactly
  // one of the two queries must match.
  HandQuery yes, no;
  yes.*field = true;
  no.*field = false;
  const bool with = matches_query(hand, yes);
  EXPECT_NE(with, matches_query(hand, no)) << hand.hand_id();
  // Checked on every call, so each hand built by any criterion test also shows that the default
  // query keeps it.
  EXPECT_TRUE(matches_query(hand, HandQuery())) << "an empty query constrains nothing";
  return with ? '1' : '0';
}

// Appends one letter per criterion in the order given, so an expectation such as "1001" reads left
// to right against the field list passed in.
std::string properties(const Hand& hand, std::initializer_list<Criterion> fields) {
  std::string out;
  for (const Criterion f : fields) out += property(hand, f);
  return out;
}

// One shared flop line; the betting and outcome cases only need a flop to be dealt, and the
// position and text-term test writes its own board with an ace.
constexpr std::string_view kFlop = "*** FLOP *** [2c 7d Th]\n";
// The blinds act after the button preflop, so this pair is appended once Cat, Dan, Eve and Fox
// have acted, keeping each body in seat order.
const std::string kFoldRest = "Ann: folds\nBen: folds\n";

// One betting line, read from several seats. six_max deals the hero into the hand, so each pair
// names the player dealt in and the four letters expected from that seat.
struct RaiseCase {
  const char* name;
  std::string body;
  std::vector<std::pair<std::string, std::string>> hero_want;  // hero → 4 letters
};

// Letters: hero_3bet_pf, hero_faced_3bet, hero_faced_4bet, hero_cbet_flop.
TEST(HandSearch, PreflopRaiseCriteria) {
  // In the 4-bet case Dan gets 1010. He made the 3-bet, so he never faced one. He did face Eve's
  // 4-bet. His flop bet, made after only calling that 4-bet, is not a c-bet. Cat, who only opened,
  // gets 0110.
  const RaiseCase cases[] = {
      {"single raise: nobody 3-bet or faced one; opener c-bets",
       "Cat: raises $0.20 to $0.30\nDan: folds\nEve: folds\nFox: calls $0.30\n" + kFoldRest +
           std::string(kFlop) + "Cat: bets $0.40\nFox: folds\n",
       {{"Cat", "0001"}, {"Fox", "0000"}, {"Ann", "0000"}}},
      {"3-bet: the 3-bettor made it, everyone else dealt in faced it, folded or not",
       "Cat: raises $0.20 to $0.30\nDan: raises $0.60 to $0.90\nEve: folds\nFox: folds\n" +
           kFoldRest + "Cat: calls $0.60\n" + std::string(kFlop) +
           "Cat: checks\nDan: bets $1\nCat: folds\n",
       {{"Dan", "1001"}, {"Cat", "0100"}, {"Eve", "0100"}, {"Ann", "0100"}}},
      {"4-bet: the 4-bettor faced the 3-bet but not his own 4-bet; the 3-bettor did not c-bet",
       "Cat: raises $0.20 to $0.30\nDan: raises $0.60 to $0.90\nEve: raises $1.60 to $2.50\n"
       "Fox: folds\n" +
           kFoldRest + "Cat: folds\nDan: calls $1.60\n" + std::string(kFlop) +
           "Dan: bets $2\nEve: folds\n",
       {{"Eve", "0100"}, {"Dan", "1010"}, {"Cat", "0110"}, {"Fox", "0110"}}},
      {"limp, raise, limper re-raises: that is the 3-bet",
       "Cat: calls $0.10\nDan: raises $0.30 to $0.40\nEve: folds\nFox: folds\n" + kFoldRest +
           "Cat: raises $1 to $1.40\nDan: folds\n",
       {{"Cat", "1000"}, {"Dan", "0100"}}},
      {"donk bet by the caller: the raiser's later bet is no c-bet",
       "Fox: raises $0.20 to $0.30\nAnn: folds\nBen: calls $0.20\n" + std::string(kFlop) +
           "Ben: bets $0.30\nFox: raises $0.60 to $0.90\nBen: folds\n",
       {{"Fox", "0000"}, {"Ben", "0000"}}},
      {"a flop call before any bet: no c-bet even if the raiser bets next",
       "Fox: raises $0.20 to $0.30\nAnn: folds\nBen: calls $0.20\n" + std::string(kFlop) +
           "Ben: calls $0.10\nFox: bets $0.30\nBen: folds\n",
       {{"Fox", "0000"}}},
      {"limped pot: a flop bet is no c-bet",
       "Cat: calls $0.10\nDan: folds\nEve: folds\nFox: folds\nAnn: calls $0.05\nBen: checks\n" +
           std::string(kFlop) + "Ann: checks\nBen: bets $0.20\nCat: folds\nAnn: folds\n",
       {{"Ben", "0000"}, {"Cat", "0000"}}},
      {"raiser all-in preflop, board run out: no flop action, no c-bet",
       "Cat: raises $9.90 to $10 and is all-in\nDan: calls $10 and is all-in\nEve: folds\n"
       "Fox: folds\n" +
           kFoldRest + std::string(kFlop) +
           "*** TURN *** [2c 7d Th] [Jc]\n*** RIVER *** [2c 7d Th Jc] [3s]\n",
       {{"Cat", "0000"}}},
  };
  // Every hero gets a fresh parse of the same body, and the failure message names both the case
  // and the hero, so a wrong letter points to one seat.
  for (const RaiseCase& c : cases)
    for (const auto& [hero, want] : c.hero_want) {
      const Hand h = six_max(hero, c.body);
      EXPECT_EQ(properties(h, {&HandQuery::hero_3bet_pf, &HandQuery::hero_faced_3bet,
                               &HandQuery::hero_faced_4bet, &HandQuery::hero_cbet_flop}),
                want)
          << c.name << " / hero " << hero;
    }
}

// Facing a 3-bet needs the hero in the hand's seats; the pot size is not judged without a big
// blind. Built directly, since no history has either shape.
TEST(HandSearch, UnseatedHeroAndZeroBigBlind) {
  // Both builds below start from this one builder: hero and bb_cents are changed between calls to
  // build, and everything else stays as set here.
  HandBuilder b;
  b.hand_id = "9";
  // Seat numbers follow the vector's size, so Cat gets seat 1 and Dan seat 2; nobody else is
  // seated.
  for (const char* p : {"Cat", "Dan"})
    b.seats.push_back({static_cast<int32_t>(b.seats.size() + 1), Name::intern(p), 1000});
  // Cat's raise and then Dan's re-raise, both preflop, make Dan's the 3-bet, which Cat faces as
  // the first raiser.
  b.actions = {{20, 30, Name::intern("Cat"), Street::PREFLOP, ActionType::RAISE, false},
               {60, 90, Name::intern("Dan"), Street::PREFLOP, ActionType::RAISE, false}};
  // A pot of 200 at a big blind of 10 is 20 big blinds, far below the minimum of 1000 asked for
  // below.
  b.total_pot_cents = 200;
  b.bb_cents = 10;
  b.hero = Name::intern("Zed");
  // Zed is the hero but holds no seat, so the criterion reads '0' even though the actions contain
  // a 3-bet.
  EXPECT_EQ(property(b.build(), &HandQuery::hero_faced_3bet), '0');
  b.hero = Name::intern("Cat");
  EXPECT_EQ(property(b.build(), &HandQuery::hero_faced_3bet), '1');

  HandQuery big;
  big.min_pot_bb = 1000;
  EXPECT_FALSE(matches_query(b.build(), big));
  // With the big blind set to zero the same query now matches, so the minimum is not applied at
  // all, instead of the pot counting as too small.
  b.bb_cents = 0;
  EXPECT_TRUE(matches_query(b.build(), big)) << "min_pot_bb ignored without a big blind";
}

// One hero and hand text per case; summary is passed on to six_max and replaces its default pot
// line.
struct OutcomeCase {
  const char* name;
  std::string hero;
  std::string body;
  std::string summary;
  std::string want;  // saw_flop, went_to_showdown, hero_won
};

// A walk to Ben gives 001: he won with no flop dealt. In the fold-on-flop case Ben saw the flop
// but lost, giving 100. The first case shows that a flop dealt to others does not count as seen by
// a hero who folded.
TEST(HandSearch, OutcomeCriteria) {
  const std::string pot = "Total pot $1 | Rake $0\n";
  const OutcomeCase cases[] = {
      {"hero folds preflop, flop dealt for others", "Cat",
       "Cat: folds\nDan: raises $0.20 to $0.30\nEve: folds\nFox: folds\nAnn: folds\nBen: calls "
       "$0.20\n" +
           std::string(kFlop) + "Ben: checks\nDan: checks\n",
       pot, "000"},
      {"hero sees the flop and folds on it", "Ben",
       "Cat: raises $0.20 to $0.30\nDan: folds\nEve: folds\nFox: folds\nAnn: folds\nBen: calls "
       "$0.20\n" +
           std::string(kFlop) +
           "Ben: checks\nCat: bets $0.40\nBen: folds\n"
           "Uncalled bet ($0.40) returned to Cat\nCat collected $0.65 from pot\n",
       pot, "100"},
      {"hero wins at showdown", "Cat",
       "Cat: raises $0.20 to $0.30\nDan: folds\nEve: folds\nFox: folds\nAnn: folds\nBen: calls "
       "$0.20\n" +
           std::string(kFlop) +
           "Ben: checks\nCat: checks\n*** TURN *** [2c 7d Th] [Jc]\n"
           "Ben: checks\nCat: checks\n*** RIVER *** [2c 7d Th Jc] [3s]\nBen: checks\nCat: checks\n"
           "*** SHOW DOWN ***\nCat: shows [Kh Qc] (high card King)\nBen: mucks hand\n"
           "Cat collected $0.65 from pot\n",
       pot, "111"},
      {"hero mucks at showdown and loses", "Ben",
       "Cat: raises $0.20 to $0.30\nDan: folds\nEve: folds\nFox: folds\nAnn: folds\nBen: calls "
       "$0.20\n" +
           std::string(kFlop) +
           "Ben: checks\nCat: checks\n*** TURN *** [2c 7d Th] [Jc]\n"
           "Ben: checks\nCat: checks\n*** RIVER *** [2c 7d Th Jc] [3s]\nBen: checks\nCat: checks\n"
           "*** SHOW DOWN ***\nCat: shows [Ah Ad] (a pair of Aces)\nBen: mucks hand\n"
           "Cat collected $0.65 from pot\n",
       pot, "110"},
      {"walk to the big blind hero: won, no flop", "Ben",
       "Cat: folds\nDan: folds\nEve: folds\nFox: folds\nAnn: folds\n"
       "Uncalled bet ($0.05) returned to Ben\nBen collected $0.10 from pot\n",
       "Total pot $0.10 | Rake $0\n", "001"},
  };
  // Each case parses its own hand with its own summary, so the walk can carry its smaller pot
  // line.
  for (const OutcomeCase& c : cases) {
    const Hand h = six_max(c.hero, c.body, c.summary);
    EXPECT_EQ(
        properties(h, {&HandQuery::saw_flop, &HandQuery::went_to_showdown, &HandQuery::hero_won}),
        c.want)
        << c.name;
  }
}

// One query against the fixed hand of the test below, with the expected match result.
struct ValueCase {
  const char* name;
  HandQuery query;
  bool want;
};

// std::less<> makes the set's comparator transparent, so labels can be looked up by string_view
// without building a std::string.
HandQuery with_positions(std::set<std::string, std::less<>> p) {
  HandQuery q;
  q.positions = std::move(p);
  return q;
}
HandQuery with_min_pot(double bb) {
  HandQuery q;
  q.min_pot_bb = bb;
  return q;
}
HandQuery with_terms(std::vector<std::string> terms) {
  HandQuery q;
  q.text_terms = std::move(terms);
  return q;
}

// Fox (button) opens, Ben calls; board "As 7d Th", Fox holds "Kh Qc"; pot $2.50 at a $0.10
// big blind is 25 big blinds.
TEST(HandSearch, PositionsPotAndTextTerms) {
  const Hand h =
      six_max("Fox",
              "Cat: folds\nDan: folds\nEve: folds\nFox: raises $0.20 to $0.30\nAnn: folds\n"
              "Ben: calls $0.20\n*** FLOP *** [As 7d Th]\nBen: checks\nFox: checks\n",
              "Total pot $2.50 | Rake $0\nBoard [As 7d Th]\n");
  // Each of these four criteria holds for this hand on its own. one_fails adds saw_flop = false,
  // which Fox breaks because the flop was dealt while he was still in.
  HandQuery combined = with_terms({"as"});
  combined.positions = {"BTN"};
  combined.min_pot_bb = 20;
  combined.hero_cbet_flop = false;
  HandQuery one_fails = combined;
  one_fails.saw_flop = false;
  // The term cases imply the searched text is the board followed by the hero's cards, lower-cased:
  // "as 7d th kh qc". So "th kh" spans the join and "as 7d" lies within the board. A pot of 25
  // against minimums of 24.9, 25 and 25.5 shows the minimum is inclusive and compared as a real
  // number.
  const ValueCase cases[] = {
      {"position in the set", with_positions({"CO", "BTN"}), true},
      {"position not in the set", with_positions({"SB", "BB"}), false},
      {"labels are compared exactly", with_positions({"btn"}), false},
      {"pot exactly at the minimum", with_min_pot(25), true},
      {"pot a fraction below the minimum", with_min_pot(25.5), false},
      {"fractional minimum below the pot", with_min_pot(24.9), true},
      {"board card, case ignored", with_terms({"as"}), true},
      {"upper-case term against the hero's cards", with_terms({"KH", "qC"}), true},
      {"a term across board and hero cards", with_terms({"th kh"}), true},
      {"a term within the board", with_terms({"as 7d"}), true},
      {"every term must occur", with_terms({"qc", "ah"}), false},
      {"a card nobody holds", with_terms({"2c"}), false},
      {"the empty term occurs everywhere", with_terms({""}), true},
      {"all criteria met together", combined, true},
      {"one unmet criterion among met ones", one_fails, false},
  };
  // Each case runs alone against the same hand, and its name is printed on failure.
  for (const ValueCase& c : cases) EXPECT_EQ(matches_query(h, c.query), c.want) << c.name;

  // Before the flop the text is " kh qc": board terms fail, the hero's cards still match.
  const Hand preflop = six_max(
      "Fox", "Cat: folds\nDan: folds\nEve: folds\nFox: raises $0.20 to $0.30\n" + kFoldRest +
                 "Uncalled bet ($0.20) returned to Fox\nFox collected $0.25 from pot\n");
  // The hand ended before the flop, so there is no board and "as" has nothing to match.
  EXPECT_FALSE(matches_query(preflop, with_terms({"as"})));
  // The leading space belongs to the text itself, so a term that starts with a space still occurs.
  EXPECT_TRUE(matches_query(preflop, with_terms({" kh qc"})));
}

TEST(HandSearch, SearchKeepsTheNamedHerosMatchingHandsInOrder) {
  const std::string won = "Cat: folds\nDan: folds\nEve: folds\nFox: raises $0.20 to $0.30\n" +
                          kFoldRest +
                          "Uncalled bet ($0.20) returned to Fox\nFox collected $0.25 from pot\n";
  const std::string lost = "Cat: raises $0.20 to $0.30\nDan: folds\nEve: folds\nFox: folds\n" +
                           kFoldRest +
                           "Uncalled bet ($0.20) returned to Cat\nCat collected $0.25 from pot\n";
  // Ids are single characters, so the concatenated ids show both which hands matched and in what
  // order.
  const std::vector<Hand> hands = {
      six_max("", won, "Total pot $0.25 | Rake $0\n", "1"),  // no hero: skipped
      six_max("Fox", won, "Total pot $0.25 | Rake $0\n", "2"),
      six_max("Cat", lost, "Total pot $0.25 | Rake $0\n", "3"),  // another hero, would match
      six_max("Fox", lost, "Total pot $0.25 | Rake $0\n", "4"),
      six_max("Fox", won, "Total pot $0.25 | Rake $0\n", "5"),
  };
  const std::vector<const Hand*> refs = hand_refs(hands);
  // Joins the ids of the hands found, in result order, into a string such as "245".
  const auto ids = [](const std::vector<const Hand*>& found) {
    std::string out;
    for (const Hand* h : found) out += h->hand_id();
    return out;
  };
  // Hand 1 has no hero and hand 3 has Cat as hero, so only 2, 4 and 5 are Fox's, kept in input
  // order.
  EXPECT_EQ(ids(search(refs, "Fox", HandQuery())), "245");
  EXPECT_EQ(ids(search(refs, "Cat", HandQuery())), "3");
  HandQuery q;
  q.hero_won = true;
  // Fox takes the blinds in hands 2 and 5. In hand 4 he folds to Cat's raise, so hero_won = false
  // keeps only that one.
  EXPECT_EQ(ids(search(refs, "Fox", q)), "25");
  q.hero_won = false;
  EXPECT_EQ(ids(search(refs, "Fox", q)), "4");
  EXPECT_EQ(search(refs, "Fox", q).front(), &hands[3]) << "results point into the input";

  // Repeating a heroless hand still gives nothing; duplicates in the input do not create matches.
  const std::vector<const Hand*> heroless = {&hands[0], &hands[0]};
  EXPECT_TRUE(search(heroless, "Fox", HandQuery()).empty());
  // An empty name does not match hand 1, even though that hand has no hero either.
  EXPECT_TRUE(search(refs, "", HandQuery()).empty());
  EXPECT_TRUE(search(refs, "Nobody at all", HandQuery()).empty());
  // An empty input list gives an empty result.
  EXPECT_TRUE(search(HandList(), "Fox", HandQuery()).empty());
}

// The expected text fixes the member order and shows unset criteria as null and the default
// minimum as 0.0.
TEST(HandSearch, JsonForm) {
  EXPECT_EQ(dump_json(to_json(HandQuery())),
            R"({"positions":[],"hero_3bet_pf":null,"hero_faced_3bet":null,"hero_faced_4bet":null,)"
            R"("hero_cbet_flop":null,"went_to_showdown":null,"hero_won":null,"saw_flop":null,)"
            R"("min_pot_bb":0.0,"text_terms":[]})");
  HandQuery q;
  // The positions come out as BTN, CO, SB because the set keeps them sorted, while text_terms keep
  // their given order and case.
  q.positions = {"SB", "BTN", "CO"};
  q.hero_3bet_pf = true;
  q.hero_faced_4bet = false;
  q.saw_flop = true;
  q.min_pot_bb = 12.5;
  q.text_terms = {"Kh", "as"};
  EXPECT_EQ(
      dump_json(to_json(q)),
      R"({"positions":["BTN","CO","SB"],"hero_3bet_pf":true,"hero_faced_3bet":null,)"
      R"("hero_faced_4bet":false,"hero_cbet_flop":null,"went_to_showdown":null,"hero_won":null,)"
      R"("saw_flop":true,"min_pot_bb":12.5,"text_terms":["Kh","as"]})");
  // Dumping and re-reading gives back an equal query, so nothing set here is lost in the JSON
  // form.
  EXPECT_EQ(query_from_json(nlohmann::json::parse(dump_json(to_json(q)))), q);
  EXPECT_FALSE(q.is_empty());
  // The default query also survives the round trip and still counts as empty.
  EXPECT_TRUE(query_from_json(nlohmann::json::parse(dump_json(to_json(HandQuery())))).is_empty());
}

TEST(HandSearch, ReadFromJson) {
  HandQuery only_won;
  only_won.hero_won = true;
  EXPECT_EQ(query_from_json(nlohmann::json::parse(R"({"hero_won":true})")), only_won);
  // ordered_json is accepted as well. Null members act as absent ones, and unknown members such as
  // "comment" and "limit" are ignored.
  EXPECT_EQ(query_from_json(nlohmann::ordered_json::parse(
                R"({"hero_won":true,"positions":null,"saw_flop":null,"min_pot_bb":null,)"
                R"("text_terms":null,"comment":"ignored","limit":[1]})")),
            only_won);
  EXPECT_TRUE(query_from_json(nlohmann::json::object()).is_empty());
  // The integer 30 is read into the double member as 30.0.
  EXPECT_EQ(query_from_json(nlohmann::json::parse(R"({"min_pot_bb":30})")).min_pot_bb, 30.0);
  // Duplicate labels collapse in the set, so three entries give two positions.
  EXPECT_EQ(query_from_json(nlohmann::json::parse(R"({"positions":["BB","SB","BB"]})")).positions,
            (std::set<std::string, std::less<>>{"BB", "SB"}));

  struct Bad {
    const char* text;
    const char* field;
  };
  // Each rejected input must produce an error naming the offending field in quotes. A top-level
  // array has no field to name, so its message must mention a JSON object instead.
  const Bad bad[] = {
      {R"({"hero_won":"yes"})", "'hero_won'"},
      {R"({"saw_flop":1})", "'saw_flop'"},
      {R"({"hero_cbet_flop":[true]})", "'hero_cbet_flop'"},
      {R"({"min_pot_bb":"20"})", "'min_pot_bb'"},
      {R"({"min_pot_bb":true})", "'min_pot_bb'"},
      {R"({"positions":"BTN"})", "'positions'"},
      {R"({"positions":["BTN",3]})", "'positions'"},
      {R"({"text_terms":[null]})", "'text_terms'"},
      {R"(["hero_won"])", "JSON object"},
  };
  // Only std::invalid_argument is caught, so any other exception type escapes the loop and fails
  // the test.
  for (const Bad& b : bad) {
    try {
      query_from_json(nlohmann::json::parse(b.text));
      ADD_FAILURE() << b.text << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(b.field), std::string::npos) << e.what();
    }
  }
}

// The reading of a model's reply: the object between the first "{" and the last "}" only, and
// nothing at all (one warning) when that is not a usable query object.
TEST(HandSearch, QueryFromReply) {
  // Each ü is two bytes in UTF-8. The reply is 8 + 120 = 128 characters and first80 is 8 + 72 = 80
  // characters; cutting at 80 bytes would keep only 36 of them.
  std::string long_reply = "{broken ";
  for (int i = 0; i < 120; ++i) long_reply += "\u00fc";
  std::string first80 = "{broken ";
  for (int i = 0; i < 72; ++i) first80 += "\u00fc";

  // want is null when the expected result is the empty query.
  struct Case {
    std::string reply;
    std::function<void(HandQuery&)> want;  // sets the expected fields of an empty query
    std::string warning;  // a text the one warning line must hold; "" when none is logged
  };
  // "}{" has its first "{" after its last "}", so there is no object to read. The two-object reply
  // spans from the first "{" to the last "}", which is not valid JSON, so the whole reply fails.
  // The 0xff byte is not valid UTF-8 and is quoted in the warning as U+FFFD.
  const Case cases[] = {
      {"Sure! Here is the query you asked for: {\"hero_won\": true} Hope that helps.",
       [](HandQuery& q) { q.hero_won = true; }, ""},
      {"```json\n{\"positions\":[\"BTN\",\"CO\"],\"hero_3bet_pf\":true,\"saw_flop\":false,"
       "\"min_pot_bb\":12.5,\"text_terms\":[\"As\",\"Kh\"]}\n```",
       [](HandQuery& q) {
         q.positions = {"BTN", "CO"};
         q.hero_3bet_pf = true;
         q.saw_flop = false;
         q.min_pot_bb = 12.5;
         q.text_terms = {"As", "Kh"};
       },
       ""},
      {"", nullptr, ""},
      {"I could not turn that into a search.", nullptr, ""},
      {"{}", nullptr, ""},
      // Other members are ignored; null and 0 leave the pot size unconstrained.
      {R"({"hero_won":false,"limit":10,"sort":{"by":"pot"},"min_pot_bb":null})",
       [](HandQuery& q) { q.hero_won = false; }, ""},
      {R"({"min_pot_bb":0,"went_to_showdown":null,"positions":null,"text_terms":null})", nullptr,
       ""},
      {R"({"min_pot_bb":40})", [](HandQuery& q) { q.min_pot_bb = 40.0; }, ""},
      // Broken JSON: the warning quotes the reply's first 80 characters, not bytes.
      {R"(Here: {"hero_won": true,)", nullptr,
       R"(hand-search parse failed: Here: {"hero_won": true,)"},
      {long_reply, nullptr, "hand-search parse failed: " + first80 + "\n"},
      {"}{", nullptr, "hand-search parse failed: }{"},
      {R"({"hero_won":true} or maybe {"saw_flop":true})", nullptr,
       R"(hand-search parse failed: {"hero_won":true} or maybe)"},
      {"{\"hero_won\": tru\xff}", nullptr, "hand-search parse failed: {\"hero_won\": tru\ufffd}"},
      // A member of the wrong type makes the whole reply unusable, not just that member.
      {R"({"hero_won":"yes"})", nullptr, "hand-search reply unusable: hand query field 'hero_won'"},
      {R"({"positions":"BTN","saw_flop":true})", nullptr,
       "hand-search reply unusable: hand query field 'positions'"},
      {R"({"min_pot_bb":"20","hero_won":true})", nullptr,
       "hand-search reply unusable: hand query field 'min_pot_bb'"},
  };
  // A fresh LogCapture per case means the lines checked come only from that one call.
  for (const Case& c : cases) {
    HandQuery want;
    if (c.want) c.want(want);
    LogCapture log;
    EXPECT_EQ(query_from_reply(c.reply), want) << c.reply;
    const std::string lines = log.text();
    if (c.warning.empty()) {
      // Replies that give a query or an empty one must log no hand-search line at all, not even a
      // quiet one.
      EXPECT_EQ(lines.find("hand-search"), std::string::npos) << c.reply << "\n" << lines;
    } else {
      EXPECT_NE(lines.find("WARNING"), std::string::npos) << lines;
      EXPECT_NE(lines.find(c.warning), std::string::npos) << c.warning << "\n" << lines;
      // Exactly one newline means exactly one logged line, so the warning is neither repeated nor
      // joined by others.
      EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    }
  }
}

// Over the real histories (every game and format): each yes/no criterion splits the hero's
// hands into the two answers without loss or overlap, and the empty query keeps all his hands.
TEST(HandSearch, CorpusCriteriaPartitionTheHerosHands) {
  const std::vector<Hand> hands = corpus_hands();
  ASSERT_FALSE(hands.empty());
  const std::vector<const Hand*> refs = hand_refs(hands);
  // The hero name comes from choose_hero over the corpus, and the empty query must then return
  // exactly the hands that hero played.
  const std::string hero_text = choose_hero("", refs);
  const std::vector<const Hand*> all = search(refs, hero_text, HandQuery());
  ASSERT_FALSE(all.empty());
  // Counting the corpus hands whose hero is this Name checks that the search neither drops nor
  // adds any of that hero's hands.
  const Name hero = all.front()->hero();
  EXPECT_EQ(static_cast<size_t>(std::count_if(hands.begin(), hands.end(),
                                              [&](const Hand& h) { return h.hero() == hero; })),
            all.size());
  for (const Criterion f :
       {&HandQuery::hero_3bet_pf, &HandQuery::hero_faced_3bet, &HandQuery::hero_faced_4bet,
        &HandQuery::hero_cbet_flop, &HandQuery::went_to_showdown, &HandQuery::hero_won,
        &HandQuery::saw_flop}) {
    HandQuery yes, no;
    yes.*f = true;
    no.*f = false;
    const std::vector<const Hand*> a = search(refs, hero_text, yes),
                                   b = search(refs, hero_text, no);
    // Equal sizes alone would allow one hand counted twice and another lost, so the merged
    // contents are also compared.
    EXPECT_EQ(a.size() + b.size(), all.size());
    std::vector<const Hand*> merged = a;
    merged.insert(merged.end(), b.begin(), b.end());
    std::vector<const Hand*> sorted_all = all;
    // Sorting both pointer vectors turns the comparison into one of multisets; equality shows
    // every hand of the hero landed in exactly one of the two answers.
    std::sort(sorted_all.begin(), sorted_all.end());
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(merged, sorted_all);
  }
}

}  // namespace
}  // namespace feltwise
