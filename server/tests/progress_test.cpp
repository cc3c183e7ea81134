// Tests of the progress trends: the window size rule, the win-rate windows (hero hands only, in
// the order of play, hands without a big blind) and the stat trends (windows counted back from
// the newest hand, the toward/away rule against the 6-max bands), over hands built field by
// field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/ai_signatures.h"
#include "base/json_text.h"
#include "coach/progress.h"
#include "hand/model.h"

namespace feltwise {
namespace {

Name n(std::string_view text) { return Name::intern(text); }

// The stamp of minute `i` after 2026/01/01 0:00 ET, hours written without a leading zero as
// the client writes them.
std::string stamp_at(int i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "2026/01/%02d %d:%02d:00 ET", 1 + i / 1440, (i / 60) % 24, i % 60);
  return buf;
}

// A hand of `owner` (seated alone) with a net result of `net_cents` at big blind `bb_cents`.
Hand money_hand(int64_t net_cents, int64_t bb_cents, const std::string& stamp,
                std::string_view owner = "Hero") {
  HandBuilder b;
  b.hand_id = "1";
  b.bb_cents = bb_cents;
  b.sb_cents = bb_cents / 2;
  b.datetime_et = stamp;
  b.max_seats = 6;
  b.button_seat = 1;
  b.seats = {Seat{1, n(owner), 100000}};
  b.hero = n(owner);
  if (net_cents > 0) {
    EXPECT_TRUE(HandBuilder::add_amount(b.collected_cents, n(owner), net_cents));
  } else if (net_cents < 0) {
    EXPECT_TRUE(HandBuilder::add_amount(b.posts, n(owner), -net_cents));
  }
  return b.build();
}

// A three-handed hand on the button for Hero: the blinds post, Hero limps (a voluntary call)
// when `plays`, else folds; the blinds then fold or check. No flop.
Hand preflop_hand(bool plays, const std::string& stamp) {
  HandBuilder b;
  b.hand_id = "2";
  b.sb_cents = 5;
  b.bb_cents = 10;
  b.datetime_et = stamp;
  b.max_seats = 6;
  b.button_seat = 1;
  b.seats = {Seat{1, n("Hero"), 1000}, Seat{2, n("Vil1"), 1000}, Seat{3, n("Vil2"), 1000}};
  b.hero = n("Hero");
  EXPECT_TRUE(HandBuilder::add_amount(b.posts, n("Vil1"), 5));
  EXPECT_TRUE(HandBuilder::add_amount(b.posts, n("Vil2"), 10));
  b.actions.push_back(Action{5, 0, n("Vil1"), Street::PREFLOP, ActionType::POST, false});
  b.actions.push_back(Action{10, 0, n("Vil2"), Street::PREFLOP, ActionType::POST, false});
  b.actions.push_back(Action{plays ? 10 : 0, 0, n("Hero"), Street::PREFLOP,
                             plays ? ActionType::CALL : ActionType::FOLD, false});
  b.actions.push_back(Action{0, 0, n("Vil1"), Street::PREFLOP, ActionType::FOLD, false});
  b.actions.push_back(Action{0, 0, n("Vil2"), Street::PREFLOP, ActionType::CHECK, false});
  b.streets_dealt.insert(Street::PREFLOP);
  return b.build();
}

std::vector<const Hand*> refs(const std::vector<Hand>& hands) { return hand_refs(hands); }

TEST(AutoWindow, FifthOfTheHandsClampedTo100Through1000) {
  const std::pair<int64_t, int64_t> cases[] = {{-5, 500},   {0, 500},     {1, 100},    {300, 100},
                                               {499, 100},  {500, 100},   {505, 101},  {600, 120},
                                               {4999, 999}, {5000, 1000}, {7000, 1000}};
  for (const auto& [total, size] : cases) EXPECT_EQ(auto_window(total), size) << total;
}

TEST(WinrateWindows, NoHeroHandsGiveNoWindowsAndNoTrends) {
  const std::vector<Hand> others = {money_hand(100, 10, stamp_at(0), "Villain")};
  for (const std::string_view hero : {"Hero", "", "Never Interned Hero Name"}) {
    EXPECT_TRUE(winrate_windows(refs(others), hero).empty()) << hero;
    EXPECT_TRUE(stat_trends(refs(others), hero).empty()) << hero;
    EXPECT_EQ(hero_hand_count(refs(others), hero), 0) << hero;
  }
  EXPECT_TRUE(winrate_windows({}, "Hero").empty());
  EXPECT_EQ(auto_window(hero_hand_count({}, "Hero")), 500);
}

// 499 hero hands (given newest first, mixed with other players' hands): size 100, five
// windows counted from the oldest, the last of 99 hands.
TEST(WinrateWindows, CutFromTheOldestHeroHand) {
  std::vector<Hand> hands;
  for (int i = 498; i >= 0; --i) {
    // Hand i wins (its window number) big blinds at $0.10; window w holds hands 100(w-1)…
    const int64_t window = i / 100 + 1;
    hands.push_back(money_hand(window * 10, 10, stamp_at(i)));
    if (i % 50 == 0) hands.push_back(money_hand(-999, 10, stamp_at(i), "Villain"));
  }
  EXPECT_EQ(hero_hand_count(refs(hands), "Hero"), 499);
  const int64_t size = auto_window(hero_hand_count(refs(hands), "Hero"));
  ASSERT_EQ(size, 100);
  const std::vector<WindowPoint> got = winrate_windows(refs(hands), "Hero", size);
  const std::vector<WindowPoint> want = {{1, 100, 100.0, 1000},
                                         {2, 100, 200.0, 2000},
                                         {3, 100, 300.0, 3000},
                                         {4, 100, 400.0, 4000},
                                         {5, 99, 500.0, 4950}};
  EXPECT_EQ(got, want);
}

// The stamps' hours have no leading zero: the 9 o'clock hand comes before the 10 o'clock one,
// although it sorts after it as text; equal stamps keep list order.
TEST(WinrateWindows, FollowTheOrderOfPlay) {
  const std::vector<Hand> hands = {money_hand(-100, 10, "2026/06/25 10:00:00 ET"),
                                   money_hand(300, 10, "2026/06/25 9:00:00 ET"),
                                   money_hand(70, 10, "2026/06/25 10:00:00 ET")};
  const std::vector<WindowPoint> got = winrate_windows(refs(hands), "Hero", 1);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].net_cents, 300);
  EXPECT_EQ(got[1].net_cents, -100);
  EXPECT_EQ(got[2].net_cents, 70);
  EXPECT_EQ(got[2].bb_per_100, 700.0);
}

