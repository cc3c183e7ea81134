#include "stats/ledger.h"

#include "hand/chips.h"

#include <algorithm>
#include <array>
#include <limits>

namespace feltwise {
namespace {

// Sums run in 128 bits and are clamped to 64 bits on the way out, so that absurd amounts in a
// malformed history give a saturated figure instead of undefined overflow; real amounts are
// far below either limit.
using Wide = WideCents;

int64_t clamp64(Wide v) {
  constexpr Wide lo = std::numeric_limits<int64_t>::min();
  constexpr Wide hi = std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(std::clamp(v, lo, hi));
}

// What `player` put in, before clamping.
Wide invested_wide(const Hand& hand, Name player) {
  Commitment c;
  start_commitment(hand, player, c);
  for (const Action& a : hand.actions())
    if (a.player == player) apply_action(a, c);
  return c.total - amount_of(hand.returned_cents(), player);
}

// The sum of invested_cents over every seat of the hand (a name seated twice counts twice),
// walking the actions once. Tables have at most ten seats; a larger seat list falls back to
// one walk per seat.
Wide seated_total_wide(const Hand& hand) {
  constexpr size_t kMaxSlots = 16;
  const std::span<const Seat> seats = hand.seats();
  if (seats.size() > kMaxSlots) {
    Wide sum = 0;
    for (const Seat& s : seats) sum += clamp64(invested_wide(hand, s.player));
    return sum;
  }
  // One slot per distinct seated name, with the number of seats it holds.
  std::array<Name, kMaxSlots> names;
  std::array<int, kMaxSlots> seats_held{};
  std::array<Commitment, kMaxSlots> slots;
  size_t n = 0;
  for (const Seat& s : seats) {
    size_t k = 0;
    while (k < n && names[k] != s.player) ++k;
    if (k == n) {
      names[n] = s.player;
      start_commitment(hand, s.player, slots[n]);
      ++n;
    }
    ++seats_held[k];
  }
  for (const Action& a : hand.actions()) {
    for (size_t k = 0; k < n; ++k) {
      if (names[k] == a.player) {
        apply_action(a, slots[k]);
        break;
      }
    }
  }
  Wide sum = 0;
  for (size_t k = 0; k < n; ++k) {
    const int64_t mine = clamp64(slots[k].total - amount_of(hand.returned_cents(), names[k]));
    sum += Wide{mine} * seats_held[k];
  }
  return sum;
}

}  // namespace

int64_t invested_cents(const Hand& hand, Name player) {
  return clamp64(invested_wide(hand, player));
}

int64_t net_cents(const Hand& hand, Name player) {
  return clamp64(Wide{amount_of(hand.collected_cents(), player)} - invested_wide(hand, player));
}

int64_t rake_contribution_cents(const Hand& hand, Name player) {
  const int64_t rake = hand.rake_cents();
  if (rake <= 0) return 0;
  const int64_t mine = invested_cents(hand, player);
  if (mine <= 0) return 0;
  const Wide total = seated_total_wide(hand);
  if (total <= 0) return 0;
  // Rounds half up: both operands are positive, so integer division rounds down. The product
  // of two 64-bit figures cannot overflow 128 bits.
  return clamp64((Wide{rake} * mine + total / 2) / total);
}

int64_t hero_net_cents(const Hand& hand) { return net_cents(hand, hand.hero()); }

}  // namespace feltwise
