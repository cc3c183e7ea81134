// equity: a poker hand evaluator and the all-in equity calculator.
//
// A HandValue orders hands exactly as the tuple (category, tie-breaks…) of the classic
// definition: 8 straight flush, 7 four of a kind, 6 full house, 5 flush, 4 straight, 3 three of
// a kind, 2 two pair, 1 one pair, 0 high card, each followed by its tie-break ranks (2 to 14).
// rank_5 is the plain definition over five cards; best_of_7 gives the same value as the best
// rank_5 of every five-card subset, computed without enumerating them.
//
// equity enumerates every run-out when there are at most 20000 of them and otherwise samples
// 8000 boards with a pseudo-random generator seeded by `seed` (see stats/equity.cpp for the
// generator and the draw), so the same input always gives the same shares.
//
// Threading: pure functions; thread-safe.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "hand/model.h"

namespace feltwise {

// The position of a standard card code in the full deck (ranks 2…A, then suits c d h s:
// "2c" is 0, "As" is 51), or nothing for any other text.
std::optional<int> deck_index(std::string_view code);

// A hand's value: the category and tie-break ranks packed so that integer order is the
// tuple order (shorter tuples are padded with zeros, which never decides between two tuples
// of one category since they have the same length).
class HandValue {
 public:
  constexpr HandValue() = default;
  // Packs a tuple of a category (0..8) followed by up to five ranks (2..14); throws
  // std::invalid_argument on anything else.
  static HandValue from_tuple(std::span<const int> tuple);
  // The value whose packed() is `packed` (for the evaluator's tables).
  static constexpr HandValue from_packed(uint32_t packed) { return HandValue(packed); }
  // The category, 0 (high card) to 8 (straight flush).
  int category() const { return static_cast<int>(packed_ >> 20); }
  // The tuple (category, tie-breaks…) with the category's own length.
  std::vector<int> tuple() const;
  uint32_t packed() const { return packed_; }
  friend constexpr auto operator<=>(HandValue, HandValue) = default;

 private:
  explicit constexpr HandValue(uint32_t packed) : packed_(packed) {}
  uint32_t packed_ = 0;
};

// The value of exactly five standard cards (deck indices, no repeats); throws
// std::invalid_argument otherwise.
HandValue rank_5(std::span<const int> five);
// The best value over every five-card subset of five to seven standard cards (deck indices,
// no repeats); throws std::invalid_argument otherwise.
HandValue best_of_7(std::span<const int> cards);

// One player's revealed hole cards.
struct PlayerCards {
  Name player;
  std::vector<Card> cards;
};
// One participant's share of the pot, 0.0 to 1.0.
struct PlayerEquity {
  Name player;
  double share = 0.0;
  friend bool operator==(const PlayerEquity&, const PlayerEquity&) = default;
};

// The share of each participant (a player with exactly two hole cards, in the given order)
// over every run-out of `board` (0 to 5 cards). Fewer than two participants get 1.0 each
// without evaluating. Throws std::invalid_argument on a participant's or board card that is
// not a standard code, a card given twice, a board of more than five cards, or too few cards
// left to complete the board.
std::vector<PlayerEquity> equity(std::span<const PlayerCards> hole_cards,
                                 std::span<const Card> board, uint64_t seed = 0);

}  // namespace feltwise
