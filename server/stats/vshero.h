// vshero: how one opponent (the villain) plays against the hero.
//
// Over the hands both sit in: how many pots both entered voluntarily and the hero's net in
// them, how often the villain re-raises the hero's preflop opens, folds to the hero's 3-bets
// and folds to the hero's flop continuation bets. Head-to-head samples are small, so every
// rate comes with its count and its number of spots.
//
// Threading: pure functions; thread-safe.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "hand/hand_list.h"
#include "stats/currency.h"

namespace feltwise {

// The outcome of a preflop re-raise test for one opener and one re-raiser.
struct ReraiseSpot {
  bool spot = false;           // the opener made the first raise and the re-raiser answered it
  bool reraised = false;       // ... with a raise, before anybody else raised
  bool opener_folded = false;  // the opener's next action after the re-raise was a fold
  friend bool operator==(ReraiseSpot, ReraiseSpot) = default;
};

// The re-raise test over `hand`'s preflop actions: whether `opener` made the first raise, how
// `reraiser` first answered it (if nobody else raised first), and how the opener answered a
// re-raise. Requires opener != reraiser.
ReraiseSpot reraise_spot(const Hand& hand, Name opener, Name reraiser);

// The tendencies of `villain` against `hero` (screen names) over `hands`, as an object with the
// keys villain, hands_together, pots_contested, hero_net_cents, threebets_your_opens,
// folds_to_your_3bet and folds_to_your_cbet; each rate is {"pct", "n", "opp"} with pct 0.0
// when opp is 0. hero_net_cents takes in the hands whose money `money` counts. Requires
// hero != villain; a name never seen sits in no hand.
nlohmann::ordered_json vs_hero_stats(HandList hands, std::string_view hero,
                                     std::string_view villain, MoneyScope money = {});

}  // namespace feltwise
