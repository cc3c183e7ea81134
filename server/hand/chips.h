// chips: what a player puts into a hand, by the client's betting rules: blinds and antes first,
// a call or bet adds its chips, a raise adds what its total exceeds the player's wager on that
// street (the preflop wager starts at his posted blinds). The money ledger and the parser's
// check of a hand's totals both walk a hand's actions with these.
//
// Sums run in 128 bits, so that absurd amounts in a malformed history cannot overflow.
// Threading: pure functions; thread-safe.
#pragma once

#include <array>
#include <iterator>
#include <optional>

#include "hand/model.h"

namespace feltwise {

using WideCents = __int128;

// One player's running figures while the actions are walked; start_commitment sets them (left
// uninitialised until then, so that a table's worth of them costs nothing to declare).
struct Commitment {
  WideCents total;                                         // everything put in so far
  std::array<WideCents, std::size(kAllStreets)> street;    // the wager on each street so far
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

// The uncalled bet a hand's text left unsaid, which older clients and converted histories
// omit: when what the seated players put in exceeds the stated total pot by exactly what the
// biggest contributor put in beyond everybody else, that player and that excess. Nothing
// otherwise (also when the hand has no total).
struct ImpliedReturn {
  Name player;
  int64_t cents = 0;
};
std::optional<ImpliedReturn> implied_uncalled_bet(const Hand& hand);

}  // namespace feltwise
