// sessions: the hero's hands split into play sessions at gaps of more than 45 minutes.
//
// Hands are bucketed in numeric hand-id order; a new session starts when a hand's time is more
// than the gap after the last readable time seen. Times are the hands' Eastern-time stamps read
// as plain wall-clock values (read_stamp).
//
// Sessions keep hand-id order rather than the order of play (hand/play_order.h): the site
// numbers hands as it deals them, and every hand has an id while a stamp may not read, so a hand
// whose stamp cannot be read still falls into the session it was dealt in, where the order of
// play would move it after every readable hand. Session numbers and bounds are what the session
// list, report cards, debriefs and the review inbox refer to.
//
// Threading: pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand_list.h"
#include "hand/play_order.h"
#include "stats/currency.h"
#include "stats/stats.h"

namespace feltwise {

struct Session {
  int64_t index = 0;
  std::string started;
  std::string ended;
  int64_t hands = 0;
  int64_t net_cents = 0;
  double bb_per_100 = 0.0;
  PlayerStats stats;
  std::string currency;  // the counted hands' one currency; "" when per currency or none counted
  friend bool operator==(const Session&, const Session&) = default;
};

inline constexpr int kSessionGapMinutes = 45;

// The hero's sessions, oldest first, numbered from 1; empty without hero hands. net_cents and
// the statistics' money take in the hands whose money `money` counts; bb_per_100 every hand.
// A session whose counted hands are in two or more currencies keeps its net per currency in
// its statistics' per-currency form (stats.h) and has net_cents 0.
std::vector<Session> group_sessions(HandList hands, std::string_view hero,
                                    int gap_minutes = kSessionGapMinutes, MoneyScope money = {});
// The same sessions with only `index`, `started`, `ended` and `hands` filled (the money and the
// statistics left zero): for callers that need where sessions lie, not what happened in them.
std::vector<Session> session_bounds(HandList hands, std::string_view hero,
                                    int gap_minutes = kSessionGapMinutes);
// The hands of session `index` (from 1) under the 45-minute gap; an empty list for index 1
// when the hero has no hands; nothing for an index out of range.
std::optional<std::vector<const Hand*>> session_hands_at(HandList hands, std::string_view hero,
                                                         int64_t index);

// The JSON form of a session, its fields in order; without "stats" when `with_stats` is false.
// A session with its net per currency has no "net_cents" and ends with
// "net_cents_by_currency" (the statistics' by_currency_json of net_cents); one whose net is in
// one currency ends with "currency", that currency's code.
nlohmann::ordered_json to_json(const Session& session, bool with_stats = true);

}  // namespace feltwise
