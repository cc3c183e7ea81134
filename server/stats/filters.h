// filters: the dashboard's hand filter — the hero's position, a stake range, a range of local
// calendar days, the pot type and the currency — and the selection of the hands that pass it.
//
// Dates: a hand's Eastern-time stamp is read as a wall-clock time of America/New_York (daylight
// saving included, from the system's time-zone database) and converted to the calendar date of
// the computer's local time zone as the C library sees it: the `TZ` environment variable when
// set, else the system setting. Filtering keeps no state between calls.
//
// Threading: pure functions; thread-safe as long as no thread changes `TZ` meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand_list.h"

namespace feltwise {

// The dashboard's selectors; each field's empty value sets no constraint.
struct HandFilter {
  std::set<std::string, std::less<>> positions;  // the hero's position label must be one of them
  int64_t min_bb_cents = 0;                      // the big blind must be at least this, when set
  int64_t max_bb_cents = 0;                      // the big blind must be at most this, when set
  std::string date_from;  // first local calendar day ("2026/06/25" or "2026-06-25")
  std::string date_to;    // last local calendar day, likewise
  std::string pot_type;   // "limped", "srp" or "3bet"
  std::string currency;   // the hand's currency, compared exactly ("USD", "EUR" …)

  // Whether every field has its empty value.
  bool is_empty() const;
  friend bool operator==(const HandFilter&, const HandFilter&) = default;
};

// The filter parameters of a query string, already typed (the integers checked by the caller).
struct FilterQuery {
  std::string positions;  // labels separated by commas
  int64_t min_bb = 0;     // big blind in cents
  int64_t max_bb = 0;
  std::string date_from;
  std::string date_to;
  std::string pot_type;
  std::string currency;
};

// "limped" (no preflop raise, a walk included), "srp" (one) or "3bet" (two or more).
std::string_view pot_type_of(const Hand& hand);

// Whether `hand` passes `filter` with `hero` as the hero's screen name.
bool matches(const Hand& hand, std::string_view hero, const HandFilter& filter);

// The hands of `hands` that pass `filter`, in input order; every hand when the filter is empty.
// Converts each distinct Eastern hour once per call, so a million hands stay cheap.
std::vector<const Hand*> filter_hands(HandList hands, std::string_view hero,
                                      const HandFilter& filter);

// The filter of the query parameters: positions split at commas with empty pieces dropped
// (pieces not trimmed), dates unchanged, a pot type other than the three known ones dropped,
// the currency upper-cased (currency_code of stats/currency.h).
HandFilter build_filter(const FilterQuery& query);

// The local calendar date "YYYY/MM/DD" of a hand stamp: "" for an empty stamp; the text before
// the stamp's first blank when it cannot be read or converted.
std::string hand_local_date(std::string_view datetime_et);

// A date as the filter compares it: every "/" and "-" removed, blanks trimmed, the first eight
// characters kept ("2026/06/25" and "2026-06-25" both give "20260625").
std::string date_key(std::string_view date);

}  // namespace feltwise
