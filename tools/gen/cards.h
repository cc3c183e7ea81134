// cards: playing cards, hold'em hand values and their descriptions for the generator.
//
// A card is a number 0..51: rank * 4 + suit, ranks 0 ("2") to 12 ("A"), suits in the order
// c, d, h, s. A hand value packs the category and the ranks that decide ties, so a larger value
// is a better hand; `describe` gives the words the PokerStars client writes after "shows".
//
// Threading: pure functions (the equity draws only from the caller's Rng); the preflop table
// is built once, thread-safely, on first use.
#pragma once

#include <cstdint>
#include <string>

#include "rng.h"

namespace feltwise::gen {

using CardId = uint8_t;

inline constexpr int kRanks = 13;
inline constexpr int kDeckSize = 52;

inline constexpr int rank_of(CardId c) { return c >> 2; }
inline constexpr int suit_of(CardId c) { return c & 3; }

// Appends the two-character code of `c` ("Ah", "Td") to `out`.
void append_card(std::string& out, CardId c);

// Appends "[c1 c2 ...]" for `n` cards.
void append_cards(std::string& out, const CardId* cards, int n);

enum class Category : uint8_t {
  HIGH_CARD,
  PAIR,
  TWO_PAIR,
  TRIPS,
  STRAIGHT,
  FLUSH,
  FULL_HOUSE,
  QUADS,
  STRAIGHT_FLUSH
};

// The value of the best five-card hand among `n` cards (5 to 7); larger is better.
uint32_t evaluate(const CardId* cards, int n);

inline Category category_of(uint32_t value) { return static_cast<Category>(value >> 20); }

// Appends the client's words for a hand value: "a pair of Aces", "two pair, Jacks and Sevens",
// "a straight, Eight to Queen", "a full house, Queens full of Aces", "a Royal Flush" ...
void append_description(std::string& out, uint32_t value);

// The chance that hole cards `a` beat `b` (a tie counts half) once the board is dealt out
// from its first `known` cards (0 to 5, none of them held by either player). Every runout is
// counted when at most two cards are to come; otherwise `samples` random runouts drawn from
// `rng` are (deterministic for a given rng state).
double heads_up_equity(const CardId a[2], const CardId b[2], const CardId* board, int known,
                       Rng& rng, int samples = 1000);

// The share of starting hands at least as good as `a`,`b` (0 = the best, near 1 = the worst).
double preflop_percentile(CardId a, CardId b);

// How good two hole cards are on a board of 3 to 5 cards, from 0 (nothing) to 1 (the nuts,
// roughly): made hands by how much the hole cards add, plus credit for flush and straight draws
// while cards are still to come.
double postflop_strength(const CardId hole[2], const CardId* board, int board_n);

}  // namespace feltwise::gen
