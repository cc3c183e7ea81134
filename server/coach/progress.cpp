// progress: the win-rate windows and the stat trends of the hero's hands.
#include "coach/progress.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "ai/ai_signatures.h"
#include "base/money.h"
#include "coach/baselines.h"
#include "hand/play_order.h"
#include "stats/currency.h"
#include "stats/ledger.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

// Distances of the unrounded values closer than this are no real change.
constexpr double kNoChange = 0.05;

// The hands of `hands` in which `hero` holds a seat, in the order of play.
std::vector<const Hand*> hero_hands(HandList hands, std::string_view hero) {
  // A hero name that is not found, or is found but empty, gives an empty list, so every caller
  // treats it as a hero without hands rather than as an error.
  const std::optional<Name> name = Name::find(hero);
  if (!name || name->empty()) return {};
  std::vector<const Hand*> mine;
  for (const Hand* h : hands) {
    if (is_seated(*h, *name)) mine.push_back(h);
  }
  // The windows count from the oldest hand and the trends take the newest ones, so both rely on
  // this oldest-first order.
  sort_in_play_order(mine);
  return mine;
}

// How far `value` lies outside [low, high]; 0 inside.
double distance_from(const Band& band, double value) {
  // Example with the band 20–26: a value of 30 gives 4, a value of 18 gives 2, and any value from
  // 20 to 26 gives 0.
  if (value < band.low) return band.low - value;
  if (value > band.high) return value - band.high;
  return 0.0;
}

}  // namespace

int64_t auto_window(int64_t total) {
  if (total <= 0) return kDefaultProgressWindow;
  // Examples: 2,000 hands give 400; 300 hands give 60, which is raised to 100; 10,000 hands give
  // 2,000, which is cut to 1,000.
  return std::clamp<int64_t>(total / 5, 100, 1000);
}

int64_t hero_hand_count(HandList hands, std::string_view hero) {
  const std::optional<Name> name = Name::find(hero);
  if (!name || name->empty()) return 0;
  return std::count_if(hands.begin(), hands.end(),
                       [&](const Hand* h) { return is_seated(*h, *name); });
}

std::vector<WindowPoint> winrate_windows(HandList hands, std::string_view hero, int64_t size) {
  // The size is checked before any work, because a step of 0 would never advance the window loop
  // below.
  if (size <= 0) throw std::invalid_argument("window size must be positive");
  const std::vector<const Hand*> mine = hero_hands(hands, hero);
  if (mine.empty()) return {};
  // Dereferencing is valid here: a non-empty `mine` means the lookup in hero_hands found the name.
  const Name name = *Name::find(hero);
  // The currency is chosen from the whole `hands` list, not from `mine`.
  const MoneyScope money = hero_money(hands, hero);
  std::vector<WindowPoint> out;
  // Example: 1,250 hero hands with size 500 give windows [0,500), [500,1000) and [1000,1250), the
  // last holding 250 hands with index 3.
  for (size_t start = 0; start < mine.size(); start += static_cast<size_t>(size)) {
    const size_t end = std::min(mine.size(), start + static_cast<size_t>(size));
    WindowPoint point;
    point.index = static_cast<int64_t>(out.size()) + 1;
    point.hands = static_cast<int64_t>(end - start);
    double bb = 0.0;
    for (size_t i = start; i < end; ++i) {
      const int64_t net = net_cents(*mine[i], name);
      // Only hands of the chosen currency add to net_cents, so amounts in different currencies are
      // never summed; bb adds every hand, each converted by in_big_blinds against its own hand.
      if (money.counts(*mine[i])) point.net_cents += net;
      bb += in_big_blinds(net, *mine[i]);
    }
    // end is always greater than start, so hands is never 0. Example: a bb sum of 12.34 over 250
    // hands gives 4.936, which is written as 4.9.
    point.bb_per_100 = round_half_even(bb / static_cast<double>(point.hands) * 100.0, 1);
    out.push_back(point);
  }
  return out;
}

std::vector<StatTrend> stat_trends(HandList hands, std::string_view hero, int64_t size) {
  if (size <= 0) throw std::invalid_argument("window size must be positive");
  const std::vector<const Hand*> mine = hero_hands(hands, hero);
  const size_t n = static_cast<size_t>(size);
  // Example: with size 500, 999 hero hands give no trends.
  if (mine.size() < 2 * n) return {};
  const HandList all(mine);
  // Example: 1,300 hands with n = 500 give latest = [800,1300) and previous = [300,800); the
  // oldest 300 hands are not used.
  const PlayerStats latest = compute_player_stats(all.subspan(mine.size() - n), hero);
  const PlayerStats previous = compute_player_stats(all.subspan(mine.size() - 2 * n, n), hero);
  std::vector<StatTrend> out;
  // The trends are always graded against the 6-max table, whatever hands are given.
  for (const BandEntry& entry : kSixmaxBaselines) {
    const Band& band = entry.band;
    const double cur = stat_field_value(latest, entry.field);
    const double prev = stat_field_value(previous, entry.field);
    StatTrend trend;
    trend.stat = band.stat;
    trend.attr = std::string(entry.field);
    trend.current = round_half_even(cur, 1);
    trend.previous = round_half_even(prev, 1);
    // The delta comes from the unrounded values. Example: cur 24.26 and prev 24.14 are written as
    // 24.3 and 24.1, but the delta is 0.12, written as 0.1, not 0.2.
    trend.delta = round_half_even(cur - prev, 1);
    const double d_cur = distance_from(band, cur);
    const double d_prev = distance_from(band, prev);
    // Band 20–26 examples: previous 30 (distance 4) to current 28 (distance 2) gives true;
    // previous 18 (distance 2) to current 29 (distance 3) gives false; two values both inside the
    // band leave the field unset.
    if (std::abs(d_prev - d_cur) >= kNoChange) trend.toward_healthy = d_cur < d_prev;
    out.push_back(std::move(trend));
  }
  return out;
}

std::string progress_signature(const std::vector<WindowPoint>& windows,
                               const std::vector<StatTrend>& trends) {
  std::vector<double> rates;
  rates.reserve(windows.size());
  for (const WindowPoint& w : windows) rates.push_back(w.bb_per_100);
  std::vector<std::pair<std::string, double>> currents;
  currents.reserve(trends.size());
  // Only attr and current enter the key, so a change in previous or delta alone, or in a window's
  // hands or net_cents, keeps the same signature.
  for (const StatTrend& t : trends) currents.emplace_back(t.attr, t.current);
  return progress_sig(rates, currents);
}

nlohmann::ordered_json to_json(const WindowPoint& p) {
  return {{"index", p.index},
          {"hands", p.hands},
          {"bb_per_100", p.bb_per_100},
          {"net_cents", p.net_cents}};
}

nlohmann::ordered_json to_json(const StatTrend& t) {
  nlohmann::ordered_json out = {{"stat", t.stat},
                                {"attr", t.attr},
                                {"current", t.current},
                                {"previous", t.previous},
                                {"delta", t.delta}};
  out["toward_healthy"] =
      t.toward_healthy ? nlohmann::ordered_json(*t.toward_healthy) : nlohmann::ordered_json();
  return out;
}

}  // namespace feltwise
