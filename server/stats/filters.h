// filters: the dashboard's hand filter — the hero's position, a stake range, a range of local
// calendar days, the pot type, the currency and the game — the selection of the hands that pass
// it, and the games and stakes the hero's hands offer to choose from.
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
  std::string game;       // the hand's game label (game_of), compared exactly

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
  std::string game;  // a game label ("Hold'em NL")
};

// "limped" (no preflop raise, a walk included), "srp" (one) or "3bet" (two or more).
std::string_view pot_type_of(const Hand& hand);

// The game label of a hand's variant text: the game followed by its betting structure, written
// "NL" for "No Limit", "PL" for "Pot Limit" and "Limit" for "Limit" or "Fixed Limit" ("Hold'em
// No Limit" gives "Hold'em NL", "Omaha Hi/Lo Pot Limit" gives "Omaha Hi/Lo PL"); a variant
// without one of those endings is its own label, blanks trimmed.
std::string game_of(std::string_view variant);

// Whether `hand` passes `filter` with `hero` as the hero's screen name.
bool matches(const Hand& hand, std::string_view hero, const HandFilter& filter);

// The hands of `hands` that pass `filter`, in input order; every hand when the filter is empty.
// Converts each distinct Eastern hour once per call, so a million hands stay cheap.
std::vector<const Hand*> filter_hands(HandList hands, std::string_view hero,
                                      const HandFilter& filter);

// The filter of the query parameters: positions split at commas with empty pieces dropped
// (pieces not trimmed), dates and the game unchanged, a pot type other than the three known
// ones dropped, the currency upper-cased (currency_code of stats/currency.h).
HandFilter build_filter(const FilterQuery& query);

// One game of the hero's hands and his number of hands in it.
struct GameHands {
  std::string game;  // game_of the hands' variant
  int64_t hands = 0;
  friend bool operator==(const GameHands&, const GameHands&) = default;
};

// One stake of the hero's hands: a big blind in one currency, the small blind most of those
// hands were dealt with (the smaller one of a tie), and his number of hands at it.
struct StakeHands {
  std::string currency;  // the hands' currency word, "" for hands without one
  int64_t sb_cents = 0;
  int64_t bb_cents = 0;
  int64_t hands = 0;
  friend bool operator==(const StakeHands&, const StakeHands&) = default;
};

// What the filter bar may offer for the hero's hands.
struct FilterOptions {
  std::vector<GameHands> games;    // most hands first, equal counts by label
  std::vector<StakeHands> stakes;  // by currency word, then big blind ascending
  int64_t most_seats = 0;          // the most seats dealt in one of his hands; 0 without hands
};

// The games, stakes and largest table of the hands `hero` is seated in; empty without a hero
// or hands. Counts each hand once, so a million hands stay cheap.
FilterOptions filter_options(HandList hands, std::string_view hero);

// The local calendar date "YYYY/MM/DD" of a hand stamp: "" for an empty stamp; the text before
// the stamp's first blank when it cannot be read or converted.
std::string hand_local_date(std::string_view datetime_et);

// A date as the filter compares it: every "/" and "-" removed, blanks trimmed, the first eight
// characters kept ("2026/06/25" and "2026-06-25" both give "20260625").
std::string date_key(std::string_view date);

}  // namespace feltwise
