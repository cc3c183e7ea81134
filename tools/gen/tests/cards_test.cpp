// Tests of the generator's hand values: the words the client writes for each category and the
// order of hands, which decides every showdown the generator writes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cards.h"

namespace {

using feltwise::gen::CardId;

std::vector<CardId> cards(std::string_view text) {
  std::vector<CardId> out;
  for (size_t i = 0; i + 1 < text.size(); i += 3) {
    const int rank = static_cast<int>(std::string_view("23456789TJQKA").find(text[i]));
    const int suit = static_cast<int>(std::string_view("cdhs").find(text[i + 1]));
    out.push_back(static_cast<CardId>(rank * 4 + suit));
  }
  return out;
}

uint32_t value(std::string_view text) {
  const std::vector<CardId> c = cards(text);
  return feltwise::gen::evaluate(c.data(), static_cast<int>(c.size()));
}

std::string describe(std::string_view text) {
  std::string out;
  feltwise::gen::append_description(out, value(text));
  return out;
}

TEST(CardsTest, DescribesEachCategoryAsTheClientDoes) {
  struct Case {
    const char* cards;
    const char* words;
  };
  const Case cases[] = {
      {"Ah Kh Qh Jh Th 2c 3d", "a Royal Flush"},
      {"9s Ts Js Qs Ks 2c Ah", "a straight flush, Nine to King"},
      {"Ad 2d 3d 4d 5d Kc Kh", "a straight flush, Ace to Five"},
      {"Qs Qd Qh Qc Ah 2c 3d", "four of a kind, Queens"},
      {"Ks Kd Kh 7c 7d 7h 2s", "a full house, Kings full of Sevens"},
      {"6s 6d 6h Ac Ad 2h 2s", "a full house, Sixes full of Aces"},
      {"Ah 9h 7h 4h 2h Kc Qd", "a flush, Ace high"},
      {"Ah 2d 3c 4s 5h Kd Qc", "a straight, Ace to Five"},
      {"8c 9d Tc Jh Qs 2d 2c", "a straight, Eight to Queen"},
      {"Tc Td Th 4s 8d Kc 2h", "three of a kind, Tens"},
      {"Jc Jd 7h 7s Ac 3d 2h", "two pair, Jacks and Sevens"},
      {"Ah Ad Kc Ks Qh Qd 2c", "two pair, Aces and Kings"},
      {"2h 2d 9c 7s Ac 3d 5h", "a pair of Deuces"},
      {"Ah Jd 9c 7s 4c 3d 2h", "high card Ace"},
      {"Kh Jd 9c 7s 4c", "high card King"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.cards), c.words) << c.cards;
}

TEST(CardsTest, OrdersHandsByCategoryThenDecidingRanks) {
  // Each hand beats the one after it.
  const char* ladder[] = {
      "Ah Kh Qh Jh Th 2c 3d",  // royal flush
      "Ad 2d 3d 4d 5d Kc Kh",  // wheel straight flush
      "2s 2d 2h 2c 3h 4c 5d",  // quads
      "Ks Kd Kh 7c 7d 2h 3s",  // full house
      "Qs Qd Qh Ac Ad 2h 3s",  // lower full house
      "Ah 9h 7h 4h 3h Kc Qd",  // flush
      "Ah 9h 7h 4h 2h Kc Qd",  // flush with a lower fifth card
      "Tc Jd Qh Ks As 2c 3c",  // broadway straight
      "Ah 2d 3c 4s 5h 9d Jc",  // wheel
      "Tc Td Th 4s 8d Kc 2h",  // trips
      "Ah Ad Kc Ks Qh Qd 2c",  // two pair with a queen kicker
      "Ah Ad Kc Ks Jh 2d 3c",  // two pair with a jack kicker
      "Ah Ad Qc Qs Kh 2d 3c",  // lower second pair
      "Ah Ad Kc 9s 7h 3d 2c",  // pair
      "Ah Ad Qc 9s 7h 3d 2c",  // pair, lower kicker
      "Ah Kd Qc 9s 7h 3d 2c",  // high card
      "Ah Kd Qc 9s 6h 3d 2c",  // high card, lower fifth card
  };
  for (size_t i = 1; i < std::size(ladder); ++i)
    EXPECT_GT(value(ladder[i - 1]), value(ladder[i])) << ladder[i - 1] << " vs " << ladder[i];
  // Only the best five cards count.
  EXPECT_EQ(value("Ah Ad Kc 9s 7h 3d 2c"), value("Ah Ad Kc 9s 7h 4d 2c"));
}

TEST(CardsTest, PreflopOrderAndPostflopStrengthAreSensible) {
  auto pct = [](std::string_view two) {
    const auto c = cards(two);
    return feltwise::gen::preflop_percentile(c[0], c[1]);
  };
  EXPECT_LT(pct("Ah As"), 0.01);
  EXPECT_LT(pct("Ah As"), pct("Kh Ks"));
  EXPECT_LT(pct("Ah Kh"), pct("Ah Kd"));  // suited beats offsuit
  EXPECT_LT(pct("Ah Kd"), pct("7h 2d"));
  EXPECT_GT(pct("7h 2d"), 0.95);

  auto strength = [](std::string_view hole, std::string_view board) {
    const auto h = cards(hole);
    const auto b = cards(board);
    return feltwise::gen::postflop_strength(h.data(), b.data(), static_cast<int>(b.size()));
  };
  const double air = strength("7h 2d", "Ks Qc 9d");
  const double top_pair = strength("Kh Td", "Ks Qc 4d");
  const double set = strength("4h 4s", "Ks Qc 4d");
  const double flush_draw = strength("Ah 5h", "Kh Qh 4d");
  EXPECT_LT(air, flush_draw);
  EXPECT_LT(flush_draw, set);
  EXPECT_LT(air, top_pair);
  EXPECT_LT(top_pair, set);
  // A straight on the board is no strength of the hole cards.
  EXPECT_LT(strength("2c 3d", "9s Th Jc Qd Kh"), top_pair);
}

// The equity that prices a cash-out: exact when one or two cards are to come, sampled from a
// whole board.
TEST(CardsTest, HeadsUpEquityCountsEveryRunoutOrSamplesTheBoard) {
  auto equity = [](std::string_view a, std::string_view b, std::string_view board,
                   int samples = 600) {
    const auto ca = cards(a), cb = cards(b), cboard = cards(board);
    feltwise::gen::Rng rng(7);
    return feltwise::gen::heads_up_equity(ca.data(), cb.data(), cboard.data(),
                                          static_cast<int>(cboard.size()), rng, samples);
  };
  // A real turn all-in: Qs Js wins only on Qc or Qd (queens full), Ac or Ah (aces full of
  // queens) and Ks (a royal flush), 5 of the 44 unseen cards.
  EXPECT_DOUBLE_EQ(equity("Th Tc", "Qs Js", "Qh Ad Ts As"), 39.0 / 44.0);
  EXPECT_DOUBLE_EQ(equity("Qs Js", "Th Tc", "Qh Ad Ts As"), 5.0 / 44.0);
  // On the flop kings need both remaining kings: 1 of the 990 pairs of cards.
  EXPECT_DOUBLE_EQ(equity("Kh Kd", "As Ad", "Ac 7h 2d"), 1.0 / 990.0);
  // A tie on every runout counts half.
  EXPECT_DOUBLE_EQ(equity("Ah Kd", "Ac Kh", "Qs Js Tc 2d"), 0.5);
  // The river is dealt: the hand is decided.
  EXPECT_DOUBLE_EQ(equity("Th Tc", "Qs Js", "Qh Ad Ts As 2c"), 1.0);
  // Preflop, aces hold against kings about 82% of the time.
  EXPECT_NEAR(equity("Ah As", "Kd Kc", "", 4000), 0.82, 0.025);
}

}  // namespace
