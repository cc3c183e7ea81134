// progress: is the hero getting better? His hands, oldest first, cut into fixed-size windows.
//
// The win-rate chart gives each window's result, counted from the oldest hand; the stat trends
// compare the key statistics of the newest `size` hands with the `size` hands before them and
// say whether each moved toward or away from its healthy 6-max band. Fixed-size windows make
// the comparison like for like whatever the sessions' lengths. The hero's hands are those of
// the list in which he holds a seat, in the order of play (hand/play_order.h).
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

namespace feltwise {

inline constexpr int64_t kDefaultProgressWindow = 500;

// One window of the win-rate chart.
struct WindowPoint {
  int64_t index = 0;        // 1 for the oldest window
  int64_t hands = 0;        // hands in the window
  double bb_per_100 = 0.0;  // one decimal, half to even
  int64_t net_cents = 0;
  friend bool operator==(const WindowPoint&, const WindowPoint&) = default;
};

// One tracked statistic, latest window against the one before.
struct StatTrend {
  std::string stat;                    // the band's display name ("VPIP")
  std::string attr;                    // the PlayerStats field ("vpip_pct")
  double current = 0.0;                // one decimal
  double previous = 0.0;               // one decimal
  double delta = 0.0;                  // unrounded current − previous, then one decimal
  std::optional<bool> toward_healthy;  // unset: no real change
  friend bool operator==(const StatTrend&, const StatTrend&) = default;
};

// The window size for `total` hero hands: 500 for 0 or less, else total / 5 (rounded down)
// clamped to 100…1000.
int64_t auto_window(int64_t total);

// The number of hands of `hands` in which `hero` holds a seat.
int64_t hero_hand_count(HandList hands, std::string_view hero);

// The hero's hands cut, from the oldest, into windows of `size` hands (the last may be
// shorter), oldest first; a window's net_cents takes in the hands of his most-played currency
// (hero_money of stats/currency.h), its bb/100 every hand. Empty without hero hands. Requires
// size > 0.
std::vector<WindowPoint> winrate_windows(HandList hands, std::string_view hero,
                                         int64_t size = kDefaultProgressWindow);

// The graded statistics (those of the 6-max band table, in its order) over the newest `size`
// hero hands against the `size` before them; empty with fewer than 2 × size hero hands.
// Requires size > 0.
std::vector<StatTrend> stat_trends(HandList hands, std::string_view hero,
                                   int64_t size = kDefaultProgressWindow);

// The signature of a progress picture (progress_sig of ai/ai_signatures.h over the windows'
// bb_per_100 and the trends' attr and current values); keys the cached narration.
std::string progress_signature(const std::vector<WindowPoint>& windows,
                               const std::vector<StatTrend>& trends);

// The JSON forms, fields in record order; an unset toward_healthy is written as null.
nlohmann::ordered_json to_json(const WindowPoint& point);
nlohmann::ordered_json to_json(const StatTrend& trend);

}  // namespace feltwise
