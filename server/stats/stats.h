// stats: one player's statistics over a list of hands, whole or by table position.
//
// PlayerStats counts the per-hand predicates of stats/primitives.h and the money of stats/ledger.h
// for one named player; percentages are kept unrounded (0.0 without opportunities), only bb_100 and
// rake_per_hand_cents are rounded (2 decimals, half to even). The field order is the key order of
// the record's JSON form.
//
// Threading: pure functions; thread-safe. opponent_stats uses the other cores of the machine
// for large lists.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand_list.h"

namespace feltwise {

struct PlayerStats {
  std::string player;
  int64_t hands = 0;
  int64_t net_cents = 0;
  double vpip_pct = 0.0;
  double pfr_pct = 0.0;
  double three_bet_pct = 0.0;
  double cbet_flop_pct = 0.0;
  double fold_to_cbet_pct = 0.0;
  double aggression_factor = 0.0;
  double wtsd_pct = 0.0;
  double wsd_pct = 0.0;
  int64_t vpip_n = 0;
  int64_t pfr_n = 0;
  int64_t three_bet_n = 0;
  int64_t three_bet_opp = 0;
  int64_t cbet_n = 0;
  int64_t cbet_opp = 0;
  int64_t fold_cbet_n = 0;
  int64_t fold_cbet_opp = 0;
  int64_t saw_flop_n = 0;
  int64_t showdown_n = 0;
  int64_t won_showdown_n = 0;
  int64_t total_rake_cents = 0;
  double rake_per_hand_cents = 0.0;
  double wwsf_pct = 0.0;
  double fold_to_3bet_pct = 0.0;
  double bb_100 = 0.0;
  int64_t wwsf_n = 0;
  int64_t fold_3bet_n = 0;
  int64_t fold_3bet_opp = 0;
  double cold_call_pct = 0.0;
  double call_2bet_pct = 0.0;
  double squeeze_pct = 0.0;
  double cold_4bet_pct = 0.0;
  int64_t cold_call_n = 0;
  int64_t cold_call_opp = 0;
  int64_t call_2bet_n = 0;
  int64_t call_2bet_opp = 0;
  int64_t squeeze_n = 0;
  int64_t squeeze_opp = 0;
  int64_t cold_4bet_n = 0;
  int64_t cold_4bet_opp = 0;

  friend bool operator==(const PlayerStats&, const PlayerStats&) = default;
};
using HeroStats = PlayerStats;

// The running counts behind a PlayerStats. Tallying a player's hands one by one and finishing
// gives exactly compute_player_stats over them; the counts of disjoint lists may be added
// (only the floating sum behind bb_100 may then differ in its last bits).
struct StatCounts {
  int64_t hands = 0, net_cents = 0, rake_cents = 0;
  double bb_total = 0.0;
  int64_t vpip_n = 0, pfr_n = 0;
  int64_t three_bet_n = 0, three_bet_opp = 0, cbet_n = 0, cbet_opp = 0;
  int64_t fold_cbet_n = 0, fold_cbet_opp = 0;
  int64_t aggressive = 0, calls = 0;
  int64_t saw_flop_n = 0, wwsf_n = 0, showdown_n = 0, won_showdown_n = 0;
  int64_t fold_3bet_n = 0, fold_3bet_opp = 0, cold_call_n = 0, cold_call_opp = 0;
  int64_t call_2bet_n = 0, call_2bet_opp = 0, squeeze_n = 0, squeeze_opp = 0;
  int64_t cold_4bet_n = 0, cold_4bet_opp = 0;
};
// Adds one hand; requires `player` to be seated in it.
void tally_hand(const Hand& hand, Name player, StatCounts& counts);
// Adds the counts of another (disjoint) list; -= takes away the counts of a sub-list.
StatCounts& operator+=(StatCounts& a, const StatCounts& b);
StatCounts& operator-=(StatCounts& a, const StatCounts& b);
// The statistics of `player` from his counts.
PlayerStats finish_stats(std::string player, const StatCounts& counts);

// The statistics of `player` over the hands he is seated in (others are skipped; a hand
// listed twice counts twice).
PlayerStats compute_player_stats(HandList hands, std::string_view player);
// compute_player_stats for the first non-empty `hero` of the list (the empty name if none).
PlayerStats compute_hero_stats(HandList hands);
// One record per seated player other than the list's hero (as compute_hero_stats finds him)
// with at least `min_hands` hands, most hands first (ties by name). Groups the hands by
// player once, so its cost grows with the hands, not with opponents × hands; uses up to four
// threads for large lists.
std::vector<PlayerStats> opponent_stats(HandList hands, int64_t min_hands = 1);

// The six-handed position labels, in the row order of the per-position tables and charts.
inline constexpr std::array<std::string_view, 6> kSixMaxPositions = {"EP",  "MP", "CO",
                                                                     "BTN", "SB", "BB"};

// One position of stats_by_position.
struct PositionStats {
  std::string_view position;  // one of kSixMaxPositions
  PlayerStats stats;
};
// The statistics of `player` over the hands he played at each of the six-handed positions, in
// kSixMaxPositions order, only the positions he played (the hands grouped in one pass).
std::vector<PositionStats> stats_by_position(HandList hands, std::string_view player);

// The record's JSON form: its 42 fields in order.
nlohmann::ordered_json to_json(const PlayerStats& stats);

// 100 × n / d, 0.0 when d is 0.
double percent(int64_t n, int64_t d);
// n / d, 0.0 when d is 0.
double ratio(int64_t n, int64_t d);

}  // namespace feltwise
