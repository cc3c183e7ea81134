#include "stats/sessions.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/money.h"
#include "stats/ledger.h"
#include "stats/series.h"

namespace feltwise {
namespace {

// ---- Reading stamps ----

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

// ---- Bucketing ----

// The hero's hands in numeric hand-id order, cut into sessions: `starts` holds the position in
// `hands` of each session's first hand.
struct Buckets {
  std::vector<const Hand*> hands;
  std::vector<size_t> starts;

  size_t size() const { return starts.size(); }
  std::span<const Hand* const> at(size_t k) const {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : hands.size();
    return std::span<const Hand* const>(hands).subspan(starts[k], end - starts[k]);
  }
};

// A hand opens a new bucket when both its time and the last readable time before it are
// known and it comes more than the gap after it; an unreadable time joins the current bucket
// and leaves the remembered time alone. Times earlier than the remembered one never split.
Buckets bucket_hands(HandList hands, std::string_view hero, int gap_minutes) {
  Buckets b;
  const std::optional<Name> name = Name::find(hero);
  if (!name) return b;
  for (const Hand* h : hands)
    if (is_seated(*h, *name)) b.hands.push_back(h);
  sort_by_hand_id(b.hands);
  const int64_t gap_seconds = int64_t{gap_minutes} * 60;
  std::optional<WallSeconds> last;
  for (size_t i = 0; i < b.hands.size(); ++i) {
    const std::optional<WallSeconds> t = read_stamp(b.hands[i]->datetime_et());
    if (i == 0 || (t && last && *t - *last > gap_seconds)) b.starts.push_back(i);
    if (t) last = t;
  }
  return b;
}

// The session numbered `index` of the hero's hands `bucket` (not empty).
Session summarize(std::span<const Hand* const> bucket, std::string_view hero, Name name,
                  int64_t index) {
  Session s;
  s.index = index;
  s.started = std::string(bucket.front()->datetime_et());
  s.ended = std::string(bucket.back()->datetime_et());
  s.hands = static_cast<int64_t>(bucket.size());
  double bb = 0.0;
  for (const Hand* h : bucket) {
    const int64_t net = net_cents(*h, name);
    s.net_cents += net;
    bb += in_big_blinds(net, *h);
  }
  s.bb_per_100 = round_half_even(bb / static_cast<double>(bucket.size()) * 100.0, 1);
  s.stats = compute_player_stats(bucket, hero);
  return s;
}

}  // namespace

// The forms read, strictly, since a stamp misread would split or merge sessions silently:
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

std::vector<Session> group_sessions(HandList hands, std::string_view hero, int gap_minutes) {
  const Buckets b = bucket_hands(hands, hero, gap_minutes);
  std::vector<Session> sessions;
  if (b.size() == 0) return sessions;
  const Name name = *Name::find(hero);
  sessions.reserve(b.size());
  for (size_t k = 0; k < b.size(); ++k)
    sessions.push_back(summarize(b.at(k), hero, name, static_cast<int64_t>(k) + 1));
  return sessions;
}

std::vector<Session> session_bounds(HandList hands, std::string_view hero, int gap_minutes) {
  const Buckets b = bucket_hands(hands, hero, gap_minutes);
  std::vector<Session> sessions(b.size());
  for (size_t k = 0; k < b.size(); ++k) {
    const auto bucket = b.at(k);
    Session& s = sessions[k];
    s.index = static_cast<int64_t>(k) + 1;
    s.started = std::string(bucket.front()->datetime_et());
    s.ended = std::string(bucket.back()->datetime_et());
    s.hands = static_cast<int64_t>(bucket.size());
  }
  return sessions;
}

std::optional<std::vector<const Hand*>> session_hands_at(HandList hands, std::string_view hero,
                                                         int64_t index) {
  if (index < 1) return std::nullopt;
  const Buckets b = bucket_hands(hands, hero, kSessionGapMinutes);
  if (b.size() == 0) {
    if (index == 1) return std::vector<const Hand*>{};
    return std::nullopt;
  }
  if (static_cast<uint64_t>(index) > b.size()) return std::nullopt;
  const auto bucket = b.at(static_cast<size_t>(index - 1));
  return std::vector<const Hand*>(bucket.begin(), bucket.end());
}

nlohmann::ordered_json to_json(const Session& s, bool with_stats) {
  nlohmann::ordered_json out = {{"index", s.index},         {"started", s.started},
                                {"ended", s.ended},         {"hands", s.hands},
                                {"net_cents", s.net_cents}, {"bb_per_100", s.bb_per_100}};
  if (with_stats) out["stats"] = to_json(s.stats);
  return out;
}

}  // namespace feltwise
