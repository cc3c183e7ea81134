// steals: preflop blind stealing and blind defence of one player.
//
// A steal attempt is a first raise from CO, BTN or SB into a pot nobody has called or raised
// yet; a blind (SB or BB) defends against any first raise from those positions, also one made
// after limpers, by folding, calling or re-raising it. Positions are the table-size-dependent
// labels of hand/position.h, so a table without a CO label steals only from BTN and SB.
//
// Threading: StealStats is a plain value; the functions are pure and thread-safe.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "hand/hand_list.h"
#include "stats/tally.h"

namespace feltwise {

// The four steal tallies of one player, in output order.
struct StealStats {
  Tally attempt_to_steal;
  Tally fold_blind_to_steal;
  Tally three_bet_steal;
  Tally call_steal;
  friend bool operator==(const StealStats&, const StealStats&) = default;
};

// Adds `player`'s steal and defence spots in `hand` to `stats`; a player with no seat adds none.
void count_steals(const Hand& hand, Name player, StealStats& stats);

// The object form of `stats`: the four tally names in the order above, each mapped to
// tally_json (stats/tally.h).
nlohmann::ordered_json steal_stats_json(const StealStats& stats);

// The steal stats of `player` (a screen name) over `hands`, in object form; hands without him
// add nothing, and a name never seen in any hand gets every tally at 0.
nlohmann::ordered_json steal_stats(HandList hands, std::string_view player);

}  // namespace feltwise
