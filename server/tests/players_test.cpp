// The players seated in a list of hands, and the names suggested for one that is not among them.
#include "stats/players.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hand/parser.h"

namespace feltwise {
namespace {

TEST(ClosestNames, RanksByDistanceCaseFirstThenHands) {
  const std::vector<SeatedPlayer> players = {
      {"Hero", 40}, {"Hera", 5}, {"Nero", 9}, {"Zed", 100}, {"HERO2", 1},
      {"Jörg", 3},  {"JÖRG", 2}, {"jorg", 1}, {"ab", 7},    {"ba", 7},
  };
  struct Case {
    std::string what;
    std::string asked;
    size_t limit;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      // Hero differs in case alone; Nero and Hera one letter each, Nero with more hands; HERO2
      // is one letter off too with case ignored, but five letters exactly.
      {"a case-only difference comes first", "hero", 3, {"Hero", "Nero", "Hera"}},
      {"equal distances: most hands first", "Xero", 2, {"Hero", "Nero"}},
      {"case ignored beyond ASCII", "jÖrg", 3, {"Jörg", "JÖRG", "jorg"}},
      {"equal distances and hands: by name", "aa", 2, {"ab", "ba"}},
      {"no more than asked", "Hero", 1, {"Hero"}},
      {"fewer players than the limit",
       "x",
       20,
       {"ab", "ba", "Zed", "Hero", "Nero", "Hera", "Jörg", "JÖRG", "jorg", "HERO2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(closest_names(c.asked, players, c.limit), c.want) << c.what;
  EXPECT_TRUE(closest_names("Hero", {}).empty());
}

TEST(SeatedPlayers, CountsEachPlayersHandsAndSeatsNamesExactly) {
  const std::string hand =
      "PokerStars Hand #1: Hold'em No Limit ($0.05/$0.10 USD) - 2026/06/25 20:00:00 ET\n"
      "Table 'Wezen' 6-max Seat #1 is the button\n"
      "Seat 1: Jörg ($10 in chips)\n"
      "Seat 3: Hero ($10 in chips)\n"
      "Jörg: posts small blind $0.05\n"
      "Hero: posts big blind $0.10\n"
      "*** HOLE CARDS ***\n"
      "Dealt to Hero [Ah Kd]\n"
      "Jörg: folds\n"
      "Uncalled bet ($0.05) returned to Hero\n"
      "Hero collected $0.10 from pot\n"
      "*** SUMMARY ***\n"
      "Total pot $0.10 | Rake $0\n\n\n";
  std::string text = hand;
  text += std::string(hand).replace(hand.find("#1"), 2, "#2").replace(hand.find("Jörg"), 5, "Ann");
  const std::vector<Hand> hands = parse_text(text);
  ASSERT_EQ(hands.size(), 2u);
  const std::vector<const Hand*> refs = hand_refs(hands);
  EXPECT_EQ(seated_players(refs),
            (std::vector<SeatedPlayer>{{"Jörg", 1}, {"Hero", 2}, {"Ann", 1}}));
  EXPECT_TRUE(is_seated_anywhere(refs, "Hero"));
  EXPECT_FALSE(is_seated_anywhere(refs, "hero"));
  EXPECT_FALSE(is_seated_anywhere(refs, "Never Seen Anywhere"));
  EXPECT_FALSE(is_seated_anywhere(refs, ""));
}

}  // namespace
}  // namespace feltwise
