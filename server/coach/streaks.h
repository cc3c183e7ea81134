// streaks: the daily review streak, as pure date arithmetic over the three stored values
// (the running count, the best count and the date of the last review).
//
// The store keeps the values as the settings "streak_count", "streak_best" and
// "streak_last_review"; the caller reads them, passes them in, and writes back the settings
// that record_review returns. Days are calendar days of the machine's local time zone
// (the TZ environment variable, as the C library reads it), so a streak follows the user's
// midnight rather than UTC's; two dates a day apart are one day apart whatever the length of
// that day (daylight-saving changes included).
//
// Threading: pure functions, except that local_date reads the process's time-zone setting;
// thread-safe as long as nobody changes TZ concurrently.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace feltwise {

struct StreakState {
  int64_t current = 0;      // the running streak in days
  int64_t best = 0;         // the best streak ever
  std::string last_review;  // "YYYY-MM-DD", empty when never reviewed
  bool reviewed_today = false;
  bool streak_broken = false;
  friend bool operator==(const StreakState&, const StreakState&) = default;
};

// The new state after a review, and the settings to write (key to text value); `writes` is
// empty when nothing changes.
struct ReviewOutcome {
  StreakState state;
  std::map<std::string, std::string> writes;
};

// The calendar date of the instant `t` in the machine's local time zone.
std::chrono::year_month_day local_date(
    std::chrono::system_clock::time_point t = std::chrono::system_clock::now());

// `text` read as a date "YYYY-MM-DD" (four-digit year, two-digit month and day, a real
// calendar date, nothing around it); nothing otherwise.
std::optional<std::chrono::year_month_day> parse_review_date(std::string_view text);
// `date` as "YYYY-MM-DD".
std::string format_review_date(std::chrono::year_month_day date);

// The streak as shown on `today` from the stored values; changes nothing. A last review two or
// more days back shows 0 and streak_broken, the stored best intact; an unreadable last review
// counts as never.
StreakState compute_streak(int64_t current, int64_t best, std::string_view last_review,
                           std::chrono::year_month_day today = local_date());

// Records a review on `today`: the streak grows by one day after a review yesterday, stays
// after one today (nothing to write) and restarts at 1 otherwise (also after a last review
// in the future). The returned state is always reviewed today and not broken.
ReviewOutcome record_review(int64_t current, int64_t best, std::string_view last_review,
                            std::chrono::year_month_day today = local_date());

// The badge of a streak: "⚪" for 0 (and below), "🔥" for 1-2, "🔥🔥" for 3-6, "🔥🔥🔥" for
// 7-13, "⚡" for 14-29, "👑" from 30.
std::string_view streak_emoji(int64_t streak);

// The JSON form of a state, its fields in order.
nlohmann::ordered_json to_json(const StreakState& state);

}  // namespace feltwise
