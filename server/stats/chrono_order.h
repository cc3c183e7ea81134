// chrono_order: hands in the order they were played, for the features that follow a player
// through time (tilt, progress, quests).
//
// The client writes hours without a leading zero ("2026/06/25 9:04:33 ET"), so the stamps'
// text order puts a 9 a.m. hand after a 10 a.m. hand of the same day. Two stamps are compared
// as dates and times when both can be read (read_stamp), and as text otherwise; equal stamps
// keep list order. Where stamps have fixed-width fields this is exactly their text order.
//
// Threading: pure functions; thread-safe.
#pragma once

#include <string_view>
#include <vector>

#include "hand/hand_list.h"

namespace feltwise {

// Whether stamp `a` comes before stamp `b` by the rule above.
bool stamp_before(std::string_view a, std::string_view b);

// The hands of `hands` ordered by their stamps (stable: equal stamps keep list order). Each
// stamp is read once.
std::vector<const Hand*> chronological(HandList hands);

}  // namespace feltwise
