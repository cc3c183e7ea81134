// series: running totals of one player's results over a list of hands, ready to draw.
//
// winnings_curve and rake_curve order the hands by numeric hand id; allin_ev_curve keeps the
// given order and puts the all-in adjusted result (stats/equity.h) next to the actual one. Points
// are numbered from 1 over the hands the player is seated in; cents are summed exactly, big
// blinds are summed unrounded and rounded to 2 decimals (half to even) in each point. A hand
// whose money the caller's MoneyScope (stats/currency.h) does not count is still a point and
// moves the big blinds, but its cents are 0 and leave the running cents where they were.
//
// Threading: pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand_list.h"
#include "hand/play_order.h"
#include "stats/currency.h"

namespace feltwise {

struct WinningsPoint {
  int64_t hand_index = 0;
  std::string hand_id;
  int64_t net_cents = 0;
  int64_t cumulative_cents = 0;
  double cumulative_bb = 0.0;
  friend bool operator==(const WinningsPoint&, const WinningsPoint&) = default;
};

struct RakePoint {
  int64_t hand_index = 0;
  std::string hand_id;
  int64_t rake_cents = 0;
  int64_t cumulative_rake_cents = 0;
  double cumulative_rake_bb = 0.0;
  friend bool operator==(const RakePoint&, const RakePoint&) = default;
};

struct AllInPoint {
  int64_t hand_index = 0;
  std::string hand_id;
  int64_t actual_cents = 0;
  int64_t adjusted_cents = 0;
  int64_t cum_actual_cents = 0;
  int64_t cum_adjusted_cents = 0;
  double cum_actual_bb = 0.0;
  double cum_adjusted_bb = 0.0;
  friend bool operator==(const AllInPoint&, const AllInPoint&) = default;
};

// The player's net per hand and its running sums, hands ordered by numeric hand id.
std::vector<WinningsPoint> winnings_curve(HandList hands, std::string_view player,
                                          MoneyScope money = {});
// The positions (ascending) of at most `max_points` of `n` points that draw the same lines as all
// of them at a width of max_points / (2 + 2 × the number of lines) pixels: the points split into
// that many runs of consecutive points (sizes differing by at most one), and of each run its
// first and last point and, for each line, its lowest and highest point (the first of equal
// ones), each kept once. `lines` gives each line's value of the point at a position. Every
// position when n is not more than `max_points`; below 2 + 2 × lines, the first and the last
// (the last alone for 1).
std::vector<size_t> outline_positions(size_t n, size_t max_points,
                                      std::span<const std::function<double(size_t)>> lines);
// At most `max_points` of `points`, in their order, drawing the same line by cumulative_bb
// (outline_positions with one line: four points per run).
std::vector<WinningsPoint> outline_curve(std::span<const WinningsPoint> points, size_t max_points);
// The same for the rake curve (by cumulative_rake_bb) and the all-in curve (two lines: by
// cum_actual_bb and by cum_adjusted_bb, six points per run).
std::vector<RakePoint> outline_curve(std::span<const RakePoint> points, size_t max_points);
std::vector<AllInPoint> outline_curve(std::span<const AllInPoint> points, size_t max_points);
// The player's rake contribution per hand and its running sums, ordered as winnings_curve.
std::vector<RakePoint> rake_curve(HandList hands, std::string_view player, MoneyScope money = {});
// Actual and all-in adjusted net per hand and their running sums, in the given order.
std::vector<AllInPoint> allin_ev_curve(HandList hands, std::string_view player,
                                       MoneyScope money = {});

// The player's all-in adjusted net in one hand: his equity at the last all-in (against every
// other shown two-card hand, on the board as it stood) times the total pot, rounded half to
// even, minus what he invested. Nothing when he was not all-in, did not show two cards, or no
// other two-card hand was shown.
std::optional<int64_t> hero_allin_adjusted(const Hand& hand, Name player);

// The JSON form of each point, its fields in order.
nlohmann::ordered_json to_json(const WinningsPoint& point);
nlohmann::ordered_json to_json(const RakePoint& point);
nlohmann::ordered_json to_json(const AllInPoint& point);

// Sorts `hands` by hand_id_less (hand/play_order.h), hands of equal id keeping their order.
// Reads each id once, so a million hands sort in a fraction of the time of a comparison sort on
// the ids.
void sort_by_hand_id(std::vector<const Hand*>& hands);

}  // namespace feltwise
