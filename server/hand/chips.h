// chips: what a player puts into a hand, by the client's betting rules: blinds and antes first,
// a call or bet adds its chips, a raise adds what its total exceeds the player's wager on that
// street (the preflop wager starts at his posted blinds). The money ledger and the parser's
// check of a hand's totals (what was put in, less what was given back, is what was collected
// plus the rake) both walk a hand's actions with these.
//
// Sums run in 128 bits, so that absurd amounts in a malformed history cannot overflow.
// Threading: pure functions; thread-safe.
#pragma once

#include <array>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "hand/model.h"

namespace feltwise {

using WideCents = __int128;

// One player's running figures while the actions are walked; start_commitment sets them (left
// uninitialised until then, so that a table's worth of them costs nothing to declare).
struct Commitment {
  WideCents total;                                       // everything put in so far
  std::array<WideCents, std::size(kAllStreets)> street;  // the wager on each street so far
};

// Seeds `c` with `player`'s blinds and antes of `hand`: both count in the total, only the
// blinds in the preflop wager.
void start_commitment(const Hand& hand, Name player, Commitment& c);

// Applies one of the player's own actions to `c`: a call or bet adds its chips, a raise adds
// what its total exceeds the street's wager by; nothing else puts money in.
inline void apply_action(const Action& a, Commitment& c) {
  WideCents& street = c.street[static_cast<size_t>(a.street)];
  switch (a.type) {
    case ActionType::CALL:
    case ActionType::BET:
      c.total += a.amount_cents;
      street += a.amount_cents;
      break;
    case ActionType::RAISE:
      c.total += WideCents{a.to_cents} - street;
      street = a.to_cents;
      break;
    default:
      break;
  }
}

// What one player put into a hand: his running figures once every action is applied, and the
// dead money among them (antes and dead blinds), which no wager counts.
struct PutIn {
  Name player;
  Commitment chips;
  WideCents dead;
  // What he put in as wagers.
  WideCents live() const { return chips.total - dead; }
};

// Fills `out` (cleared first) with what every player of `hand` put in: the seated players in
// seat order, then each other name that posts, antes or acts, in the order first met. Returned
// bets are not taken off.
void put_in_by_player(const Hand& hand, std::vector<PutIn>& out);

// The uncalled bet a hand's text left unsaid, which older clients, trackers' exports and
// converted histories omit: when the text returns no bet and one player's wagers exceed every
// other player's, the excess was never called; that player and that excess. The pot's stated
// total is not asked: some exports leave the rake out of it. `put_in` is put_in_by_player's.
struct ImpliedReturn {
  Name player;
  int64_t cents = 0;
};
std::optional<ImpliedReturn> implied_uncalled_bet(const Hand& hand, std::span<const PutIn> put_in);

}  // namespace feltwise
