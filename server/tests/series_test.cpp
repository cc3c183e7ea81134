// Tests of the result curves: ordering by numeric hand id whatever the input order, the
// numbering over the player's own hands, running big-blind sums rounded only per point (half
// to even), zero big blinds, empty curves, the rake curve's shares, the JSON forms, and the
// outline of a long curve (the points of it that draw the same line at a given width).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.h"
#include "base/xoshiro.h"
#include "stats/series.h"

namespace feltwise {
namespace {

// A hand `id` at big blind `bb_cents` where Carol (seat 1) and Alice (seat 2) each posted
// `posted` cents and Carol collected `carol_collects` of the pot, the hand's rake being
// `rake`. Carol's net is carol_collects − posted; her rake share is rake × posted over
// 2 × posted, rounded half up.
Hand heads_up(std::string_view id, int64_t bb_cents, int64_t posted, int64_t carol_collects,
              int64_t rake = 0) {
  HandBuilder b;
  b.hand_id = std::string(id);
  b.bb_cents = bb_cents;
  b.sb_cents = bb_cents / 2;
  b.datetime_et = "2026/06/25 21:04:33 ET";
  const Name carol = Name::intern("Carol"), alice = Name::intern("Alice");
  b.seats = {{1, carol, 1000}, {2, alice, 1000}};
  b.posts = {{carol, posted}, {alice, posted}};
  if (carol_collects > 0) b.collected_cents.push_back({carol, carol_collects});
  b.total_pot_cents = 2 * posted;
  b.rake_cents = rake;
  return b.build();
}

// A hand `id` in which only Bob and Dave sit.
Hand without_carol(std::string_view id) {
  HandBuilder b;
  b.hand_id = std::string(id);
  b.bb_cents = 10;
  b.seats = {{1, Name::intern("Bob"), 1000}, {2, Name::intern("Dave"), 1000}};
  b.posts = {{Name::intern("Bob"), 10}, {Name::intern("Dave"), 10}};
  return b.build();
}

std::vector<std::string> ids_of(const std::vector<WinningsPoint>& points) {
  std::vector<std::string> ids;
  for (const WinningsPoint& p : points) ids.push_back(p.hand_id);
  return ids;
}

TEST(SortByHandId, AgreesWithAStableSortOnHandIdLess) {
  const auto hand_with_id = [](std::string id) {
    HandBuilder b;
    b.hand_id = std::move(id);
    return b.build();
  };
  const auto check = [&](const std::vector<std::string>& ids) {
    std::vector<Hand> hands;
    for (const std::string& id : ids) hands.push_back(hand_with_id(id));
    std::vector<const Hand*> want = hand_refs(hands);
    std::stable_sort(want.begin(), want.end(), [](const Hand* a, const Hand* b) {
      return hand_id_less(a->hand_id(), b->hand_id());
    });
    std::vector<const Hand*> got = hand_refs(hands);
    sort_by_hand_id(got);
    EXPECT_EQ(got, want);  // the same hands, not only the same ids: equal ids keep their order
  };
  {
    SCOPED_TRACE("plain ids, many repeated");
    std::vector<std::string> ids;
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 5000; ++i) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      ids.push_back(std::to_string(i % 3 == 0 ? x % 50 + 1 : x % 10000000000000000000ull + 1));
    }
    ids.push_back("9999999999999999999");  // 19 digits, the longest plain id
    check(ids);
  }
  {
    SCOPED_TRACE("ids that are not plain numbers");
    check({"100", "99", "0099", "099", "", "0", "00", "12a", "abc", "18446744073709551616",
           "99999999999999999999", "100", "7", "07", "99"});
  }
}

TEST(WinningsCurve, OrdersByNumericIdAndCountsOnlyThePlayersHands) {
  // Text order would put "1000" before "99"; the hand Carol is not in is skipped unnumbered.
  const std::vector<Hand> hands = {heads_up("1000", 10, 10, 0), heads_up("99", 10, 10, 25),
                                   without_carol("150"), heads_up("100", 10, 10, 20)};
  const std::vector<const Hand*> refs = hand_refs(hands);
  const std::vector<WinningsPoint> want = {
      {1, "99", 15, 15, 1.5}, {2, "100", 10, 25, 2.5}, {3, "1000", -10, 15, 1.5}};
  EXPECT_EQ(winnings_curve(refs, "Carol"), want);

  // Ascending and descending input give the same points.
  std::vector<const Hand*> descending = refs;
  std::sort(descending.begin(), descending.end(),
            [](const Hand* a, const Hand* b) { return hand_id_less(b->hand_id(), a->hand_id()); });
  EXPECT_EQ(winnings_curve(descending, "Carol"), want);
  std::vector<const Hand*> ascending = refs;
  std::sort(ascending.begin(), ascending.end(),
            [](const Hand* a, const Hand* b) { return hand_id_less(a->hand_id(), b->hand_id()); });
  EXPECT_EQ(winnings_curve(ascending, "Carol"), want);
}

