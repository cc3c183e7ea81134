// equity: rank_5 follows the category rules literally; best_of_7 and the equity loop share
// one bit-parallel evaluator over a packed 64-bit "hand key".
//
// The hand key holds one 16-bit lane per suit (c, d, h, s from the lowest lane): bits 0..12 of
// a lane are the ranks 2..A held in that suit, bits 13..15 count the lane's cards. A card's key
// is one rank bit plus one count unit, so the key of a set of distinct cards is the sum of its
// cards' keys (at most seven cards keep every count within its three bits). From the four
// 13-bit suit masks the evaluator derives the masks of ranks held at least twice, three and four
// times with a few ANDs and ORs, and reads straights and top ranks from one table of 8192
// entries built once.
#include "stats/equity.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/xoshiro.h"

namespace feltwise {
namespace {

constexpr std::string_view kRankChars = "23456789TJQKA";
constexpr std::string_view kSuitChars = "cdhs";

// HandValue::packed() holds the category from bit 20 and the tie-break ranks (2..14) as
// nibbles from bit 16 down to bit 0, unused nibbles zero.
constexpr int kCategoryShift = 20;
constexpr uint32_t kRankMask = 0x1fff;

// Tuple lengths by category: the category and its tie-break ranks.
constexpr int kTupleLength[9] = {6, 5, 4, 4, 2, 6, 3, 3, 2};

constexpr uint32_t packed_value(int category, uint32_t ranks) {
  return (static_cast<uint32_t>(category) << kCategoryShift) | ranks;
}

constexpr uint32_t kTopFiveMask = 0xfffff;
constexpr int kStraightShift = 20;

// For every 13-bit rank mask: bits 0..19 hold the mask's five highest ranks (2..14) as nibbles,
// highest first from bit 16 down, zero nibbles for missing ranks; bits 20..23 hold the high
// card of the best straight in the mask (the wheel A-2-3-4-5 has high card 5), or 0.
struct RankTable {
  std::array<uint32_t, 8192> entry{};

