#include "hand/chips.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
  // Each player's place in `out` by his name's id, in a small open-addressed table: every
  // parsed hand asks this, so a look-up must not walk the players. Past kMaxIndexed players
  // (no real table has them) the walk is the fallback.
  constexpr size_t kSlots = 64;  // a power of two
  constexpr size_t kMaxIndexed = kSlots / 2;
  constexpr uint32_t kFree = std::numeric_limits<uint32_t>::max();
  std::array<uint32_t, kSlots> ids;
  std::array<uint8_t, kSlots> places;
  ids.fill(kFree);
  const auto home = [](uint32_t id) { return (id * 2654435761u) >> 26; };  // 6 bits
  const auto slot = [&](Name player) -> PutIn& {
    size_t h = home(player.id());
    for (; ids[h] != kFree; h = (h + 1) & (kSlots - 1))
      if (ids[h] == player.id()) return out[places[h]];
    if (out.size() >= kMaxIndexed) {
      for (PutIn& p : out)
        if (p.player == player) return p;
    } else {
      ids[h] = player.id();
      places[h] = static_cast<uint8_t>(out.size());
    }
    PutIn& p = out.emplace_back();
    p.player = player;
    p.chips.total = 0;
    p.chips.street.fill(0);
    p.dead = 0;
    return p;
  };
  for (const Seat& s : hand.seats()) slot(s.player);
  // Each map holds one entry per player (HandBuilder::add_amount), so adding them up seeds each
  // player as start_commitment does.
  for (const PlayerAmount& p : hand.posts()) {
    PutIn& in = slot(p.player);
    in.chips.total += p.cents;
    in.chips.street[static_cast<size_t>(Street::PREFLOP)] += p.cents;
  }
  for (const PlayerAmount& p : hand.antes()) {
    PutIn& in = slot(p.player);
    in.chips.total += p.cents;
    in.dead += p.cents;
  }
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
