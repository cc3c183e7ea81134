// primitives: the per-hand predicates behind the player statistics of stats/stats.h.
//
// Each predicate answers one question about ONE player in ONE hand: a yes/no, a Spot (had the
// opportunity, took it) or the AggressionCounts of his postflop actions; preflop_aggressor and
// first_bettor are the two facts about the hand itself that the c-bet spots are built on. Money
// (net won, rake paid) is stats/ledger.h's. These are the definitions: stats/stats.h counts the
// same rules in one pass over each hand whose actions run street by street (and calls these for
// any other hand), and its test checks the two against each other; the leak of the week, the
// head-to-head view and the hand search call them directly. Of an action only the street,
// player and type are read, never an amount; besides the actions the predicates read the streets
// dealt, the seats, the showdown players and the amounts collected. Blind and ante posts are kept
// apart from the actions (Hand::posts, Hand::antes), and no predicate counts a POST.
//
// Threading: pure functions of an immutable hand; thread-safe.
#pragma once

#include <cstdint>
#include <optional>

#include "hand/model.h"

namespace feltwise {

// An opportunity and whether it was taken; `taken` is never true without `opportunity`.
struct Spot {
  bool opportunity = false;
  bool taken = false;
  friend bool operator==(Spot, Spot) = default;
};

// Postflop bets and raises, and postflop calls, of one player in one hand.
struct AggressionCounts {
  int64_t aggressive = 0;
  int64_t calls = 0;
  friend bool operator==(AggressionCounts, AggressionCounts) = default;
};

// Whether `player` has a preflop CALL, BET or RAISE (VPIP).
bool voluntary_pf(const Hand& hand, Name player);
// Whether `player` has a preflop RAISE or BET (PFR).
bool pfr(const Hand& hand, Name player);
// Whether `player` has a preflop FOLD.
bool folded_pf(const Hand& hand, Name player);
// Whether the flop was dealt, `player` is seated and did not fold preflop.
bool saw_flop(const Hand& hand, Name player);
// Whether `player` showed or mucked at showdown.
bool went_to_showdown(const Hand& hand, Name player);
// Whether `player` collected more than nothing.
bool won_money(const Hand& hand, Name player);

// `player` acts preflop facing exactly one raise by others; taken when that action raises.
Spot three_bet_spot(const Hand& hand, Name player);
// `player` opened and was re-raised; taken when his next action folds.
Spot fold_to_three_bet_spot(const Hand& hand, Name player);
// `player` is the preflop aggressor and the flop was dealt; taken when he bets the flop first.
Spot cbet_flop_spot(const Hand& hand, Name player);
// Another player's flop c-bet reached `player`; taken when his answer folds.
Spot fold_to_cbet_spot(const Hand& hand, Name player);
// (bets + raises, calls) of `player` on every street after preflop.
AggressionCounts aggression_counts(const Hand& hand, Name player);
// One raise preflop and `player`'s first entry comes after it; taken when that entry calls.
Spot cold_call_spot(const Hand& hand, Name player);
// One raise preflop and `player` has an entry after it; taken when the first one calls.
Spot call_2bet_spot(const Hand& hand, Name player);
// `player`'s first preflop action facing exactly one raise (not his own) that another player
// has called; taken when that action raises (a squeeze). A limper has it, the opener never.
Spot squeeze_spot(const Hand& hand, Name player);
// `player` faces an open and a 3-bet by others before putting money in voluntarily (his blind
// post is not voluntary); taken when that action raises (a cold 4-bet). Limpers and callers of
// the open never have it.
Spot cold_4bet_spot(const Hand& hand, Name player);

// The player of the last preflop BET or RAISE, or nothing (limped pot, walk).
std::optional<Name> preflop_aggressor(const Hand& hand);
// The player of the first BET on `street`, or nothing when a CALL or RAISE comes before any
// BET or the street has none.
std::optional<Name> first_bettor(const Hand& hand, Street street);

}  // namespace feltwise