TEST(WinrateWindows, HandsWithoutBigBlindCountButAddNoBigBlinds) {
  const std::vector<Hand> hands = {money_hand(20, 10, stamp_at(0)),  // 2 bb
                                   money_hand(500, 0, stamp_at(1)),  // no big blind
                                   money_hand(-1, 3, stamp_at(2)),   // -1/3 bb
                                   money_hand(0, 3, stamp_at(3)), money_hand(0, 3, stamp_at(4))};
  const std::vector<WindowPoint> got = winrate_windows(refs(hands), "Hero", 2);
  const std::vector<WindowPoint> want = {{1, 2, 100.0, 520},  // 2 bb over 2 hands
                                         {2, 2, -16.7, -1},   // -1/3 bb over 2 hands: -16.666…
                                         {3, 1, 0.0, 0}};
  EXPECT_EQ(got, want);
}

// Builds 2 × 100 hero hands whose VPIP is `prev` % in the older hundred and `cur` % in the
// newer one (a limp counts, so PFR stays 0), given newest first.
std::vector<Hand> vpip_windows(int prev, int cur) {
  std::vector<Hand> hands;
  for (int i = 199; i >= 0; --i) {
    const bool newer = i >= 100;
    const int k = i % 100;
    hands.push_back(preflop_hand(k < (newer ? cur : prev), stamp_at(i)));
  }
  return hands;
}

TEST(StatTrends, TowardOrAwayFromTheBand) {
  struct Case {
    int prev, cur;
    double delta;
    std::optional<bool> toward;
    const char* why;
  };
  // VPIP's 6-max band is 20–26.
  const Case cases[] = {
      {28, 19, -9.0, true, "2 above to 1 below: distance 2 to 1"},
      {21, 25, 4.0, std::nullopt, "inside the band both times, whatever the delta"},
      {19, 30, 11.0, false, "1 below to 4 above"},
      {27, 18, -9.0, false, "1 above to 2 below"},
      {30, 30, 0.0, std::nullopt, "unchanged outside the band"},
      {17, 20, 3.0, true, "below into the band"},
  };
  for (const Case& c : cases) {
    const std::vector<Hand> hands = vpip_windows(c.prev, c.cur);
    const std::vector<StatTrend> trends = stat_trends(refs(hands), "Hero", 100);
    ASSERT_EQ(trends.size(), 8u) << c.why;
    const StatTrend& vpip = trends[0];
    EXPECT_EQ(vpip.stat, "VPIP") << c.why;
    EXPECT_EQ(vpip.attr, "vpip_pct") << c.why;
    EXPECT_EQ(vpip.previous, c.prev) << c.why;
    EXPECT_EQ(vpip.current, c.cur) << c.why;
    EXPECT_EQ(vpip.delta, c.delta) << c.why;
    EXPECT_EQ(vpip.toward_healthy, c.toward) << c.why;
    // PFR sits at 0 in both windows (distance 16 each time): no real change.
    EXPECT_EQ(trends[1].attr, "pfr_pct");
    EXPECT_EQ(trends[1].delta, 0.0);
    EXPECT_EQ(trends[1].toward_healthy, std::nullopt) << c.why;
  }
}

