// play_order: the order in which hands were played, and the reader of the time stamps it rests
// on.
//
// A hand's stamp (datetime_et) is the client's own text, "2026/06/25 9:04:33 ET". Hours carry
// no leading zero, so the texts' order puts a 9 a.m. hand after a 10 a.m. hand of the same day;
// read_stamp reads a stamp as a wall-clock date and time instead.
//
// The order of play (played_before) is a strict weak order of hands:
//   1. a hand whose stamp reads comes before a hand whose stamp does not;
//   2. readable stamps come by their time;
//   3. then by the stamp's text (equal times written differently, and unreadable stamps);
//   4. then by the numeric hand id (hand_id_less: "99" before "100").
// Only hands of equal stamp text and equal id text are tied. Every feature that follows hands
// through time takes this order: the frame's hand list, the live HUD's latest hand, tilt,
// progress and quests. A few features order hands by a rule of their own and say why in their
// headers: sessions (stats/sessions.h) and the leak of the week (coach/leakofweek.h) follow
// the numeric hand id, and the store's latest hand (store/store.h) is the greatest stamp text.
//
// Threading: pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "hand/model.h"

namespace feltwise {

// A wall-clock date and time as seconds from 1970-01-01 00:00:00 of the same clock.
using WallSeconds = int64_t;

// Reads a hand stamp: every " ET" removed and blanks trimmed, then "Y/M/D h:m:s" or "Y/M/D h:m"
// (month, day and hours of one or two digits). A stamp written as local time followed by the
// Eastern time in brackets ("2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET]") is read from
// its bracketed part. Nothing for any other text.
std::optional<WallSeconds> read_stamp(std::string_view stamp);

// Order of numeric hand ids ("99" before "100"); ids of equal value compare as text.
bool hand_id_less(std::string_view a, std::string_view b);

// Whether stamp `a` comes before stamp `b` in time, by rules 1 and 2 above (two unreadable
// stamps by their text). Stamps of one time written differently are not before one another:
// this is the comparison for "does a hand lie between two stamps".
bool stamp_before(std::string_view a, std::string_view b);

// Whether hand `a` was played before hand `b`, by rules 1 to 4 above.
bool played_before(const Hand& a, const Hand& b);

// A hand's place in the order of play with its stamp read once, for sorting or searching many
// hands; compare with key_before.
struct PlayKey {
  static constexpr int64_t kUnreadable = std::numeric_limits<int64_t>::max();
  int64_t seconds;  // the stamp's time, or kUnreadable (later than any time read)
  const Hand* hand;
};

// The key of `hand`, which must outlive it.
PlayKey play_key(const Hand* hand);
// played_before of the keys' hands.
bool key_before(const PlayKey& a, const PlayKey& b);

// Sorts `hands` into the order of play, reading each stamp once; tied hands keep their order.
void sort_in_play_order(std::vector<const Hand*>& hands);

}  // namespace feltwise
