#include "hand/play_order.h"

#include <algorithm>
#include <string>

namespace feltwise {
namespace {

// The ASCII blanks: space, tab, line feed, vertical tab, form feed, carriage return.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Reads `min`..`max` ASCII digits at the front of `s` into `value`, consuming them.
bool take_number(std::string_view& s, size_t min, size_t max, int& value) {
  size_t n = 0;
  value = 0;
  while (n < s.size() && n < max && is_digit(s[n])) value = value * 10 + (s[n++] - '0');
  if (n < min || (n < s.size() && is_digit(s[n]))) return false;
  s.remove_prefix(n);
  return true;
}

bool take_char(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap_year(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to the proleptic Gregorian date y-m-d (civil-from-days inverted, after
// H. Hinnant's chrono algorithms).
int64_t days_from_civil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Exactly "Y/M/D h:m:s" or "Y/M/D h:m": a four-digit year from 0001, month, day and hour of
// one or two digits, minutes and seconds of two; one blank between date and time; a real
// calendar date and a time from 0:00:00 to 23:59:59 (no leap second).
std::optional<WallSeconds> read_date_time(std::string_view s) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!take_number(s, 4, 4, year) || !take_char(s, '/') || !take_number(s, 1, 2, month) ||
      !take_char(s, '/') || !take_number(s, 1, 2, day) || !take_char(s, ' ') ||
      !take_number(s, 1, 2, hour) || !take_char(s, ':') || !take_number(s, 2, 2, minute))
    return std::nullopt;
  if (take_char(s, ':') && !take_number(s, 2, 2, second)) return std::nullopt;
  if (!s.empty()) return std::nullopt;
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) ||
      hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// The Eastern stamp as written on a computer set to Eastern Time: every " ET" removed (left to
// right, as found), blanks trimmed, then a date and time.
std::optional<WallSeconds> read_eastern(std::string_view stamp) {
  constexpr size_t kStackChars = 64;
  char stack[kStackChars];
  std::string heap;
  char* out = stack;
  if (stamp.size() > kStackChars) {
    heap.resize(stamp.size());
    out = heap.data();
  }
  const char* in = stamp.data();
  const size_t len = stamp.size();
  size_t n = 0;
  for (size_t i = 0; i < len;) {
    if (in[i] == ' ' && i + 2 < len && in[i + 1] == 'E' && in[i + 2] == 'T') {
      i += 3;
    } else {
      out[n++] = in[i++];
    }
  }
  return read_date_time(trim_blanks(std::string_view(out, n)));
}

// The stamp of a computer set to another zone: "{local date-time} {ZONE} [{date-time} ET]",
// the zone one word of letters, single blanks as shown; read from the bracketed Eastern part.
// The local part must be a readable date and time too, so that only the client's own form
// qualifies.
std::optional<WallSeconds> read_bracketed(std::string_view stamp) {
  constexpr std::string_view kClose = " ET]";
  const std::string_view s = trim_blanks(stamp);
  if (s.size() < kClose.size() || s.substr(s.size() - kClose.size()) != kClose) return std::nullopt;
  const size_t open = s.find(" [");
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view local = s.substr(0, open);
  const std::string_view eastern = s.substr(open + 2, s.size() - kClose.size() - (open + 2));
  const size_t blank = local.rfind(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view zone = local.substr(blank + 1);
  if (zone.empty() || !std::all_of(zone.begin(), zone.end(), is_letter)) return std::nullopt;
  if (!read_date_time(local.substr(0, blank))) return std::nullopt;
  return read_date_time(eastern);
}

}  // namespace

// The forms read, strictly, since a stamp misread would silently move a hand in the order of
// play or split or merge sessions:
// - the date: a four-digit year from 0001, then month and day of one or two digits, "/"
//   between them, a real calendar date (proleptic Gregorian leap years);
// - one space, then the time: hours of one or two digits (0-23), minutes and seconds of two
//   (0-59, no leap second), the seconds optional;
// - blanks are the ASCII space, tab and line-end characters; only those around the whole
//   text are trimmed, and " ET" is removed wherever it occurs, so "...21:04:33 ET ET" reads and
//   "...21:04:33 EET" or "...21:04:33 EST" does not;
// - the bracketed form needs both of its date-times readable, a zone word of ASCII letters
//   and single spaces exactly as "{date-time} {ZONE} [{date-time} ET]", nothing after "]".
// Every other text (other digits, separators, a two-word zone, text after the time) is
// unreadable.
std::optional<WallSeconds> read_stamp(std::string_view stamp) {
  // A stamp ending in "]" keeps it when " ET" is removed, so only the bracketed form can read it.
  const std::string_view trimmed = trim_blanks(stamp);
  if (!trimmed.empty() && trimmed.back() == ']') return read_bracketed(trimmed);
  return read_eastern(stamp);
}

bool hand_id_less(std::string_view a, std::string_view b) {
  // Hand ids are runs of digits: without leading zeros, a shorter run is a smaller number and
  // runs of one length compare as text.
  const auto strip = [](std::string_view s) {
    const size_t first = s.find_first_not_of('0');
    return first == std::string_view::npos ? s.substr(s.size()) : s.substr(first);
  };
  if (std::all_of(a.begin(), a.end(), is_digit) && std::all_of(b.begin(), b.end(), is_digit)) {
    const std::string_view x = strip(a), y = strip(b);
    if (x.size() != y.size()) return x.size() < y.size();
    if (x != y) return x < y;
  }
  return a < b;
}

bool stamp_before(std::string_view a, std::string_view b) {
  const int64_t ta = read_stamp(a).value_or(PlayKey::kUnreadable);
  const int64_t tb = read_stamp(b).value_or(PlayKey::kUnreadable);
  if (ta != tb) return ta < tb;
  return ta == PlayKey::kUnreadable && a < b;
}

PlayKey play_key(const Hand* hand) {
  return {read_stamp(hand->datetime_et()).value_or(PlayKey::kUnreadable), hand};
}

bool key_before(const PlayKey& a, const PlayKey& b) {
  if (a.seconds != b.seconds) return a.seconds < b.seconds;
  const std::string_view sa = a.hand->datetime_et(), sb = b.hand->datetime_et();
  if (sa != sb) return sa < sb;
  return hand_id_less(a.hand->hand_id(), b.hand->hand_id());
}

bool played_before(const Hand& a, const Hand& b) { return key_before(play_key(&a), play_key(&b)); }

void sort_in_play_order(std::vector<const Hand*>& hands) {
  std::vector<PlayKey> keys;
  keys.reserve(hands.size());
  for (const Hand* h : hands) keys.push_back(play_key(h));
  std::stable_sort(keys.begin(), keys.end(), key_before);
  for (size_t i = 0; i < keys.size(); ++i) hands[i] = keys[i].hand;
}

}  // namespace feltwise