TEST(StatTrends, TrackedStatisticsInOrderWithTheirBandNames) {
  const std::vector<Hand> hands = vpip_windows(28, 19);
  const std::vector<StatTrend> trends = stat_trends(refs(hands), "Hero", 100);
  std::vector<std::string> names, attrs;
  for (const StatTrend& t : trends) {
    names.push_back(t.stat);
    attrs.push_back(t.attr);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"VPIP", "PFR", "3-Bet", "Flop C-Bet", "Fold to C-Bet",
                                             "WTSD", "W$SD", "Aggression Factor"}));
  EXPECT_EQ(attrs, (std::vector<std::string>{"vpip_pct", "pfr_pct", "three_bet_pct",
                                             "cbet_flop_pct", "fold_to_cbet_pct", "wtsd_pct",
                                             "wsd_pct", "aggression_factor"}));
}

// 499 hero hands at size 100: the trends compare hands 400–499 with 300–399 of play (counted
// back from the newest), not the chart's fourth and fifth windows (301–400, 401–499).
TEST(StatTrends, WindowsCountBackFromTheNewestHand) {
  std::vector<Hand> hands;
  for (int i = 0; i < 499; ++i) hands.push_back(preflop_hand(i >= 299 && i < 399, stamp_at(i)));
  std::reverse(hands.begin(), hands.end());
  const std::vector<StatTrend> trends = stat_trends(refs(hands), "Hero", 100);
  ASSERT_EQ(trends.size(), 8u);
  EXPECT_EQ(trends[0].previous, 100.0);
  EXPECT_EQ(trends[0].current, 0.0);
  EXPECT_EQ(trends[0].delta, -100.0);
  EXPECT_EQ(trends[0].toward_healthy, true);  // 74 above to 20 below
}

TEST(StatTrends, NeedTwoFullWindows) {
  std::vector<Hand> hands;
  for (int i = 0; i < 199; ++i) hands.push_back(preflop_hand(i % 4 == 0, stamp_at(i)));
  EXPECT_TRUE(stat_trends(refs(hands), "Hero", 100).empty());
  hands.push_back(preflop_hand(true, stamp_at(199)));
  EXPECT_EQ(stat_trends(refs(hands), "Hero", 100).size(), 8u);
}

// The delta comes from the unrounded values: 1/3 → 2/3 of three hands is 33.3 → 66.7 with a
// delta of 33.3, not 66.7 − 33.3 = 33.4.
TEST(StatTrends, DeltaFromUnroundedValues) {
  std::vector<Hand> hands;
  const bool plays[] = {true, false, false, true, true, false};
  for (int i = 0; i < 6; ++i) hands.push_back(preflop_hand(plays[i], stamp_at(i)));
  const std::vector<StatTrend> trends = stat_trends(refs(hands), "Hero", 3);
  ASSERT_EQ(trends.size(), 8u);
  EXPECT_EQ(trends[0].previous, 33.3);
  EXPECT_EQ(trends[0].current, 66.7);
  EXPECT_EQ(trends[0].delta, 33.3);
  EXPECT_EQ(trends[0].toward_healthy, false);  // 13.3 below to 40.7 above
}

TEST(ProgressJson, FieldsInRecordOrderAbsentChangeAsNull) {
  EXPECT_EQ(dump_json(to_json(WindowPoint{2, 99, -16.7, -1234})),
            R"({"index":2,"hands":99,"bb_per_100":-16.7,"net_cents":-1234})");
  EXPECT_EQ(dump_json(to_json(StatTrend{"VPIP", "vpip_pct", 19.0, 28.0, -9.0, true})),
            R"({"stat":"VPIP","attr":"vpip_pct","current":19.0,"previous":28.0,"delta":-9.0,)"
            R"("toward_healthy":true})");
  EXPECT_EQ(dump_json(to_json(StatTrend{"PFR", "pfr_pct", 0.0, 0.0, 0.0, std::nullopt})),
            R"({"stat":"PFR","attr":"pfr_pct","current":0.0,"previous":0.0,"delta":0.0,)"
            R"("toward_healthy":null})");
}

TEST(ProgressSignature, DigestsWindowRatesAndTrendCurrents) {
  const std::vector<WindowPoint> windows = {{1, 100, 3.5, 0}, {2, 50, -12.0, 0}};
  const std::vector<StatTrend> trends = {
      {"VPIP", "vpip_pct", 23.4, 28.0, -4.6, true},
      {"Aggression Factor", "aggression_factor", 2.0, 1.5, 0.5, true}};
  EXPECT_EQ(progress_signature(windows, trends),
            signature_of("3.5|-12.0#vpip_pct:23.4|aggression_factor:2.0"));
  EXPECT_EQ(progress_signature({}, {}), signature_of("#"));
}

}  // namespace
}  // namespace feltwise
