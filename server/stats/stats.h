// stats: one player's statistics over a list of hands, whole or by table position.
//
// PlayerStats counts the per-hand predicates of stats/primitives.h and the money of stats/ledger.h
// for one named player; percentages are kept unrounded (0.0 without opportunities), only bb_100
// and rake_per_hand_cents are rounded (2 decimals, half to even). The counts, percentages and
// bb_100 span every hand; net_cents, total_rake_cents and rake_per_hand_cents only the hands
// whose money counts under the caller's MoneyScope (stats/currency.h; by default every hand).
// Money is never added across currencies: when the counted hands are in two or more currencies
// (the every-hand scope over a mixed list) the record is in its per-currency form, its money
// kept per currency in money_by_currency and its three plain money fields left 0; the JSON form
// then leaves those keys out and appends each one's object keyed by currency code.
// kStatFields lists every field once, in field order, with its key (and a money field's
// per-currency key): it gives the record's JSON form, the statistics CSV's columns, the look-up
// of a field by key, and how each field is made from the running counts.
//
// Threading: pure functions and constant tables; thread-safe. opponent_stats uses the other
// cores of the machine for large lists.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand_list.h"
#include "stats/currency.h"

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
  // The per-currency form: each currency's hands and money, in hero_currencies order (most
  // hands first), when the counted hands are in two or more currencies; else empty.
  std::vector<CurrencyMoney> money_by_currency = {};

  friend bool operator==(const PlayerStats&, const PlayerStats&) = default;
};
using HeroStats = PlayerStats;

// The running counts behind a PlayerStats. Tallying a player's hands one by one and finishing
// gives exactly compute_player_stats over them; the counts of disjoint lists may be added
// (only the floating sum behind bb_100 may then differ in its last bits).
// `money_hands` counts the hands whose money counted (net_cents and rake_cents are theirs);
// `currencies` holds the same money per currency, in the order the currencies were first met,
// each one's `latest` the value of `hands` at its latest hand.
struct StatCounts {
  int64_t hands = 0, net_cents = 0, rake_cents = 0, money_hands = 0;
  double bb_total = 0.0;
  int64_t vpip_n = 0, pfr_n = 0;
  int64_t three_bet_n = 0, three_bet_opp = 0, cbet_n = 0, cbet_opp = 0;
  int64_t fold_cbet_n = 0, fold_cbet_opp = 0;
  int64_t aggressive = 0, calls = 0;
  int64_t saw_flop_n = 0, wwsf_n = 0, showdown_n = 0, won_showdown_n = 0;
  int64_t fold_3bet_n = 0, fold_3bet_opp = 0, cold_call_n = 0, cold_call_opp = 0;
  int64_t call_2bet_n = 0, call_2bet_opp = 0, squeeze_n = 0, squeeze_opp = 0;
  int64_t cold_4bet_n = 0, cold_4bet_opp = 0;
  std::vector<CurrencyMoney> currencies = {};

  friend bool operator==(const StatCounts&, const StatCounts&) = default;
};

// How a PlayerStats field is made from the counts, which also says what it holds.
enum class StatKind : uint8_t {
  kName,     // the player's screen name
  kCount,    // a whole number (hands, spots or cents) copied from one count
  kPercent,  // percent(n, d) of two counts
  kRatio,    // ratio(n, d) of two counts
  kPerHand,  // an average per hand, rounded to two decimals (rake per hand, bb/100)
};

// One field of PlayerStats. Exactly one of `text`, `count` and `value` is set, by the field's
// type; `n` and `d` name the counts a kCount, kPercent or kRatio field is made from. A money
// field (a sum of cents or made from one) has `currency_key`, its key in the per-currency form.
struct StatField {
  std::string_view key;    // the JSON key, the CSV column and the name it is looked up by
  std::string_view label;  // a graded statistic's display name ("VPIP", "3-Bet" …), else ""
  StatKind kind = StatKind::kCount;
  std::string PlayerStats::*text = nullptr;
  int64_t PlayerStats::*count = nullptr;
  double PlayerStats::*value = nullptr;
  int64_t StatCounts::*n = nullptr;
  int64_t StatCounts::*d = nullptr;
  std::string_view currency_key;  // "net_cents_by_currency" …, "" for a field that is not money
};

// The rows of kStatFields, one maker per kind.
constexpr StatField name_field(std::string_view key, std::string PlayerStats::*text) {
  return {key, {}, StatKind::kName, text, nullptr, nullptr, nullptr, nullptr, {}};
}
constexpr StatField count_field(std::string_view key, int64_t PlayerStats::*count,
                                int64_t StatCounts::*n) {
  return {key, {}, StatKind::kCount, nullptr, count, nullptr, n, nullptr, {}};
}
constexpr StatField percent_field(std::string_view key, std::string_view label,
                                  double PlayerStats::*value, int64_t StatCounts::*n,
                                  int64_t StatCounts::*d) {
  return {key, label, StatKind::kPercent, nullptr, nullptr, value, n, d, {}};
}
constexpr StatField ratio_field(std::string_view key, std::string_view label,
                                double PlayerStats::*value, int64_t StatCounts::*n,
                                int64_t StatCounts::*d) {
  return {key, label, StatKind::kRatio, nullptr, nullptr, value, n, d, {}};
}
constexpr StatField per_hand_field(std::string_view key, double PlayerStats::*value) {
  return {key, {}, StatKind::kPerHand, nullptr, nullptr, value, nullptr, nullptr, {}};
}
// `field` as a money field whose per-currency key is `currency_key`.
constexpr StatField money_field(StatField field, std::string_view currency_key) {
  field.currency_key = currency_key;
  return field;
}

