#include "stats/filters.h"

#include <date/date.h>
#include <date/tz.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/utf8.h"
#include "hand/play_order.h"
#include "hand/position.h"
#include "stats/currency.h"

namespace feltwise {
namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;

// The America/New_York zone of the system database, or null when the database lacks it.
const date::time_zone* eastern_zone() {
  static const date::time_zone* const zone = []() -> const date::time_zone* {
    try {
      return date::locate_zone("America/New_York");
    } catch (const std::exception&) {
      return nullptr;
    }
  }();
  return zone;
}

// Floor division for negative wall times (stamps before 1970).
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Eastern wall clock to UTC seconds, with its offset. A time the autumn change makes ambiguous
// is read as the earlier of the two; a time the spring change skips is read with the offset in
// force before it (as a clock not yet moved forward would show it).
struct EasternInfo {
  int64_t utc = 0;
  int64_t offset = 0;
  bool unique = false;
};

std::optional<EasternInfo> eastern_info(const date::time_zone& zone, WallSeconds wall) {
  try {
    const date::local_info info = zone.get_info(date::local_seconds{std::chrono::seconds{wall}});
    const int64_t offset = info.first.offset.count();
    return EasternInfo{wall - offset, offset, info.result == date::local_info::unique};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The local zone's offset from UTC at `utc`, or nothing when the C library cannot tell.
std::optional<int64_t> local_offset(int64_t utc) {
  const std::time_t t = static_cast<std::time_t>(utc);
  std::tm out{};
  if (localtime_r(&t, &out) == nullptr) return std::nullopt;
  return static_cast<int64_t>(out.tm_gmtoff);
}

// Converts Eastern wall times to local wall times. Within one Eastern hour both offsets are
// constant except around a change of either zone, so each hour is worked out once and reused;
// an hour that holds a change is converted second by second.
class LocalClock {
 public:
  // Reads the local zone from the environment as it stands now.
  LocalClock() : zone_(eastern_zone()) { tzset(); }

  // The local wall time of Eastern wall time `wall`, or nothing when it cannot be converted.
  std::optional<int64_t> local_of(WallSeconds wall) {
    if (zone_ == nullptr) return std::nullopt;
    const int64_t hour = floor_div(wall, kHour);
    if (hour != last_hour_) {
      const auto it = hours_.find(hour);
      last_ = it != hours_.end() ? it->second : hours_.emplace(hour, shift_of(hour)).first->second;
      last_hour_ = hour;
    }
    if (last_.kind == Kind::UNIFORM) return wall + last_.shift;
    if (last_.kind == Kind::FAILED) return std::nullopt;
    return exact(wall);
  }

 private:
  enum class Kind : uint8_t { UNIFORM, MIXED, FAILED };
  struct Shift {
    int64_t shift = 0;  // local minus Eastern wall time, for a UNIFORM hour
    Kind kind = Kind::FAILED;
  };

  std::optional<int64_t> exact(WallSeconds wall) const {
    const std::optional<EasternInfo> e = eastern_info(*zone_, wall);
    if (!e) return std::nullopt;
    const std::optional<int64_t> off = local_offset(e->utc);
    if (!off) return std::nullopt;
    return e->utc + *off;
  }

  Shift shift_of(int64_t hour) const {
    const int64_t w0 = hour * kHour;
    const int64_t w1 = w0 + kHour - 1;
    const std::optional<EasternInfo> a = eastern_info(*zone_, w0);
    const std::optional<EasternInfo> b = eastern_info(*zone_, w1);
    if (!a || !b) return {0, Kind::FAILED};
    if (!a->unique || !b->unique || a->offset != b->offset) return {0, Kind::MIXED};
    const std::optional<int64_t> la = local_offset(a->utc);
    const std::optional<int64_t> lb = local_offset(b->utc);
    if (!la || !lb) return {0, Kind::MIXED};
    if (*la != *lb) return {0, Kind::MIXED};
    return {*la - a->offset, Kind::UNIFORM};
  }

  const date::time_zone* zone_;
  std::unordered_map<int64_t, Shift> hours_;
  int64_t last_hour_ = INT64_MIN;
  Shift last_;
};

// "YYYY/MM/DD" of a day counted from 1970-01-01.
std::string format_day(int64_t day) {
  const date::year_month_day ymd{date::sys_days{date::days{day}}};
  const int y = static_cast<int>(ymd.year());
  const unsigned m = static_cast<unsigned>(ymd.month());
  const unsigned d = static_cast<unsigned>(ymd.day());
  std::array<char, 32> buf{};
  const int n = std::snprintf(buf.data(), buf.size(), "%04d/%02u/%02u", y, m, d);
  return std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

// The text of a stamp before its first blank.
std::string_view first_word(std::string_view stamp) {
  return stamp.substr(0, std::min(stamp.size(), stamp.find_first_of(" \t\r\n")));
}

// The local date of `stamp` through `clock`, in the form of hand_local_date.
std::string local_date_with(std::string_view stamp, LocalClock& clock) {
  if (stamp.empty()) return {};
  if (const std::optional<WallSeconds> wall = read_stamp(stamp)) {
    if (const std::optional<int64_t> local = clock.local_of(*wall))
      return format_day(floor_div(*local, kDay));
  }
  return std::string(first_word(stamp));
}

bool is_blank(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b == ' ' || (b >= 9 && b <= 13) || (b >= 28 && b <= 31);
}

// One filter made ready for many hands: the hero's Name looked up, the date bounds reduced and
// the local clock with its per-hour cache.
class Matcher {
 public:
  Matcher(std::string_view hero, const HandFilter& filter)
      : filter_(filter),
        hero_(Name::find(hero)),
        from_(date_key(filter.date_from)),
        to_(date_key(filter.date_to)),
        by_date_(!filter.date_from.empty() || !filter.date_to.empty()),
        currency_(filter.currency) {}

  bool operator()(const Hand& hand) {
    if (!filter_.positions.empty()) {
      if (!hero_) return false;
      const std::string_view label = position_of(hand, *hero_);
      if (label.empty() || !filter_.positions.contains(label)) return false;
    }
    if (filter_.min_bb_cents != 0 && hand.bb_cents() < filter_.min_bb_cents) return false;
    if (filter_.max_bb_cents != 0 && hand.bb_cents() > filter_.max_bb_cents) return false;
    if (by_date_ && !date_passes(hand.datetime_et())) return false;
    if (!filter_.pot_type.empty() && pot_type_of(hand) != filter_.pot_type) return false;
    if (!filter_.game.empty() && !game_passes(hand.variant())) return false;
    return currency_.counts(hand);
  }

 private:
  // A bound that reduces to nothing sets no constraint.
  bool key_passes(std::string_view key) const {
    if (!from_.empty() && key < from_) return false;
    if (!to_.empty() && key > to_) return false;
    return true;
  }

  // Readable stamps are judged once per local day: a million hands fall on a few hundred days.
  bool date_passes(std::string_view stamp) {
    if (!stamp.empty()) {
      if (const std::optional<WallSeconds> wall = read_stamp(stamp)) {
        if (const std::optional<int64_t> local = clock_.local_of(*wall)) {
          const int64_t day = floor_div(*local, kDay);
          if (day != last_day_) {
            const auto it = days_.find(day);
            last_pass_ =
                it != days_.end()
                    ? it->second
                    : days_.emplace(day, key_passes(date_key(format_day(day)))).first->second;
            last_day_ = day;
          }
          return last_pass_;
        }
      }
    }
    return key_passes(date_key(local_date_with(stamp, clock_)));
  }

  // Each distinct variant is labelled once: a million hands hold a handful of variants.
  bool game_passes(Name variant) {
    const auto it = games_.find(variant.id());
    if (it != games_.end()) return it->second;
    return games_.emplace(variant.id(), game_of(variant.str()) == filter_.game).first->second;
  }

  const HandFilter& filter_;
  const std::optional<Name> hero_;
  const std::string from_, to_;
  const bool by_date_;
  const MoneyScope currency_;  // the hands of the filter's currency, every hand without one
  LocalClock clock_;
  std::unordered_map<int64_t, bool> days_;    // local day -> whether it lies within the bounds
  std::unordered_map<uint32_t, bool> games_;  // variant id -> whether its game is the filter's
  int64_t last_day_ = INT64_MIN;
  bool last_pass_ = false;
};

}  // namespace

bool HandFilter::is_empty() const {
  return positions.empty() && min_bb_cents == 0 && max_bb_cents == 0 && date_from.empty() &&
         date_to.empty() && pot_type.empty() && currency.empty() && game.empty();
}

std::string game_of(std::string_view variant) {
  struct Ending {
    std::string_view text, label;
  };
  // " Limit" last: the other endings end with it.
  static constexpr Ending kEndings[] = {{" No Limit", " NL"},
                                        {" Pot Limit", " PL"},
                                        {" Fixed Limit", " Limit"},
                                        {" Limit", " Limit"}};
  const std::string_view text = utf8::trim(variant);
  for (const Ending& e : kEndings) {
    if (text.size() <= e.text.size() || !text.ends_with(e.text)) continue;
    const std::string_view game = utf8::trim(text.substr(0, text.size() - e.text.size()));
    if (!game.empty()) return std::string(game) + std::string(e.label);
  }
  return std::string(text);
}

std::string_view pot_type_of(const Hand& hand) {
  int raises = 0;
  for (const Action& a : hand.actions())
    if (a.street == Street::PREFLOP && a.type == ActionType::RAISE) ++raises;
  if (raises == 0) return "limped";
  return raises == 1 ? "srp" : "3bet";
}

bool matches(const Hand& hand, std::string_view hero, const HandFilter& filter) {
  return Matcher(hero, filter)(hand);
}

std::vector<const Hand*> filter_hands(HandList hands, std::string_view hero,
                                      const HandFilter& filter) {
  if (filter.is_empty()) return std::vector<const Hand*>(hands.begin(), hands.end());
  Matcher pass(hero, filter);
  std::vector<const Hand*> out;
  for (const Hand* h : hands)
    if (pass(*h)) out.push_back(h);
  return out;
}

HandFilter build_filter(const FilterQuery& query) {
  HandFilter f;
  std::string_view rest = query.positions;
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    if (!piece.empty()) f.positions.emplace(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  f.min_bb_cents = query.min_bb;
  f.max_bb_cents = query.max_bb;
  f.date_from = query.date_from;
  f.date_to = query.date_to;
  if (query.pot_type == "limped" || query.pot_type == "srp" || query.pot_type == "3bet")
    f.pot_type = query.pot_type;
  f.currency = currency_code(query.currency);
  f.game = query.game;
  return f;
}

FilterOptions filter_options(HandList hands, std::string_view hero) {
  FilterOptions out;
  const std::optional<Name> name = hero.empty() ? std::nullopt : Name::find(hero);
  if (!name) return out;
  std::unordered_map<uint32_t, std::pair<Name, int64_t>> variants;  // id -> variant, hands
  // (currency, big blind) -> small blind -> hands
  std::map<std::pair<std::string_view, int64_t>, std::map<int64_t, int64_t>> stakes;
  for (const Hand* h : hands) {
    if (!is_seated(*h, *name)) continue;
    auto& variant = variants.try_emplace(h->variant().id(), h->variant(), 0).first->second;
    ++variant.second;
    if (h->bb_cents() > 0) ++stakes[{h->currency().str(), h->bb_cents()}][h->sb_cents()];
    out.most_seats = std::max(out.most_seats, static_cast<int64_t>(h->seats().size()));
  }
  // Variants of one label ("Omaha Fixed Limit" and "Omaha Limit") count together.
  std::map<std::string, int64_t> games;
  for (const auto& [id, variant] : variants) games[game_of(variant.first.str())] += variant.second;
  for (auto& [game, count] : games) out.games.push_back({game, count});
  std::stable_sort(out.games.begin(), out.games.end(),
                   [](const GameHands& a, const GameHands& b) { return a.hands > b.hands; });
  for (const auto& [stake, blinds] : stakes) {
    StakeHands row{std::string(stake.first), 0, stake.second, 0};
    int64_t most = 0;
    for (const auto& [sb, count] : blinds) {
      row.hands += count;
      if (count > most) {  // ascending small blinds: a tie keeps the smaller
        most = count;
        row.sb_cents = sb;
      }
    }
    out.stakes.push_back(std::move(row));
  }
  return out;
}

std::string hand_local_date(std::string_view datetime_et) {
  LocalClock clock;
  return local_date_with(datetime_et, clock);
}

std::string date_key(std::string_view date) {
  std::string digits;
  digits.reserve(date.size());
  for (char c : date)
    if (c != '/' && c != '-') digits.push_back(c);
  std::string_view t = digits;
  while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
  return std::string(utf8::first_code_points(t, 8));
}

}  // namespace feltwise
