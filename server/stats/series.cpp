#include "stats/series.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/money.h"
#include "stats/ledger.h"

namespace feltwise {

void sort_by_hand_id(std::vector<const Hand*>& hands) {
  // Ids of 1 to 19 digits without a leading zero order as their values, which fit in 64
  // bits; a list with any other id takes the comparison sort.
  struct Keyed {
    uint64_t value;
    const Hand* hand;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(hands.size());
  for (const Hand* h : hands) {
    const std::string_view id = h->hand_id();
    bool plain = !id.empty() && id.size() <= 19 && id.front() != '0';
    uint64_t value = 0;
    for (size_t i = 0; plain && i < id.size(); ++i) {
      plain = id[i] >= '0' && id[i] <= '9';
      value = value * 10 + static_cast<uint64_t>(id[i] - '0');
    }
    if (!plain) {
      std::stable_sort(hands.begin(), hands.end(), [](const Hand* a, const Hand* b) {
        return hand_id_less(a->hand_id(), b->hand_id());
      });
      return;
    }
    keyed.push_back({value, h});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.value < b.value; });
  for (size_t i = 0; i < keyed.size(); ++i) hands[i] = keyed[i].hand;
}

namespace {

// The hands of `hands` in which `player` is seated, ordered by numeric hand id (hands of equal
// id keep their order). Empty when the name was never seen.
std::vector<const Hand*> seated_by_id(HandList hands, std::string_view player) {
  std::vector<const Hand*> out;
  const std::optional<Name> name = Name::find(player);
  if (!name) return out;
  for (const Hand* h : hands) {
    const auto seats = h->seats();
    if (std::any_of(seats.begin(), seats.end(), [&](const Seat& s) { return s.player == *name; })) {
      out.push_back(h);
    }
  }
  sort_by_hand_id(out);
  return out;
}

// One Point {index, hand id, cents, running cents, running big blinds} per hand of `player`
// in hand-id order, the cents of a hand being `per_hand(hand, player)` (0 when `money` does not
// count the hand, whose big blinds still count).
template <typename Point, typename PerHand>
std::vector<Point> running_curve(HandList hands, std::string_view player, MoneyScope money,
                                 PerHand per_hand) {
  const std::vector<const Hand*> ordered = seated_by_id(hands, player);
  std::vector<Point> points;
  if (ordered.empty()) return points;
  const Name name = *Name::find(player);
  points.reserve(ordered.size());
  int64_t cents = 0;
  double bb = 0.0;  // unrounded; each point gets it rounded
  for (const Hand* h : ordered) {
    const int64_t value = per_hand(*h, name);
    const int64_t counted = money.counts(*h) ? value : 0;
    cents += counted;
    bb += in_big_blinds(value, *h);
    const int64_t index = static_cast<int64_t>(points.size()) + 1;
    points.push_back(
        Point{index, std::string(h->hand_id()), counted, cents, round_half_even(bb, 2)});
  }
  return points;
}

}  // namespace

std::vector<WinningsPoint> winnings_curve(HandList hands, std::string_view player,
                                          MoneyScope money) {
  return running_curve<WinningsPoint>(hands, player, money, net_cents);
}

std::vector<size_t> outline_positions(size_t n, size_t max_points,
                                      std::span<const std::function<double(size_t)>> lines) {
  std::vector<size_t> kept;  // ascending within a run, runs in order
  if (n <= max_points) {
    kept.resize(n);
    for (size_t i = 0; i < n; ++i) kept[i] = i;
    return kept;
  }
  const size_t per_run = 2 + 2 * lines.size();
  if (max_points < per_run) {
    if (max_points >= 2) kept.push_back(0);
    if (max_points >= 1) kept.push_back(n - 1);
    return kept;
  }
  const size_t runs = max_points / per_run;  // fewer than n, so no run is empty
  std::vector<size_t> picks;
  picks.reserve(per_run);
  for (size_t r = 0; r < runs; ++r) {
    const size_t begin = r * n / runs;
    const size_t end = (r + 1) * n / runs;
    picks.assign({begin, end - 1});
    for (const std::function<double(size_t)>& value : lines) {
      size_t low = begin;
      size_t high = begin;
      double low_value = value(begin);
      double high_value = low_value;
      for (size_t i = begin + 1; i < end; ++i) {
        const double v = value(i);
        if (v < low_value) low = i, low_value = v;
        if (v > high_value) high = i, high_value = v;
      }
      picks.push_back(low);
      picks.push_back(high);
    }
    std::sort(picks.begin(), picks.end());
    for (size_t i : picks)
      if (kept.empty() || kept.back() != i) kept.push_back(i);
  }
  return kept;
}

namespace {

// The points of `points` at the positions outline_positions keeps for `lines`.
template <typename Point>
std::vector<Point> outline_by(std::span<const Point> points, size_t max_points,
                              std::initializer_list<double Point::*> fields) {
  std::vector<std::function<double(size_t)>> lines;
  for (double Point::*field : fields)
    lines.emplace_back([points, field](size_t i) { return points[i].*field; });
  std::vector<Point> out;
  for (size_t i : outline_positions(points.size(), max_points, lines)) out.push_back(points[i]);
  return out;
}

}  // namespace

std::vector<WinningsPoint> outline_curve(std::span<const WinningsPoint> points, size_t max_points) {
  return outline_by(points, max_points, {&WinningsPoint::cumulative_bb});
}

std::vector<RakePoint> outline_curve(std::span<const RakePoint> points, size_t max_points) {
  return outline_by(points, max_points, {&RakePoint::cumulative_rake_bb});
}

std::vector<AllInPoint> outline_curve(std::span<const AllInPoint> points, size_t max_points) {
  return outline_by(points, max_points, {&AllInPoint::cum_actual_bb, &AllInPoint::cum_adjusted_bb});
}

std::vector<RakePoint> rake_curve(HandList hands, std::string_view player, MoneyScope money) {
  return running_curve<RakePoint>(hands, player, money, rake_contribution_cents);
}

nlohmann::ordered_json to_json(const WinningsPoint& p) {
  return {{"hand_index", p.hand_index},
          {"hand_id", p.hand_id},
          {"net_cents", p.net_cents},
          {"cumulative_cents", p.cumulative_cents},
          {"cumulative_bb", p.cumulative_bb}};
}

nlohmann::ordered_json to_json(const RakePoint& p) {
  return {{"hand_index", p.hand_index},
          {"hand_id", p.hand_id},
          {"rake_cents", p.rake_cents},
          {"cumulative_rake_cents", p.cumulative_rake_cents},
          {"cumulative_rake_bb", p.cumulative_rake_bb}};
}

nlohmann::ordered_json to_json(const AllInPoint& p) {
  return {{"hand_index", p.hand_index},
          {"hand_id", p.hand_id},
          {"actual_cents", p.actual_cents},
          {"adjusted_cents", p.adjusted_cents},
          {"cum_actual_cents", p.cum_actual_cents},
          {"cum_adjusted_cents", p.cum_adjusted_cents},
          {"cum_actual_bb", p.cum_actual_bb},
          {"cum_adjusted_bb", p.cum_adjusted_bb}};
}

}  // namespace feltwise
