/*
 * Converts between calendar dates and second counts of ET wall clock, and writes the header stamps
 * and file dates. days_from_civil and civil_from_days are inverse day counts. floor_div keeps
 * times before 1970 on the earlier day. With `cet`, the stamp and file date are shifted by
 * kCetAheadOfEt before converting.
 */
#include "clock.h"

#include "text_out.h"

namespace feltwise::gen {
namespace {

struct Civil {
  int year;
  unsigned month, day;
};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t days_from_civil(int y, unsigned m, unsigned d) {
  // January and February count as months of the year before, so a leap day ends the counted year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

Civil civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // Adds back the year that January and February were moved into.
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

// Rounds toward minus infinity: floor_div(-1, 86400) is -1, not 0, so that second reads 1969-12-31
// 23:59:59.
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

EtSeconds et_time(int year, int month, int day, int hour) {
  return days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
         hour * 3600;
}

void append_wall_time(std::string& out, EtSeconds t) {
  const int64_t days = floor_div(t, 86400);
  // Always 0 to 86399, since the days were floored.
  const int64_t secs = t - days * 86400;
  const Civil c = civil_from_days(days);
  append_uint(out, static_cast<uint64_t>(c.year));
  out.push_back('/');
  append_2digits(out, c.month);
  out.push_back('/');
  append_2digits(out, c.day);
  out.push_back(' ');
  append_uint(out, static_cast<uint64_t>(secs / 3600));
  out.push_back(':');
  append_2digits(out, static_cast<unsigned>(secs / 60 % 60));
  out.push_back(':');
  append_2digits(out, static_cast<unsigned>(secs % 60));
}

void append_stamp(std::string& out, EtSeconds t, bool cet) {
  if (cet) {
    append_wall_time(out, t + kCetAheadOfEt);
    out.append(" CET [");
    append_wall_time(out, t);
    out.append(" ET]");
  } else {
    append_wall_time(out, t);
    out.append(" ET");
  }
}

void append_file_date(std::string& out, EtSeconds t, bool cet) {
  // With `cet`, 20:00 ET falls on the next day (02:00 CET), and that later date is written.
  const Civil c = civil_from_days(floor_div(t + (cet ? kCetAheadOfEt : 0), 86400));
  append_uint(out, static_cast<uint64_t>(c.year));
  append_2digits(out, c.month);
  append_2digits(out, c.day);
}

}  // namespace feltwise::gen