// Every field of PlayerStats in field order: the record's one list of statistics.
// clang-format off
inline constexpr std::array<StatField, 42> kStatFields = {{
    name_field("player", &PlayerStats::player),
    count_field("hands", &PlayerStats::hands, &StatCounts::hands),
    money_field(count_field("net_cents", &PlayerStats::net_cents, &StatCounts::net_cents),
                "net_cents_by_currency"),
    percent_field("vpip_pct", "VPIP", &PlayerStats::vpip_pct, &StatCounts::vpip_n,
                  &StatCounts::hands),
    percent_field("pfr_pct", "PFR", &PlayerStats::pfr_pct, &StatCounts::pfr_n,
                  &StatCounts::hands),
    percent_field("three_bet_pct", "3-Bet", &PlayerStats::three_bet_pct,
                  &StatCounts::three_bet_n, &StatCounts::three_bet_opp),
    percent_field("cbet_flop_pct", "Flop C-Bet", &PlayerStats::cbet_flop_pct,
                  &StatCounts::cbet_n, &StatCounts::cbet_opp),
    percent_field("fold_to_cbet_pct", "Fold to C-Bet", &PlayerStats::fold_to_cbet_pct,
                  &StatCounts::fold_cbet_n, &StatCounts::fold_cbet_opp),
    ratio_field("aggression_factor", "Aggression Factor", &PlayerStats::aggression_factor,
                &StatCounts::aggressive, &StatCounts::calls),
    percent_field("wtsd_pct", "WTSD", &PlayerStats::wtsd_pct, &StatCounts::showdown_n,
                  &StatCounts::saw_flop_n),
    percent_field("wsd_pct", "W$SD", &PlayerStats::wsd_pct, &StatCounts::won_showdown_n,
                  &StatCounts::showdown_n),
    count_field("vpip_n", &PlayerStats::vpip_n, &StatCounts::vpip_n),
    count_field("pfr_n", &PlayerStats::pfr_n, &StatCounts::pfr_n),
    count_field("three_bet_n", &PlayerStats::three_bet_n, &StatCounts::three_bet_n),
    count_field("three_bet_opp", &PlayerStats::three_bet_opp, &StatCounts::three_bet_opp),
    count_field("cbet_n", &PlayerStats::cbet_n, &StatCounts::cbet_n),
    count_field("cbet_opp", &PlayerStats::cbet_opp, &StatCounts::cbet_opp),
    count_field("fold_cbet_n", &PlayerStats::fold_cbet_n, &StatCounts::fold_cbet_n),
    count_field("fold_cbet_opp", &PlayerStats::fold_cbet_opp, &StatCounts::fold_cbet_opp),
    count_field("saw_flop_n", &PlayerStats::saw_flop_n, &StatCounts::saw_flop_n),
    count_field("showdown_n", &PlayerStats::showdown_n, &StatCounts::showdown_n),
    count_field("won_showdown_n", &PlayerStats::won_showdown_n, &StatCounts::won_showdown_n),
    money_field(count_field("total_rake_cents", &PlayerStats::total_rake_cents,
                            &StatCounts::rake_cents),
                "total_rake_cents_by_currency"),
    money_field(per_hand_field("rake_per_hand_cents", &PlayerStats::rake_per_hand_cents),
                "rake_per_hand_cents_by_currency"),
    percent_field("wwsf_pct", "", &PlayerStats::wwsf_pct, &StatCounts::wwsf_n,
                  &StatCounts::saw_flop_n),
    percent_field("fold_to_3bet_pct", "", &PlayerStats::fold_to_3bet_pct,
                  &StatCounts::fold_3bet_n, &StatCounts::fold_3bet_opp),
    per_hand_field("bb_100", &PlayerStats::bb_100),
    count_field("wwsf_n", &PlayerStats::wwsf_n, &StatCounts::wwsf_n),
    count_field("fold_3bet_n", &PlayerStats::fold_3bet_n, &StatCounts::fold_3bet_n),
    count_field("fold_3bet_opp", &PlayerStats::fold_3bet_opp, &StatCounts::fold_3bet_opp),
    percent_field("cold_call_pct", "", &PlayerStats::cold_call_pct, &StatCounts::cold_call_n,
                  &StatCounts::cold_call_opp),
    percent_field("call_2bet_pct", "", &PlayerStats::call_2bet_pct, &StatCounts::call_2bet_n,
                  &StatCounts::call_2bet_opp),
    percent_field("squeeze_pct", "", &PlayerStats::squeeze_pct, &StatCounts::squeeze_n,
                  &StatCounts::squeeze_opp),
    percent_field("cold_4bet_pct", "", &PlayerStats::cold_4bet_pct, &StatCounts::cold_4bet_n,
                  &StatCounts::cold_4bet_opp),
    count_field("cold_call_n", &PlayerStats::cold_call_n, &StatCounts::cold_call_n),
    count_field("cold_call_opp", &PlayerStats::cold_call_opp, &StatCounts::cold_call_opp),
    count_field("call_2bet_n", &PlayerStats::call_2bet_n, &StatCounts::call_2bet_n),
    count_field("call_2bet_opp", &PlayerStats::call_2bet_opp, &StatCounts::call_2bet_opp),
    count_field("squeeze_n", &PlayerStats::squeeze_n, &StatCounts::squeeze_n),
    count_field("squeeze_opp", &PlayerStats::squeeze_opp, &StatCounts::squeeze_opp),
    count_field("cold_4bet_n", &PlayerStats::cold_4bet_n, &StatCounts::cold_4bet_n),
    count_field("cold_4bet_opp", &PlayerStats::cold_4bet_opp, &StatCounts::cold_4bet_opp),
}};
// clang-format on