TEST(WinningsCurve, HandsOfEqualIdKeepTheirOrder) {
  // Forty hands under one id among others, more than a sort keeps in order by accident.
  std::vector<Hand> hands;
  for (int64_t i = 0; i < 40; ++i) {
    hands.push_back(heads_up("7", 10, 10, 10 + i));
    hands.push_back(heads_up(std::to_string(100 - i), 10, 10, 10));
  }
  std::vector<const Hand*> refs = hand_refs(hands);
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "as given");
    if (reversed) std::reverse(refs.begin(), refs.end());
    const std::vector<WinningsPoint> points = winnings_curve(refs, "Carol");
    ASSERT_EQ(points.size(), 80u);
    for (int64_t i = 0; i < 40; ++i) {
      EXPECT_EQ(points[i].hand_id, "7");
      EXPECT_EQ(points[i].net_cents, reversed ? 39 - i : i);
    }
  }
}

TEST(WinningsCurve, BigBlindsAreSummedUnroundedAndRoundedHalfToEvenPerPoint) {
  struct Case {
    const char* name;
    std::vector<Hand> hands;
    std::vector<double> cumulative_bb;
    std::vector<int64_t> cumulative_cents;
  };
  std::vector<Case> cases;
  // Thirds of a big blind: summing the rounded points would reach 0.99, not 1.0.
  cases.push_back({"thirds",
                   {heads_up("1", 3, 1, 2), heads_up("2", 3, 1, 2), heads_up("3", 3, 1, 2)},
                   {0.33, 0.67, 1.0},
                   {1, 2, 3}});
  // 1/8 = 0.125 exactly: the half goes to the even neighbour; 3/8 = 0.375 rounds up to 0.38.
  cases.push_back(
      {"exact halves", {heads_up("1", 8, 1, 2), heads_up("2", 8, 1, 3)}, {0.12, 0.38}, {1, 3}});
  // A zero big blind moves the cents but adds nothing to the big blinds.
  cases.push_back({"zero big blind",
                   {heads_up("1", 10, 10, 35), heads_up("2", 0, 10, 60), heads_up("3", 10, 10, 0)},
                   {2.5, 2.5, 1.5},
                   {25, 75, 65}});
  // Mixed stakes: each hand in its own big blinds.
  cases.push_back({"mixed stakes",
                   {heads_up("1", 2, 2, 4), heads_up("2", 50, 50, 0), heads_up("3", 25, 25, 75)},
                   {1.0, 0.0, 2.0},
                   {2, -48, 2}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<const Hand*> refs = hand_refs(c.hands);
    const std::vector<WinningsPoint> points = winnings_curve(refs, "Carol");
    ASSERT_EQ(points.size(), c.cumulative_bb.size());
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].hand_index, static_cast<int64_t>(i) + 1);
      EXPECT_EQ(points[i].cumulative_bb, c.cumulative_bb[i]) << "point " << i + 1;
      EXPECT_EQ(points[i].cumulative_cents, c.cumulative_cents[i]) << "point " << i + 1;
    }
  }
}

TEST(Curves, EmptyForAPlayerWhoNeverSat) {
  const std::vector<Hand> hands = {heads_up("1", 10, 10, 20, 2), without_carol("2")};
  const std::vector<const Hand*> refs = hand_refs(hands);
  Name::intern("Erin");  // a known name, seated nowhere in these hands
  for (std::string_view player : {"Erin", "Never Seen Anywhere 7f3a", ""}) {
    SCOPED_TRACE(player);
    EXPECT_TRUE(winnings_curve(refs, player).empty());
    EXPECT_TRUE(rake_curve(refs, player).empty());
  }
  EXPECT_TRUE(winnings_curve({}, "Carol").empty());
  EXPECT_TRUE(rake_curve({}, "Carol").empty());
}

