// ledger: what a player put into a hand, what he got out of it and his share of the rake, in
// integer cents. Every money figure of the system derives from these four functions.
//
// Threading: pure functions of an immutable hand; thread-safe.
#pragma once

#include <cstdint>

#include "hand/model.h"

namespace feltwise {

// Blinds, antes and chips `player` put in (a raise counts up to its total over what he had
// already put in on that street; the preflop street starts at his posted blinds), minus his
// returned uncalled bet.
int64_t invested_cents(const Hand& hand, Name player);
// What `player` collected minus invested_cents.
int64_t net_cents(const Hand& hand, Name player);
// `player`'s share of the rake in proportion to what he put in: (rake × mine + total / 2) /
// total in integer arithmetic; 0 when the rake, his part or the total is 0 or less.
int64_t rake_contribution_cents(const Hand& hand, Name player);
// net_cents for the hand's own hero.
int64_t hero_net_cents(const Hand& hand);

// `cents` in the hand's big blinds, unrounded; 0.0 when the big blind is 0, so that hands of
// any stakes add up.
inline double in_big_blinds(int64_t cents, const Hand& hand) {
  return hand.bb_cents() == 0 ? 0.0
                              : static_cast<double>(cents) / static_cast<double>(hand.bb_cents());
}

}  // namespace feltwise
