// position: a player's table position in a hand.
//
// Pure functions of the seats and the button seat; no state. Thread-safe.
//
// Labels in walking order (first label: the seat after the button; last: the button):
//   1: BTN   2: BB BTN   3: SB BB BTN   4: SB BB UTG BTN   5: SB BB UTG UTG1 BTN
//   6: SB BB EP MP CO BTN
//   7 to 10: SB BB, then the first n-3 of UTG UTG1 MP MP1 LJ HJ CO, then BTN
//   11 and more: as ten seats, every extra middle seat labelled "MP2" (between MP1 and LJ),
//   so the three seats before the button stay LJ HJ CO.
#pragma once

#include <string_view>

#include "hand/model.h"

namespace feltwise {

// The position label of `player` in `hand`, or "" when the player has no seat, the button seat
// has no seat line, or the hand has no seats. The returned text is a static constant.
std::string_view position_of(const Hand& hand, Name player);

}  // namespace feltwise
