// postflop: street-by-street postflop lines of one player.
//
// For the flop, the turn and the river, seven lines are counted as made/opportunity pairs:
// continuation bet, fold to it, call it, raise it, donk bet, fold to a donk bet and
// check-raise. The continuation-bet and donk lines on a street belong to the last aggressor of
// the street before (the last preflop raiser for the flop), so a street checked through leaves
// only the check-raise line on the next one. Every street is counted over all pots and again
// over its pot type: 3-bet pots (two or more preflop raises) or single pots (everything else).
//
// Threading: StreetLines is a plain value; the functions are pure and thread-safe.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "hand/hand_list.h"
#include "stats/tally.h"

namespace feltwise {

// The seven postflop lines of one street (or of one street and pot type), in output order.
struct StreetLines {
  Tally cbet;
  Tally fold_to_cbet;
  Tally call_cbet;
  Tally raise_cbet;
  Tally donk;
  Tally fold_to_donk;
  Tally check_raise;
  friend bool operator==(const StreetLines&, const StreetLines&) = default;
};

// The seven lines as JSON: the line names in the order above, each mapped to tally_json.
nlohmann::ordered_json street_lines_json(const StreetLines& lines);

// The lines of `player` (a screen name) over `hands`, skipping hands he has no seat in:
// {"flop", "turn", "river"}, each holding the seven lines over all pots, then "pot_3bet" and
// "pot_single" with the same seven lines over 3-bet pots only and over all other pots only.
// A name never seen in any hand gets every tally at 0.
nlohmann::ordered_json postflop_lines(HandList hands, std::string_view player);

}  // namespace feltwise