TEST(RakeCurve, SharesInHandIdOrderWithRunningSums) {
  // Carol put in half of each pot: her share is the rake's half, rounded half up.
  const std::vector<Hand> hands = {heads_up("300", 10, 10, 17, 3), heads_up("20", 4, 10, 0, 5),
                                   without_carol("25"), heads_up("100", 0, 10, 20, 0),
                                   heads_up("4", 10, 10, 20, 0)};
  const std::vector<const Hand*> refs = hand_refs(hands);
  const std::vector<RakePoint> want = {
      {1, "4", 0, 0, 0.0}, {2, "20", 3, 3, 0.75}, {3, "100", 0, 3, 0.75}, {4, "300", 2, 5, 0.95}};
  EXPECT_EQ(rake_curve(refs, "Carol"), want);
  std::vector<const Hand*> reversed(refs.rbegin(), refs.rend());
  EXPECT_EQ(rake_curve(reversed, "Carol"), want);
  // The winnings curve takes the same hands in the same order.
  const std::vector<std::string> ids = {"4", "20", "100", "300"};
  EXPECT_EQ(ids_of(winnings_curve(refs, "Carol")), ids);
}

TEST(Curves, JsonFormsListTheFieldsInOrder) {
  EXPECT_EQ(
      dump_json(to_json(WinningsPoint{1, "99", -5, -5, 1.0})),
      R"({"hand_index":1,"hand_id":"99","net_cents":-5,"cumulative_cents":-5,"cumulative_bb":1.0})");
  EXPECT_EQ(
      dump_json(to_json(RakePoint{2, "100", 3, 7, 0.35})),
      R"({"hand_index":2,"hand_id":"100","rake_cents":3,"cumulative_rake_cents":7,"cumulative_rake_bb":0.35})");
  EXPECT_EQ(
      dump_json(to_json(AllInPoint{3, "7", 10, -4, 12, 1, 0.5, -0.25})),
      R"({"hand_index":3,"hand_id":"7","actual_cents":10,"adjusted_cents":-4,"cum_actual_cents":12,)"
      R"("cum_adjusted_cents":1,"cum_actual_bb":0.5,"cum_adjusted_bb":-0.25})");
  // The big-blind figures stay floats even when whole.
  EXPECT_TRUE(to_json(WinningsPoint{1, "1", 0, 0, 0.0})["cumulative_bb"].is_number_float());
}

// A curve whose i-th point (hand_index i + 1) stands at `bb[i]` big blinds.
std::vector<WinningsPoint> curve_at(const std::vector<double>& bb) {
  std::vector<WinningsPoint> points;
  for (size_t i = 0; i < bb.size(); ++i) {
    const auto index = static_cast<int64_t>(i) + 1;
    const auto cents = static_cast<int64_t>(bb[i] * 100);
    points.push_back({index, std::to_string(1000 + index), 0, cents, bb[i]});
  }
  return points;
}

// The hand_index of each point of `points`.
std::vector<int64_t> indexes(const std::vector<WinningsPoint>& points) {
  std::vector<int64_t> out;
  for (const WinningsPoint& p : points) out.push_back(p.hand_index);
  return out;
}

TEST(OutlineCurve, KeepsFirstLowestHighestAndLastOfEachRun) {
  std::vector<double> flat(100, 0.0);
  std::vector<double> spikes = flat;
  spikes[36] = 50.0;   // a spike inside the first run of 50
  spikes[61] = -30.0;  // a dip inside the second
  std::vector<double> ramp;
  for (int i = 0; i < 10; ++i) ramp.push_back(i);
  struct Case {
    const char* name;
    std::vector<double> bb;
    size_t max_points;
    std::vector<int64_t> want;  // hand indexes kept
  };
  const std::vector<Case> cases = {
      {"empty", {}, 8, {}},
      {"shorter than the bound", {1, -2, 3}, 8, {1, 2, 3}},
      {"exactly the bound", {1, -2, 3, 0, 5, 5, -1, 2}, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"one longer than the bound", {1, -2, 3, 0, 5, 5, -1, 2, 4}, 8, {1, 2, 3, 4, 5, 7, 9}},
      {"spike and dip kept", spikes, 8, {1, 37, 50, 51, 62, 100}},
      {"flat runs keep their ends", flat, 12, {1, 33, 34, 66, 67, 100}},
      {"a ramp's lowest and highest are its ends", ramp, 8, {1, 5, 6, 10}},
      {"a bound that is not a multiple of 4", ramp, 9, {1, 5, 6, 10}},
      {"below 4: first and last", spikes, 3, {1, 100}},
      {"below 4: first and last", spikes, 2, {1, 100}},
      {"below 4: the last alone", spikes, 1, {100}},
      {"none", spikes, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", at most " + std::to_string(c.max_points));
    const std::vector<WinningsPoint> points = curve_at(c.bb);
    EXPECT_EQ(indexes(outline_curve(points, c.max_points)), c.want);
  }
}

