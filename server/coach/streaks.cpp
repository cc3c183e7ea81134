/*
 * Daily review streak arithmetic over the stored count, best and last-review date. local_date
 * turns an instant into a local calendar date, and parse_review_date and format_review_date
 * convert "YYYY-MM-DD" text. compute_streak derives the displayed state without writing anything.
 * record_review returns the new state and the settings the caller must store.
 */
#include "coach/streaks.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

namespace feltwise {
namespace {

namespace chr = std::chrono;

// Whole calendar days from `from` to `to` (negative when `to` is earlier).
int64_t days_between(chr::year_month_day from, chr::year_month_day to) {
  // Converting both dates to sys_days counts whole days, so month and year boundaries behave like
  // any other day.
  return (chr::sys_days(to) - chr::sys_days(from)).count();
}

// Reads exactly `n` ASCII digits of `s` from `pos`.
std::optional<int> digits(std::string_view s, size_t pos, size_t n) {
  // Callers must keep pos + n within s; with at most four digits, v cannot overflow.
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

}  // namespace

chr::year_month_day local_date(chr::system_clock::time_point t) {
  const std::time_t secs = chr::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);  // reads TZ (tzset) like every C library time conversion
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  return chr::year_month_day{chr::year{tm.tm_year + 1900},
                             chr::month{static_cast<unsigned>(tm.tm_mon + 1)},
                             chr::day{static_cast<unsigned>(tm.tm_mday)}};
}

std::optional<chr::year_month_day> parse_review_date(std::string_view text) {
  // The length and dash checks come first, so digits never reads past the end.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto y = digits(text, 0, 4);
  const auto m = digits(text, 5, 2);
  const auto d = digits(text, 8, 2);
  if (!y || !m || !d) return std::nullopt;
  const chr::year_month_day date{chr::year{*y}, chr::month{static_cast<unsigned>(*m)},
                                 chr::day{static_cast<unsigned>(*d)}};
  // ok() rejects impossible dates such as month 13 or February 30.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string format_review_date(chr::year_month_day date) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return buf;
}

StreakState compute_streak(int64_t current, int64_t best, std::string_view last_review,
                           chr::year_month_day today) {
  const auto last = parse_review_date(last_review);
  if (!last) return StreakState{0, best, "", false, false};
  const int64_t gap = days_between(*last, today);
  // A gap of 0 means reviewed today, and a gap of 1 keeps the streak alive until today ends. A
  // negative gap (future date) also lands here unchanged.
  if (gap <= 1) return StreakState{current, best, std::string(last_review), gap == 0, false};
  // Only the displayed count drops to 0; nothing is written, so the stored best survives.
  return StreakState{0, best, std::string(last_review), false, true};
}

ReviewOutcome record_review(int64_t current, int64_t best, std::string_view last_review,
                            chr::year_month_day today) {
  const auto last = parse_review_date(last_review);
  if (last && days_between(*last, today) == 0) {
    return ReviewOutcome{StreakState{current, best, std::string(last_review), true, false}, {}};
  }
  // Example: current 4 with a review yesterday gives 5 and best max(3, 5) = 5; any other case
  // restarts at 1.
  const int64_t next = last && days_between(*last, today) == 1 ? current + 1 : 1;
  ReviewOutcome out;
  out.state = StreakState{next, std::max(best, next), format_review_date(today), true, false};
  out.writes = {{"streak_count", std::to_string(out.state.current)},
                {"streak_best", std::to_string(out.state.best)},
                {"streak_last_review", out.state.last_review}};
  return out;
}

std::string_view streak_emoji(int64_t streak) {
  if (streak <= 0) return "\u26AA";
  if (streak <= 2) return "\U0001F525";
  if (streak <= 6) return "\U0001F525\U0001F525";
  if (streak <= 13) return "\U0001F525\U0001F525\U0001F525";
  if (streak <= 29) return "\u26A1";
  return "\U0001F451";
}

nlohmann::ordered_json to_json(const StreakState& s) {
  return {{"current", s.current},
          {"best", s.best},
          {"last_review", s.last_review},
          {"reviewed_today", s.reviewed_today},
          {"streak_broken", s.streak_broken}};
}

}  // namespace feltwise
