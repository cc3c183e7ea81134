/*
 * Card text, seven-card hand ranking and rough hand-strength estimates for the generator. evaluate
 * packs a hand's category and deciding ranks into one integer, and the code treats a larger value
 * as a stronger hand. append_description, heads_up_equity and postflop_strength read that packing
 * back: the category through category_of and the ranks from fixed 4-bit fields. Ranks run from 0
 * for a deuce to 12 for an ace, and suits from 0 to 3. The preflop table is built once, on the
 * first preflop_percentile call, and only read afterwards.
 */
#include "cards.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

namespace feltwise::gen {
namespace {

// Both are indexed by rank_of and suit_of.
constexpr char kRankChars[] = "23456789TJQKA";
constexpr char kSuitChars[] = "cdhs";

constexpr std::string_view kSingular[kRanks] = {"Deuce", "Three", "Four", "Five", "Six",
                                                "Seven", "Eight", "Nine", "Ten",  "Jack",
                                                "Queen", "King",  "Ace"};
constexpr std::string_view kPlural[kRanks] = {"Deuces", "Threes", "Fours", "Fives", "Sixes",
                                              "Sevens", "Eights", "Nines", "Tens",  "Jacks",
                                              "Queens", "Kings",  "Aces"};

// Packs a category and up to five deciding ranks into a comparable value.
uint32_t pack(Category cat, int r0 = 0, int r1 = 0, int r2 = 0, int r3 = 0, int r4 = 0) {
  // The category takes bits 20 and up, and each rank takes a 4-bit field below it with r0 highest.
  // Comparing packed values therefore compares the category first, then the ranks in order. Ranks
  // up to 12 fit in 4 bits.
  return (static_cast<uint32_t>(cat) << 20) | (static_cast<uint32_t>(r0) << 16) |
         (static_cast<uint32_t>(r1) << 12) | (static_cast<uint32_t>(r2) << 8) |
         (static_cast<uint32_t>(r3) << 4) | static_cast<uint32_t>(r4);
}

// The rank of the highest straight's top card in a 13-bit rank mask (3 for the wheel), or -1.
int straight_high(uint32_t mask) {
  // Shifting up by one and copying the ace into bit 0 lets A-2-3-4-5 appear as five consecutive
  // bits, so every rank in m sits one bit above its rank_of value.
  const uint32_t m = (mask << 1) | ((mask >> 12) & 1u);  // bit 0 is the ace played low
  // Searching from the top finds the highest straight first. hi is the window's top bit in m, so
  // hi - 1 converts it back to a rank: 3 (the five) for the wheel and 12 for ace-high.
  for (int hi = 13; hi >= 4; --hi) {
    if (((m >> (hi - 4)) & 0x1Fu) == 0x1Fu) return hi - 1;
  }
  return -1;
}

// The `k` highest ranks of `mask`, written to `out` (high first); returns how many.
int top_ranks(uint32_t mask, int k, int* out) {
  int n = 0;
  // When fewer than k bits are set, the tail of out is left untouched, which is why callers zero
  // their arrays first.
  for (int r = kRanks - 1; r >= 0 && n < k; --r) {
    if (mask & (1u << r)) out[n++] = r;
  }
  return n;
}

// The 169 starting-hand classes ranked once by a Chen-style score: percentile per class.
struct PreflopTable {
  // Pairs fall on the diagonal, so this one 13x13 array holds all 169 classes.
  std::array<double, kRanks * kRanks> pct{};  // [hi*13+lo] suited, [lo*13+hi] offsuit

