// Tests of the hand evaluator (rank_5 on the category rules and on the census of all five-card
// hands, best_of_7 against the best rank_5 of every subset and on the census of all seven-card
// hands), the equity calculator (exact and sampled run-outs, ties, bad input) and the all-in
// adjusted net with its curve on small parsed hands and on the real hand histories.
#include "stats/equity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/money.h"
#include "hand/parser.h"
#include "stats/ledger.h"
#include "stats/series.h"

namespace feltwise {
namespace {

// The deck indices of card codes written one after another, blanks allowed ("As Ks", "AsKs").
std::vector<int> indices(std::string_view text) {
  std::vector<int> out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::optional<int> index = deck_index(text.substr(i, 2));
    EXPECT_TRUE(index.has_value()) << text;
    out.push_back(index.value_or(0));
    i += 2;
  }
  return out;
}

// The Cards of card codes written as for `indices`.
std::vector<Card> cards(std::string_view text) {
  std::vector<Card> out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(card_from_text(text.substr(i, 2)));
    i += 2;
  }
  return out;
}

PlayerCards hole(std::string_view player, std::string_view codes) {
  return PlayerCards{Name::intern(player), cards(codes)};
}

std::vector<int> tuple_of(std::string_view five) { return rank_5(indices(five)).tuple(); }

// The definition of best_of_7: the greatest rank_5 over every five-card subset.
HandValue best_by_subsets(std::span<const int> hand) {
  const size_t n = hand.size();
  HandValue best;
  std::array<int, 5> five;
  for (uint32_t mask = 0; mask < (1u << n); ++mask) {
    if (__builtin_popcount(mask) != 5) continue;
    size_t k = 0;
    for (size_t i = 0; i < n; ++i)
      if ((mask >> i) & 1u) five[k++] = hand[i];
    best = std::max(best, rank_5(five));
  }
  return best;
}

// ---- Cards and values ----

TEST(DeckIndex, StandardCodesInDeckOrderAndNothingElse) {
  EXPECT_EQ(deck_index("2c"), 0);
  EXPECT_EQ(deck_index("2d"), 1);
  EXPECT_EQ(deck_index("2s"), 3);
  EXPECT_EQ(deck_index("3c"), 4);
  EXPECT_EQ(deck_index("Td"), 33);
  EXPECT_EQ(deck_index("As"), 51);
  for (std::string_view bad : {"", "A", "As ", "1s", "10s", "Ax", "as", "AS", "sA", "Xx", " A"})
    EXPECT_EQ(deck_index(bad), std::nullopt) << "'" << bad << "'";
}

TEST(HandValue, TuplesPackInTupleOrder) {
  const std::vector<std::vector<int>> ascending = {{0, 7, 5, 4, 3, 2},
                                                   {0, 14, 13, 12, 11, 9},
                                                   {1, 2, 5, 4, 3},
                                                   {1, 2, 14, 13, 12},
                                                   {1, 3, 4, 2, 5},
                                                   {2, 3, 2, 14},
                                                   {2, 14, 13, 12},
                                                   {3, 14, 13, 12},
                                                   {4, 5},
                                                   {4, 14},
                                                   {5, 7, 5, 4, 3, 2},
                                                   {5, 14, 13, 12, 11, 9},
                                                   {6, 2, 14},
                                                   {6, 3, 2},
                                                   {7, 14, 13},
                                                   {8, 5},
                                                   {8, 14}};
  for (size_t i = 0; i < ascending.size(); ++i) {
    const HandValue v = HandValue::from_tuple(ascending[i]);
    EXPECT_EQ(v.tuple(), ascending[i]);
    EXPECT_EQ(v.category(), ascending[i][0]);
    if (i > 0) {
      EXPECT_LT(HandValue::from_tuple(ascending[i - 1]), v) << i;
    }
  }
  EXPECT_EQ(HandValue::from_tuple(std::vector<int>{4, 9}),
            HandValue::from_tuple(std::vector<int>{4, 9}));
  for (const std::vector<int>& bad : std::vector<std::vector<int>>{{},
                                                                   {9, 5},
                                                                   {-1, 5},
                                                                   {0, 1, 2, 3, 4, 5},
                                                                   {0, 15, 4, 3, 2, 1},
                                                                   {4, 14, 13, 12, 11, 10, 9}})
    EXPECT_THROW(HandValue::from_tuple(bad), std::invalid_argument);
}

// ---- rank_5 ----