// The field whose key is `key`, or nullptr.
constexpr const StatField* find_stat_field(std::string_view key) {
  for (const StatField& f : kStatFields)
    if (f.key == key) return &f;
  return nullptr;
}
// The field of the fractional member `value`; every member of PlayerStats has one (a missing
// one is an error when compiled in a constant expression, and throws std::logic_error else).
constexpr const StatField& stat_field(double PlayerStats::*value) {
  for (const StatField& f : kStatFields)
    if (f.value == value) return f;
  throw std::logic_error("a PlayerStats member missing from kStatFields");
}

// Adds one hand, its money only when `money` counts it; requires `player` to be seated in it.
void tally_hand(const Hand& hand, Name player, StatCounts& counts, MoneyScope money = {});
// Adds the counts of another (disjoint) list; -= takes away the counts of a sub-list.
StatCounts& operator+=(StatCounts& a, const StatCounts& b);
StatCounts& operator-=(StatCounts& a, const StatCounts& b);
// The statistics of `player` from his counts.
PlayerStats finish_stats(std::string player, const StatCounts& counts);

// The statistics of `player` over the hands he is seated in (others are skipped; a hand
// listed twice counts twice), the money over those of them whose money `money` counts.
PlayerStats compute_player_stats(HandList hands, std::string_view player, MoneyScope money = {});
// The settings key under which the user's screen name is saved.
inline constexpr std::string_view kHeroNameSetting = "hero_name";
// Who the hero of `hands` is, the one rule for the whole system: `saved` (the saved screen
// name) when it is not empty, else the hero of the first hand of the list that names one, else
// "".
std::string choose_hero(std::string_view saved, HandList hands);
// One record per seated player other than `hero` with at least `min_hands` hands, most hands
// first (ties by name). Groups the hands by player once, so its cost grows with the hands, not
// with opponents × hands; uses up to four threads for large lists. The money is counted as
// compute_player_stats counts it.
std::vector<PlayerStats> opponent_stats(HandList hands, std::string_view hero,
                                        int64_t min_hands = 1, MoneyScope money = {});

// The six-handed position labels, in the row order of the per-position tables and charts.
inline constexpr std::array<std::string_view, 6> kSixMaxPositions = {"EP",  "MP", "CO",
                                                                     "BTN", "SB", "BB"};

// One position of stats_by_position.
struct PositionStats {
  std::string_view position;  // one of kSixMaxPositions
  PlayerStats stats;
};
// The statistics of `player` over the hands he played at each of the six-handed positions, in
// kSixMaxPositions order, only the positions he played (the hands grouped in one pass); the
// money as compute_player_stats counts it.
std::vector<PositionStats> stats_by_position(HandList hands, std::string_view player,
                                             MoneyScope money = {});

// Whether the record is in its per-currency form (its money in two or more currencies).
inline bool money_per_currency(const PlayerStats& stats) {
  return !stats.money_by_currency.empty();
}
// The money field `field` of the per-currency form as a JSON object: per currency of
// money_by_currency, in its order, the currency code and the field's value over that currency's
// hands alone. Requires a money field.
nlohmann::ordered_json by_currency_json(const PlayerStats& stats, const StatField& field);

// The record's JSON form: every field of kStatFields under its key, in that order; in the
// per-currency form without the money fields, which follow the others under their
// per-currency keys (by_currency_json), in field order.
nlohmann::ordered_json to_json(const PlayerStats& stats);

// 100 × n / d, 0.0 when d is 0.
double percent(int64_t n, int64_t d);
// n / d, 0.0 when d is 0.
double ratio(int64_t n, int64_t d);

}  // namespace feltwise
