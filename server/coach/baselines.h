// baselines: the healthy ranges ("bands") of a winning small-stakes No-Limit Hold'em cash
// player's statistics, the rule that picks the 6-max or full-ring table from the hands' table
// sizes, and the deviations of a player's statistics from their bands, worst first.
//
// The tables are fixed data. Their entry order matters: deviations of equal severity and the
// report card's grades follow it. Both tables hold the same eight statistics in the same order,
// each with its key and display name ("VPIP", "3-Bet" …) from kStatFields (stats/stats.h), so a
// display name identifies the field in either.
//
// Threading: immutable data and pure functions; thread-safe.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand_list.h"
#include "stats/stats.h"

namespace feltwise {

// One healthy range.
struct Band {
  std::string stat;   // display name; ties a deviation back to its band
  double low = 0.0;   // inclusive
  double high = 0.0;  // inclusive
  std::string note;   // one line shown with the grade or leak
};

// One table entry: the PlayerStats field it grades and its band.
struct BandEntry {
  std::string_view field;  // its key in kStatFields, e.g. "vpip_pct"
  Band band;
};
using BandTable = std::span<const BandEntry>;

// One statistic outside its band.
struct Deviation {
  std::string stat;
  double value = 0.0;  // unrounded
  double low = 0.0;
  double high = 0.0;
  std::string direction;  // "below" or "above"
  double severity = 0.0;  // band widths outside the band, capped at 1
  std::string note;
};

// The default table (6-max) and the table of 7 or more seats.
extern const BandTable kSixmaxBaselines;
extern const BandTable kFullringBaselines;

// The value of the PlayerStats field whose key is `field`, one of the eight graded fields (those
// of the band tables). Throws std::invalid_argument for another key.
double stat_field_value(const PlayerStats& stats, std::string_view field);

// The table for `hands`: full ring when the median of their positive max_seats is 7 or more,
// else (also for no hands or no positive seat counts) 6-max.
BandTable baselines_for_hands(HandList hands);

// The entry of `table` whose band has the display name `stat`, or null: how a Deviation (which
// carries the display name) is tied back to its field.
const BandEntry* entry_by_stat(BandTable table, std::string_view stat);

// The statistics of `stats` outside their band in `table` (6-max when empty), worst first;
// equal severities keep table order.
std::vector<Deviation> find_deviations(const PlayerStats& stats, BandTable table = {});

}  // namespace feltwise