  constexpr RankTable() {
    for (uint32_t mask = 0; mask < 8192; ++mask) {
      uint32_t top = 0;
      int found = 0;
      for (int bit = 12; bit >= 0 && found < 5; --bit) {
        if ((mask >> bit) & 1u) {
          top |= static_cast<uint32_t>(bit + 2) << (16 - 4 * found);
          ++found;
        }
      }
      uint32_t straight = 0;
      for (int high = 12; high >= 4 && straight == 0; --high) {
        const uint32_t run = 0x1fu << (high - 4);
        if ((mask & run) == run) straight = static_cast<uint32_t>(high + 2);
      }
      constexpr uint32_t kWheel = 0x100f;  // A, 5, 4, 3, 2
      if (straight == 0 && (mask & kWheel) == kWheel) straight = 5;
      entry[mask] = top | (straight << kStraightShift);
    }
  }
};

constexpr RankTable kRanks;

// The five highest ranks of `mask`, packed as in HandValue from bit 16 down.
inline uint32_t top_five(uint32_t mask) { return kRanks.entry[mask] & kTopFiveMask; }
// The highest rank (2..14) of a non-empty mask.
inline uint32_t top_rank(uint32_t mask) {
  return static_cast<uint32_t>(31 - __builtin_clz(mask)) + 2;
}
inline uint32_t rank_bit(uint32_t rank) { return 1u << (rank - 2); }

// The hand key of the card with deck index `index` (see the file comment).
constexpr uint64_t card_key(int index) {
  const int lane = 16 * (index & 3);
  return (uint64_t{1} << (lane + (index >> 2))) | (uint64_t{1} << (lane + 13));
}

constexpr std::array<uint64_t, 52> kCardKeys = [] {
  std::array<uint64_t, 52> keys{};
  for (int i = 0; i < 52; ++i) keys[i] = card_key(i);
  return keys;
}();

constexpr uint64_t kLaneTopBits = 0x8000800080008000ull;

// The value of the best five-card hand in the cards of `key` (five to seven distinct cards).
inline uint32_t evaluate_key(uint64_t key) {
  // A suit holds five or more cards when its count (bits 13..15) has bit 2 and bit 0 or 1 set.
  const uint64_t flush_lanes = key & ((key << 1) | (key << 2)) & kLaneTopBits;
  if (flush_lanes != 0) {
    // Seven cards cannot hold a flush and a full house or four of a kind at once, so the flush
    // (or straight flush) is the answer.
    const int lane = __builtin_ctzll(flush_lanes) & ~15;
    const uint32_t suited = static_cast<uint32_t>(key >> lane) & kRankMask;
    const uint32_t entry = kRanks.entry[suited];
    if (entry >> kStraightShift) return packed_value(8, (entry >> kStraightShift) << 16);
    return packed_value(5, entry & kTopFiveMask);
  }
  const uint32_t s0 = static_cast<uint32_t>(key) & kRankMask;
  const uint32_t s1 = static_cast<uint32_t>(key >> 16) & kRankMask;
  const uint32_t s2 = static_cast<uint32_t>(key >> 32) & kRankMask;
  const uint32_t s3 = static_cast<uint32_t>(key >> 48) & kRankMask;
  const uint32_t and01 = s0 & s1, or01 = s0 | s1, and23 = s2 & s3, or23 = s2 | s3;
  const uint32_t all = or01 | or23;
  const uint32_t twice = and01 | and23 | (or01 & or23);     // ranks held two or more times
  const uint32_t thrice = (and01 & or23) | (and23 & or01);  // three or more times
  const uint32_t quads = and01 & and23;
  if (quads != 0) {
    const uint32_t q = top_rank(quads);
    return packed_value(7, (q << 16) | (top_rank(all & ~rank_bit(q)) << 12));
  }
  if (thrice != 0) {
    const uint32_t t = top_rank(thrice);
    const uint32_t pair_ranks = twice & ~rank_bit(t);
    if (pair_ranks != 0) return packed_value(6, (t << 16) | (top_rank(pair_ranks) << 12));
  }
  const uint32_t entry = kRanks.entry[all];
  if (entry >> kStraightShift) return packed_value(4, (entry >> kStraightShift) << 16);
  if (thrice != 0) {
    const uint32_t t = top_rank(thrice);
    return packed_value(3, (t << 16) | ((top_five(all & ~rank_bit(t)) >> 4) & 0xff00));
  }
  if (twice != 0) {
    const uint32_t p1 = top_rank(twice);
    const uint32_t rest = twice & ~rank_bit(p1);
    if (rest != 0) {
      const uint32_t p2 = top_rank(rest);
      const uint32_t kicker = top_rank(all & ~rank_bit(p1) & ~rank_bit(p2));
      return packed_value(2, (p1 << 16) | (p2 << 12) | (kicker << 8));
    }
    return packed_value(1, (p1 << 16) | ((top_five(all & ~rank_bit(p1)) >> 4) & 0xfff0));
  }
  return packed_value(0, entry & kTopFiveMask);
}

// The HandValue of a packed value from evaluate_key.
inline HandValue value_of(uint32_t packed) { return HandValue::from_packed(packed); }

// Checks that `cards` are deck indices without repeats; throws std::invalid_argument otherwise.
void check_indices(std::span<const int> cards) {
  uint64_t seen = 0;
  for (int c : cards) {
    if (c < 0 || c > 51)
      throw std::invalid_argument("card index out of range: " + std::to_string(c));
    if ((seen >> c) & 1u)
      throw std::invalid_argument("card given twice: index " + std::to_string(c));
    seen |= uint64_t{1} << c;
  }
}

// Throws the std::invalid_argument of check_indices for cards known to be bad.
[[noreturn]] void reject_indices(std::span<const int> cards) {
  check_indices(cards);
  throw std::invalid_argument("bad cards");
}

// ---- Random boards ----
//
// The sampled case uses xoshiro256** (Blackman and Vigna), its state filled by four outputs of
// splitmix64 started at `seed`. Each board takes `need` cards by a partial Fisher–Yates shuffle
// of a working copy of the remaining deck: step i swaps position i with a position drawn
// uniformly from i..n-1 and the board takes positions 0..need-1. The bounded draw is Lemire's
// multiply-and-reject method on the upper 32 bits of an output, which is exactly uniform. The
// working copy is not restored between boards: a partial Fisher–Yates pass over any
// arrangement of the deck draws a uniform set of distinct cards, so every board is uniform and
// the sequence depends only on the input and the seed.

// Uniform draws without bias from the shared generator.
class BoardRng {
 public:
  explicit BoardRng(uint64_t seed) : rng_(seed) {}

  // A uniform integer in [0, range), range >= 1.
  uint32_t below(uint32_t range) {
    uint64_t m = (rng_.next() >> 32) * range;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < range) {
      const uint32_t threshold = static_cast<uint32_t>(-range) % range;
      while (low < threshold) {
        m = (rng_.next() >> 32) * range;
        low = static_cast<uint32_t>(m);
      }
    }
    return static_cast<uint32_t>(m >> 32);
  }

