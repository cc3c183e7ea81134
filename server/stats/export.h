// export: the user's data as files to take away — a CSV table of the hands seen from the hero's
// side, a CSV table of the statistics of the hero and of every opponent, and the full hand
// records as JSON with a summary record for its head.
//
// The tables and the records are written as a stream of text pieces to a sink, a few tens of
// kilobytes at a time, so that a million hands are never held as one text beside the caller's
// own copy. CSV: fields separated by ",", rows ended by CR LF, a field quoted only when it
// holds a comma, a double quote, CR or LF; a text field (a name, a table, a position…) that
// begins with "=", "+", "-", "@", tab or CR written behind a "'", so that a spreadsheet shows
// it as text instead of running it as a formula (numbers are written as they are: a loss
// stays -150); booleans "True"/"False"; fractional numbers in the shortest form that reads
// back to the same double (format_float).
//
// Threading: pure functions; thread-safe. The sink is called on the caller's thread. A sink
// may throw to stop an export (its reader has gone): the export ends with that exception at
// once and calls the sink no more.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "hand/hand_list.h"

namespace feltwise {

// Receives the pieces of an export in order; their concatenation is the export's text.
using TextSink = std::function<void(std::string_view)>;

// The head of the JSON export.
struct ExportSummary {
  std::string exported_at;  // ISO-8601 UTC with whole seconds and "+00:00"
  std::string hero;
  int64_t total_hands = 0;      // hands in the list
  int64_t hero_hands = 0;       // hands in which the hero is seated
  int64_t total_net_cents = 0;  // the hero's net over those of them in `currency`
  double total_net_dollars = 0.0;
  std::string currency;  // the money's currency: money_currency (stats/currency.h) of the list
  friend bool operator==(const ExportSummary&, const ExportSummary&) = default;
};

// Writes the hands table of `hands` to `sink`: one row per hand, with the hero's position, net
// result and showdown when `hero` is given and seated (empty, 0, 0.0 and False otherwise), and
// the hand's currency last.
void export_hands_csv(HandList hands, std::string_view hero, const TextSink& sink);

// Writes the statistics table to `sink`: the hero's row (player "{hero} (hero)", over the hands
// he is seated in), then one row per opponent of the list's hero, most hands first. The money
// column takes in the hands of the hero's money currency (money_currency of stats/currency.h).
void export_stats_csv(HandList hands, std::string_view hero, const TextSink& sink);

// Writes the readable records of `hands` (hand_record_json) to `sink` as one JSON array
// indented by two spaces per level, non-ASCII text unescaped.
void export_hands_json(HandList hands, const TextSink& sink);

// The summary record of `hands` for `hero`, stamped with `now`.
ExportSummary export_summary(
    HandList hands, std::string_view hero,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The summary's JSON form, keys in field order.
nlohmann::ordered_json to_json(const ExportSummary& summary);

}  // namespace feltwise
