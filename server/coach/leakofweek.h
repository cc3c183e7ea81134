// leakofweek: the leak of the week — one focus for the hero: the most important statistic
// outside its healthy band over his last hands, a target sentence, and the three hands in
// which that behaviour cost him the most, for study.
//
// Deterministic (no AI) and recomputed on every request; nothing is stored. The leak is the
// deviation with the largest severity times the statistic's importance weight.
//
// The recent hands are the hero's last hands by numeric hand id, not by the order of play
// (hand/play_order.h): the site numbers hands as it deals them, so the id picks the last hands
// dealt whether or not their stamps read, where the order of play would count every hand with
// an unreadable stamp among the most recent. The example hands are ranked by result, equal
// results by hand-id text.
//
// Threading: pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "coach/baselines.h"
#include "hand/hand_list.h"

namespace feltwise {

// One example hand of the leak.
struct LeakHand {
  std::string hand_id;
  int64_t net_cents = 0;    // the hero's result
  std::string description;  // "BB: didn't 3-bet, lost $0.30"
  std::string datetime_et;  // the hand's stamp as stored
  friend bool operator==(const LeakHand&, const LeakHand&) = default;
};

// The card. Without a leak `found` is false, the texts are empty but for the note, the numbers
// zero and the hand list empty.
struct LeakOfTheWeek {
  std::string stat;            // band display name
  std::string attr;            // PlayerStats field name
  double current_value = 0.0;  // unrounded
  double band_low = 0.0;
  double band_high = 0.0;
  std::string direction;  // "below", "above" or empty
  double severity = 0.0;
  std::string target;
  std::vector<LeakHand> hands;  // at most 3, biggest loss first
  int64_t hands_analyzed = 0;
  bool found = false;
  std::string note;
  friend bool operator==(const LeakOfTheWeek&, const LeakOfTheWeek&) = default;
};

inline constexpr int64_t kLeakMinHands = 200;
inline constexpr int64_t kLeakWindow = 1000;
inline constexpr size_t kLeakExampleHands = 3;

// The leak of the week of `hero` over his last `window` hands of `hands` by numeric hand id.
LeakOfTheWeek build_leak_of_the_week(HandList hands, std::string_view hero,
                                     int64_t window = kLeakWindow);

// The importance weight of a PlayerStats field when choosing the leak (1.0 for a field
// without one).
double leak_weight(std::string_view field);
// The index in `deviations` (not empty; worst first) of the leak: the largest severity times
// weight, the first of equal products; fields are found by display name in `table`.
size_t pick_leak(std::span<const Deviation> deviations, BandTable table);

// The JSON forms, fields in order (the card's "hands" as a list of hand objects).
nlohmann::ordered_json to_json(const LeakHand& hand);
nlohmann::ordered_json to_json(const LeakOfTheWeek& card);

}  // namespace feltwise