 private:
  Xoshiro256 rng_;
};

// ---- Equity ----

constexpr uint64_t kExactLimit = 20000;
constexpr int kSampledBoards = 8000;
// 52 cards hold at most 26 two-card hands.
constexpr size_t kMaxParticipants = 26;

// C(n, k), saturating just above `cap`.
uint64_t choose_capped(uint64_t n, uint64_t k, uint64_t cap) {
  if (k > n) return 0;
  uint64_t result = 1;
  for (uint64_t i = 1; i <= k; ++i) {
    result = result * (n - k + i) / i;  // exact: a product of i consecutive numbers over i!
    if (result > cap) return cap + 1;
  }
  return result;
}

uint64_t lcm_up_to(uint64_t n) {
  uint64_t l = 1;
  for (uint64_t i = 2; i <= n; ++i) {
    uint64_t a = l, b = i;
    while (b != 0) a = std::exchange(b, a % b);
    l = l / a * i;
  }
  return l;
}

// Pot shares in whole units: a board is worth `unit` (divisible by every possible number of
// winners), so that summing shares is exact and independent of the board order.
struct PotShares {
  std::array<uint64_t, kMaxParticipants> hole_keys{};
  std::array<uint64_t, kMaxParticipants> units{};
  size_t players = 0;
  uint64_t unit = 1;
  uint64_t boards = 0;

  void score(uint64_t board_key) {
    std::array<uint32_t, kMaxParticipants> values;
    uint32_t best = 0;
    uint32_t winners = 0;
    for (size_t p = 0; p < players; ++p) {
      const uint32_t v = evaluate_key(hole_keys[p] + board_key);
      values[p] = v;
      if (v > best) {
        best = v;
        winners = 1;
      } else if (v == best) {
        ++winners;
      }
    }
    const uint64_t share = winners == 1 ? unit : unit / winners;
    for (size_t p = 0; p < players; ++p)
      if (values[p] == best) units[p] += share;
    ++boards;
  }
};

// Scores every way to add `need` cards of deck[start..n) to `board_key`, lowest positions first.
void enumerate(PotShares& shares, const int* deck, int n, int start, int need, uint64_t board_key) {
  if (need == 0) {
    shares.score(board_key);
    return;
  }
  if (need == 1) {
    for (int i = start; i < n; ++i) shares.score(board_key + kCardKeys[deck[i]]);
    return;
  }
  for (int i = start; i <= n - need; ++i)
    enumerate(shares, deck, n, i + 1, need - 1, board_key + kCardKeys[deck[i]]);
}

// The deck index of a Card; throws std::invalid_argument for a non-standard code.
int index_of(Card card) {
  const std::optional<int> index = deck_index(card.str());
  if (!index) throw std::invalid_argument("not a card: '" + std::string(card.str()) + "'");
  return *index;
}

// Adds `index` to the set `used`; throws std::invalid_argument when it is there already.
void take(uint64_t& used, int index) {
  if ((used >> index) & 1u) {
    const char code[] = {kRankChars[index >> 2], kSuitChars[index & 3], '\0'};
    throw std::invalid_argument(std::string("card given twice: ") + code);
  }
  used |= uint64_t{1} << index;
}

}  // namespace

std::optional<int> deck_index(std::string_view code) {
  if (code.size() != 2) return std::nullopt;
  const size_t rank = kRankChars.find(code[0]);
  const size_t suit = kSuitChars.find(code[1]);
  if (rank == std::string_view::npos || suit == std::string_view::npos) return std::nullopt;
  return static_cast<int>(rank * 4 + suit);
}

// Throws std::invalid_argument unless the tuple is a category 0..8 and at most five ranks 2..14.
HandValue HandValue::from_tuple(std::span<const int> tuple) {
  if (tuple.empty() || tuple.size() > 6)
    throw std::invalid_argument("hand value tuple of wrong length");
  if (tuple[0] < 0 || tuple[0] > 8) throw std::invalid_argument("hand category out of range");
  uint32_t ranks = 0;
  for (size_t i = 1; i < tuple.size(); ++i) {
    if (tuple[i] < 2 || tuple[i] > 14) throw std::invalid_argument("hand rank out of range");
    ranks |= static_cast<uint32_t>(tuple[i]) << (4 * (5 - i));
  }
  return HandValue(packed_value(tuple[0], ranks));
}

std::vector<int> HandValue::tuple() const {
  const int category = this->category();
  std::vector<int> out{category};
  for (int i = 1; i < kTupleLength[category]; ++i)
    out.push_back(static_cast<int>((packed_ >> (4 * (5 - i))) & 0xf));
  return out;
}