TEST(OutlineCurve, KeepsRealPointsInOrderWithinTheBoundAndTheExtremes) {
  Xoshiro256 rng(7);
  for (size_t length : {5u, 97u, 1000u, 4099u}) {
    std::vector<double> bb;
    double at = 0.0;
    for (size_t i = 0; i < length; ++i) {
      at += static_cast<double>(rng.next() % 2001) / 100.0 - 10.0;
      bb.push_back(at);
    }
    const std::vector<WinningsPoint> points = curve_at(bb);
    const double lowest = *std::min_element(bb.begin(), bb.end());
    const double highest = *std::max_element(bb.begin(), bb.end());
    for (size_t max_points : {4u, 5u, 7u, 16u, 33u, 400u, 2400u}) {
      SCOPED_TRACE(std::to_string(length) + " points, at most " + std::to_string(max_points));
      const std::vector<WinningsPoint> kept = outline_curve(points, max_points);
      ASSERT_FALSE(kept.empty());
      EXPECT_LE(kept.size(), max_points);
      EXPECT_EQ(kept.front(), points.front());
      EXPECT_EQ(kept.back(), points.back());
      for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_GE(kept[i].hand_index, 1);
        EXPECT_EQ(kept[i], points[static_cast<size_t>(kept[i].hand_index) - 1]);
        if (i > 0) {
          EXPECT_LT(kept[i - 1].hand_index, kept[i].hand_index);
        }
      }
      const auto bb_of = [](const WinningsPoint& p) { return p.cumulative_bb; };
      std::vector<double> kept_bb;
      std::transform(kept.begin(), kept.end(), std::back_inserter(kept_bb), bb_of);
      EXPECT_EQ(*std::min_element(kept_bb.begin(), kept_bb.end()), lowest);
      EXPECT_EQ(*std::max_element(kept_bb.begin(), kept_bb.end()), highest);
    }
  }
}

TEST(OutlineCurve, TheAllInCurveKeepsTheExtremesOfBothItsLines) {
  Xoshiro256 rng(11);
  for (size_t length : {7u, 500u, 4099u}) {
    std::vector<AllInPoint> points;
    double actual = 0.0;
    double adjusted = 0.0;
    for (size_t i = 0; i < length; ++i) {
      // Two walks of their own: the lines' lowest and highest points fall on different hands.
      actual += static_cast<double>(rng.next() % 2001) / 100.0 - 10.0;
      adjusted += static_cast<double>(rng.next() % 401) / 100.0 - 2.0;
      AllInPoint p;
      p.hand_index = static_cast<int64_t>(i) + 1;
      p.cum_actual_bb = actual;
      p.cum_adjusted_bb = adjusted;
      points.push_back(p);
    }
    for (size_t max_points : {6u, 7u, 12u, 60u, 600u}) {
      SCOPED_TRACE(std::to_string(length) + " points, at most " + std::to_string(max_points));
      const std::vector<AllInPoint> kept = outline_curve(points, max_points);
      EXPECT_LE(kept.size(), max_points);
      EXPECT_EQ(kept.front(), points.front());
      EXPECT_EQ(kept.back(), points.back());
      for (size_t i = 1; i < kept.size(); ++i)
        EXPECT_LT(kept[i - 1].hand_index, kept[i].hand_index);
      for (double AllInPoint::*line : {&AllInPoint::cum_actual_bb, &AllInPoint::cum_adjusted_bb}) {
        const auto by = [line](const AllInPoint& a, const AllInPoint& b) {
          return a.*line < b.*line;
        };
        EXPECT_EQ((*std::min_element(kept.begin(), kept.end(), by)).*line,
                  (*std::min_element(points.begin(), points.end(), by)).*line);
        EXPECT_EQ((*std::max_element(kept.begin(), kept.end(), by)).*line,
                  (*std::max_element(points.begin(), points.end(), by)).*line);
      }
    }
  }
}

TEST(OutlineCurve, TheRakeCurveKeepsItsEndsWithinTheBound) {
  std::vector<RakePoint> points;
  for (int64_t i = 1; i <= 1000; ++i) {
    RakePoint p;
    p.hand_index = i;
    p.cumulative_rake_bb = 0.05 * static_cast<double>(i);
    points.push_back(p);
  }
  const std::vector<RakePoint> kept = outline_curve(points, 40);
  EXPECT_LE(kept.size(), 40u);
  EXPECT_EQ(kept.front(), points.front());
  EXPECT_EQ(kept.back(), points.back());
}

}  // namespace
}  // namespace feltwise
