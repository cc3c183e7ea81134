// baselines: the band tables, the table choice by seat count and the deviations.
#include "coach/baselines.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace feltwise {
namespace {

// The entry of the PlayerStats member `stat`: its key and its display name from kStatFields.
BandEntry band(double PlayerStats::*stat, double low, double high, std::string note) {
  // stat_field resolves the member pointer to its kStatFields entry. The band's stat is set to the
  // label, not the key, so entry_by_stat matches display names while find_deviations reads values
  // through the key.
  const StatField& f = stat_field(stat);
  return {f.key, {std::string(f.label), low, high, std::move(note)}};
}

using S = PlayerStats;

// Six-max bands, one per graded statistic. A value inside [low, high] yields no deviation; the
// note travels unchanged into each Deviation.
const std::array<BandEntry, 8> kSixmax = {{
    band(&S::vpip_pct, 20.0, 26.0, "hands played; too low = nitty/missing value, too high = loose"),
    band(&S::pfr_pct, 16.0, 22.0, "preflop raise; should track close under VPIP"),
    band(&S::three_bet_pct, 6.0, 10.0,
         "reraise %; too low = exploitable/passive, too high = spewy"),
    band(&S::cbet_flop_pct, 55.0, 72.0,
         "continuation bet; too low = giving up, too high = over-bluffing"),
    band(&S::fold_to_cbet_pct, 40.0, 55.0,
         "too high = over-folding flops, too low = calling station"),
    band(&S::wtsd_pct, 24.0, 30.0,
         "went to showdown; too low = over-folding, too high = too curious"),
    band(&S::wsd_pct, 48.0, 56.0, "won at showdown; low = showing down too weak"),
    band(&S::aggression_factor, 2.0, 4.0,
         "postflop bet+raise / call; low = passive, very high = maniacal"),
}};

// Full-ring bands have the same eight statistics in the same order as kSixmax, with tighter
// preflop ranges.
const std::array<BandEntry, 8> kFullring = {{
    band(&S::vpip_pct, 14.0, 20.0,
         "hands played; FR is tighter than 6max \u2014 fewer playable hands"),
    band(&S::pfr_pct, 12.0, 18.0, "preflop raise; should track close under VPIP"),
    band(&S::three_bet_pct, 5.0, 8.0, "reraise %; FR 3-bets are tighter \u2014 mostly value"),
    band(&S::cbet_flop_pct, 55.0, 70.0, "continuation bet; similar to 6max postflop"),
    band(&S::fold_to_cbet_pct, 40.0, 55.0,
         "too high = over-folding flops, too low = calling station"),
    band(&S::wtsd_pct, 24.0, 30.0, "went to showdown; FR and 6max are similar postflop"),
    band(&S::wsd_pct, 48.0, 56.0, "won at showdown; low = showing down too weak"),
    band(&S::aggression_factor, 2.0, 4.0,
         "postflop bet+raise / call; low = passive, very high = maniacal"),
}};

// The narrowest band width used as a divisor, so a zero-width band cannot divide by zero.
constexpr double kMinWidth = 0.000001;

}  // namespace

const BandTable kSixmaxBaselines{kSixmax};
const BandTable kFullringBaselines{kFullring};

// Only keys present in the six-max table are accepted, so both tables must grade the same fields.
// Any other key throws invalid_argument instead of reading an arbitrary member.
double stat_field_value(const PlayerStats& stats, std::string_view field) {
  for (const BandEntry& entry : kSixmaxBaselines) {
    if (entry.field == field) return stats.*find_stat_field(field)->value;
  }
  throw std::invalid_argument("not a graded statistic: " + std::string(field));
}

// Matches on the band's display label and returns nullptr when no entry carries it. The pointer
// stays valid because the tables are namespace-scope arrays.
const BandEntry* entry_by_stat(BandTable table, std::string_view stat) {
  for (const BandEntry& e : table)
    if (e.band.stat == stat) return &e;
  return nullptr;
}

BandTable baselines_for_hands(HandList hands) {
  std::vector<int32_t> seats;
  seats.reserve(hands.size());
  // Hands with no known seat count (zero or negative) take no part in the vote.
  for (const Hand* h : hands) {
    if (h->max_seats() > 0) seats.push_back(h->max_seats());
  }
  if (seats.empty()) return kSixmaxBaselines;
  std::sort(seats.begin(), seats.end());
  const size_t mid = seats.size() / 2;
  // For an even count, the two middle values are averaged: seats {6, 6, 9, 9} give (6 + 9) / 2 =
  // 7.5, so full ring is chosen, while {6, 6, 9} gives 6, so six-max.
  const double median = seats.size() % 2 == 1
                            ? static_cast<double>(seats[mid])
                            : (static_cast<double>(seats[mid - 1]) + seats[mid]) / 2.0;
  return median >= 7.0 ? kFullringBaselines : kSixmaxBaselines;
}

std::vector<Deviation> find_deviations(const PlayerStats& stats, BandTable table) {
  // An empty table falls back to six-max, so callers can pass a default-constructed BandTable.
  if (table.empty()) table = kSixmaxBaselines;
  std::vector<Deviation> out;
  for (const BandEntry& entry : table) {
    const Band& band = entry.band;
    const double value = stat_field_value(stats, entry.field);
    const double width = std::max(band.high - band.low, kMinWidth);
    std::string direction;
    double distance = 0.0;
    // Both bounds are inclusive. A value equal to low or high counts as inside the band and is
    // skipped.
    if (value < band.low) {
      direction = "below";
      distance = band.low - value;
    } else if (value > band.high) {
      direction = "above";
      distance = value - band.high;
    } else {
      continue;
    }
    // Severity is the distance in band widths, capped at 1. A VPIP of 30 against 20–26 gives 4 / 6
    // ≈ 0.67, and a VPIP of 35 gives 9 / 6, which is capped to 1.0.
    out.push_back(Deviation{band.stat, value, band.low, band.high, std::move(direction),
                            std::min(distance / width, 1.0), band.note});
  }
  // The sort is stable, so deviations with equal severity, such as several capped at 1.0, keep the
  // table's order.
  std::stable_sort(out.begin(), out.end(),
                   [](const Deviation& a, const Deviation& b) { return a.severity > b.severity; });
  return out;
}

}  // namespace feltwise