HandValue rank_5(std::span<const int> five) {
  if (five.size() != 5) throw std::invalid_argument("rank_5 takes five cards");
  check_indices(five);
  std::array<int, 5> ranks;
  bool flush = true;
  for (size_t i = 0; i < 5; ++i) {
    ranks[i] = five[i] / 4 + 2;
    flush = flush && five[i] % 4 == five[0] % 4;
  }
  std::sort(ranks.begin(), ranks.end(), std::greater<>());

  int straight = 0;
  const bool distinct = std::adjacent_find(ranks.begin(), ranks.end()) == ranks.end();
  if (distinct && ranks[0] - ranks[4] == 4) straight = ranks[0];
  if (ranks == std::array<int, 5>{14, 5, 4, 3, 2}) straight = 5;

  // The ranks grouped by how often they occur, ordered by (count, rank) greatest first; the
  // shape is the list of counts.
  std::array<std::pair<int, int>, 5> groups{};  // unused entries stay (0, 0) and sort last
  size_t n = 0;
  for (int r : ranks) {
    if (n > 0 && groups[n - 1].second == r) {
      ++groups[n - 1].first;
    } else {
      groups[n++] = {1, r};
    }
  }
  std::sort(groups.begin(), groups.end(), std::greater<>());

  // Apart from the straights, every category's tie-breaks are the group ranks in group order.
  std::array<int, 6> tuple{};
  size_t length = 0;
  const auto with_groups = [&](int category) {
    tuple[length++] = category;
    for (size_t g = 0; g < n; ++g) tuple[length++] = groups[g].second;
  };
  if (straight != 0 && flush) {
    tuple = {8, straight};
    length = 2;
  } else if (groups[0].first == 4) {
    with_groups(7);  // quad rank, kicker
  } else if (groups[0].first == 3 && groups[1].first == 2) {
    with_groups(6);  // trips rank, pair rank
  } else if (flush) {
    with_groups(5);  // five distinct ranks, highest first
  } else if (straight != 0) {
    tuple = {4, straight};
    length = 2;
  } else if (groups[0].first == 3) {
    with_groups(3);  // trips rank, then the two kickers
  } else if (groups[0].first == 2 && groups[1].first == 2) {
    with_groups(2);  // higher pair, lower pair, kicker
  } else if (groups[0].first == 2) {
    with_groups(1);  // pair rank, then the three kickers
  } else {
    with_groups(0);
  }
  return HandValue::from_tuple(std::span<const int>(tuple.data(), length));
}

HandValue best_of_7(std::span<const int> cards) {
  if (cards.size() < 5 || cards.size() > 7)
    throw std::invalid_argument("best_of_7 takes five to seven cards");
  uint64_t seen = 0;
  uint64_t key = 0;
  for (int c : cards) {
    if (static_cast<unsigned>(c) > 51u || ((seen >> c) & 1u)) reject_indices(cards);
    seen |= uint64_t{1} << c;
    key += kCardKeys[c];
  }
  return value_of(evaluate_key(key));
}

// Besides the bad cards and boards of the header, hands that leave too few cards to complete
// the board (24 or more before the flop) throw std::invalid_argument too.
std::vector<PlayerEquity> equity(std::span<const PlayerCards> hole_cards,
                                 std::span<const Card> board, uint64_t seed) {
  if (board.size() > 5) throw std::invalid_argument("a board has at most five cards");
  uint64_t used = 0;
  uint64_t board_key = 0;
  for (Card c : board) {
    const int index = index_of(c);
    take(used, index);
    board_key += kCardKeys[index];
  }

  PotShares shares;
  std::vector<PlayerEquity> result;
  for (const PlayerCards& pc : hole_cards) {
    if (pc.cards.size() != 2) continue;
    uint64_t key = 0;
    for (Card c : pc.cards) {
      const int index = index_of(c);
      take(used, index);
      key += kCardKeys[index];
    }
    shares.hole_keys[shares.players++] = key;  // at most 26: 52 distinct cards
    result.push_back(PlayerEquity{pc.player, 0.0});
  }
  if (result.size() < 2) {
    for (PlayerEquity& e : result) e.share = 1.0;
    return result;
  }

  std::array<int, 52> deck;
  int n = 0;
  for (int i = 0; i < 52; ++i)
    if (((used >> i) & 1u) == 0) deck[n++] = i;
  const int need = 5 - static_cast<int>(board.size());
  if (n < need) throw std::invalid_argument("too few cards left to complete the board");

  shares.unit = lcm_up_to(shares.players);
  if (choose_capped(n, need, kExactLimit) <= kExactLimit) {
    enumerate(shares, deck.data(), n, 0, need, board_key);
  } else {
    BoardRng rng(seed);
    for (int b = 0; b < kSampledBoards; ++b) {
      uint64_t key = board_key;
      for (int i = 0; i < need; ++i) {
        const int j = i + static_cast<int>(rng.below(static_cast<uint32_t>(n - i)));
        std::swap(deck[i], deck[j]);
        key += kCardKeys[deck[i]];
      }
      shares.score(key);
    }
  }
  const double total = static_cast<double>(shares.unit) * static_cast<double>(shares.boards);
  for (size_t p = 0; p < result.size(); ++p)
    result[p].share = static_cast<double>(shares.units[p]) / total;
  return result;
}

}  // namespace feltwise
