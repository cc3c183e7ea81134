// playerdetail: the full profile of one player, as shown when the user opens a player.
//
// Overall statistics, preflop numbers per position, per street the action counts with the
// aggression factor and frequency and that street's postflop lines, and the steal statistics:
// all from the same predicates as the dashboard and the HUD, so the numbers always match.
//
// Threading: pure function; thread-safe.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "hand/hand_list.h"

namespace feltwise {

// The player detail object of `player` over the hands he is seated in: {"player", "overall",
// "by_position", "by_street", "steals"}, keys in that order. Percentages are rounded to one
// decimal and aggression factors to two (half to even); a street's factor without calls but
// with bets or raises is null with "agg_factor_inf" true.
nlohmann::ordered_json player_detail(HandList hands, std::string_view player);

}  // namespace feltwise