  PreflopTable() {
    struct Entry {
      double score;
      int index;
      int combos;
    };
    std::array<Entry, kRanks * kRanks> entries{};
    int n = 0;
    for (int a = 0; a < kRanks; ++a) {
      for (int b = 0; b < kRanks; ++b) {
        const int hi = std::max(a, b), lo = std::min(a, b);
        // a > b marks the suited half of the grid and a < b the offsuit half, so each class is
        // scored exactly once.
        const bool pair = a == b, suited = a > b;
        // The base score comes from the high card: ace 10, king 8, queen 7, jack 6, otherwise half
        // the face value. For example, a nine (rank 7) scores 4.5.
        const double high = hi == 12   ? 10
                            : hi == 11 ? 8
                            : hi == 10 ? 7
                            : hi == 9  ? 6
                                       : (hi + 2) / 2.0;
        double s = high;
        if (pair) {
          // Pairs double the high-card score with a floor of 5: deuces give 2 * 2 = 4, raised to
          // 5, and aces give 20.
          s = std::max(5.0, high * 2);
        } else {
          if (suited) s += 2;
          const int gap = hi - lo - 1;
          // gap counts the ranks missing between the two cards: 0 for connectors costs nothing,
          // and a gap of 4 or more costs 5.
          s -= gap == 0 ? 0 : gap == 1 ? 1 : gap == 2 ? 2 : gap == 3 ? 4 : 5;
          // Connected or one-gap hands below a queen gain a point.
          if (gap <= 1 && hi < 10) s += 1;
        }
        // The added amount is at most 0.0168, so it only orders otherwise equal scores, with
        // higher cards first.
        s += (hi * 13 + lo) * 1e-4;  // a fixed order among equal scores
        // Pairs have 6 combinations, suited classes 4 and offsuit classes 12, which sums to 1326
        // over all 169 classes.
        entries[n++] = {s, a * kRanks + b, pair ? 6 : suited ? 4 : 12};
      }
    }
    // Sorted strongest first, so the percentile grows as the hand gets weaker.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& x, const Entry& y) { return x.score > y.score; });
    int before = 0;
    for (const Entry& e : entries) {
      // Each class gets the midpoint of its combinations: the share of all hands ranked above it
      // plus half its own share. The top class, aces with 6 combos, gets 3/1326, about 0.0023.
      pct[e.index] = (before + e.combos / 2.0) / 1326.0;
      before += e.combos;
    }
  }
};

}  // namespace

// Two characters, rank then suit, such as Ts for the ten of spades.
void append_card(std::string& out, CardId c) {
  const char code[2] = {kRankChars[rank_of(c)], kSuitChars[suit_of(c)]};
  out.append(code, 2);
}

// Cards are written in brackets separated by single spaces, such as [Ah Kd].
void append_cards(std::string& out, const CardId* cards, int n) {
  out.push_back('[');
  for (int i = 0; i < n; ++i) {
    if (i) out.push_back(' ');
    append_card(out, cards[i]);
  }
  out.push_back(']');
}

// Builds a rank mask per suit, a count per rank and a mask of all ranks, then tries the categories
// from the strongest down. The shortcuts below rely on at most seven cards.
uint32_t evaluate(const CardId* cards, int n) {
  uint32_t suit_mask[4] = {0, 0, 0, 0};
  uint8_t counts[kRanks] = {};
  uint32_t all = 0;
  for (int i = 0; i < n; ++i) {
    const int r = rank_of(cards[i]);
    suit_mask[suit_of(cards[i])] |= 1u << r;
    ++counts[r];
    all |= 1u << r;
  }
  // With at most seven cards a flush excludes quads and full houses.
  for (uint32_t m : suit_mask) {
    // With seven cards only one suit can reach five, so the first match decides, and the straight
    // flush is looked for within that suit alone.
    if (std::popcount(m) >= 5) {
      const int sf = straight_high(m);
      if (sf >= 0) return pack(Category::STRAIGHT_FLUSH, sf);
      int r[5] = {};
      top_ranks(m, 5, r);
      return pack(Category::FLUSH, r[0], r[1], r[2], r[3], r[4]);
    }
  }
  int quad = -1, trips[3], pairs[3];
  int nt = 0, np = 0;
  // Walking down from aces leaves trips and pairs sorted high first. Seven cards hold at most two
  // trips, and at most three pairs are kept.
  for (int r = kRanks - 1; r >= 0; --r) {
    if (counts[r] == 4)
      quad = r;
    else if (counts[r] == 3)
      trips[nt++] = r;
    else if (counts[r] == 2 && np < 3)
      pairs[np++] = r;
  }
  if (quad >= 0) {
    int k[1] = {};
    // The kicker is the best remaining rank, which can come from a pair or trips.
    top_ranks(all & ~(1u << quad), 1, k);
    return pack(Category::QUADS, quad, k[0]);
  }
  if (nt > 0 && (nt > 1 || np > 0)) {
    // The full house's pair part is the better of a second set of trips and the top pair. For
    // example, 999 555 K gives nines full of fives, and 999 55 KK gives nines full of kings.
    const int second = nt > 1 ? std::max(trips[1], np > 0 ? pairs[0] : -1) : pairs[0];
    return pack(Category::FULL_HOUSE, trips[0], second);
  }
  // Reached only without a flush, quads or a full house, and checked before trips so that the
  // order matches the categories.
  const int st = straight_high(all);
  if (st >= 0) return pack(Category::STRAIGHT, st);
  if (nt > 0) {
    int k[2] = {};
    top_ranks(all & ~(1u << trips[0]), 2, k);
    return pack(Category::TRIPS, trips[0], k[0], k[1]);
  }
  if (np >= 2) {
    int k[1] = {};
    // Both pairs' ranks are masked out, so a third pair can still supply the kicker: KK QQ 77 2
    // keeps a seven.
    top_ranks(all & ~(1u << pairs[0]) & ~(1u << pairs[1]), 1, k);
    return pack(Category::TWO_PAIR, pairs[0], pairs[1], k[0]);
  }
  if (np == 1) {
    int k[3] = {};
    // Three kickers, from the best ranks other than the pair's.
    top_ranks(all & ~(1u << pairs[0]), 3, k);
    return pack(Category::PAIR, pairs[0], k[0], k[1], k[2]);
  }
  int k[5] = {};
  top_ranks(all, 5, k);
  return pack(Category::HIGH_CARD, k[0], k[1], k[2], k[3], k[4]);
}

// Reads r0 and r1 back from evaluate's packing. High card and flush name only the top card, and
// trips and quads only their rank.
void append_description(std::string& out, uint32_t value) {
  const int r0 = (value >> 16) & 0xF, r1 = (value >> 12) & 0xF;
  auto add = [&out](std::string_view s) { out.append(s.data(), s.size()); };
  switch (category_of(value)) {
    case Category::HIGH_CARD:
      add("high card ");
      add(kSingular[r0]);
      break;
    case Category::PAIR:
      add("a pair of ");
      add(kPlural[r0]);
      break;
    case Category::TWO_PAIR:
      add("two pair, ");
      add(kPlural[r0]);
      add(" and ");
      add(kPlural[r1]);
      break;
    case Category::TRIPS:
      add("three of a kind, ");
      add(kPlural[r0]);
      break;
    case Category::STRAIGHT:
      add("a straight, ");
      // The low card is four ranks below r0, except for the wheel (r0 3, the five), whose low card
      // is the ace. For example, r0 8 gives Six to Ten.
      add(r0 == 3 ? kSingular[12] : kSingular[r0 - 4]);
      add(" to ");
      add(kSingular[r0]);
      break;
    case Category::FLUSH:
      add("a flush, ");
      add(kSingular[r0]);
      add(" high");
      break;
    case Category::FULL_HOUSE:
      add("a full house, ");
      add(kPlural[r0]);
      add(" full of ");
      add(kPlural[r1]);
      break;
    case Category::QUADS:
      add("four of a kind, ");
      add(kPlural[r0]);
      break;
    case Category::STRAIGHT_FLUSH:
      // A straight flush topped by an ace is named on its own.
      if (r0 == 12) {
        add("a Royal Flush");
      } else {
        add("a straight flush, ");
        add(r0 == 3 ? kSingular[12] : kSingular[r0 - 4]);
        add(" to ");
        add(kSingular[r0]);
      }
      break;
  }
}

// Returns a's share of the pot against b, with a win worth 2 half points and a tie 1. With at most
// two board cards to come it enumerates every remaining combination exactly; with more to come it
// averages `samples` random runouts drawn from rng.
double heads_up_equity(const CardId a[2], const CardId b[2], const CardId* board, int known,
                       Rng& rng, int samples) {
  // One bit per card id marks the cards already dealt, so they are left out of rest.
  uint64_t used = (1ull << a[0]) | (1ull << a[1]) | (1ull << b[0]) | (1ull << b[1]);
  CardId ha[7] = {a[0], a[1]}, hb[7] = {b[0], b[1]};
  for (int i = 0; i < known; ++i) {
    used |= 1ull << board[i];
    ha[2 + i] = hb[2 + i] = board[i];
  }
  // rest holds every undealt card, in id order at first.
  CardId rest[kDeckSize];
  int nr = 0;
  for (int c = 0; c < kDeckSize; ++c) {
    if (!(used & (1ull << c))) rest[nr++] = static_cast<CardId>(c);
  }
  int64_t halves = 0, runs = 0;  // half points won by `a`, runouts counted
  auto count = [&] {
    const uint32_t va = evaluate(ha, 7), vb = evaluate(hb, 7);
    halves += va > vb ? 2 : va == vb ? 1 : 0;
    ++runs;
  };
  const int to_come = 5 - known;
  if (to_come == 0) {
    count();
  } else if (to_come == 1) {
    // One card to come: each remaining card is dealt once as the river.
    for (int i = 0; i < nr; ++i) {
      ha[6] = hb[6] = rest[i];
      count();
    }
  } else if (to_come == 2) {
    // Starting j above i counts each unordered pair of turn and river cards once.
    for (int i = 0; i < nr; ++i) {
      ha[5] = hb[5] = rest[i];
      for (int j = i + 1; j < nr; ++j) {
        ha[6] = hb[6] = rest[j];
        count();
      }
    }
  } else {
    for (int s = 0; s < samples; ++s) {
      // A partial shuffle puts a fresh random runout at the front of `rest`.
      for (int k = 0; k < to_come; ++k) {
        // Fisher-Yates steps over the first to_come slots only. rest stays a permutation of the
        // undealt cards, so later samples still draw from all of them.
        const int j = k + static_cast<int>(rng.below(static_cast<uint64_t>(nr - k)));
        std::swap(rest[k], rest[j]);
        ha[2 + known + k] = hb[2 + known + k] = rest[k];
      }
      count();
    }
  }
  // Dividing by 2 * runs turns half points into a share in 0..1: 3 wins and 1 tie in 4 runouts
  // give 7/8.
  return static_cast<double>(halves) / (2.0 * static_cast<double>(runs));
}

// Lower is stronger. The function-local static builds the table on first use only.
double preflop_percentile(CardId a, CardId b) {
  static const PreflopTable table;
  int hi = rank_of(a), lo = rank_of(b);
  if (hi < lo) std::swap(hi, lo);
  const bool suited = suit_of(a) == suit_of(b);
  // Suited hands index [hi][lo], and offsuit hands and pairs index [lo][hi]; for a pair both
  // orders are the same cell.
  return suited ? table.pct[hi * kRanks + lo] : table.pct[lo * kRanks + hi];
}

// A heuristic score from the made hand plus, before the river, draws. It is capped at 0.99 on the
// river and 0.95 earlier.
double postflop_strength(const CardId hole[2], const CardId* board, int board_n) {
  CardId all[7] = {hole[0], hole[1]};
  uint32_t board_mask = 0;
  uint8_t board_counts[kRanks] = {};
  int board_top = 0;
  for (int i = 0; i < board_n; ++i) {
    all[2 + i] = board[i];
    board_mask |= 1u << rank_of(board[i]);
    ++board_counts[rank_of(board[i])];
    board_top = std::max(board_top, rank_of(board[i]));
  }
  const uint32_t value = evaluate(all, 2 + board_n);
  const Category cat = category_of(value);
  const int h0 = rank_of(hole[0]), h1 = rank_of(hole[1]);
  const int r0 = (value >> 16) & 0xF;

  // The baseline when nothing better is made is 0.05, or 0.1 with an ace in hand.
  double made = 0.05 + (std::max(h0, h1) == 12 ? 0.05 : 0.0);
  if (cat >= Category::STRAIGHT) {
    // A straight or better that a full board matches or beats on its own belongs to the board and
    // scores 0.3. Otherwise the score starts at 0.86 and rises 0.03 per category step, up to 0.99.
    const bool board_plays = board_n == 5 && evaluate(board, 5) >= value;
    made = board_plays ? 0.3 : std::min(0.99, 0.86 + 0.03 * (static_cast<int>(cat) - 4));
  } else if (cat == Category::TRIPS) {
    // Trips lying wholly on the board keep the baseline, and trips that use a hole card score
    // 0.82.
    made = board_counts[r0] >= 3 ? made : 0.82;
  } else if (cat == Category::TWO_PAIR || cat == Category::PAIR) {
    // The highest pair the hole cards make.
    int pair = -1;
    bool pocket = false;
    if (h0 == h1) {
      pair = h0;
      pocket = true;
    }
    for (int h : {h0, h1}) {
      if (board_counts[h] > 0) pair = std::max(pair, h);
    }
    // Two different hole cards each paired on the board score 0.75, and an overpair scores 0.68.
    const bool two_own = h0 != h1 && board_counts[h0] > 0 && board_counts[h1] > 0;
    if (two_own) {
      made = 0.75;
    } else if (pocket && pair > board_top) {
      made = 0.68;
    } else if (pair == board_top) {
      // Top pair scores 0.55 plus 0.01 per rank of the other hole card: K9 on K-7-2 gives 0.55 +
      // 0.07 = 0.62.
      made = 0.55 + 0.01 * (h0 == pair ? h1 : h0);
    } else if (pair >= 0) {
      // A lower pair scores 0.4 with one board rank above it and 0.3 with more. A pair only on the
      // board keeps the baseline.
      const int above = std::popcount(board_mask >> (pair + 1));
      made = above == 1 ? 0.4 : 0.3;
    }
  }
  // No cards are to come on the river, so draws are not counted.
  if (board_n >= 5) return made;

  // Draws: four to a flush with a hole card in it, four to a straight with a hole card in it.
  double draw = 0;
  uint8_t suits[4] = {};
  for (int i = 0; i < 2 + board_n; ++i) ++suits[suit_of(all[i])];
  for (int s = 0; s < 4; ++s) {
    // Exactly four of a suit with a hole card among them counts as a flush draw; a made flush has
    // five and is skipped.
    if (suits[s] == 4 && (suit_of(hole[0]) == s || suit_of(hole[1]) == s)) draw += 0.3;
  }
  // Straight draws count only while no straight or better is made.
  if (cat < Category::STRAIGHT) {
    const uint32_t mask = board_mask | (1u << h0) | (1u << h1);
    // The same ace-low shift as in straight_high lets the wheel draw be found.
    const uint32_t m = (mask << 1) | ((mask >> 12) & 1u);
    const uint32_t own = ((1u << h0) | (1u << h1)) << 1;
    // The first five-rank window holding four ranks, one of them from a hole card, adds the draw
    // once. Open-enders and gutshots count alike.
    for (int lo = 0; lo + 4 <= 13; ++lo) {
      const uint32_t window = 0x1Fu << lo;
      if (std::popcount(m & window) == 4 && (m & window & own)) {
        draw += 0.22;
        break;
      }
    }
  }
  // Draws count in full on weak made hands and at 40% above 0.3. For example, top pair at 0.62
  // with a flush draw gives 0.62 + 0.12 = 0.74.
  return std::min(0.95, made + draw * (made > 0.3 ? 0.4 : 1.0));
}

}  // namespace feltwise::gen
