// graphs: the hero's diagnostic distributions for the dashboard charts.
//
// Five views over one hand list: net won per position split by showdown and non-showdown pots,
// how far hands went, net won by hour of day, showdown results by made hand, and a histogram of
// pot sizes. Money is summed in big blinds, each hand converted by its own big blind (a hand
// whose big blind is 0 is divided by 1, so its cents count as they are), which lets mixed stakes
// add up. Sums stay unrounded until a row is built; rows hold them rounded half to even to one
// decimal. Each function makes one pass over the list and allocates nothing per hand.
//
// Threading: pure functions of immutable hands; thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand_list.h"

namespace feltwise {

// The made-hand classes, indexed by HandValue::category() (0 high card … 8 straight flush).
inline constexpr std::array<std::string_view, 9> kHandClasses = {
    "High Card", "Pair",       "Two Pair", "Trips",         "Straight",
    "Flush",     "Full House", "Quads",    "Straight Flush"};

// The pot-size ranges: range i holds pots in [kPotEdges[i], kPotEdges[i + 1]) big blinds, the
// last one every pot of 200 big blinds or more (and the first one anything below 2).
inline constexpr std::array<double, 10> kPotEdges = {0, 2, 4, 8, 15, 25, 40, 60, 100, 200};
inline constexpr std::array<std::string_view, 10> kPotRanges = {
    "0-2", "2-4", "4-8", "8-15", "15-25", "25-40", "40-60", "60-100", "100-200", "200+"};

// One row of winnings_by_position; the big-blind figures are rounded to one decimal.
struct PositionWinnings {
  std::string position;
  double showdown_bb = 0.0;
  double nonshowdown_bb = 0.0;
  double total_bb = 0.0;  // the unrounded showdown and non-showdown sums added, then rounded
  int64_t hands = 0;
  friend bool operator==(const PositionWinnings&, const PositionWinnings&) = default;
};

// One row of max_street_distribution.
struct StreetCount {
  std::string street;
  int64_t count = 0;
  friend bool operator==(const StreetCount&, const StreetCount&) = default;
};

// One row of winnings_by_hour; `bb` is rounded to one decimal.
struct HourWinnings {
  int hour = 0;
  double bb = 0.0;
  int64_t hands = 0;
  friend bool operator==(const HourWinnings&, const HourWinnings&) = default;
};

// One row of showdown_by_strength; `lost_bb` is 0 or negative. Both rounded to one decimal.
struct StrengthResult {
  std::string hand_class;
  double won_bb = 0.0;
  double lost_bb = 0.0;
  int64_t count = 0;
  friend bool operator==(const StrengthResult&, const StrengthResult&) = default;
};

// One row of pot_size_distribution.
struct PotSizeCount {
  std::string range;
  int64_t count = 0;
  friend bool operator==(const PotSizeCount&, const PotSizeCount&) = default;
};

// Six rows (kSixMaxPositions of stats/stats.h: EP, MP, CO, BTN, SB, BB) over the hands where
// `hero` is seated. Nine-and-more-seat labels fold in: UTG and UTG1 count as EP, MP1 and LJ as
// MP, HJ as CO; any other label (an empty one, MP2 of a table over ten seats) skips the hand.
// A hand's net goes to the showdown sum when the hero is among the showdown players or showed
// cards, else to the other one.
std::vector<PositionWinnings> winnings_by_position(HandList hands, std::string_view hero);

// Five rows ("Preflop", "Flop", "Turn", "River", "Showdown") counting the hands where `hero` is
// seated by how far they went: "Showdown" when anybody is among the showdown players or showed
// cards, otherwise by the board's length (5 or more River, 4 Turn, 3 Flop, fewer Preflop).
std::vector<StreetCount> max_street_distribution(HandList hands, std::string_view hero);

// 24 rows, hours 0 to 23, summing `hero`'s net over the hands where he is seated by the hour
// before the first colon of the stamp's second blank-separated word. A hand whose stamp has no
// such word or whose hour is not a number from 0 to 23 is skipped.
std::vector<HourWinnings> winnings_by_hour(HandList hands, std::string_view hero);

// One row per hand class that occurs, in class order, over the hands where `hero` is among the
// showdown players or showed cards. The class is that of the best five of the hand's own hole
// cards (hero_cards) and its board; a hand whose cards are fewer than five, more than seven,
// repeated or not standard codes is skipped. A net of 0 or more adds to `won_bb`, below 0 to
// `lost_bb`.
std::vector<StrengthResult> showdown_by_strength(HandList hands, std::string_view hero);

// Ten rows (kPotRanges) counting the hands where `hero` is seated by total pot in big blinds.
std::vector<PotSizeCount> pot_size_distribution(HandList hands, std::string_view hero);

// The JSON object of a row, keys in field order.
nlohmann::ordered_json to_json(const PositionWinnings& row);
nlohmann::ordered_json to_json(const StreetCount& row);
nlohmann::ordered_json to_json(const HourWinnings& row);
nlohmann::ordered_json to_json(const StrengthResult& row);
nlohmann::ordered_json to_json(const PotSizeCount& row);

}  // namespace feltwise