TEST(Rank5, CategoriesAndTieBreaks) {
  struct Case {
    const char* five;
    std::vector<int> tuple;
  };
  const Case cases[] = {
      {"As Ks Qs Js Ts", {8, 14}},
      {"5h 4h 3h 2h Ah", {8, 5}},  // steel wheel
      {"9c 8c 7c 6c 5c", {8, 9}},
      {"Kh Kd Kc Ks 2d", {7, 13, 2}},
      {"3h 3d Ac 3c 3s", {7, 3, 14}},
      {"Qh Qd Qc 9s 9d", {6, 12, 9}},
      {"9h 9d Qc Qs 9s", {6, 9, 12}},
      {"Kd 9d 2d 5d Jd", {5, 13, 11, 9, 5, 2}},
      {"5d 4c 3h 2s Ad", {4, 5}},
      {"6d 5c 4h 3s 2d", {4, 6}},
      {"Ah Kd Qc Js Td", {4, 14}},
      {"7h 7d 7c Ks 2d", {3, 7, 13, 2}},
      {"Ah Ad 8c 8s Kd", {2, 14, 8, 13}},
      {"2h 2d 8c 8s Ad", {2, 8, 2, 14}},
      {"Jh Jd 4c 9s 6d", {1, 11, 9, 6, 4}},
      {"Ah Kd Qc Js 9d", {0, 14, 13, 12, 11, 9}},  // no straight
      {"Kh Ad 2c 3s 4d", {0, 14, 13, 4, 3, 2}},    // no wrap-around straight
      {"Ah 2d 3c 4s 6d", {0, 14, 6, 4, 3, 2}},
      {"7c 5d 4h 3s 2c", {0, 7, 5, 4, 3, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(tuple_of(c.five), c.tuple) << c.five;

  EXPECT_LT(rank_5(indices("5d 4c 3h 2s Ad")), rank_5(indices("6d 5c 4h 3s 2d")));
  EXPECT_GT(rank_5(indices("Ah Ad 8c 8s Kd")), rank_5(indices("Ah Ad 8c 8s Qd")));
  EXPECT_EQ(rank_5(indices("Ah Ad 8c 8s Kd")), rank_5(indices("As Ac 8d 8h Kc")));
  EXPECT_GT(rank_5(indices("2c 3c 4c 5c 7c")),
            rank_5(indices("Ah Kd Qc Js Td")));  // flush > straight
}

TEST(Rank5, RejectsWhatIsNotFiveDistinctCards) {
  EXPECT_THROW(rank_5(indices("As Ks Qs Js")), std::invalid_argument);
  EXPECT_THROW(rank_5(indices("As Ks Qs Js Ts 9s")), std::invalid_argument);
  EXPECT_THROW(rank_5(indices("As Ks Qs Js As")), std::invalid_argument);
  EXPECT_THROW(rank_5(std::vector<int>{0, 1, 2, 3, 52}), std::invalid_argument);
  EXPECT_THROW(rank_5(std::vector<int>{-1, 1, 2, 3, 4}), std::invalid_argument);
}

// Every five-card hand: the number of hands of each category and of distinct values are the
// well-known counts, and best_of_7 of five cards is rank_5.
TEST(Rank5, CensusOfAllFiveCardHands) {
  std::array<int64_t, 9> per_category{};
  std::vector<uint32_t> values;
  values.reserve(2598960);
  std::array<int, 5> h;
  int64_t mismatches = 0;
  for (h[0] = 0; h[0] < 52; ++h[0])
    for (h[1] = h[0] + 1; h[1] < 52; ++h[1])
      for (h[2] = h[1] + 1; h[2] < 52; ++h[2])
        for (h[3] = h[2] + 1; h[3] < 52; ++h[3])
          for (h[4] = h[3] + 1; h[4] < 52; ++h[4]) {
            const HandValue v = rank_5(h);
            ++per_category[v.category()];
            values.push_back(v.packed());
            if (best_of_7(h) != v) ++mismatches;
          }
  EXPECT_EQ(mismatches, 0);
  const std::array<int64_t, 9> expected = {1302540, 1098240, 123552, 54912, 10200,
                                           5108,    3744,    624,    40};
  EXPECT_EQ(per_category, expected);
  std::sort(values.begin(), values.end());
  EXPECT_EQ(std::unique(values.begin(), values.end()) - values.begin(), 7462);
}

// ---- best_of_7 ----

TEST(BestOf7, PicksTheBestFiveOfSevenOrSix) {
  struct Case {
    const char* cards;
    std::vector<int> tuple;
  };
  const Case cases[] = {
      {"Ah Ad 2h 7h Jh Kh 3c", {5, 14, 13, 11, 7, 2}},  // a pair on a flush board plays the flush
      {"9h 9d 9c 5s 5d 5h Kc", {6, 9, 5}},              // two trips: the lower makes the pair
      {"Kh Kd Qh Qd Jh Jd 2c", {2, 13, 12, 11}},        // three pairs: the third pair is the kicker
      {"Kh Kd Kc Ks Qh Qd Qc", {7, 13, 12}},
      {"5h 6h 7h 8h 9h Th 2c", {8, 10}},  // six to a straight flush
      {"5h 6h 7h 8h 9h Tc Jc", {8, 9}},   // straight flush beats a higher straight
      {"Ah 2d 3c 4s 5d 6c Kh", {4, 6}},   // the six beats the wheel
      {"Ah 2d 3c 4s 5d Kh Kd", {4, 5}},   // wheel beats a pair
      {"2h 3h 4h 5h 7h 6d Ah", {8, 5}},   // steel wheel with a seventh heart
      {"Ac Kc Qc Jc 9c Ts 8d", {5, 14, 13, 12, 11, 9}},
      {"7h 7d 7c Ks 2d 4c 9h", {3, 7, 13, 9}},
      {"Ah Ad Kc Kd 2s 2c", {2, 14, 13, 2}},
      {"8c 8d 6h 6s 4c 3d", {2, 8, 6, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(best_of_7(indices(c.cards)).tuple(), c.tuple) << c.cards;
  EXPECT_THROW(best_of_7(indices("As Ks Qs Js")), std::invalid_argument);
  EXPECT_THROW(best_of_7(indices("As Ks Qs Js Ts 9s 8s 7s")), std::invalid_argument);
  EXPECT_THROW(best_of_7(indices("As Ks Qs Js Ts As")), std::invalid_argument);
  EXPECT_THROW(best_of_7(std::vector<int>{0, 1, 2, 3, 4, 60}), std::invalid_argument);
}

TEST(BestOf7, AgreesWithTheBestSubsetOnRandomHands) {
  std::mt19937_64 rng(20250802);
  std::array<int, 52> deck;
  for (int i = 0; i < 52; ++i) deck[i] = i;
  for (size_t size : {size_t{5}, size_t{6}, size_t{7}}) {
    const int hands = size == 7 ? 800000 : size == 6 ? 400000 : 200000;
    int mismatches = 0;
    for (int n = 0; n < hands; ++n) {
      for (size_t i = 0; i < size; ++i) std::swap(deck[i], deck[i + rng() % (52 - i)]);
      const std::span<const int> hand(deck.data(), size);
      if (best_of_7(hand) != best_by_subsets(hand) && ++mismatches <= 5) {
        std::string text;
        for (int c : hand) text += std::to_string(c) + " ";
        ADD_FAILURE() << "best_of_7 differs on " << text;
      }
    }
    EXPECT_EQ(mismatches, 0) << size << " cards";
  }
}

// Every seven-card hand: the number of hands whose best five fall in each category.
TEST(BestOf7, CensusOfAllSevenCardHands) {
  std::array<int64_t, 9> per_category{};
  std::array<int, 7> h;
  for (h[0] = 0; h[0] < 52; ++h[0])
    for (h[1] = h[0] + 1; h[1] < 52; ++h[1])
      for (h[2] = h[1] + 1; h[2] < 52; ++h[2])
        for (h[3] = h[2] + 1; h[3] < 52; ++h[3])
          for (h[4] = h[3] + 1; h[4] < 52; ++h[4])
            for (h[5] = h[4] + 1; h[5] < 52; ++h[5])
              for (h[6] = h[5] + 1; h[6] < 52; ++h[6]) ++per_category[best_of_7(h).category()];
  const std::array<int64_t, 9> expected = {23294460, 58627800, 31433400, 6461620, 6180020,
                                           4047644,  3473184,  224848,   41584};
  EXPECT_EQ(per_category, expected);
}

// ---- equity ----

// The exact shares by the definition: every run-out of `board`, best subset by rank_5.
std::vector<double> shares_by_definition(const std::vector<std::vector<int>>& hands,
                                         std::vector<int> board) {
  std::vector<bool> used(52, false);
  for (const auto& h : hands)
    for (int c : h) used[c] = true;
  for (int c : board) used[c] = true;
  std::vector<int> rest;
  for (int i = 0; i < 52; ++i)
    if (!used[i]) rest.push_back(i);
  const size_t need = 5 - board.size();
  std::vector<double> won(hands.size(), 0.0);
  int64_t boards = 0;
  std::vector<int> pick(need);
  const auto score = [&] {
    std::vector<int> full = board;
    for (int p : pick) full.push_back(rest[p]);
    std::vector<HandValue> values;
    for (const auto& h : hands) {
      std::vector<int> seven = h;
      seven.insert(seven.end(), full.begin(), full.end());
      values.push_back(best_by_subsets(seven));
    }
    const HandValue best = *std::max_element(values.begin(), values.end());
    const double winners = static_cast<double>(std::count(values.begin(), values.end(), best));
    for (size_t i = 0; i < hands.size(); ++i)
      if (values[i] == best) won[i] += 1.0 / winners;
    ++boards;
  };
  // Combinations of `need` positions of `rest`.
  for (size_t i = 0; i < need; ++i) pick[i] = static_cast<int>(i);
  while (true) {
    score();
    int i = static_cast<int>(need) - 1;
    while (i >= 0 && pick[i] == static_cast<int>(rest.size() - need) + i) --i;
    if (i < 0) break;
    ++pick[i];
    for (size_t j = i + 1; j < need; ++j) pick[j] = pick[j - 1] + 1;
  }
  for (double& w : won) w /= static_cast<double>(boards);
  return won;
}

// The exact shares of two hands before the flop, over every board, with best_of_7.
std::array<double, 2> exact_preflop_shares(const std::vector<PlayerCards>& hands) {
  std::array<std::array<int, 7>, 2> seven;
  std::vector<bool> used(52, false);
  for (size_t p = 0; p < 2; ++p)
    for (size_t i = 0; i < 2; ++i) {
      seven[p][i] = *deck_index(hands[p].cards[i].str());
      used[seven[p][i]] = true;
    }
  std::vector<int> rest;
  for (int i = 0; i < 52; ++i)
    if (!used[i]) rest.push_back(i);
  const int n = static_cast<int>(rest.size());
  double won0 = 0.0, boards = 0.0;
  std::array<int, 5> b;
  for (b[0] = 0; b[0] < n; ++b[0])
    for (b[1] = b[0] + 1; b[1] < n; ++b[1])
      for (b[2] = b[1] + 1; b[2] < n; ++b[2])
        for (b[3] = b[2] + 1; b[3] < n; ++b[3])
          for (b[4] = b[3] + 1; b[4] < n; ++b[4]) {
            for (auto& s : seven)
              for (size_t i = 0; i < 5; ++i) s[i + 2] = rest[b[i]];
            const HandValue v0 = best_of_7(seven[0]), v1 = best_of_7(seven[1]);
            won0 += v0 > v1 ? 1.0 : v0 == v1 ? 0.5 : 0.0;
            boards += 1.0;
          }
  return {won0 / boards, 1.0 - won0 / boards};
}

TEST(Equity, TurnAllInCountsTheOutsExactly) {
  // 44 rivers: the flush draw wins on seven hearts (not 2h or 7h, which fill up the set) and on
  // the three other tens (Broadway); the set wins on the other 34.
  const std::vector<PlayerCards> hands = {hole("Set", "As Ad"), hole("Draw", "Qh Jh")};
  const auto shares = equity(hands, cards("Ah Kh 7c 2d"));
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[0].player, "Set");
  EXPECT_EQ(shares[1].player, "Draw");
  EXPECT_NEAR(shares[0].share, 34.0 / 44.0, 1e-15);
  EXPECT_NEAR(shares[1].share, 10.0 / 44.0, 1e-15);
}

TEST(Equity, FlopAllInsEnumerateEveryRunOut) {
  struct Case {
    std::vector<const char*> hands;
    const char* board;
  };
  const Case cases[] = {
      {{"As Ks", "Qd Qc"}, "2c 7h Td"},
      {{"Ah Kh", "Ad Kd"}, "Qh Jd 2c"},           // the same hand: splits unless a flush comes
      {{"8s 7s", "Ac Ad", "Kh Kc"}, "6s 5d Ks"},  // three ways, straight and flush draws
      {{"Jc Tc", "9h 9d"}, "2s 3s"},              // three cards to come, still exact
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    std::vector<PlayerCards> hands;
    std::vector<std::vector<int>> as_indices;
    for (size_t i = 0; i < c.hands.size(); ++i) {
      hands.push_back(hole("P" + std::to_string(i), c.hands[i]));
      as_indices.push_back(indices(c.hands[i]));
    }
    const auto shares = equity(hands, cards(c.board));
    const auto expected = shares_by_definition(as_indices, indices(c.board));
    ASSERT_EQ(shares.size(), expected.size());
    double total = 0.0;
    for (size_t i = 0; i < shares.size(); ++i) {
      EXPECT_NEAR(shares[i].share, expected[i], 1e-12) << i;
      total += shares[i].share;
    }
    EXPECT_NEAR(total, 1.0, 1e-12);
    // Exact results do not depend on the seed.
    EXPECT_EQ(equity(hands, cards(c.board), 99), shares);
  }
}

TEST(Equity, FullBoardsCompareOnceAndSplitTies) {
  struct Case {
    std::vector<const char*> hands;
    const char* board;
    std::vector<double> shares;
  };
  const Case cases[] = {
      {{"Ah Kh", "Ad Kd"}, "2c 7s 9d Jc Qh", {0.5, 0.5}},  // identical hands split
      {{"Ah Kh", "Qd Qc"}, "2c 7s 9d Jc 3h", {0.0, 1.0}},  // river comparison
      {{"Ah Kh", "Qd Qc"}, "2c 7s 9d Jc Ac", {1.0, 0.0}},
      {{"2c 3d", "4h 5s", "7c 8d"},
       "As Ks Qs Js Ts",
       {1.0 / 3, 1.0 / 3, 1.0 / 3}},  // the board plays
      {{"Ac Kd", "Ah Kc", "Qh Qd"}, "Ad 2c 7s 9h Kh", {0.5, 0.5, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    std::vector<PlayerCards> hands;
    for (size_t i = 0; i < c.hands.size(); ++i)
      hands.push_back(hole("P" + std::to_string(i), c.hands[i]));
    const auto shares = equity(hands, cards(c.board));
    ASSERT_EQ(shares.size(), c.shares.size());
    for (size_t i = 0; i < shares.size(); ++i) EXPECT_DOUBLE_EQ(shares[i].share, c.shares[i]) << i;
  }
}

TEST(Equity, OnlyTwoCardHandsTakePart) {
  // A single participant gets 1.0 whatever the board; others are left out of the result.
  const std::vector<PlayerCards> one = {hole("Short", "As"), hole("Solo", "Kd Kc"),
                                        hole("Omaha", "2c 3c 4c 5c")};
  EXPECT_EQ(equity(one, {}), (std::vector<PlayerEquity>{{Name::intern("Solo"), 1.0}}));
  EXPECT_EQ(equity(one, cards("2d 7h")), (std::vector<PlayerEquity>{{Name::intern("Solo"), 1.0}}));
  const std::vector<PlayerCards> none = {hole("Short", "As"), hole("Omaha", "2c 3c 4c 5c"),
                                         hole("Empty", "")};
  EXPECT_TRUE(equity(none, cards("Kd Kc 9h")).empty());
  EXPECT_TRUE(equity(std::vector<PlayerCards>{}, {}).empty());
  // A two-card hand among others of other lengths competes with the other two-card hand only.
  const std::vector<PlayerCards> mixed = {hole("Omaha", "Ah Ad Ac Kd"), hole("A", "As Ks"),
                                          hole("B", "2d 2h")};
  const auto shares = equity(mixed, cards("Qs Js 3c 4h"));
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares[0].player, "A");
  EXPECT_EQ(shares[1].player, "B");
  EXPECT_NEAR(shares[0].share + shares[1].share, 1.0, 1e-12);
}

TEST(Equity, PreflopIsSampledReproduciblyAndClose) {
  const std::vector<PlayerCards> hands = {hole("Aces", "Ah As"), hole("Kings", "Kd Kc")};
  const auto first = equity(hands, {});
  EXPECT_EQ(equity(hands, {}), first);
  EXPECT_EQ(equity(hands, {}, 0), first);
  const auto other_seed = equity(hands, {}, 12345);
  EXPECT_EQ(equity(hands, {}, 12345), other_seed);
  EXPECT_NE(other_seed, first);  // sampled: the seed changes the boards

  // Against the exact value over all 1,712,304 boards: 8000 uniform boards give a standard
  // error of about 0.43 points, so 2 points is far outside chance.
  const auto exact = exact_preflop_shares(hands);
  for (const auto& shares : {first, other_seed}) {
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_NEAR(shares[0].share, exact[0], 0.02);
    EXPECT_NEAR(shares[0].share + shares[1].share, 1.0, 1e-12);
    // Shares of 8000 boards with at most two winners are multiples of 1/16000.
    const double units = shares[0].share * 16000.0;
    EXPECT_NEAR(units, std::round(units), 1e-6);
  }
}

TEST(Equity, EnumeratesUpToTwentyThousandRunOutsAndSamplesAbove) {
  // Before the flop, 16 hands leave 20 cards: C(20, 5) = 15504 boards, enumerated, so the seed
  // does not matter. 15 hands leave 22: C(22, 5) = 26334, sampled, so it does.
  std::array<int, 52> order;
  for (int i = 0; i < 52; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937_64(7));
  const auto table = [&](size_t players) {
    std::vector<PlayerCards> hands;
    constexpr std::string_view kRanks = "23456789TJQKA", kSuits = "cdhs";
    const auto code = [&](int i) { return std::string{kRanks[i / 4], kSuits[i % 4]}; };
    for (size_t p = 0; p < players; ++p)
      hands.push_back(hole("P" + std::to_string(p), code(order[2 * p]) + code(order[2 * p + 1])));
    return hands;
  };
  for (size_t players : {size_t{16}, size_t{15}}) {
    SCOPED_TRACE(players);
    const auto hands = table(players);
    const auto a = equity(hands, {}, 1);
    const auto b = equity(hands, {}, 2);
    ASSERT_EQ(a.size(), players);
    double total = 0.0;
    for (const PlayerEquity& e : a) total += e.share;
    EXPECT_NEAR(total, 1.0, 1e-12);
    if (players == 16) {
      EXPECT_EQ(a, b);
    } else {
      EXPECT_NE(a, b);
    }
  }
}

TEST(Equity, RejectsBadCardsAndBoards) {
  const auto call = [](std::vector<PlayerCards> hands, std::string_view board) {
    return equity(hands, cards(board));
  };
  EXPECT_THROW(call({hole("A", "As Ks"), hole("B", "Qd Qc")}, "2c 7h Td 3s 4s 5s"),
               std::invalid_argument);
  EXPECT_THROW(call({hole("A", "As Ks"), hole("B", "Qd As")}, ""), std::invalid_argument);
  EXPECT_THROW(call({hole("A", "As Ks"), hole("B", "Qd Qc")}, "Ks 7h Td"), std::invalid_argument);
  EXPECT_THROW(call({hole("A", "As Ks"), hole("B", "Qd Qc")}, "7h 7h Td"), std::invalid_argument);
  EXPECT_THROW(call({hole("A", "As As"), hole("B", "Qd Qc")}, ""), std::invalid_argument);
  EXPECT_THROW(call({hole("A", "As Xx"), hole("B", "Qd Qc")}, ""), std::invalid_argument);
  EXPECT_THROW(call({hole("A", "As 1s"), hole("B", "Qd Qc")}, "2c 7h Td"), std::invalid_argument);
  EXPECT_THROW(
      equity(std::vector<PlayerCards>{hole("A", "As Ks"), hole("B", "Qd Qc")},
             std::vector<Card>{card_from_text("2c"), card_from_text("10h"), card_from_text("Td")}),
      std::invalid_argument);
  // Checked even when nothing is evaluated.
  EXPECT_THROW(call({hole("A", "As Ks")}, "As 7h Td"), std::invalid_argument);
  // Twenty-six hands use the whole deck: no board can be dealt.
  std::vector<PlayerCards> everyone;
  constexpr std::string_view kRanks = "23456789TJQKA";
  for (size_t r = 0; r < kRanks.size(); ++r) {
    everyone.push_back(hole("C" + std::to_string(r), std::string{kRanks[r], 'c', kRanks[r], 'd'}));
    everyone.push_back(hole("H" + std::to_string(r), std::string{kRanks[r], 'h', kRanks[r], 's'}));
  }
  EXPECT_THROW(call(everyone, ""), std::invalid_argument);
}

// ---- All-in adjusted net and the all-in curve ----

// A three-handed hand at $0.05/$0.10 (`stakes` replaces the stakes text): Carol on the button
// folds, Alice (small blind) raises to $1, Bob calls, the flop is checked, and the last $21 of
// each goes in on the turn or on the river; Bob's set of aces beats Alice's straight and flush
// draw. Pot $44, rake $2. `showdown` holds the show or muck lines.
std::string heads_up_hand(std::string_view id, Street all_in_on, std::string_view showdown,
                          std::string_view stakes = "$0.05/$0.10") {
  std::string t = "PokerStars Hand #" + std::string(id) + ": Hold'em No Limit (" +
                  std::string(stakes) + " USD) - 2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET]\n";
  t += "Table 'Wezen' 6-max Seat #3 is the button\n";
  t += "Seat 1: Alice ($22 in chips)\nSeat 2: Bob ($22 in chips)\nSeat 3: Carol ($10 in chips)\n";
  t += "Alice: posts small blind $0.05\nBob: posts big blind $0.10\n*** HOLE CARDS ***\n";
  t += "Dealt to Bob [As Ad]\nCarol: folds\nAlice: raises $0.90 to $1\nBob: calls $0.90\n";
  t += "*** FLOP *** [Ah Kh 7c]\nAlice: checks\nBob: checks\n*** TURN *** [Ah Kh 7c] [2d]\n";
  const std::string shove = "Alice: bets $21 and is all-in\nBob: calls $21 and is all-in\n";
  if (all_in_on == Street::TURN) t += shove;
  t += "*** RIVER *** [Ah Kh 7c 2d] [3s]\n";
  if (all_in_on == Street::RIVER) t += "Alice: checks\n" + shove;
  t += "*** SHOW DOWN ***\n" + std::string(showdown);
  t += "Bob collected $42 from pot\n*** SUMMARY ***\nTotal pot $44 | Rake $2\nBoard [Ah Kh 7c 2d "
       "3s]\n";
  t += "Seat 1: Alice (small blind) showed [Qh Jh] and lost with high card Ace\n";
  t += "Seat 2: Bob (big blind) showed [As Ad] and won ($42) with three of a kind, Aces\n";
  t += "Seat 3: Carol (button) folded before Flop (didn't bet)\n";
  return t;
}

constexpr std::string_view kBothShow =
    "Alice: shows [Qh Jh] (high card Ace)\nBob: shows [As Ad] (three of a kind, Aces)\n";

// Alice (small blind) shoves $10 preflop with kings, Bob calls all-in with aces and Carol
// folds; the kings hit a set. Pot $20, rake $0.50, Alice collects $19.50.
std::string preflop_hand(std::string_view id, std::string_view showdown) {
  std::string t =
      "PokerStars Hand #" + std::string(id) +
      ": Hold'em No Limit ($0.05/$0.10 USD) - 2025/08/02 11:30:00 CET [2025/08/02 5:30:00 ET]\n";
  t += "Table 'Wezen' 6-max Seat #3 is the button\n";
  t += "Seat 1: Alice ($10 in chips)\nSeat 2: Bob ($10 in chips)\nSeat 3: Carol ($10 in chips)\n";
  t += "Alice: posts small blind $0.05\nBob: posts big blind $0.10\n*** HOLE CARDS ***\n";
  t += "Dealt to Bob [Ah As]\nCarol: folds\nAlice: raises $9.90 to $10 and is all-in\n";
  t += "Bob: calls $9.90 and is all-in\n*** FLOP *** [2c 7d 9h]\n*** TURN *** [2c 7d 9h] [Js]\n";
  t += "*** RIVER *** [2c 7d 9h Js] [Kc]\n*** SHOW DOWN ***\n" + std::string(showdown);
  t += "Alice collected $19.50 from pot\n*** SUMMARY ***\nTotal pot $20 | Rake $0.50\n";
  t += "Board [2c 7d 9h Js Kc]\n";
  return t;
}

Hand one_hand(const std::string& text) {
  std::vector<Hand> hands = parse_text(text);
  EXPECT_EQ(hands.size(), 1u) << text;
  return hands.empty() ? Hand() : std::move(hands[0]);
}

const Name kAlice = Name::intern("Alice");
const Name kBob = Name::intern("Bob");
const Name kCarol = Name::intern("Carol");

TEST(HeroAllinAdjusted, TurnAllInUsesTheTurnBoardAndTheWholePot) {
  const Hand h = one_hand(heads_up_hand("1", Street::TURN, kBothShow));
  ASSERT_EQ(invested_cents(h, kBob), 2200);
  // Bob is entitled to 34/44 of the $44 pot, Alice to 10/44, whatever the river brought.
  EXPECT_EQ(hero_allin_adjusted(h, kBob), 3400 - 2200);
  EXPECT_EQ(hero_allin_adjusted(h, kAlice), 1000 - 2200);
  EXPECT_EQ(net_cents(h, kBob), 4200 - 2200);
  // Carol was never all-in.
  EXPECT_EQ(hero_allin_adjusted(h, kCarol), std::nullopt);
  EXPECT_EQ(hero_allin_adjusted(h, Name::intern("Nobody")), std::nullopt);
}

TEST(HeroAllinAdjusted, RiverAllInDiffersFromTheActualNetByTheRake) {
  const Hand h = one_hand(heads_up_hand("2", Street::RIVER, kBothShow));
  EXPECT_EQ(hero_allin_adjusted(h, kBob), 4400 - 2200);
  EXPECT_EQ(*hero_allin_adjusted(h, kBob) - net_cents(h, kBob), h.rake_cents());
  EXPECT_EQ(hero_allin_adjusted(h, kAlice), net_cents(h, kAlice));
}

TEST(HeroAllinAdjusted, PreflopAllInIsSampledOnAnEmptyBoard) {
  const Hand h = one_hand(preflop_hand("3", "Alice: shows [Kh Kd]\nBob: shows [Ah As]\n"));
  const auto bob = hero_allin_adjusted(h, kBob);
  const auto alice = hero_allin_adjusted(h, kAlice);
  ASSERT_TRUE(bob.has_value());
  ASSERT_TRUE(alice.has_value());
  // Aces against kings win about 82% of $20, whatever the board that came.
  const std::vector<PlayerCards> known = {hole("Alice", "Kh Kd"), hole("Bob", "Ah As")};
  const double bob_share = equity(known, {})[1].share;
  EXPECT_NEAR(bob_share, 0.82, 0.02);
  EXPECT_EQ(*bob, static_cast<int64_t>(round_half_even(bob_share * 2000.0, 0)) - 1000);
  EXPECT_LE(std::abs(*bob + *alice), 1);  // the two entitlements share the pot
  EXPECT_EQ(net_cents(h, kBob), -1000);
}

TEST(HeroAllinAdjusted, LastAllInDecidesTheStreet) {
  // Carol goes all-in for $1 before the flop and mucks; Alice and Bob get it in on the turn.
  std::string text =
      heads_up_hand("4", Street::TURN, std::string(kBothShow) + "Carol: mucks hand\n");
  const auto replace = [&](std::string_view from, std::string_view to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  replace("Seat 3: Carol ($10 in chips)", "Seat 3: Carol ($1 in chips)");
  replace("Carol: folds\nAlice: raises $0.90 to $1\n",
          "Carol: raises $0.90 to $1 and is all-in\nAlice: calls $0.95\n");
  replace("Total pot $44", "Total pot $45");
  replace("Bob collected $42", "Bob collected $43");  // Carol's dollar is in the pot
  const Hand h = one_hand(text);
  ASSERT_EQ(h.all_in_players().size(), 3u);
  // Bob: 34/44 of $45 is 3477.27 cents.
  EXPECT_EQ(hero_allin_adjusted(h, kBob), 3477 - 2200);
  EXPECT_EQ(hero_allin_adjusted(h, kCarol), std::nullopt);  // mucked: no known hand
}

TEST(HeroAllinAdjusted, NothingWithoutTwoKnownHands) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"opponent mucked", preflop_hand("5", "Bob: shows [Ah As]\nAlice: mucks hand\n")},
      {"player mucked", preflop_hand("6", "Alice: shows [Kh Kd]\nBob: mucks hand\n")},
      {"player showed one card", preflop_hand("7", "Alice: shows [Kh Kd]\nBob: shows [Ah]\n")},
      {"player showed four cards",
       preflop_hand("8", "Alice: shows [Kh Kd]\nBob: shows [Ah As 2c 3c]\n")},
      {"not a card", preflop_hand("9", "Alice: shows [Kh Kx]\nBob: shows [Ah As]\n")},
      {"a card shown twice", preflop_hand("10", "Alice: shows [Kh As]\nBob: shows [Ah As]\n")},
      {"shown card on the board",
       heads_up_hand("11", Street::TURN, "Alice: shows [Qh Kh]\nBob: shows [As Ad]\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hand h = one_hand(c.text);
    EXPECT_EQ(hero_allin_adjusted(h, kBob), std::nullopt);
  }
  // Showing down without being all-in gives nothing either.
  std::string called = heads_up_hand("12", Street::TURN, kBothShow);
  called.replace(called.find("Bob: calls $21 and is all-in"), 28, "Bob: calls $21");
  called.replace(called.find("Seat 2: Bob ($22"), 16, "Seat 2: Bob ($50");
  EXPECT_EQ(hero_allin_adjusted(one_hand(called), kBob), std::nullopt);
  EXPECT_TRUE(hero_allin_adjusted(one_hand(called), kAlice).has_value());
}

TEST(AllinEvCurve, KeepsTheGivenOrderAndSumsBothLines) {
  std::vector<Hand> hands;
  hands.push_back(one_hand(heads_up_hand("300", Street::TURN, kBothShow)));
  std::string no_bob = preflop_hand("50", "Alice: shows [Kh Kd]\nCarol: shows [Ah As]\n");
  no_bob.replace(no_bob.find("Bob"), 3, "Dan");
  hands.push_back(one_hand(no_bob));
  hands.push_back(one_hand(preflop_hand("100", "Bob: shows [Ah As]\nAlice: mucks hand\n")));
  hands.push_back(one_hand(heads_up_hand("200", Street::RIVER, kBothShow, "$0/$0")));
  const std::vector<const Hand*> refs = hand_refs(hands);

  const std::vector<AllInPoint> expected = {
      {1, "300", 2000, 1200, 2000, 1200, 200.0, 120.0},
      {2, "100", -1000, -1000, 1000, 200, 100.0, 20.0},  // opponent mucked: the actual net
      {3, "200", 2000, 2200, 3000, 2400, 100.0, 20.0},   // no big blind: the bb sums stand
  };
  EXPECT_EQ(allin_ev_curve(refs, "Bob"), expected);
  EXPECT_TRUE(allin_ev_curve(refs, "Zed").empty());
  EXPECT_TRUE(allin_ev_curve(refs, "never seen anywhere").empty());
  const auto carol = allin_ev_curve(refs, "Carol");
  ASSERT_EQ(carol.size(), 4u);
  EXPECT_EQ(carol[1].hand_id, "50");
}

TEST(AllinEvCurve, BigBlindSumsAreRoundedOnlyInThePoints) {
  // Blinds of $0.01/$0.03: Bob's -$0.03 and +$0.01 nets are -1 and 1/3 big blinds.
  const std::string walk =
      "PokerStars Hand #ID: Hold'em No Limit ($0.01/$0.03 USD) - 2025/08/02 11:24:53 CET "
      "[2025/08/02 5:24:53 ET]\n"
      "Table 'Wezen' 6-max Seat #1 is the button\nSeat 1: Alice ($5 in chips)\nSeat 2: Bob ($5 in "
      "chips)\n"
      "Bob: posts small blind $0.01\nAlice: posts big blind $0.03\n*** HOLE CARDS ***\nBob: folds\n"
      "Uncalled bet ($0.02) returned to Alice\nAlice collected $0.02 from pot\n*** SUMMARY ***\n"
      "Total pot $0.02 | Rake $0\n";
  std::vector<Hand> hands;
  for (const char* id : {"1", "2", "3"}) {
    std::string t = walk;
    t.replace(t.find("ID"), 2, id);
    hands.push_back(one_hand(t));
  }
  // Bob loses his small blind three times: -1/3 bb each; the sum is -1.0, not -0.99.
  const auto points = allin_ev_curve(hand_refs(hands), "Bob");
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].cum_actual_bb, -0.33);
  EXPECT_EQ(points[1].cum_actual_bb, -0.67);
  EXPECT_EQ(points[2].cum_actual_bb, -1.0);
  EXPECT_EQ(points[2].cum_adjusted_bb, -1.0);
  EXPECT_EQ(points[2].cum_actual_cents, -3);
}

// Every real hand history: for every seated player the adjusted net, when there is one, puts
// his entitlement between nothing and the whole pot, and the curve's actual line sums the nets.
TEST(HeroAllinAdjusted, RealHandHistories) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(FELTWISE_CORPUS_DIR))
    if (entry.is_regular_file() && entry.path().extension() == ".txt")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 50u);
  std::map<std::string, int64_t> adjusted;  // "hand id/player" → adjusted net
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<Hand> hands = parse_file(file);
    for (const Hand& h : hands) {
      for (const Seat& seat : h.seats()) {
        std::optional<int64_t> value;
        ASSERT_NO_THROW(value = hero_allin_adjusted(h, seat.player)) << h.hand_id();
        if (!value) continue;
        adjusted[std::string(h.hand_id()) + "/" + std::string(seat.player.str())] = *value;
        const int64_t entitled = *value + invested_cents(h, seat.player);
        EXPECT_GE(entitled, 0) << h.hand_id() << " " << seat.player.str();
        EXPECT_LE(entitled, h.total_pot_cents()) << h.hand_id() << " " << seat.player.str();
      }
    }
    if (hands.empty() || hands[0].hero().empty()) continue;
    const Name hero = hands[0].hero();
    const auto points = allin_ev_curve(hand_refs(hands), hero);
    int64_t net = 0;
    size_t seated = 0;
    for (const Hand& h : hands) {
      if (std::none_of(h.seats().begin(), h.seats().end(),
                       [&](const Seat& s) { return s.player == hero; }))
        continue;
      net += net_cents(h, hero);
      ++seated;
    }
    ASSERT_EQ(points.size(), seated);
    if (!points.empty()) {
      EXPECT_EQ(points.back().cum_actual_cents, net);
    }
  }
  // Player1's queens and jacks are all-in on the turn against a full house of tens: 5 of 44
  // rivers win (two queens, two aces, the king of spades), round(5/44 × 2721) = 309 of the pot,
  // less 1353 put in. Player5 called all-in on the river and lost his 283.
  const std::map<std::string, int64_t> expected = {{"257180854570/Player1", 309 - 1353},
                                                   {"255867983097/Player5", -283}};
  for (const auto& [key, value] : expected) {
    ASSERT_TRUE(adjusted.contains(key)) << key;
    EXPECT_EQ(adjusted.at(key), value) << key;
  }
  // Measured: 37 all-in spots of players with known cards, most in the older files.
  EXPECT_GE(adjusted.size(), 37u);
}

}  // namespace
}  // namespace feltwise
