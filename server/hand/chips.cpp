#include "hand/chips.h"

#include <algorithm>

namespace feltwise {

void start_commitment(const Hand& hand, Name player, Commitment& c) {
  const int64_t posted = amount_of(hand.posts(), player);
  c.total = WideCents{posted} + amount_of(hand.antes(), player);
  c.street.fill(0);
  c.street[static_cast<size_t>(Street::PREFLOP)] = posted;
}

std::optional<ImpliedReturn> implied_uncalled_bet(const Hand& hand) {
  constexpr size_t kMaxSlots = 16;
  const std::span<const Seat> seats = hand.seats();
  if (hand.total_pot_cents() <= 0 || seats.size() > kMaxSlots) return std::nullopt;
  std::array<Name, kMaxSlots> names;
  std::array<Commitment, kMaxSlots> slots;
  size_t n = 0;
  for (const Seat& s : seats) {
    if (std::find(names.begin(), names.begin() + n, s.player) != names.begin() + n) continue;
    names[n] = s.player;
    start_commitment(hand, s.player, slots[n]);
    ++n;
  }
  for (const Action& a : hand.actions()) {
    const size_t k = static_cast<size_t>(std::find(names.begin(), names.begin() + n, a.player) -
                                         names.begin());
    if (k < n) apply_action(a, slots[k]);
  }
  WideCents sum = 0, top = 0, second = 0;
  size_t top_slot = 0;
  for (size_t k = 0; k < n; ++k) {
    const WideCents mine = slots[k].total - amount_of(hand.returned_cents(), names[k]);
    sum += mine;
    if (mine > top) {
      second = top;
      top = mine;
      top_slot = k;
    } else if (mine > second) {
      second = mine;
    }
  }
  const WideCents excess = sum - hand.total_pot_cents();
  if (n < 2 || excess <= 0 || top - second != excess) return std::nullopt;
  return ImpliedReturn{names[top_slot], static_cast<int64_t>(excess)};
}

}  // namespace feltwise
