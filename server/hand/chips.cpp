#include "hand/chips.h"

#include <algorithm>
#include <limits>

namespace feltwise {

void start_commitment(const Hand& hand, Name player, Commitment& c) {
  const int64_t posted = amount_of(hand.posts(), player);
  c.total = WideCents{posted} + amount_of(hand.antes(), player);
  c.street.fill(0);
  c.street[static_cast<size_t>(Street::PREFLOP)] = posted;
}

void put_in_by_player(const Hand& hand, std::vector<PutIn>& out) {
  out.clear();
  const auto slot = [&](Name player) -> PutIn& {
    for (PutIn& p : out)
      if (p.player == player) return p;
    PutIn& p = out.emplace_back();
    p.player = player;
    start_commitment(hand, player, p.chips);
    p.dead = amount_of(hand.antes(), player);
    return p;
  };
  for (const Seat& s : hand.seats()) slot(s.player);
  for (const PlayerAmount& p : hand.posts()) slot(p.player);
  for (const PlayerAmount& p : hand.antes()) slot(p.player);
  // Consecutive actions are often the same player's.
  PutIn* last = nullptr;
  for (const Action& a : hand.actions()) {
    if (last == nullptr || last->player != a.player) last = &slot(a.player);
    apply_action(a, last->chips);
  }
}

std::optional<ImpliedReturn> implied_uncalled_bet(const Hand& hand, std::span<const PutIn> put_in) {
  if (!hand.returned_cents().empty() || put_in.empty()) return std::nullopt;
  WideCents top = 0, second = 0;
  const PutIn* top_player = nullptr;
  for (const PutIn& p : put_in) {
    const WideCents live = p.live();
    if (top_player == nullptr || live > top) {
      second = top_player == nullptr ? 0 : top;
      top = live;
      top_player = &p;
    } else if (live > second) {
      second = live;
    }
  }
  const WideCents excess = top - second;
  if (excess <= 0 || excess > std::numeric_limits<int64_t>::max()) return std::nullopt;
  return ImpliedReturn{top_player->player, static_cast<int64_t>(excess)};
}

}  // namespace feltwise
